// The in-map search held against the flat, edge-based Dijkstra with a
// binary heap (tools/lib/route_flat.h) over the same network as the engine
// decodes it: shortest routes cost exactly what the flat search finds,
// fastest routes within the rounding of the border matrices, on grid cities
// with one-way streets, a banned turn, junction records, a roundabout and a
// fork, in both file forms.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/route/route_net.h"
#include "core/route/route_plan.h"
#include "core/route/route_result.h"
#include "tests/core/route/route_test_support.h"

namespace {

using routetest::Leg;
using routetest::RouteFixture;

// What the search minimised for the route in the leg: the arcs' lengths
// x 10 (type 1), or (length x 10 + 8) / speed (type 2); and the pieces the
// route was assembled from (the region walk inserts one per region).
struct Cost {
  double cost = 0;
  int pieces = 0;
};
Cost SearchCost(const RouteResult& r, int type) {
  Cost c;
  for (int32_t i = 0; i < r.stepCount; ++i) {
    const RouteStep& s = r.steps[i];
    if (s.length == 0 && s.time == 0) {
      ++c.pieces;
      continue;
    }
    c.cost += type == 1 ? s.length : (s.length + 8.0f) / s.speed;
  }
  return c;
}

// A border matrix keeps whole units of seconds x time divisor (3.6): each
// region a route crosses may cost up to 1 / (3.6 x 3.6) of a link-level
// unit more than the cheapest way through it (one metre a unit here).
constexpr double kMatrixRounding = 1.0 / (3.6 * 3.6);

// Ordinary nodes that are not junction members, as start and end points.
std::vector<tools::FlatNode> Candidates(const tools::RouteNetRec& net) {
  std::vector<tools::FlatNode> out;
  for (size_t r = 1; r < net.regions.size(); ++r) {
    const auto& region = net.regions[r];
    for (size_t k = 0; k < region.nodes.size(); ++k) {
      if (k < region.nodeJunction.size() && region.nodeJunction[k] >= 0) continue;
      out.push_back({static_cast<int>(r), static_cast<int>(k)});
    }
  }
  return out;
}

class OptimalityTest : public ::testing::TestWithParam<std::string> {};

TEST_P(OptimalityTest, ShortestAndFastestRoutesCostWhatTheFlatSearchFinds) {
  tools::GridCity city = routetest::SmallGrid(20, 20, GetParam());
  RouteFixture f(city.package);
  ASSERT_TRUE(RouteNet_Of(f.map())->loaded) << RouteNet_Failure(f.map());
  const tools::RouteNetRec net = f.Decoded();
  const auto candidates = Candidates(net);
  ASSERT_GT(candidates.size(), 100u);
  std::mt19937 rng(7);
  std::uniform_int_distribution<size_t> pick(0, candidates.size() - 1);
  int compared = 0;
  for (int type : {1, 2}) {
    tools::FlatCosts costs;
    costs.type = type;
    tools::FlatRouter flat(net, costs);
    for (int i = 0; i < 40; ++i) {
      const tools::FlatNode a = candidates[pick(rng)], b = candidates[pick(rng)];
      const auto& na = flat.Node(a.region, a.slot);
      const auto& nb = flat.Node(b.region, b.slot);
      if (na.at.x == nb.at.x && na.at.y == nb.at.y) continue;
      const auto want = flat.Between(a, b, true);
      Leg leg;
      RouteResult* got = f.Plan({na.at.x, na.at.y}, {nb.at.x, nb.at.y}, type, &leg);
      ASSERT_EQ(want.has_value(), got != nullptr)
          << "type " << type << " from (" << na.at.x << "," << na.at.y << ") to (" << nb.at.x
          << "," << nb.at.y << "): " << (got ? "" : RoutePlan_Failure(f.engine()));
      if (!want) continue;
      ++compared;
      const float wantMetres = Geo_UnitsToMetres(f.map(), want->cost);
      const Cost engine = SearchCost(leg.result, type);
      if (type == 1) {
        EXPECT_NEAR(leg.result.length, wantMetres, 1e-5f * wantMetres)
            << "from (" << na.at.x << "," << na.at.y << ") to (" << nb.at.x << "," << nb.at.y << ")";
        EXPECT_NEAR(engine.cost, want->cost, 1e-5 * want->cost);
      } else {
        EXPECT_GE(engine.cost, want->cost * (1 - 1e-5));
        EXPECT_LE(engine.cost, want->cost * (1 + 1e-5) + engine.pieces * kMatrixRounding)
            << "from (" << na.at.x << "," << na.at.y << ") to (" << nb.at.x << "," << nb.at.y << ")";
      }
    }
  }
  EXPECT_GT(compared, 40);
}

INSTANTIATE_TEST_SUITE_P(BothForms, OptimalityTest, ::testing::Values("2.0.0.2", "2.0.0.1"));

}  // namespace
