// Routes that must turn round, near a line between region maps. A small
// road plan of our own where a driver cannot simply turn back: the start on
// one carriageway of a dual road (or on a one-way road), the destination
// behind it, a turn ban at the crossing that would let the route round, and
// a two-way side road whose first metres cross a region-map line (x = 3000)
// and go on beyond it. In one map the route drives on to where the network
// lets it turn; cut into region maps it must do the same: the point where
// the side road crosses the line is no junction, no dead end and no end of
// a road, so the route may not turn back there, nor anywhere else that one
// map would not.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/plane_road.h"
#include "tests/tools/route_checks.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/package_builder.h"
#include "tools/route/route_planner.h"

namespace {

using mapmake::PlanePoint;

constexpr double kMapSide = 3000;  // map units (metres): region-map lines at x = 3000 and y = 3000

enum class Shape {
  // A dual road (northbound x = 2950, southbound x = 2930) crossed by Mill
  // Lane at y = 1500; no left turn from the northbound carriageway into
  // Mill Lane. Mill Lane crosses the map line 50 m east of the dual road
  // and ends 2.8 km on.
  kDualRoadSideLaneEnds,
  // The same, Mill Lane going on east of the line to a loop that comes back
  // to it (a way through the east map, longer than driving round).
  kDualRoadSideLaneLoops,
  // The same as the first, Mill Lane's east part cut into two ways at a
  // node on the map line itself.
  kDualRoadSideLaneSplitOnLine,
  // The line crosses the dual road itself: the dual road runs north across
  // y = 3000, the start just south of it, Mill Lane in the north map.
  kDualRoadCrossesLine,
};

struct Case {
  const char* name;
  Shape shape;
  PlanePoint start, destination;
};

// Node keys.
constexpr int64_t kNbSouth = 1, kS = 2, kNbNorth = 3, kSbNorth = 4, kS2 = 5, kSbSouth = 6, kWestEnd = 7,
                  kEastEnd = 8, kLoopA = 9, kLoopB = 10, kOnLine = 11;
// Source ways, for the turn ban.
constexpr int64_t kNorthbound = 1, kMillWest = 4;

tools::MapPackage Package(Shape shape, bool cut) {
  test::PlaneTown town({0, 0}, cut ? kMapSide : 0);
  // The lane's row and the dual road's ends.
  const double row = shape == Shape::kDualRoadCrossesLine ? 3300 : 1500;
  const double south = shape == Shape::kDualRoadCrossesLine ? 1500 : 200;
  const double north = shape == Shape::kDualRoadCrossesLine ? 4500 : 2800;
  town.OneWay("North Carriageway", {{2950, south}, {2950, row}, {2950, north}}, {kNbSouth, kS, kNbNorth},
              kNorthbound);
  town.OneWay("South Carriageway", {{2930, north}, {2930, row}, {2930, south}}, {kSbNorth, kS2, kSbSouth}, 2);
  town.OneWay("North Link", {{2950, north}, {2930, north}}, {kNbNorth, kSbNorth}, 3);
  town.OneWay("South Link", {{2930, south}, {2950, south}}, {kSbSouth, kNbSouth}, 5);
  town.Road("Mill Lane", {{2000, row}, {2930, row}, {2950, row}}, {kWestEnd, kS2, kS}, kMillWest);
  switch (shape) {
    case Shape::kDualRoadSideLaneEnds:
    case Shape::kDualRoadCrossesLine:
      town.Road("Mill Lane", {{2950, row}, {5800, row}}, {kS, kEastEnd}, 6);
      break;
    case Shape::kDualRoadSideLaneLoops:
      town.Road("Mill Lane", {{2950, row}, {4000, row}}, {kS, kLoopA}, 6);
      town.Road("Loop Lane", {{4000, row}, {4000, 2500}, {5000, 2500}, {5000, row}, {4000, row}},
                {kLoopA, 0, 0, 0, kLoopA}, 7);
      break;
    case Shape::kDualRoadSideLaneSplitOnLine:
      town.Road("Mill Lane", {{2950, row}, {3000, row}}, {kS, kOnLine}, 6);
      town.Road("Mill Lane", {{3000, row}, {5800, row}}, {kOnLine, kEastEnd}, 7);
      break;
  }
  town.Ban(kNorthbound, kS, kMillWest);
  return town.Build();
}

using Planned = routeshape::PlannedLeg;

Planned PlanOn(const tools::MapPackage& package, const Case& c, int32_t type) {
  test::DeviceRoot root;
  tools::SaveMapPackage(package, root.Host("ROAVEL_MAP_A_2.PKG"));
  routeplan::RoutePlanner planner(root.dir());
  return routeshape::PlanBetween(planner, package, static_cast<float>(c.start.x), static_cast<float>(c.start.y),
                                 static_cast<float>(c.destination.x), static_cast<float>(c.destination.y), type);
}

float Between(const MapPointF& a, PlanePoint b) { return static_cast<float>(std::hypot(a.x - b.x, a.y - b.y)); }

const Case kCases[] = {
    {"DualRoadSideLaneEnds", Shape::kDualRoadSideLaneEnds, {2950, 1300}, {2930, 1200}},
    {"DualRoadSideLaneLoops", Shape::kDualRoadSideLaneLoops, {2950, 1300}, {2930, 1200}},
    {"DualRoadSideLaneSplitOnLine", Shape::kDualRoadSideLaneSplitOnLine, {2950, 1300}, {2930, 1200}},
    {"DualRoadCrossesLine", Shape::kDualRoadCrossesLine, {2950, 2900}, {2930, 2800}},
};

class RouteBorderTurns : public ::testing::TestWithParam<std::tuple<Case, int32_t>> {};

TEST_P(RouteBorderTurns, ARouteThatMustTurnRoundDrivesOnAsInOneMapNeverTurningAtTheLine) {
  const auto& [c, type] = GetParam();
  const Planned one = PlanOn(Package(c.shape, false), c, type);
  ASSERT_TRUE(one.route.found) << one.route.failure;
  const tools::MapPackage cutPackage = Package(c.shape, true);
  const Planned cut = PlanOn(cutPackage, c, type);
  ASSERT_TRUE(cut.route.found) << cut.route.failure;
  ASSERT_FALSE(cut.points.empty());
  EXPECT_LT(Between(cut.points.front(), c.start), 5) << "the route does not begin at its start";
  EXPECT_LT(Between(cut.points.back(), c.destination), 5) << "the route does not end at its destination";
  EXPECT_NEAR(cut.route.metres, one.route.metres, 0.01 * one.route.metres);
  for (const Planned* p : {&one, &cut}) {
    const routeshape::Shape shape = routeshape::ShapeOf(p->points.data(), static_cast<int32_t>(p->points.size()), 1);
    EXPECT_TRUE(shape.turnBacks.empty()) << (p == &one ? "one map" : "region maps") << ": turns back at "
                                         << routeshape::Where(shape.turnBacks.front()) << " (" << p->route.metres
                                         << " m)";
    for (const routeplan::Step& s : p->route.steps)
      EXPECT_NE(s.turn, "u-turn") << (p == &one ? "one map" : "region maps") << ": a u-turn onto " << s.road;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, RouteBorderTurns, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(1, 2)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == 1 ? "Shortest" : "Fastest");
                         });

}  // namespace
