// The in-map route search: label setting over the sorted open list of the
// work area, at link level over the node slots of one working region and at
// region level over the border nodes of the whole map (crossing a border
// costs nothing, crossing a region costs its border matrix value), the walk
// back through the regions a route crossed, and the search of a map from a
// start node.
//
// Link-level costs are map units (route type 1) or map units per km/h;
// region-level costs are units of the distance scale (type 1) or seconds.
//
// Threads: the planning thread, under the engine's BusyState; one search at
// a time uses the work area and the working regions.
#pragma once

#include <cstdint>

#include "core/route/route_assemble.h"

struct MapContext;
struct RouteNetwork;
struct RouteResult;
struct RouteWorkArea;

// The predecessor that marks entries seeded by the cross-map stage.
inline constexpr int32_t kCrossMapSeed = -10000;

// Seeds the search from node a of working region r at cost `base`: the
// entries of its neighbours (through its junction's arms when it has one).
// 1, or -1 when the region holds no nodes.
int32_t Route_ExpandRegion(RouteWorkArea* work, MapContext* map, int32_t type, int32_t r,
                           int32_t a, float base);

// Link-level search of working region r. Target mode (*target >= 0): 1 when
// the target (or a member of its junction) was settled, with *target and
// *arc set to the entry reached. All-borders mode (*target < 0): every
// border slot in [firstBorder, endBorder) keeps the cheapest cost it is
// reached at (its inside cost); 1 when one was reached. -1 otherwise (the
// engine's result then holds no route). `turns` applies the turn records.
int32_t Route_SearchLinks(bool turns, RouteWorkArea* work, MapContext* map, int32_t r,
                          int32_t* target, int32_t* arc, int32_t slots, int32_t type,
                          int32_t firstBorder, int32_t endBorder);
inline int32_t Route_SearchLinksChecked(RouteWorkArea* work, MapContext* map, int32_t r,
                                        int32_t* target, int32_t* arc, int32_t slots,
                                        int32_t type, int32_t firstBorder, int32_t endBorder) {
  return Route_SearchLinks(true, work, map, r, target, arc, slots, type, firstBorder, endBorder);
}

// Every border of every region of `net` unreached again: no cost in or out,
// no predecessor (before a search that starts afresh).
void Route_ClearBorderCosts(RouteNetwork* net);
// From the start node of region r to every border of r, then the region
// level seeded with those borders. Returns 1.
int32_t Route_SearchInRegion(RouteWorkArea* work, MapContext* map, int32_t type, int32_t r,
                             int32_t start);
// The region level seeded from the borders of region r that its link-level
// search reached (their inside costs): the work area holds the entries of
// the map's border nodes afterwards, those borders' open. The number seeded.
int32_t Route_SeedRegionLevel(RouteWorkArea* work, MapContext* map, int32_t type, int32_t r);
// Region-level search toward region b (crossings into it are counted) or
// border c (global index; -1 none). The count, or -1 when c was not reached.
int32_t Route_RegionLevelSearch(RouteWorkArea* work, MapContext* map, int32_t type, int32_t b,
                                int32_t c);
// The same between preparing the mode's matrices and releasing them
// (route_search_map.cpp, as Route_SearchMap).
int32_t Route_SearchRegions(RouteWorkArea* work, MapContext* map, int32_t type, int32_t b,
                            int32_t c);

// Walks back from border x of region *region (where the route entered it)
// through the regions the route crossed, inserting each region's piece at
// `stepIndex` of `result`. Returns the node slot, in the region the walk
// ended in (*region), of the border where the route left that region (slot
// 0 in a region made only of border nodes); -1 when a region's piece could
// not be found.
int32_t Route_WalkRegions(RouteWorkArea* work, MapContext* map, int32_t type, int32_t* region,
                          int32_t x, RouteResult* result, int32_t stepIndex,
                          const RouteCallbacks& callbacks);

// Searches the map from node `start` of region a: to every border of the
// map when b < 0 (returns the crossing count), else to node `target` of
// region b, inserting the route at `stepIndex` of `result` (1 found, 0 not:
// a target no way reaches is no route).
int32_t Route_SearchMap(RouteWorkArea* work, MapContext* map, int32_t a, int32_t b, int32_t type,
                        const RouteCallbacks& callbacks, RouteResult* result, int32_t stepIndex,
                        int32_t start, int32_t target);

// From node `start` of region a to the border slot `exit` of a, where the
// route leaves the region: the piece inserted at `stepIndex` of `result`.
// 1, or 0 when the border cannot be reached.
int32_t Route_PlanToExit(RouteWorkArea* work, MapContext* map, int32_t type, int32_t a,
                         int32_t start, int32_t exit, RouteResult* result, int32_t stepIndex,
                         const RouteCallbacks& callbacks);

// Route_Assemble for working region r's arrays.
int32_t Route_AssembleInRegion(RouteWorkArea* work, MapContext* map, int32_t r, int32_t* first,
                               int32_t* target, int32_t arc, const RouteCallbacks& callbacks,
                               int32_t rangeFirst, int32_t rangeEnd);
