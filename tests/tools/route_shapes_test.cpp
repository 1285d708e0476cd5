// Every route type on the maps our tools write, as one map and cut into
// 2 x 2 region maps (the rural grid, whose motorway and divided trunk road
// cross the cuts, and the region city), between network crossings drawn
// with a fixed seed: each pair the one map plans is planned across the cut
// too; no route turns back on itself (a U-turn only at a dead end of the
// network) or drives a stretch twice; and a route across region maps costs
// what the same type costs in one map, within what cutting arcs at the
// borders rounds off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/route_checks.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/region_city.h"
#include "tools/mapmake/rural_grid.h"
#include "tools/route/route_planner.h"

namespace {

struct Packages {
  tools::MapPackage whole, cut;
  std::vector<MapPointF> crossings;  // map units, the same in both
};

Packages RuralGrid() {
  Packages p;
  const mapmake::RuralGrid whole = mapmake::MakeRuralGrid();
  mapmake::RuralGridOptions o;
  o.regionSize = 10000;
  p.whole = whole.package;
  p.cut = mapmake::MakeRuralGrid(o).package;
  for (const tools::MapPoint& c : whole.crossings) p.crossings.push_back({c.x, c.y});
  return p;
}

Packages RegionCity() {
  Packages p;
  tools::RegionCityOptions o;
  o.mapsX = o.mapsY = 1;
  const tools::RegionCity whole = tools::MakeRegionCity(o);
  o.mapsX = o.mapsY = 2;
  p.whole = whole.package;
  p.cut = tools::MakeRegionCity(o).package;
  for (int c = 0; c < o.columns; ++c)
    for (int r = 0; r < o.rows; ++r) {
      const tools::MapPoint at = whole.At(c, r);
      p.crossings.push_back({at.x, at.y});
    }
  return p;
}

struct Case {
  const char* name;
  Packages (*make)();
  int pairs;
};

class RoutesOverCuts : public ::testing::TestWithParam<Case> {};

// Cutting arcs at the borders rounds each piece to whole tens of units.
constexpr double kCutShare = 0.02;
constexpr double kCutSlack[] = {0, 40, 20, 20, 20, 20, 20};  // by type: units, or seconds
constexpr float kBeside = 1.0f;  // map units

TEST_P(RoutesOverCuts, EveryTypePlansWithoutTurningBackAndCostsWhatOneMapCosts) {
  const Packages p = GetParam().make();
  test::DeviceRoot wholeRoot, cutRoot;
  tools::SaveMapPackage(p.whole, wholeRoot.Host("ROAVEL_MAP_A_2.PKG"));
  tools::SaveMapPackage(p.cut, cutRoot.Host("ROAVEL_MAP_A_2.PKG"));
  std::vector<MapPointF> deadEnds = routeshape::DeadEnds(p.whole);
  for (const MapPointF& d : routeshape::DeadEnds(p.cut)) deadEnds.push_back(d);
  std::mt19937 draw(53);
  struct Pair {
    MapPointF from, to;
  };
  std::vector<Pair> pairs;
  while (static_cast<int>(pairs.size()) < GetParam().pairs) {
    const MapPointF a = p.crossings[draw() % p.crossings.size()], b = p.crossings[draw() % p.crossings.size()];
    if (std::hypot(a.x - b.x, a.y - b.y) >= 1500) pairs.push_back({a, b});
  }
  // The one map's routes first: one core session at a time.
  std::vector<routeplan::Route> one;
  {
    routeplan::RoutePlanner planner(wholeRoot.dir());
    for (const Pair& q : pairs)
      for (int32_t type = 1; type <= 6; ++type) {
        const std::string map = routeshape::MapHolding(p.whole, q.from.x, q.from.y);
        one.push_back(planner.PlanInUnits(map, q.from.x, q.from.y, q.to.x, q.to.y, type));
      }
  }
  routeplan::RoutePlanner planner(cutRoot.dir());
  int across = 0, planned = 0;
  for (size_t i = 0; i < pairs.size(); ++i)
    for (int32_t type = 1; type <= 6; ++type) {
      const Pair& q = pairs[i];
      const routeplan::Route& whole = one[i * 6 + static_cast<size_t>(type - 1)];
      const std::string from = routeshape::MapHolding(p.cut, q.from.x, q.from.y);
      const std::string to = routeshape::MapHolding(p.cut, q.to.x, q.to.y);
      across += from != to;
      SCOPED_TRACE(std::string("type ") + std::to_string(type) + " from " + routeshape::Where(q.from) + " (" +
                   from + ") to " + routeshape::Where(q.to) + " (" + to + ")");
      ASSERT_TRUE(whole.found) << whole.failure;
      const routeplan::Route cut = planner.PlanInUnits(from, q.from.x, q.from.y, q.to.x, q.to.y, type, to);
      ASSERT_TRUE(cut.found) << cut.failure;
      ++planned;
      const RouteResult& leg = planner.LastLeg();
      const routeshape::Shape shape = routeshape::ShapeOf(leg.points, leg.pointCount, kBeside);
      const auto away = routeshape::TurnBacksAway(shape, deadEnds, kBeside);
      EXPECT_TRUE(away.empty()) << "turns back at " << routeshape::Where(away.front()) << ", "
                                << away.size() << " times in all";
      EXPECT_EQ(shape.repeated, 0) << "drives a stretch twice";
      if (type == 3 && !routeshape::OnMajorRoads(whole)) {
        EXPECT_FALSE(routeshape::OnMajorRoads(cut)) << "avoiding major roads takes one across the cut";
      }
      // Each step more where the cut splits a road costs its allowance.
      const double moreSteps = std::max(0, cut.networkSteps - whole.networkSteps) * routeshape::kStepAllowanceSeconds;
      const double wholeCost = routeshape::TypeCost(whole, type), cutCost = routeshape::TypeCost(cut, type);
      EXPECT_LE(cutCost, wholeCost * (1 + kCutShare) + kCutSlack[type] + (type == 1 ? 0 : moreSteps))
          << "one map " << whole.metres << " m " << whole.seconds << " s, cut " << cut.metres << " m "
          << cut.seconds << " s";
    }
  EXPECT_EQ(planned, 6 * GetParam().pairs);
  EXPECT_GT(across, 0) << "some pairs lie in different region maps";
}

INSTANTIATE_TEST_SUITE_P(OurMaps, RoutesOverCuts,
                         ::testing::Values(Case{"RuralGrid", RuralGrid, 12}, Case{"RegionCity", RegionCity, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
