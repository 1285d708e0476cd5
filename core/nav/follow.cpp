/*
 * Turns each fix into a place on the route or on the roads. Follow_PerFix converts the fix to map
 * units, then calls Follow_OnPosition when the current result has at least two points and
 * Follow_MatchRoadsPerFix otherwise. Follow_OnPosition gets a segment from Follow_MatchRoute and
 * derives the step and the next maneuver from it. Repeated misses clear the route and raise
 * replanFlag, which the road path later turns into a new plan through Follow_ReplanFromMatch.
 * FollowState carries the last segment, last step and miss count from one fix to the next.
 */
#include "core/nav/follow.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

#include "core/guide/maneuver.h"
#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/map/map_nearby.h"
#include "core/map/map_table.h"
#include "core/nav/guide_panel.h"
#include "core/nav/nav_busy.h"
#include "core/nav/nav_event.h"
#include "core/nav/nav_services.h"
#include "core/nav/route_calc.h"
#include "core/nav/route_point.h"
#include "core/route/road_match.h"
#include "core/route/route_cost.h"
#include "core/route/route_result.h"
#include "core/view/view_frame.h"
#include "kit/busy.h"
#include "kit/geom_polyline.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

constexpr float kTwoPi = 6.283180f;
constexpr float kPi = 3.141590f;
constexpr float kQuarterPi = 0.7853975f;
constexpr float kNorthProbe = 100.0f;
constexpr float kFarAheadPenalty = 30.0f;  // metres, for a segment far from the last one
constexpr int32_t kFarAheadSegments = 8;
constexpr int32_t kFarBehindSegments = 4;
constexpr float kAtRouteEnd = 2.0f;          // map units
constexpr float kSlowMissSpeed = 16.0f;      // km/h: below, a miss is not counted
constexpr float kNearMissSpeed = 30.0f;      // km/h: below, a near miss is not counted
constexpr float kNearMissMetres = 50.0f;
constexpr float kRadiusPerDegree = 1.8018018e-05f;  // degrees per metre: 1 / 55,500
constexpr int32_t kManeuverValid = 1;
constexpr int32_t kManeuverMatched = 2;
constexpr int32_t kManeuverNone = -1;
constexpr char kFixValid = 'A';
constexpr int32_t kMinSatellites = 3;

bool SimulationOff(NavContext* nav) { return NavWord_Read(nav->settings->simulation) == kSimOff; }
// The panel's "Adjust GPS" and "Real GPS" switch it from the window thread.
bool SnapsToRoute(RouteRecord* route) { return NavWord_Read(route->snapToRoute) != 0; }

// Holds word 13 after both words are idle, waiting at most kFollowBusyWaitMs.
bool EnterFollow(NavContext* nav) {
  return NavBusy_EnterWithin(nav, kNavBusyFollow, kFollowBusyPollMs, kFollowBusyWaitMs);
}

// The car point of the view state, the guidance panel and the GPS record.
void SetCarPoint(NavContext* nav, MapPointF p) {
  nav->view->carPoint = p;
  nav->guidePanel->carPoint = p;
  nav->gps->carX = p.x;
  nav->gps->carY = p.y;
}

// The clockwise bearing of a -> b from map north, radians.
float Bearing(MapPointF a, MapPointF b) {
  // The probe point lies due north of a, so the turn at a is measured between north and b. A turn
  // of 0 gives 2π here rather than 0; CourseDifference folds that away.
  const kit::TurnAngle t = kit::Geom_TurnAngle(a.x, a.y + kNorthProbe, a.x, a.y, b.x, b.y);
  return kTwoPi - static_cast<float>(t.turn);
}

// Folds the gap across north: a bearing of 6.2 and a course of 0.1 differ by 6.1, which becomes
// about 0.18.
float CourseDifference(float bearing, float course) {
  float d = std::fabs(bearing - course);
  if (d > kPi) d = kTwoPi - d;
  return d;
}

void DropRoute(NavContext* nav) {
  RouteRecord* route = nav->route;
  if (route->currentResult) RouteResult_Clear(route->currentResult);
  if (nav->guidePanel->window) Nav_SelectLeg(nav, nullptr);
  route->replanFlag = 1;
  Follow_Reset(nav);
}

}  // namespace

MapContext* Follow_CurrentMap(NavContext* nav) {
  return MapHandle_Context(nav->engine->catalog->currentMap);
}

int32_t Follow_CurrentMapCode(const NavContext* nav) {
  const MapCatalog* c = nav->engine->catalog;
  return c->currentIndex >= 0 && c->currentIndex < kCatalogEntries ? c->entries[c->currentIndex].extent
                                                                    : 0;
}

// With three steps starting at points 0, 5 and 9 of a 12-point route, the steps end at 5, 9 and
// 11.
int32_t Follow_StepLastPoint(const RouteResult& r, int32_t k) {
  return k + 1 < r.stepCount ? r.steps[k + 1].firstPoint : r.pointCount - 1;
}

FollowState* Follow_Create(NavContext* nav) {
  auto* f = kit::Zeroed<FollowState>();
  if (!f) return nullptr;
  f->nav = nav;
  f->missCount = -1;
  f->lastStep = -1;  // no step followed yet (0 is the first step)
  f->stepRoadFactor = -1.0f;
  return f;
}

void Follow_Destroy(FollowState* follow) { std::free(follow); }

FollowState* Follow_Of(NavContext* nav) { return static_cast<FollowState*>(nav->follow); }

// A lastStep of -1 makes the next Follow_OnPosition fill the maneuver again even if the car is
// still in the same step. missCount is not touched, so misses count on across a drop.
void Follow_Reset(NavContext* nav) {
  FollowState* f = Follow_Of(nav);
  if (!f) return;
  f->onRoute = 1;
  f->lastStep = -1;
  f->replanned = 0;
  f->lastSegment = 0;
  RouteRecord* route = nav->route;
  route->nextManeuverDistance = 0;
  route->maneuverPhrase[0] = 0;
  if (auto reset = NavServices_Get()->announceReset) reset(nav);
}

RoadMatch* Follow_MatchRoads(NavContext* nav, MapView* view, float x, float y, float radius,
                             float speed, float heading, int32_t* count) {
  FollowState* f = Follow_Of(nav);
  if (!f || !view || !kit::Busy_TryEnter(&f->matchBusy)) return nullptr;
  RoadMatch* m = Match_FindRoadCandidates(view, x, y, radius, speed, heading, count);
  kit::Busy_Leave(&f->matchBusy);
  return m;
}

// Scores the segments near the car by distance, course and nearness to the last match, then judges
// the best score. With a match distance of 50 m the search reaches 200 m and, with simulation off,
// a score above 60 m is a miss; finding nothing leaves *best at 200, which is a miss too.
int32_t Follow_MatchRoute(NavContext* nav, float* best, float x, float y, MapPointF* snapped) {
  FollowState* f = Follow_Of(nav);
  RouteRecord* route = nav->route;
  const float radius = kRouteSearchFactor * route->matchDistance;
  *best = radius;
  // The nearest raw distance, without penalty or course test; it tells a near miss from a far one
  // below.
  float smallest = radius;
  int32_t result = -1;
  MapContext* map = Follow_CurrentMap(nav);
  const RouteResult* r = route->currentResult;
  if (map && r && r->points && r->pointCount >= 2) {
    SquareBox box = SquareAround(x, y, Geo_MetresToUnits(map, radius));
    const int32_t last = r->pointCount - 2;
    for (int32_t d = 0; d <= last; ++d) {
      const MapPointF a = r->points[d], b = r->points[d + 1];
      if ((a.x > box.maxX && b.x > box.maxX) || (a.x < box.minX && b.x < box.minX) ||
          (a.y > box.maxY && b.y > box.maxY) || (a.y < box.minY && b.y < box.minY))
        continue;
      kit::PointF foot{};
      int32_t segment = 0;
      const float units = kit::Geom_ProjectOnPolyline(&r->points[d], 2, x, y, &foot, &segment);
      float fm = Geo_UnitsToMetres(map, units);
      // A foot point at the very end of the route wins at distance 0 whatever the course, so a car
      // arriving or just past the end is not taken for a miss.
      if (d == last && std::fabs(foot.x - b.x) <= kAtRouteEnd && std::fabs(foot.y - b.y) <= kAtRouteEnd) {
        *best = 0;
        *snapped = b;
        result = d;
        break;
      }
      if (fm < smallest) smallest = fm;
      // After segment 10, segments 6 to 18 score their plain distance and others get 30 m more,
      // which makes a jump to another stretch close by less likely. The penalty stays in *best: a
      // far segment 40 m away scores 70.
      if (d > f->lastSegment + kFarAheadSegments) fm += kFarAheadPenalty;
      if (d < f->lastSegment - kFarBehindSegments) fm += kFarAheadPenalty;
      if (fm < *best && CourseDifference(Bearing(a, b), nav->gps->course) <= kQuarterPi) {
        result = d;
        *best = fm;
        *snapped = foot;
        // A better segment has to lie within the new best distance, so the smaller box skips more
        // segments without losing one.
        box = SquareAround(x, y, Geo_MetresToUnits(map, fm));
      }
    }
  }
  // Stored before the miss checks, so a segment found but rejected as too far still steers the
  // next search, unless DropRoute resets it.
  f->lastSegment = result;
  const float speed = nav->gps->speed;
  if (SimulationOff(nav) && *best > kMissFactor * route->matchDistance) {
    f->onRoute = 0;
    if (speed < kSlowMissSpeed || (speed < kNearMissSpeed && smallest < kNearMissMetres)) return -1;
    ++f->missCount;
    // The count starts from -1, so the first miss makes it 0 and the fifth makes it 4. Without the
    // test for above 0, the first miss would drop the route, since 0 % 4 is 0.
    if (f->missCount > 0 && f->missCount % kMissesPerDrop == 0) DropRoute(nav);
    Nav_PostEvent(nav, NAVEV_OFF_ROUTE, static_cast<intptr_t>(*best), f->missCount);
    return -1;
  }
  // The band between 1.0 and 1.2 match distances, 50 to 60 m for 50. It is off the route but
  // leaves missCount unchanged, so it neither leads to a drop nor ends a run of counted misses.
  if (SimulationOff(nav) && Follow_CurrentMapCode(nav) <= kMapCodeCloseCheck &&
      *best > route->matchDistance) {
    if (f->missCount == -1) Nav_PostEvent(nav, NAVEV_OFF_ROUTE, static_cast<intptr_t>(*best), -1);
    f->onRoute = 0;
    return -1;
  }
  f->missCount = -1;
  f->onRoute = 1;
  return result;
}

void Follow_OnPosition(NavContext* nav, MapPointF* point) {
  FollowState* f = Follow_Of(nav);
  RouteRecord* route = nav->route;
  if (!f || NavWord_Read(route->mapSwitchCounter) > 0) return;
  // Cleared before the match because Follow_MatchRoute may drop the route and set the flag again;
  // clearing it afterwards would lose that request.
  route->replanFlag = 0;
  float best = 0;
  MapPointF snapped = *point;
  const int32_t segment = Follow_MatchRoute(nav, &best, point->x, point->y, &snapped);
  if (segment < 0) {
    RoadMatch* m = Follow_MatchRoads(nav, nav->view->mainView, point->x, point->y,
                                     route->matchDistance, nav->gps->speed, nav->gps->course, nullptr);
    nav->heldMatch = m;
    if (m) SetCarPoint(nav, {m->footX, m->footY});
    return;
  }
  if (SnapsToRoute(route) && SimulationOff(nav)) {
    SetCarPoint(nav, snapped);
    *point = snapped;
  }
  const RouteResult* r = route->currentResult;
  if (!r || r->stepCount < 1) return;
  if (segment >= Follow_StepLastPoint(*r, r->stepCount - 1)) return;
  // The step whose points hold the segment; the first step starts at the
  // route's first point, so a car in it is in step 0 (and its maneuver is
  // filled and announced like any other).
  int32_t step = -1;
  // Each range includes its first point and excludes its last: with ranges ending at 5, 9 and 11,
  // segment 5 belongs to step 1. A step whose range is empty holds no segment and is passed over.
  for (int32_t i = 0; i < r->stepCount && step < 0; ++i)
    if ((i == 0 ? 0 : Follow_StepLastPoint(*r, i - 1)) <= segment &&
        Follow_StepLastPoint(*r, i) > segment)
      step = i;
  if (step < 0) {
    route->currentStep = 0;
    return;
  }
  route->currentStep = step;
  if (f->lastStep < 0) f->nextManeuverStep = 0;
  route->currentRoadSpeed = f->stepRoadFactor;
  const NavServices* s = NavServices_Get();
  if (step == f->lastStep) {
    if (s->guideUpdate) s->guideUpdate(nav, 0);
    return;
  }
  f->stepRoadFactor =
      Route_ClassCodeFactor(Follow_CurrentMap(nav), r->steps[step > 0 ? step - 1 : 0].roadClass);
  route->currentRoadSpeed = f->stepRoadFactor;
  // Fills the maneuver anew after a reset, when none is set, when the car has passed it or when it
  // went back a step. Going from step 3 to 4 with nextManeuverStep at 5 meets none of these, so
  // the filled maneuver stays.
  if (f->lastStep < 0 || f->nextManeuverStep == 0 || f->nextManeuverStep < step || step < f->lastStep) {
    route->nextManeuverDistance = 0;
    route->nextRoadName[0] = 0;
    route->maneuverPhrase[0] = 0;
    const int32_t before = f->nextManeuverStep;
    f->nextManeuverStep = step;
    if (s->maneuverFill) s->maneuverFill(nav, step);
    if (s->guideUpdate) s->guideUpdate(nav, 1);
    // The first maneuver's own distance, which the next-turn tile's icon and
    // gauge read; the route's first step (0) is a step like any other.
    ManeuverEntry& first = nav->maneuvers[0];
    // Copied after both services have run, since nextManeuverDistance was set to 0 above.
    if (first.valid == kManeuverValid && first.routeStep >= 0)
      first.maneuverDistance = route->nextManeuverDistance;
    Nav_PostEvent(nav, NAVEV_STEP_CHANGED, step, f->nextManeuverStep);
    if (f->nextManeuverStep != before && s->announceReset) s->announceReset(nav);
  }
  f->lastStep = step;
}

void Follow_MatchRoadsPerFix(NavContext* nav) {
  FollowState* f = Follow_Of(nav);
  if (!f) return;
  RouteRecord* route = nav->route;
  GpsRecord* gps = nav->gps;
  NavViewState* view = nav->view;
  if (!route->replanFlag) f->missCount = -1;
  const NavServices* s = NavServices_Get();
  if (s->regionFollowCar)
    s->regionFollowCar(nav, view->carPoint.x, view->carPoint.y, guide::kRegionFollowReach);
  // Both must fail: a fix not marked valid but with three or more satellites is still matched, at
  // the current car point.
  if (gps->status != kFixValid && gps->satellitesUsed < kMinSatellites) {
    nav->maneuvers[0].valid = kManeuverNone;
    Nav_PostEvent(nav, NAVEV_GUIDE_REFRESH, 0, 0);
    return;
  }
  GuidePanelState* panel = nav->guidePanel;
  // The factor gives twice the match distance in degrees, taking a degree as about 111 km: 50 m
  // becomes about 0.0009. The radii grow here and never shrink, and the one in map units waits
  // until the one in degrees is wide enough.
  const float degrees = route->matchDistance * kRadiusPerDegree;
  MapContext* map = Follow_CurrentMap(nav);
  if (panel->viewRadius[0] < degrees) {
    panel->viewRadius[0] = degrees;
    NavView_AskRedraw(view);
  } else if (map) {
    const float units = 2 * Geo_MetresToUnits(map, route->matchDistance);
    if (panel->viewRadius[1] < units) {
      panel->viewRadius[1] = units;
      NavView_AskRedraw(view);
    }
  }
  RoadMatch* m = Follow_MatchRoads(nav, view->mainView, view->carPoint.x, view->carPoint.y,
                                   route->matchDistance, gps->speed, gps->course, nullptr);
  nav->heldMatch = m;
  nav->maneuvers[0].valid = m ? kManeuverMatched : kManeuverNone;
  route->currentRoadSpeed = m ? m->roadSpeed : -1.0f;
  if (m && !nav->track->shown && (SnapsToRoute(route) || route->replanFlag)) {
    if (m->linkAhead >= 0 || m->linkBehind >= 0) SetCarPoint(nav, {m->footX, m->footY});
    if (route->replanFlag && gps->speed > kReplanMinSpeed && map) {
      kit::PointF ll{};
      // Follow_ReplanFromMatch takes its start from carLon and carLat, so the foot point is
      // written there first and the plan begins on the road.
      if (Geo_MapToLonLat(&ll, map, m->footX, m->footY)) {
        gps->carLon = ll.x;
        gps->carLat = ll.y;
      }
      // A failed plan leaves replanFlag set, so a later fix can try again.
      if (Follow_ReplanFromMatch(nav, m)) {
        route->replanFlag = 0;
        f->replanned = 1;
      }
      nav->heldMatch = nullptr;
    }
  }
  Nav_PostEvent(nav, NAVEV_GUIDE_REFRESH, 0, 0);
}

int32_t Follow_ReplanFromMatch(NavContext* nav, RoadMatch* match) {
  RouteRecord* route = nav->route;
  const bool oneMap = route->planStartMapIndex == route->planDestMapIndex;
  // A route across maps is planned afresh from the current one, so its old legs are given up.
  if (!oneMap) {
    route->currentLeg = 0;
    route->legCount = 0;
  }
  route->startMapIndex = nav->engine->catalog->currentIndex;
  const int32_t leg = route->currentLeg < 0 ? 0 : route->currentLeg;
  // The car's position stands in for the leg's route point during planning. A route within one map
  // gets its own point back; one across maps keeps the car's position.
  const LonLatF saved = route->routePoints[leg];
  RoutePt_Store(nav, leg, nav->gps->carLon, nav->gps->carLat);
  NavRoute_PlanLeg(nav, match);
  if (route->planStartMapIndex == route->planDestMapIndex)
    RoutePt_Store(nav, leg, saved.lon, saved.lat);
  if (!route->currentResult) {
    if (route->planStartMapIndex == route->planDestMapIndex && route->legCount > 1)
      route->currentResult = &route->legs[route->currentLeg];
    Follow_Reset(nav);
    return 0;
  }
  if (route->legCount < 1) {
    route->legCount = 1;
    route->currentLeg = 0;
  }
  Nav_SelectLeg(nav, route->currentResult);
  Follow_Reset(nav);
  return 1;
}

int32_t Follow_NearestLeg(NavContext* nav, float x, float y, float radius) {
  RouteRecord* route = nav->route;
  const int32_t current = nav->engine->catalog->currentIndex;
  float best = radius;
  int32_t found = -1;
  for (int32_t i = 0; i < route->legCount && i < kRouteLegs; ++i) {
    const RouteResult& leg = route->legs[i];
    if (route->legMapIndex[i] != current || leg.pointCount < 2 || !leg.points) continue;
    kit::PointF foot{};
    int32_t segment = 0;
    const float d = kit::Geom_ProjectOnPolyline(leg.points, leg.pointCount, x, y, &foot, &segment);
    if (d < best) {
      best = d;
      found = i;
    }
  }
  return found;
}

int32_t Follow_ApplyFix(NavContext* nav) {
  NavViewState* view = nav->view;
  MapHandle mapHandle = nav->engine->catalog->currentMap;
  MapContext* map = MapHandle_Context(mapHandle);
  if (!view->mainView || !map) return 0;
  GpsRecord* gps = nav->gps;
  RouteRecord* route = nav->route;
  auto idle = [&] { return NavBusy_ReadEngine(nav) <= 0; };
  if (gps->status == kFixValid && gps->carLon >= -180 && gps->carLon <= 180 && gps->carLat >= -90 &&
      gps->carLat <= 90) {
    kit::PointF p{};
    if (!Geo_ToMapUnits(&p, map, gps->carLon, gps->carLat)) return 0;
    NavView_StoreCentre(view, gps->carLon, gps->carLat);
    view->carPoint = p;
    NavView_AskRedraw(view);
    if (route->legCount <= 0) {
      nav->guidePanel->carPoint = p;
      if (idle())
        nav->heldMatch = Follow_MatchRoads(nav, view->mainView, p.x, p.y, route->matchDistance, 0,
                                           gps->course, nullptr);
    } else {
      const float reach = 2 * Geo_MetresToUnits(map, route->matchDistance);
      if (Follow_NearestLeg(nav, p.x, p.y, reach) >= 0) {
        route->currentLeg = 0;
        route->currentResult = &route->legs[0];
      }
      if (route->currentResult) Nav_SelectLeg(nav, route->currentResult);
    }
  } else if (idle()) {
    nav->heldMatch = Follow_MatchRoads(nav, view->mainView, view->carPoint.x, view->carPoint.y,
                                       route->matchDistance, 0, gps->course, nullptr);
  }
  return 0;
}

int32_t Follow_UpdateCarPosition(NavContext* nav) {
  // Word 13 held for following means an update is already under way, so return at once; for other
  // holders EnterFollow waits up to 2000 ms.
  if (!nav || NavBusy_Read(nav) == kNavBusyFollow) return 0;
  if (!EnterFollow(nav)) return 0;
  Follow_ApplyFix(nav);
  NavBusy_Leave(nav, kNavBusyFollow);
  return 0;
}

void Follow_PerFix(NavContext* nav) {
  FollowState* f = Follow_Of(nav);
  MapContext* map = Follow_CurrentMap(nav);
  // EnterFollow comes last so that no earlier failure returns with word 13 held.
  if (!f || !map || !EnterFollow(nav)) return;
  GpsRecord* gps = nav->gps;
  f->replanned = 0;
  kit::PointF p{};
  if (gps->status == kFixValid && Geo_ToMapUnits(&p, map, gps->carLon, gps->carLat)) {
    nav->view->carPoint = p;
    nav->guidePanel->carPoint = p;
    gps->carX = p.x;
    gps->carY = p.y;
  }
  const RouteResult* r = nav->route->currentResult;
  if (gps->status == kFixValid && r && r->pointCount >= 2) {
    MapPointF at = nav->view->carPoint;
    Follow_OnPosition(nav, &at);
  } else {
    Follow_MatchRoadsPerFix(nav);
  }
  NavBusy_Leave(nav, kNavBusyFollow);
}
