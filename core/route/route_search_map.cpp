// The search of a map: its border matrices prepared for the route type (read,
// or computed by link-level searches in route_matrix_compute.cpp), then the
// region-level search across them and the link-level searches at both ends.
// Above the link- and region-level searches of route_search.cpp, which the
// matrices' computing runs too.
#include "core/map/map_context.h"
#include "core/map/map_engine.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "core/route/route_result.h"
#include "core/route/route_search.h"
#include "core/route/route_work.h"

int32_t Route_SearchRegions(RouteWorkArea* work, MapContext* map, int32_t type, int32_t b,
                            int32_t c) {
  RouteNet_PrepareMode(map, type);
  const int32_t count = Route_RegionLevelSearch(work, map, type, b, c);
  RouteNet_ReleaseBlocks(map);
  return count;
}

int32_t Route_SearchMap(RouteWorkArea* work, MapContext* map, int32_t a, int32_t b, int32_t type,
                        const RouteCallbacks& callbacks, RouteResult* result, int32_t stepIndex,
                        int32_t start, int32_t target) {
  RouteEngine* re = map->engine ? map->engine->routeEngine : nullptr;
  RouteResultBuffer* buffer = re ? re->result : nullptr;
  if (!work || !buffer || !RouteNet_Region(map, a)) return 0;
  Route_SearchInRegion(work, map, type, a, start);
  const int32_t count = Route_SearchRegions(work, map, type, b, -1);
  if (b < 0) return count;
  RouteRegion* region = RouteNet_EnsureRegion(map, b);
  if (!region || !region->nodes) return 0;
  const int32_t slots = RouteRegion_Slots(*region);
  const int32_t bordersFrom = region->nodeCount, bordersEnd = region->nodeCount + region->borderCount;
  RouteWork_InitNodes(slots, work);
  for (int32_t i = 0; i < region->borderCount; ++i)
    if (region->borders[i].costOut < kNoCost)
      Route_ExpandRegion(work, map, type, b, bordersFrom + i, region->borders[i].costOut);
  if (a == b) Route_ExpandRegion(work, map, type, b, start, 0);
  int32_t reached = target, arc = 0;
  if (Route_SearchLinksChecked(work, map, b, &reached, &arc, slots, type, bordersFrom, bordersEnd) != 1)
    return 0;
  int32_t first = a == b ? start : -1;
  Route_AssembleInRegion(work, map, b, &first, &reached, arc, callbacks, bordersFrom, bordersEnd);
  if (Route_AppendSteps(map, result, stepIndex, &buffer->result).sourcePoints < 0) return 0;
  const bool fromBorder = first >= bordersFrom && first < bordersEnd;
  // Within one region the piece is the route, cut to its last 2,048 steps
  // when it is longer.
  if (a == b && (first == start || !fromBorder)) return 1;
  if (!fromBorder) return 0;
  int32_t walkedTo = b;
  const int32_t exit = Route_WalkRegions(work, map, type, &walkedTo, first - bordersFrom, result,
                                         stepIndex, callbacks);
  if (exit < 0 || walkedTo != a) return 0;
  return Route_PlanToExit(work, map, type, a, start, exit, result, stepIndex, callbacks);
}
