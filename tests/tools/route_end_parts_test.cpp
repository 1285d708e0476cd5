// Route ends on roads no route may leave or reach, as real extracts hold
// them (the rural grid with its divided parts): a pocket of streets joined
// to the rest only by a footpath, a one-way road that ends nowhere, and an
// island street far from any other road. Each end goes on the nearest road
// from which the other end can be reached, and the route says how far that
// lies from the point asked; a route never ends somewhere else claiming to
// arrive, and when no road near the two points joins them the planning
// says "no route reaches the destination". As one map and cut into 2 x 2
// region maps (whose line cuts the one-way road near its crossing).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/test_support.h"
#include "tests/tools/route_checks.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/rural_grid.h"
#include "tools/route/route_planner.h"

namespace {

struct Case {
  const char* name;
  double regionSize;  // 0: one map
};

float Between(const MapPointF& a, const tools::MapPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

class RouteEndParts : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    mapmake::RuralGridOptions o;
    o.regionSize = GetParam().regionSize;
    o.dividedParts = true;
    grid_ = mapmake::MakeRuralGrid(o);
    tools::SaveMapPackage(grid_.package, root_.Host("ROAVEL_MAP_A_2.PKG"));
  }
  std::string MapAt(tools::MapPoint p) const { return routeshape::MapHolding(grid_.package, p.x, p.y); }
  routeplan::Route Plan(routeplan::RoutePlanner& planner, tools::MapPoint a, tools::MapPoint b, int32_t type) {
    return planner.PlanInUnits(MapAt(a), a.x, a.y, b.x, b.y, type, MapAt(b));
  }

  mapmake::RuralGrid grid_;
  test::DeviceRoot root_;
};

// From a street of the pocket the route leaves from the farm road nearest
// to it (the footpath between is closed to cars), ends at its destination,
// and says how far from the start it begins.
TEST_P(RouteEndParts, AStartInAPocketOfStreetsLeavesFromTheNearestRoadOutOfIt) {
  routeplan::RoutePlanner planner(root_.dir());
  const tools::MapPoint from = grid_.pocketStreet, to = grid_.crossings[3];
  for (int32_t type = 1; type <= 2; ++type) {
    SCOPED_TRACE("type " + std::to_string(type));
    const routeplan::Route r = Plan(planner, from, to, type);
    ASSERT_TRUE(r.found) << r.failure;
    const RouteResult& leg = planner.LastLeg();
    const MapPointF first = leg.points[0], last = leg.points[leg.pointCount - 1];
    // The farm road west of the pocket lies about 650 units from its
    // street; the pocket's own streets within 400.
    EXPECT_GT(Between(first, from), 500) << "the route begins in the pocket";
    EXPECT_LT(Between(first, from), 800) << "the route begins beyond the nearest road out of the pocket";
    EXPECT_LT(Between(last, to), 5) << "the route ends away from its destination";
    ASSERT_EQ(r.offMetres.size(), 2u);
    EXPECT_NEAR(r.offMetres[0], Between(first, from), 1) << "the start is not told";
    EXPECT_TRUE(r.moved[0]);
    EXPECT_FALSE(r.moved[1]);
  }
}

// To the pocket the route ends on the farm road nearest to the asked point
// that a route reaches (not at the crossing nearest to it, 1,200 units
// away), and says how far from the destination that is.
TEST_P(RouteEndParts, ADestinationInAPocketIsReachedOnTheNearestRoadOutsideIt) {
  routeplan::RoutePlanner planner(root_.dir());
  const tools::MapPoint from = grid_.crossings[3], to = grid_.pocketStreet;
  for (int32_t type = 1; type <= 2; ++type) {
    SCOPED_TRACE("type " + std::to_string(type));
    const routeplan::Route r = Plan(planner, from, to, type);
    ASSERT_TRUE(r.found) << r.failure;
    const RouteResult& leg = planner.LastLeg();
    const MapPointF first = leg.points[0], last = leg.points[leg.pointCount - 1];
    EXPECT_LT(Between(first, from), 5);
    EXPECT_GT(Between(last, to), 500) << "the route ends in the pocket";
    EXPECT_LT(Between(last, to), 800) << "the route ends farther than the nearest road that reaches the pocket";
    ASSERT_EQ(r.offMetres.size(), 2u);
    EXPECT_NEAR(r.offMetres[1], Between(last, to), 1) << "the destination is not told";
    EXPECT_FALSE(r.moved[0]);
    EXPECT_TRUE(r.moved[1]);
  }
}

// Both ends in the pocket: the route stays in it.
TEST_P(RouteEndParts, BothEndsInThePocketGiveARouteWithinIt) {
  routeplan::RoutePlanner planner(root_.dir());
  const tools::MapBox& ring = grid_.pocketRing;
  const tools::MapPoint from = grid_.pocketStreet, to{ring.maxX, (ring.minY + ring.maxY) / 2};
  for (int32_t type = 1; type <= 2; ++type) {
    SCOPED_TRACE("type " + std::to_string(type));
    const routeplan::Route r = Plan(planner, from, to, type);
    ASSERT_TRUE(r.found) << r.failure;
    const RouteResult& leg = planner.LastLeg();
    EXPECT_LT(Between(leg.points[0], from), 5);
    EXPECT_LT(Between(leg.points[leg.pointCount - 1], to), 5);
    EXPECT_LT(r.metres, 1000) << "the route leaves the pocket";
    EXPECT_FALSE(r.moved[0] || r.moved[1]);
  }
}

// A start 100 units past the end of the one-way road, which no route can
// leave: the route leaves by the farm road nearest to it that it can leave
// by, and says so.
TEST_P(RouteEndParts, AStartBesideAOneWayRoadThatEndsNowhereLeavesByARoadItCanLeaveBy) {
  routeplan::RoutePlanner planner(root_.dir());
  const tools::MapPoint end = grid_.stubEnd, crossing = grid_.stubCrossing;
  const float dx = end.x - crossing.x, dy = end.y - crossing.y, d = std::hypot(dx, dy);
  const tools::MapPoint from{end.x + dx / d * 100, end.y + dy / d * 100}, to = grid_.crossings[40];
  for (int32_t type = 1; type <= 2; ++type) {
    SCOPED_TRACE("type " + std::to_string(type));
    const routeplan::Route r = Plan(planner, from, to, type);
    ASSERT_TRUE(r.found) << r.failure;
    const RouteResult& leg = planner.LastLeg();
    const MapPointF first = leg.points[0];
    // The farm roads around lie some 400 units from the start.
    EXPECT_GT(Between(first, from), 300) << "the route begins on the one-way road";
    EXPECT_LT(Between(first, from), 600);
    EXPECT_LT(Between(leg.points[leg.pointCount - 1], to), 5);
    ASSERT_FALSE(r.offMetres.empty());
    EXPECT_GT(r.offMetres[0], 300);
    EXPECT_TRUE(r.moved[0]);
  }
}

// A destination on the one-way road is reached on it: it can be arrived at.
TEST_P(RouteEndParts, ADestinationOnAOneWayRoadThatEndsNowhereIsReachedOnIt) {
  routeplan::RoutePlanner planner(root_.dir());
  const tools::MapPoint to{(grid_.stubEnd.x + grid_.stubCrossing.x) / 2, (grid_.stubEnd.y + grid_.stubCrossing.y) / 2};
  const routeplan::Route r = Plan(planner, grid_.crossings[40], to, 2);
  ASSERT_TRUE(r.found) << r.failure;
  const RouteResult& leg = planner.LastLeg();
  EXPECT_LT(Between(leg.points[leg.pointCount - 1], to), 5);
  EXPECT_FALSE(r.moved[1]);
}

// A destination on the one-way lane out of a dead end, which no route
// reaches though it leads everywhere: the route ends on the nearest road a
// route reaches (a farm road some 200 units away) and says so. The starts
// are corner crossings of the grid, from which a search gets less far than
// from the lane; cut into maps, one lies in another region map (the route
// gets into the lane's map and reaches the lane from none of its borders),
// the other in the lane's own. The start stays where it is.
TEST_P(RouteEndParts, ADestinationOnAOneWayRoadOutOfADeadEndIsReachedOnTheNearestRoadThatIsReached) {
  routeplan::RoutePlanner planner(root_.dir());
  const tools::MapPoint to{(grid_.laneEnd.x + grid_.laneCrossing.x) / 2,
                           (grid_.laneEnd.y + grid_.laneCrossing.y) / 2};
  for (const tools::MapPoint from : {grid_.crossings[10], grid_.crossings.back()})
    for (int32_t type = 1; type <= 2; ++type) {
      SCOPED_TRACE("type " + std::to_string(type) + " from " + std::to_string(from.x) + "," + std::to_string(from.y));
      const routeplan::Route r = Plan(planner, from, to, type);
      ASSERT_TRUE(r.found) << r.failure;
      const RouteResult& leg = planner.LastLeg();
      const MapPointF last = leg.points[leg.pointCount - 1];
      EXPECT_LT(Between(leg.points[0], from), 5) << "the start moved";
      EXPECT_GT(Between(last, to), 100) << "the route ends on the lane";
      EXPECT_LT(Between(last, to), 400) << "the route ends beyond the nearest farm road";
      ASSERT_EQ(r.offMetres.size(), 2u);
      EXPECT_NEAR(r.offMetres[1], Between(last, to), 1) << "the destination is not told";
      EXPECT_FALSE(r.moved[0]);
      EXPECT_TRUE(r.moved[1]);
    }
}

// The island street lies 3 km from the grid: no road within the distance an
// end may move joins it to the grid, either way.
TEST_P(RouteEndParts, BetweenTheIslandAndTheGridNoRouteReachesTheDestination) {
  routeplan::RoutePlanner planner(root_.dir());
  const tools::MapPoint grid = grid_.crossings[20];
  for (const auto& [a, b] : {std::pair{grid_.island, grid}, std::pair{grid, grid_.island}}) {
    const routeplan::Route r = Plan(planner, a, b, 2);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.failure, "no route reaches the destination");
  }
}

INSTANTIATE_TEST_SUITE_P(RuralGrid, RouteEndParts,
                         ::testing::Values(Case{"OneMap", 0}, Case{"CutInFour", 10000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
