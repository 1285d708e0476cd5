/*
 * Drives guide::Guide_CheckPrompts through an approach and checks what it posts. Drive builds a
 * complete PromptState around one maneuver 2000 m ahead, and its At() sets the distance left and
 * runs one check. Posts go through the route's event callback into a list, which the tests count
 * by code, while the hooks count their own calls. The announce stage and the event list carry over
 * from one At() to the next, so the order of distances within a test is part of the case. The last
 * two tests call the distance and side helpers directly.
 */
#include "core/guide/prompt_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

struct Posted {
  int32_t code;
  intptr_t a, b;
};

// Finds the list through the pair's context, which Drive points at its own events, so each Drive
// records separately.
intptr_t Record(CallbackPair* pair, int32_t code, intptr_t a, intptr_t b) {
  static_cast<std::vector<Posted>*>(pair->context)->push_back({code, a, b});
  return 0;
}

// The state, the event pair and the hooks hold pointers into this object, and the destructor
// deletes the route. A Drive must therefore stay where it was built and not be copied.
struct Drive {
  RouteRecord* route = new RouteRecord{};
  ManeuverEntry maneuvers[4]{};
  guide::VoicePlayer player{};
  GuidePanelState panel{};
  std::vector<Posted> events;
  int switches = 0, switchAnswer = 0, arrived = 0, placed = 0, resets = 0, shown = 0, hidden = 0;
  guide::PromptState s{};
  Drive() {
    route->eventFn = Record;
    route->eventPair = {5003, &events};
    ManeuverEntry& m = maneuvers[0];
    m.valid = 1;
    m.routeStep = 3;
    m.turnClass = 1;
    m.roadKind = 1;
    m.spokenDistances[0] = 1100;
    m.spokenDistances[1] = 610;
    m.spokenDistances[2] = 110;
    // The later entries start out empty; a test that wants a following turn fills entry 1 itself.
    for (int i = 1; i < 4; ++i) maneuvers[i] = {-1, 0, {}, -1, 0, 0, 0, 2, 1, {}};
    s.route = route;
    s.maneuvers = maneuvers;
    s.player = &player;
    s.panel = &panel;
    s.metresPerUnit = 1;
    // Matches the maneuver's routeStep and lies before lastStep, so the checks concern a turn.
    // Tests of the leg's end set nextStep to lastStep instead.
    s.nextStep = 3;
    s.lastStep = 9;
    s.drivenInStep = 50;
    s.stepToManeuver = 2000;
    s.remainingMetres = 5000;
    s.lastLeg = true;
    s.voice = {0, 936, 0};
    s.hooks.user = this;
    s.hooks.panel = [](void* u, int32_t shown) {
      auto* d = static_cast<Drive*>(u);
      d->panel.shown = shown;
      ++(shown ? d->shown : d->hidden);
    };
    s.hooks.regionSwitch = [](void* u) {
      auto* d = static_cast<Drive*>(u);
      // switchAnswer is the number of the first try that succeeds, 0 for none. With 3, calls one
      // and two return 0 and the third returns 1; failed tries are counted too.
      return ++d->switches >= d->switchAnswer && d->switchAnswer > 0 ? 1 : 0;
    };
    s.hooks.simArrive = [](void* u) { ++static_cast<Drive*>(u)->arrived; };
    s.hooks.placeOnLeg = [](void* u) { ++static_cast<Drive*>(u)->placed; };
    s.hooks.followReset = [](void* u) { ++static_cast<Drive*>(u)->resets; };
  }
  ~Drive() { delete route; }
  void At(float metres) {
    route->nextManeuverDistance = metres;
    guide::Guide_CheckPrompts(s);
  }
  int Count(int32_t code) const {
    int n = 0;
    for (const Posted& p : events) n += p.code == code;
    return n;
  }
};

TEST(PromptSchedule, EachStageIsAnnouncedOnceAsTheManeuverComesNearer) {
  Drive d;
  struct Step {
    float metres;
    int stage;
    // A running total, not the count of one call: 1090 m is the first distance within 1100, 600
    // within 610 and 100 within 110.
    int announcements;
  } steps[] = {{1500, 4, 0}, {1200, 4, 0}, {1090, 3, 1}, {1080, 3, 1}, {600, 2, 2},
               {300, 2, 2},   {100, -1, 3}, {90, -1, 3},   {60, -1, 3}};
  for (const Step& s : steps) {
    d.At(s.metres);
    EXPECT_EQ(d.player.announceStage, s.stage) << s.metres << " m";
    EXPECT_EQ(d.Count(NAVEV_ANNOUNCE), s.announcements) << s.metres << " m";
  }
  EXPECT_STREQ(d.route->maneuverPhrase, "1`100`Meter`zw1`") << "the last phrase: 100 m, right";
  EXPECT_EQ(d.shown, 1) << "the panel shows within the far distance";
  // One refresh per check, also for those that announce nothing.
  EXPECT_EQ(d.Count(NAVEV_GUIDE_REFRESH), 9);
  EXPECT_EQ(d.maneuvers[0].maneuverDistance, 60);
  EXPECT_FLOAT_EQ(d.panel.viewRadius[0], 200) << "clamped to 200..500 m";
}

TEST(PromptSchedule, AStageAPromptHasJustCoveredIsPassedOverInSilence) {
  // Spoken distances of ordinary roads (410, 210, 110 m) unless a case
  // says otherwise; a maneuver first seen at the first distance.
  struct Case {
    const char* what;
    std::vector<float> at;
    // For example, 260 m is already within 410, so the far stage is said there; 200 m comes only
    // 60 m later and the middle stage passes silently.
    std::vector<float> said;  // where announcements were posted
    float far = 410, middle = 210, near = 110;
  } cases[] = {
      {"each stage at its distance", {500, 400, 300, 205, 150, 105, 60}, {400, 205, 105}},
      {"middle covered by the far said late", {260, 200, 105, 60}, {260, 105}},
      {"near covered by the middle said late", {120, 100, 60}, {120}},
      {"far said just before the middle", {640, 600, 100}, {640, 100}, 1100, 610, 110},
      {"the far said well ahead leaves the middle", {1090, 600, 100}, {1090, 600, 100}, 1100, 610,
       110},
      {"at the maneuver nothing is said", {0}, {}},
      {"a stage reached at 0 m is silent", {300, 0}, {300}},
  };
  for (const Case& c : cases) {
    Drive d;
    ManeuverEntry& m = d.maneuvers[0];
    m.spokenDistances[0] = c.far;
    m.spokenDistances[1] = c.middle;
    m.spokenDistances[2] = c.near;
    std::vector<float> said;
    for (float metres : c.at) {
      const int before = d.Count(NAVEV_ANNOUNCE);
      d.At(metres);
      if (d.Count(NAVEV_ANNOUNCE) > before) said.push_back(metres);
    }
    // A silent stage still counts as passed, so the stage ends at -1 even where nothing was said.
    EXPECT_EQ(said, c.said) << c.what;
    EXPECT_EQ(d.player.announceStage, -1) << c.what << ": every stage passed";
  }
}

TEST(PromptSchedule, AManeuverToldAsTheThenOfTheOneBeforeIsNotToldAgainCloseBy) {
  struct Case {
    // With a gap of 30 the second turn is checked at 20 and 15 m, with 200 at 190 and 100 m.
    float gap;       // metres from the first maneuver to the second
    int secondSaid;  // announcements of the second once it is the next
  } cases[] = {{30, 0}, {50, 0}, {60, 1}, {200, 1}};
  for (const Case& c : cases) {
    Drive d;
    for (ManeuverEntry* m : {&d.maneuvers[0], &d.maneuvers[1]}) {
      m->valid = 1;
      m->turnClass = 1;
      m->roadKind = 1;
      m->spokenDistances[0] = 410;
      m->spokenDistances[1] = 210;
      m->spokenDistances[2] = 110;
    }
    d.maneuvers[1].routeStep = 4;
    d.maneuvers[1].turnClass = 3;
    d.maneuvers[1].maneuverDistance = c.gap;
    // 105 m is within all three spoken distances, yet only one announcement is due.
    d.At(105);
    ASSERT_EQ(d.Count(NAVEV_ANNOUNCE), 1);
    // Searching backwards from position 0 can match only at the start, so this compares the prefix
    // and leaves the second turn's wording open.
    EXPECT_EQ(std::string(d.route->maneuverPhrase).rfind("1`100`Meter`zw1`Hou`", 0), 0u)
        << "then the left: " << d.route->maneuverPhrase;
    // Past the first turn the second is the next maneuver, its stages new.
    d.maneuvers[0] = d.maneuvers[1];
    d.maneuvers[1].valid = -1;
    // Zero is the stage a new Drive begins with, so the second turn starts afresh.
    d.player.announceStage = 0;
    const float left = c.gap - 10;  // the car drove 10 m on
    d.At(left);
    d.At(std::min(left - 5, 100.0f));
    EXPECT_EQ(d.Count(NAVEV_ANNOUNCE) - 1, c.secondSaid) << c.gap << " m between the turns";
  }
}

TEST(PromptSchedule, TheDestinationIsNearWithItsSideAndReachedBelow50Metres) {
  Drive d;
  d.s.nextStep = d.s.lastStep;
  d.s.legEndSide = 3;
  d.At(500);
  d.At(100);
  ASSERT_EQ(d.Count(NAVEV_LEG_END_NEAR), 2);
  // 500 m is within 610 and 100 m within 110, so the leg's end is told once at each.
  EXPECT_EQ(d.events[1].a, 0) << "at the middle distance no side";
  EXPECT_EQ(d.events[1].b, 500);
  EXPECT_EQ(d.events.back().a, 3) << "at the near distance the side";
  EXPECT_EQ(d.Count(NAVEV_ANNOUNCE), 0);
  EXPECT_EQ(d.Count(NAVEV_LEG_END_REACHED), 0) << "near is not reached";
  d.s.simulation = true;
  d.At(40);
  EXPECT_EQ(d.arrived, 1);
  EXPECT_EQ(d.resets, 1);
  ASSERT_EQ(d.Count(NAVEV_LEG_END_REACHED), 1);
  EXPECT_EQ(d.events.back().code, NAVEV_LEG_END_REACHED) << "the arrival";
  EXPECT_EQ(d.events.back().b, 0);
}

TEST(PromptSchedule, ALegEndInAnotherMapRetriesTheSwitchBoundedAndThenGivesUp) {
  // The waits between tries run on the virtual clock, so the 4950 ms of the failing case can be
  // checked exactly.
  Platform_UseVirtualClock(TRUE);
  struct Case {
    int answerAt;  // the try that opens the map; 0 never
    int switches, placed, arrived, failures;
    DWORD waited;
  } cases[] = {{1, 1, 1, 0, 0, 0}, {3, 3, 1, 0, 0, 100}, {0, 100, 0, 1, 1, 99 * 50}};
  for (const Case& c : cases) {
    Drive d;
    d.s.lastLeg = false;
    d.s.simulation = true;
    d.s.nextStep = d.s.lastStep;
    d.switchAnswer = c.answerAt;
    const DWORD start = GetTickCount();
    d.At(10);
    EXPECT_EQ(d.switches, c.switches) << c.answerAt;
    EXPECT_EQ(d.placed, c.placed) << c.answerAt;
    EXPECT_EQ(d.arrived, c.arrived) << c.answerAt;
    EXPECT_EQ(d.Count(NAVEV_REGION_OPEN_FAILED), c.failures) << c.answerAt;
    EXPECT_EQ(GetTickCount() - start, c.waited) << c.answerAt;
    EXPECT_EQ(d.resets, 1);
  }
  // The checks above are EXPECTs, which do not end the test on failure, so the real clock is
  // restored for later tests.
  Platform_UseRealClock();
}

TEST(PromptSchedule, TheManeuverDistanceLeavesOutTheTravelOfTheLeadTime) {
  RouteRecord* route = new RouteRecord{};
  guide::Guide_UpdateManeuverDistance(route, 500, 36, 3.0f);
  EXPECT_NEAR(route->nextManeuverDistance, 470, 0.01) << "3 s at 10 m/s";
  // 72 km/h is 20 m/s, so the lead time covers 60 m of the 20 m left; the result stops at 0
  // instead of going negative.
  guide::Guide_UpdateManeuverDistance(route, 20, 72, 3.0f);
  EXPECT_EQ(route->nextManeuverDistance, 0);
  delete route;
}

TEST(PromptSchedule, TheLegEndLiesRightOrLeftOfTheLastStretch) {
  // The stretch runs along +y, so positive x is its right. One unit aside counts as no side (0),
  // 20 units as right (1) or left (3).
  MapPointF points[] = {{0, 0}, {0, 100}};
  RouteResult leg{};
  leg.pointCount = 2;
  leg.points = points;
  EXPECT_EQ(guide::Guide_LegEndSide(leg, {1, 102}, 1), 0);
  EXPECT_EQ(guide::Guide_LegEndSide(leg, {20, 100}, 1), 1);
  EXPECT_EQ(guide::Guide_LegEndSide(leg, {-20, 100}, 1), 3);
}

}  // namespace
