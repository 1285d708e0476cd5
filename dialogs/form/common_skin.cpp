/*
 * Loads, draws and frees the skin shared by the dialogs and keeps its two labels, the map name and
 * the result count. Loading frees what was there, then fills the text tables, layout, list
 * template and buttons; skinReload is 1 from then until MsgDlg_FreeSkin sets it to -1, and a
 * second load in between is refused. Drawing fills the map-name caption on demand, while the count
 * caption is written by the searches' calls and may be painted straight onto the window. What a
 * button does when pressed is not decided here.
 */
#include "dialogs/form/common_skin.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dialogs/form/ime_link.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/records/recent_store.h"
#include "dialogs/records/result_rows.h"
#include "dialogs/skin/skin_button.h"
#include "dialogs/skin/skin_files.h"
#include "dialogs/skin/skin_layout.h"
#include "kit/code_page.h"
#include "kit/pkg.h"
#include "kit/point_list.h"

namespace {

// An offset into the raw record; the 12 bytes from here may come without a terminator.
constexpr int32_t kGisBaseNameAt = 84;  // the map's name in its 216-byte region record
constexpr int32_t kGisBaseNameSize = 12;

MsgDlgHostContext* Host() { return g_dlg.handle->host; }
CommonSkin& Skin() { return g_dlg.module->skin; }

// The caption of the map-name label: the fixed places' row of the current
// map, or the shell's current place.
void FillMapName() {
  // A caption already present is kept, so the lookup costs nothing on later draws until the label
  // is emptied.
  SkinButton& label = Skin().labMapName;
  const MapCatalog* catalog = g_dlg.shared ? g_dlg.shared->catalog : nullptr;
  if (label.caption[0] || !catalog || !catalog->currentMap || !*catalog->currentMap || !g_dlg.api) return;
  const auto* base = reinterpret_cast<const char*>(g_dlg.api->Map_GetBaseRecord(catalog->currentMap));
  if (base) {
    char name[kGisBaseNameSize + 1] = {};
    std::memcpy(name, base + kGisBaseNameAt, kGisBaseNameSize);
    // An empty name skips the table, and a name without a row falls through to the host's current
    // place.
    if (const MapListRow* row = name[0] ? MapListTable_Find(name, &g_dlg.mapList) : nullptr) {
      Dlg_CopyText(label.caption, sizeof label.caption, row->caption, sizeof row->caption);
      return;
    }
  }
  MsgDlgHostContext* host = Host();
  if (!host->mapListSelect || !host->currentMap) return;
  // The cursor is read after this call, so the caption uses the names it leaves there.
  host->mapListSelect(nullptr, nullptr);
  const QueryCursor* c = host->currentMap;
  const std::string first(Dlg_Field(c->placeName, sizeof c->placeName));
  const std::string second(Dlg_Field(c->secondName, sizeof c->secondName));
  std::string caption;
  // Second name first: "A" and "B" give "B-A", equal names are written once, and a missing one
  // leaves no stray dash.
  if (!second.empty() && second != first && !first.empty()) caption = second + "-" + first;
  else if (first.empty()) caption = second;
  else caption = first;
  Dlg_CopyText(label.caption, sizeof label.caption, caption.c_str(), caption.size());
}

}  // namespace

// A return of 1 means the load was run, not that each part was found; 0 means no module or a skin
// already loaded.
int32_t MsgDlg_LoadSkin() {
  MsgDlgModule* m = g_dlg.module;
  if (!m || m->skinReload > 0) return 0;
  MsgDlg_FreeSkin();
  // Set after MsgDlg_FreeSkin, which would otherwise turn it back to -1.
  m->skinReload = 1;
  Skin_BuildPrefix();
  if (g_dlg.api && g_dlg.shared) {
    g_dlg.api->PointList_Init(&g_dlg.recent);
    const MapCatalog* catalog = g_dlg.shared->catalog;
    std::string path(Dlg_Field(catalog->startMarkerDir, sizeof catalog->startMarkerDir));
    path += "RntAddr";
    Dlg_CopyText(g_dlg.recent.path, sizeof g_dlg.recent.path, path.c_str(), path.size());
    // The library's own careful reader in place of the core's, which
    // empties the list for any fault: the sound records are kept and a
    // damaged file is told once a run.
    const kit::PointListRead read = kit::PointList_LoadSound(&g_dlg.recent, Recent_Sound);
    // The flag is not cleared by MsgDlg_FreeSkin, so reloading the skin for the next dialog does
    // not repeat the message.
    if (read != kit::PointListRead::kWhole && !g_dlg.recentDamageTold) {
      g_dlg.recentDamageTold = true;
      kit::PointList_TellDamage(&g_dlg.recent, read);
    }
    // Tells MsgDlg_FreeSkin that there is a list to reset; it is set even when the file was
    // damaged, since the list was initialised.
    g_dlg.recentOpen = true;
  }
  TextTable_Load("TxIndex", kTextTableRows, &g_dlg.txIndex);
  TextTable_Load("TxNearIndex", kTextTableRows, &g_dlg.txNearIndex);
  TextTable_Load("RoavelMsgDlg_TxRoads", 1, &g_dlg.txRoads);
  MapListTable_Load("RoavelMsgDlg_MapList", &g_dlg.mapList);
  // Records whether the common layout was found; loading goes on either way.
  m->skinLayoutFound = Layout_LoadBtnT("RoavelMsgDlg", &m->layout, &m->font, kDlgEdits, m->mainForm.edits,
                                       &m->prev, &m->next, &m->mainForm, Layout_OnDialogKey) > 0;
  Ime_WriteLayoutName(m->mainForm.edits[0].keyboard);
  if (g_dlg.api) g_dlg.api->ListCtl_Init(&m->listTemplate.list);
  Layout_LoadLstT(&m->listTemplate, "RoavelMsgDlg");
  CommonSkin& s = m->skin;
  // Emptied before the loads, which receive the table to work on.
  for (SkinButton*& t : s.tabs) t = nullptr;
  SkinButton_Load("SelectMap", &s.selectMap, s.tabs);
  SkinButton_Load("SelectPoi", &s.selectPoi, s.tabs);
  SkinButton_Load("SelectRnt", &s.selectRnt, s.tabs);
  SkinButton_Load("SelectFav", &s.selectFav, s.tabs);
  SkinButton_Load("RoavelMsgDlgSelect_Rds", &s.selectRds, s.tabs);
  SkinButton_Load("RoavelMsgDlgLab_MapName", &s.labMapName, s.tabs);
  SkinButton_Load("RoavelMsgDlgLab_RstNumb", &s.labRstNumb, nullptr);
  for (int32_t k = 0; k < kSkinGoMapButtons; ++k) {
    const std::string name = k == 0 ? "RoavelMsgDlgBtnGoMap" : "RoavelMsgDlgBtnGoMap" + std::to_string(k);
    SkinButton_Load(name.c_str(), &s.goMap[k], s.tabs);
  }
  return 1;
}

// Leaves the records empty and the slots null, so it can be run again, as each load does before
// filling them.
void MsgDlg_FreeSkin() {
  MsgDlgModule* m = g_dlg.module;
  if (!m) return;
  MapListTable_Free(&g_dlg.mapList);
  CommonSkin& s = m->skin;
  for (SkinButton* b : {&s.selectMap, &s.selectPoi, &s.selectFav, &s.selectRnt, &s.selectRds,
                        &s.labMapName, &s.labRstNumb})
    SkinButton_Free(b);
  for (SkinButton& b : s.goMap) SkinButton_Free(&b);
  for (SkinButton*& t : s.tabs) t = nullptr;
  ResultRows_Reset(g_dlg.rows, nullptr);
  for (EditDesc& e : m->mainForm.edits) {
    // The skin owns the brush but not the edit control: the brush is deleted, and the control's
    // pointer is saved across the reset.
    EditCtl* edit = e.edit;
    if (e.brush) DeleteObject(e.brush);
    e = EditDesc{};
    e.edit = edit;
  }
  // Null stands where the load passed the edits, whose descriptors were already released above.
  Layout_FreeBtnT(&m->layout, &m->font, kDlgEdits, nullptr, &m->prev, &m->next);
  m->layout = DlgLayout{};
  Layout_FreeLstT(&m->listTemplate);
  m->listTemplate = DlgList{};
  if (g_dlg.recentOpen && g_dlg.api) g_dlg.api->PointList_Reset(&g_dlg.recent);
  g_dlg.recentOpen = false;
  g_dlg.cache = kit::Pkg_Close(g_dlg.cache);
  m->skinReload = -1;
}

void CommonSkin_Draw(HDC dc) {
  if (!g_dlg.module) return;
  CommonSkin& s = Skin();
  for (SkinButton& b : s.goMap) SkinButton_DrawIfShown(&b, dc);
  // Tabs are drawn only while showTabs is at least 1; go-to-map buttons do not depend on it.
  if (s.showTabs >= 1)
    for (SkinButton* tab : CommonSkin_TabsInOrder()) SkinButton_DrawIfShown(tab, dc);
  FillMapName();
  SkinButton_Draw(&s.labMapName, dc, kDlgFormatCentre);
  SkinButton_Draw(&s.labRstNumb, dc, kDlgFormatCentre);
}

// Returns pointers into the module's skin, so a module must exist.
std::array<SkinButton*, kSkinTabsShown> CommonSkin_TabsInOrder() {
  CommonSkin& s = Skin();
  return {&s.selectMap, &s.selectPoi, &s.selectRnt, &s.selectFav, &s.selectRds};
}

// The row index counts from zero: current 4 of 20 shows "5 / 20", and current -1 shows "20".
void CommonSkin_UpdateCount(int32_t every, int32_t current, int32_t count) {
  MsgDlgModule* m = g_dlg.module;
  if (!m) return;
  SkinButton& label = m->skin.labRstNumb;
  if (count <= 0) label.caption[0] = '\0';
  else if (current == -1) std::snprintf(label.caption, sizeof label.caption, "%d", count);
  else std::snprintf(label.caption, sizeof label.caption, "%d / %d", current + 1, count);
  // With every at 50, a count of 150 paints and 160 does not. A positive step is needed before the
  // remainder is taken, and a zero count would otherwise pass as a multiple.
  if (every > 0 && count > 0 && count % every == 0 && label.shown >= 0 && m->dialogWindow) {
    // Painted directly because a running search may not return to the message loop in time for a
    // normal repaint.
    HDC dc = GetDC(m->dialogWindow);
    if (dc) {
      SkinButton_Draw(&label, dc, kDlgFormatCentre);
      ReleaseDC(m->dialogWindow, dc);
    }
  }
}

void CommonSkin_ShowNoResults() {
  MsgDlgModule* m = g_dlg.module;
  if (!m) return;
  // "0 个结果" in GBK, else plain letters every code page writes.
  const char* text = Dlg_CodePage() == kit::kCodePageGbk ? "0 \xB8\xF6\xBD\xE1\xB9\xFB" : "0 results";
  // Copied through "%s" so the text is cut to the caption's size and not read as a format;
  // painting is left to the next draw.
  std::snprintf(m->skin.labRstNumb.caption, sizeof m->skin.labRstNumb.caption, "%s", text);
}

void MsgDlg_ShowWait() {
  MsgDlgModule* m = g_dlg.module;
  HWND window = m ? m->dialogWindow : nullptr;
  if (!window) return;
  SkinButton wait{};
  if (SkinButton_Load("RoavelMsgDlg_Wait", &wait, nullptr) >= 10000 && wait.up.bitmap) {
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    // Without a back buffer, the bitmap already selected in the memory DC is used and nothing
    // needs restoring.
    HBITMAP back = g_dlg.shared->draw->backBuffer;
    HGDIOBJ old = back ? SelectObject(g_dlg.memoryDc, back) : nullptr;
    BitBlt(g_dlg.memoryDc, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    SkinButton_Draw(&wait, g_dlg.memoryDc, kDlgFormatCentre);
    BitBlt(dc, 0, 0, client.right, client.bottom, g_dlg.memoryDc, 0, 0, SRCCOPY);
    if (old) SelectObject(g_dlg.memoryDc, old);
    ReleaseDC(window, dc);
  } else if (g_dlg.api) {
    g_dlg.api->TextOut_Stub(g_dlg.core->engine, 0);  // the core's text box draws nothing here
  }
  // Runs on both paths; the zeroed record makes this defined when the load produced nothing.
  SkinButton_Free(&wait);
}
