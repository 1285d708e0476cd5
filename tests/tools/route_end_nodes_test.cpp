// A route end whose nearest road comes nearest to it at the node where the
// road meets others (a point off the corner of two streets, beyond the end
// of both): the route ends at that node, from either road, and a route
// from there leaves it. One map of our own, written by the compiler's
// package builder: two streets meeting at a corner, and a third leaving it
// as well.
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

constexpr PlanePoint kCorner{2000, 2000}, kEast{2600, 2000}, kNorth{2000, 2600}, kNorthEast{2400, 2400};

// East Street and North Street end at the corner; with `third`, Diagonal
// Street leaves it north-east as well.
tools::MapPackage CornerPackage(bool third) {
  const mapmake::MapProjection projection = mapmake::MapProjection::Anchored({116.0, 40.0}, {2000, 2000}, 1.0);
  mapmake::BuildOptions build;
  build.regionSize = 0;
  build.styleName = mapmake::kDefaultStyleName;
  mapmake::PackageBuilder builder(projection, build);
  mapmake::NameEncoder names(mapmake::kGbkCodePage, false);
  auto road = [&](const std::string& name, std::vector<PlanePoint> points, std::vector<int64_t> nodes) {
    mapmake::SourceFeature f;
    f.layerCode = tools::LayerCode(tools::FeatureKind::kRoad, tools::road_layer::kTertiary);
    f.name = names.Encode(name, mapmake::kLineNameLimit);
    f.points = std::move(points);
    f.nodes = std::move(nodes);
    f.category = tools::RoadAttributes(tools::road_layer::kTertiary, 0, 50);
    builder.Add(std::move(f));
  };
  road("East Street", {kCorner, kEast}, {1, 2});
  road("North Street", {kCorner, kNorth}, {1, 3});
  if (third) road("Diagonal Street", {kCorner, kNorthEast}, {1, 4});
  tools::MapPackage package = builder.Build(nullptr);
  mapmake::AddDefaultStyle(&package, build.styleName, mapmake::kGbkCodePage);
  return package;
}

class RouteEndNodes : public ::testing::TestWithParam<bool> {};

TEST_P(RouteEndNodes, AnEndOffTheCornerBeyondItsRoadsEndsAndStartsAtTheCorner) {
  const tools::MapPackage package = CornerPackage(GetParam());
  test::DeviceRoot root;
  tools::SaveMapPackage(package, root.Host("ROAVEL_MAP_A_2.PKG"));
  routeplan::RoutePlanner planner(root.dir());
  const std::string map = package.maps[0].name;
  // 100 units south-west of the corner: every road comes nearest to it at
  // the corner.
  const PlanePoint off{kCorner.x - 70, kCorner.y - 70};
  for (int32_t type = 1; type <= 2; ++type)
    for (const PlanePoint& far : {kEast, kNorth}) {
      SCOPED_TRACE("type " + std::to_string(type) + " with " + std::to_string(far.x) + "," + std::to_string(far.y));
      const routeplan::Route to = planner.PlanInUnits(map, static_cast<float>(far.x), static_cast<float>(far.y),
                                                      static_cast<float>(off.x), static_cast<float>(off.y), type);
      ASSERT_TRUE(to.found) << to.failure;
      const RouteResult& leg = planner.LastLeg();
      const MapPointF last = leg.points[leg.pointCount - 1];
      EXPECT_LT(std::hypot(last.x - kCorner.x, last.y - kCorner.y), 1) << "the route ends away from the corner";
      EXPECT_NEAR(to.metres, 600, 10);
      ASSERT_EQ(to.moved.size(), 2u);
      EXPECT_FALSE(to.moved[1]) << "the destination's nearest road was judged out of the route's reach";
      const routeplan::Route from = planner.PlanInUnits(map, static_cast<float>(off.x), static_cast<float>(off.y),
                                                        static_cast<float>(far.x), static_cast<float>(far.y), type);
      ASSERT_TRUE(from.found) << from.failure;
      EXPECT_NEAR(from.metres, 600, 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Corners, RouteEndNodes, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ThreeStreets" : "TwoStreets"; });

}  // namespace
