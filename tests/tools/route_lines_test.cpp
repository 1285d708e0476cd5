// A route's line never doubles back on itself without a turn: where a road
// is drawn with a vertex a unit past a node at which another road leaves
// it (as real extracts draw roads), the route that turns there has no
// spike running on to that vertex and back. One map of our own, written by
// the compiler's package builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/route_checks.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/default_style.h"
#include "tools/mapmake/map_names.h"
#include "tools/mapmake/package_builder.h"
#include "tools/route/route_planner.h"

namespace {

using mapmake::PlanePoint;

// The main road runs east from (1000, 1000); the side road leaves it north
// at (1306, 1000), where the main road has a vertex one unit farther east.
constexpr PlanePoint kWest{1000, 1000}, kJunction{1306, 1000}, kNorth{1306, 1500}, kEast{1600, 1000};

tools::MapPackage SideRoadPackage() {
  const mapmake::MapProjection projection = mapmake::MapProjection::Anchored({116.0, 40.0}, {1000, 1000}, 1.0);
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
  road("Main", {kWest, kJunction, {kJunction.x + 1, kJunction.y}, kEast}, {1, 2, 0, 3});
  road("Side", {kJunction, kNorth}, {2, 4});
  tools::MapPackage package = builder.Build(nullptr);
  mapmake::AddDefaultStyle(&package, build.styleName, mapmake::kGbkCodePage);
  return package;
}

TEST(RouteLines, ARouteTurningWhereARoadHasAVertexJustPastTheNodeDoesNotRunOnAndBack) {
  const tools::MapPackage package = SideRoadPackage();
  test::DeviceRoot root;
  tools::SaveMapPackage(package, root.Host("ROAVEL_MAP_A_2.PKG"));
  routeplan::RoutePlanner planner(root.dir());
  const std::string map = package.maps[0].name;
  constexpr float kSpike = 0.5f;  // map units: a line going back this far turns back
  for (int32_t type = 1; type <= 2; ++type)
    for (const auto& [a, b] : {std::pair{kWest, kNorth}, std::pair{kNorth, kWest}}) {
      SCOPED_TRACE("type " + std::to_string(type) + " from " + std::to_string(a.x) + "," + std::to_string(a.y));
      const routeplan::Route r = planner.PlanInUnits(map, static_cast<float>(a.x), static_cast<float>(a.y),
                                                     static_cast<float>(b.x), static_cast<float>(b.y), type);
      ASSERT_TRUE(r.found) << r.failure;
      const RouteResult& leg = planner.LastLeg();
      const routeshape::Shape shape = routeshape::ShapeOf(leg.points, leg.pointCount, kSpike);
      EXPECT_TRUE(shape.turnBacks.empty()) << "the line turns back at " << routeshape::Where(shape.turnBacks.front());
    }
}

}  // namespace
