// Where a route end goes when the road nearest to its point is one the
// route may not use: a lane closed to cars (drawn, not routed) and, for
// "avoid major roads", the motorway. The end goes on the nearest road the
// route type may use, as Routino moves such ends to a road open to cars,
// and the route is planned from there; on the rural grid as one map and
// cut into region maps. Beside a motorway the end goes on the ordinary road
// one map takes, whichever region map holds it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/route_checks.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/rural_grid.h"
#include "tools/route/route_planner.h"

namespace {

// A point beside the motorway in a block whose farm roads lie farther
// than an ordinary road is preferred to it (300 units), between the grid's
// farm roads 9000 and 11000 east and 7000 north and the trunk road north.
constexpr MapPointF kBesideMotorway{10000, 8178};

struct Case {
  const char* name;
  double regionSize;
};

class EndsOnRoadsTheRouteMayNotUse : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    mapmake::RuralGridOptions o;
    o.regionSize = GetParam().regionSize;
    grid_ = mapmake::MakeRuralGrid(o);
    tools::SaveMapPackage(grid_.package, root_.Host("ROAVEL_MAP_A_2.PKG"));
  }
  std::string MapAt(MapPointF p) const { return routeshape::MapHolding(grid_.package, p.x, p.y); }

  mapmake::RuralGrid grid_;
  test::DeviceRoot root_;
};

TEST_P(EndsOnRoadsTheRouteMayNotUse, AStartOnALaneClosedToCarsLeavesFromTheNearestOpenRoad) {
  routeplan::RoutePlanner planner(root_.dir());
  const MapPointF lane{grid_.privateLane.x, grid_.privateLane.y};
  const MapPointF to{lane.x - 6000, lane.y + 6000};
  for (int32_t type = 1; type <= 6; ++type) {
    SCOPED_TRACE("type " + std::to_string(type));
    const routeplan::Route r = planner.PlanInUnits(MapAt(lane), lane.x, lane.y, to.x, to.y, type, MapAt(to));
    ASSERT_TRUE(r.found) << r.failure;
    const RouteResult& leg = planner.LastLeg();
    // The lane runs diagonally into its block: the farm roads around lie
    // about half a block from its middle.
    const MapPointF first = leg.points[0];
    const double moved = std::hypot(first.x - lane.x, first.y - lane.y);
    EXPECT_GT(moved, 300) << "the route begins on the lane";
    EXPECT_LT(moved, 900) << "the route begins far from its start";
    // And the other way: a destination on the lane.
    const routeplan::Route back = planner.PlanInUnits(MapAt(to), to.x, to.y, lane.x, lane.y, type, MapAt(lane));
    ASSERT_TRUE(back.found) << back.failure;
    const RouteResult& backLeg = planner.LastLeg();
    const MapPointF last = backLeg.points[backLeg.pointCount - 1];
    EXPECT_LT(std::hypot(last.x - lane.x, last.y - lane.y), 900);
  }
}

TEST_P(EndsOnRoadsTheRouteMayNotUse, AvoidingMajorRoadsAStartBesideTheMotorwayLeavesByAFarmRoad) {
  routeplan::RoutePlanner planner(root_.dir());
  const MapPointF from = kBesideMotorway;
  const MapPointF to{3000, 3000};
  const routeplan::Route fastest = planner.PlanInUnits(MapAt(from), from.x, from.y, to.x, to.y, 2, MapAt(to));
  ASSERT_TRUE(fastest.found) << fastest.failure;
  EXPECT_LT(std::hypot(planner.LastLeg().points[0].x - from.x, planner.LastLeg().points[0].y - from.y), 5)
      << "the fastest route begins on the motorway beside its start";
  for (int32_t type : {3, 5}) {
    SCOPED_TRACE("type " + std::to_string(type));
    const routeplan::Route r = planner.PlanInUnits(MapAt(from), from.x, from.y, to.x, to.y, type, MapAt(to));
    ASSERT_TRUE(r.found) << r.failure;
    const MapPointF first = planner.LastLeg().points[0];
    EXPECT_GT(std::hypot(first.x - from.x, first.y - from.y), 500) << "the route begins on the motorway";
    for (const routeplan::Step& s : r.steps) EXPECT_NE(s.road, "A1") << "the route takes the motorway";
  }
}

INSTANTIATE_TEST_SUITE_P(RuralGrid, EndsOnRoadsTheRouteMayNotUse,
                         ::testing::Values(Case{"OneMap", 0}, Case{"CutInFour", 10000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A start 145 units beside the motorway, where one map puts it on the farm
// road 400 units away (an ordinary road less than 300 farther than the
// motorway): cut into region maps of 3 km, whose line runs between the
// motorway and that farm road, the route begins on the same farm road and
// is the one map's route.
TEST(EndsBesideAMotorway, AStartGoesOnTheRoadOneMapTakesHoweverTheMapsAreCut) {
  const MapPointF from{12565, 10100}, to{9121, 10731};
  auto degrees = [](MapPointF p) {
    const mapmake::GeoPoint g = mapmake::RuralGridProjection().Inverse(p.x, p.y);
    return routeplan::LonLat{g.lon, g.lat};
  };
  std::vector<routeplan::Route> routes;
  std::vector<MapPointF> firsts;
  for (double regionSize : {0.0, 3000.0}) {
    SCOPED_TRACE("region maps of " + std::to_string(regionSize));
    mapmake::RuralGridOptions o;
    o.regionSize = regionSize;
    test::DeviceRoot root;
    tools::SaveMapPackage(mapmake::MakeRuralGrid(o).package, root.Host("ROAVEL_MAP_A_2.PKG"));
    routeplan::RoutePlanner planner(root.dir());
    routes.push_back(planner.Plan({degrees(from), degrees(to)}, 1));
    ASSERT_TRUE(routes.back().found) << routes.back().failure;
    firsts.push_back(planner.LastLeg().points[0]);
  }
  EXPECT_GT(std::hypot(firsts[0].x - from.x, firsts[0].y - from.y), 300) << "one map begins on the motorway";
  EXPECT_LT(std::hypot(firsts[1].x - firsts[0].x, firsts[1].y - firsts[0].y), 5)
      << "the cut begins at " << routeshape::Where(firsts[1]) << ", one map at " << routeshape::Where(firsts[0]);
  EXPECT_NEAR(routes[1].metres, routes[0].metres, 0.01 * routes[0].metres);
}

}  // namespace
