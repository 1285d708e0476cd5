// Every route type (1 shortest, 2 fastest, 3 to 6 the road-type
// preferences) plans on every map this project's tools write: the demo
// city's two region maps, the rural grid as one map and cut into four, each
// between network nodes drawn with a fixed seed, within a map and across
// maps. The packages carry border costs for all six types (across maps
// and within them). Every route begins at its start and ends at its
// destination.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/route_net_writer.h"
#include "tools/mapmake/demo_city.h"
#include "tools/mapmake/rural_grid.h"
#include "tools/route/route_planner.h"

namespace {

struct Package {
  const char* name;
  tools::MapPackage (*make)();
  mapmake::MapProjection (*projection)();
};

tools::MapPackage DemoCity() {
  mapmake::DemoCityReport report;
  return mapmake::DemoCityPackage({}, &report);
}
mapmake::MapProjection DemoProjection() {
  return mapmake::MapProjection::Anchored({mapmake::kDemoCentreLon, mapmake::kDemoCentreLat},
                                          {mapmake::kDemoCentreX, mapmake::kDemoCentreY}, 1.0);
}
tools::MapPackage RuralWhole() { return mapmake::MakeRuralGrid().package; }
tools::MapPackage RuralCut() {
  mapmake::RuralGridOptions o;
  o.regionSize = 10000;
  return mapmake::MakeRuralGrid(o).package;
}

// Metres between two positions (a local plane is enough here).
double Metres(routeplan::LonLat a, routeplan::LonLat b) {
  constexpr double kPerDegree = 111195;
  return std::hypot((b.lon - a.lon) * kPerDegree * std::cos(a.lat * 3.14159265358979 / 180),
                    (b.lat - a.lat) * kPerDegree);
}

class EveryRouteType : public ::testing::TestWithParam<Package> {};

TEST_P(EveryRouteType, PlansBetweenNodesAndBeginsAtItsStart) {
  const tools::MapPackage package = GetParam().make();
  const mapmake::MapProjection projection = GetParam().projection();
  test::DeviceRoot root;
  tools::SaveMapPackage(package, root.Host("ROAVEL_MAP_A_2.PKG"));
  routeplan::RoutePlanner planner(root.dir());
  // Network nodes of every region map (ordinary nodes: where roads meet or
  // end), each with whether an arc its road's direction allows leads into
  // it: the first node of a one-way street that no other road meets is
  // reached by no route (planning puts a destination there on a road that
  // is reached, and says it moved it), so it is no destination here.
  constexpr uint8_t kEveryArrival = 0x0F;  // an arc banned after every arrival: against a one-way road
  struct Node {
    routeplan::LonLat at;
    bool reached = false;
  };
  std::vector<Node> nodes;
  for (const tools::RegionMap& m : package.maps)
    if (m.routing)
      for (const auto& region : m.routing->regions) {
        std::vector<bool> reached(region.nodes.size(), false);
        auto arcsInto = [&](const tools::RouteNodeRec& n) {
          for (size_t i = 0; i < n.next.size(); ++i)
            if (n.next[i] >= 0 && static_cast<size_t>(n.next[i]) < reached.size() &&
                (n.ban[i] & kEveryArrival) != kEveryArrival)
              reached[static_cast<size_t>(n.next[i])] = true;
        };
        for (const auto& n : region.nodes) arcsInto(n);
        for (const auto& b : region.borders) arcsInto(b.node);
        for (size_t k = 0; k < region.nodes.size(); ++k) {
          const mapmake::GeoPoint g = projection.Inverse(region.nodes[k].at.x, region.nodes[k].at.y);
          nodes.push_back({{g.lon, g.lat}, reached[k]});
        }
      }
  ASSERT_GT(nodes.size(), 50u);
  std::mt19937 draw(6);
  int across = 0, planned = 0;
  for (int pair = 0; pair < 12; ++pair) {
    const Node& a = nodes[draw() % nodes.size()];
    const Node& b = nodes[draw() % nodes.size()];
    const routeplan::LonLat from = a.at, to = b.at;
    if (Metres(from, to) < 300 || !b.reached) continue;
    across += planner.MapAt(from) != planner.MapAt(to);
    for (int32_t type = 1; type <= 6; ++type) {
      ++planned;
      const routeplan::Route r = planner.Plan({from, to}, type);
      ASSERT_TRUE(r.found) << GetParam().name << " type " << type << " from " << from.lon << "," << from.lat
                           << " to " << to.lon << "," << to.lat << ": " << r.failure;
      ASSERT_GE(r.points.size(), 2u);
      EXPECT_LT(Metres(r.points.front(), from), 5) << "type " << type << " begins away from its start";
      EXPECT_LT(Metres(r.points.back(), to), 5) << "type " << type << " ends away from its destination";
    }
  }
  EXPECT_GT(planned, 40);
  if (package.maps.size() > 2) {
    EXPECT_GT(across, 0) << "some pairs lie in different region maps";
  }
}

INSTANTIATE_TEST_SUITE_P(OurMaps, EveryRouteType,
                         ::testing::Values(Package{"DemoCity", DemoCity, DemoProjection},
                                           Package{"RuralGrid", RuralWhole, mapmake::RuralGridProjection},
                                           Package{"RuralGridCutInFour", RuralCut, mapmake::RuralGridProjection}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
