// Where a route comes into its destination's map: two small road plans cut
// by one region-map line (x = 2000) into a west and an east map, the start
// in the west and the destination in the east, on a lane a banned turn
// keeps the nearer way in from (no turn from North Lane into Mill Road).
//
// Re-entry: the lane is reached only from Back Road, which comes into the
// east map from a loop in the west. Back Road's border is where the route
// comes in, and it is also reached inside the east map, more cheaply, from
// where Main Road comes in (a way that turns back there, across the
// border). The way in must not be lost to the way through: the route is
// the one map's, round the loop.
//
// Road end: Back Road is cut short and ends on the map line itself, a real
// end of the road, reached inside the east map only. It is no way into the
// map: a route begun there would leave out the way from the start to it
// and turn back on itself.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/plane_road.h"
#include "tests/tools/route_checks.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/package_builder.h"
#include "tools/route/route_planner.h"

namespace {

using mapmake::PlanePoint;

constexpr double kMapSide = 2000;  // map units (metres): the line between the two maps at x = 2000
constexpr PlanePoint kStart{1700, 500};        // on Main Road, in the west map
constexpr PlanePoint kDestination{2700, 1000};  // on Mill Road, in the east map

enum class Plan { kReEntry, kRoadEnd };

// Node keys.
constexpr int64_t kA = 1, kK = 2, kY = 3, kB = 4, kMillEnd = 5, kBackEnd = 6, kUpper = 7;
// Source ways, for the banned turn.
constexpr int64_t kNorthLane = 2, kMillRoad = 3;

tools::MapPackage Package(Plan plan, bool cut) {
  test::PlaneTown town({0, 0}, cut ? kMapSide : 0);
  auto road = [&](int64_t way, const std::string& name, std::vector<PlanePoint> points, std::vector<int64_t> nodes) {
    town.Road(name, std::move(points), std::move(nodes), way);
  };
  // Main Road crosses the map line at (2000, 500); North Lane turns north
  // to the junction Y, where Mill Road goes east to its end.
  road(1, "Main Road", {{1500, 500}, {2300, 500}}, {kA, kK});
  road(kNorthLane, "North Lane", {{2300, 500}, {2300, 1000}}, {kK, kY});
  road(kMillRoad, "Mill Road", {{2300, 1000}, {2800, 1000}}, {kY, kMillEnd});
  if (plan == Plan::kReEntry) {
    // Back Road west from Y across the map line at (2000, 1000), and a
    // loop in the west joining it to Main Road.
    road(4, "Back Road", {{2300, 1000}, {1500, 1000}}, {kY, kB});
    road(5, "Loop Road", {{1500, 500}, {500, 500}, {500, 1000}, {1500, 1000}}, {kA, 0, 0, kB});
  } else {
    // Back Road ends on the map line; Upper Road comes round from the west
    // across it at (2000, 1500) and down into Y.
    road(4, "Back Road", {{2300, 1000}, {2000, 1000}}, {kY, kBackEnd});
    road(5, "Upper Road", {{1500, 500}, {1500, 1500}, {2300, 1500}}, {kA, 0, kUpper});
    road(6, "East Lane", {{2300, 1500}, {2300, 1000}}, {kUpper, kY});
  }
  town.Ban(kNorthLane, kY, kMillRoad);
  return town.Build();
}

using Planned = routeshape::PlannedLeg;

Planned PlanOn(const tools::MapPackage& package, int32_t type) {
  test::DeviceRoot root;
  tools::SaveMapPackage(package, root.Host("ROAVEL_MAP_A_2.PKG"));
  routeplan::RoutePlanner planner(root.dir());
  return routeshape::PlanBetween(planner, package, static_cast<float>(kStart.x), static_cast<float>(kStart.y),
                                 static_cast<float>(kDestination.x), static_cast<float>(kDestination.y), type);
}

float Between(const MapPointF& a, PlanePoint b) {
  return static_cast<float>(std::hypot(a.x - b.x, a.y - b.y));
}

class RouteMapEntries : public ::testing::TestWithParam<int32_t> {};

// The one map's route (round the loop and in by Back Road, 3,900 m) is the
// cut package's: from the start to the destination, as long, never turning
// back.
TEST_P(RouteMapEntries, AWayInAlsoReachedInsideTheMapStaysAWayIn) {
  const Planned one = PlanOn(Package(Plan::kReEntry, false), GetParam());
  ASSERT_TRUE(one.route.found) << one.route.failure;
  EXPECT_NEAR(one.route.metres, 3900, 20);
  const tools::MapPackage cutPackage = Package(Plan::kReEntry, true);
  ASSERT_NE(routeshape::MapHolding(cutPackage, 1700, 500), routeshape::MapHolding(cutPackage, 2700, 1000));
  const Planned cut = PlanOn(cutPackage, GetParam());
  ASSERT_TRUE(cut.route.found) << cut.route.failure;
  ASSERT_FALSE(cut.points.empty());
  EXPECT_LT(Between(cut.points.front(), kStart), 5) << "the route does not begin at its start";
  EXPECT_LT(Between(cut.points.back(), kDestination), 5) << "the route does not end at its destination";
  EXPECT_NEAR(cut.route.metres, one.route.metres, 0.01 * one.route.metres);
  const routeshape::Shape shape = routeshape::ShapeOf(cut.points.data(), static_cast<int32_t>(cut.points.size()), 1);
  EXPECT_TRUE(shape.turnBacks.empty()) << "turns back at " << routeshape::Where(shape.turnBacks.front());
}

// The one map turns back at the road's end (a dead end, 2,100 m). In the
// cut package that end is a border node no route may turn at: the route
// comes round by Upper Road instead, from the start, never shorter than
// the one map's, and never turns back at the end it may not turn at.
TEST_P(RouteMapEntries, ARoadEndOnTheMapLineIsNoWayIn) {
  const Planned one = PlanOn(Package(Plan::kRoadEnd, false), GetParam());
  ASSERT_TRUE(one.route.found) << one.route.failure;
  EXPECT_NEAR(one.route.metres, 2100, 20);
  const Planned cut = PlanOn(Package(Plan::kRoadEnd, true), GetParam());
  ASSERT_TRUE(cut.route.found) << cut.route.failure;
  ASSERT_FALSE(cut.points.empty());
  EXPECT_LT(Between(cut.points.front(), kStart), 5) << "the route does not begin at its start";
  EXPECT_LT(Between(cut.points.back(), kDestination), 5) << "the route does not end at its destination";
  EXPECT_GE(cut.route.metres, one.route.metres - 10) << "shorter than the shortest route: a piece left out";
  const routeshape::Shape shape = routeshape::ShapeOf(cut.points.data(), static_cast<int32_t>(cut.points.size()), 1);
  EXPECT_TRUE(shape.turnBacks.empty()) << "turns back at " << routeshape::Where(shape.turnBacks.front());
}

INSTANTIATE_TEST_SUITE_P(Types, RouteMapEntries, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Shortest" : "Fastest"; });

}  // namespace

