#include "core/nav/follow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/map/map_geo.h"
#include "core/guide/voice_player.h"
#include "core/nav/gps_fix.h"
#include "core/nav/nav_busy.h"
#include "core/nav/route_edit.h"
#include "core/nav/route_guidance.h"
#include "core/nav/route_point.h"
#include "core/nav/simulation.h"
#include "core/route/cross_map_state.h"
#include "core/route/road_match.h"
#include "tests/core/nav/nav_map_support.h"

namespace {

using navmap::NavOnMap;

constexpr float kPi = 3.14159265f;
constexpr float kEast = kPi / 2;
constexpr float kWest = 3 * kPi / 2;
constexpr float kNorth = 0;

// A straight street along y = 1500 from x = 500 to 2500.
routetest::HandPackage Street() {
  routetest::HandMap h;
  h.tiles = {{0, 0, 3000, 3000}};
  h.roads = {{"West St", {{500, 1500}, {1500, 1500}}, {1, 9}},
             {"East St", {{1500, 1500}, {2500, 1500}}, {9, 2}}};
  return routetest::MakeHandPackage(h);
}

// A route along the street: points every 200 units, steps beginning at
// points 0, 3 and 6 and an arrival step at point 10.
struct HandRoute {
  explicit HandRoute(NavOnMap& f) {
    RouteRecord* r = f.route();
    RouteResult& leg = r->legs[0];
    leg.points = r->points[0];
    leg.steps = r->steps[0];
    for (int32_t i = 0; i <= 10; ++i) leg.points[i] = {500.0f + 200 * i, 1500};
    leg.pointCount = 11;
    const int32_t firsts[] = {0, 3, 6, 10};
    for (int32_t k = 0; k < 4; ++k) {
      std::memset(&leg.steps[k], 0, sizeof leg.steps[k]);
      leg.steps[k].firstPoint = firsts[k];
      leg.steps[k].roadClass = 201;
    }
    leg.stepCount = 4;
    leg.length = 2000;
    r->legCount = 1;
    r->currentLeg = 0;
    r->currentResult = &leg;
  }
};

float Units(NavOnMap& f, float metres) { return Geo_MetresToUnits(f.map(), metres); }

int32_t Match(NavOnMap& f, float x, float y, float speed, float course, float* best,
              MapPointF* snapped = nullptr) {
  f.nav()->gps->speed = static_cast<int16_t>(speed);
  f.nav()->gps->course = course;
  MapPointF s{};
  return Follow_MatchRoute(f.nav(), best, x, y, snapped ? snapped : &s);
}

TEST(FollowRoute, AFixNinetySevenMetresAwayIsAMissButNinetySixIsNot) {
  NavOnMap f(Street().package);
  HandRoute route(f);
  FollowState* s = Follow_Of(f.nav());
  float best = 0;
  EXPECT_EQ(Match(f, 1100, 1500 + Units(f, 95.9f), 40, kEast, &best), -1);
  EXPECT_EQ(s->missCount, -1) << "not counted";
  ASSERT_EQ(f.Count(NAVEV_OFF_ROUTE), 1);
  EXPECT_EQ(f.events.back().b, -1);
  EXPECT_EQ(Match(f, 1100, 1500 + Units(f, 97), 40, kEast, &best), -1);
  EXPECT_EQ(s->missCount, 0);
  EXPECT_EQ(f.events.back().code, NAVEV_OFF_ROUTE);
  EXPECT_EQ(f.events.back().a, 97);
  EXPECT_EQ(f.events.back().b, 0);
  EXPECT_EQ(Match(f, 1150, 1500 + Units(f, 10), 40, kEast, &best), 3) << "back on the route";
  EXPECT_EQ(s->missCount, -1);
  EXPECT_EQ(s->onRoute, 1);
}

TEST(FollowRoute, SlowCarsNearTheRouteAreNotCountedAsMisses) {
  struct Case {
    float speed;
    float metresOff;
    float course;
    int32_t missCount;
  };
  const Case cases[] = {
      {15, 200, kEast, -1},  // below 16 km/h nothing is counted
      {20, 10, kWest, -1},   // on the route the wrong way at 20 km/h: near, not counted
      {20, 97, kEast, 0},    // at 20 km/h a miss 97 m away counts
      {40, 10, kWest, 0},    // the wrong way at 40 km/h counts
  };
  for (const Case& c : cases) {
    NavOnMap f(Street().package);
    HandRoute route(f);
    float best = 0;
    EXPECT_EQ(Match(f, 1100, 1500 + Units(f, c.metresOff), c.speed, c.course, &best), -1);
    EXPECT_EQ(Follow_Of(f.nav())->missCount, c.missCount) << c.speed << " " << c.metresOff;
  }
}

TEST(FollowRoute, TheFifthCountedMissDropsTheRouteForANewPlan) {
  NavOnMap f(Street().package);
  HandRoute route(f);
  float best = 0;
  for (int32_t miss = 0; miss < 4; ++miss) Match(f, 1100, 1800, 50, kEast, &best);
  EXPECT_EQ(f.events.back().b, 3);
  EXPECT_EQ(f.route()->currentResult->pointCount, 11) << "the fourth keeps the route";
  EXPECT_EQ(f.route()->replanFlag, 0);
  Match(f, 1100, 1800, 50, kEast, &best);
  EXPECT_EQ(f.events.back().code, NAVEV_OFF_ROUTE);
  EXPECT_EQ(f.events.back().b, 4);
  EXPECT_EQ(f.route()->currentResult->pointCount, 0);
  EXPECT_EQ(f.route()->currentResult->length, -1.0f);
  EXPECT_EQ(f.route()->replanFlag, 1);
}

TEST(FollowRoute, ASegmentFarOffTheCourseIsNeverTheResult) {
  NavOnMap f(Street().package);
  HandRoute route(f);
  float best = 0;
  EXPECT_EQ(Match(f, 1150, 1501, 60, kNorth, &best), -1);
  EXPECT_EQ(Match(f, 1150, 1501, 60, kEast + 0.7f, &best), 3) << "40 degrees off still matches";
}

TEST(FollowRoute, ReachingTheLastPointGivesDistanceZero) {
  NavOnMap f(Street().package);
  HandRoute route(f);
  float best = -1;
  MapPointF snapped{};
  EXPECT_EQ(Match(f, 2499, 1501, 30, kEast, &best, &snapped), 9);
  EXPECT_EQ(best, 0);
  EXPECT_EQ(snapped.x, 2500);
  EXPECT_EQ(snapped.y, 1500);
}

TEST(FollowRoute, TheStepAdvancesWithTheCarAndIsReportedOnce) {
  NavOnMap f(Street().package);
  HandRoute route(f);
  struct Case {
    float x;
    int32_t step;
    size_t stepEvents;
  };
  const Case cases[] = {
      {700, 0, 1},    // before the first step's last point: step 0, posted once
      {800, 0, 1},    // the same step: nothing new
      {1300, 1, 2},   // segment 4: step 1
      {1350, 1, 2},   // the same step: nothing new
      {1900, 2, 3},   // segment 7: step 2
  };
  for (const Case& c : cases) {
    f.Fix(c.x, 1503, 50, kEast);
    EXPECT_EQ(f.route()->currentStep, c.step) << c.x;
    EXPECT_EQ(static_cast<size_t>(f.Count(NAVEV_STEP_CHANGED)), c.stepEvents) << c.x;
  }
  EXPECT_EQ(f.events.back().code, NAVEV_STEP_CHANGED);
  EXPECT_EQ(f.events.back().a, 2);
  EXPECT_EQ(f.nav()->view->carPoint.y, 1500) << "snapped to the route";
}

// A street 2000 units east, then a left turn north for 1000 units.
routetest::HandPackage LeftTurn() {
  routetest::HandMap h;
  h.tiles = {{0, 0, 3000, 3000}};
  h.roads = {{"Long St", {{500, 1500}, {2500, 1500}}, {1, 9}},
             {"North St", {{2500, 1500}, {2500, 2500}}, {9, 2}}};
  return routetest::MakeHandPackage(h);
}

// One step of a hand-made leg: where it begins, its road, its length in map
// units and its speed in km/h.
struct HandStep {
  int32_t firstPoint;
  const char* name;
  float length;
  float speed;
};

// The current leg: these points and steps (the last one the arrival step),
// its length and time summed over the steps.
void HandLeg(NavOnMap& f, const std::vector<MapPointF>& points, const std::vector<HandStep>& steps) {
  RouteRecord* r = f.route();
  RouteResult& leg = r->legs[0];
  leg.points = r->points[0];
  leg.steps = r->steps[0];
  std::copy(points.begin(), points.end(), leg.points);
  leg.pointCount = static_cast<int32_t>(points.size());
  float units = 0, hours = 0;
  for (size_t k = 0; k < steps.size(); ++k) {
    const HandStep& h = steps[k];
    RouteStep& step = leg.steps[k];
    std::memset(&step, 0, sizeof step);
    step.firstPoint = h.firstPoint;
    step.length = h.length;
    step.speed = h.speed;
    step.time = h.speed > 0 ? h.length / h.speed : 0;
    step.roadClass = 201;
    std::snprintf(step.roadName, sizeof step.roadName, "%s", h.name);
    units += h.length;
    if (h.speed > 0) hours += Geo_UnitsToMetres(f.map(), h.length) / h.speed * 0.001f;
  }
  leg.stepCount = static_cast<int32_t>(steps.size());
  leg.length = Geo_UnitsToMetres(f.map(), units);
  leg.time = hours;
  r->legCount = 1;
  r->currentLeg = 0;
  r->currentResult = &leg;
}

// The route along it: points every 100 units, step 0 along Long St up to
// the corner (point 20), step 1 up North St, the arrival step at point 30.
void LeftTurnRoute(NavOnMap& f) {
  std::vector<MapPointF> points;
  for (int32_t i = 0; i <= 20; ++i) points.push_back({500.0f + 100 * i, 1500});
  for (int32_t i = 21; i <= 30; ++i) points.push_back({2500, 1500.0f + 100 * (i - 20)});
  HandLeg(f, points, {{0, "Long St", 2000, 50}, {20, "North St", 1000, 30}, {30, "", 0, 0}});
}

// The guidance as the composition root wires it to the follower.
void GuideTheFollower() {
  NavServices guided = *NavServices_Get();
  guided.maneuverFill = Guidance_FillManeuvers;
  guided.guideUpdate = Guidance_Update;
  guided.announceReset = Guidance_ResetAnnouncements;
  NavServices_Install(&guided);
}

TEST(FollowRoute, TheFirstStepsTurnIsAnnouncedFarMiddleAndNearBeforeTheCarReachesIt) {
  NavOnMap f(LeftTurn().package);
  ASSERT_NE(f.nav(), nullptr);
  LeftTurnRoute(f);
  GuideTheFollower();
  const auto* voice = static_cast<const guide::VoicePlayer*>(f.nav()->voice);
  ASSERT_NE(voice, nullptr);
  struct Said {
    int32_t stage;       // the voice's stage once said
    float toManeuver;    // metres
  };
  std::vector<Said> said;
  size_t seen = 0;
  // 50 km/h along Long St, a fix every 20 units up to the corner.
  for (float x = 520; x < 2500; x += 20) {
    f.Fix(x, 1502, 50, kEast);
    ASSERT_EQ(f.route()->currentStep, 0) << x;
    for (; seen < f.events.size(); ++seen)
      if (f.events[seen].code == NAVEV_ANNOUNCE)
        said.push_back({voice->announceStage, f.route()->nextManeuverDistance});
  }
  EXPECT_EQ(f.nav()->maneuvers[0].routeStep, 0) << "the first maneuver ends step 0";
  EXPECT_EQ(f.nav()->maneuvers[0].valid, 1) << "a maneuver";
  // Far, middle, near: three prompts, each nearer the corner than the one
  // before; the stage after each is 3, 2, then -1 (the near one said, the
  // maneuver is done with).
  ASSERT_EQ(said.size(), 3u);
  const int32_t stages[] = {3, 2, -1};
  for (size_t i = 0; i < said.size(); ++i) {
    EXPECT_EQ(said[i].stage, stages[i]) << i;
    if (i) {
      EXPECT_LT(said[i].toManeuver, said[i - 1].toManeuver) << i;
    }
  }
  EXPECT_GT(said[0].toManeuver, Geo_UnitsToMetres(f.map(), 100)) << "said well before the corner";
}

// Long St east, a left turn into the short North St and, 150 units on, a
// right turn into East St.
routetest::HandPackage LeftThenRight() {
  routetest::HandMap h;
  h.tiles = {{0, 0, 4000, 3000}};
  h.roads = {{"Long St", {{500, 1500}, {2500, 1500}}, {1, 9}},
             {"North St", {{2500, 1500}, {2500, 1650}}, {9, 10}},
             {"East St", {{2500, 1650}, {3500, 1650}}, {10, 2}}};
  return routetest::MakeHandPackage(h);
}

// Its route: points every 50 units; step 0 up to the left corner (point
// 40), step 1 up North St (3 points), step 2 along East St, the arrival
// step at its end (point 63).
void LeftThenRightRoute(NavOnMap& f) {
  std::vector<MapPointF> points;
  for (int32_t i = 0; i <= 40; ++i) points.push_back({500.0f + 50 * i, 1500});
  for (int32_t i = 1; i <= 3; ++i) points.push_back({2500, 1500.0f + 50 * i});
  for (int32_t i = 1; i <= 20; ++i) points.push_back({2500.0f + 50 * i, 1650});
  HandLeg(f, points,
          {{0, "Long St", 2000, 30}, {40, "North St", 150, 30}, {43, "East St", 1000, 30}, {63, "", 0, 0}});
}

TEST(FollowRoute, ADriveAcrossAStepChangeSaysEachPromptOnce) {
  NavOnMap f(LeftThenRight().package);
  ASSERT_NE(f.nav(), nullptr);
  LeftThenRightRoute(f);
  GuideTheFollower();
  const auto* voice = static_cast<const guide::VoicePlayer*>(f.nav()->voice);
  ASSERT_NE(voice, nullptr);
  // What was said: the maneuver's step and the stage it left the voice in.
  std::vector<std::pair<int32_t, int32_t>> said;
  size_t seen = 0;
  auto drive = [&](float x, float y, float course) {
    f.Fix(x, y, 30, course);
    for (; seen < f.events.size(); ++seen)
      if (f.events[seen].code == NAVEV_ANNOUNCE)
        said.push_back({f.nav()->maneuvers[0].routeStep, voice->announceStage});
  };
  // A fix every 20 units: along Long St, up North St (the right turn is
  // already inside its near distance when the car turns into it), then
  // along East St.
  for (float x = 520; x < 2500; x += 20) drive(x, 1502, kEast);
  for (float y = 1520; y < 1650; y += 20) drive(2502, y, kNorth);
  for (float x = 2520; x < 3400; x += 20) drive(x, 1652, kEast);
  std::string text;
  for (const auto& [step, stage] : said) text += std::to_string(step) + "/" + std::to_string(stage) + " ";
  // The left turn at its far, middle and near distances; the right turn
  // once, at its near distance, although the car entered North St inside
  // it (the step change must not say it and then say it again).
  const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 3}, {0, 2}, {0, -1}, {1, -1}};
  EXPECT_EQ(said, expected) << text;
}

TEST(FollowRoute, TheManeuverIsSaidOnRequestOnlyWhileTheCarFollowsAStepOnAFix) {
  NavOnMap f(LeftTurn().package);
  ASSERT_NE(f.nav(), nullptr);
  LeftTurnRoute(f);
  GuideTheFollower();
  NavContext* nav = f.nav();
  EXPECT_EQ(Guidance_AnnounceNow(nav), 0) << "no step followed yet";
  f.Fix(1500, 1502, 50, kEast);  // in step 0, 1000 units before the corner
  ASSERT_EQ(f.route()->currentStep, 0);
  auto* follow = Follow_Of(nav);
  // The label as the shell writes it: the speed text of a poll with data
  // (empty when the panel shows the speed itself), "xx" once it has
  // declared no signal, while the status byte keeps the last fix's 'A'.
  struct Case {
    const char* what;
    char status;
    const char* label;
    int32_t missCount;
    int32_t simulation;
    int32_t said;
  } cases[] = {
      {"a valid fix on the route", 'A', " 50", -1, 0, 1},
      {"a valid fix, the speed shown by the panel", 'A', "", -1, 0, 1},
      {"no signal", 'A', "xx", -1, 0, 0},
      {"an invalid fix", 'V', " 50", -1, 0, 0},
      {"no signal, simulated", 'V', "xx", -1, 1, 1},
      {"off the route", 'A', " 50", 1, 0, 0},
  };
  for (const Case& c : cases) {
    nav->gps->status = c.status;
    std::memset(nav->gps->label, 0, 4);
    std::memcpy(nav->gps->label, c.label, std::strlen(c.label));
    follow->missCount = c.missCount;
    nav->settings->simulation = c.simulation;
    const int32_t before = f.Count(NAVEV_ANNOUNCE);
    EXPECT_EQ(Guidance_AnnounceNow(nav), c.said) << c.what;
    EXPECT_EQ(f.Count(NAVEV_ANNOUNCE) - before, c.said) << c.what;
    if (c.said) {
      EXPECT_EQ(nav->maneuvers[0].maneuverDistance, f.route()->nextManeuverDistance) << c.what;
      EXPECT_NE(f.route()->maneuverPhrase[0], 0) << c.what;
    }
  }
  nav->settings->simulation = 0;
}

// The simulated car followed, and the following reset, as the composition
// root wires them for the drive.
void FollowTheSimulatedCar() {
  NavServices s = *NavServices_Get();
  s.followReset = Follow_Reset;
  s.followPosition = [](NavContext* nav, float x, float y) {
    MapPointF point{x, y};
    Follow_OnPosition(nav, &point);
  };
  NavServices_Install(&s);
}

// A simulated drive stopped on the way. The next-turn tile and the junction
// view read the distance to the next maneuver and the first maneuver
// record: after the stop they tell the maneuver ahead of where the car
// stands, as far as it really is, or no maneuver at all when there is
// nothing to guide; never the 0 m the reset of the following leaves
// beside the drive's last maneuver. The stop says nothing.
TEST(FollowRoute, ASimulatedDriveStoppedOnTheWayGuidesFromWhereTheCarStands) {
  enum Then { kGuided, kNoRoute, kOffTheRoute, kRegionSwitching, kFollowerBusy };
  struct Case {
    const char* what;
    std::vector<MapPointF> drive;  // the simulated car's positions, the last where it stops
    float course;
    Then then;
    int32_t maneuverStep;     // the next maneuver's step when guided (2: the arrival step)
    float unitsToManeuver;    // from the stopped car
  } cases[] = {
      {"stopped a kilometre and a half before the corner", {{600, 1500}, {800, 1500}, {1000, 1500}}, kEast,
       kGuided, 0, 1500},
      {"stopped just before the corner", {{1800, 1500}, {2100, 1500}, {2300, 1500}}, kEast, kGuided, 0, 200},
      {"stopped past the corner, the destination ahead", {{2500, 1600}, {2500, 1800}}, kNorth, kGuided, 2,
       700},
      {"stopped with the route cleared under the car", {{800, 1500}, {1000, 1500}}, kEast, kNoRoute, -1, 0},
      {"stopped off the route", {{800, 1500}, {1000, 1500}}, kEast, kOffTheRoute, -1, 0},
      {"stopped while a region map is being switched", {{800, 1500}, {1000, 1500}}, kEast, kRegionSwitching,
       -1, 0},
      {"stopped while the follower is busy with a fix", {{800, 1500}, {1000, 1500}}, kEast, kFollowerBusy, -1,
       0},
  };
  for (const Case& c : cases) {
    NavOnMap f(LeftTurn().package);
    ASSERT_NE(f.nav(), nullptr) << c.what;
    LeftTurnRoute(f);
    GuideTheFollower();
    FollowTheSimulatedCar();
    NavContext* nav = f.nav();
    nav->settings->followFlag = 1;
    nav->settings->simulation = kSimRunning;
    nav->gps->speed = 40;
    nav->gps->course = c.course;
    for (MapPointF at : c.drive) {
      nav->view->carPoint = at;
      Follow_OnPosition(nav, &at);
    }
    ASSERT_EQ(nav->maneuvers[0].valid, 1) << c.what << ": the drive was guided";
    switch (c.then) {
      case kNoRoute: f.route()->currentResult = nullptr; break;
      case kOffTheRoute: nav->view->carPoint.y += Units(f, 400); break;
      case kRegionSwitching: f.route()->mapSwitchCounter = 1; break;
      case kFollowerBusy: ASSERT_TRUE(NavBusy_TryEnter(nav, kNavBusyRoutePoint)) << c.what; break;
      case kGuided: break;
    }
    const int32_t said = f.Count(NAVEV_ANNOUNCE);
    ASSERT_EQ(Sim_Stop(nav), 1) << c.what;
    if (c.then == kFollowerBusy) NavBusy_Leave(nav, kNavBusyRoutePoint);
    EXPECT_EQ(nav->settings->simulation, kSimOff) << c.what;
    EXPECT_EQ(f.Count(NAVEV_ANNOUNCE), said) << c.what << ": nothing said";
    const ManeuverEntry& next = nav->maneuvers[0];
    if (c.then != kGuided) {
      EXPECT_NE(next.valid, 1) << c.what << ": no maneuver to show";
      continue;
    }
    EXPECT_EQ(next.valid, 1) << c.what;
    EXPECT_EQ(next.routeStep, c.maneuverStep) << c.what;
    const float metres = Geo_UnitsToMetres(f.map(), c.unitsToManeuver);
    EXPECT_NEAR(f.route()->nextManeuverDistance, metres, 1.0f) << c.what;
    EXPECT_NEAR(next.maneuverDistance, metres, 1.0f) << c.what;
  }
}

TEST(FollowRoute, TheLengthAndTimeLeftShrinkWithTheStepsDrivenAndTheWayIntoTheCurrentOne) {
  NavOnMap f(LeftTurn().package);
  ASSERT_NE(f.nav(), nullptr);
  LeftTurnRoute(f);
  GuideTheFollower();
  auto metres = [&](float units) { return Geo_UnitsToMetres(f.map(), units); };
  const RouteResult& leg = f.route()->legs[0];
  struct Case {
    float x, y, course;
    float drivenUnits;  // along the route
    float hoursDriven;
  } cases[] = {
      {1000, 1502, kEast, 500, metres(500) / 50 * 0.001f},                  // step 0 at 50 km/h
      {2000, 1502, kEast, 1500, metres(1500) / 50 * 0.001f},
      {2502, 2000, kNorth, 2500, metres(2000) / 50 * 0.001f + metres(500) / 30 * 0.001f},  // step 1 at 30
  };
  for (const Case& c : cases) {
    f.Fix(c.x, c.y, 50, c.course);
    EXPECT_NEAR(f.route()->remainingLength, leg.length - metres(c.drivenUnits), 0.5f) << c.x;
    EXPECT_NEAR(f.route()->remainingTime, leg.time - c.hoursDriven, 1e-5f) << c.x;
  }
}

// A route across region maps whose part between the corner's two steps
// (a map crossed, 5 km in 6 minutes) still carries its estimate: the length
// and time left count it until the car is past it.
TEST(FollowRoute, TheEstimatedPartOfARouteAcrossMapsCountsUntilTheCarIsPastIt) {
  NavOnMap f(LeftTurn().package);
  ASSERT_NE(f.nav(), nullptr);
  LeftTurnRoute(f);
  GuideTheFollower();
  auto metres = [&](float units) { return Geo_UnitsToMetres(f.map(), units); };
  RouteResult& leg = f.route()->legs[0];
  constexpr float kPartMetres = 5000, kPartHours = 0.1f;
  leg.length += kPartMetres;
  leg.time += kPartHours;
  CrossMapState* s = f.nav()->engine->crossMap;
  ASSERT_NE(s, nullptr);
  const int32_t here = f.nav()->engine->catalog->currentIndex;
  s->result = &leg;
  s->legCount = 3;
  s->legs[0] = {here, -1, 0, 1, 0, 0, kLegDetailed};
  s->legs[1] = {here + 1, 0, 1, -1, kPartHours, kPartMetres, kLegEstimated};
  s->legs[2] = {here, 1, -1, 3, 0, 0, kLegDetailed};
  struct Case {
    float x, y, course;
    float drivenUnits;
    float behindMetres, behindHours;  // the estimated part, once behind
    float hoursDriven;
  } cases[] = {
      {1000, 1502, kEast, 500, 0, 0, metres(500) / 50 * 0.001f},
      {2502, 2000, kNorth, 2500, kPartMetres, kPartHours,
       metres(2000) / 50 * 0.001f + metres(500) / 30 * 0.001f},
  };
  for (const Case& c : cases) {
    f.Fix(c.x, c.y, 50, c.course);
    EXPECT_NEAR(f.route()->remainingLength, leg.length - metres(c.drivenUnits) - c.behindMetres, 0.5f)
        << c.x;
    EXPECT_NEAR(f.route()->remainingTime, leg.time - c.hoursDriven - c.behindHours, 1e-5f) << c.x;
  }
  s->legCount = 0;
  s->result = nullptr;
}

TEST(FollowRoute, AtALegsEndTheNextLegBecomesCurrentAndAtTheLastTheRouteIsClosed) {
  for (const int32_t legs : {1, 2}) {
    NavOnMap f(LeftTurn().package);
    ASSERT_NE(f.nav(), nullptr);
    LeftTurnRoute(f);
    RouteRecord* route = f.route();
    route->legCount = legs;
    route->legMapIndex[1] = f.nav()->engine->catalog->currentIndex;  // the next leg in this map
    route->legs[1] = route->legs[0];
    GuideTheFollower();
    f.Fix(2000, 1502, 50, kEast);
    for (float y = 1600; y < 2500 && route->currentResult == &route->legs[0]; y += 20)
      f.Fix(2502, y, 50, kNorth);
    if (legs == 1) {
      EXPECT_EQ(route->currentResult, nullptr) << "the route closed at its end";
      EXPECT_EQ(route->legCount, 0);
      EXPECT_GE(f.Count(NAVEV_LEG_END_REACHED), 1);
    } else {
      EXPECT_EQ(route->currentLeg, 1);
      EXPECT_EQ(route->currentResult, &route->legs[1]) << "the second leg is current";
      EXPECT_EQ(route->legCount, 2);
    }
  }
}

// Synthetic drives over the grid city: a route planned by the engine, fixes
// every second at 50 km/h with 5 to 15 m of noise and up to 10 degrees of
// heading noise, and a tunnel of ten seconds without fixes.
struct Drive {
  uint32_t seed = 12345;
  float Uniform() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  }
};

float BearingOf(MapPointF a, MapPointF b) {
  float t = std::atan2(b.x - a.x, b.y - a.y);  // clockwise from north
  return t < 0 ? t + 2 * kPi : t;
}

// Samples every `step` units along the route's points: (point, segment).
std::vector<std::pair<MapPointF, int32_t>> Samples(const RouteResult& r, float step) {
  std::vector<std::pair<MapPointF, int32_t>> out;
  float carry = 0;
  for (int32_t i = 0; i + 1 < r.pointCount; ++i) {
    const MapPointF a = r.points[i], b = r.points[i + 1];
    const float length = std::hypot(b.x - a.x, b.y - a.y);
    for (float d = carry; d < length; d += step) {
      const float t = d / length;
      out.push_back({{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, i});
      carry = d + step - length;
    }
  }
  return out;
}

void PlanOnGrid(NavOnMap& f, MapPointF from, MapPointF to) {
  RoutePt_Store(f.nav(), 0, from.x, from.y);
  ASSERT_EQ(RoutePt_SetDestination(f.nav(), to.x, to.y, 0), 1);
  ASSERT_NE(f.route()->currentResult, nullptr);
  ASSERT_GE(f.route()->currentResult->pointCount, 2);
}

TEST(SyntheticDrive, NoisyFixesAlongAPlannedRouteStayOnItsRoads) {
  NavOnMap f(routetest::Grid16().package);
  PlanOnGrid(f, routetest::Grid16At(1, 3, 0, 40), routetest::Grid16At(12, 9, 60, 0));
  const RouteResult route = *f.route()->currentResult;
  const std::vector<MapPointF> points(route.points, route.points + route.pointCount);
  const auto samples = Samples(route, 50.0f / 3.6f);
  Drive noise;
  int32_t fixes = 0, onRoute = 0, onRoad = 0, lastStep = 0;
  bool monotonic = true;
  for (size_t k = 0; k < samples.size(); ++k) {
    if (k >= 40 && k < 50) continue;  // the tunnel
    const auto [at, segment] = samples[k];
    const float radius = 5 + 10 * noise.Uniform(), angle = 2 * kPi * noise.Uniform();
    const MapPointF p{at.x + radius * std::cos(angle), at.y + radius * std::sin(angle)};
    const float course = BearingOf(points[segment], points[segment + 1]) +
                         (noise.Uniform() - 0.5f) * 20 / 57.3f;
    f.Fix(p.x, p.y, 50, course);
    ++fixes;
    // On the route: the car put back on the route near where it really is.
    const FollowState* s = Follow_Of(f.nav());
    const MapPointF car = f.nav()->view->carPoint;
    if (s->onRoute && s->lastSegment >= 0 && std::hypot(car.x - at.x, car.y - at.y) <= 20) ++onRoute;
    monotonic = monotonic && f.route()->currentStep >= lastStep;
    lastStep = f.route()->currentStep;
    // The road the matching puts the noisy fix on, as without a route.
    RoadMatch* m = Match_FindInMap(f.engine(), f.handle(), p.x, p.y, 80, 50, course, nullptr);
    const RouteStep* steps = route.steps;
    int32_t step = 0;
    while (step + 1 < route.stepCount && steps[step + 1].firstPoint <= segment) ++step;
    if (m && (m->roadId == steps[step].roadId1 || m->roadId == steps[step].roadId2)) ++onRoad;
  }
  const double routeShare = 100.0 * onRoute / fixes, roadShare = 100.0 * onRoad / fixes;
  std::printf("synthetic drive: %d fixes, %.1f%% on the route's segment, %.1f%% matched to the "
              "route's road, %d step changes, final step %d of %d\n",
              fixes, routeShare, roadShare, f.Count(NAVEV_STEP_CHANGED), lastStep, route.stepCount);
  EXPECT_GE(routeShare, 98.0);
  EXPECT_GE(roadShare, 98.0);
  EXPECT_TRUE(monotonic);
  EXPECT_EQ(f.Count(NAVEV_OFF_ROUTE), 0);
}

TEST(SyntheticDrive, ADetourIsReportedAndReplannedFromTheDetourRoadAtTheFifthMiss) {
  NavOnMap f(routetest::Grid16().package);
  f.route()->routeType = 1;  // the shortest way: straight along H3 Street
  PlanOnGrid(f, routetest::Grid16At(1, 3, 0, 0), routetest::Grid16At(12, 3, 0, 0));
  const float step = 50.0f / 3.6f;
  Drive noise;
  auto jitter = [&](MapPointF p) {
    const float radius = 5 + 10 * noise.Uniform(), angle = 2 * kPi * noise.Uniform();
    return MapPointF{p.x + radius * std::cos(angle), p.y + radius * std::sin(angle)};
  };
  const MapPointF corner = routetest::Grid16At(5, 3);
  for (MapPointF p = routetest::Grid16At(1, 3); p.x < corner.x; p.x += step) {
    const MapPointF q = jitter(p);
    f.Fix(q.x, q.y, 50, kEast);
  }
  ASSERT_EQ(f.Count(NAVEV_OFF_ROUTE), 0);
  // North on V5 Avenue.
  int32_t replannedAt = -1, dropMiss = -1, fixNo = 0;
  std::string firstRoad;
  for (MapPointF p = corner; p.y < routetest::Grid16At(5, 12).y && replannedAt < 0; p.y += step, ++fixNo) {
    const MapPointF q = jitter(p);
    const bool hadRoute = f.route()->currentResult && f.route()->currentResult->pointCount > 0;
    f.Fix(q.x, q.y, 50, kNorth);
    if (hadRoute && f.route()->replanFlag && dropMiss < 0) dropMiss = static_cast<int32_t>(f.events.back().b);
    if (Follow_Of(f.nav())->replanned) {
      replannedAt = fixNo;
      const RouteResult* r = f.route()->currentResult;
      if (r && r->stepCount > 0) firstRoad = r->steps[0].roadName;
    }
  }
  std::printf("detour: %d off-route events, route dropped at miss %d, re-planned at detour fix %d "
              "starting on \"%s\"\n",
              f.Count(NAVEV_OFF_ROUTE), dropMiss, replannedAt, firstRoad.c_str());
  EXPECT_GE(f.Count(NAVEV_OFF_ROUTE), 5);
  EXPECT_EQ(dropMiss, 4);
  ASSERT_GE(replannedAt, 0);
  EXPECT_EQ(firstRoad, "V5 Avenue");
  EXPECT_GE(f.Count(NAVEV_PLAN_BEGIN), 2);
  EXPECT_EQ(f.Count(NAVEV_PLAN_BEGIN), f.Count(NAVEV_PLAN_END));
}

// A route kept across a restart has its points and legs but no plan yet:
// the navigator's per-fix update (slot 67's) matches the moving car to the
// roads and plans it from there, as route following does after a detour.
TEST(SyntheticDrive, ARouteStillToBePlannedIsPlannedFromTheFirstMatchedFixOfTheUpdate) {
  NavOnMap f(routetest::Grid16().package);
  const MapPointF from = routetest::Grid16At(1, 3), to = routetest::Grid16At(12, 3);
  RoutePt_Store(f.nav(), 0, from.x, from.y);
  RoutePt_Store(f.nav(), 1, to.x, to.y);
  f.route()->legCount = 1;
  f.route()->currentResult = nullptr;
  f.route()->replanFlag = 1;
  f.nav()->settings->followFlag = 1;
  GpsRecord* g = f.nav()->gps;
  g->status = 'A';
  g->lon = g->carLon = from.x + 100;
  g->lat = g->carLat = from.y;
  g->speed = 50;
  g->course = kEast;
  Nav_OnGpsFix(f.nav());
  ASSERT_NE(f.route()->currentResult, nullptr) << "planned at the first fix";
  EXPECT_GE(f.route()->currentResult->pointCount, 2);
  EXPECT_EQ(f.route()->replanFlag, 0);
  EXPECT_EQ(f.Count(NAVEV_PLAN_BEGIN), f.Count(NAVEV_PLAN_END));
  EXPECT_GE(f.Count(NAVEV_PLAN_BEGIN), 1);
}

// A receiver whose first fixes lie outside every installed map (its last
// fix kept from a drive elsewhere, a capture recorded far away) leaves the
// view where the start put it instead of following the car onto an empty
// screen; the first fix on a map ends that, and the view then follows the
// car anywhere, off the map's edge too.
TEST(FollowGps, FixesOffEveryMapMoveTheViewOnlyOnceTheCarHasBeenOnAMap) {
  NavOnMap f(Street().package);
  NavContext* nav = f.nav();
  const float box[4] = {1.40f, 42.42f, 1.79f, 42.66f};  // min lon, min lat, max lon, max lat
  std::memcpy(f.map()->base.boxDegrees, box, sizeof box);
  nav->settings->followFlag = 1;
  NavView_StoreCentre(nav->view, 1.50f, 42.50f);  // the start's view
  struct Step {
    const char* what;
    float lon, lat;
    float centreLon;  // the view's centre after the fix
  } const steps[] = {
      {"a first fix far off the map", 8.60f, 47.30f, 1.50f},
      {"another one", 8.61f, 47.31f, 1.50f},
      {"a fix on the map", 1.52f, 42.50f, 1.52f},
      {"off the map's edge afterwards", 1.85f, 42.50f, 1.85f},
      {"far off afterwards", 8.60f, 47.30f, 8.60f},
  };
  GpsRecord* g = nav->gps;
  for (const Step& s : steps) {
    g->status = 'A';
    g->lon = g->carLon = s.lon;
    g->lat = g->carLat = s.lat;
    Nav_OnGpsFix(nav);
    EXPECT_FLOAT_EQ(NavView_LoadCentre(nav->view).x, s.centreLon) << s.what;
    EXPECT_FLOAT_EQ(nav->car->carLon, s.lon) << s.what << ": the car is where the fix puts it";
  }
}

}  // namespace
