// The route engine: one per map engine (the engine's routeEngine), made at
// the engine's start and destroyed at its close by the core's composition
// root. It holds the result buffer of one search, the road the car is on
// (the preference), the route ends of a planning, the route-along record and
// the search work area.
//
// What route planning calls of the modules it does not own is the table of
// route_services.h.
//
// Threads: the planning thread, under the engine's BusyState 2 (planning)
// or the navigator's word (route along points).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/map/layer_cursor.h"
#include "core/map/map_table.h"
#include "core/route/road_factors.h"
#include "core/route/route_services.h"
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
  // Beyond the device's record: the planning's copy of the road factors.
  RoadFactorTable roads;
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
  // Called when region r of a map became a working region again mid-search
  // (RouteNet_EnsureRegion): the route ends' re-splice of the planning's end
  // node (RouteEnds_Resplice), set by Create; a hook, since the ends sit
  // above the regions they splice into.
  void (*regionReloaded)(MapContext* map, int32_t r);
  // Beyond the device's record: the takings of the work area not yet
  // given back (a planning takes it, and the matrices and legs it computes
  // take it again inside), and in the memory-saving mode the fast-map
  // buffer lent for it.
  int32_t workHolds;
  FastMapLoan fastMapLoan;
  // The road factors users set (slot 133), copied by each planning.
  RoadFactorTable* roadFactors;
};

// The engine's route engine, stored in it (with the engine's match area); null (nothing left allocated,
// the engine's field null) when memory runs out.
RouteEngine* RouteEngine_Create(const char* dataDir, MapEngine* engine);
// Destroys what Create made and returns the work area to the pool; clears
// the engine's field. Null is accepted.
void RouteEngine_Destroy(RouteEngine* routeEngine);
