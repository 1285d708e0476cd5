// The route list's rows: the planned route read as rows of roads (steps on
// one road merged, with their summed length), the paging rule, and the
// turn icon of a row, computed by the core's maneuver analysis.
//
// Threads: the rows are rebuilt by whoever holds the list's busy flag (the
// window thread, or the thread that delivers navigation events); the turn
// icon is computed on the window thread while it paints, under the
// navigator's word.
#pragma once

#include <cstdint>

#include "core/base_api.h"

inline constexpr int32_t kRouteListRows = 512;
inline constexpr float kRouteListShortestStep = 1.0f;  // metres: shorter steps are not listed
inline constexpr int32_t kRouteListIconUnknown = -1;   // still to be computed
inline constexpr int32_t kRouteListIcons = 10;         // cells 0 to 9 of a strip
inline constexpr int32_t kRouteListStraightIcon = 2;   // when the analysis names another step
// The navigator's word held while the icon is computed: the code no core
// operation uses.
inline constexpr int32_t kRouteListNavCode = 10;

struct RouteListRow {
  float length;  // metres
  float x;       // map units: the last point of the row's first step
  float y;
  int32_t mapId;
  int32_t leg;
  int32_t step;  // within the leg; -1 for none
  int32_t avoid;  // 0 or 1
  int32_t icon;   // kRouteListIconUnknown, or 0 to 9
  int32_t strip;  // 0 or 1
};
static_assert(sizeof(RouteListRow) == 36);

// The rows of the route (at most `capacity`): for each leg with more than
// one point, its steps but the last, a step under a metre skipped; a row
// starts at each leg's first listed step and where the road name changes,
// and a step on the same road adds its length. Then one destination row.
// Steps, points and counts past the record's arrays are not read. Returns
// the row count.
int32_t RouteList_FillRows(const RouteRecord& route, RouteListRow* rows, int32_t capacity);
// Whether a next page exists: row count / rows per page above page + 1
// (never with no rows per page).
bool RouteList_HasNextPage(int32_t rowCount, int32_t rowsPerPage, int32_t page);
// The row's turn icon from slot 2 on the row's leg and step. The live route
// is switched to that leg only while the navigator's word is held, and the
// guidance record (the four maneuver entries and the next road's name) is
// put back after; false, the icon left unknown, while another holds the
// word.
bool RouteList_TurnIcon(BaseApiRecord* base, RouteListRow* row);
