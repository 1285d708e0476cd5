/*
 * Builds the query dialog, routes its messages and takes it down again. Create loads the skin,
 * fills the form, paints once and asks for the first search. OnMessage passes input to the common
 * list dialog code, with Steps supplying what differs here. Work that takes long is left in the
 * request word, which OnTimer takes up after the first paint. The open dialog is found through
 * g_dlg.objects and its rows lie in the shared g_dlg.rows, so both must be set up before anything
 * paints.
 */
#include "dialogs/kinds/road_query.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialogs/form/dialog_form.h"
#include "dialogs/form/edit_ctl.h"
#include "dialogs/form/ime_link.h"
#include "dialogs/kinds/road_choice.h"
#include "dialogs/kinds/road_query_voice.h"
#include "dialogs/kinds/road_rows.h"
#include "dialogs/kinds/road_search.h"
#include "dialogs/lists/list_dialog.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/records/result_rows.h"
#include "dialogs/skin/dialog_paint.h"
#include "dialogs/skin/skin_button.h"
#include "dialogs/skin/skin_layout.h"
#include "kit/code_page.h"
#include "kit/zeroed.h"

namespace {

constexpr DWORD kOpenMs = 200;
constexpr char kDistToggle[] = "RoavelMsgDlgChk_Dist";
constexpr char kDistColumn[] = "RoavelMsgDlgLst_Dist";
constexpr char kNameLayout[] = "RoavelQueryName";
constexpr char kRoadLayout[] = "RoavelQueryRoad";
constexpr char kSpeechLayoutPrefix[] = "RoavelQueryEsr";
constexpr int32_t kSpeechRoadFirst = 10274;  // 10274, 10284, 10288, 10289: speech variants always

MsgDlgHostContext* Host() { return g_dlg.handle->host; }

// The dialog's own layout, else (a speech layout the skin lacks, a name
// query without a layout of its category) the typed form's. True when its
// own was loaded.
bool LoadLayout(RoadQueryDialog* d, const char* name) {
  // Name queries can always fall back, road queries only from a speech layout. Any other road
  // layout has no substitute, and the result of its one load stands.
  const char* fallback = RoadQuery_KindOf(d->code) == kRoadKindName ? kNameLayout
                         : std::strncmp(name, kSpeechLayoutPrefix, sizeof kSpeechLayoutPrefix - 1) == 0
                             ? kRoadLayout
                             : nullptr;
  const bool own = Layout_LoadBtnT(name, &d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok, d->form,
                                   Layout_OnDialogKey) != 0;
  if (!own && fallback) {
    // What the failed load may have left is released before the same fields are filled again.
    Layout_FreeBtnT(&d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok);
    Layout_LoadBtnT(fallback, &d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok, d->form,
                    Layout_OnDialogKey);
  }
  // The list is loaded apart from the buttons, so it can fall back on its own. The returned value
  // speaks for the buttons' layout only.
  if (Layout_LoadLstT(&d->list, name) == 0 && fallback) {
    Layout_FreeLstT(&d->list);
    Layout_LoadLstT(&d->list, fallback);
  }
  return own;
}

void* Create(MsgDlgHandle* handle, int32_t code, const char* layoutName, int32_t returnValue) {
  // Zeroed memory gives every field not set below its idle value: no request, no search running,
  // no voice picker, no area cursor.
  auto* d = kit::Zeroed<RoadQueryDialog>();
  if (!d) return nullptr;
  d->form = DlgForm_Create(handle, RoadQuery_Paint);
  if (!d->form) {
    std::free(d);
    return nullptr;
  }
  MsgDlgModule* m = g_dlg.module;
  // Must come before the first paint, because RoadQuery_Paint finds the dialog through
  // RoadQuery_Self and does nothing without it.
  g_dlg.objects[kKindRoadName] = d;
  d->code = code;
  d->window = m->dialogWindow;
  d->form->window = m->dialogWindow;
  d->edit = m->edits[0];
  d->form->primaryEdit = d->edit;
  d->returnValue = returnValue;
  const RoadQueryKind kind = RoadQuery_KindOf(code);
  const bool ownLayout = LoadLayout(d, layoutName);
  // A speech variant: its code, its own layout (the roads' codes always),
  // and a recogniser the shell has bound.
  if (MsgDlg_IsVoiceCode(code) && (code >= kSpeechRoadFirst || ownLayout) && VoicePicker_Recognizer() && d->edit)
    d->voice = VoicePicker_Create(d->edit->rect);
  if (kind == kRoadKindName) {
    // The category counts from 0 in both code ranges: voice code 10150 gives 5.
    d->category = MsgDlg_IsVoiceCode(code) ? code - 10145 : code - MSGDLG_NAME_FIRST;
    m->skin.nameCategory = d->category;
    SkinButton_Load(kDistToggle, &d->distToggle, nullptr);
    SkinButton_Load(kDistColumn, &d->distColumn, nullptr);
  }
  if (kind == kRoadKindCross1 || kind == kRoadKindCross2) {
    // Two characters more than the limit: one for the space added below and one for the
    // terminator.
    WCHAR text[kRoadEditChars + 2] = {};
    if (kind == kRoadKindCross1) Dlg_ToWide(g_dlg.search.savedRoad, -1, text, kRoadEditChars);
    size_t n = 0;
    while (text[n]) ++n;
    // RoadQuery_PrepareKeyword reads a trailing space as a wish for exact matches. In the first
    // step it follows the saved road; in the second it stands alone, which leaves the crossing
    // text empty.
    text[n] = u' ';
    EditCtl_SetTextWide(d->edit, text);
  }
  if (g_dlg.api) g_dlg.api->ListCtl_SetWindow(&d->list.list, d->window);
  d->list.list.paintHook = RoadRows_Format;
  // The table is shared by the module, so it is emptied before this dialog paints or counts its
  // rows.
  ResultRows_Reset(g_dlg.rows, &d->rowCount);
  DlgForm_AddControl(d->form, 0, d->window, &d->cancel);
  DlgForm_AddControl(d->form, 0, d->window, &d->ok);
  DlgForm_AddControl(d->form, 1, d->edit ? d->edit->window : nullptr, d->edit);
  DlgForm_AddControl(d->form, 0, d->window, &d->list);
  d->returnValue = returnValue;
  RoadQuery_Paint(0);
  if (d->edit && d->edit->window && !d->voice) EditCtl_Show(d->edit);
  // The focus starts on the list when typing is not expected or there is no edit window, and
  // otherwise in the edit.
  if (Host()->resumeFlag >= 1 || d->voice || d->form->keyboardMode == 0 || !d->edit || !d->edit->window)
    RoadQuery_FocusList(d);
  else
    DlgForm_SetFocus(d->form, d->edit->window, d->edit);
  RoadQuery_RestartSearch(d);
  // Blocks the window thread for 200 ms, so no timer step of this dialog runs meanwhile.
  Sleep(kOpenMs);
  return d;
}

void Destroy(void* object) {
  auto* d = static_cast<RoadQueryDialog*>(object);
  // The pending request is dropped and the voice step cancelled before the search is stopped. Only
  // then are the layout, list and form released, which those steps use.
  d->request = 0;
  if (d->voice) d->voice->cancel = 1;
  RoadQuery_StopSearch(d);
  MsgDlgHostContext* host = Host();
  if (d->areaCursor && host->mapListClose) host->mapListClose(&d->areaCursor);
  Layout_FreeBtnT(&d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok);
  Layout_FreeLstT(&d->list);
  SkinButton_Free(&d->distToggle);
  SkinButton_Free(&d->distColumn);
  VoicePicker_Free(d->voice);
  DlgForm_Free(d->form);
  std::free(d);
}

// Collects the hooks in which this dialog differs from other list dialogs. The own button and key
// hooks return 0 when they have used the input and 1 when it is not theirs.
ListDialogSteps<RoadQueryDialog> Steps() {
  ListDialogSteps<RoadQueryDialog> steps;
  steps.ok = RoadQuery_Ok;
  steps.cancel = RoadQuery_Cancel;
  steps.count = [](RoadQueryDialog* d) { RoadQuery_RefreshCount(d, 0); };
  steps.ownButtons = [](RoadQueryDialog* d, POINT p) {
    if (d->voice && PtInRect(&d->voice->meter, p)) {
      // The meter: a running voice step stops, else one is asked for.
      RoadQuery_StopSearch(d);
      if (d->voice->busy) d->voice->cancel = 1;
      else d->request = kRoadRequestVoice;
      return 0;
    }
    if (RoadQuery_KindOf(d->code) != kRoadKindName || d->distToggle.shown < 0 || !SkinButton_Hit(d->distToggle, p))
      return 1;
    RoadQuery_ToggleDistance(d);
    return 0;
  };
  steps.plusKey = true;
  steps.ownKey = [](RoadQueryDialog* d, int32_t key) {
    // A key code of 0 or less means the toggle has no key, so no key may match it.
    if (d->distToggle.keyCode <= 0 || key != d->distToggle.keyCode) return 1;
    RoadQuery_ToggleDistance(d);
    return 0;
  };
  return steps;
}

int32_t OnChar(RoadQueryDialog* d, const MSG* m) {
  // A result of 0 or more means the character was dealt with there; only a negative one goes on as
  // typed text.
  if (const int32_t taken = ListDialog_Char(d, m, Steps()); taken >= 0) return taken;
  MsgDlg_CancelSearch();
  // With the Arabic code page the edit takes the character itself, and the restart follows.
  // Otherwise the restart is asked for first, which works because the search runs from a later
  // timer step and not from this call.
  if (Dlg_CodePage() == kit::kCodePageArabic) {
    const int32_t r = EditCtl_OnCharOwn(d->edit, m);
    RoadQuery_RestartSearch(d);
    return r;
  }
  RoadQuery_RestartSearch(d);
  return ListDialog_CharFitsWithin(d, m, kSearchEditTextMax);
}

int32_t OnMessage(void* object, const MSG* m) {
  auto* d = static_cast<RoadQueryDialog*>(object);
  if (m->message == WM_TIMER) {
    // Repaints on the timer only while a search runs, so rows show as they are found.
    if (d->busy) InvalidateRect(d->window, nullptr, FALSE);
    return 1;
  }
  ListDialogHandlers<RoadQueryDialog> handlers;
  handlers.paint = [](RoadQueryDialog*) { RoadQuery_Paint(0); };
  handlers.character = OnChar;
  // The handlers keep a pointer to this local, so it must live until ListDialog_OnMessage returns.
  const ListDialogSteps<RoadQueryDialog> steps = Steps();
  handlers.steps = &steps;
  return ListDialog_OnMessage(d, m, handlers);
}

int32_t OnTimer(void* object) {
  auto* d = static_cast<RoadQueryDialog*>(object);
  // Returns -1 when there is nothing to do. A request made before the first paint stays pending.
  if (d->request <= 0 || !d->form->paintedOnce) return -1;
  const int32_t request = d->request;
  // Cleared before the work starts, because RoadQuery_Stopping takes a positive request as an
  // order to end and the new search would stop at once. A request made during the run stays for
  // the next step.
  d->request = 0;
  if (request == kRoadRequestVoice) RoadQueryVoice_Run(d);
  else RoadQuery_SearchAll(d, d->category, nullptr, 1);
  return 1;
}

DlgForm* FormOf(void* object) { return static_cast<RoadQueryDialog*>(object)->form; }
DlgList* ListOf(void* object) { return &static_cast<RoadQueryDialog*>(object)->list; }
void StopOf(void* object) { RoadQuery_StopSearch(static_cast<RoadQueryDialog*>(object)); }

}  // namespace

const DlgKindOps kRoadQueryOps = {Create, Destroy, OnMessage, OnTimer, FormOf, ListOf, StopOf};

// Rows are put in order as they are added, so a change of order needs a new search and not just a
// repaint.
void RoadQuery_ToggleDistance(RoadQueryDialog* d) {
  SkinButton_Press(&d->distToggle, d->form);
  d->distanceOn = !d->distanceOn;
  d->distToggle.pressed = d->distanceOn;
  RoadQuery_StopSearch(d);
  RoadQuery_RestartSearch(d);
}

int32_t RoadQuery_Paint(int32_t) {
  RoadQueryDialog* d = RoadQuery_Self();
  if (!d) return 0;
  // Left until the search is over, when the rows no longer move.
  if (!d->busy) Dlg_CompleteVisibleAreas(&d->list.list, g_dlg.rows, d->rowCount, &d->areaCursor);
  return ListDialog_Paint(d, RoadQuery_KindOf(d->code) == kRoadKindName ? &d->distToggle : nullptr,
                          +[](RoadQueryDialog* d, HDC dc) { VoicePicker_DrawMeter(d->voice, dc, d->layout.textColour); });
}
