/*
 * Lists places as the user types and makes the chosen one current, moving the map to it. A typed
 * character stops the running search and sets the request word; the timer step later takes that
 * word and runs the search or the voice step. The search writes through pointers to the dialog's
 * own count, cursor and busy word, and into the module's shared rows, so it has to be stopped
 * before the dialog is freed. Repaints and voice callbacks find the dialog through the kind's slot
 * in g_dlg.objects, which Create fills early.
 */
#include "dialogs/kinds/select_map.h"

#include <cstdlib>
#include <cstring>

#include "dialogs/form/common_skin.h"
#include "dialogs/form/dialog_form.h"
#include "dialogs/form/edit_ctl.h"
#include "dialogs/kinds/select_map_voice.h"
#include "dialogs/lists/list_dialog.h"
#include "dialogs/lists/place_choice.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/records/result_rows.h"
#include "dialogs/skin/dialog_paint.h"
#include "dialogs/skin/skin_layout.h"
#include "dialogs/switch/dialog_switch.h"
#include "kit/code_page.h"
#include "kit/zeroed.h"

namespace {

constexpr DWORD kSettleMs = 100;
constexpr DWORD kOpenMs = 200;
// Ten polls of 100 ms bound each of the two waits in StopSearch to about one second.
constexpr DWORD kStopPollMs = 100;
constexpr int32_t kStopPolls = 10;
constexpr DWORD kWaitSearchMs = 30;
// Counts the terminator: the compacted key holds at most 63 characters.
constexpr int32_t kEditChars = 64;
constexpr int32_t kViewCommandFit = 10;
constexpr int32_t kControlSelectMap = 25;

MsgDlgHostContext* Host() { return g_dlg.handle->host; }
SelectMapDialog* Self() { return static_cast<SelectMapDialog*>(g_dlg.objects[kKindSelectMap]); }

bool EditFocused(SelectMapDialog* d) { return DlgForm_HasFocus(d->form, d->edit) == 1; }

// Row 0 is selected only when nothing is, so a selection made earlier survives the change of
// focus.
void FocusList(SelectMapDialog* d) {
  DlgForm_SetFocus(d->form, d->window, &d->list);
  if (g_dlg.api && d->rowCount > 0 && g_dlg.api->ListCtl_GetSel(&d->list.list) < 0)
    g_dlg.api->ListCtl_SetSel(&d->list.list, 0);
}

// Ends the voice step first, then the search, with a bounded wait for each. The stopping word
// makes a nested call return at once. While the search winds down the request word is zeroed at
// each poll, so a request raised meanwhile does not start a new one.
void StopSearch(SelectMapDialog* d) {
  if (d->stopping) return;
  d->stopping = 1;
  // A voice step running (the recogniser's callbacks pump messages) ends at
  // its next callback.
  for (int32_t i = 0; i < kStopPolls && d->voice && d->voice->busy; ++i) {
    d->voice->cancel = 1;
    Sleep(kStopPollMs);
  }
  MsgDlgHostContext* host = Host();
  if (host->mapListEnumerate && d->cursor) host->mapListEnumerate(nullptr, d->cursor, nullptr, nullptr, nullptr);
  for (int32_t i = 0; i < kStopPolls && d->busy; ++i) {
    d->request = 0;
    Sleep(kStopPollMs);
  }
  d->stopping = 0;
}

// The request is set after the stop, because the wait in StopSearch zeroes that word and would
// lose it.
void RestartSearch(SelectMapDialog* d) {
  if (d->restarting) return;
  d->restarting = 1;
  StopSearch(d);
  d->request = 1;
  d->restarting = 0;
}

void UpdateListCount(SelectMapDialog* d) {
  const int32_t sel = g_dlg.api ? g_dlg.api->ListCtl_GetSel(&d->list.list) : -1;
  CommonSkin_UpdateCount(0, sel, d->rowCount);
}

void GoToRow(const ResultRow& row) { MsgDlg_GoToMap(row.x, row.y, row.text, 0, 0); }

// Builds the dialog and returns null when the object or its form cannot be allocated; the slot is
// still untouched then. The object starts zeroed, so the cursor, the voice picker and the search's
// entry hook stay null unless set below.
void* Create(MsgDlgHandle* handle, int32_t code, const char* layoutName, int32_t returnValue) {
  auto* d = kit::Zeroed<SelectMapDialog>();
  if (!d) return nullptr;
  MsgDlgModule* m = g_dlg.module;
  d->form = DlgForm_Create(handle, SelectMap_Repaint);
  if (!d->form) {
    std::free(d);
    return nullptr;
  }
  // The switch stores the object after create: the repaints below reach it
  // through the kind's slot.
  g_dlg.objects[kKindSelectMap] = d;
  d->code = code;
  d->window = m->dialogWindow;
  d->form->window = m->dialogWindow;
  d->returnValue = returnValue;
  d->edit = m->edits[0];
  d->form->primaryEdit = d->edit;
  Layout_LoadBtnT(layoutName, &d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok,
                  d->form, Layout_OnDialogKey);
  Layout_LoadLstT(&d->list, layoutName);
  // The grammar hook is set only once a picker exists. Otherwise the dialog works as a typed
  // search, even under a speech code.
  if (SelectMapVoice_IsSpeechCode(code) && VoicePicker_Recognizer() && d->edit) {
    d->voice = VoicePicker_Create(d->edit->rect);
    if (d->voice) d->search.onEntry = SelectMapVoice_OnGrammarEntry;
  }
  if (g_dlg.api) g_dlg.api->ListCtl_SetWindow(&d->list.list, d->window);
  d->search.postMap = code == MSGDLG_POST_MAP;
  // The search borrows the addresses of these fields, so the object must stay where it is until
  // Destroy has stopped the search.
  d->search.count = &d->rowCount;
  d->search.rows = g_dlg.rows;
  d->search.list = &d->list;
  d->search.cursor = &d->cursor;
  d->search.busy = &d->busy;
  ResultRows_Reset(g_dlg.rows, &d->rowCount);
  DlgForm_AddControl(d->form, 0, d->window, &d->cancel);
  DlgForm_AddControl(d->form, 0, d->window, &d->ok);
  DlgForm_AddControl(d->form, 0, d->window, &d->list);
  DlgForm_AddControl(d->form, 1, d->edit ? d->edit->window : nullptr, d->edit);
  SelectMap_Repaint(0);
  Sleep(kSettleMs);
  if (!d->voice && d->form->keyboardMode == 1 && d->edit && d->edit->window) {
    EditCtl_Show(d->edit);
    DlgForm_SetFocus(d->form, d->edit->window, d->edit);
    Sleep(kSettleMs);
  }
  // This only asks for the search. It runs from a later timer step, after the cursor it needs has
  // been opened below.
  RestartSearch(d);
  MsgDlgHostContext* host = Host();
  // With no current place this is -1, which SelectMap_Choose refuses, so Cancel then selects
  // nothing.
  d->rowAtOpen = host->currentMap ? host->currentMap->key.index : -1;
  int32_t count = 0;
  if (host->mapListOpen) host->mapListOpen(&count, &d->cursor);
  if (d->cursor && host->currentMap) {
    // The new cursor stands on the current place.
    d->cursor->key.index = host->currentMap->key.index;
    d->cursor->key.mapId = host->currentMap->key.mapId;
  }
  Sleep(kOpenMs);
  return d;
}

// The order matters: the search and voice step stop before the buffers and cursor they use go
// away, and the form goes after the layout, whose release still reads the form's edits.
void Destroy(void* object) {
  auto* d = static_cast<SelectMapDialog*>(object);
  StopSearch(d);
  SelectMapVoice_Free(d);
  Layout_FreeBtnT(&d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok);
  Layout_FreeLstT(&d->list);
  MsgDlgHostContext* host = Host();
  if (d->cursor && host->mapListClose) host->mapListClose(&d->cursor);
  DlgForm_Free(d->form);
  std::free(d);
}

ListDialogSteps<SelectMapDialog> Steps() {
  ListDialogSteps<SelectMapDialog> steps;
  steps.ok = SelectMap_Ok;
  steps.cancel = SelectMap_Cancel;
  steps.count = UpdateListCount;
  // Gives 1 for a point outside the meter and 0 once the meter has used the tap. The step itself
  // is left to the timer.
  steps.ownButtons = [](SelectMapDialog* d, POINT p) {
    if (!d->voice || !PtInRect(&d->voice->meter, p)) return 1;
    // The meter: a running voice step stops, else one is asked for.
    if (d->voice->busy) d->voice->cancel = 1;
    else d->request = kRequestPlaceVoice;
    return 0;
  };
  steps.repaintAfterListKey = false;
  steps.buttonChars = 0;
  return steps;
}

// A result of 0 or more from the shared handler is final; a negative one leaves the character to
// the edit. The restart comes before the edit changes, yet the new search sees the character
// because it reads the text at a later timer step.
int32_t OnChar(SelectMapDialog* d, const MSG* m) {
  if (const int32_t taken = ListDialog_Char(d, m, Steps()); taken >= 0) return taken;
  RestartSearch(d);
  if (Dlg_CodePage() == kit::kCodePageArabic) return EditCtl_OnCharOwn(d->edit, m);
  return ListDialog_CharFitsWithin(d, m, kSearchEditTextMax);
}

int32_t OnMessage(void* object, const MSG* m) {
  ListDialogHandlers<SelectMapDialog> handlers;
  handlers.paint = [](SelectMapDialog*) { SelectMap_Repaint(0); };
  handlers.character = OnChar;
  const ListDialogSteps<SelectMapDialog> steps = Steps();
  // The handlers point at this local copy, so it has to live until the call below returns.
  handlers.steps = &steps;
  return ListDialog_OnMessage(static_cast<SelectMapDialog*>(object), m, handlers);
}

// Returns -1 when nothing is asked for or the form has not been painted yet; in the latter case
// the request stays for a later step.
int32_t OnTimer(void* object) {
  auto* d = static_cast<SelectMapDialog*>(object);
  if (d->request <= 0 || !d->form->paintedOnce) return -1;
  const int32_t request = d->request;
  // Cleared before the work starts, so that a request raised during it survives: a voice search
  // ends by asking for the voice step.
  d->request = 0;
  if (request == 1) SelectMap_Search(d);
  else if (request == kRequestPlaceVoice) SelectMapVoice_Run(d);
  return 1;
}

DlgForm* FormOf(void* object) { return static_cast<SelectMapDialog*>(object)->form; }
DlgList* ListOf(void* object) { return &static_cast<SelectMapDialog*>(object)->list; }
void StopOf(void* object) { StopSearch(static_cast<SelectMapDialog*>(object)); }

}  // namespace

const DlgKindOps kSelectMapOps = {Create, Destroy, OnMessage, OnTimer, FormOf, ListOf, StopOf};

// Refuses to run inside another search. In a voice dialog the reset must come before the
// enumeration and the arming after it, since the entries found in between become the grammar.
int32_t SelectMap_Search(SelectMapDialog* d) {
  if (d->busy) return 0;
  WCHAR text[kEditChars] = {};
  EditCtl_GetTextWide(d->edit, text, kEditChars);
  WCHAR compact[kEditChars] = {};
  int32_t n = 0;
  // Spaces are dropped and letters raised, so "new york" is searched as "NEWYORK". The zeroed
  // buffer supplies the terminator.
  for (int32_t i = 0; text[i] && n + 1 < kEditChars; ++i)
    if (text[i] != u' ') compact[n++] = text[i];
  CharUpperW(compact);
  SelectMapVoice_Reset(d);
  MapList_SearchRows(&d->search, compact);
  SelectMapVoice_Arm(d);
  UpdateListCount(d);
  InvalidateRect(d->window, nullptr, FALSE);
  return 1;
}

// Makes the place at this row current. A negative row gives -1 and changes nothing; the other
// paths give 1, even when there is no cursor or select call.
int32_t SelectMap_Choose(SelectMapDialog* d, int32_t row) {
  if (row < 0) return -1;
  MsgDlgHostContext* host = Host();
  if (!d->cursor || !host->mapListSelect) return 1;
  d->cursor->key.index = row;
  d->cursor->key.mapId = kQueryAnyMap;
  host->mapListSelect(d->cursor, nullptr);
  MapCatalog* catalog = g_dlg.shared ? g_dlg.shared->catalog : nullptr;
  // Read after the selection, so it is the new place's map. With map 3 active, a place in map 5
  // triggers the reload and a place in map 3 skips it.
  const uint16_t map = host->currentMap ? host->currentMap->key.mapId : kQueryAnyMap;
  if (catalog && map != kQueryAnyMap && map != catalog->currentIndex) {
    catalog->currentIndex = map;
    MsgDlg_ShowWait();
    if (g_dlg.api) {
      g_dlg.api->Region_Reload(g_dlg.core->nav);
      g_dlg.api->BaseApi_Control(kControlSelectMap, g_dlg.core->engine, g_dlg.shared->view->mainView,
                                 nullptr, 0);
    }
  }
  if (d->code == MSGDLG_POST_MAP) {
    if (host->onPostMapChosen) host->onPostMapChosen(nullptr);
  } else if (host->onMapChosen) {
    host->onMapChosen(nullptr);
  }
  return 1;
}

// While the edit has the focus, OK just moves to the list; a further OK there takes the selected
// row.
void SelectMap_Ok(SelectMapDialog* d) {
  PageButton_Press(&d->ok, d->form);
  g_dlg.module->skin.selectMap.pressed = 0;
  if (EditFocused(d)) {
    while (d->busy) Sleep(kWaitSearchMs);
    FocusList(d);
    InvalidateRect(d->window, nullptr, FALSE);
    return;
  }
  StopSearch(d);
  const int32_t sel = g_dlg.api ? g_dlg.api->ListCtl_GetSel(&d->list.list) : -1;
  if (d->rowCount <= 0 || sel < 0 || sel >= d->rowCount) return;
  EditCtl_Hide(d->edit);
  NavViewState* view = g_dlg.shared ? g_dlg.shared->view : nullptr;
  // The widths are kept from before the selection and the fit command, both of which may change
  // the view.
  const float degrees = view ? view->visibleWidthDeg : 0, units = view ? view->visibleWidthUnits : 0;
  // A copy, so the later steps use the same row whatever happens to the shared rows.
  const ResultRow row = g_dlg.rows[sel];
  // An extra of -1 means the row has no place index to select, so the map just moves to its point.
  if (row.extra == -1) {
    GoToRow(row);
    MsgDlg_Accept();
    return;
  }
  SelectMap_Choose(d, row.extra);
  if (view && view->mainView && g_dlg.api) {
    g_dlg.api->Api_ViewCommand(view->mainView, kViewCommandFit, 0, 0, 0, nullptr, nullptr, nullptr);
    // Keeps a closer zoom: 0.5 degrees before and 2 after the fit goes back to 0.5. One smaller
    // width is enough to restore both.
    if (degrees < view->visibleWidthDeg || units < view->visibleWidthUnits) {
      view->visibleWidthDeg = degrees;
      view->visibleWidthUnits = units;
    }
  }
  GoToRow(row);
  EditCtl_Clear(d->edit);
  SelectMap_Repaint(0);
  const int32_t code = d->code, back = d->returnValue;
  // Code 284 reopens itself; otherwise a negative return value opens with -1 for both, and the
  // codes tested last go back to the caller's dialog.
  if (code == 284) {
    MsgDlg_OpenByCode(g_dlg.handle, 284, MSGDLG_ROAD + 10);
  } else if (back < 0) {
    MsgDlg_OpenByCode(g_dlg.handle, -1, -1);
  } else if (code == MSGDLG_SELECT_MAP || code == 281 || code == MSGDLG_POST_MAP) {
    MsgDlg_OpenByCode(g_dlg.handle, -1, back);
  }
}

// Undoes a selection by choosing the place that was current at opening.
void SelectMap_Cancel(SelectMapDialog* d) {
  PageButton_Press(&d->cancel, d->form);
  StopSearch(d);
  FocusList(d);
  SelectMap_Choose(d, d->rowAtOpen);
  // Copied before the close, after which the dialog may no longer exist.
  const int32_t code = d->code, back = d->returnValue;
  MsgDlg_Close();
  if (code == MSGDLG_SELECT_MAP) Host()->lastDialogCode = back;
}

// Does nothing until Create has filled the slot. Post-map rows are completed before painting so
// that the list shows them finished.
int32_t SelectMap_Repaint(int32_t) {
  SelectMapDialog* d = Self();
  if (!d) return 0;
  if (d->code == MSGDLG_POST_MAP) PostMap_CompleteRows(&d->search);
  return ListDialog_Paint(d, nullptr, +[](SelectMapDialog* d, HDC dc) { VoicePicker_DrawMeter(d->voice, dc, d->layout.textColour); });
}
