#include "core/nav/route_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/nav/nav_busy.h"
#include "core/nav/nav_services.h"
#include "core/nav/route_point.h"
#include "platform/platform.h"
#include "tests/core/nav/nav_map_support.h"

namespace {

using navmap::NavOnMap;

const tools::MapPackage& Grid() { return routetest::Grid16().package; }

MapPointF At(double c, double r) { return routetest::Grid16At(c, r); }

// A route of `legs` legs along row 3, planned by the scripted planner.
void Legs(NavOnMap& f, int32_t legs) {
  for (int32_t i = 0; i <= legs; ++i) RoutePt_Store(f.nav(), i, At(1 + i, 3).x, At(1 + i, 3).y);
  RouteRecord* r = f.route();
  r->legCount = legs;
  r->currentLeg = legs > 0 ? legs - 1 : 0;
  for (int32_t i = 0; i < kRouteLegs; ++i) {
    r->legs[i].points = r->points[i];
    r->legs[i].steps = r->steps[i];
    r->legs[i].pointCount = i < legs ? 2 : 0;
  }
  r->currentResult = legs > 0 ? &r->legs[0] : nullptr;
}

// A pass-through point goes before the destination of a route of one to
// five legs; with none there is no destination to go before, and with six
// the destination would be written past the seventh route point.
TEST(MoveWaypoint, IsRefusedBelowOneLegAndAtSix) {
  struct Case {
    int32_t legs;
    int32_t result;
    int32_t legsAfter;
  };
  const Case cases[] = {{0, 0, 0}, {1, 1, 2}, {5, 1, 6}, {6, 0, 6}};
  for (const Case& c : cases) {
    NavOnMap f(Grid());
    Legs(f, c.legs);
    f.UseScriptedPlanner({true, true});
    LonLatF saved[kRoutePoints];
    std::memcpy(saved, f.route()->routePoints, sizeof saved);
    const MapPointF p = At(3.5, 6);
    EXPECT_EQ(RoutePt_MoveWaypoint(f.nav(), p.x, p.y), c.result) << c.legs;
    EXPECT_EQ(f.route()->legCount, c.legsAfter) << c.legs;
    if (!c.result) {
      EXPECT_EQ(std::memcmp(saved, f.route()->routePoints, sizeof saved), 0) << c.legs;
    } else {
      EXPECT_EQ(f.route()->routePoints[c.legs].lon, p.x);
      EXPECT_EQ(f.route()->routePoints[c.legs + 1].lon, saved[c.legs].lon) << "the destination moved on";
    }
    EXPECT_EQ(f.nav()->busy, -kNavBusyRoutePoint) << "the word is given back";
  }
}

TEST(SetRoutePoint, IndexesAndCountsAsTheTableSays) {
  struct Case {
    int32_t legs;
    int32_t count, index;
    float lon, lat;
    int32_t result;
    int32_t plannedLeg;  // -1: nothing planned
  };
  const MapPointF p = At(4, 8);
  const Case cases[] = {
      {2, 7, 7, p.x, p.y, 0, -1},     // index 7: no such route point
      {2, 1, 2, p.x, p.y, 0, -1},     // index above the count
      {2, 3, 0, p.x, p.y, 1, 0},      // point 0 plans leg 0, not leg -1
      {2, 3, -1, p.x, p.y, 1, 0},     // a negative index too
      {2, 3, 2, p.x, p.y, 1, 1},
      {0, 1, 0, p.x, p.y, 1, -1},     // no legs: only stored
  };
  for (const Case& c : cases) {
    NavOnMap f(Grid());
    Legs(f, c.legs);
    f.UseScriptedPlanner({true});
    EXPECT_EQ(RoutePt_SetIndex(f.nav(), c.count, c.index, c.lon, c.lat), c.result) << c.index;
    if (c.plannedLeg < 0) {
      EXPECT_TRUE(f.calls.empty()) << c.index;
    } else {
      ASSERT_EQ(f.calls.size(), 1u) << c.index;
      EXPECT_EQ(f.calls[0].leg, c.plannedLeg);
    }
  }
}

TEST(SetRoutePoint, AnInvalidPositionIsStoredAsTheDefaultAndCountZeroClears) {
  NavOnMap f(Grid());
  Legs(f, 2);
  f.UseScriptedPlanner({true});
  RoutePt_SetIndex(f.nav(), 3, 1, 10, 95);
  EXPECT_EQ(f.route()->routePoints[1].lon, kDefaultLon);
  EXPECT_EQ(f.route()->routePoints[1].lat, kDefaultLat);
  EXPECT_EQ(RoutePt_SetIndex(f.nav(), 0, 0, 1, 1), 1);
  EXPECT_EQ(f.route()->legCount, 0);
  EXPECT_EQ(f.route()->currentResult, nullptr);
}

TEST(SetDestination, TheSamePointTwicePlansOnce) {
  NavOnMap f(Grid());
  Legs(f, 0);
  f.UseScriptedPlanner({true, true});
  const MapPointF d = At(9, 3);
  EXPECT_EQ(RoutePt_SetDestination(f.nav(), d.x, d.y, 0), 1);
  EXPECT_EQ(f.calls.size(), 1u);
  EXPECT_EQ(f.route()->legCount, 1);
  EXPECT_EQ(f.route()->routePoints[1].lon, d.x);
  EXPECT_EQ(RoutePt_SetDestination(f.nav(), d.x, d.y, 0), 0);
  EXPECT_EQ(f.calls.size(), 1u);
}

TEST(FitView, AnEmptyRectangleOrAOnePointRouteFitsNothing) {
  NavOnMap f(Grid());
  Legs(f, 1);
  NavViewState* v = f.nav()->view;
  v->visibleWidthUnits = 123;
  const RECT empty{10, 10, 10, 200};
  EXPECT_EQ(NavRoute_FitView(f.nav(), &empty), 0);
  const RECT flat{0, 50, 400, 50};
  EXPECT_EQ(NavRoute_FitView(f.nav(), &flat), 0);
  EXPECT_EQ(v->visibleWidthUnits, 123);
  f.route()->legs[0].pointCount = 1;
  const RECT screen{0, 0, 400, 300};
  EXPECT_EQ(NavRoute_FitView(f.nav(), &screen), 0);
}

// A straight east-west route has no height: the fit keeps a minimum span
// and the view never gets a width of 0 or a centre that is not a number.
TEST(FitView, AStraightRouteKeepsAMinimumSpan) {
  NavOnMap f(Grid());
  Legs(f, 1);
  RouteRecord* r = f.route();
  r->legs[0].points[0] = At(2, 3);
  r->legs[0].points[1] = At(2, 3);
  NavViewState* v = f.nav()->view;
  v->anchor = {200, 150};
  const RECT screen{0, 0, 400, 300};
  ASSERT_EQ(NavRoute_FitView(f.nav(), &screen), 1);
  EXPECT_GT(v->visibleWidthUnits, 0);
  EXPECT_TRUE(std::isfinite(v->centreX));
  EXPECT_NEAR(v->centreX, At(2, 3).x, 1);
  EXPECT_NEAR(v->centreY, At(2, 3).y, 1);
  EXPECT_EQ(f.nav()->busy, -kNavBusyFitRoute);
}

// NavRoute_Clear writes the car as route point 0 only once it holds the word:
// while another operation holds it nothing of the route changes.
TEST(ClearRoute, WritesNothingBeforeItHoldsTheWord) {
  NavOnMap f(Grid());
  Legs(f, 2);
  const NavServices saved = *NavServices_Get();
  NavServices services = saved;
  services.regionFindByPoint = [](NavContext*, float, float) { return 0; };
  NavServices_Install(&services);
  GpsRecord* g = f.nav()->gps;
  g->carLon = At(8, 8).x;
  g->carLat = At(8, 8).y;
  const LonLatF start = f.route()->routePoints[0];
  f.nav()->busy = kNavBusyOptimise;
  Platform_UseVirtualClock(TRUE);
  EXPECT_EQ(NavRoute_Clear(f.nav()), 0);
  Platform_UseRealClock();
  EXPECT_EQ(f.route()->routePoints[0].lon, start.lon);
  EXPECT_EQ(f.route()->legCount, 2);
  f.nav()->busy = -kNavBusyOptimise;
  EXPECT_EQ(NavRoute_Clear(f.nav()), 1);
  EXPECT_EQ(f.route()->routePoints[0].lon, g->carLon);
  EXPECT_EQ(f.route()->legCount, 0);
  EXPECT_EQ(f.nav()->maneuvers[0].valid, -1);
  NavServices_Install(&saved);
}

TEST(Simulate, RefusesEveryEditWhileTheDriveRuns) {
  NavOnMap f(Grid());
  Legs(f, 1);
  f.UseScriptedPlanner({true});
  f.nav()->settings->simulation = 1;
  const MapPointF p = At(5, 5);
  EXPECT_EQ(RoutePt_SetDestination(f.nav(), p.x, p.y, 0), 0);
  EXPECT_EQ(RoutePt_SetStart(f.nav(), p.x, p.y), 0);
  EXPECT_EQ(RoutePt_MoveWaypoint(f.nav(), p.x, p.y), 0);
  EXPECT_EQ(RoutePt_OptimiseOrder(f.nav()), 0);
  EXPECT_EQ(NavRoute_PlanAllLegs(f.nav()), -1);
  EXPECT_TRUE(f.calls.empty());
  EXPECT_EQ(NavRoute_Simulate(f.nav(), 0), 1);
  EXPECT_EQ(f.nav()->settings->simulation, 0);
}

}  // namespace
