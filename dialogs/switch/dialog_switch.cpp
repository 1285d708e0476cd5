/*
 * Replaces the dialog on screen by the one a code asks for, and ends the modal run. Each kind has
 * one slot in g_dlg.objects and a table of operations; opening stops the searches, empties the
 * slots, then stores the new object in its own. Accept and Close share End, which sets the
 * module's result and posts the destroy message, so the window handles it later from its queue and
 * not inside the call.
 */
#include "dialogs/switch/dialog_switch.h"

#include <cstring>

#include "dialogs/form/dialog_form.h"
#include "dialogs/form/edit_ctl.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/switch/dialog_codes.h"

namespace {

constexpr DWORD kSwitchPollMs = 100;

// The order in which every dialog is closed.
constexpr DlgKindId kCloseOrder[kDlgKinds] = {
    kKindAddressIndex, kKindFavDelete, kKindFavEdit,     kKindFavMenu,      kKindNearbyIndex,
    kKindFavQuery,     kKindRoadName,  kKindNearbyPoi,   kKindRecent,       kKindSelectMap,
    kKindTracks,       kKindDealerList, kKindDealerDetail, kKindHouseNumber, kKindPlugSearch};

// The slot is emptied before the object is destroyed, so a lookup made during destroy does not
// find the dying dialog.
void Destroy(DlgKindId kind) {
  void* object = g_dlg.objects[kind];
  if (!object) return;
  g_dlg.objects[kind] = nullptr;
  if (const DlgKindOps* ops = g_dlg.kinds[kind]; ops && ops->destroy) ops->destroy(object);
}

// Releases no earlier tab: it relies on MsgDlg_OpenByCode having set each tab's pressed to 0
// first.
void MarkTab(DlgTab tab) {
  CommonSkin& s = g_dlg.module->skin;
  SkinButton* b = tab == kTabSelectPoi   ? &s.selectPoi
                  : tab == kTabSelectMap ? &s.selectMap
                  : tab == kTabSelectFav ? &s.selectFav
                  : tab == kTabSelectRnt ? &s.selectRnt
                  : tab == kTabRds       ? &s.selectRds
                                         : nullptr;
  s.showTabs = b ? 1 : 0;
  if (b) b->pressed = 1;
}

// Ends the modal run: its result, the list focused in the main form, the
// destroy message posted to the dialog window.
void End(int32_t result) {
  MsgDlgModule* m = g_dlg.module;
  MsgDlgHostContext* host = g_dlg.handle->host;
  // On an accept through the switch dialogCode already holds the negative code, so a caller that
  // wants the earlier one must put lastDialogCode back afterwards.
  host->lastDialogCode = host->dialogCode;
  host->resumeFlag = 0;
  DlgForm* form = MsgDlg_ActiveForm();
  if (form && form->currentList) DlgForm_SetFocus(&m->mainForm, form->currentList->window, form->currentList);
  m->result = result;
  if (m->dialogWindow) PostMessageW(m->dialogWindow, WM_DESTROY, 0, 0);
}

}  // namespace

void* MsgDlg_Object(DlgKindId kind) { return kind >= 0 && kind < kDlgKinds ? g_dlg.objects[kind] : nullptr; }

DlgForm* MsgDlg_ActiveForm() {
  for (int32_t k = 0; k < kDlgKinds; ++k)
    if (g_dlg.objects[k] && g_dlg.kinds[k] && g_dlg.kinds[k]->form)
      return g_dlg.kinds[k]->form(g_dlg.objects[k]);
  return g_dlg.module ? &g_dlg.module->mainForm : nullptr;
}

void MsgDlg_CloseAll() {
  for (DlgKindId kind : kCloseOrder) Destroy(kind);
}

void MsgDlg_StopSearches() {
  for (DlgKindId kind : {kKindRoadName, kKindSelectMap}) {
    void* object = g_dlg.objects[kind];
    const DlgKindOps* ops = g_dlg.kinds[kind];
    if (object && ops && ops->stop) ops->stop(object);
  }
}

int32_t MsgDlg_OpenByCode(MsgDlgHandle* handle, int32_t returnValue, int32_t code) {
  MsgDlgModule* m = g_dlg.module;
  if (!m || !handle) return -1;
  const DWORD me = GetCurrentThreadId();
  if (m->switchOwner.load() == me) return -1;  // a switch inside the switch would wait for itself
  // A failed exchange writes the value it found into expected, so the loop sets it back to 0
  // before the next try. Otherwise the exchange would match a flag of 1 and let two switches run
  // at once.
  for (int32_t expected = 0; !m->switchFlag.compare_exchange_strong(expected, 1); expected = 0)
    Sleep(kSwitchPollMs);
  m->switchOwner.store(me);
  MsgDlgHostContext* host = handle->host;
  CommonSkin& s = m->skin;
  s.labMapName.caption[0] = '\0';
  s.labRstNumb.caption[0] = '\0';
  s.showTabs = 0;
  for (SkinButton* tab : {&s.selectMap, &s.selectPoi, &s.selectFav, &s.selectRnt, &s.selectRds})
    tab->pressed = 0;
  host->dialogCode = code;
  MsgDlg_StopSearches();
  if (code < 0) {
    MsgDlg_Accept();
  } else {
    for (EditCtl* e : m->edits) EditCtl_Hide(e);
    // The slots must be empty before create fills one, or an old object of the same kind would be
    // overwritten without its destroy.
    MsgDlg_CloseAll();
    host->dialogCode = MsgDlg_ShownCode(code);
    const DlgCodeEntry entry =
        DlgCode_Entry(code, Dlg_Field(host->plugLayoutName, sizeof host->plugLayoutName));
    MarkTab(entry.tab);
    if (entry.kind != kKindNone) {
      const DlgKindOps* ops = g_dlg.kinds[entry.kind];
      if (ops && ops->create)
        g_dlg.objects[entry.kind] = ops->create(handle, host->dialogCode, entry.layout.c_str(), returnValue);
    }
    if (m->dialogWindow) InvalidateRect(m->dialogWindow, nullptr, TRUE);
  }
  // The owner goes first: if the flag were released before it, a waiting thread could store its
  // own id and have it wiped here.
  m->switchOwner.store(0);
  m->switchFlag.store(0);
  return returnValue;
}

void MsgDlg_Accept() {
  MsgDlgModule* m = g_dlg.module;
  if (!m) return;
  MsgDlgHostContext* host = g_dlg.handle->host;
  EditCtl_GetTextWide(m->edits[0], host->resultText, kMsgDlgResultChars);
  const DlgForm* form = MsgDlg_ActiveForm();
  const int32_t row = form && form->currentList && g_dlg.api ? g_dlg.api->ListCtl_GetSel(form->currentList) : 0;
  // A negative row from the list is kept as 0, the same value as without a list.
  host->resultRow = row < 0 ? 0 : row;
  End(kMsgDlgAccepted);
}

void MsgDlg_Close() {
  if (g_dlg.module) End(kMsgDlgClosed);
}
