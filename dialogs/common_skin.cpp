/*
 * Loads, draws and frees the skin shared by the dialogs, and turns taps and keys on its buttons
 * into a dialog switch or a closed dialog with a result. MsgDlg_LoadSkin and MsgDlg_FreeSkin pair
 * up through skinReload: loading sets it to 1 and is refused while it is positive, freeing sets it
 * to -1. Messages enter at MsgDlg_OnSkinMessage, are matched to a button by position or key, and
 * reach RunButton, which either closes with a map result or opens another dialog. The state lives
 * in g_dlg and its module, so the entry points test the module before Skin() dereferences it.
 */
#include "dialogs/common_skin.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dialogs/dialog_form.h"
#include "dialogs/dialog_paint.h"
#include "dialogs/dialog_switch.h"
#include "dialogs/dialog_text.h"
#include "dialogs/edit_ctl.h"
#include "dialogs/result_rows.h"
#include "dialogs/skin_button.h"
#include "dialogs/skin_files.h"
#include "dialogs/skin_layout.h"
#include "kit/busy.h"
#include "kit/pkg.h"

namespace {

// Bytes 84 to 95 hold the name; the field may fill all 12 bytes without a terminator.
constexpr int32_t kGisBaseNameAt = 84;  // the map's name in its 216-byte region record
constexpr int32_t kGisBaseNameSize = 12;
// Added to a go-to-map button's value1, so 7 is handed out as 10007; the SelectPoi tab hands out
// its value1 without it.
constexpr int32_t kGoMapValueBase = 10000;
// Held for the whole of a tap, including the dialog switch it starts, so a nested tap is turned
// away.
int32_t g_clickBusy = 0;

MsgDlgHostContext* Host() { return g_dlg.handle->host; }
CommonSkin& Skin() { return g_dlg.module->skin; }

// The tabs in the order taps and keys try them.
SkinButton* const* TabsInOrder() {
  // Static so that the returned pointer outlives the call; the entries are refilled each time from
  // the current module.
  static SkinButton* tabs[5];
  CommonSkin& s = Skin();
  tabs[0] = &s.selectMap;
  tabs[1] = &s.selectPoi;
  tabs[2] = &s.selectRnt;
  tabs[3] = &s.selectFav;
  tabs[4] = &s.selectRds;
  return tabs;
}

void Open(int32_t code) { MsgDlg_OpenByCode(g_dlg.handle, -1, code); }

// The flag is set after SkinButton_Press, so it ends as 1 whatever that call leaves; tap and key
// handling read it to pass over the current tab.
void PressTab(SkinButton* tab) {
  SkinButton_Press(tab, MsgDlg_ActiveForm());
  tab->pressed = 1;
}

// A button with value1 of 0 has no target and opens the address index instead of closing the
// dialog.
void GoMap(int32_t k) {
  SkinButton& b = Skin().goMap[k];
  SkinButton_Press(&b, MsgDlg_ActiveForm());
  if (b.value1 == 0) {
    Open(MSGDLG_ADDRESS_INDEX);
    return;
  }
  MsgDlgHostContext* host = Host();
  // Read before the close and written to lastDialogCode after it, so that closing cannot replace
  // the value the host is left with.
  const int32_t current = host->dialogCode;
  host->resultItem = b.value1 + kGoMapValueBase;
  host->resultData = b.value2;
  MsgDlg_StopSearches();
  MsgDlg_Close();
  host->lastDialogCode = current;
}

// A tab's action.
void RunTab(SkinButton* tab) {
  // The tab is recognised by its address in the skin; a button that is none of the five falls
  // through without action.
  CommonSkin& s = Skin();
  MsgDlgHostContext* host = Host();
  if (tab == &s.selectMap) {
    MsgDlg_StopSearches();
    PressTab(tab);
    Open(MsgDlg_IsVoiceCode(host->dialogCode) ? 10138 : MSGDLG_SELECT_MAP);
  } else if (tab == &s.selectPoi) {
    s.roadListFocus = 0;
    PressTab(tab);
    // With a positive value1 the tab hands its two values to the host and opens code -1;
    // lastDialogCode is written last so that the switch cannot overwrite it.
    if (tab->value1 > 0) {
      const int32_t current = host->dialogCode;
      host->resultItem = tab->value1;
      host->resultData = tab->value2;
      MsgDlg_OpenByCode(g_dlg.handle, -1, -1);
      host->lastDialogCode = current;
    } else {
      Open(MSGDLG_ADDRESS_INDEX);
    }
  } else if (tab == &s.selectRnt) {
    PressTab(tab);
    Open(MSGDLG_RECENT);
  } else if (tab == &s.selectFav) {
    PressTab(tab);
    Open(MSGDLG_FAVOURITES);
  } else if (tab == &s.selectRds) {
    PressTab(tab);
    Open(MSGDLG_ROAD);
  }
}

// The button reached by a tap or a key: the go-to-map buttons, then the tabs.
void RunButton(SkinButton* b) {
  CommonSkin& s = Skin();
  for (int32_t k = 0; k < kSkinGoMapButtons; ++k)
    if (b == &s.goMap[k]) {
      GoMap(k);
      return;
    }
  RunTab(b);
}

void ClearFirstEdit() { EditCtl_Clear(g_dlg.module->edits[0]); }

// The caption of the map-name label: the fixed places' row of the current
// map, or the shell's current place.
void FillMapName() {
  // Runs on every draw, but a caption already present ends it at once, so the lookup is repeated
  // only while the label is empty.
  SkinButton& label = Skin().labMapName;
  const MapCatalog* catalog = g_dlg.shared ? g_dlg.shared->catalog : nullptr;
  if (label.caption[0] || !catalog || !catalog->currentMap || !*catalog->currentMap || !g_dlg.api) return;
  const auto* base = reinterpret_cast<const char*>(g_dlg.api->Map_GetBaseRecord(catalog->currentMap));
  if (base) {
    // The extra zero byte terminates a name that fills all 12 bytes.
    char name[kGisBaseNameSize + 1] = {};
    std::memcpy(name, base + kGisBaseNameAt, kGisBaseNameSize);
    if (const MapListRow* row = name[0] ? MapListTable_Find(name, &g_dlg.mapList) : nullptr) {
      Dlg_CopyText(label.caption, sizeof label.caption, row->caption, sizeof row->caption);
      return;
    }
  }
  MsgDlgHostContext* host = Host();
  if (!host->mapListSelect || !host->currentMap) return;
  // Called before the cursor's fields are read, so that the names are those in place after the
  // call.
  host->mapListSelect(nullptr, nullptr);
  const QueryCursor* c = host->currentMap;
  const std::string first(Dlg_Field(c->placeName, sizeof c->placeName));
  const std::string second(Dlg_Field(c->secondName, sizeof c->secondName));
  std::string caption;
  // With first "A" and second "B" the caption is "B-A"; two equal names give "A" once, and an
  // empty one leaves the other alone.
  if (!second.empty() && second != first && !first.empty()) caption = second + "-" + first;
  else if (first.empty()) caption = second;
  else caption = first;
  Dlg_CopyText(label.caption, sizeof label.caption, caption.c_str(), caption.size());
}

}  // namespace

// Returns 0 without a module or when the skin is already loaded, else 1, even if single tables or
// buttons failed to load.
int32_t MsgDlg_LoadSkin() {
  MsgDlgModule* m = g_dlg.module;
  if (!m || m->skinReload > 0) return 0;
  // Must come before the flag is set, since freeing leaves skinReload at -1.
  MsgDlg_FreeSkin();
  m->skinReload = 1;
  Skin_BuildPrefix();
  if (g_dlg.api && g_dlg.shared) {
    g_dlg.api->PointList_Init(&g_dlg.recent);
    const MapCatalog* catalog = g_dlg.shared->catalog;
    // The file name is appended without a separator, so "X/" gives "X/RntAddr".
    std::string path(Dlg_Field(catalog->startMarkerDir, sizeof catalog->startMarkerDir));
    path += "RntAddr";
    Dlg_CopyText(g_dlg.recent.path, sizeof g_dlg.recent.path, path.c_str(), path.size());
    g_dlg.api->PointList_Load(&g_dlg.recent);
    g_dlg.recentOpen = true;
  }
  TextTable_Load("TxIndex", kTextTableRows, &g_dlg.txIndex);
  TextTable_Load("TxNearIndex", kTextTableRows, &g_dlg.txNearIndex);
  TextTable_Load("RoavelMsgDlg_TxRoads", 1, &g_dlg.txRoads);
  MapListTable_Load("RoavelMsgDlg_MapList", &g_dlg.mapList);
  Layout_LoadBtnT("RoavelMsgDlg", &m->layout, &m->font, kDlgEdits, m->mainForm.edits, &m->prev,
                  &m->next, &m->mainForm, Layout_OnDialogKey);
  // Reads the first edit's keyboard name, which the reset in MsgDlg_FreeSkin blanked, so it has to
  // follow the layout load.
  Ime_WriteLayoutName(m->mainForm.edits[0].keyboard);
  if (g_dlg.api) g_dlg.api->ListCtl_Init(&m->listTemplate.list);
  Layout_LoadLstT(&m->listTemplate, "RoavelMsgDlg");
  CommonSkin& s = m->skin;
  for (SkinButton*& t : s.tabs) t = nullptr;
  SkinButton_Load("SelectMap", &s.selectMap, s.tabs);
  SkinButton_Load("SelectPoi", &s.selectPoi, s.tabs);
  SkinButton_Load("SelectRnt", &s.selectRnt, s.tabs);
  SkinButton_Load("SelectFav", &s.selectFav, s.tabs);
  SkinButton_Load("RoavelMsgDlgSelect_Rds", &s.selectRds, s.tabs);
  SkinButton_Load("RoavelMsgDlgLab_MapName", &s.labMapName, s.tabs);
  // Given no slot table, unlike the other buttons, so keys do not reach this label.
  SkinButton_Load("RoavelMsgDlgLab_RstNumb", &s.labRstNumb, nullptr);
  for (int32_t k = 0; k < kSkinGoMapButtons; ++k) {
    // The first button's name has no number: k 0 gives "RoavelMsgDlgBtnGoMap", k 1 gives
    // "RoavelMsgDlgBtnGoMap1".
    const std::string name = k == 0 ? "RoavelMsgDlgBtnGoMap" : "RoavelMsgDlgBtnGoMap" + std::to_string(k);
    SkinButton_Load(name.c_str(), &s.goMap[k], s.tabs);
  }
  return 1;
}

// Also run at the start of each load, so it must cope with a skin that was never loaded; the
// records are reset after their resources go.
void MsgDlg_FreeSkin() {
  MsgDlgModule* m = g_dlg.module;
  if (!m) return;
  MapListTable_Free(&g_dlg.mapList);
  CommonSkin& s = m->skin;
  for (SkinButton* b : {&s.selectMap, &s.selectPoi, &s.selectFav, &s.selectRnt, &s.selectRds,
                        &s.labMapName, &s.labRstNumb})
    SkinButton_Free(b);
  for (SkinButton& b : s.goMap) SkinButton_Free(&b);
  // The slots point at buttons just freed; null ones are skipped by the key search.
  for (SkinButton*& t : s.tabs) t = nullptr;
  ResultRows_Reset(g_dlg.rows, nullptr);
  for (EditDesc& e : m->mainForm.edits) {
    // The edit control outlives the skin, so its pointer is carried over the reset; the brush is
    // deleted first because the reset loses its handle.
    EditCtl* edit = e.edit;
    if (e.brush) DeleteObject(e.brush);
    e = EditDesc{};
    e.edit = edit;
  }
  Layout_FreeBtnT(&m->layout, &m->font, kDlgEdits, nullptr, &m->prev, &m->next);
  m->layout = DlgLayout{};
  Layout_FreeLstT(&m->listTemplate);
  m->listTemplate = DlgList{};
  if (g_dlg.recentOpen && g_dlg.api) g_dlg.api->PointList_Reset(&g_dlg.recent);
  g_dlg.recentOpen = false;
  g_dlg.cache = kit::Pkg_Close(g_dlg.cache);
  // Lets the next MsgDlg_LoadSkin run.
  m->skinReload = -1;
}

void CommonSkin_Draw(HDC dc) {
  if (!g_dlg.module) return;
  CommonSkin& s = Skin();
  for (SkinButton& b : s.goMap) SkinButton_DrawIfShown(&b, dc);
  if (s.showTabs >= 1)
    for (int i = 0; i < 5; ++i) SkinButton_DrawIfShown(TabsInOrder()[i], dc);
  FillMapName();
  SkinButton_Draw(&s.labMapName, dc, kDlgFormatCentre);
  SkinButton_Draw(&s.labRstNumb, dc, kDlgFormatCentre);
}

// Go-to-map buttons are tried before the tabs, and the tabs only while showTabs is positive. The
// busy mark is taken on entry and given back on the single way out below.
int32_t SkinTabs_OnClick(int32_t x, int32_t y) {
  if (!g_dlg.module || !kit::Busy_TryEnter(&g_clickBusy)) return -1;
  const POINT p{x, y};
  CommonSkin& s = Skin();
  SkinButton* hit = nullptr;
  for (SkinButton& b : s.goMap)
    if (b.shown >= 0 && SkinButton_Hit(b, p)) {
      hit = &b;
      break;
    }
  if (!hit && s.showTabs > 0) {
    for (int i = 0; i < 5 && !hit; ++i) {
      // A pressed tab ignores taps, except SelectPoi, which can be run again while pressed.
      SkinButton* t = TabsInOrder()[i];
      if (t->shown >= 0 && (t == &s.selectPoi || t->pressed != 1) && SkinButton_Hit(*t, p)) hit = t;
    }
  }
  if (hit) {
    RunButton(hit);
    ClearFirstEdit();
  }
  kit::Busy_Leave(&g_clickBusy);
  return hit ? 1 : -1;
}

// A tab's own key is tried first; failing that, the pressed tab's links are followed. With nextTab
// 3, its nextTabKey leads to slot 3.
int32_t SkinTabs_OnKey(int32_t key) {
  if (!g_dlg.module || key == 0) return -1;
  CommonSkin& s = Skin();
  SkinButton* pressed = nullptr;
  for (SkinButton* t : s.tabs)
    if (t && t->pressed == 1 && t->shown >= 0) {
      pressed = t;
      break;
    }
  SkinButton* reached = nullptr;
  for (SkinButton* t : s.tabs)
    if (t && t != pressed && t->shown >= 0 && t->pressed != 1 && t->keyCode == key) {
      reached = t;
      break;
    }
  if (!reached && pressed) {
    int32_t link = -1;
    if (pressed->nextTabKey == key) link = pressed->nextTab;
    else if (pressed->lastTabKey == key) link = pressed->lastTab;
    // The link comes from skin data, so it is checked against the slot count; an empty slot leaves
    // nothing reached and the key is declined.
    if (link >= 0 && link < kSkinTabSlots) reached = s.tabs[link];
  }
  if (!reached) return -1;
  RunButton(reached);
  return 1;
}

int32_t MsgDlg_OnSkinMessage(const MSG* m) {
  if (m->message == WM_LBUTTONDOWN)
    return SkinTabs_OnClick(GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam));
  if (m->message == WM_KEYDOWN) return SkinTabs_OnKey(static_cast<int32_t>(m->wParam));
  return -1;
}

// Copies the window into the memory DC, draws the panel there and copies the result back in one
// step, so the panel appears without flicker.
void MsgDlg_ShowWait() {
  MsgDlgModule* m = g_dlg.module;
  HWND window = m ? m->dialogWindow : nullptr;
  if (!window) return;
  // Zeroed so that SkinButton_Free below gets a defined record even when the load fails.
  SkinButton wait{};
  if (SkinButton_Load("RoavelMsgDlg_Wait", &wait, nullptr) >= 10000 && wait.up.bitmap) {
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    HBITMAP back = g_dlg.shared->draw->backBuffer;
    HGDIOBJ old = back ? SelectObject(g_dlg.memoryDc, back) : nullptr;
    BitBlt(g_dlg.memoryDc, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    SkinButton_Draw(&wait, g_dlg.memoryDc, kDlgFormatCentre);
    BitBlt(dc, 0, 0, client.right, client.bottom, g_dlg.memoryDc, 0, 0, SRCCOPY);
    // The memory DC is shared, and a bitmap can be selected into only one DC at a time, so the
    // previous one is put back.
    if (old) SelectObject(g_dlg.memoryDc, old);
    ReleaseDC(window, dc);
  } else if (g_dlg.api) {
    g_dlg.api->TextOut_Stub(g_dlg.core->engine, 0);  // the core's text box draws nothing here
  }
  SkinButton_Free(&wait);
}
