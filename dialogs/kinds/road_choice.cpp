/*
 * Acts on the chosen row, using one index for both the shared row table, which gives the position,
 * and the list control, which gives the text. RoadQuery_Ok moves the focus, opens the second
 * crossing step or calls RoadQuery_ShowRow, and it ends the running search before it uses a row.
 * RoadQuery_Cancel walks back through the dialogs by the stored return value. The road name passes
 * from the first step to the second through g_dlg.search.savedRoad, so it must be written before
 * the second step opens.
 */
#include "dialogs/kinds/road_choice.h"

#include <cstring>

#include "dialogs/form/dialog_form.h"
#include "dialogs/form/edit_ctl.h"
#include "dialogs/kinds/road_search.h"
#include "dialogs/lists/place_choice.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/skin/dialog_paint.h"
#include "dialogs/switch/dialog_switch.h"

namespace {

// Both limits leave out the terminating zero, for which the uses add one byte.
constexpr int32_t kSavedRoadBytes = 63;
constexpr int32_t kRecentNameBytes = 29;

MsgDlgHostContext* Host() { return g_dlg.handle->host; }
bool EditFocused(RoadQueryDialog* d) { return DlgForm_HasFocus(d->form, d->edit) == 1; }

}  // namespace

void RoadQuery_FocusList(RoadQueryDialog* d) {
  DlgForm_SetFocus(d->form, d->window, &d->list);
  // An existing selection is kept, and an empty list stays without one.
  if (g_dlg.api && d->rowCount > 0 && g_dlg.api->ListCtl_GetSel(&d->list.list) < 0)
    g_dlg.api->ListCtl_SetSel(&d->list.list, 0);
}

int32_t RoadQuery_ShowRow(RoadQueryDialog* d, int32_t index) {
  if (index < 0 || index >= d->rowCount) return 1;
  const ResultRow row = g_dlg.rows[index];
  Place_CentreOn(row, kZoomEntryRoad);
  const char* line = g_dlg.api ? g_dlg.api->ListCtl_GetItem(&d->list.list, index) : nullptr;
  if (line) {
    char name[kit::kListItemSize];
    Place_SplitLine(line, name, sizeof name, true);
    Place_ShowOnMap(name);
    if (RoadQuery_KindOf(d->code) != kRoadKindName) {
      // The road whose house numbers the house-number query lists.
      const char* plus = std::strstr(name, " + ");
      // A crossing row reads "A + B" and only A is kept: for "Mill + Oak" the copy is given a
      // length of 4. A row without " + " is copied whole.
      MsgDlgHostContext* host = Host();
      Dlg_CopyText(host->chosenRoadName, sizeof host->chosenRoadName, name,
                   plus ? static_cast<size_t>(plus - name) : sizeof name);
    }
    char recent[kRecentNameBytes + 1];
    Dlg_CopyText(recent, sizeof recent, name, sizeof name);
    Place_KeepRecent(recent);
  }
  Place_Redraw();
  MsgDlg_Accept();
  return 1;
}

void RoadQuery_Ok(RoadQueryDialog* d) {
  PageButton_Press(&d->ok, d->form);
  const int32_t sel = g_dlg.api ? g_dlg.api->ListCtl_GetSel(&d->list.list) : -1;
  if (EditFocused(d)) {
    RoadQuery_FocusList(d);
    InvalidateRect(d->window, nullptr, FALSE);
    return;
  }
  RoadQuery_StopSearch(d);
  // The selection was read before the search stopped, so it is checked against the row count as it
  // stands now.
  if (sel < 0 || sel >= d->rowCount) return;
  WCHAR typed[kRoadEditChars + 1] = {};
  EditCtl_GetTextWide(d->edit, typed, kRoadEditChars);
  bool plus = false;
  // A typed "+" means the rows are crossings already, so the first step then shows the row instead
  // of opening the second.
  for (const WCHAR* c = typed; *c; ++c) plus = plus || *c == u'+';
  if (RoadQuery_IsCross1(d->code) && !plus) {
    const char* line = g_dlg.api->ListCtl_GetItem(&d->list.list, sel);
    char name[kit::kListItemSize];
    Place_SplitLine(line ? line : g_dlg.rows[sel].text, name, sizeof name, false);
    Dlg_CopyText(g_dlg.search.savedRoad, kSavedRoadBytes + 1, name, sizeof name);
    EditCtl_Clear(d->edit);
    MsgDlg_OpenByCode(g_dlg.handle, d->returnValue, d->code == MSGDLG_ROAD_CROSS ? MSGDLG_ROAD_CROSS2 : 10289);
    return;
  }
  RoadQuery_ShowRow(d, sel);
}

void RoadQuery_Cancel(RoadQueryDialog* d) {
  RoadQuery_StopSearch(d);
  PageButton_Press(&d->cancel, d->form);
  if (RoadQuery_IsCross2(d->code)) {
    MsgDlg_OpenByCode(g_dlg.handle, d->returnValue, d->code == MSGDLG_ROAD_CROSS2 ? MSGDLG_ROAD_CROSS : 10288);
    return;
  }
  // The caller is reopened with -1, so it has no dialog of its own to go back to.
  if (d->returnValue >= 0) {
    MsgDlg_OpenByCode(g_dlg.handle, -1, d->returnValue);
    return;
  }
  RoadQuery_FocusList(d);
  MsgDlg_Close();
}
