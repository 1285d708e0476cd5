// Long routes over a rural area in one region map (tools/mapmake/rural_grid.h,
// tiled by the map compiler's package builder): every route between farm
// crossings 1 to 15 km apart is found, shortest and fastest, and the
// shortest ones are as long as the flat Dijkstra over the network as
// written finds them; wherever the map is cut into tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include "tests/support/test_support.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/route_flat.h"
#include "tools/mapmake/rural_grid.h"
#include "tools/route/route_planner.h"

namespace {

// The network node at a position: its region and slot (ordinary nodes).
std::optional<tools::FlatNode> NodeAt(const tools::RouteNetRec& net, tools::MapPoint p) {
  for (size_t r = 1; r < net.regions.size(); ++r)
    for (size_t k = 0; k < net.regions[r].nodes.size(); ++k)
      if (net.regions[r].nodes[k].at.x == p.x && net.regions[r].nodes[k].at.y == p.y)
        return tools::FlatNode{static_cast<int>(r), static_cast<int>(k)};
  return std::nullopt;
}

// Regions that roads only pass through: border nodes and no node of their own.
int PassedOnly(const tools::RouteNetRec& net) {
  int n = 0;
  for (const auto& region : net.regions) n += region.nodes.empty() && !region.borders.empty();
  return n;
}

struct Tiling {
  double tileSize;
};

class RuralGridRoutes : public ::testing::TestWithParam<Tiling> {};

TEST_P(RuralGridRoutes, EveryRouteOfOneToFifteenKilometresIsFound) {
  mapmake::RuralGridOptions o;
  o.tileSize = GetParam().tileSize;
  const mapmake::RuralGrid grid = mapmake::MakeRuralGrid(o);
  ASSERT_EQ(grid.package.maps.size(), 2u) << "one region map and the overview";
  const tools::RouteNetRec& net = *grid.package.maps[0].routing;
  // The fixture shows what real extracts have: roads crossing corners of
  // tiles that hold no node of their own, so routes pass regions made only
  // of border nodes.
  ASSERT_GT(PassedOnly(net), 0) << "tiles of " << o.tileSize;
  // Roads longer than a tile keep absolute positions in no tile: tiles of
  // their own cover them, so no stretch of road is left out of the network.
  const auto& dropped = grid.stats.routing.network.dropped;
  EXPECT_EQ(dropped.count("road parts outside every tile"), 0u);
  test::DeviceRoot root;
  tools::SaveMapPackage(grid.package, root.Host("ROAVEL_MAP_A_2.PKG"));
  routeplan::RoutePlanner planner(root.dir());

  std::mt19937 draw(30);
  std::uniform_int_distribution<size_t> pick(0, grid.crossings.size() - 1);
  tools::FlatCosts costs;
  costs.type = 1;
  tools::FlatRouter flat(net, costs);
  int planned = 0, found = 0;
  while (planned < 60) {
    const tools::MapPoint a = grid.crossings[pick(draw)], b = grid.crossings[pick(draw)];
    const double straight = std::hypot(a.x - b.x, a.y - b.y);
    if (straight < 1000 || straight > 15000) continue;
    const auto na = NodeAt(net, a), nb = NodeAt(net, b);
    ASSERT_TRUE(na && nb) << "every crossing is a node";
    const auto want = flat.Between(*na, *nb, true);
    ASSERT_TRUE(want) << "the grid is connected";
    for (int32_t type : {1, 2}) {
      ++planned;
      const routeplan::Route r = planner.PlanInUnits(grid.package.maps[0].name, a.x, a.y, b.x, b.y, type);
      if (!r.found) {
        ADD_FAILURE() << "type " << type << " from (" << a.x << "," << a.y << ") to (" << b.x << "," << b.y
                      << "), " << std::lround(straight) << " m apart: " << r.failure;
        continue;
      }
      ++found;
      // One metre a map unit: the flat cost of type 1 is in metres.
      if (type == 1) {
        EXPECT_NEAR(r.metres, want->cost, 1e-4 * want->cost)
            << "from (" << a.x << "," << a.y << ") to (" << b.x << "," << b.y << ")";
      }
    }
  }
  std::printf("tiles of %.0f: %zu tiles, %d regions passed only, %d of %d routes found\n", o.tileSize,
              net.regions.size() - 1, PassedOnly(net), found, planned);
  EXPECT_EQ(found, planned);
}

}  // namespace

namespace {

// Starts on each one-way carriageway of the divided road, near either end
// of a stretch and in its middle (some on the points where the carriageway
// crosses from one tile into the next), with the destination 300 m behind
// on the same carriageway: the route leaves the start the way the
// carriageway runs (and comes back round by the other one), however the map
// is tiled; with the destination 300 m ahead it goes straight there.
TEST_P(RuralGridRoutes, AStartOnACarriagewayLeavesItTheWayItRuns) {
  mapmake::RuralGridOptions o;
  o.tileSize = GetParam().tileSize;
  const mapmake::RuralGrid grid = mapmake::MakeRuralGrid(o);
  test::DeviceRoot root;
  tools::SaveMapPackage(grid.package, root.Host("ROAVEL_MAP_A_2.PKG"));
  routeplan::RoutePlanner planner(root.dir());
  int planned = 0, wrong = 0;
  for (const mapmake::RuralGrid::Carriageway& c : grid.carriageways)
    for (double along : {-0.45, 0.0, 0.45}) {
      const float x = c.middle.x + static_cast<float>(along * o.spacing);
      const float behind = x - static_cast<float>(c.direction * 300);
      if (behind < mapmake::kRuralOrigin || behind > mapmake::kRuralOrigin + o.width) continue;
      for (int32_t type : {1, 2}) {
        const routeplan::Route r = planner.PlanInUnits(grid.package.maps[0].name, x, c.middle.y, behind, c.middle.y, type);
        ++planned;
        ASSERT_TRUE(r.found) << "type " << type << " from (" << x << "," << c.middle.y << "): " << r.failure;
        size_t k = 1;
        while (k < r.points.size() && r.points[k].lon == r.points[0].lon) ++k;
        ASSERT_LT(k, r.points.size());
        if ((r.points[k].lon - r.points[0].lon) * c.direction < 0) {
          ++wrong;
          ADD_FAILURE() << "type " << type << " from (" << x << "," << c.middle.y << ") leaves the carriageway against "
                        << (c.direction > 0 ? "eastbound" : "westbound") << " traffic";
        }
        EXPECT_GT(r.metres, 600) << "round by the other carriageway";
        // Ahead on the same carriageway: straight there.
        const float ahead = x + static_cast<float>(c.direction * 300);
        if (ahead < mapmake::kRuralOrigin || ahead > mapmake::kRuralOrigin + o.width) continue;
        const routeplan::Route on = planner.PlanInUnits(grid.package.maps[0].name, x, c.middle.y, ahead, c.middle.y, type);
        ASSERT_TRUE(on.found) << "type " << type << " from (" << x << "," << c.middle.y << "): " << on.failure;
        EXPECT_NEAR(on.metres, 300, 20) << "type " << type << " from (" << x << "," << c.middle.y << ")";
      }
    }
  std::printf("tiles of %.0f: %d starts on carriageways, %d left against the traffic\n", o.tileSize, planned, wrong);
}

}  // namespace

namespace {

INSTANTIATE_TEST_SUITE_P(Tilings, RuralGridRoutes, ::testing::Values(Tiling{1200}, Tiling{2500}, Tiling{4000}, Tiling{8000}),
                         [](const auto& info) { return "Tiles" + std::to_string(static_cast<int>(info.param.tileSize)); });

}  // namespace
