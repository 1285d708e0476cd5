// The maneuvers of planned routes read through the guided map's services:
// the junction cache's arms (with the map's roundabout marks) give a ring's
// exit count and a fork's side, as in the navigator's own guidance.
#include "core/nav/guide_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guide/maneuver.h"
#include "core/map/map_table.h"
#include "core/nav/route_guidance.h"
#include "core/route/route_plan.h"
#include "tests/core/nav/nav_map_support.h"
#include "tests/core/route/route_test_support.h"
#include "tools/lib/map_layer_plan.h"

namespace {

// A one-way ring (counter-clockwise) that only the map's roundabout mark
// tells from a street: its name and class say nothing. West Rd comes in at
// its west node; South Rd, East Rd and North Rd leave at the others, in
// that order round the ring.
routetest::HandPackage MarkedRing() {
  routetest::HandMap h;
  h.tiles = {{0, 0, 4000, 4000}};
  routetest::HandRoad ring{"Ring", {{1000, 2000}, {1050, 1950}, {1100, 2000}, {1050, 2050}, {1000, 2000}},
                           {2, 3, 4, 5, 2}, true};
  ring.flags = tools::kRoadRoundabout | tools::kRoadOneWay;
  h.roads = {{"West Rd", {{0, 2000}, {1000, 2000}}, {1, 2}},
             ring,
             {"South Rd", {{1050, 1950}, {1050, 950}}, {3, 6}},
             {"East Rd", {{1100, 2000}, {2100, 2000}}, {4, 7}},
             {"North Rd", {{1050, 2050}, {1050, 3050}}, {5, 8}}};
  return routetest::MakeHandPackage(h);
}

// Main St north into a fork: Left Rd 20 degrees to the left, Right Rd 20
// degrees to the right.
routetest::HandPackage Fork() {
  routetest::HandMap h;
  h.tiles = {{0, 0, 4000, 4000}};
  h.roads = {{"Main St", {{1500, 500}, {1500, 1500}}, {1, 2}},
             {"Left Rd", {{1500, 1500}, {1158, 2440}}, {2, 3}},
             {"Right Rd", {{1500, 1500}, {1842, 2440}}, {2, 4}}};
  return routetest::MakeHandPackage(h);
}

// The maneuvers of the route from `from` to `to` as the guidance fills
// them, from its first step on.
struct Guided {
  bool planned = false;
  ManeuverEntry e[guide::kManeuvers]{};
};
Guided GuideAlong(routetest::RouteFixture& f, MapPointF from, MapPointF to, bool withCache = true) {
  Guided g;
  routetest::Leg leg;
  g.planned = f.Plan(from, to, 1, &leg) != nullptr;
  if (!g.planned) return g;
  GuideMap where{f.handle(), nullptr, nullptr};
  guide::ManeuverRoute r{};
  r.leg = &leg.result;
  r.metresPerUnit = 1.0f;
  r.services = GuideMap_Services(&where);
  if (!withCache) r.services.junction = nullptr;
  int32_t next = -1;
  guide::Maneuver_StepInfo(r, 0, &next, 0, g.e, nullptr);
  return g;
}

TEST(GuidedRing, TheExitTakenIsCountedOnARingOnlyTheMapMarks) {
  const routetest::HandPackage hand = MarkedRing();
  routetest::RouteFixture f(hand.package);
  MapEngine_ActivateMap(f.engine(), f.handle());
  struct Case {
    const char* road;
    MapPointF to;
    int32_t exit;
  };
  const Case cases[] = {
      {"South Rd", {1050, 1150}, 1},
      {"East Rd", {1900, 2000}, 2},
      {"North Rd", {1050, 2850}, 3},
  };
  for (const Case& c : cases) {
    const Guided g = GuideAlong(f, {200, 2000}, c.to);
    ASSERT_TRUE(g.planned) << c.road;
    EXPECT_EQ(g.e[0].roadKind, 9) << c.road << ": into the ring";
    EXPECT_EQ(g.e[1].roadKind, -9) << c.road << ": out of it";
    EXPECT_STREQ(g.e[1].roadName, c.road);
    EXPECT_EQ(g.e[1].turnClass, c.exit) << c.road << ": the exit taken";
  }
}

TEST(GuidedRing, TheNavigatorsGuidanceSaysWhichExit) {
  const routetest::HandPackage hand = MarkedRing();
  navmap::NavOnMap f(hand.package);
  ASSERT_NE(f.nav(), nullptr);
  MapEngine_ActivateMap(f.engine(), f.handle());
  routetest::Leg leg;
  ASSERT_NE(Route_PlanInMap(0, nullptr, f.handle(), 0, f.handle(), 200, 2000, 1050, 2850, 1, nullptr,
                            nullptr, &leg.result),
            nullptr);
  RouteRecord* r = f.route();
  r->legs[0] = leg.result;
  r->legCount = 1;
  r->currentLeg = 0;
  r->currentResult = &r->legs[0];
  Guidance_FillManeuvers(f.nav(), 0);
  const ManeuverEntry* e = f.nav()->maneuvers;
  EXPECT_EQ(e[0].roadKind, 9);
  EXPECT_EQ(e[1].roadKind, -9);
  EXPECT_EQ(e[1].turnClass, 3) << "North Rd is the third exit";
  r->currentResult = nullptr;
  r->legCount = 0;
}

TEST(GuidedFork, AForkIsKeptToTheSideOfTheBranchTaken) {
  const routetest::HandPackage hand = Fork();
  routetest::RouteFixture f(hand.package);
  MapEngine_ActivateMap(f.engine(), f.handle());
  struct Case {
    const char* road;
    MapPointF to;
    bool withCache;
    int32_t turnClass;
  };
  const Case cases[] = {
      {"Right Rd", {1808, 2346}, true, guide::kKeepRight},
      {"Left Rd", {1192, 2346}, true, guide::kKeepLeft},
      // The route's polyline alone sees a bend of 20 degrees: straight on.
      {"Right Rd", {1808, 2346}, false, guide::kTurnStraight},
  };
  for (const Case& c : cases) {
    const Guided g = GuideAlong(f, {1500, 600}, c.to, c.withCache);
    ASSERT_TRUE(g.planned) << c.road;
    ASSERT_EQ(g.e[0].valid, 1) << c.road;
    EXPECT_EQ(g.e[0].turnClass, c.turnClass) << c.road << (c.withCache ? "" : " without the cache");
    EXPECT_STREQ(g.e[0].roadName, c.road);
  }
}

}  // namespace
