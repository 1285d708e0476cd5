// How far a route gets from a node: a search from it that runs until
// nothing is left, over its working region at link level and then over the
// border nodes of its map. Planning measures both ends of a route no search
// could join with it: the end whose part of the network is the smaller one
// (a pocket of streets with no road out to the rest, a one-way road that
// ends nowhere) is the one to put on another road, and the roads of its
// region that search reached whole belong to that part, so none of them is
// tried next. A part that reaches the border of its map is not known to be
// small: the map's neighbours hold the rest of it.
//
// Threads: the planning thread, under the engine's BusyState 2; it uses the
// work area and the borders' search costs, which the next search sets
// afresh.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/obj_id.h"

struct MapContext;
struct RouteWorkArea;

struct RouteReach {
  // Entries settled: the node slots' arrivals in the region, then the
  // border nodes of the map reached beyond it.
  int64_t entries = 0;
  // Whether the search reached a border of the map (where a road goes on
  // into the next region map): how far the route gets beyond is not known.
  bool leaves = false;
  // The roads of the region every node of which the search reached (a
  // point on such a road leads nowhere the search did not go), sorted.
  std::vector<kit::ObjId> roads;
};

// The reach of node `node` of working region r of `map` for route `type`.
// False (an empty reach) when the region holds no nodes.
bool Route_Reach(RouteWorkArea* work, MapContext* map, int32_t type, int32_t r, int32_t node,
                 RouteReach* reach);
