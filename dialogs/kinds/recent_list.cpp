#include "dialogs/kinds/recent_list.h"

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

constexpr int32_t kRowsHeld = kResultRowsRoom - 1;
constexpr int32_t kDeleteOne = 1, kDeleteAll = 3, kConfirm = 1;
constexpr char kAskDelete[] = "RoavelDeleteMsgDlg";
constexpr char kAskAllRecent[] = "RoavelMsgDlgDelAllRnt_OK";
constexpr char kAskAllTracks[] = "RoavelMsgDlgDelAllTce_OK";
constexpr const char* kTrackPatterns[] = {"*.tce", "*.TUR"};

RecentListDialog* Self(bool tracks) {
  return static_cast<RecentListDialog*>(g_dlg.objects[tracks ? kKindTracks : kKindRecent]);
}

int32_t Ask(const char* layout) {
  const std::string path = std::string(g_dlg.prefix) + layout;
  return GenMsgWnd_DoModal(g_dlg.handle->host->instance, g_dlg.module->dialogWindow, path.c_str(), 0);
}

const char* TrackFolder() { return g_dlg.shared && g_dlg.shared->track ? g_dlg.shared->track->folder : ""; }

int32_t Selection(RecentListDialog* d) { return g_dlg.api ? g_dlg.api->ListCtl_GetSel(&d->list.list) : -1; }

void Refill(RecentListDialog* d) {
  if (d->tracks) TrackList_Fill(d);
  else RecentList_Fill(d);
}

void SelectAfterDelete(RecentListDialog* d, int32_t row) {
  Refill(d);
  if (g_dlg.api && d->rowCount > 0) g_dlg.api->ListCtl_SetSel(&d->list.list, row > 0 ? row - 1 : 0);
  InvalidateRect(d->window, nullptr, FALSE);
}

void UpdateCount(RecentListDialog* d) { CommonSkin_UpdateCount(0, Selection(d), d->rowCount); }

int32_t Repaint(RecentListDialog* d) {
  if (!d) return 0;
  return ListDialog_Paint(d, &d->deleteButton);
}
int32_t RepaintRecent(int32_t) { return Repaint(Self(false)); }
int32_t RepaintTracks(int32_t) { return Repaint(Self(true)); }

// The date and time cells of the visible recent rows.
int32_t OnRecentListEvent(int32_t event, kit::ListCtl* list, HDC dc, int32_t row, intptr_t zero) {
  RecentListDialog* d = Self(false);
  if (d && event == kit::kListAfterRows && dc && list->rowsPerPage > 0 && g_dlg.recentOpen) {
    const int32_t first = list->anchor - list->anchor % list->rowsPerPage;
    const float zone = Recent_ZoneHours();
    const bool twelve = Recent_TwelveHour();
    for (int32_t k = 0; k < list->rowsPerPage && k < kit::kListRows; ++k) {
      const int32_t i = first + k;
      if (i >= d->rowCount || i >= g_dlg.recent.count) break;
      const int32_t dy = list->rows[k].rect.top - list->rows[0].rect.top;
      for (SkinButton* column : {&d->dateColumn, &d->timeColumn}) {
        if (column->rect.right <= column->rect.left) continue;
        SkinButton cell = *column;
        OffsetRect(&cell.rect, 0, dy);
        OffsetRect(&cell.textRect, 0, dy);
        cell.up = DlgImage{};
        cell.down = DlgImage{};
        char date[16], time[16];
        Recent_CellTexts(g_dlg.recent.records[i], zone, twelve, date, sizeof date, time, sizeof time);
        Dlg_CopyText(cell.caption, sizeof cell.caption, column == &d->dateColumn ? date : time, 16);
        cell.pressed = i == list->selected;
        SkinButton_Draw(&cell, dc, kDlgFormatCentre);
      }
    }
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
  g_dlg.objects[tracks ? kKindTracks : kKindRecent] = d;
  d->tracks = tracks ? 1 : 0;
  d->code = code;
  d->returnValue = returnValue;
  d->window = m->dialogWindow;
  d->form->window = m->dialogWindow;
  if (!tracks) {
    SkinButton_Load("RoavelMsgDlgRnt_Date", &d->dateColumn, nullptr);
    SkinButton_Load("RoavelMsgDlgRnt_Time", &d->timeColumn, nullptr);
  }
  SkinButton_Load(tracks ? "RoavelQueryTce_DelBtn" : "RoavelQueryRnt_DelBtn", &d->deleteButton, nullptr);
  Layout_LoadBtnT(layoutName, &d->layout, &d->font, kDlgEdits, d->form->edits, &d->cancel, &d->ok, d->form,
                  Layout_OnDialogKey);
  Layout_LoadLstT(&d->list, layoutName);
  if (g_dlg.api) g_dlg.api->ListCtl_SetWindow(&d->list.list, d->window);
  d->list.list.paintHook = tracks ? OnTrackListEvent : OnRecentListEvent;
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
  std::free(d);
}

void TrackOk(RecentListDialog* d) {
  PageButton_Press(&d->ok, d->form);
  const int32_t sel = Selection(d);
  if (sel < 0 || d->code != MSGDLG_TRACKS || !g_dlg.shared) return;
  char* trip = g_dlg.shared->display->tripPath;
  const char* line = d->rowCount > 0 && g_dlg.api ? g_dlg.api->ListCtl_GetItem(&d->list.list, sel) : nullptr;
  if (line) Track_TripPath(TrackFolder(), line, trip);
  else trip[0] = '\0';
  MsgDlg_Accept();
}

void Cancel(RecentListDialog* d) {
  PageButton_Press(&d->cancel, d->form);
  if (d->returnValue >= 0) MsgDlg_OpenByCode(g_dlg.handle, -1, d->returnValue);
  else MsgDlg_Close();
}

void DeleteFileOf(const char* line) {
  char path[MAX_PATH];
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
      g_dlg.shared->display->tripPath[0] = '\0';
    }
    SelectAfterDelete(d, sel);
  } else if (answer == kDeleteAll && Ask(kAskAllTracks) == kConfirm) {
    for (int32_t i = 0; i < d->rowCount; ++i)
      if (const char* line = g_dlg.api->ListCtl_GetItem(&d->list.list, i)) DeleteFileOf(line);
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
  if (key == VK_RETURN || (d->ok.button.key >= 0 && key == d->ok.button.key)) Ok(d);
  else if (key == VK_ESCAPE || (d->cancel.button.key >= 0 && key == d->cancel.button.key)) Cancel(d);
  else if (d->deleteButton.keyCode > 0 && key == d->deleteButton.keyCode) Delete(d);
  else {
    DlgForm_OnListKey(d->form, nullptr, &d->list, m);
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
    if (d->deleteButton.shown < 0 || !SkinButton_Hit(d->deleteButton, p)) return 1;
    Delete(d);
    return 0;
  };
  steps.rowTapped = [](RecentListDialog* d) { d->hold = 1; };
  return ListDialog_Tap(d, m, steps);
}

int32_t OnMessage(void* object, const MSG* m) {
  auto* d = static_cast<RecentListDialog*>(object);
  if (m->message == WM_LBUTTONUP) {
    d->hold = 0;
    return 1;
  }
  if (m->message == WM_TIMER) return ListDialog_HoldTick(d, Delete);
  ListDialogHandlers<RecentListDialog> handlers;
  handlers.paint = [](RecentListDialog* d) { Repaint(d); };
  handlers.keyDown = OnKeyDown;
  handlers.tap = OnTap;
  return ListDialog_OnMessage(d, m, handlers);
}

DlgForm* FormOf(void* object) { return static_cast<RecentListDialog*>(object)->form; }
DlgList* ListOf(void* object) { return &static_cast<RecentListDialog*>(object)->list; }

}  // namespace

const DlgKindOps kRecentListOps = {CreateRecent, Destroy, OnMessage, nullptr, FormOf, ListOf, nullptr};
const DlgKindOps kTrackListOps = {CreateTracks, Destroy, OnMessage, nullptr, FormOf, ListOf, nullptr};

void RecentList_Fill(RecentListDialog* d) {
  ListDialog_ClearRows(d);
  for (int32_t i = 0; g_dlg.recentOpen && i < g_dlg.recent.count && d->rowCount < kRowsHeld; ++i) {
    const kit::PointRecord& r = g_dlg.recent.records[i];
    ResultRow& row = ListDialog_NewRow(d, i, r.x, r.y);
    Recent_Name(r, row.text, sizeof row.text);
    if (g_dlg.api) g_dlg.api->ListCtl_Add(&d->list.list, row.text);
  }
  ListDialog_SelectFirst(d);
  UpdateCount(d);
}

void TrackList_Fill(RecentListDialog* d) {
  if (g_dlg.api) g_dlg.api->ListCtl_Clear(&d->list.list);
  d->rowCount = 0;
  for (const char* pattern : kTrackPatterns) {
    char path[MAX_PATH];
    Dlg_CopyText(path, sizeof path, TrackFolder(), 64);
    Dlg_AppendText(path, sizeof path, pattern, std::strlen(pattern));
    WCHAR wide[MAX_PATH];
    Dlg_ToWide(path, -1, wide, MAX_PATH);
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(wide, &found);
    if (find == INVALID_HANDLE_VALUE) continue;
    int32_t listed = 0;
    do {
      char name[kit::kListItemSize];
      Dlg_ToAnsi(found.cFileName, name, sizeof name);
      if (g_dlg.api && g_dlg.api->ListCtl_Add(&d->list.list, name) > 0) ++d->rowCount;
    } while (++listed < kRowsHeld && FindNextFileW(find, &found));
    FindClose(find);
  }
  ListDialog_SelectFirst(d);
}

void RecentList_Ok(RecentListDialog* d) {
  PageButton_Press(&d->ok, d->form);
  const int32_t sel = Selection(d);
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
    g_dlg.api->PointList_Delete(&g_dlg.recent, -1);
    SelectAfterDelete(d, 0);
  }
}
