// The route engine: one per map engine (the engine's routeEngine), made at
// the engine's start and destroyed at its close by the core's composition
// root. It holds the result buffer of one search, the road the car is on
// (the preference), the route ends of a planning, the route-along record and
// the search work area.
//
// What route planning calls of the modules it does not own (the lookup of a
// road feature by its id, the planning progress shown to the shell, and the
// cross-map stage that continues a route into other maps) is a table the
// composition root installs; a null entry means the module is not there: no
// names and points from road features, no progress, no route across maps.
//
// Threads: the planning thread, under the engine's BusyState 2 (planning)
// or the navigator's word (route along points).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/map/layer_cursor.h"
#include "core/map/map_table.h"
#include "kit/obj_id.h"

struct MapContext;
struct MapEngine;
struct MapView;
struct RouteEnds;
struct RouteResult;
struct RouteResultBuffer;
struct RouteWorkArea;

// The road the car is on: route costs multiply the speed of its arcs by the
// factor (the planning entry sets it before each planning).
struct RoadPreference {
  MapEngine* engine;
  kit::ObjId roadId;
  int32_t mapId;
  float factor;  // 1.0 at creation
};

// The route-along record: no state beyond its engine.
struct RouteAlong {
  MapEngine* engine;
};

struct JunctionWork;
struct MatchArea;
struct RoutePlanRequest;
struct RouteStartMatch;
// The leg planner the planning driver calls (Route_PlanBetweenMaps; tests
// put their own behind it).
typedef RouteResult* (*RoutePlannerFn)(MapEngine* engine, int32_t passThrough,
                                       const RouteStartMatch* match, MapView* mainView,
                                       const RoutePlanRequest* request);

struct RouteEngine {
  MapEngine* engine;
  RouteResultBuffer* result;
  RoadPreference* preference;
  RouteEnds* ends;
  RouteAlong* along;
  RouteWorkArea* work;  // taken at the first planning
  RouteWorkArea* workCopy;
  JunctionWork* junctions;  // map matching's work and the junction cache
  RoutePlannerFn planner;
  // Beyond the device's record: the takings of the work area not yet
  // given back (a planning takes it, and the matrices and legs it computes
  // take it again inside), and in the memory-saving mode the fast-map
  // buffer lent for it.
  int32_t workHolds;
  FastMapLoan fastMapLoan;
};

// The engine's route engine, stored in it (with the engine's match area); null (nothing left allocated,
// the engine's field null) when memory runs out.
RouteEngine* RouteEngine_Create(const char* dataDir, MapEngine* engine);
// Destroys what Create made and returns the work area to the pool; clears
// the engine's field. Null is accepted.
void RouteEngine_Destroy(RouteEngine* routeEngine);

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
