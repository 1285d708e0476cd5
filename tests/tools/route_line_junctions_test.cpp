// A junction that lies exactly on the line between two region maps: Main
// Road runs east across the line x = 2000 through the node N on it, where
// Side Lane leaves north, into the east map or into the west one. Cut there,
// each map still joins at N the roads it holds (the pieces of Main Road keep
// the node), and Main Road goes on into the other map: every route between
// Main Road's two halves and the lane is the one map's, from its start to
// its destination. Before, the piece of Main Road in the lane's map lost the
// node at the cut and met the lane nowhere: a route from it to the lane
// ended 500 m short (or went round by the other map), and one from the lane
// started on Main Road instead.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/plane_road.h"
#include "tests/tools/route_checks.h"
#include "tools/lib/map_package_writer.h"
#include "tools/route/route_planner.h"

namespace {

using mapmake::PlanePoint;

constexpr double kMapSide = 2000;  // map units (metres): the line between the two maps at x = 2000
constexpr int64_t kWestEnd = 1, kN = 2, kEastEnd = 3, kLaneEnd = 4;

enum class Lane { kEast, kWest };

tools::MapPackage Package(Lane lane, bool cut) {
  test::PlaneTown town({0, 0}, cut ? kMapSide : 0);
  town.Road("Main Road", {{1000, 1000}, {2000, 1000}, {3000, 1000}}, {kWestEnd, kN, kEastEnd});
  // South Road joins Main Road's ends, so that each half reaches the other
  // without passing N.
  town.Road("South Road", {{1000, 1000}, {1000, 200}, {3000, 200}, {3000, 1000}}, {kWestEnd, 0, 0, kEastEnd});
  const double side = lane == Lane::kEast ? 100 : -100;
  town.Road("Side Lane", {{2000, 1000}, {2000 + side, 1300}, {2000 + side, 1600}}, {kN, 0, kLaneEnd});
  return town.Build();
}

using Planned = routeshape::PlannedLeg;

// Each route between the stops, in the map that holds each end.
std::vector<Planned> PlanAll(const tools::MapPackage& package, const std::vector<PlanePoint>& stops) {
  test::DeviceRoot root;
  tools::SaveMapPackage(package, root.Host("ROAVEL_MAP_A_2.PKG"));
  routeplan::RoutePlanner planner(root.dir());
  std::vector<Planned> out;
  for (const PlanePoint& a : stops)
    for (const PlanePoint& b : stops) {
      if (a.x == b.x && a.y == b.y) continue;
      out.push_back(routeshape::PlanBetween(planner, package, static_cast<float>(a.x), static_cast<float>(a.y),
                                            static_cast<float>(b.x), static_cast<float>(b.y), 1));
    }
  return out;
}

float Between(const MapPointF& a, PlanePoint b) { return static_cast<float>(std::hypot(a.x - b.x, a.y - b.y)); }

class RouteLineJunctions : public ::testing::TestWithParam<Lane> {};

TEST_P(RouteLineJunctions, EveryRouteThroughAJunctionOnTheMapLineIsTheOneMapsRoute) {
  const PlanePoint west{1500, 1000}, east{2500, 1000};
  const PlanePoint lane{GetParam() == Lane::kEast ? 2100.0 : 1900.0, 1500};
  const std::vector<PlanePoint> stops{west, east, lane};
  const tools::MapPackage cutPackage = Package(GetParam(), true);
  ASSERT_NE(routeshape::MapHolding(cutPackage, 1500, 1000), routeshape::MapHolding(cutPackage, 2500, 1000));
  const std::vector<Planned> one = PlanAll(Package(GetParam(), false), stops);
  const std::vector<Planned> cut = PlanAll(cutPackage, stops);
  ASSERT_EQ(one.size(), cut.size());
  size_t k = 0;
  for (const PlanePoint& a : stops)
    for (const PlanePoint& b : stops) {
      if (a.x == b.x && a.y == b.y) continue;
      SCOPED_TRACE(std::to_string(a.x) + "," + std::to_string(a.y) + " -> " + std::to_string(b.x) + "," +
                   std::to_string(b.y));
      const Planned& o = one[k];
      const Planned& c = cut[k++];
      ASSERT_TRUE(o.route.found) << o.route.failure;
      ASSERT_TRUE(c.route.found) << c.route.failure;
      ASSERT_FALSE(c.points.empty());
      EXPECT_LT(Between(c.points.front(), a), 5) << "the route does not begin at its start";
      EXPECT_LT(Between(c.points.back(), b), 5) << "the route does not end at its destination";
      EXPECT_NEAR(c.route.metres, o.route.metres, 0.01 * o.route.metres);
      const routeshape::Shape shape = routeshape::ShapeOf(c.points.data(), static_cast<int32_t>(c.points.size()), 1);
      EXPECT_TRUE(shape.turnBacks.empty()) << "turns back at " << routeshape::Where(shape.turnBacks.front());
    }
}

INSTANTIATE_TEST_SUITE_P(Lanes, RouteLineJunctions, ::testing::Values(Lane::kEast, Lane::kWest),
                         [](const auto& info) { return info.param == Lane::kEast ? "IntoTheEastMap" : "IntoTheWestMap"; });

}  // namespace
