// A start on a two-way road leaves it either way, and a route passes a
// junction from any of its roads to any other. The roads that test it are
// those whose ends both meet one junction: a loop street leaving a through
// road and coming back to the same node (one closed road, or two roads
// meeting at the loop's top where a street leaves north), whose two ends
// are arms of two members of the junction at one point; and a closed loop
// hanging from a plain node of the through road. From the top of each, a
// destination a little ahead along it and one a little behind are reached
// along the road, not round the loop the other way; from one half of the
// loop to the other the route passes the junction; and every destination
// off the loop is reached. A start beside a node of the through road
// reaches a destination just ahead of it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/default_style.h"
#include "tools/mapmake/map_names.h"
#include "tools/mapmake/package_builder.h"
#include "tools/route/route_planner.h"

namespace {

using mapmake::PlanePoint;

// The through road runs west to east along y = 5000; the loop leaves it at
// (5000, 5000) north and comes back to the same node, a square of 600
// units; a second loop hangs south of (7000, 5000) the same way.
constexpr PlanePoint kLoopNode{5000, 5000};
constexpr PlanePoint kSouthLoopNode{7000, 5000};
constexpr double kSide = 600;

// The loop as one closed road, or as two roads meeting at its top.
tools::MapPackage LoopPackage(bool closed) {
  const mapmake::MapProjection projection = mapmake::MapProjection::Anchored({116.0, 40.0}, {5000, 5000}, 1.0);
  mapmake::BuildOptions build;
  build.regionSize = 0;
  build.styleName = mapmake::kDefaultStyleName;
  mapmake::PackageBuilder builder(projection, build);
  mapmake::NameEncoder names(mapmake::kGbkCodePage, false);
  auto road = [&](const std::string& name, int32_t layer, std::vector<PlanePoint> points,
                  std::vector<int64_t> nodes) {
    mapmake::SourceFeature f;
    f.layerCode = tools::LayerCode(tools::FeatureKind::kRoad, layer);
    f.name = names.Encode(name, mapmake::kLineNameLimit);
    f.points = std::move(points);
    f.nodes = std::move(nodes);
    f.category = tools::RoadAttributes(layer, 0, 50);
    builder.Add(std::move(f));
  };
  const int32_t primary = tools::road_layer::kPrimary, tertiary = tools::road_layer::kTertiary;
  road("Through", primary, {{3000, 5000}, kLoopNode, kSouthLoopNode, {9000, 5000}}, {1, 2, 3, 4});
  const double x = kLoopNode.x, y = kLoopNode.y;
  if (closed) {
    road("Loop", tertiary,
         {kLoopNode, {x - kSide / 2, y + kSide}, {x, y + kSide}, {x + kSide / 2, y + kSide}, kLoopNode},
         {2, 10, 12, 11, 2});
  } else {
    road("Loop", tertiary, {kLoopNode, {x - kSide / 2, y + kSide}, {x, y + kSide}}, {2, 10, 12});
    road("Loop", tertiary, {{x, y + kSide}, {x + kSide / 2, y + kSide}, kLoopNode}, {12, 11, 2});
  }
  // A street north from the loop's top: the loop is two roads between the
  // junction and it, one from each member of the junction.
  road("North", tertiary, {{x, y + kSide}, {x, y + 2 * kSide}}, {12, 13});
  const double sx = kSouthLoopNode.x, sy = kSouthLoopNode.y;
  road("South Loop", tertiary,
       {kSouthLoopNode, {sx + kSide / 2, sy - kSide}, {sx - kSide / 2, sy - kSide}, kSouthLoopNode}, {3, 20, 21, 3});
  tools::MapPackage package = builder.Build(nullptr);
  mapmake::AddDefaultStyle(&package, build.styleName, mapmake::kGbkCodePage);
  return package;
}

struct Along {
  const char* road;
  PlanePoint from;   // the start, on the road's top
  double dx;         // the two destinations: this far east and west of it
  PlanePoint away;   // a destination off the road
};

class RouteStarts : public ::testing::TestWithParam<bool> {};

TEST_P(RouteStarts, AStartOnALoopLeavesItEitherWay) {
  const tools::MapPackage package = LoopPackage(GetParam());
  test::DeviceRoot root;
  tools::SaveMapPackage(package, root.Host("ROAVEL_MAP_A_2.PKG"));
  routeplan::RoutePlanner planner(root.dir());
  const std::string map = package.maps[0].name;
  const Along cases[] = {
      {"Loop, west half", {kLoopNode.x - kSide / 4, kLoopNode.y + kSide}, 50, {8500, 5000}},
      {"Loop, east half", {kLoopNode.x + kSide / 4, kLoopNode.y + kSide}, 50, {8500, 5000}},
      {"South Loop", {kSouthLoopNode.x, kSouthLoopNode.y - kSide}, 100, {3500, 5000}},
  };
  for (const Along& c : cases)
    for (int32_t type = 1; type <= 2; ++type)
      for (double dx : {c.dx, -c.dx}) {
        SCOPED_TRACE(std::string(c.road) + ", type " + std::to_string(type) + ", " + std::to_string(dx));
        const float fx = static_cast<float>(c.from.x), fy = static_cast<float>(c.from.y);
        const routeplan::Route r = planner.PlanInUnits(map, fx, fy, fx + static_cast<float>(dx), fy, type);
        ASSERT_TRUE(r.found) << r.failure;
        EXPECT_LT(r.metres, 1.5 * c.dx) << "the route goes round the loop, not along the road";
        const routeplan::Route off = planner.PlanInUnits(map, fx + static_cast<float>(dx), fy,
                                                         static_cast<float>(c.away.x),
                                                         static_cast<float>(c.away.y), type);
        ASSERT_TRUE(off.found) << off.failure;
      }
}

// From one half of the loop to the other through the junction both leave:
// arriving by one half and leaving by the other is no U-turn (each half is
// an arm of its own member of the junction), so the route passes the
// junction instead of going round by the north street.
TEST_P(RouteStarts, ARouteFromHalfToHalfOfTheLoopPassesTheJunction) {
  const tools::MapPackage package = LoopPackage(GetParam());
  test::DeviceRoot root;
  tools::SaveMapPackage(package, root.Host("ROAVEL_MAP_A_2.PKG"));
  routeplan::RoutePlanner planner(root.dir());
  const std::string map = package.maps[0].name;
  // 100 units up each half from the junction.
  const double up = 100 / std::hypot(kSide / 2, kSide);
  const PlanePoint west{kLoopNode.x - up * kSide / 2, kLoopNode.y + up * kSide};
  const PlanePoint east{kLoopNode.x + up * kSide / 2, kLoopNode.y + up * kSide};
  for (int32_t type = 1; type <= 2; ++type)
    for (const auto& [a, b] : {std::pair{west, east}, std::pair{east, west}}) {
      SCOPED_TRACE("type " + std::to_string(type) + " from " + std::to_string(a.x));
      const routeplan::Route r = planner.PlanInUnits(map, static_cast<float>(a.x), static_cast<float>(a.y),
                                                     static_cast<float>(b.x), static_cast<float>(b.y), type);
      ASSERT_TRUE(r.found) << r.failure;
      EXPECT_LT(r.metres, 300) << "the route goes round by the north street";
    }
}

// A start a unit or two past a node starts at the node; a destination a
// little further along the same road is reached straight on, whichever
// node of the through road the start lies by (a plain node, or a junction).
TEST_P(RouteStarts, AStartBesideANodeReachesADestinationJustAhead) {
  const tools::MapPackage package = LoopPackage(GetParam());
  test::DeviceRoot root;
  tools::SaveMapPackage(package, root.Host("ROAVEL_MAP_A_2.PKG"));
  routeplan::RoutePlanner planner(root.dir());
  const std::string map = package.maps[0].name;
  for (const PlanePoint& node : {kLoopNode, kSouthLoopNode})
    for (float side : {1.0f, -1.0f}) {
      const float x = static_cast<float>(node.x), y = static_cast<float>(node.y);
      SCOPED_TRACE(std::to_string(x) + " " + std::to_string(side));
      const routeplan::Route r = planner.PlanInUnits(map, x + side * 2, y, x + side * 40, y, 1);
      ASSERT_TRUE(r.found) << r.failure;
      EXPECT_LT(r.metres, 60) << "the route passes its destination and comes back";
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, RouteStarts, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OneClosedRoad" : "TwoRoads"; });

}  // namespace
