/*
 * Keeps the shared row table and the visible list in step while a search adds to them. An add
 * method picks the row's place, writes the table, then inserts the same text at the same index in
 * the list, because the chosen line is later looked up in both by one index. RoadQuery_SyncList
 * rebuilds the list from the table when the two may have drifted apart.
 */
#include "dialogs/kinds/road_rows.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dialogs/form/common_skin.h"
#include "dialogs/records/dialog_text.h"
#include "dialogs/records/result_rows.h"
#include "dialogs/skin/dialog_paint.h"
#include "dialogs/skin/skin_button.h"

namespace {

constexpr int32_t kNameBytes = 30;                  // of a row's name
constexpr int32_t kRowsHeld = kResultRowsRoom - 1;  // 258
constexpr int32_t kCrossRefreshEvery = 10;          // crossing rows: the count label drawn every 10

}  // namespace

void RoadQuery_RefreshCount(RoadQueryDialog* d, int32_t every) {
  // With the table full the label is given -1 in place of a selection; below that, no selection
  // counts as 0.
  if (d->rowCount >= kResultRowsKept) {
    CommonSkin_UpdateCount(every, -1, d->rowCount);
    return;
  }
  const int32_t sel = g_dlg.api && d->rowCount > 0 ? g_dlg.api->ListCtl_GetSel(&d->list.list) : -1;
  CommonSkin_UpdateCount(every, sel < 0 ? 0 : sel, d->rowCount);
}

void RoadQuery_SetListLine(RoadQueryDialog* d, int32_t at) {
  if (!g_dlg.api) return;
  // Inserts inside the list or right at its end. An index further on is left out, as it would land
  // on the wrong line.
  if (at < g_dlg.api->ListCtl_GetCount(&d->list.list) || at == g_dlg.api->ListCtl_GetCount(&d->list.list))
    g_dlg.api->ListCtl_Insert(&d->list.list, at, g_dlg.rows[at].text);
}

// The list holds exactly the kept rows, in row order.
void RoadQuery_SyncList(RoadQueryDialog* d) {
  if (!g_dlg.api) return;
  kit::ListCtl* list = &d->list.list;
  // Read before the list is cleared and then held within the new rows: selection 9 with 5 rows
  // left becomes 4.
  const int32_t sel = g_dlg.api->ListCtl_GetSel(list);
  g_dlg.api->ListCtl_Clear(list);
  for (int32_t i = 0; i < d->rowCount; ++i) g_dlg.api->ListCtl_Add(list, g_dlg.rows[i].text);
  if (sel >= 0) g_dlg.api->ListCtl_SetSel(list, std::min(sel, d->rowCount - 1));
}

// Returns the row's index, or -1 when there is no room. The place comes from the distance if the
// toggle is on, else from the match with the key, else from the order of arrival.
int32_t RoadQuery_AddRow(RoadQueryDialog* d, const char* name, const kit::ObjId* id, float x, float y, int32_t position) {
  if (d->rowCount >= kRowsHeld) return -1;
  const int32_t extra = id ? static_cast<int32_t>(*id) : -1;
  const uint8_t* region = PlaceRegion_Code(&d->region);
  int32_t at;
  if (d->distanceOn) {
    at = ResultRows_InsertByDistance(region, name, &extra, x, y, &d->rowCount, g_dlg.rows);
  } else if (d->key[0]) {
    int32_t length = -1;
    at = ResultRows_InsertByMatch(region, name, d->key, &position, &length, &extra, x, y, &d->rowCount, g_dlg.rows);
  } else {
    at = d->rowCount;
    ResultRows_SetPlain(&g_dlg.rows[at], name, kNameBytes, extra, x, y);
    if (region) std::memcpy(g_dlg.rows[at].region, region, sizeof g_dlg.rows[at].region);
  }
  // Rows past the kept limit get no list line. Once the table is full, an insert still adds a line
  // while the count stays, so the list can outgrow the rows until RoadQuery_SyncList runs.
  if (at < kResultRowsKept) RoadQuery_SetListLine(d, at);
  if (d->rowCount < kResultRowsKept) ++d->rowCount;
  return at;
}

int32_t RoadQuery_AddCrossingRow(RoadQueryDialog* d, const char* crossing, int32_t id, float x, float y,
                                 int32_t position) {
  if (d->rowCount >= kRoadCrossingRows || !crossing) return -1;
  // The length is bounded because the name may fill its array without a terminator.
  const std::string whole = std::string(d->roadName, strnlen(d->roadName, sizeof d->roadName)) + " + " + crossing;
  char text[kResultRowTextSize];
  Dlg_CopyText(text, sizeof text, whole.c_str(), whole.size());
  // Compared after the text is cut to row size, so two names that differ only beyond the cut count
  // as one.
  for (int32_t i = 0; i < d->rowCount; ++i)
    if (std::strncmp(g_dlg.rows[i].text, text, sizeof text) == 0) return -1;
  int32_t length = -1;
  const int32_t at = ResultRows_InsertByMatch(PlaceRegion_Code(&d->region), text, d->key, &position, &length, &id, x,
                                              y, &d->rowCount, g_dlg.rows, kResultRowTextMax);
  RoadQuery_SetListLine(d, at);
  ++d->rowCount;
  RoadQuery_RefreshCount(d, kCrossRefreshEvery);
  return at;
}

// Table and list are emptied together, or an index in one would point at nothing in the other.
void RoadQuery_ClearRows(RoadQueryDialog* d) {
  ResultRows_Reset(g_dlg.rows, &d->rowCount);
  if (g_dlg.api) g_dlg.api->ListCtl_Clear(&d->list.list);
  d->seen = 0;
}

int32_t RoadRows_Format(int32_t event, kit::ListCtl* list, HDC dc, int32_t row, intptr_t zero) {
  RoadQueryDialog* d = RoadQuery_Self();
  // The distance column is drawn only after the rows, so it lies on top of them. Every event, this
  // one included, still goes on to the common hook.
  if (d && event == kit::kListAfterRows)
    SkinButton_DrawColumn(
        d->distColumn, *list, dc, d->rowCount, kDlgFormatRight, true,
        [](int32_t i, SkinButton* cell) { ResultRows_DistanceCaption(&g_dlg.rows[i], cell->caption, sizeof cell->caption); },
        true);
  return DlgHook_ListEvent(event, list, dc, row, zero);
}
