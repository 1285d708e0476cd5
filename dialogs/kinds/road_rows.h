// The road query's rows: a found name kept in the module's result rows in
// match order (nearest first with the distance toggle, as it came without a
// key), a crossing row "road + crossing" likewise in match order, its line
// put in the list at the same place, the list made to hold exactly the kept
// rows at a search's end, and the count label.
//
// Threads: the window thread, inside the core's keyword search.
#pragma once

#include <cstdint>

#include "dialogs/kinds/road_query.h"

// Keeps the name's row (id null: no feature) at its place; its index, -1
// when the rows are full.
int32_t RoadQuery_AddRow(RoadQueryDialog* dialog, const char* name, const kit::ObjId* id, float x, float y,
                         int32_t position);
// Keeps the crossing row "road + crossing" of the road being expanded
// (the dialog's road name): the whole text up to a row's 77 bytes, cut on
// a whole character, in match order as the other rows (`position`, the
// road's match, or -1 to find the key in the text); its line put in the
// list at the same place. Its index, or -1 when 128 rows are held or the
// same text is listed already (another piece of the same road).
int32_t RoadQuery_AddCrossingRow(RoadQueryDialog* dialog, const char* crossing, int32_t id, float x, float y,
                                 int32_t position);
// Row `at`'s line inserted in the list (at its end or before another).
void RoadQuery_SetListLine(RoadQueryDialog* dialog, int32_t at);
// The list holds exactly the kept rows, in row order.
void RoadQuery_SyncList(RoadQueryDialog* dialog);
// The count label: the selected row and the count, or the count alone once
// 256 rows are kept; drawn at once when the count is a multiple of `every`.
void RoadQuery_RefreshCount(RoadQueryDialog* dialog, int32_t every);
void RoadQuery_ClearRows(RoadQueryDialog* dialog);
// The list's paint hook: after the rows, the distance column over the
// page (kilometres of the points of interest, nothing for other rows nor
// in the rows past the last; the selected row's cell pressed), then the
// draw hook.
int32_t RoadRows_Format(int32_t event, kit::ListCtl* list, HDC dc, int32_t row, intptr_t zero);
