// What route planning calls of the modules it does not own (the lookup of a
// road feature by its id, the planning progress shown to the shell, and the
// cross-map stage that continues a route into other maps) is a table the
// composition root installs; a null entry means the module is not there: no
// names and points from road features, no progress, no route across maps.
// A file of its own, below every planning file that calls through it.
//
// Threads: installed by the composition root before any planning (and by
// tests between them), read by the planning thread: kit::FunctionTable
// keeps every installed copy, so a reader's table stays valid.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/obj_id.h"

struct FeaturePolyline;
struct MapContext;
struct MapEngine;
struct RouteResult;
struct RouteWorkArea;

// The cross-map stage's entry: continues a route from the start map's
// search into the end map (start and end region and node as the route ends
// found them) and builds it into the leg. 1 when it ran.
typedef int32_t (*RoutePlanMultiMapFn)(RouteWorkArea* work, MapContext* startMap,
                                       int32_t startRegion, MapContext* endMap, int32_t endRegion,
                                       int32_t modeKey, RouteResult* leg, int32_t startNode,
                                       int32_t endNode);

struct RouteServices {
  // The road feature `id` of the map's road layers near (x, y): its name
  // (NUL-terminated, cut to nameSize - 1 bytes), its class code and its
  // decoded polyline. 1 when found; 0 leaves the outputs empty.
  int32_t (*findRoad)(MapContext* map, kit::ObjId id, float x, float y, char* name,
                      size_t nameSize, int32_t* classCode, FeaturePolyline* polyline);
  // Planning progress in percent (0 to 100).
  void (*progress)(MapEngine* engine, int32_t percent);
  RoutePlanMultiMapFn planMultiMap;
};

// The installed table (never null; all entries null before any install).
const RouteServices* RouteServices_Get();
// Installs a copy; null installs the empty table.
void RouteServices_Install(const RouteServices* services);
