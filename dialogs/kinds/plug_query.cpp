/*
 * Lists what a plug-in's search function finds for the typed text, and carries the chosen row to
 * the map and back to the host. Typing or switching the distance order stops the plug-in and
 * raises the request word; OnTimer sees it once the dialog has been painted and calls
 * PlugQuery_RunSearch. That hands PlugQuery_OnResult to the plug-in, which fills g_dlg.rows and
 * the list control side by side; choosing relies on a row having the same index in both. The
 * callbacks find the dialog through g_dlg.objects, so it is entered there before a search starts,
 * and the search is stopped before it is freed.
 */
#include "dialogs/kinds/plug_query.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogs/form/common_skin.h"
#include "dialogs/form/dialog_form.h"
#include "dialogs/form/edit_ctl.h"
#include "dialogs/form/ime_link.h"
#include "dialogs/lists/list_dialog.h"
#include "dialogs/lists/place_choice.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/records/result_rows.h"
#include "dialogs/skin/dialog_paint.h"
#include "dialogs/skin/skin_button.h"
#include "dialogs/skin/skin_layout.h"
#include "dialogs/switch/dialog_switch.h"
#include "kit/code_page.h"
#include "kit/zeroed.h"

namespace {

// A plug-in gives this as the feature id of a row without an identifier of its own. Such a row is
// appended in arrival order, even while the distance order is on.
constexpr int32_t kPlainRow = -2;
constexpr int32_t kEditChars = 63;
constexpr int32_t kRowsHeld = kResultRowsRoom - 1;
constexpr int32_t kStopPolls = 50;
constexpr DWORD kStopPollMs = 30;
constexpr int32_t kRecentNameBytes = 29;
constexpr int32_t kDisplayNameBytes = 127;

MsgDlgHostContext* Host() { return g_dlg.handle->host; }
PlugQueryDialog* Self() { return static_cast<PlugQueryDialog*>(g_dlg.objects[kKindPlugSearch]); }
bool EditFocused(PlugQueryDialog* d) { return DlgForm_HasFocus(d->form, d->edit) == 1; }

// How many rows pass between two updates of the count while a search runs. A short key tends to
// match more rows, so it updates less often: no key gives 10000, one byte 2000, two bytes 100, and
// three or more 10, as strnlen stops counting at 3.
int32_t CountEvery(const char* key) {
  const size_t n = strnlen(key, 3);
  return n == 0 ? 10000 : n == 1 ? 2000 : n == 2 ? 100 : 10;
}

void RefreshCount(PlugQueryDialog* d, int32_t every) {
  if (d->rowCount >= kResultRowsKept) {
    CommonSkin_UpdateCount(every, -1, d->rowCount);
    return;
  }
  const int32_t sel = g_dlg.api && d->rowCount > 0 ? g_dlg.api->ListCtl_GetSel(&d->list.list) : 0;
  CommonSkin_UpdateCount(every, sel < 0 ? 0 : sel, d->rowCount);
}

void WaitStop(PlugQueryDialog* d) {
  d->stopCounter = 1;
  PlugQuery_StopSearch();
  for (; d->busy && d->stopCounter < kStopPolls; ++d->stopCounter) {
    PlugQuery_StopSearch();
    d->request = 0;
    Sleep(kStopPollMs);
  }
  d->stopCounter = 0;
}

// Leaves the search itself to OnTimer. The restarting word turns away a nested call, which could
// come while the plug-in handles the stop.
void Restart(PlugQueryDialog* d) {
  if (d->restarting) return;
  d->restarting = 1;
  PlugQuery_StopSearch();
  d->request = 1;
  d->restarting = 0;
}

void FocusList(PlugQueryDialog* d) {
  DlgForm_SetFocus(d->form, d->window, &d->list);
  // A list with rows but no selection gets its first row chosen, so the next OK has a row to act
  // on.
  if (g_dlg.api && d->rowCount > 0 && g_dlg.api->ListCtl_GetSel(&d->list.list) < 0)
    g_dlg.api->ListCtl_SetSel(&d->list.list, 0);
}

int32_t Repaint(int32_t);

// The list's paint hook: the distance column of the points, as the road
// query draws it, then the draw hook.
int32_t OnListEvent(int32_t event, kit::ListCtl* list, HDC dc, int32_t row, intptr_t zero) {
  PlugQueryDialog* d = Self();
  if (d && event == kit::kListAfterRows)
    SkinButton_DrawColumn(
        d->distColumn, *list, dc, d->rowCount, kDlgFormatRight, true,
        [](int32_t i, SkinButton* cell) { ResultRows_DistanceCaption(&g_dlg.rows[i], cell->caption, sizeof cell->caption); },
        true);
  return DlgHook_ListEvent(event, list, dc, row, zero);
}

void* Create(MsgDlgHandle* handle, int32_t, const char* layoutName, int32_t returnValue) {
  auto* d = kit::Zeroed<PlugQueryDialog>();
  if (!d) return nullptr;
  d->form = DlgForm_Create(handle, Repaint);
  if (!d->form) {
    std::free(d);
    return nullptr;
  }
  MsgDlgModule* m = g_dlg.module;
  // From here on Self finds the dialog. Repaint and PlugQuery_StopSearch return at once without
  // it, so this comes before the calls at the end of Create.
  g_dlg.objects[kKindPlugSearch] = d;
  d->window = m->dialogWindow;
  d->form->window = m->dialogWindow;
  SkinButton_Load((std::string(layoutName) + "_ChkDist").c_str(), &d->distToggle, nullptr);
  SkinButton_Load((std::string(layoutName) + "_LstDist").c_str(), &d->distColumn, nullptr);
  Layout_LoadBtnT(layoutName, &d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok, d->form,
                  Layout_OnDialogKey);
  Layout_LoadLstT(&d->list, layoutName);
  if (g_dlg.api) g_dlg.api->ListCtl_SetWindow(&d->list.list, d->window);
  d->list.list.paintHook = OnListEvent;
  ResultRows_Reset(g_dlg.rows, &d->rowCount);
  d->edit = m->edits[0];
  d->form->primaryEdit = d->edit;
  DlgForm_AddControl(d->form, 0, d->window, &d->cancel);
  DlgForm_AddControl(d->form, 0, d->window, &d->ok);
  DlgForm_AddControl(d->form, 1, d->edit ? d->edit->window : nullptr, d->edit);
  DlgForm_AddControl(d->form, 0, d->window, &d->list);
  d->returnValue = returnValue;
  if (d->edit && d->edit->window) EditCtl_Show(d->edit);
  if (d->form->keyboardMode == 1 && d->edit && d->edit->window) DlgForm_SetFocus(d->form, d->edit->window, d->edit);
  else FocusList(d);
  Repaint(0);
  // Requests a first search with whatever the edit holds, before a key is typed.
  Restart(d);
  return d;
}

void Destroy(void* object) {
  auto* d = static_cast<PlugQueryDialog*>(object);
  // Must come first: PlugQuery_OnResult writes into this object for as long as a search runs.
  WaitStop(d);
  d->busy = 0;
  MsgDlgHostContext* host = Host();
  if (d->areaCursor && host->mapListClose) host->mapListClose(&d->areaCursor);
  Layout_FreeBtnT(&d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok);
  Layout_FreeLstT(&d->list);
  SkinButton_Free(&d->distToggle);
  SkinButton_Free(&d->distColumn);
  DlgForm_Free(d->form);
  std::free(d);
}

void Ok(PlugQueryDialog* d) {
  PageButton_Press(&d->ok, d->form);
  const int32_t sel = g_dlg.api ? g_dlg.api->ListCtl_GetSel(&d->list.list) : -1;
  // While the edit has the focus, OK only moves it to the list; a second OK chooses the row.
  if (EditFocused(d)) {
    FocusList(d);
    InvalidateRect(d->window, nullptr, FALSE);
    return;
  }
  PlugQuery_Choose(d, sel);
  InvalidateRect(d->window, nullptr, FALSE);
}

void Cancel(PlugQueryDialog* d) {
  WaitStop(d);
  PageButton_Press(&d->cancel, d->form);
  // A return value of 0 or more is the code of the dialog to go back to; a negative one just
  // closes.
  if (d->returnValue >= 0) MsgDlg_OpenByCode(g_dlg.handle, -1, d->returnValue);
  else MsgDlg_Close();
}

void ToggleDistance(PlugQueryDialog* d) {
  SkinButton_Press(&d->distToggle, d->form);
  d->distanceOn = !d->distanceOn;
  d->distToggle.pressed = d->distanceOn;
  // Rows are put in order as they arrive, so a change of order needs a new search. The request is
  // raised after WaitStop, which may clear it.
  WaitStop(d);
  d->request = 1;
}

ListDialogSteps<PlugQueryDialog> Steps() {
  ListDialogSteps<PlugQueryDialog> steps;
  steps.ok = Ok;
  steps.cancel = Cancel;
  steps.count = [](PlugQueryDialog* d) { RefreshCount(d, 0); };
  steps.ownButtons = [](PlugQueryDialog* d, POINT p) {
    if (d->distToggle.shown < 0 || !SkinButton_Hit(d->distToggle, p)) return 1;
    ToggleDistance(d);
    return 0;
  };
  steps.plusKey = true;
  steps.ownKey = [](PlugQueryDialog* d, int32_t key) {
    if (d->distToggle.keyCode <= 0 || key != d->distToggle.keyCode) return 1;
    ToggleDistance(d);
    return 0;
  };
  return steps;
}

int32_t OnChar(PlugQueryDialog* d, const MSG* m) {
  if (const int32_t taken = ListDialog_Char(d, m, Steps()); taken >= 0) return taken;
  // RunSearch reads the edit later, from the timer, so the text found then is what counts, not the
  // text at this moment.
  Restart(d);
  if (Dlg_CodePage() == kit::kCodePageArabic) return EditCtl_OnCharOwn(d->edit, m);
  return 1;
}

int32_t OnMessage(void* object, const MSG* m) {
  ListDialogHandlers<PlugQueryDialog> handlers;
  handlers.paint = [](PlugQueryDialog*) { Repaint(0); };
  handlers.character = OnChar;
  // The handlers hold only a pointer to these steps, so they have to live until
  // ListDialog_OnMessage returns.
  const ListDialogSteps<PlugQueryDialog> steps = Steps();
  handlers.steps = &steps;
  return ListDialog_OnMessage(static_cast<PlugQueryDialog*>(object), m, handlers);
}

int32_t OnTimer(void* object) {
  auto* d = static_cast<PlugQueryDialog*>(object);
  if (!d || d->request <= 0 || !d->form->paintedOnce) return -1;
  WaitStop(d);
  // Cleared before the search, because PlugQuery_OnResult takes a raised request as newer input
  // and would stop at the first row.
  d->request = 0;
  PlugQuery_RunSearch(d);
  return 1;
}

int32_t Repaint(int32_t) {
  PlugQueryDialog* d = Self();
  if (!d) return 0;
  // Left out during a search, while inserts may still shift the rows.
  if (!d->busy) Dlg_CompleteVisibleAreas(&d->list.list, g_dlg.rows, d->rowCount, &d->areaCursor);
  return ListDialog_Paint(d, &d->distToggle);
}

DlgForm* FormOf(void* object) { return static_cast<PlugQueryDialog*>(object)->form; }
DlgList* ListOf(void* object) { return &static_cast<PlugQueryDialog*>(object)->list; }
void StopOf(void* object) { WaitStop(static_cast<PlugQueryDialog*>(object)); }

}  // namespace

const DlgKindOps kPlugQueryOps = {Create, Destroy, OnMessage, OnTimer, FormOf, ListOf, StopOf};

// A stop is the search function called with a null text and a null callback. Without a dialog, a
// host or a search function nothing is called and the result is 0.
int32_t PlugQuery_StopSearch() {
  const MsgDlgHostContext* host = g_dlg.handle ? g_dlg.handle->host : nullptr;
  if (!Self() || !host || !host->plugSearch) return 0;
  return host->plugSearch(host->plugUserValue, nullptr, nullptr);
}

int32_t PlugQuery_RunSearch(PlugQueryDialog* d) {
  const MsgDlgHostContext* host = Host();
  if (d->busy || !host->plugSearch) return 0;
  g_dlg.module->skin.labRstNumb.caption[0] = '\0';
  d->seen = 0;
  // Stays 1 until the plug-in's call is over; it refuses a nested search and is the word WaitStop
  // watches.
  d->busy = 1;
  g_dlg.search.pinyinKey[0] = '\0';
  ListDialog_ClearRows(d);
  InvalidateRect(d->window, nullptr, FALSE);
  WCHAR typed[kEditChars + 1] = {}, text[kEditChars + 1] = {};
  EditCtl_GetTextWide(d->edit, typed, kEditChars);
  // Spaces are dropped, so "ab c" is searched as "abc". The zeroed buffer supplies the terminator.
  for (size_t i = 0, n = 0; typed[i]; ++i)
    if (typed[i] != u' ') text[n++] = typed[i];
  char ansi[kit::kCodePageKey] = {};
  Dlg_ToAnsi(text, ansi, sizeof ansi);
  Text_Normalize(ansi, d->key);
  RefreshCount(d, 0);
  MsgDlg_OpenImeState();
  host->plugSearch(host->plugUserValue, d->key, PlugQuery_OnResult);
  if (!MsgDlg_IsInputBusy()) {
    ListDialog_SelectFirst(d);
  }
  MsgDlg_CloseImeState();
  RefreshCount(d, 0);
  d->busy = 0;
  InvalidateRect(d->window, nullptr, FALSE);
  return 1;
}

int32_t PlugQuery_OnResult(int32_t featureId, const char* text, float x, float y) {
  PlugQueryDialog* d = Self();
  if (!d) return 0;
  // Returning 0 ends the plug-in's run; 1 asks for the next row, also when this one was skipped.
  if (d->request > 0 || MsgDlg_IsInputBusy()) {
    PlugQuery_StopSearch();
    return 0;
  }
  if (!text || !text[0]) return 1;
  // With the table full, further rows are dropped but the plug-in is not stopped.
  if (d->rowCount >= kRowsHeld) return 1;
  int32_t at;
  // The order of the tests matters: a plain row keeps its arrival order, the distance order goes
  // before the match order, and the match order needs a key. With neither, rows are appended.
  if (featureId == kPlainRow) {
    at = d->rowCount;
    ResultRows_SetPlain(&g_dlg.rows[at], text, kResultRowTextMax, at, x, y);  // its index is its identifier
  } else if (d->distanceOn) {
    at = ResultRows_InsertByDistance(nullptr, text, &featureId, x, y, &d->rowCount, g_dlg.rows);
  } else if (d->key[0]) {
    int32_t position = -1, length = -1;
    at = ResultRows_InsertByMatch(nullptr, text, d->key, &position, &length, &featureId, x, y, &d->rowCount, g_dlg.rows);
  } else {
    at = d->rowCount;
    ResultRows_SetPlain(&g_dlg.rows[at], text, kResultRowTextMax, featureId, x, y);
  }
  if (g_dlg.api && at < kResultRowsKept) g_dlg.api->ListCtl_Insert(&d->list.list, at, g_dlg.rows[at].text);
  if (d->rowCount < kResultRowsKept) ++d->rowCount;
  ++d->seen;
  // With a two-byte key the count is updated at the 100th row, the 200th and so on.
  if (d->seen % CountEvery(d->key) == 0) RefreshCount(d, 1);
  return 1;
}

void PlugQuery_Choose(PlugQueryDialog* d, int32_t sel) {
  MsgDlgHostContext* host = Host();
  WaitStop(d);
  // Without a valid row the host reads -1 and the dialog stays open, as MsgDlg_Accept is not
  // reached.
  if (sel < 0 || sel >= d->rowCount) {
    host->plugChosenRow = -1;
    return;
  }
  // A copy, so the calls below work on this row whatever happens to the shared table.
  const ResultRow row = g_dlg.rows[sel];
  host->plugChosenRow = row.extra;
  Place_CentreOn(row, kZoomEntryHouse);
  if (const char* line = g_dlg.api ? g_dlg.api->ListCtl_GetItem(&d->list.list, sel) : nullptr) {
    char name[kDisplayNameBytes + 1];
    Place_SplitLine(line, name, sizeof name, false);
    Place_ShowOnMap(name);
    // A negative plugAddRecent keeps the place out of the recent list. The name kept there is cut
    // to 29 bytes, while the map gets up to 127.
    if (host->plugAddRecent >= 0) {
      char recent[kRecentNameBytes + 1];
      Dlg_CopyText(recent, sizeof recent, name, sizeof name);
      Place_KeepRecent(recent);
    }
  }
  Place_Redraw();
  MsgDlg_Accept();
}
