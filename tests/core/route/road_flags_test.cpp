// A road's attribute flags read by id near a point, and the roundabout a
// map marks carried through a planned route into the maneuvers.
#include "core/route/road_flags.h"

#include <gtest/gtest.h>

#include <string>

#include "core/guide/maneuver.h"
#include "core/map/map_table.h"
#include "core/route/route_plan.h"
#include "tests/core/route/route_test_support.h"
#include "tools/lib/map_layer_plan.h"

namespace {

// West Rd into a small ring (marked a roundabout), East Rd out of it.
routetest::HandPackage RingJunction() {
  routetest::HandMap h;
  h.tiles = {{0, 0, 3000, 3000}};
  routetest::HandRoad west{"West Rd", {{0, 1500}, {1000, 1500}}, {1, 2}};
  routetest::HandRoad ring{"", {{1000, 1500}, {1100, 1400}, {1200, 1500}, {1100, 1600}, {1000, 1500}},
                           {2, 3, 4, 5, 2}};
  ring.flags = tools::kRoadRoundabout;
  routetest::HandRoad east{"East Rd", {{1200, 1500}, {2200, 1500}}, {4, 6}};
  east.flags = tools::kRoadBridge;
  h.roads = {west, ring, east};
  return routetest::MakeHandPackage(h);
}

TEST(RoadFlags, TheFlagsOfARoadAreFoundByItsIdNearAPointOfIt) {
  const routetest::HandPackage hand = RingJunction();
  routetest::RouteFixture f(hand.package);
  ASSERT_NE(f.map(), nullptr);
  // The attribute table records its feature counts, so the flags are known
  // with only the roads loaded, and once every kind is loaded too.
  EXPECT_EQ(Route_RoadFlags(f.map(), hand.ids[1], 1100, 1400), tools::kRoadRoundabout);
  MapEngine_ActivateMap(f.engine(), f.handle());
  struct Case {
    const char* what;
    kit::ObjId id;
    float x, y;
    int32_t flags;
  };
  const Case cases[] = {
      {"a road without flags", hand.ids[0], 500, 1500, 0},
      {"the ring", hand.ids[1], 1100, 1400, tools::kRoadRoundabout},
      {"a bridge", hand.ids[2], 2000, 1500, tools::kRoadBridge},
      {"no such road", (uint32_t{1} << 24) | 77, 500, 1500, -1},
      {"no road class", (uint32_t{150} << 24) | 1, 500, 1500, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Route_RoadFlags(f.map(), c.id, c.x, c.y), c.flags) << c.what;
  EXPECT_EQ(Route_RoadFlags(nullptr, hand.ids[1], 1100, 1400), -1);
}

bool Marked(void* user, const RouteStep& step, float x, float y) {
  const int32_t flags = Route_RoadFlags(static_cast<MapContext*>(user), step.roadId1, x, y);
  return flags >= 0 && (flags & kRoadFlagRoundabout) != 0;
}

TEST(RoadFlags, ARouteThroughAMarkedRingEntersAndLeavesARoundabout) {
  const routetest::HandPackage hand = RingJunction();
  routetest::RouteFixture f(hand.package);
  MapEngine_ActivateMap(f.engine(), f.handle());
  routetest::Leg leg;
  ASSERT_NE(f.Plan({200, 1500}, {2000, 1500}, 1, &leg), nullptr) << RoutePlan_Failure(f.engine());
  guide::ManeuverRoute r{};
  r.leg = &leg.result;
  r.metresPerUnit = 1.0f;
  r.services.roundabout = Marked;
  r.services.user = f.map();
  ManeuverEntry e[guide::kManeuvers];
  int32_t next = -1;
  guide::Maneuver_StepInfo(r, 0, &next, 0, e, nullptr);
  EXPECT_EQ(e[0].valid, 1);
  EXPECT_EQ(e[0].roadKind, 9) << "entering the ring";
  EXPECT_EQ(e[0].turnClass, 2);
  bool left = false;
  for (const ManeuverEntry& m : e) left |= m.valid == 1 && m.roadKind == -9;
  EXPECT_TRUE(left) << "leaving it";
}

}  // namespace
