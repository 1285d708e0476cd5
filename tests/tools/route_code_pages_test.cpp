// Route types 3 to 6 read the road type of each road class from its label
// in the map's style, and the labels are written in the map's code page: the
// rural grid written in GBK and in code page 1252 (as one map and cut into
// region maps) gives every route type the same routes, and "avoid major
// roads" keeps off the motorway and the trunk road that the fastest route
// takes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/map/map_table.h"
#include "core/route/route_cost.h"
#include "tests/support/test_support.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/map_names.h"
#include "tools/mapmake/rural_grid.h"
#include "tools/route/route_planner.h"

namespace {

struct Planned {
  double metres;
  bool major;  // on the motorway or the trunk road somewhere
};

std::vector<Planned> PlanAll(int32_t codePage, double regionSize, const std::vector<routeplan::LonLat>& ends) {
  mapmake::RuralGridOptions o;
  o.codePage = codePage;
  o.regionSize = regionSize;
  test::DeviceRoot root;
  tools::SaveMapPackage(mapmake::MakeRuralGrid(o).package, root.Host("ROAVEL_MAP_A_2.PKG"));
  routeplan::RoutePlanner planner(root.dir(), codePage);
  std::vector<Planned> out;
  for (size_t i = 0; i + 1 < ends.size(); i += 2)
    for (int32_t type = 1; type <= 6; ++type) {
      const routeplan::Route r = planner.Plan({ends[i], ends[i + 1]}, type);
      EXPECT_TRUE(r.found) << "code page " << codePage << " type " << type << ": " << r.failure;
      bool major = false;
      for (const routeplan::Step& s : r.steps) major |= s.road == "A1" || s.road == "Valley Road";
      out.push_back({r.found ? r.metres : -1, major});
    }
  // The map's own labels, read as planning reads them.
  const MapContext* map = MapHandle_Context(planner.LastMap());
  for (const auto& [code, type] : tools::RoadTypesOfPlan())
    EXPECT_EQ(Route_RoadTypeOfClass(map, code), type) << "class " << code << " in code page " << codePage;
  return out;
}

class RouteTypesInEveryCodePage : public ::testing::TestWithParam<double> {};

TEST_P(RouteTypesInEveryCodePage, PlanAlikeAndAvoidMajorRoads) {
  const mapmake::RuralGrid grid = mapmake::MakeRuralGrid();
  const mapmake::MapProjection projection = mapmake::RuralGridProjection();
  std::mt19937 draw(2);
  std::vector<routeplan::LonLat> ends;
  for (int i = 0; i < 16; ++i) {
    const tools::MapPoint c = grid.crossings[draw() % grid.crossings.size()];
    const mapmake::GeoPoint g = projection.Inverse(c.x, c.y);
    ends.push_back({g.lon, g.lat});
  }
  const std::vector<Planned> gbk = PlanAll(mapmake::kGbkCodePage, GetParam(), ends);
  const std::vector<Planned> western = PlanAll(1252, GetParam(), ends);
  ASSERT_EQ(gbk.size(), western.size());
  int avoided = 0;
  for (size_t k = 0; k < gbk.size(); ++k) {
    const int32_t type = static_cast<int32_t>(k % 6) + 1;
    EXPECT_EQ(western[k].metres, gbk[k].metres) << "pair " << k / 6 << " type " << type;
    if (type == 3) {
      EXPECT_FALSE(gbk[k].major) << "pair " << k / 6 << ": avoiding major roads takes one";
      EXPECT_FALSE(western[k].major) << "pair " << k / 6 << ": avoiding major roads takes one in 1252";
      avoided += gbk[k - 1].major;  // the fastest route of the pair took one
    }
  }
  EXPECT_GT(avoided, 0) << "some fastest routes take a major road";
}

INSTANTIATE_TEST_SUITE_P(RuralGrid, RouteTypesInEveryCodePage, ::testing::Values(0.0, 10000.0),
                         [](const auto& info) { return info.param > 0 ? "CutInFour" : "OneMap"; });

}  // namespace
