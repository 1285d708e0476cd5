/*
 * Runs two list dialogs from one set of functions: recent destinations, and track files found in a
 * folder; the tracks word picks the branch. The recent list copies g_dlg.recent into g_dlg.rows in
 * the same order, so row and record indexes agree. The track list reads the file names into its
 * own names block and shows a stretch of them starting at firstShown, because the list control
 * holds fewer lines than there may be names. Keys and taps pass through PageThrough, which moves
 * that stretch when the control reaches its end. After a deletion the list is filled again from
 * its source, so indexes taken before are no longer valid.
 */
#include "dialogs/kinds/recent_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/message_window.h"
#include "dialogs/form/common_skin.h"
#include "dialogs/form/dialog_form.h"
#include "dialogs/form/edit_ctl.h"
#include "dialogs/lists/list_dialog.h"
#include "dialogs/lists/place_choice.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/records/list_rules.h"
#include "dialogs/records/recent_store.h"
#include "dialogs/records/result_rows.h"
#include "dialogs/skin/dialog_paint.h"
#include "dialogs/skin/skin_button.h"
#include "dialogs/skin/skin_layout.h"
#include "dialogs/switch/dialog_switch.h"
#include "kit/zeroed.h"

namespace {

// Limits the rows of the recent list, and the files read for one pattern of the track list.
constexpr int32_t kRowsHeld = kResultRowsRoom - 1;
// Answers of the message windows: the first asks whether to delete one or all, and "all" needs
// kConfirm from a second window.
constexpr int32_t kDeleteOne = 1, kDeleteAll = 3, kConfirm = 1;
constexpr char kAskDelete[] = "RoavelDeleteMsgDlg";
constexpr char kAskAllRecent[] = "RoavelMsgDlgDelAllRnt_OK";
constexpr char kAskAllTracks[] = "RoavelMsgDlgDelAllTce_OK";
constexpr const char* kTrackPatterns[] = {"*.tce", "*.TUR"};

// The two kinds have separate slots in g_dlg.objects, so a paint hook has to ask for its own.
RecentListDialog* Self(bool tracks) {
  return static_cast<RecentListDialog*>(g_dlg.objects[tracks ? kKindTracks : kKindRecent]);
}

int32_t Ask(const char* layout) {
  const std::string path = std::string(g_dlg.prefix) + layout;
  return GenMsgWnd_DoModal(g_dlg.handle->host->instance, g_dlg.module->dialogWindow, path.c_str(), 0);
}

// Empty when the shared block or its track part is absent. The callers here add a file name or
// pattern straight after it, with no separator of their own.
const char* TrackFolder() { return g_dlg.shared && g_dlg.shared->track ? g_dlg.shared->track->folder : ""; }

int32_t Selection(RecentListDialog* d) { return g_dlg.api ? g_dlg.api->ListCtl_GetSel(&d->list.list) : -1; }

void Refill(RecentListDialog* d) {
  if (d->tracks) TrackList_Fill(d);
  else RecentList_Fill(d);
}

// Selects the row above the deleted one: after row 4 went, row 3 is chosen, and after row 0 the
// new row 0. The refill comes first because it rebuilds the lines and makes its own selection; an
// empty list gets none.
void SelectAfterDelete(RecentListDialog* d, int32_t row) {
  Refill(d);
  if (g_dlg.api && d->rowCount > 0) g_dlg.api->ListCtl_SetSel(&d->list.list, row > 0 ? row - 1 : 0);
  InvalidateRect(d->window, nullptr, FALSE);
}

void UpdateCount(RecentListDialog* d) {
  // Track rows are counted within all the names: row 5 of a stretch that starts at name 100 is
  // passed as 105.
  if (d->tracks) CommonSkin_UpdateCount(0, d->firstShown + Selection(d), d->nameCount);
  else CommonSkin_UpdateCount(0, Selection(d), d->rowCount);
}

// How far a key or tap moves the list: 1 a line down, 2 a page down, -1
// and -2 up, 0 neither.
int32_t PagingMove(const kit::ListCtl& l, const MSG* m) {
  if (m->message == WM_KEYDOWN) {
    const int32_t key = static_cast<int32_t>(m->wParam);
    // A negative key code means that the control has no such key, so it must not be compared.
    if (l.keyLineDown >= 0 && key == l.keyLineDown) return 1;
    if (l.pageDown.key >= 0 && key == l.pageDown.key) return 2;
    if (l.keyLineUp >= 0 && key == l.keyLineUp) return -1;
    if (l.pageUp.key >= 0 && key == l.pageUp.key) return -2;
    return 0;
  }
  // A double click counts as a tap, so quick taps on a page button are not lost.
  if (m->message != WM_LBUTTONDOWN && m->message != WM_LBUTTONDBLCLK) return 0;
  const POINT p{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
  if (PtInRect(&l.pageDown.rect, p)) return 2;
  if (PtInRect(&l.pageUp.rect, p)) return -2;
  return 0;
}

// Runs `step` (the list taking the key or tap); when the list stayed where
// it was because its lines end there and more track names lie beyond, the
// list shows the names a page further that way with the name a line or a
// page on chosen.
template <class Step>
void PageThrough(RecentListDialog* d, const MSG* m, Step step) {
  // A reference to the live control: after the step it shows the new state, while the two values
  // below keep the old one.
  const kit::ListCtl& l = d->list.list;
  const int32_t selected = l.selected, anchor = l.anchor;
  step();
  // Only the track list has names beyond its lines; for the recent list the move is 0 and nothing
  // more happens.
  const int32_t move = d->tracks && d->names ? PagingMove(l, m) : 0;
  // If the selection or the anchor changed, the control has moved by itself and there is nothing
  // to add.
  if (move == 0 || l.selected != selected || l.anchor != anchor || selected < 0) return;
  const int32_t page = std::max(l.rowsPerPage, 1);
  const int32_t current = d->firstShown + selected;
  // Moves of 2 and -2 become one page through move / 2 * page, so with 8 rows a page they give 8
  // and -8. The clamp keeps the target on a real name.
  const int32_t target = std::clamp(current + (move == 1 || move == -1 ? move : move / 2 * page), 0, d->nameCount - 1);
  const int32_t last = d->firstShown + d->rowCount - 1;
  // The target is already among the lines shown, as at the first or last name, where the clamp
  // stops it.
  if (target >= d->firstShown && target <= last) return;
  // Moves the stretch on by a page, or further if the target would still not fit. Say the control
  // holds 100 lines, 8 to a page, with names 0 to 99 shown and row 99 selected: page down gives
  // target 107, first becomes 8, and the target is row 99 again.
  const int32_t first = move > 0 ? std::max(d->firstShown + page, target - kit::kListItems + 1)
                                 : std::min(d->firstShown - page, target);
  // The clamp repeats the one in TrackList_ShowFrom, so the row is counted from the stretch really
  // shown. With 250 names, 100 lines and first 156, the stretch starts at 150, and target 249 is
  // row 99, not 93.
  TrackList_ShowFrom(d, first, target - std::clamp(first, 0, std::max(d->nameCount - kit::kListItems, 0)));
}

int32_t Repaint(RecentListDialog* d) {
  // DlgForm_Create gets the paint callback before CreateKind has entered the object, so Self may
  // still give null.
  if (!d) return 0;
  return ListDialog_Paint(d, &d->deleteButton);
}
int32_t RepaintRecent(int32_t) { return Repaint(Self(false)); }
int32_t RepaintTracks(int32_t) { return Repaint(Self(true)); }

// The date and time cells of the visible recent rows, drawn with their
// buttons' images (the selected row's cells pressed); an unstamped row's
// cells are empty.
int32_t OnRecentListEvent(int32_t event, kit::ListCtl* list, HDC dc, int32_t row, intptr_t zero) {
  RecentListDialog* d = Self(false);
  if (d && event == kit::kListAfterRows && g_dlg.recentOpen) {
    const float zone = Recent_ZoneHours();
    const bool twelve = Recent_TwelveHour();
    // Row i is drawn from record i, so the count stays within both tables.
    const int32_t count = std::min(d->rowCount, g_dlg.recent.count);
    for (const bool date : {true, false})
      SkinButton_DrawColumn(date ? d->dateColumn : d->timeColumn, *list, dc, count, kDlgFormatCentre, true,
                            [&](int32_t i, SkinButton* cell) {
                              char dateText[16], timeText[16];
                              Recent_CellTexts(g_dlg.recent.records[i], zone, twelve, dateText, sizeof dateText,
                                               timeText, sizeof timeText);
                              Dlg_CopyText(cell->caption, sizeof cell->caption, date ? dateText : timeText, 16);
                            });
  }
  if (d && event == kit::kListAfterButtons && dc) SkinButton_DrawIfShown(&d->deleteButton, dc);
  return DlgHook_ListEvent(event, list, dc, row, zero);
}

int32_t OnTrackListEvent(int32_t event, kit::ListCtl* list, HDC dc, int32_t row, intptr_t zero) {
  RecentListDialog* d = Self(true);
  if (d && event == kit::kListAfterButtons && dc) SkinButton_DrawIfShown(&d->deleteButton, dc);
  return DlgHook_ListEvent(event, list, dc, row, zero);
}

void* CreateKind(MsgDlgHandle* handle, int32_t code, const char* layoutName, int32_t returnValue, bool tracks) {
  auto* d = kit::Zeroed<RecentListDialog>();
  if (!d) return nullptr;
  d->form = DlgForm_Create(handle, tracks ? RepaintTracks : RepaintRecent);
  if (!d->form) {
    std::free(d);
    return nullptr;
  }
  MsgDlgModule* m = g_dlg.module;
  // Entered before the list is set up, since the paint hooks reach the dialog only through this
  // table.
  g_dlg.objects[tracks ? kKindTracks : kKindRecent] = d;
  d->tracks = tracks ? 1 : 0;
  d->code = code;
  d->returnValue = returnValue;
  d->window = m->dialogWindow;
  d->form->window = m->dialogWindow;
  if (tracks) {
    // One block of kTrackNamesHeld fixed-size names, owned by the dialog and freed in Destroy. The
    // recent list leaves the pointer null.
    d->names = static_cast<char(*)[kit::kListItemSize]>(std::calloc(kTrackNamesHeld, kit::kListItemSize));
    if (!d->names) {
      // The slot is emptied before the object is freed, so Self cannot return a dangling pointer.
      g_dlg.objects[kKindTracks] = nullptr;
      DlgForm_Free(d->form);
      std::free(d);
      return nullptr;
    }
    d->edit = m->edits[0];
  } else {
    SkinButton_Load("RoavelMsgDlgRnt_Date", &d->dateColumn, nullptr);
    SkinButton_Load("RoavelMsgDlgRnt_Time", &d->timeColumn, nullptr);
  }
  SkinButton_Load(tracks ? "RoavelQueryTce_DelBtn" : "RoavelQueryRnt_DelBtn", &d->deleteButton, nullptr);
  Layout_LoadBtnT(layoutName, &d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok, d->form,
                  Layout_OnDialogKey);
  Layout_LoadLstT(&d->list, layoutName);
  if (g_dlg.api) g_dlg.api->ListCtl_SetWindow(&d->list.list, d->window);
  d->list.list.paintHook = tracks ? OnTrackListEvent : OnRecentListEvent;
  // Comes after the list and its hook are set up, because filling adds lines to the control and
  // selects one.
  Refill(d);
  DlgForm_AddControl(d->form, 0, d->window, &d->list);
  DlgForm_SetFocus(d->form, d->window, &d->list);
  Repaint(d);
  return d;
}

void* CreateRecent(MsgDlgHandle* h, int32_t code, const char* layout, int32_t back) {
  return CreateKind(h, code, layout, back, false);
}
void* CreateTracks(MsgDlgHandle* h, int32_t code, const char* layout, int32_t back) {
  return CreateKind(h, code, layout, back, true);
}

void Destroy(void* object) {
  auto* d = static_cast<RecentListDialog*>(object);
  Layout_FreeBtnT(&d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok);
  Layout_FreeLstT(&d->list);
  SkinButton_Free(&d->dateColumn);
  SkinButton_Free(&d->timeColumn);
  SkinButton_Free(&d->deleteButton);
  DlgForm_Free(d->form);
  // Null for the recent list, which free accepts.
  std::free(d->names);
  std::free(d);
}

void TrackOk(RecentListDialog* d) {
  PageButton_Press(&d->ok, d->form);
  const int32_t sel = Selection(d);
  // The list may be open under another code; then OK presses the button but hands over no path and
  // leaves the dialog open.
  if (sel < 0 || d->code != MSGDLG_TRACKS || !g_dlg.shared) return;
  char* trip = g_dlg.shared->display->tripPath;
  const char* line = d->rowCount > 0 && g_dlg.api ? g_dlg.api->ListCtl_GetItem(&d->list.list, sel) : nullptr;
  // Builds the path directly in the shared trip path. Without a line the path is emptied, and the
  // dialog is accepted all the same.
  if (line) Track_TripPath(TrackFolder(), line, trip);
  else trip[0] = '\0';
  MsgDlg_Accept();
}

void Cancel(RecentListDialog* d) {
  PageButton_Press(&d->cancel, d->form);
  if (d->returnValue >= 0) MsgDlg_OpenByCode(g_dlg.handle, -1, d->returnValue);
  else MsgDlg_Close();
}

// Deletes one file of the track folder by its listed name. A file that could not be deleted
// appears again, because the refill reads the folder anew.
void DeleteFileOf(const char* line) {
  char path[MAX_PATH];
  // The size is taken from the type alone: sizeof does not evaluate its operand, so no pointer is
  // followed here.
  Dlg_CopyText(path, sizeof path, TrackFolder(), sizeof g_dlg.shared->track->folder);
  Dlg_AppendText(path, sizeof path, line, kit::kListItemSize);
  WCHAR wide[MAX_PATH];
  Dlg_ToWide(path, -1, wide, MAX_PATH);
  DeleteFileW(wide);
}

void TrackDelete(RecentListDialog* d) {
  const int32_t sel = Selection(d);
  if (sel < 0) return;
  SkinButton_Press(&d->deleteButton, d->form);
  const int32_t answer = Ask(kAskDelete);
  if (answer == kDeleteOne) {
    if (const char* line = d->rowCount > 0 ? g_dlg.api->ListCtl_GetItem(&d->list.list, sel) : nullptr) {
      DeleteFileOf(line);
      // The trip path may name the file just deleted, so it is emptied whichever file it was.
      g_dlg.shared->display->tripPath[0] = '\0';
    }
    SelectAfterDelete(d, sel);
  } else if (answer == kDeleteAll && Ask(kAskAllTracks) == kConfirm) {
    // Goes through the names held, not just the lines shown, so names outside the present stretch
    // are deleted too.
    for (int32_t i = 0; i < d->nameCount; ++i) DeleteFileOf(d->names[i]);
    SelectAfterDelete(d, 0);
  }
}

void Ok(RecentListDialog* d) {
  if (d->tracks) TrackOk(d);
  else RecentList_Ok(d);
}
void Delete(RecentListDialog* d) {
  if (d->tracks) TrackDelete(d);
  else RecentList_Delete(d);
}

int32_t OnKeyDown(RecentListDialog* d, const MSG* m) {
  const int32_t key = static_cast<int32_t>(m->wParam);
  // OK, cancel and delete are tested before the list sees the key, so a key given to one of them
  // does not also move the selection.
  if (key == VK_RETURN || (d->ok.button.key >= 0 && key == d->ok.button.key)) Ok(d);
  else if (key == VK_ESCAPE || (d->cancel.button.key >= 0 && key == d->cancel.button.key)) Cancel(d);
  else if (d->deleteButton.keyCode > 0 && key == d->deleteButton.keyCode) Delete(d);
  else {
    PageThrough(d, m, [&] { DlgForm_OnListKey(d->form, nullptr, &d->list, m); });
    UpdateCount(d);
    InvalidateRect(d->window, nullptr, FALSE);
  }
  return 0;
}

int32_t OnTap(RecentListDialog* d, const MSG* m) {
  ListDialogSteps<RecentListDialog> steps;
  steps.ok = Ok;
  steps.cancel = Cancel;
  steps.count = UpdateCount;
  steps.ownButtons = [](RecentListDialog* d, POINT p) {
    // 1 means that the tap was not for this button, 0 that it has been used up.
    if (d->deleteButton.shown < 0 || !SkinButton_Hit(d->deleteButton, p)) return 1;
    Delete(d);
    return 0;
  };
  // Starts the hold that the timer messages follow; releasing the button in OnMessage ends it.
  steps.rowTapped = [](RecentListDialog* d) { d->hold = 1; };
  int32_t taken = 1;
  // The step runs inside PageThrough, so the result of the tap is carried out through the captured
  // variable.
  PageThrough(d, m, [&] { taken = ListDialog_Tap(d, m, steps); });
  return taken;
}

// A character typed in the track list goes to its edit while the text is
// at most 30 bytes; the list has the focus, so it is handed on here.
int32_t OnTrackChar(RecentListDialog* d, const MSG* m) {
  if (d->edit && ListDialog_CharFits(d, m, kListEditTextMax)) EditCtl_Send(d->edit, WM_CHAR, m->wParam, m->lParam);
  return 0;
}

int32_t OnMessage(void* object, const MSG* m) {
  auto* d = static_cast<RecentListDialog*>(object);
  if (m->message == WM_LBUTTONUP) {
    d->hold = 0;
    return 1;
  }
  // While the pen is down on a row, the timer leads to the same Delete as the button, which asks
  // before it removes anything.
  if (m->message == WM_TIMER) return ListDialog_HoldTick(d, Delete);
  ListDialogHandlers<RecentListDialog> handlers;
  handlers.paint = [](RecentListDialog* d) { Repaint(d); };
  handlers.keyDown = OnKeyDown;
  handlers.tap = OnTap;
  if (d->tracks) handlers.character = OnTrackChar;
  return ListDialog_OnMessage(d, m, handlers);
}

DlgForm* FormOf(void* object) { return static_cast<RecentListDialog*>(object)->form; }
DlgList* ListOf(void* object) { return &static_cast<RecentListDialog*>(object)->list; }

}  // namespace

// The timer and stop slots are null in both tables: the lists are filled in one go, with no search
// to start or to stop.
const DlgKindOps kRecentListOps = {CreateRecent, Destroy, OnMessage, nullptr, FormOf, ListOf, nullptr};
const DlgKindOps kTrackListOps = {CreateTracks, Destroy, OnMessage, nullptr, FormOf, ListOf, nullptr};

void RecentList_Fill(RecentListDialog* d) {
  ListDialog_ClearRows(d);
  // A store that is not open gives an empty list, as the test stands in the loop condition.
  for (int32_t i = 0; g_dlg.recentOpen && i < g_dlg.recent.count && d->rowCount < kRowsHeld; ++i) {
    const kit::PointRecord& r = g_dlg.recent.records[i];
    // The record's index goes along with the row; RecentList_Delete later passes the row's extra
    // to the store as the record to delete.
    ResultRow& row = ListDialog_NewRow(d, i, r.x, r.y);
    Recent_Name(r, row.text, sizeof row.text);
    if (g_dlg.api) g_dlg.api->ListCtl_Add(&d->list.list, row.text);
  }
  ListDialog_SelectFirst(d);
  UpdateCount(d);
}

void TrackList_Fill(RecentListDialog* d) {
  d->nameCount = 0;
  // The patterns are read one after the other, so the names of the first come before those of the
  // second, without a common sort.
  for (const char* pattern : kTrackPatterns) {
    char path[MAX_PATH];
    Dlg_CopyText(path, sizeof path, TrackFolder(), 64);
    Dlg_AppendText(path, sizeof path, pattern, std::strlen(pattern));
    WCHAR wide[MAX_PATH];
    Dlg_ToWide(path, -1, wide, MAX_PATH);
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(wide, &found);
    // Nothing matches or the folder cannot be read; the other pattern still gets its turn.
    if (find == INVALID_HANDLE_VALUE) continue;
    int32_t listed = 0;
    // FindFirstFileW has already delivered a file, so the body runs before the next one is asked
    // for. Names beyond the room of the block are passed over.
    do {
      if (d->names && d->nameCount < kTrackNamesHeld) Dlg_ToAnsi(found.cFileName, d->names[d->nameCount++], kit::kListItemSize);
    } while (++listed < kRowsHeld && FindNextFileW(find, &found));
    FindClose(find);
  }
  TrackList_ShowFrom(d, 0, 0);
}

void TrackList_ShowFrom(RecentListDialog* d, int32_t first, int32_t selected) {
  if (g_dlg.api) g_dlg.api->ListCtl_Clear(&d->list.list);
  d->rowCount = 0;
  // Keeps the control full when there are enough names: with 250 names and 100 lines, the stretch
  // starts at 150 at the latest. With fewer names than lines it starts at 0.
  d->firstShown = std::clamp(first, 0, std::max(d->nameCount - kit::kListItems, 0));
  // Only lines the control accepted are counted, so the selection below stays within what it
  // holds.
  for (int32_t i = d->firstShown; i < d->nameCount && d->rowCount < kit::kListItems; ++i)
    if (g_dlg.api && g_dlg.api->ListCtl_Add(&d->list.list, d->names[i]) > 0) ++d->rowCount;
  if (g_dlg.api && d->rowCount > 0) g_dlg.api->ListCtl_SetSel(&d->list.list, std::clamp(selected, 0, d->rowCount - 1));
}

void RecentList_Ok(RecentListDialog* d) {
  PageButton_Press(&d->ok, d->form);
  const int32_t sel = Selection(d);
  // Besides a valid row, the dialog must have been opened under the recent code; otherwise the map
  // stays where it is.
  if (sel < 0 || sel >= d->rowCount || d->code != MSGDLG_RECENT) return;
  const ResultRow& row = g_dlg.rows[sel];
  MsgDlg_GoToMap(row.x, row.y, row.text, 0, 0);
  MsgDlg_Accept();
}

void RecentList_Delete(RecentListDialog* d) {
  const int32_t sel = Selection(d);
  if (sel < 0 || !g_dlg.recentOpen || !g_dlg.api) return;
  SkinButton_Press(&d->deleteButton, d->form);
  const int32_t answer = Ask(kAskDelete);
  if (answer == kDeleteOne) {
    g_dlg.api->PointList_Delete(&g_dlg.recent, g_dlg.rows[sel].extra);
    SelectAfterDelete(d, sel);
  } else if (answer == kDeleteAll && Ask(kAskAllRecent) == kConfirm) {
    // An index of -1 stands for the whole list, and is passed only after the second window has
    // been confirmed.
    g_dlg.api->PointList_Delete(&g_dlg.recent, -1);
    SelectAfterDelete(d, 0);
  }
}
