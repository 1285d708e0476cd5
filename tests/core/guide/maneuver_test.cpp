#include "core/guide/maneuver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/guide/road_kind.h"

namespace {

using guide::ManeuverRoute;

// A leg along straight roads between junctions: road i runs from junction
// i-1 to junction i (from the start for road 0), then the arrival step.
struct Road {
  float x, y;  // where it ends
  const char* name;
  int16_t roadClass = 200;
};

struct TestLeg {
  std::vector<MapPointF> points;
  std::vector<RouteStep> steps;
  RouteResult leg{};
  TestLeg(MapPointF start, const std::vector<Road>& roads) {
    points.push_back(start);
    for (size_t i = 0; i < roads.size(); ++i) {
      RouteStep s{};
      s.firstPoint = static_cast<int32_t>(points.size() - 1);
      s.nodeIndex = static_cast<int32_t>(i);
      std::strncpy(s.roadName, roads[i].name, sizeof s.roadName - 1);
      s.roadClass = roads[i].roadClass;
      s.roadId1 = s.roadId2 = (uint32_t{100} << 24) | static_cast<uint32_t>(i);
      s.mapId = 0;
      steps.push_back(s);
      points.push_back({roads[i].x, roads[i].y});
    }
    RouteStep arrival{};
    arrival.firstPoint = static_cast<int32_t>(points.size() - 1);
    arrival.nodeIndex = static_cast<int32_t>(roads.size());
    steps.push_back(arrival);
    leg.length = 1;
    leg.pointCount = static_cast<int32_t>(points.size());
    leg.points = points.data();
    leg.stepCount = static_cast<int32_t>(steps.size());
    leg.steps = steps.data();
  }
  ManeuverRoute Route(guide::GuideServices services = {}) const {
    return ManeuverRoute{&leg, 1.0f, 0, 0, nullptr, services};
  }
};

struct Filled {
  int32_t next;
  ManeuverEntry e[4];
  char nextName[128];
};

Filled Fill(const ManeuverRoute& r, int32_t k = 0, int32_t regionFlag = 0) {
  Filled f{};
  f.next = -2;
  const int32_t result = guide::Maneuver_StepInfo(r, k, &f.next, regionFlag, f.e, f.nextName);
  EXPECT_EQ(result, f.next);
  return f;
}

TEST(Maneuvers, TurnsAreClassedByTheirAngleAndTheNamesBeforeAndAfter) {
  struct Case {
    const char* what;
    std::vector<Road> roads;
    int turnClass;
    float angleIn, angleOut;
    const char* name;
  } cases[] = {
      {"a right angle to the right", {{0, 300, "A"}, {300, 300, "B"}}, 1, 0, 270, "B"},
      {"a right angle to the left", {{0, 300, "A"}, {-300, 300, "B"}}, 3, 0, 90, "B"},
      {"160 degrees to the right onto another road", {{0, 300, "A"}, {102.6f, 18.1f, "B"}}, 1, 0,
       200, "B"},
      {"160 degrees to the right along the same road", {{0, 300, "A"}, {102.6f, 18.1f, "A"}}, 4, 0,
       200, "A"},
      {"slightly right, straight on", {{0, 300, "A"}, {50, 600, "B"}}, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    const TestLeg leg({0, 0}, c.roads);
    const Filled f = Fill(leg.Route());
    if (c.turnClass == 0) {
      EXPECT_EQ(f.next, leg.leg.stepCount - 1) << c.what << ": the destination is next";
      EXPECT_EQ(f.e[0].turnClass, 2) << c.what;
      continue;
    }
    EXPECT_EQ(f.next, 0) << c.what;
    EXPECT_EQ(f.e[0].valid, 1) << c.what;
    EXPECT_EQ(f.e[0].routeStep, 0) << c.what;
    EXPECT_EQ(f.e[0].turnClass, c.turnClass) << c.what;
    EXPECT_NEAR(f.e[0].angleIn, c.angleIn, 0.1) << c.what;
    EXPECT_NEAR(f.e[0].angleOut, c.angleOut, 0.1) << c.what;
    EXPECT_STREQ(f.e[0].roadName, c.name) << c.what;
    EXPECT_STREQ(f.nextName, c.name) << c.what;
    EXPECT_EQ(f.e[1].valid, -1) << c.what;
  }
}

TEST(Maneuvers, AStepOfNoLengthAtAJunctionNeitherHidesNorRepeatsItsTurn) {
  // Two routing nodes at the corner (a region border): the turn is told once,
  // at the first of them.
  const TestLeg leg({0, 0}, {{0, 300, "A"}, {0, 300, "A"}, {300, 300, "B"}});
  const Filled f = Fill(leg.Route());
  EXPECT_EQ(f.e[0].routeStep, 0);
  EXPECT_EQ(f.e[0].turnClass, guide::kTurnRight);
  EXPECT_STREQ(f.e[0].roadName, "A") << "the road of the step of no length";
  EXPECT_EQ(f.e[1].valid, -1);
}

TEST(Maneuvers, CloseTurnsMakeOneManeuver) {
  // A left 20 metres after a right: keep right onto the third road.
  const TestLeg keep({0, 0}, {{0, 300, "A"}, {20, 300, "B"}, {20, 600, "C"}});
  Filled f = Fill(keep.Route());
  EXPECT_EQ(f.e[0].turnClass, guide::kKeepRight);
  EXPECT_STREQ(f.e[0].roadName, "C");
  EXPECT_EQ(f.e[1].valid, -1);
  // A right and, 40 metres on, a turn whose departure is opposite the first's.
  const TestLeg back({0, 0}, {{0, 300, "A"}, {40, 300, "B"}, {-200, 300, "C"}});
  f = Fill(back.Route());
  EXPECT_EQ(f.e[0].turnClass, guide::kTurnBack);
  EXPECT_STREQ(f.e[0].roadName, "C");
  EXPECT_EQ(f.e[1].valid, -1);
  // The same turns 60 metres apart stay two maneuvers, the second's distance
  // counted from the first.
  const TestLeg apart({0, 0}, {{0, 300, "A"}, {60, 300, "B"}, {60, 600, "C"}});
  f = Fill(apart.Route());
  EXPECT_EQ(f.e[0].turnClass, guide::kTurnRight);
  EXPECT_EQ(f.e[1].turnClass, guide::kTurnLeft);
  EXPECT_FLOAT_EQ(f.e[1].maneuverDistance, 60);
  EXPECT_EQ(f.e[1].routeStep, 1);
}

TEST(Maneuvers, TurningIntoASmallRingAndOutOfItHalfWayRoundIsNoTurningBack) {
  // Right into a ring, 42 m round it bending left, and right out of it:
  // the way out is opposite the way into the ring (the first junction's
  // departure), but the car turns at no junction by more than 112 degrees
  // and leaves 68 degrees to the left of its approach.
  const TestLeg ring({0, 0}, {{0, 300, "A"},
                              {5.56f, 297.75f, "Ring"},
                              {11.09f, 300.1f, "Ring"},
                              {13.33f, 305.66f, "Ring"},
                              {10.99f, 311.18f, "Ring"},
                              {5.43f, 313.43f, "Ring"},
                              {-0.1f, 311.09f, "Ring"},
                              {-4.11f, 306.63f, "Ring"},
                              {-282.3f, 419.0f, "C"}});
  const Filled f = Fill(ring.Route());
  EXPECT_EQ(f.e[0].turnClass, guide::kTurnRight);
  EXPECT_STREQ(f.e[0].roadName, "Ring");
  EXPECT_EQ(f.e[1].valid, 1);
  EXPECT_EQ(f.e[1].turnClass, guide::kTurnRight);
  EXPECT_STREQ(f.e[1].roadName, "C");
  EXPECT_NEAR(f.e[1].maneuverDistance, 42, 0.5);
  EXPECT_EQ(f.e[2].valid, -1);
}

TEST(Maneuvers, AJunctionBeyondTheReachOfTheFirstIsNotJoined) {
  // Reach 310 m between ordinary roads.
  const TestLeg near({0, 0}, {{0, 300, "A"}, {300, 300, "B"}, {300, 700, "C"}});
  EXPECT_EQ(Fill(near.Route()).e[1].valid, 1) << "300 m after a turn";
  const TestLeg far({0, 0}, {{0, 300, "A"}, {400, 300, "B"}, {400, 700, "C"}});
  EXPECT_EQ(Fill(far.Route()).e[1].valid, -1) << "400 m after a turn";
}

const char* Labels(void*, int32_t roadClass) {
  return roadClass == 201 ? "\xB8\xDF\xCB\xD9\xB9\xAB\xC2\xB7" : "\xBD\xD6\xCF\xEF";
}

TEST(Maneuvers, EnteringAndLeavingAHighwayAreRoadChanges) {
  const TestLeg leg({0, 0}, {{0, 300, "A"}, {0, 2000, "G1", 201}, {300, 2000, "B"}});
  guide::GuideServices s{};
  s.classLabel = Labels;
  guide::PromptTables* tables = guide::PromptTables_Create(nullptr);
  ManeuverRoute r = leg.Route(s);
  r.tables = tables;
  const Filled f = Fill(r);
  EXPECT_EQ(f.e[0].roadKind, 2);
  EXPECT_EQ(f.e[0].turnClass, 2);
  EXPECT_STREQ(f.e[0].roadName, "G1");
  EXPECT_EQ(f.e[0].spokenDistances[0], 1100) << "from an ordinary road onto a highway";
  EXPECT_EQ(f.e[1].valid, -1) << "1700 m on: beyond the reach";
  const Filled off = Fill(r, 1);
  EXPECT_EQ(off.e[0].roadKind, -2);
  EXPECT_EQ(off.e[0].turnClass, 1);
  EXPECT_EQ(off.e[0].spokenDistances[0], 2100) << "driving on a highway";
  guide::PromptTables_Destroy(tables);
}

// The map marks road 1 as a roundabout; its class label and name say nothing.
bool RingIsRoad1(void*, const RouteStep& step, float, float) { return (step.roadId1 & 0xFFFFFF) == 1; }

TEST(Maneuvers, ARoadTheMapMarksAsARoundaboutIsEnteredAndLeftAsOne) {
  // North on A, a short curve of the ring to the right, then east on B.
  const TestLeg leg({0, 0}, {{0, 300, "A"}, {30, 330, "Ring"}, {400, 330, "B"}});
  guide::GuideServices marked{};
  marked.roundabout = RingIsRoad1;
  const Filled f = Fill(leg.Route(marked));
  EXPECT_EQ(f.e[0].routeStep, 0);
  EXPECT_EQ(f.e[0].roadKind, 9) << "entering the roundabout";
  EXPECT_EQ(f.e[0].turnClass, 2) << "a roundabout maneuver is no turn";
  EXPECT_EQ(f.e[1].routeStep, 1);
  EXPECT_EQ(f.e[1].roadKind, -9) << "leaving it";
  // Unmarked, the same roads are ordinary ones and the junctions turns.
  const Filled plain = Fill(leg.Route());
  EXPECT_NE(plain.e[0].roadKind, 9);
  EXPECT_NE(plain.e[1].roadKind, -9);
}

// A junction cache with one entry.
struct Cache {
  guide::JunctionEntry entry{};
  bool has = true;
  int calls = 0;
  std::vector<float> reaches;
};
bool Lookup(void* user, int32_t, int32_t, float x, float y, float, guide::JunctionEntry* out) {
  auto* c = static_cast<Cache*>(user);
  ++c->calls;
  if (!c->has || x != c->entry.point.x || y != c->entry.point.y) return false;
  *out = c->entry;
  return true;
}
void Follow(void* user, float, float, float reach) { static_cast<Cache*>(user)->reaches.push_back(reach); }

guide::JunctionRoad Arm(int32_t link, float x, float y, float bearing, const char* name) {
  guide::JunctionRoad r{};
  r.roadId = (uint32_t{100} << 24) | static_cast<uint32_t>(link);
  r.link = link;
  r.point = {x, y};
  r.bearing = bearing;
  r.turnMask = 0;
  std::strncpy(r.name, name, sizeof r.name - 1);
  return r;
}

TEST(Maneuvers, TheJunctionCacheGivesTheBearingsAndAForkItsSide) {
  const TestLeg leg({0, 0}, {{0, 300, "A"}, {60, 600, "A"}});
  Cache cache;
  cache.entry.point = {0, 300};
  guide::GuideServices s{};
  s.junction = Lookup;
  s.regionFollow = Follow;
  s.user = &cache;
  // A junction the cache does not know is measured on the route: the road
  // goes on almost straight.
  cache.has = false;
  Filled f = Fill(leg.Route(s));
  EXPECT_EQ(f.e[0].valid, 1);
  EXPECT_EQ(f.next, leg.leg.stepCount - 1);
  EXPECT_GT(cache.calls, 0);
  // Known: the incoming road by its link, the outgoing one by its point; a
  // third arm bending left makes the route's own a keep right.
  cache.has = true;
  cache.entry.roadCount = 3;
  cache.entry.roads[0] = Arm(0, 0, 0, 180, "A");
  cache.entry.roads[1] = Arm(7, 60, 600, 348.7f, "A");
  cache.entry.roads[2] = Arm(8, -60, 600, 20, "C");
  f = Fill(leg.Route(s), 0, 1);
  EXPECT_EQ(f.e[0].turnClass, guide::kKeepRight);
  EXPECT_FLOAT_EQ(f.e[0].angleIn, 0);
  EXPECT_FLOAT_EQ(f.e[0].angleOut, 348.7f);
  ASSERT_FALSE(cache.reaches.empty()) << "the region map follows the junctions";
  EXPECT_EQ(cache.reaches[0], 2400.0f);
  // Arms on both sides: keep in the middle.
  cache.entry.roadCount = 4;
  cache.entry.roads[3] = Arm(9, 200, 600, 320, "D");
  f = Fill(leg.Route(s));
  EXPECT_EQ(f.e[0].turnClass, guide::kKeepMiddle);
}

// The fork of the test above, its left branch C (slot 2) with a turn mask,
// and roads branching off sideways in the slots after it.
struct ForkMaskCase {
  const char* name;
  int32_t sideRoads;  // 0, or 2: east in slot 3 and west in slot 4
  uint8_t mask;       // C's: bit k bars a car arriving by road k
  int32_t turnClass;
};

class ForkMask : public ::testing::TestWithParam<ForkMaskCase> {};

TEST_P(ForkMask, OnlyABranchSomeRoadMayTurnIntoMakesAFork) {
  const ForkMaskCase& c = GetParam();
  const TestLeg leg({0, 0}, {{0, 300, "A"}, {60, 600, "A"}});
  Cache cache;
  cache.entry.point = {0, 300};
  cache.entry.roadCount = 3 + c.sideRoads;
  cache.entry.roads[0] = Arm(0, 0, 0, 180, "A");
  cache.entry.roads[1] = Arm(7, 60, 600, 348.7f, "A");
  cache.entry.roads[2] = Arm(8, -60, 600, 20, "C");
  cache.entry.roads[2].turnMask = c.mask;
  if (c.sideRoads) {
    cache.entry.roads[3] = Arm(9, 300, 300, 270, "E");
    cache.entry.roads[4] = Arm(10, -300, 300, 90, "W");
  }
  guide::GuideServices s{};
  s.junction = Lookup;
  s.user = &cache;
  EXPECT_EQ(Fill(leg.Route(s)).e[0].turnClass, c.turnClass);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForkMask,
    ::testing::Values(
        ForkMaskCase{"EveryRoadMayTurnIntoIt", 0, 0x00, guide::kKeepRight},
        ForkMaskCase{"APlainNodeBarsItFromAllItsArcs", 0, 0x0F, guide::kTurnStraight},
        ForkMaskCase{"AJunctionBarsItFromAllItsArms", 0, 0xFF, guide::kTurnStraight},
        ForkMaskCase{"ItIsBarredFromEveryOtherRoadInUse", 0, 0x03, guide::kTurnStraight},
        ForkMaskCase{"OnlyTheRoadTakenMayTurnIntoIt", 0, 0x01, guide::kKeepRight},
        ForkMaskCase{"TheRoadArrivedByMayTurnIntoIt", 0, 0x0E, guide::kKeepRight},
        ForkMaskCase{"AJunctionsFifthRoadMayTurnIntoIt", 2, 0x0F, guide::kKeepRight},
        ForkMaskCase{"AJunctionBarsItFromItsFiveRoads", 2, 0x1B, guide::kTurnStraight}),
    [](const ::testing::TestParamInfo<ForkMaskCase>& i) { return std::string(i.param.name); });

// With no turn left before it, the destination is the next maneuver: the
// route's last step, straight on along an ordinary road (class 2, kind 1,
// the pair the next-turn tile shows as the arrival), named after the road
// that leads to it; the records after it stay empty.
TEST(Maneuvers, TheDestinationIsTheLastStepStraightOnAlongAnOrdinaryRoad) {
  struct Case {
    const char* what;
    std::vector<Road> roads;
    int32_t from;  // the step the car drives
    const char* name;
  } cases[] = {
      {"one road to the destination", {{0, 300, "A"}}, 0, "A"},
      {"straight on over a junction", {{0, 300, "A"}, {0, 600, "B"}}, 0, "B"},
      {"the last road after a turn", {{0, 300, "A"}, {300, 300, "B"}}, 1, "B"},
  };
  for (const Case& c : cases) {
    const TestLeg leg({0, 0}, c.roads);
    const Filled f = Fill(leg.Route(), c.from);
    const int32_t last = leg.leg.stepCount - 1;
    EXPECT_EQ(f.next, last) << c.what;
    EXPECT_EQ(f.e[0].valid, 1) << c.what;
    EXPECT_EQ(f.e[0].routeStep, last) << c.what;
    EXPECT_EQ(f.e[0].turnClass, guide::kTurnStraight) << c.what;
    EXPECT_EQ(f.e[0].roadKind, guide::kRoadOrdinary) << c.what;
    EXPECT_STREQ(f.e[0].roadName, c.name) << c.what;
    EXPECT_STREQ(f.nextName, c.name) << c.what;
    for (int i = 1; i < 4; ++i) EXPECT_EQ(f.e[i].valid, -1) << c.what << ", record " << i;
  }
}

TEST(Maneuvers, NoForkIsToldWhereTheRouteEndsAtAJunction) {
  // North on A to its junction with C, where the route ends (the arrival
  // step on A's road as a planned route has it).
  TestLeg leg({0, 0}, {{0, 300, "A"}});
  leg.steps.back().roadId1 = leg.steps.back().roadId2 = leg.steps[0].roadId1;
  Cache cache;
  cache.entry.point = {0, 300};
  cache.entry.roadCount = 3;
  cache.entry.roads[0] = Arm(0, 0, 0, 180, "A");
  cache.entry.roads[1] = Arm(7, 60, 600, 348.7f, "A");
  cache.entry.roads[2] = Arm(8, -60, 600, 20, "C");
  guide::GuideServices s{};
  s.junction = Lookup;
  s.user = &cache;
  const Filled f = Fill(leg.Route(s));
  EXPECT_EQ(f.next, leg.leg.stepCount - 1) << "the destination is the next maneuver";
  EXPECT_EQ(f.e[0].turnClass, guide::kTurnStraight);
  EXPECT_GT(cache.calls, 0);
}

TEST(Maneuvers, AJunctionTheCacheCannotTellIsMeasuredOnTheRoute) {
  // North on A, then a right angle east into B.
  const TestLeg leg({0, 0}, {{0, 300, "A"}, {300, 300, "B"}});
  TestLeg noClass({0, 0}, {{0, 300, "A"}, {300, 300, "B"}});
  for (RouteStep& s : noClass.steps) s.roadId1 = s.roadId2 = (uint32_t{50} << 24) | 1;  // layer 150
  Cache cache;  // knows the junction, with arms that would say left
  cache.entry.point = {0, 300};
  cache.entry.roadCount = 2;
  cache.entry.roads[0] = Arm(0, 0, 0, 180, "A");
  cache.entry.roads[1] = Arm(7, -300, 300, 90, "B");
  guide::GuideServices s{};
  s.junction = Lookup;
  s.user = &cache;
  struct Case {
    const char* what;
    const TestLeg* leg;
    bool known;
  } cases[] = {
      {"the cache has no entry (no region, busy too long)", &leg, false},
      {"the roads are of no road class", &noClass, true},
  };
  for (const Case& c : cases) {
    cache.has = c.known;
    const Filled f = Fill(c.leg->Route(s));
    EXPECT_EQ(f.e[0].valid, 1) << c.what;
    EXPECT_EQ(f.e[0].turnClass, guide::kTurnRight) << c.what;
    EXPECT_FLOAT_EQ(f.e[0].angleIn, 0) << c.what;
    EXPECT_FLOAT_EQ(f.e[0].angleOut, 270) << c.what;
  }
}

}  // namespace

namespace {

// A junction cache of several entries, found by their point.
struct Junctions {
  std::vector<guide::JunctionEntry> entries;
};
bool LookupAny(void* user, int32_t, int32_t, float x, float y, float, guide::JunctionEntry* out) {
  for (const guide::JunctionEntry& e : static_cast<Junctions*>(user)->entries)
    if (e.point.x == x && e.point.y == y) {
      *out = e;
      return true;
    }
  return false;
}
const char* RingLabels(void*, int32_t roadClass) { return roadClass == 201 ? "CIRCLE" : "STREET"; }

TEST(Maneuvers, ARoundaboutsExitsAreCountedByTheirRoadsBetweenEnteringAndLeaving) {
  // Into the ring at step 0's end, round it over three junctions, out at step 4's.
  const TestLeg leg({0, 0}, {{0, 100, "In"},
                             {50, 150, "Ring", 201},
                             {100, 100, "Ring", 201},
                             {50, 50, "Ring", 201},
                             {0, 100, "Ring", 201},
                             {-100, 100, "Out"}});
  Junctions cache;
  auto entry = [](float x, float y, std::vector<guide::JunctionRoad> roads) {
    guide::JunctionEntry e{};
    e.point = {x, y};
    e.roadCount = static_cast<int32_t>(roads.size());
    for (size_t i = 0; i < roads.size(); ++i) e.roads[i] = roads[i];
    return e;
  };
  auto road = [](const char* name, float x, float y, float bearing, int16_t cls) {
    guide::JunctionRoad r = Arm(1, x, y, bearing, name);
    r.roadClass = cls;
    return r;
  };
  // Each ring junction: the two ring arms (skipped) and an exit.
  cache.entries.push_back(entry(50, 150, {road("Ring", 0, 100, 225, 201), road("Ring", 100, 100, 315, 201),
                                          road("X1", 50, 300, 0, 200)}));
  cache.entries.push_back(entry(100, 100, {road("Ring", 50, 150, 45, 201), road("Ring", 50, 50, 135, 201),
                                           road("X1", 250, 120, 330, 200)}));  // same name, 30 degrees on
  cache.entries.push_back(entry(50, 50, {road("Ring", 100, 100, 315, 201), road("Ring", 0, 100, 45, 201),
                                         road("X3", 50, -100, 180, 200)}));
  guide::GuideServices s{};
  s.junction = LookupAny;
  s.classLabel = RingLabels;
  s.user = &cache;
  ManeuverEntry e[4];
  guide::Maneuver_ResetEntries(e);
  e[0].valid = e[1].valid = 1;
  e[0].routeStep = 0;
  e[0].roadKind = 9;
  e[1].routeStep = 4;
  e[1].roadKind = -9;
  e[1].turnClass = 3;
  guide::Maneuver_RoundaboutExits(leg.Route(s), e);
  EXPECT_EQ(e[1].turnClass, 2) << "X1 once, X3 (150 degrees on): the second exit";
  // Without a junction cache the count stays 0; without a roundabout nothing changes.
  guide::Maneuver_RoundaboutExits(leg.Route(), e);
  EXPECT_EQ(e[1].turnClass, 0);
  e[0].roadKind = 1;
  e[1].turnClass = 3;
  guide::Maneuver_RoundaboutExits(leg.Route(s), e);
  EXPECT_EQ(e[1].turnClass, 3);
}

}  // namespace
