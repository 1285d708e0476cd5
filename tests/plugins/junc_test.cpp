// The junction view: junctions worked out through engine functions the test
// hands out (arms matched by link or by the steps' ends, the turn from the
// arms or from the route's geometry, forks refined, roundabouts kept
// straight, the side words), and the show/hide states as paints, button
// drawings and new maneuvers move them, with the navigation thread and the
// window thread at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include "plugins/junc/junc.h"
#include "plugins/junc/junc_records.h"
#include "plugins/junc/junction_compute.h"
#include "plugins/junc/junction_shape.h"
#include "platform/platform.h"
#include "tests/plugins/junc_rig.h"

namespace {

// What the test's engine answers.
struct FakeEngine {
  bool roadClass = true;
  bool haveEntry = true;
  JunctionCacheEntry entry{};
  float turn = 180, approach = 0, departure = 0;
  int32_t refined = 0;  // what the arms function makes of a straight-on class; 0 leaves it
  int32_t armsCalls = 0;
  int32_t mergeCalls = 0;
  int32_t computeCalls = 0;  // junction roads asked for
};
FakeEngine g_fake;

int32_t FakeIsRoadClass(kit::ObjId) { return g_fake.roadClass ? 1 : 0; }
void FakeGeometry(MapView*, int32_t, float, float* turn, float* approach, float* departure) {
  *turn = g_fake.turn;
  *approach = g_fake.approach;
  *departure = g_fake.departure;
}
void FakeArms(MapView*, int32_t, int32_t* turnClass, float, float, int32_t, int32_t) {
  ++g_fake.armsCalls;
  if (g_fake.refined) *turnClass = g_fake.refined;
}
void FakeMerge(const int32_t*, int32_t*, int32_t*) { ++g_fake.mergeCalls; }
JunctionCacheEntry* FakeRoads(int32_t, MapHandle, int32_t, int32_t link, float, float, int32_t) {
  ++g_fake.computeCalls;
  g_fake.entry.region = link;  // tells a copy of one junction from another
  return g_fake.haveEntry ? &g_fake.entry : nullptr;
}
int32_t FakeRoadKind(const char* label, const char* name) {
  if (name && std::strstr(name, "Ring")) return 9;
  return label && std::strcmp(label, "Highway") == 0 ? 2 : 1;
}
char g_street[12] = "Street";
char g_highway[12] = "Highway";
char* FakeClassStyle(MapView*, int32_t code) {
  if (code == 201) return g_street;
  if (code == 202) return g_highway;
  return nullptr;
}

int32_t FakeControl(int32_t code, void*, void*, void* a3, intptr_t) {
  void* fn = nullptr;
  switch (code) {
    case 28: fn = reinterpret_cast<void*>(&FakeIsRoadClass); break;
    case 29: fn = reinterpret_cast<void*>(&FakeGeometry); break;
    case 30: fn = reinterpret_cast<void*>(&FakeArms); break;
    case 31: fn = reinterpret_cast<void*>(&FakeMerge); break;
    case 32: fn = reinterpret_cast<void*>(&FakeRoads); break;
    case 80: fn = reinterpret_cast<void*>(&FakeRoadKind); break;
    case 81: fn = reinterpret_cast<void*>(&FakeClassStyle); break;
    default: return 0;
  }
  std::memcpy(a3, &fn, sizeof fn);
  return 0;
}

JuncEngine Engine() {
  JuncEngine e;
  EXPECT_TRUE(JuncEngine_Bind(&e, &FakeControl));
  return e;
}

// A leg from the south up to a junction at (0, 0) and on to `out`: steps
// from nodes 10 (start), 11 (the junction) and 12 (the end), names given.
struct Leg {
  MapPointF points[3];
  RouteStep steps[3]{};
  RouteResult result{};
  Leg(MapPointF out, const char* before, const char* after) {
    points[0] = {0, -100};
    points[1] = {0, 0};
    points[2] = out;
    const char* names[3] = {before, after, after};
    for (int i = 0; i < 3; ++i) {
      steps[i].nodeIndex = 10 + i;
      steps[i].firstPoint = i;
      steps[i].roadClass = 201;
      std::strncpy(steps[i].roadName, names[i], sizeof steps[i].roadName - 1);
    }
    result.pointCount = 3;
    result.points = points;
    result.stepCount = 3;
    result.steps = steps;
  }
};

JunctionRoad Road(float bearing, int32_t link, float x, float y, int32_t layer = 0, const char* name = "") {
  JunctionRoad r{};
  r.bearing = bearing;
  r.link = link;
  r.x = x;
  r.y = y;
  r.layerCode = layer;
  std::strncpy(r.name, name, sizeof r.name - 1);
  return r;
}

// Roads leaving (0, 0): south (where the car comes from), east, west and
// north; bearings counter-clockwise from north.
void TJunction(bool withNorth) {
  g_fake.entry = JunctionCacheEntry{};
  g_fake.entry.map = reinterpret_cast<MapHandle>(&g_fake);
  for (JunctionRoad& r : g_fake.entry.roads) r.link = -1;
  g_fake.entry.roads[0] = Road(180, 10, 0, -100);
  g_fake.entry.roads[1] = Road(270, 12, 100, 0);
  g_fake.entry.roads[2] = Road(90, 13, -100, 0);
  if (withNorth) g_fake.entry.roads[3] = Road(0, 14, 0, 100);
}

TEST(JunctionCompute, ArmsAndClassesFollowTheRoadsTheRouteTakes) {
  struct Case {
    const char* name;
    MapPointF out;
    bool north;
    int32_t refined;
    int32_t turnClass;
    int32_t outArm;
    bool armsAsked;
    int32_t outLink;
  };
  const Case cases[] = {
      {"east off the T junction is a right turn", {100, 0}, false, 0, kTurnRight, 1, false, 12},
      {"west off it is a left turn", {-100, 0}, false, 0, kTurnLeft, 2, false, 13},
      {"north over the crossing is straight on", {0, 100}, true, 0, kTurnStraight, 3, true, 14},
      {"straight on at a fork is refined by the arms", {0, 100}, true, 7, 7, 3, true, 14},
  };
  const JuncEngine e = Engine();
  for (const Case& c : cases) {
    g_fake = FakeEngine{};
    g_fake.refined = c.refined;
    TJunction(c.north);
    Leg leg(c.out, "Main St", "Other St");
    // The end of the leg lies on the road taken but beyond its node: the
    // arm is known by the link of the step after.
    leg.points[2] = {c.out.x * 3, c.out.y * 3};
    leg.steps[2].nodeIndex = c.outLink;
    JunctionRecord r;
    ASSERT_TRUE(Junction_Compute(e, JuncRoute{&leg.result, nullptr, nullptr}, 0, kJunctionProbe, &r)) << c.name;
    EXPECT_EQ(r.turnClass, c.turnClass) << c.name;
    EXPECT_EQ(r.inArm, 0) << c.name;
    EXPECT_EQ(r.outArm, c.outArm) << c.name;
    EXPECT_FLOAT_EQ(r.incoming, 0.0f) << c.name << ": the car arrives heading north";
    EXPECT_EQ(g_fake.armsCalls > 0, c.armsAsked) << c.name;
    EXPECT_EQ(g_fake.mergeCalls, 1) << c.name;
    EXPECT_EQ(r.step, 0) << c.name;
  }
}

TEST(JunctionCompute, MissingArmsAreTheRoadsNearestTheMeasuredDirection) {
  struct Case {
    const char* name;
    float departure;
    int32_t outArm;
    int32_t turnClass;
  };
  const Case cases[] = {
      {"a road 2 degrees off the direction is the one taken", 268.0f, 1, kTurnRight},
      {"a road 12 degrees off is none", 282.0f, -1, kTurnRight},
  };
  const JuncEngine e = Engine();
  for (const Case& c : cases) {
    g_fake = FakeEngine{};
    TJunction(false);
    // The road east leads to a node the route does not name.
    g_fake.entry.roads[1].link = 77;
    g_fake.entry.roads[1].x = 90;
    g_fake.entry.roads[1].y = 40;
    g_fake.approach = 0;
    g_fake.departure = c.departure;
    g_fake.turn = c.departure - 0 + 180 - 360;
    Leg leg({100, 0}, "Main St", "Other St");
    JunctionRecord r;
    ASSERT_TRUE(Junction_Compute(e, JuncRoute{&leg.result, nullptr, nullptr}, 0, kJunctionProbe, &r)) << c.name;
    EXPECT_EQ(r.outArm, c.outArm) << c.name;
    EXPECT_EQ(r.inArm, 0) << c.name;
    EXPECT_FLOAT_EQ(r.outgoing, c.departure) << c.name;
    EXPECT_EQ(r.turnClass, c.turnClass) << c.name;
  }
}

TEST(JunctionCompute, JunctionsThatCannotBeWorkedOutKeepTheirDefaults) {
  struct Case {
    const char* name;
    bool roadClass;
    bool entry;
    int32_t step;
  };
  const Case cases[] = {
      {"a step onto a point off the road network", false, true, 0},
      {"a node the junction cache cannot read", true, false, 0},
      {"the arrival step has no road after it", true, true, 2},
      {"a step before the leg", true, true, -1},
  };
  const JuncEngine e = Engine();
  for (const Case& c : cases) {
    g_fake = FakeEngine{};
    g_fake.roadClass = c.roadClass;
    g_fake.haveEntry = c.entry;
    TJunction(false);
    Leg leg({100, 0}, "Main St", "Other St");
    JunctionRecord r;
    EXPECT_FALSE(Junction_Compute(e, JuncRoute{&leg.result, nullptr, nullptr}, c.step, kJunctionProbe, &r))
        << c.name;
    EXPECT_EQ(r.turnClass, kTurnStraight) << c.name;
    EXPECT_EQ(r.inArm, -1) << c.name;
    EXPECT_EQ(r.outArm, -1) << c.name;
    EXPECT_FLOAT_EQ(r.incoming, 180.0f) << c.name;
  }
  JunctionRecord none;
  EXPECT_FALSE(Junction_Compute(e, JuncRoute{}, 0, kJunctionProbe, &none)) << "no leg";
}

TEST(JunctionCompute, RoundaboutsStayStraightAndStyledRoadsClearTheSideWords) {
  const JuncEngine e = Engine();
  // Round the ring: both roads are the ring itself.
  g_fake = FakeEngine{};
  TJunction(false);
  Leg ring({100, 0}, "Ring", "Ring");
  JunctionRecord r;
  ASSERT_TRUE(Junction_Compute(e, JuncRoute{&ring.result, nullptr, nullptr}, 0, kJunctionProbe, &r));
  EXPECT_EQ(r.turnClass, kTurnStraight) << "a turn round a ring is said as straight on";
  EXPECT_EQ(g_fake.armsCalls, 0);
  EXPECT_EQ(r.kindBefore, 9);

  struct Case {
    const char* name;
    int32_t layers[3];
    int32_t side0, side1;
  };
  const Case cases[] = {
      {"roads of no styled class leave both words", {0, 0, 0}, 1, 1},
      {"a plain street clears the second", {201, 0, 0}, 1, 0},
      {"a highway clears the first", {0, 202, 0}, 0, 1},
      {"both kinds clear both", {201, 202, 201}, 0, 0},
  };
  for (const Case& c : cases) {
    g_fake = FakeEngine{};
    TJunction(false);
    for (int i = 0; i < 3; ++i) g_fake.entry.roads[i].layerCode = c.layers[i];
    Leg leg({100, 0}, "Main St", "Other St");
    ASSERT_TRUE(Junction_Compute(e, JuncRoute{&leg.result, nullptr, nullptr}, 0, kJunctionProbe, &r)) << c.name;
    EXPECT_EQ(r.side[0], c.side0) << c.name;
    EXPECT_EQ(r.side[1], c.side1) << c.name;
  }
  // A road whose next node is the junction's own place is no arm.
  g_fake = FakeEngine{};
  TJunction(false);
  g_fake.entry.roads[2] = Road(90, 13, 1.5f, -1.0f);
  Leg leg({100, 0}, "Main St", "Other St");
  ASSERT_TRUE(Junction_Compute(e, JuncRoute{&leg.result, nullptr, nullptr}, 0, kJunctionProbe, &r));
  EXPECT_TRUE(r.skipped[2]);
  EXPECT_FALSE(r.skipped[1]);
  EXPECT_TRUE(r.skipped[5]) << "unused slots are skipped";
}

TEST(JunctionCompute, AnEngineWithoutItsFunctionsBindsNothing) {
  JuncEngine e;
  EXPECT_FALSE(JuncEngine_Bind(&e, nullptr));
  auto partial = [](int32_t code, void* a1, void* a2, void* a3, intptr_t a4) -> int32_t {
    return code == 30 ? 0 : FakeControl(code, a1, a2, a3, a4);
  };
  EXPECT_FALSE(JuncEngine_Bind(&e, partial));
  EXPECT_EQ(e.isRoadClass, nullptr);
}

// The show/hide states on the test's shell: a leg whose first junction
// turns right, the show and hide buttons on the map page and on page 7, and
// a distance button drawn as the panel would.
class JuncStates : public ::testing::Test {
 protected:
  JuncStates() : leg_({100, 0}, "Main St", "Other St"), rig_(&FakeControl) {
    g_fake = FakeEngine{};
    TJunction(false);
    leg_.steps[2].nodeIndex = 12;
    rig_.AddButton(kOprtMapPage, 5, kJuncShowCommand);
    rig_.AddButton(kOprtMapPage, 6, "BusJunc_OnZWZ_End_Map");
    rig_.AddButton(7, 2, "BusJunc_OnZWZ_Start");
    rig_.AddButton(7, 3, kJuncHideCommand);
    rig_.route().currentResult = &leg_.result;
    ManeuverEntry& m = rig_.maneuvers()[0];
    m.valid = 1;
    m.spokenDistances[0] = 500;
    m.routeStep = 0;
    m.turnClass = kTurnRight;
    rig_.maneuvers()[1].turnClass = kTurnStraight;
    rig_.route().nextManeuverDistance = 800;
    std::strcpy(button_.command, "BusJunc_ZW1D_0_R0_0_100_20_");
    button_.rect = RECT{0, 0, 100, 40};
    button_.enabled = 1;
    button_.type = 1;
  }
  int32_t State() { return Junc_State()->state.load(); }
  void Draw() { Junc_OnDrawButtonHdc(nullptr, 1, &button_, button_.command); }

  Leg leg_;
  junctest::JuncRig rig_;
  OprtButton button_{};
};

TEST_F(JuncStates, AJunctionIsShownOnceTheCarIsWithinItsFirstSpokenDistance) {
  Junc_OnNaviEventAfter(kJuncStepChanged, 0, 0);
  EXPECT_EQ(State(), kJuncComputed);
  Draw();
  EXPECT_EQ(State(), kJuncComputedSeen);
  Junc_OnPaintBefore();
  EXPECT_EQ(State(), kJuncComputedHidden);
  ASSERT_EQ(rig_.Presses().size(), 1u);
  EXPECT_EQ(rig_.Presses()[0].button, 6) << "the map page's hide button";
  Draw();
  EXPECT_EQ(State(), kJuncWaiting);
  EXPECT_EQ(button_.type, 3) << "the plug-in draws a mode 1 button";
  Draw();
  EXPECT_EQ(State(), kJuncWaiting) << "800 m is beyond the first spoken distance";
  rig_.route().nextManeuverDistance = 400;
  Draw();
  EXPECT_EQ(State(), kJuncShowing);
  Junc_OnPaintBefore();
  Junc_OnPaintBefore();
  ASSERT_EQ(rig_.Presses().size(), 2u) << "show is pressed once a page";
  EXPECT_EQ(rig_.Presses()[1].page, kOprtMapPage);
  EXPECT_EQ(rig_.Presses()[1].button, 5);
  rig_.panel().currentPage = 7;
  Junc_OnPaintBefore();
  ASSERT_EQ(rig_.Presses().size(), 3u) << "a page change while shown shows it on the new page";
  EXPECT_EQ(rig_.Presses()[2].page, 7);
  EXPECT_EQ(rig_.Presses()[2].button, 2);
  EXPECT_EQ(Junc_State()->shows.load(), 2);
  EXPECT_EQ(Junc_State()->hides.load(), 1);
}

TEST_F(JuncStates, AManeuverWhoseJunctionIsUnknownIsNeverShown) {
  g_fake.roadClass = false;
  Junc_OnNaviEventAfter(kJuncStepChanged, 0, 0);
  EXPECT_EQ(State(), kJuncNew);
  Draw();
  Junc_OnPaintBefore();
  Draw();
  EXPECT_EQ(State(), kJuncNewIdle);
  rig_.route().nextManeuverDistance = 10;
  Draw();
  Junc_OnPaintBefore();
  EXPECT_EQ(State(), kJuncNewIdle);
  EXPECT_EQ(Junc_State()->shows.load(), 0);
}

TEST_F(JuncStates, NoManeuverOrTheSwitchOffStopsTheView) {
  Junc_OnNaviEventAfter(kJuncStepChanged, 0, 0);
  Draw();
  Junc_OnPaintBefore();
  Draw();
  rig_.route().nextManeuverDistance = 100;
  Draw();
  ASSERT_EQ(State(), kJuncShowing);
  rig_.maneuvers()[0].valid = -1;
  Draw();
  EXPECT_EQ(State(), kJuncNew) << "a drawing without a maneuver starts over";
  // With the switch off nothing is worked out or pressed.
  rig_.panel().showZoomZw = 0;
  const size_t presses = rig_.Presses().size();
  const int32_t computed = Junc_State()->computed.load();
  Junc_OnNaviEventAfter(kJuncStepChanged, 0, 0);
  Junc_OnPaintBefore();
  EXPECT_EQ(Junc_State()->computed.load(), computed);
  EXPECT_EQ(rig_.Presses().size(), presses);
  // Names that are not the view's are left to the panel.
  rig_.panel().showZoomZw = 1;
  std::strcpy(button_.command, "BusJunc_XX1D_");
  EXPECT_EQ(Junc_OnDrawButtonHdc(nullptr, 1, &button_, button_.command), 0);
  std::strcpy(button_.command, "BusJunc_ZW1");
  EXPECT_EQ(Junc_OnDrawButtonHdc(nullptr, 1, &button_, button_.command), 0) << "too short";
  std::strcpy(button_.command, "BusJunc_ZW1X_0");
  EXPECT_EQ(Junc_OnDrawButtonHdc(nullptr, 1, &button_, button_.command), 0) << "no such kind";
}

// New maneuvers arrive on the navigation worker while the window thread
// paints and draws: each copy of the records is one whole junction (its
// step and its cache entry belong together) and the state only ever holds
// one of its values.
TEST_F(JuncStates, RecordsCopiedWhileTheNavigationThreadWritesThemAreWhole) {
  constexpr int kEvents = 3000;
  std::latch start(2);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    start.arrive_and_wait();
    for (int i = 0; i < kEvents; ++i) Junc_OnNaviEventAfter(kJuncStepChanged, 0, i % 2);
    done.store(true);
  });
  start.arrive_and_wait();
  const int32_t known[] = {0, 1, 10, 11, 20, 21, 30, 31, 41};
  int copies = 0;
  int torn = 0;
  int strange = 0;
  while (!done.load() || copies < 100) {
    Draw();
    Junc_OnPaintBefore();
    JunctionRecord current;
    Junc_CopyRecords(Junc_State(), &current, nullptr);
    if (current.entry.map && current.entry.region != current.step + 11) ++torn;
    const int32_t now = State();
    if (std::find(std::begin(known), std::end(known), now) == std::end(known)) ++strange;
    ++copies;
  }
  worker.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(strange, 0);
  EXPECT_EQ(Junc_State()->computed.load(), kEvents);
}

}  // namespace
