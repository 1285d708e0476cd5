/*
 * Finds which skin button a tap or key means and carries out its action. Both routes end in
 * RunButton, which tries the go-to-map buttons and hands the rest to RunTab. An action either
 * opens another dialog through the switch or stores a result in the host and ends the modal run.
 * The tabs' pressed flags are shared state: the switch resets them, and the next tap or key reads
 * them to tell the current tab.
 */
#include "dialogs/switch/skin_tabs.h"

#include "dialogs/form/common_skin.h"
#include "dialogs/form/edit_ctl.h"
#include "dialogs/skin/skin_button.h"
#include "dialogs/switch/dialog_switch.h"
#include "kit/busy.h"

namespace {

constexpr int32_t kGoMapValueBase = 10000;

MsgDlgHostContext* Host() { return g_dlg.handle->host; }
CommonSkin& Skin() { return g_dlg.module->skin; }

void Open(int32_t code) { MsgDlg_OpenByCode(g_dlg.handle, -1, code); }

void PressTab(SkinButton* tab) {
  SkinButton_Press(tab, MsgDlg_ActiveForm());
  tab->pressed = 1;
}

void GoMap(int32_t k) {
  SkinButton& b = Skin().goMap[k];
  SkinButton_Press(&b, MsgDlg_ActiveForm());
  if (b.value1 == 0) {
    Open(MSGDLG_ADDRESS_INDEX);
    return;
  }
  MsgDlgHostContext* host = Host();
  const int32_t current = host->dialogCode;
  // A value1 of 7 is handed over as 10007; 0 does not get here, having opened the address index
  // above.
  host->resultItem = b.value1 + kGoMapValueBase;
  host->resultData = b.value2;
  MsgDlg_StopSearches();
  MsgDlg_Close();
  host->lastDialogCode = current;
}

// A tab's action.
void RunTab(SkinButton* tab) {
  CommonSkin& s = Skin();
  MsgDlgHostContext* host = Host();
  if (tab == &s.selectMap) {
    MsgDlg_StopSearches();
    PressTab(tab);
    Open(MsgDlg_IsVoiceCode(host->dialogCode) ? 10138 : MSGDLG_SELECT_MAP);
  } else if (tab == &s.selectPoi) {
    s.roadListFocus = 0;
    PressTab(tab);
    if (tab->value1 > 0) {
      // Read before the call: the switch writes -1 into dialogCode and the accept copies that to
      // lastDialogCode, so the saved code is put back afterwards.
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

}  // namespace

int32_t SkinTabs_OnClick(int32_t x, int32_t y) {
  // The module is tested first, so a refusal for its lack leaves the busy word untaken. Past this
  // line there is one exit, which releases it.
  if (!g_dlg.module || !kit::Busy_TryEnter(&g_dlg.tabTapBusy)) return -1;
  const POINT p{x, y};
  CommonSkin& s = Skin();
  SkinButton* hit = nullptr;
  for (SkinButton& b : s.goMap)
    if (b.shown >= 0 && SkinButton_Hit(b, p)) {
      hit = &b;
      break;
    }
  if (!hit && s.showTabs > 0) {
    const auto tabs = CommonSkin_TabsInOrder();
    for (int i = 0; i < kSkinTabsShown && !hit; ++i) {
      SkinButton* t = tabs[i];
      // A pressed tab ignores taps, except selectPoi, which can be run again.
      if (t->shown >= 0 && (t == &s.selectPoi || t->pressed != 1) && SkinButton_Hit(*t, p)) hit = t;
    }
  }
  if (hit) {
    RunButton(hit);
    // Cleared only after the button ran, because an accept reads this edit's text into the result.
    ClearFirstEdit();
  }
  kit::Busy_Leave(&g_dlg.tabTapBusy);
  return hit ? 1 : -1;
}

int32_t SkinTabs_OnKey(int32_t key) {
  // Key 0 is refused before it could match a key field that holds 0.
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
  // Links count only when no tab's own key matched. The pressed tab's nextTabKey is tried before
  // its lastTabKey, and a slot number out of range reaches nothing.
  if (!reached && pressed) {
    int32_t link = -1;
    if (pressed->nextTabKey == key) link = pressed->nextTab;
    else if (pressed->lastTabKey == key) link = pressed->lastTab;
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
