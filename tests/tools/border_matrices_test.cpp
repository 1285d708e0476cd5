// The border cost matrices of a network (tools/lib/route_network.h) are
// computed region by region on as many threads as the process may run on:
// whatever the count, every mode's block is the same, each region's matrix
// in its place, and each matrix is the flat search's from that region's
// border nodes.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdint>
#include <vector>

#include "tools/lib/grid_city.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/route_flat.h"
#include "tools/lib/route_network.h"

namespace {

// Runs the calling thread (and the threads it starts) on the first
// `count` processors it may use, then as before.
class Processors {
 public:
  explicit Processors(int count) {
    sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < count; ++cpu)
      if (CPU_ISSET(cpu, &before_)) {
        CPU_SET(cpu, &fewer);
        ++kept;
      }
    sched_setaffinity(0, sizeof fewer, &fewer);
  }
  ~Processors() { sched_setaffinity(0, sizeof before_, &before_); }
  Processors(const Processors&) = delete;
  Processors& operator=(const Processors&) = delete;

 private:
  cpu_set_t before_;
};

tools::GridCity City() {
  tools::GridCityOptions o;
  o.columns = o.rows = 40;
  o.tileBlocks = 8;
  o.modeKeys = {1, 2, 5};
  return tools::MakeGridCity(o);
}

tools::NetworkOptions Options(const tools::RouteNetRec& net) {
  tools::NetworkOptions o;
  o.modeKeys = net.modeKeys;
  o.roadTypes = net.roadTypes;
  return o;
}

TEST(BorderMatrices, EveryModesBlockIsTheSameOnOneProcessorAndOnFour) {
  const tools::GridCity city = City();
  tools::RouteNetRec one = *city.package.maps[0].routing, four = one;
  ASSERT_GT(one.regions.size(), 10u);
  {
    Processors p(1);
    tools::ComputeBorderMatrices(&one, Options(one));
  }
  {
    Processors p(4);
    tools::ComputeBorderMatrices(&four, Options(four));
  }
  ASSERT_EQ(one.matrices.size(), 3u);
  EXPECT_EQ(one.matrices, four.matrices);
  EXPECT_EQ(one.matrices, city.package.maps[0].routing->matrices);
}

// Each region's matrix, in the order of the regions, row by row: reached
// borders hold a cost, those not reached (and only those) 0xFFFF.
TEST(BorderMatrices, EachRegionsMatrixIsInItsPlaceAsItsFlatSearchesGiveIt) {
  const tools::GridCity city = City();
  tools::RouteNetRec net = *city.package.maps[0].routing;
  {
    Processors p(4);
    tools::ComputeBorderMatrices(&net, Options(net));
  }
  for (size_t m = 0; m < net.modeKeys.size(); ++m) {
    tools::FlatCosts costs;
    costs.type = net.modeKeys[m];
    const tools::FlatRouter flat(net, costs);
    size_t at = 0, reached = 0;
    for (size_t r = 0; r < net.regions.size(); ++r) {
      const std::vector<std::vector<float>> rows = flat.BorderMatrix(static_cast<int>(r), true);
      const size_t b = net.regions[r].borders.size();
      ASSERT_EQ(rows.size(), b);
      for (size_t j = 0; j < b; ++j)
        for (size_t k = 0; k < b; ++k) {
          ASSERT_LT(at + j * b + k, net.matrices[m].size());
          const uint16_t stored = net.matrices[m][at + j * b + k];
          EXPECT_EQ(stored == 0xFFFF, !(rows[j][k] < 1e38f))
              << "mode " << net.modeKeys[m] << " region " << r << " row " << j << " column " << k;
          reached += stored != 0xFFFF;
        }
      at += b * b;
    }
    EXPECT_EQ(at, net.matrices[m].size());
    EXPECT_GT(reached, at / 2) << "mode " << net.modeKeys[m];
  }
}

struct CellCount {
  size_t reached = 0, unreached = 0;
};

// Compares each region's matrix rows, cell by cell, with the search over
// the region alone: the search to every target at once over the network
// with the region's borders cut from their twins, which runs until every
// target is reached or nothing is left.
CellCount CompareRowsWithRegionSearches(const tools::GridCity& city, const tools::FlatCosts& costs) {
  tools::RouteNetRec cut = *city.package.maps[0].routing;
  for (tools::RouteRegionRec& region : cut.regions)
    for (tools::BorderRec& b : region.borders) b.twin = -1;
  const tools::FlatRouter flat(*city.package.maps[0].routing, costs);
  const tools::FlatRouter alone(cut, costs);
  CellCount count;
  for (size_t r = 1; r < cut.regions.size(); ++r) {
    const int nodes = static_cast<int>(cut.regions[r].nodes.size());
    const int b = static_cast<int>(cut.regions[r].borders.size());
    std::vector<tools::FlatNode> borders;
    for (int k = 0; k < b; ++k) borders.push_back({static_cast<int>(r), nodes + k});
    const std::vector<std::vector<float>> rows = flat.BorderMatrix(static_cast<int>(r), true);
    EXPECT_EQ(rows.size(), borders.size()) << "type " << costs.type << " region " << r;
    if (rows.size() != borders.size()) continue;
    for (int j = 0; j < b; ++j) {
      const auto routes = alone.ToEach(borders[static_cast<size_t>(j)], borders, true);
      for (int k = 0; k < b; ++k) {
        const auto& route = routes[static_cast<size_t>(k)];
        const float cell = rows[static_cast<size_t>(j)][static_cast<size_t>(k)];
        if (route) {
          ++count.reached;
          EXPECT_EQ(cell, route->cost) << "type " << costs.type << " region " << r << " row " << j << " column " << k;
        } else {
          ++count.unreached;
          EXPECT_FALSE(cell < 1e38f) << "type " << costs.type << " region " << r << " row " << j << " column " << k;
        }
      }
    }
  }
  return count;
}

// A region's matrix row is what a search over the region alone finds from
// the row's border to each border.
TEST(BorderMatrices, ARowIsTheCheapestArrivalAtEachBorderOfItsRegion) {
  const tools::GridCity city = City();
  for (int32_t key : {1, 2}) {
    tools::FlatCosts costs;
    costs.type = key;
    EXPECT_GT(CompareRowsWithRegionSearches(city, costs).unreached, 0u)
        << "key " << key << ": some borders (one-way streets leaving) are never arrived at";
  }
}

// The same for each route type's costs, with the map's arc length factor
// and primary roads of road type 2 (which types 3 and 5 leave out and type
// 6 prefers): a matrix's searches take their arcs' costs once a region, and
// each row must still be what the search of the whole network finds.
struct CostCase {
  int type;
  float lengthFactor;
};

class BorderMatrixCosts : public testing::TestWithParam<CostCase> {};

TEST_P(BorderMatrixCosts, ARowIsTheCheapestArrivalOfTheRouteTypeWithTheLengthFactor) {
  tools::FlatCosts costs;
  costs.type = GetParam().type;
  costs.lengthFactor = GetParam().lengthFactor;
  costs.roadTypes[static_cast<size_t>(tools::road_layer::kPrimary)] = 2;
  EXPECT_GT(CompareRowsWithRegionSearches(City(), costs).reached, 1000u);
}

INSTANTIATE_TEST_SUITE_P(EachRouteType, BorderMatrixCosts,
                         testing::Values(CostCase{1, 1.25f}, CostCase{2, 1.25f}, CostCase{3, 1.0f},
                                         CostCase{4, 1.25f}, CostCase{5, 1.25f}, CostCase{6, 0.8f}));

}  // namespace
