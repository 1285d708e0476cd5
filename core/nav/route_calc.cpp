#include "core/nav/route_calc.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/nav/nav_event.h"
#include "core/nav/nav_services.h"
#include "core/nav/region_maps.h"
#include "core/nav/route_point.h"
#include "core/route/road_match.h"
#include "core/route/route_ends.h"
#include "core/route/route_engine.h"
#include "core/route/route_plan.h"
#include "core/route/route_result.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

constexpr float kNoBound = 1e38f;
constexpr int32_t kFallbackType = 2;
constexpr int32_t kDistanceType = 1;

std::atomic<int32_t> g_progress{0};
std::atomic<NavContext*> g_planningFor{nullptr};

MapHandle HandleOf(void* h) { return static_cast<MapHandle>(h); }

bool IsEntry(MapHandle map, int32_t index) {
  const MapContext* m = MapHandle_Context(map);
  return m && (index < 0 || m->catalogIndex == index);
}

// Switches the catalogue to `index` and returns the current map.
MapHandle SwitchTo(NavContext* nav, int32_t index) {
  MapCatalog* c = nav->engine->catalog;
  if (index >= 0 && (c->currentIndex != index || !c->currentMap)) {
    c->currentIndex = index;
    if (auto sw = NavServices_Get()->regionSwitch) sw(nav);
  }
  return c->currentMap;
}

}  // namespace

RouteCalc* RouteCalc_Create(NavContext* nav) {
  auto* calc = kit::Zeroed<RouteCalc>();
  if (calc) calc->nav = nav;
  return calc;
}

void RouteCalc_Free(RouteCalc* calc) { std::free(calc); }

intptr_t RouteCalc_Identity(const char* name, float, float, intptr_t, intptr_t) {
  return reinterpret_cast<intptr_t>(name);
}

void RouteCalc_Progress(int32_t percent) {
  g_progress.store(percent);
  if (NavContext* nav = g_planningFor.load()) Nav_PostEvent(nav, NAVEV_PLAN_PROGRESS, percent, 0);
}

int32_t RouteCalc_CurrentProgress() { return g_progress.load(); }

int32_t NavRoute_SelectMaps(NavContext* nav) {
  RouteRecord* route = nav->route;
  MapCatalog* c = nav->engine->catalog;
  const int32_t s = route->planStartMapIndex, d = route->planDestMapIndex;
  // The record's handles are read again after every close: a map closed
  // clears each handle that held it (Region_CloseMap), and a handle whose
  // map is gone (or that was never set) is forgotten.
  auto forget = [&] {
    for (void** h : {&route->planStartMap, &route->planDestMap})
      if (*h && !MapEngine_OwnsMap(nav->engine, HandleOf(*h))) *h = nullptr;
  };
  auto start = [&] { return HandleOf(route->planStartMap); };
  auto dest = [&] { return HandleOf(route->planDestMap); };
  // An end whose index the switch does not open (no such entry, or the
  // first opened map, which is never made current) is planned in the map
  // that is current then: that map is not one the route leaves. Closing it
  // would leave the end without any map and the route unplanned.
  const int32_t current = c->currentIndex;
  const int32_t startKept = Region_SwitchOpens(nav, s) ? s : current;
  const int32_t destKept = Region_SwitchOpens(nav, d) ? d : current;
  auto neither = [&](MapHandle m) {
    return !IsEntry(m, s) && !IsEntry(m, d) && !IsEntry(m, startKept) && !IsEntry(m, destKept);
  };
  forget();
  // The maps the new route leaves are closed: the current map when it is
  // neither end, then the old destination and the old start.
  if (MapHandle map = c->currentMap; MapHandle_Context(map) && neither(map)) {
    Region_CloseMap(nav, map);
    forget();
  }
  if (dest() && neither(dest())) {
    Region_CloseMap(nav, dest());
    forget();
  }
  if (start() && neither(start())) {
    Region_CloseMap(nav, start());
    forget();
  }
  // An old start that is the new destination's map stays as it is here and
  // becomes the destination below.
  const MapHandle startOnEntry = start();
  const bool startIsDestination = startOnEntry && !IsEntry(startOnEntry, s);
  if (!startIsDestination && (!start() || !IsEntry(start(), s))) {
    if (c->currentIndex == s || s < 0) route->planStartMap = c->currentMap;
    else if (dest() && IsEntry(dest(), s)) route->planStartMap = dest();
  }
  if (!dest() || !IsEntry(dest(), d)) {
    if (c->currentIndex == d || d < 0) route->planDestMap = c->currentMap;
    else if (startOnEntry && IsEntry(startOnEntry, d)) route->planDestMap = startOnEntry;
  }
  if (!start() || !IsEntry(start(), s)) route->planStartMap = SwitchTo(nav, s);
  if (!dest() || !IsEntry(dest(), d)) route->planDestMap = SwitchTo(nav, d);
  std::atomic_ref<int32_t>(c->ready).store(0);
  return 1;
}

void NavRoute_WidenBounds(NavContext* nav, const MapPointF* points, int32_t count) {
  float* b = nav->route->bounds;
  for (int32_t i = 0; i < count; ++i) {
    if (b[0] > points[i].x) b[0] = points[i].x;
    if (b[1] > points[i].y) b[1] = points[i].y;
    if (b[2] < points[i].x) b[2] = points[i].x;
    if (b[3] < points[i].y) b[3] = points[i].y;
  }
}

int32_t NavRoute_UpdateBounds(NavContext* nav) {
  RouteRecord* route = nav->route;
  if (route->legCount <= 0 || !route->boundsDirty) return 0;
  route->bounds[0] = route->bounds[1] = kNoBound;
  route->bounds[2] = route->bounds[3] = -kNoBound;
  for (int32_t i = 0; i < std::min(route->legCount, kRouteLegs); ++i)
    if (route->legs[i].points) NavRoute_WidenBounds(nav, route->legs[i].points, route->legs[i].pointCount);
  route->boundsDirty = 0;
  return 1;
}

int32_t Api_UpdateRouteBounds(NavContext* nav, intptr_t) { return nav ? NavRoute_UpdateBounds(nav) : 0; }

void Api_PlanLeg(NavContext* nav) {
  if (nav) NavRoute_PlanLeg(nav, nullptr);
}

void NavRoute_PlanLeg(NavContext* nav, const RoadMatch* match) {
  MapEngine* engine = nav->engine;
  RouteRecord* route = nav->route;
  MapCatalog* catalog = engine->catalog;
  g_progress.store(0);
  g_planningFor.store(nav);
  Nav_PostEvent(nav, NAVEV_PLAN_BEGIN, 0, 0);
  std::atomic_ref<int32_t>(engine->planningThrottle).store(1);
  route->boundsDirty = 1;
  const int32_t remembered = catalog->currentIndex;
  NavRoute_SelectMaps(nav);
  const bool acrossMaps = route->planStartMapIndex != route->planDestMapIndex;
  if (acrossMaps) {
    for (int32_t i : {2, 3}) {
      route->routePoints[i] = route->routePoints[1];
      route->routePointsMap[i] = route->routePointsMap[1];
    }
    route->currentLeg = 0;
  }
  MapView* mainView = nav->view->mainView;
  NavView_PublishMainView(nav->view, nullptr);
  for (int32_t i = 0; i < kRouteLegs; ++i) {
    route->legs[i].points = route->points[i];
    route->legs[i].steps = route->steps[i];
  }
  if (route->currentLeg == 0 && acrossMaps) {
    for (int32_t i = 0; i < 3; ++i) {
      route->legs[i].stepCount = 0;
      route->legs[i].pointCount = 0;
      route->legs[i].length = -1.0f;
    }
  }
  // A leg index out of the route (a negative one included) plans leg 0.
  const int32_t leg = route->currentLeg >= 0 && route->currentLeg < kRouteLegs ? route->currentLeg : 0;
  route->currentLeg = leg;
  // The planner takes what it needs of the match by value: the held matches
  // of the two maps are reset before the planning loads other regions and
  // tables in their place.
  RouteStartMatch startMatch{};
  const RouteStartMatch* from = nullptr;
  if (match) {
    startMatch = {match->roadId, match->linkAhead, match->junctionDistance};
    from = &startMatch;
  }
  RoadMatch_ResetMap(engine, HandleOf(route->planStartMap));
  RoadMatch_ResetMap(engine, HandleOf(route->planDestMap));
  if (nav->heldMatch && !MapHandle_Context(nav->heldMatch->matchMap)) nav->heldMatch = nullptr;
  RoutePlannerFn planner = engine->routeEngine ? engine->routeEngine->planner : nullptr;
  RoutePlanRequest request{};
  request.startMap = HandleOf(route->planStartMap);
  request.passThrough = route->searchPassThrough;
  request.endMap = HandleOf(route->planDestMap);
  request.startLon = route->routePoints[leg].lon;
  request.startLat = route->routePoints[leg].lat;
  request.endLon = route->routePoints[leg + 1 < kRoutePoints ? leg + 1 : leg].lon;
  request.endLat = route->routePoints[leg + 1 < kRoutePoints ? leg + 1 : leg].lat;
  request.name = RouteCalc_Identity;
  request.leg = &route->legs[leg];
  const int32_t type = route->routeType;
  const bool fixedType = type == kDistanceType || type == kFallbackType;
  auto plan = [&](const RouteStartMatch* m, int32_t t) {
    request.routeType = t;
    return planner ? planner(engine, route->searchPassThrough, m, mainView, &request) : nullptr;
  };
  RouteResult* result = plan(from, type);
  if (!result && !fixedType) result = plan(from, kFallbackType);
  if (!result && from) result = plan(nullptr, type);
  if (!result && from && !fixedType) result = plan(nullptr, kFallbackType);
  route->currentResult = nullptr;
  route->startMapIndex = route->planStartMapIndex;
  if (!acrossMaps) {
    for (int32_t& index : route->legMapIndex) index = route->planStartMapIndex;
    if (route->legs[leg].pointCount > 0) route->currentResult = &route->legs[leg];
  } else {
    route->legCount = 0;
    route->legMapIndex[1] = route->planStartMapIndex == route->firstOpenedMapIndex
                                ? route->planDestMapIndex
                                : route->firstOpenedMapIndex;
    for (int32_t i = 2; i < kRouteLegs; ++i) route->legMapIndex[i] = route->planDestMapIndex;
    if (route->legs[0].pointCount > 0) route->currentResult = &route->legs[0];
    NavRoute_UpdateBounds(nav);
  }
  if (route->currentResult) {
    route->legCount = std::max(route->legCount, 1);
    nav->track->shown = 0;
    route->remainingLength = route->currentResult->length;
    route->remainingTime = route->currentResult->time;
  }
  NavView_PublishMainView(nav->view, mainView);
  // Through the services: route following sits above the planning it calls.
  if (auto reset = NavServices_Get()->followReset) reset(nav);
  if (catalog->currentIndex != remembered || !catalog->currentMap) SwitchTo(nav, remembered);
  Nav_PostEvent(nav, NAVEV_PLAN_END, 0, 0);
  g_progress.store(0);
  g_planningFor.store(nullptr);
  std::atomic_ref<int32_t>(engine->planningThrottle).store(0);
  InvalidateRect(nav->view->mapWindow, nullptr, FALSE);
}
