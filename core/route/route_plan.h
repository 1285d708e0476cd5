// The planning entry: one leg from a start to a destination given in
// longitude and latitude, within one region map. The ends are put on their
// nearest roads, the start map is searched from the start node (its start
// region at link level, the map's other regions over their border nodes,
// the destination region at link level again), and the route is assembled
// into the leg. Continuing a route into another map is the cross-map
// stage's (RouteServices::planMultiMap); without it only routes within one
// map are planned.
//
// Threads: the caller's (the navigation worker or the planning API), which
// holds the navigator's word; the planning holds the engine's BusyState 2
// for its whole run, waiting for it at most kPlanBusyWaitMs.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"
#include "core/route/route_assemble.h"
#include "kit/geom_point.h"
#include "kit/obj_id.h"

struct RouteResult;
struct RouteStartMatch;

inline constexpr int32_t kEngineBusyPlan = 2;
inline constexpr DWORD kPlanBusyPollMs = 100;
inline constexpr DWORD kPlanBusyWaitMs = 30000;

struct RoutePlanRequest {
  MapHandle startMap;
  int32_t passThrough;  // handed on, not used
  MapHandle endMap;
  float startLon, startLat;
  float endLon, endLat;
  int32_t routeType;  // 1 to 6 (route_cost.h)
  RouteNameFn name;
  RouteResult* leg;  // filled: the route, or length -1.0 with no points and steps
};

// Plans the request's leg. Returns the engine's own result (the last piece
// assembled) when the leg holds a route of at least two points, a length of
// at least 0 and a time other than 0; null otherwise (RoutePlan_Failure says
// why). The main view's redraw flag is set when a view is given.
RouteResult* Route_PlanBetweenMaps(MapEngine* engine, int32_t passThrough,
                                   const RouteStartMatch* match, MapView* mainView,
                                   const RoutePlanRequest* request);
// The same below the engine's word, with the ends in map units.
RouteResult* Route_PlanInMap(int32_t passThrough, const RouteStartMatch* match, MapHandle startMap,
                             int32_t unused, MapHandle endMap, float startX, float startY,
                             float endX, float endY, int32_t type, RouteNameFn name,
                             RouteRoadFn road, RouteResult* leg);

// Where a route end at (x, y) goes: the nearest road the route type may use
// that the map's routing network routes (a road closed to cars, or one the
// type avoids, is passed for the next one), preferring an ordinary road as
// Route_FindNearestLink does (unless `preferOrdinary` is false: the
// nearest). Reads routing regions of the map (it becomes one of them
// working). 1 found, 0 none. When no route joins the two ends a planning
// puts them on other roads (Route_PlanInMap).
int32_t Route_FindUsableLink(MapContext* map, int32_t type, float x, float y, kit::PointF* point,
                             kit::ObjId* road, bool preferOrdinary = true);

// Why the engine's last planning found no route, or null after a route.
const char* RoutePlan_Failure(const MapEngine* engine);
