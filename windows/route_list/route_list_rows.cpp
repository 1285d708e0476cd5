/*
 * Turns a calculated route into the rows of the list and finds each row's turn icon.
 * RouteList_FillRows joins steps along the same road into one row and leaves most icons unknown.
 * RouteList_TurnIcon fills in one icon at a time by asking the navigator's guidance, which works
 * on shared route state; it therefore claims the navigator's busy word, switches the current leg
 * for the call and puts everything back.
 */
#include "windows/route_list/route_list_rows.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "kit/busy.h"

namespace {

constexpr float kPageSlack = 1.0001f;  // keeps an exact last page from counting twice

// Null for a leg out of range or without a usable line. A leg that passes has at least two points,
// which StepLastPoint and the end row rely on.
const RouteResult* LegOf(const RouteRecord& route, int32_t leg) {
  if (leg < 0 || leg >= std::min(route.legCount, kRouteLegs)) return nullptr;
  const RouteResult& r = route.legs[leg];
  if (!r.points || !r.steps || r.pointCount <= 1) return nullptr;
  return &r;
}

// The stored counts are clamped to the array limits before they are used as loop bounds or
// indices.
int32_t Steps(const RouteResult& r) { return std::clamp(r.stepCount, 0, kLegSteps); }
int32_t Points(const RouteResult& r) { return std::clamp(r.pointCount, 0, kLegPoints); }

// The last point of step k: where the next step begins, or the leg's end.
MapPointF StepLastPoint(const RouteResult& r, int32_t k) {
  const int32_t points = Points(r);
  const int32_t i = k + 1 < Steps(r) ? r.steps[k + 1].firstPoint : points - 1;
  return r.points[std::clamp(i, 0, points - 1)];
}

// The bounded compare also works for a name that fills its field without a terminator.
bool SameName(const RouteStep& a, const RouteStep& b) {
  return std::strncmp(a.roadName, b.roadName, sizeof a.roadName) == 0;
}

}  // namespace

int32_t RouteList_FillRows(const RouteRecord& route, RouteListRow* rows, int32_t capacity) {
  int32_t count = 0;
  const RouteResult* last = nullptr;
  int32_t lastLeg = -1;
  for (int32_t j = 0; j < std::min(route.legCount, kRouteLegs); ++j) {
    const RouteResult* leg = LegOf(route, j);
    if (!leg) continue;
    last = leg;
    lastLeg = j;
    const RouteStep* start = nullptr;
    int32_t current = -1;  // the row the run adds to; -1 once the rows are full
    // Stops before the leg's last step, which gets no row of its own; the end row stands for it on
    // the last leg.
    for (int32_t k = 0; k + 1 < Steps(*leg); ++k) {
      const RouteStep& s = leg->steps[k];
      // Written as a negated comparison so that a length that is not a number is skipped too.
      if (!(s.length >= kRouteListShortestStep)) continue;
      // Steps are compared with the first step of the run, and a skipped short step does not end
      // it. Long enough steps A 300, A 200, B 150 give two rows, 500 and 150.
      if (start && SameName(s, *start)) {
        if (current >= 0) rows[current].length += s.length;
        continue;
      }
      start = &s;
      // When the rows are full, current becomes -1 while start still moves on, so later lengths
      // are not added to the wrong row.
      current = count < capacity ? count++ : -1;
      if (current < 0) continue;
      const MapPointF p = StepLastPoint(*leg, k);
      rows[current] = RouteListRow{s.length, p.x, p.y, s.mapId, j, k, 0, 0, 0};
    }
  }
  // The destination row has length 0 and sits on the last usable leg's final point. It is left out
  // when the rows are already full.
  if (last && count < capacity) {
    const int32_t steps = Steps(*last);
    const MapPointF end = last->points[Points(*last) - 1];
    const int32_t step = steps > 0 ? steps - 1 : -1;
    rows[count++] = RouteListRow{0.0f, end.x, end.y, step >= 0 ? last->steps[step].mapId : -1, lastLeg,
                                 step, 0, 0, 0};
  }
  // Step 0 of any leg gets icon 0 at once; the others wait for RouteList_TurnIcon.
  for (int32_t i = 0; i < count; ++i) rows[i].icon = rows[i].step == 0 ? 0 : kRouteListIconUnknown;
  return count;
}

// Pages count from 0. With 10 rows a page, 20 rows give 2.0: more than 1.0001, so page 0 has a
// next page, but not more than 2.0001, so page 1 has none. With 21 rows, 2.1 gives page 1 a next
// page.
bool RouteList_HasNextPage(int32_t rowCount, int32_t rowsPerPage, int32_t page) {
  if (rowsPerPage <= 0) return false;
  return static_cast<float>(rowCount) / static_cast<float>(rowsPerPage) >
         static_cast<float>(page) + kPageSlack;
}

// False means the icon could not be asked for now and the row is unchanged, so the caller may try
// again. True means the icon is settled.
bool RouteList_TurnIcon(BaseApiRecord* base, RouteListRow* row) {
  NavContext* nav = base->nav;
  RouteRecord* route = base->shared->route;
  ManeuverEntry* maneuvers = base->shared->maneuvers;
  if (!nav || !route || !maneuvers) return false;
  if (!LegOf(*route, row->leg)) {
    row->icon = kRouteListStraightIcon;
    return true;
  }
  // The navigator's word as the core claims it: never while the engine
  // draws a frame or another operation holds the word.
  if (nav->engine && std::atomic_ref<int32_t>(nav->engine->busy).load() > 0) return false;
  if (!kit::BusyState_TryEnter(&nav->busy, kRouteListNavCode)) return false;
  // The guidance call writes its answer into the shared maneuvers and next road name, so both are
  // copied first, along with the current leg and result.
  ManeuverEntry saved[4];
  std::memcpy(saved, maneuvers, sizeof saved);
  char nextRoad[sizeof route->nextRoadName];
  std::memcpy(nextRoad, route->nextRoadName, sizeof nextRoad);
  const int32_t leg = route->currentLeg;
  RouteResult* result = route->currentResult;
  route->currentLeg = row->leg;
  route->currentResult = &route->legs[row->leg];
  int32_t next = -1;
  base->api->Guide_GetManeuver(nav, row->step, &next);  // slot 2
  const ManeuverEntry& first = maneuvers[0];
  // The answer counts only if it is about this row's step; otherwise, or if the class is outside
  // the icon range, the straight icon is used.
  const int32_t icon = first.routeStep == row->step ? first.turnClass : kRouteListStraightIcon;
  row->icon = icon >= 0 && icon < kRouteListIcons ? icon : kRouteListStraightIcon;
  // Everything is restored before the busy word is released, so the next holder never sees the
  // borrowed leg.
  route->currentLeg = leg;
  route->currentResult = result;
  std::memcpy(maneuvers, saved, sizeof saved);
  std::memcpy(route->nextRoadName, nextRoad, sizeof nextRoad);
  kit::BusyState_Leave(&nav->busy, kRouteListNavCode);
  return true;
}
