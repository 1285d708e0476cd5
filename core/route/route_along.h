// A route along given points, without a search: each point is put on its
// nearest road link, and consecutive links must share a node (or a complex
// junction); the route is the chain of the links, each walked from the node
// where the previous one ended to its other node. The shell builds routes
// from stored point lists with it (BaseApiExtTable::Route_AlongPoints).
//
// Threads: the caller's, under the navigator's BusyState.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"
#include "kit/obj_id.h"

struct RouteResult;

// Finds the link under (x, y) (a road within 5 map units): its road id, the
// region and the link's two nodes (the nodes before and after the point on
// its road; -1 for a missing one). 1 located, -1 not.
int32_t RouteAlong_LocatePoint(MapContext* map, float x, float y, kit::ObjId* road,
                               int32_t* region, int32_t* a, int32_t* b);
// Whether node c connects to the link (a, b): c is a or b, or a member of
// c's junction is; a and b are ordered so that a is the connecting end.
// 1, or -1.
int32_t RouteAlong_NextLink(MapContext* map, int32_t region, int32_t c, int32_t* a, int32_t* b);

// Route_AlongPoints (BaseApiExtTable): the route along `count` points (map
// units of the map) into the first of three consecutive leg results (all
// three cleared first). Returns 1, also when the route stops early at a
// point that is off the roads, outside the regions or not connected.
int32_t Route_AlongPoints(intptr_t ignored1, intptr_t ignored2, MapHandle map, int32_t count,
                          const MapPointF* points, RouteResult* legs);
