/*
 * Lets host calls that hold only a view, or nothing at all, reach the navigator. Most functions go
 * from the view to its engine and on to the navigator, return a fixed refusal value when that
 * chain breaks, and otherwise forward their arguments. The volume calls start from the loaded
 * engine instead and go through the installed service table. At the end, small adapters fit
 * following, simulation, guidance and cross-map functions to that table, and one function installs
 * them.
 */
#include "core/api/nav_slots.h"

#include <cstring>

#include "core/api/nav_engine.h"
#include "core/nav/nav_services.h"
#include "core/nav/route_edit.h"
#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/nav/follow.h"
#include "core/nav/route_guidance.h"
#include "core/nav/simulation.h"
#include "core/route/cross_map.h"
#include "core/route/junction_cache.h"
#include "core/route/road_match.h"
#include "core/nav/view_command.h"
#include "core/view/map_view.h"

// The engine's navigator pointer is returned as it is and may itself be null, so callers test the
// result, not just the view.
NavContext* MapView_GetNavContext(MapView* view) {
  return view && view->engine ? view->engine->nav : nullptr;
}

// A missing navigator answers 1 here, unlike the 0 or -1 of the slots below, so 1 does not prove
// that the command ran.
int32_t Api_ViewCommand(MapView* view, int32_t command, int32_t a, int32_t b, int32_t c,
                        FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser) {
  NavContext* nav = MapView_GetNavContext(view);
  if (!nav) return 1;
  return Nav_ViewCommand(nav, view, command, a, b, c, frameHook, paintHook, hookUser);
}

// The first argument is ignored; the navigator comes from the engine that NavEngine_Create
// recorded. With no engine or no volumeGet entry, both levels read -1, which a real level, 0 to
// 65535, cannot be.
int32_t Api_GetVolume(void*, int32_t* left, int32_t* right) {
  MapEngine* engine = NavEngine_Current();
  auto get = NavServices_Get()->volumeGet;
  if (engine && get) return get(engine->nav, left, right);
  if (left) *left = -1;
  if (right) *right = -1;
  return 0;
}

int32_t Api_SetVolume(void*, const int32_t* left, const int32_t* right) {
  MapEngine* engine = NavEngine_Current();
  auto set = NavServices_Get()->volumeSet;
  return engine && set ? set(engine->nav, left, right) : 0;
}

// Clears the contents of the held record through the service entry; the heldMatch pointer itself
// stays set. The result is 1 even when nothing was held.
int32_t Api_ClearHeldMatch(NavContext* nav) {
  auto clear = NavServices_Get()->matchClear;
  if (nav && nav->heldMatch && clear) clear(nav->heldMatch);
  return 1;
}

// Refuses with -1 where the route edits below use 0.
int32_t Api_ReplanAll(MapView* view) {
  NavContext* nav = MapView_GetNavContext(view);
  return nav ? NavRoute_PlanAllLegs(nav) : -1;
}

// Without a navigator count is not written, so test the returned pointer before reading it. The
// unnamed float only keeps the slot's argument list.
RoadMatch* Api_MatchPoint(MapView* view, float x, float y, float searchDistance, float speed,
                          float, int32_t* count) {
  NavContext* nav = MapView_GetNavContext(view);
  return nav ? Nav_MatchPoint(nav, view, x, y, searchDistance, speed, count) : nullptr;
}

RoadMatch* Api_MatchGps(MapView* view, int32_t* count) {
  NavContext* nav = MapView_GetNavContext(view);
  return nav ? Nav_MatchGps(nav, view, count) : nullptr;
}

int32_t Api_HoldMatch(MapView* view, RoadMatch* match) {
  NavContext* nav = MapView_GetNavContext(view);
  return nav ? Nav_HoldMatch(nav, match) : 0;
}

int32_t Api_ReplanFromHere(MapView* view, RoadMatch* match) {
  NavContext* nav = MapView_GetNavContext(view);
  return nav ? Nav_ReplanFromMatch(nav, match) : 0;
}

int32_t Api_MatchDetails(MapView* view, RoadMatch* match) {
  NavContext* nav = MapView_GetNavContext(view);
  return nav ? Nav_MatchDetails(nav, match) : 0;
}

// The plan flag is fixed at 1 here; Api_SetDestinationFromWords lets its caller choose it.
int32_t Api_SetDestination(MapView* view, float lon, float lat) {
  NavContext* nav = MapView_GetNavContext(view);
  return nav ? RoutePt_SetDestination(nav, lon, lat, 1) : 0;
}

int32_t Api_SetStart(MapView* view, float lon, float lat) {
  NavContext* nav = MapView_GetNavContext(view);
  return nav ? RoutePt_SetStart(nav, lon, lat) : 0;
}

int32_t Api_SetWaypoint(MapView* view, float lon, float lat) {
  NavContext* nav = MapView_GetNavContext(view);
  return nav ? RoutePt_MoveWaypoint(nav, lon, lat) : 0;
}

int32_t Api_SetRoutePoint(MapView* view, int32_t count, int32_t index, float lon, float lat) {
  NavContext* nav = MapView_GetNavContext(view);
  return nav ? RoutePt_SetIndex(nav, count, index, lon, lat) : 0;
}

int32_t Api_OptimiseWaypoints(MapView* view) {
  NavContext* nav = MapView_GetNavContext(view);
  return nav ? RoutePt_OptimiseOrder(nav) : 0;
}

int32_t Api_FitRoute(MapView* view) {
  NavContext* nav = MapView_GetNavContext(view);
  return nav ? NavRoute_FitView(nav, nullptr) : 0;
}

int32_t Api_ClearRoute(MapView* view) {
  NavContext* nav = MapView_GetNavContext(view);
  return nav ? NavRoute_Clear(nav) : 0;
}

int32_t Api_Simulate(MapView* view, int32_t on) {
  NavContext* nav = MapView_GetNavContext(view);
  return nav ? NavRoute_Simulate(nav, on) : 0;
}

// Serves both as a slot and, once installed, as the matchClear service that Api_ClearHeldMatch
// calls.
void Api_ClearMatchRecord(RoadMatch* match) {
  if (match) RoadMatch_Clear(match, nullptr);
}

// Without a navigator the three outputs keep their old values, so callers should set them
// beforehand.
void Api_JunctionGeometry(MapView* view, int32_t step, float probe, float* turn, float* approach,
                          float* departure) {
  if (NavContext* nav = MapView_GetNavContext(view))
    Guidance_JunctionGeometry(nav, step, probe, turn, approach, departure);
}

void Api_JunctionArms(MapView* view, int32_t step, int32_t* turnClass, float turn, float approach,
                      int32_t kindBefore, int32_t kindAfter) {
  if (NavContext* nav = MapView_GetNavContext(view))
    Guidance_JunctionArms(nav, step, turnClass, turn, approach, kindBefore, kindAfter);
}

// The engine is taken from the map's own context, so no view is needed; a handle without a context
// gives null.
JunctionCacheEntry* Api_JunctionRoads(int32_t clear, MapHandle map, int32_t mapId, int32_t link,
                                      float x, float y, int32_t probe) {
  MapContext* context = MapHandle_Context(map);
  return context ? Junction_GetRoads(clear, context->engine, map, mapId, link, x, y, probe) : nullptr;
}

namespace {

// The simulated car's position followed as a fix is.
void FollowSimulatedCar(NavContext* nav, float x, float y) {
  MapPointF point{x, y};
  Follow_OnPosition(nav, &point);
}

void StopSimulation(NavContext* nav) { Sim_Stop(nav); }

// The navigator's worker uses the result as a go-ahead: on 0 it skips the neighbour table.
int32_t PrepareCrossMapCosts(NavContext* nav, int32_t routeType) {
  return CrossMap_PrepareCosts(nav->engine, routeType);
}

// The worker calls this while it holds the region-map word, because opening a map replaces the
// package that the table's stamp reads.
int32_t PrepareNeighbourTable(NavContext* nav) { return CrossMap_PrepareNeighbours(nav->engine); }

}  // namespace

// The words may be unaligned, so they are copied out with memcpy rather than read through cast
// pointers.
void Api_SetDestinationFromWords(NavContext* nav, const void* lonLat, const void* planFlag) {
  if (!lonLat) return;
  float point[2];
  std::memcpy(point, lonLat, sizeof point);
  int32_t planFromCar = 0;
  if (planFlag) std::memcpy(&planFromCar, planFlag, sizeof planFromCar);
  RoutePt_SetDestination(nav, point[0], point[1], planFromCar);
}

// Starts from a copy of the current table because installing hands over a whole table; an entry
// left out of it would be lost. The entries named here replace earlier ones unconditionally,
// whereas RouteSetup_Install fills only empty ones. While costDataPrepare is empty, the worker
// skips both the costs and the neighbour table.
void NavSlots_InstallFollowing() {
  NavServices services = *NavServices_Get();
  services.followReset = Follow_Reset;
  services.followPosition = FollowSimulatedCar;
  services.matchClear = Api_ClearMatchRecord;
  services.simStart = Sim_Start;
  services.simStop = StopSimulation;
  services.simArrive = Sim_Arrive;
  services.maneuverFill = Guidance_FillManeuvers;
  services.guideUpdate = Guidance_Update;
  services.announceReset = Guidance_ResetAnnouncements;
  services.costDataPrepare = PrepareCrossMapCosts;
  services.neighbourTablePrepare = PrepareNeighbourTable;
  NavServices_Install(&services);
}
