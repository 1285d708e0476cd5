/*
 * Changes the route's points and has the affected legs planned again, and also fits the view to
 * the route, clears it and matches the car to roads. Point i starts leg i and point i + 1 ends it.
 * An edit takes the navigation word under its own code, stores points, sets currentLeg and calls
 * NavRoute_PlanLeg, which leaves its outcome in currentResult; the word is given back before
 * returning. Routes of several legs are edited only while start and destination share a map;
 * otherwise the route is planned as leg 0 alone.
 */
#include "core/nav/route_edit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/nav/follow.h"
#include "core/nav/guide_panel.h"
#include "core/nav/nav_busy.h"
#include "core/nav/nav_event.h"
#include "core/nav/nav_services.h"
#include "core/nav/region_maps.h"
#include "core/nav/route_calc.h"
#include "core/nav/route_point.h"
#include "core/route/road_match.h"
#include "core/view/map_view.h"
#include "platform/platform.h"

namespace {

constexpr DWORD kPoll100 = 100;
constexpr DWORD kPoll50 = 50;
constexpr DWORD kPoll30 = 30;
constexpr char kFixValid = 'A';
// Larger than a real leg time, so the first leg that can be planned wins the comparison.
constexpr float kNoTime = 1e38f;
// With 30 ms between tries, this bounds the sleeping in RoutePt_SetIndex to about 3 seconds, plus
// the wait inside each try.
constexpr int32_t kClearAttempts = 100;

// True for any state other than 0, not just for a running simulation.
bool Simulating(NavContext* nav) { return NavWord_Read(nav->settings->simulation) != 0; }

// The wait is bounded and can fail; the caller must then return without leaving the word, since it
// does not hold it.
bool Enter(NavContext* nav, int32_t code, DWORD poll) {
  return NavBusy_EnterWithin(nav, code, poll, kEditWaitMs);
}

// A NaN fails these comparisons too and counts as invalid.
bool ValidPosition(float lon, float lat) {
  return lon >= -180 && lon <= 180 && lat >= -90 && lat <= 90;
}

// The navigator's region lookup, gated by what the view shows (clearing
// the route). A start or destination is looked up with Region_MapAtPoint
// instead: picked from a zoomed-out view it may lie in a map beyond the
// current one, and the gate would plan it as if it lay in the current map.
int32_t MapAt(NavContext* nav, float lon, float lat) {
  // Without the service the answer is -1, the same as for a point in no map.
  auto find = NavServices_Get()->regionFindByPoint;
  return find ? find(nav, lon, lat) : -1;
}

bool MapsAgree(const RouteRecord* r) { return r->planStartMapIndex == r->planDestMapIndex; }

bool AllOnCurrentMap(NavContext* nav) {
  const RouteRecord* r = nav->route;
  return MapsAgree(r) && r->planStartMapIndex == nav->engine->catalog->currentIndex;
}

void Invalidate(NavContext* nav) {
  NavView_AskRedraw(nav->view);
  InvalidateRect(nav->view->mapWindow, nullptr, FALSE);
}

// The sine and cosine are stored beside the angle, so the three have to change together.
void RotateToBase(NavViewState* v) {
  v->rotationValue = v->rotationBase;
  v->rotationSin = std::sin(v->rotationBase);
  v->rotationCos = std::cos(v->rotationBase);
}

void ResetManeuvers(NavContext* nav) {
  for (int32_t i = 0; i < 4; ++i) {
    std::memset(&nav->maneuvers[i], 0, sizeof nav->maneuvers[i]);
    // Written after the memset, which would wipe it to 0.
    nav->maneuvers[i].valid = -1;
  }
}

MapHandle CurrentMap(NavContext* nav) { return nav->engine->catalog->currentMap; }

}  // namespace

bool RoutePt_Same(LonLatF a, LonLatF b) {
  // Each axis is compared on its own, and the subtraction is done in double so that it adds no
  // float rounding.
  return std::fabs(static_cast<double>(a.lon) - b.lon) < kSamePointDegrees &&
         std::fabs(static_cast<double>(a.lat) - b.lat) < kSamePointDegrees;
}

int32_t RoutePt_SetDestination(NavContext* nav, float lon, float lat, int32_t planFromCar) {
  if (Simulating(nav) || !Enter(nav, kNavBusySetDestination, kPoll100)) return 0;
  RouteRecord* r = nav->route;
  const CarRecord* car = nav->car;
  // The start moves to the car only with a valid fix, a position other than (0, 0) and a region
  // map that holds it. This comes before the MapsAgree test below, which has to see the new start
  // map.
  if (planFromCar && nav->gps->status == kFixValid && ValidPosition(car->carLon, car->carLat) &&
      (car->carLon != 0 || car->carLat != 0)) {
    const int32_t index = Region_MapAtPoint(nav, car->carLon, car->carLat);
    if (index >= 0) {
      r->planStartMapIndex = index;
      RoutePt_Store(nav, 0, car->carLon, car->carLat);
    }
  }
  // The new destination replaces the end of the last leg: with 3 legs currentLeg is 2 and point 3
  // changes. A route whose ends lie in different maps is dropped instead, and replanFlag records
  // that one was there.
  if (MapsAgree(r) || (r->legCount <= 0 && !r->replanFlag)) {
    r->currentLeg = r->legCount > 0 ? r->legCount - 1 : 0;
  } else {
    r->legCount = 0;
    r->currentLeg = 0;
    r->replanFlag = 1;
  }
  // The start of the leg, or the destination the route already has, is no
  // new destination: setting the same one twice plans nothing.
  const LonLatF dest{lon, lat};
  if (RoutePt_Same(dest, r->routePoints[r->currentLeg]) ||
      (r->legCount > 0 && RoutePt_Same(dest, r->routePoints[r->currentLeg + 1]))) {
    NavBusy_Leave(nav, kNavBusySetDestination);
    return 0;
  }
  const int32_t at = Region_MapAtPoint(nav, lon, lat);
  r->planDestMapIndex = at >= 0 ? at : nav->engine->catalog->currentIndex;
  // A route across maps is one leg from point 0 to point 1, whatever legs there were before.
  if (r->planDestMapIndex != r->planStartMapIndex) {
    r->currentLeg = 0;
    RoutePt_Store(nav, 1, lon, lat);
  }
  const int32_t next = r->currentLeg + 1;
  const LonLatF remembered = r->routePoints[next];
  RoutePt_Store(nav, next, lon, lat);
  NavRoute_PlanLeg(nav, nullptr);
  // When planning fails, a route of several legs goes back to its old leg and end point. Otherwise
  // the new destination stays stored and replanFlag marks the plan as still due.
  if (!r->currentResult) {
    if (MapsAgree(r) && r->legCount > 1) {
      r->currentResult = &r->legs[r->currentLeg];
      if (r->currentLeg > 0) RoutePt_Store(nav, next, remembered.lon, remembered.lat);
    } else {
      r->replanFlag = 1;
    }
  }
  Follow_Reset(nav);
  NavBusy_Leave(nav, kNavBusySetDestination);
  return 1;
}

int32_t RoutePt_SetStart(NavContext* nav, float lon, float lat) {
  RouteRecord* r = nav->route;
  if (Simulating(nav)) return 0;
  // A start equal to point 1 would leave leg 0 without length.
  if (r->legCount > 0 && RoutePt_Same({lon, lat}, r->routePoints[1])) return 0;
  // Unlike setting the destination, this does not wait: a busy navigator refuses the start at
  // once.
  if (!NavBusy_TryEnter(nav, kNavBusySetStart)) return 0;
  if (!MapsAgree(r) && (r->legCount > 0 || r->replanFlag)) {
    r->replanFlag = 1;
    r->legCount = 0;
    r->currentLeg = 0;
  }
  const int32_t at = Region_MapAtPoint(nav, lon, lat);
  r->planStartMapIndex = at >= 0 ? at : nav->engine->catalog->currentIndex;
  // The car is put at the chosen start as well, so code that reads the GPS record sees the same
  // place.
  nav->gps->carLon = lon;
  nav->gps->carLat = lat;
  if (!MapsAgree(r)) r->currentLeg = 0;
  RoutePt_Store(nav, 0, lon, lat);
  // With no route and none due, the start is only stored.
  if (r->legCount > 0 || r->replanFlag) {
    r->currentLeg = 0;
    NavRoute_PlanLeg(nav, nullptr);
    if (r->currentResult)
      r->legCount = std::max(r->legCount, 1);
    else if (MapsAgree(r) && r->legCount > 0)
      r->currentResult = &r->legs[r->currentLeg];
  }
  Follow_Reset(nav);
  NavBusy_Leave(nav, kNavBusySetStart);
  Invalidate(nav);
  return 1;
}

int32_t RoutePt_MoveWaypoint(NavContext* nav, float lon, float lat) {
  if (!Enter(nav, kNavBusyRoutePoint, kPoll100)) return 0;
  RouteRecord* r = nav->route;
  // A pass-through point goes before the destination of a route of one to
  // five legs: with six there is no route point left for the destination.
  const bool refused = Simulating(nav) || r->currentLeg < 0 || r->legCount < 1 ||
                       r->legCount >= kRouteLegs || r->currentLeg + 1 >= kRoutePoints ||
                       RoutePt_Same({lon, lat}, r->routePoints[r->currentLeg]) ||
                       RoutePt_Same({lon, lat}, r->routePoints[r->currentLeg + 1]);
  if (refused) {
    NavBusy_Leave(nav, kNavBusyRoutePoint);
    return 0;
  }
  int32_t result = 0;
  if (AllOnCurrentMap(nav)) {
    // Inserts a point before the destination. With 2 legs i is 1: the destination moves from point
    // 2 to 3, the new point becomes 2, leg 1 is planned to it and leg 2 from it, and the count
    // becomes 3.
    const int32_t i = r->legCount - 1;
    r->currentLeg = i;
    const LonLatF dest = r->routePoints[i + 1];
    RoutePt_Store(nav, i + 2, dest.lon, dest.lat);
    RoutePt_Store(nav, i + 1, lon, lat);
    NavRoute_PlanLeg(nav, nullptr);
    if (r->currentResult) {
      r->currentLeg = i + 1;
      NavRoute_PlanLeg(nav, nullptr);
      if (r->currentResult) {
        ++r->legCount;
      } else {
        // The second half could not be planned, so the old destination returns to point i + 1 and
        // leg i is planned to it again.
        r->currentLeg = i;
        RoutePt_Store(nav, i + 1, dest.lon, dest.lat);
        NavRoute_PlanLeg(nav, nullptr);
      }
      result = 1;
    }
    r->currentResult = &r->legs[0];
    r->currentLeg = 0;
  }
  Follow_Reset(nav);
  NavBusy_Leave(nav, kNavBusyRoutePoint);
  return result;
}

int32_t RoutePt_SetIndex(NavContext* nav, int32_t count, int32_t index, float lon, float lat) {
  RouteRecord* r = nav->route;
  // A route has one point more than it has legs, so kRouteLegs is the highest index that can be
  // stored.
  if (index > kRouteLegs || index > count) return 0;
  if (!ValidPosition(lon, lat)) {
    lon = kDefaultLon;
    lat = kDefaultLat;
  }
  // A negative index stores nothing, and a count below 1 then clears the route.
  if (index >= 0) RoutePt_Store(nav, index, lon, lat);
  if (count < 1) {
    // NavRoute_Clear fails when it cannot get the word in time, hence the repeats.
    for (int32_t attempt = 0; attempt < kClearAttempts && !NavRoute_Clear(nav); ++attempt) Sleep(kPoll30);
    return 1;
  }
  // With no route yet, a new start has nothing to plan.
  if (r->legCount <= 0 && index == 0) return 1;
  if (Simulating(nav)) return 0;
  if (index > 0 && RoutePt_Same({lon, lat}, r->routePoints[index - 1])) return 0;
  if (index >= 0 && index < r->legCount - 1 && RoutePt_Same({lon, lat}, r->routePoints[index + 1]))
    return 0;
  if (!Enter(nav, kNavBusyRoutePoint, kPoll30)) return 0;
  int32_t result = 0;
  // When the route is not wholly in the current map, the point stays stored but no leg is planned,
  // and the result is 0.
  if (AllOnCurrentMap(nav)) {
    // Point 0 (or an index below it) starts leg 0: that leg is planned.
    r->currentLeg = std::max(index - 1, 0);
    NavRoute_PlanLeg(nav, nullptr);
    result = 1;
  }
  if (index > r->legCount) r->legCount = index;
  NavBusy_Leave(nav, kNavBusyRoutePoint);
  return result;
}

// Orders the stops greedily: from each stop, the one reached in the shortest time comes next. The
// destination stays last. With 4 legs, points 1 to 3 may change places and point 4 does not; that
// takes 3 + 2 + 1 trial plans and a final one.
int32_t RoutePt_OptimiseOrder(NavContext* nav) {
  RouteRecord* r = nav->route;
  if (Simulating(nav) || !NavBusy_TryEnter(nav, kNavBusyOptimise)) return 0;
  for (int32_t i = 0; i < r->legCount - 1; ++i) {
    float best = kNoTime;
    int32_t winner = i;
    for (int32_t j = i; j < r->legCount - 1; ++j) {
      r->currentLeg = j;
      const LonLatF saved = r->routePoints[j];
      // For the trial, point j is replaced by the current stop i, so leg j runs from stop i to
      // candidate j + 1 and its result lands in slot j. The real point is put back before the next
      // trial.
      RoutePt_Store(nav, j, r->routePoints[i].lon, r->routePoints[i].lat);
      NavRoute_PlanLeg(nav, nullptr);
      RoutePt_Store(nav, j, saved.lon, saved.lat);
      // A leg without points could not be planned and cannot win; on equal times the earlier
      // candidate stays.
      const RouteResult& leg = r->legs[j];
      if (leg.pointCount > 0 && leg.time < best) {
        best = leg.time;
        winner = j;
      }
    }
    if (winner != i) {
      // The winning trial already holds leg i's route, so it is copied rather than planned again.
      // The pointers are set to slot i's own arrays, as copying them would tie two legs to one
      // buffer.
      RouteResult& to = r->legs[i];
      const RouteResult& from = r->legs[winner];
      to.straightDistance = from.straightDistance;
      to.length = from.length;
      to.time = from.time;
      to.pointCount = from.pointCount;
      to.stepCount = from.stepCount;
      to.points = r->points[i];
      to.steps = r->steps[i];
      std::memcpy(r->points[i], r->points[winner], sizeof r->points[i]);
      std::memcpy(r->steps[i], r->steps[winner], sizeof r->steps[i]);
    }
    // The winner becomes stop i + 1 and the stop it displaces takes its place, to be tried in
    // later rounds.
    const LonLatF a = r->routePoints[i + 1], b = r->routePoints[winner + 1];
    RoutePt_Store(nav, i + 1, b.lon, b.lat);
    RoutePt_Store(nav, winner + 1, a.lon, a.lat);
  }
  // The trials stop short of the last leg, whose start may have changed, so it is planned here.
  r->currentLeg = std::max(r->legCount - 1, 0);
  NavRoute_PlanLeg(nav, nullptr);
  NavBusy_Leave(nav, kNavBusyOptimise);
  return 1;
}

int32_t NavRoute_FitView(NavContext* nav, const RECT* rect) {
  RouteRecord* r = nav->route;
  NavViewState* v = nav->view;
  if (r->legCount <= 0 || r->legs[0].pointCount < 2) return 0;
  const RECT box = rect ? *rect : v->fitRect;
  const float w = static_cast<float>(box.right - box.left), h = static_cast<float>(box.bottom - box.top);
  MapHandle handle = CurrentMap(nav);
  MapContext* map = MapHandle_Context(handle);
  // An empty rectangle has nothing to fit into: the view is left alone.
  if (!(w > 0) || !(h > 0) || !map) return 0;
  if (!Enter(nav, kNavBusyFitRoute, kPoll100)) return 0;
  // NavRoute_UpdateBounds works only when the bounds are marked dirty; this forces fresh ones.
  r->boundsDirty = 1;
  NavRoute_UpdateBounds(nav);
  float minX = r->bounds[0], minY = r->bounds[1];
  float spanX = r->bounds[2] - minX, spanY = r->bounds[3] - minY;
  const float least = Geo_MetresToUnits(map, kMinFitSpanMetres);
  // A very short route is widened evenly on both sides: a span of 100 with a least of 400 moves
  // minX back by 150.
  if (spanX < least) {
    minX -= (least - spanX) / 2;
    spanX = least;
  }
  if (spanY < least) {
    minY -= (least - spanY) / 2;
    spanY = least;
  }
  // The centre is the map point that falls under the view's anchor, not the middle of the route.
  // An anchor a quarter of the way across the box gives minX plus a quarter of spanX; y is
  // measured from the bottom because map y grows upwards.
  const float cx = minX + spanX * static_cast<float>(v->anchor.x - box.left) / w;
  const float cy = minY + spanY * static_cast<float>(box.bottom - v->anchor.y) / h;
  NavView_StoreCentreUnits(v, cx, cy);
  kit::PointF ll{};
  if (Geo_MapToLonLat(&ll, map, cx, cy)) {
    NavView_StoreCentre(v, ll.x, ll.y);
  }
  // The axis that needs more units per pixel decides. When it is the height, the width follows
  // from the box's shape: a spanY of 1000 in a box of 800 x 400 gives 2000 units.
  if (spanX / w > spanY / h) {
    v->visibleWidthUnits = spanX;
    v->visibleWidthDeg = Geo_UnitsToMetres(map, spanX) * (1.0f / kWidthMetresPerDegree);
  } else {
    v->visibleHeight = spanY;
    const float degrees = Geo_UnitsToMetres(map, spanY) * (1.0f / kWidthMetresPerDegree);
    v->visibleWidthUnits = (1.0f / h) * w * spanY;
    v->visibleWidthDeg = (1.0f / h) * w * degrees;
  }
  const ViewParams applied = v->mainView ? MapView_AppliedCopy(v->mainView) : ViewParams{};
  if (v->mainView && applied.viewWidth > 0) {
    // The visible width is scaled up to the whole buffer: a buffer of 1200 pixels for a view of
    // 800 widens it by 1.5. The test above keeps a zero view width out of the division.
    const float widen = static_cast<float>(applied.bufferWidth) / applied.viewWidth;
    v->visibleWidthUnits *= widen;
    v->visibleWidthDeg *= widen;
  }
  v->visibleWidthUnits *= kFitMargin;
  v->visibleWidthDeg *= kFitMargin;
  RotateToBase(v);
  Invalidate(nav);
  NavBusy_Leave(nav, kNavBusyFitRoute);
  return 1;
}

int32_t NavRoute_Clear(NavContext* nav) {
  // Nothing of the route is written before the word is held.
  if (!Enter(nav, kNavBusyClearRoute, kPoll50)) return 0;
  RouteRecord* r = nav->route;
  const GpsRecord* gps = nav->gps;
  // With a valid fix in a known map, the car's position becomes the start of the next route.
  if (gps->status == kFixValid) {
    const int32_t index = MapAt(nav, gps->carLon, gps->carLat);
    if (index >= 0) {
      RoutePt_Store(nav, 0, gps->carLon, gps->carLat);
      r->planStartMapIndex = index;
    }
  }
  // The simulation is ended before the route it drives along is emptied, and its state is set to
  // off even when no stop service is installed.
  if (Simulating(nav)) {
    if (auto stop = NavServices_Get()->simStop) stop(nav);
    std::atomic_ref<int32_t>(nav->settings->simulation).store(kSimOff);
  }
  // Emptying the route means setting the count to 0; the leg buffers and the points after the
  // start keep their contents.
  r->legCount = 0;
  r->currentResult = nullptr;
  r->replanFlag = 0;
  RotateToBase(nav->view);
  Nav_SelectLeg(nav, nullptr);
  ResetManeuvers(nav);
  Invalidate(nav);
  NavBusy_Leave(nav, kNavBusyClearRoute);
  return 1;
}

int32_t NavRoute_Simulate(NavContext* nav, int32_t on) {
  const NavServices* s = NavServices_Get();
  const RouteRecord* r = nav->route;
  // Starting needs a first leg of at least two points. Without one, a request to start takes the
  // stop path below and returns 1.
  if (on && r->legCount >= 1 && r->legs[0].pointCount > 1) return s->simStart ? s->simStart(nav) : 0;
  if (s->simStop) s->simStop(nav);
  std::atomic_ref<int32_t>(nav->settings->simulation).store(kSimOff);
  Invalidate(nav);
  return 1;
}

// Returns the route type, or -1 when it was refused: the same job is already running, a simulation
// is on or the word was not free in time.
int32_t NavRoute_PlanAllLegs(NavContext* nav) {
  RouteRecord* r = nav->route;
  if (NavBusy_Read(nav) == kNavBusyPlanAll || Simulating(nav)) return -1;
  if (!Enter(nav, kNavBusyPlanAll, kPoll100)) return -1;
  if (MapsAgree(r)) {
    for (int32_t leg = 0; leg < r->legCount && leg < kRouteLegs; ++leg) {
      r->currentLeg = leg;
      NavRoute_PlanLeg(nav, nullptr);
    }
  } else {
    // A route across maps is planned as a whole by one call.
    NavRoute_PlanLeg(nav, nullptr);
  }
  // With no legs the loop plans nothing, yet the shell still receives an end event.
  if (r->legCount <= 0) Nav_PostEvent(nav, NAVEV_PLAN_END, 0, 0);
  NavBusy_Leave(nav, kNavBusyPlanAll);
  return r->routeType;
}

RoadMatch* Nav_MatchPoint(NavContext* nav, MapView* view, float x, float y, float distance,
                          float speed, int32_t* count) {
  // A follow step in progress returns null at once; other work is waited for within Enter's limit.
  if (NavBusy_Read(nav) == kNavBusyFollow || !Enter(nav, kNavBusyFollow, kPoll30)) return nullptr;
  RoadMatch* m = Follow_MatchRoads(nav, view, x, y, distance, speed, nav->gps->course, count);
  // The caller receives the same pointer that is kept here, not a copy.
  nav->heldMatch = m;
  NavBusy_Leave(nav, kNavBusyFollow);
  return m;
}

RoadMatch* Nav_MatchGps(NavContext* nav, MapView* view, int32_t* count) {
  if (!Enter(nav, kNavBusyFollow, kPoll30)) return nullptr;
  GpsRecord* gps = nav->gps;
  MapPointF p = nav->view->carPoint;
  kit::PointF at{};
  // Without a map, or when the conversion fails, the last car point is used again.
  if (MapContext* map = MapHandle_Context(CurrentMap(nav));
      map && Geo_ToMapUnits(&at, map, gps->carLon, gps->carLat))
    p = at;
  // The view, the guide panel and the GPS record each hold the car's map point and are updated
  // together under the word.
  nav->view->carPoint = p;
  nav->guidePanel->carPoint = p;
  gps->carX = p.x;
  gps->carY = p.y;
  // The word must be free before Nav_MatchPoint runs, since that returns null while it reads
  // kNavBusyFollow.
  NavBusy_Leave(nav, kNavBusyFollow);
  return Nav_MatchPoint(nav, view, p.x, p.y, nav->route->matchDistance,
                        static_cast<float>(gps->speed), count);
}

int32_t Nav_HoldMatch(NavContext* nav, RoadMatch* match) {
  if (!Enter(nav, kNavBusyFollow, kPoll30)) return 0;
  Match_SetHeld(nav->engine, match);
  NavBusy_Leave(nav, kNavBusyFollow);
  return 1;
}

int32_t Nav_ReplanFromMatch(NavContext* nav, RoadMatch* match) {
  RouteRecord* r = nav->route;
  if (NavBusy_Read(nav) == kNavBusyFollow || r->legCount <= 0 || !r->currentResult ||
      r->currentResult->pointCount < 2 || !match)
    return 0;
  if (!Enter(nav, kNavBusyFollow, kPoll30)) return 0;
  kit::PointF ll{};
  // The foot is in the units of the map the match was made in, which may differ from the current
  // map. The car is moved onto the road before the plan starts.
  if (MapContext* map = MapHandle_Context(match->matchMap);
      map && Geo_MapToLonLat(&ll, map, match->footX, match->footY)) {
    nav->gps->carLon = ll.x;
    nav->gps->carLat = ll.y;
  }
  // replanFlag is cleared only when the new plan succeeded; the result of 1 says that the attempt
  // was made.
  if (Follow_ReplanFromMatch(nav, match)) r->replanFlag = 0;
  NavBusy_Leave(nav, kNavBusyFollow);
  return 1;
}

// A result of 0 can also mean that the word was not free in time.
int32_t Nav_MatchDetails(NavContext* nav, RoadMatch* match) {
  if (!Enter(nav, kNavBusyFollow, kPoll30)) return 0;
  const int32_t result = Match_RoadDetails(CurrentMap(nav), match);
  NavBusy_Leave(nav, kNavBusyFollow);
  return result;
}
