// A package cut into more region maps than the engine holds open at once:
// the rural grid in maps of 1.5 km (154 of them, more than the map table's
// slots). One planner plans pair after pair across it, as the navigator
// does in a long session, and every pair is planned as one map plans it;
// the maps a route no longer needs are closed again.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/map/map_engine.h"
#include "tests/support/test_support.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/rural_grid.h"
#include "tools/route/route_planner.h"

namespace {

constexpr double kSmallMaps = 1500;  // map units (metres): the side of a region map

routeplan::LonLat Degrees(const tools::MapPoint& p) {
  const mapmake::GeoPoint g = mapmake::RuralGridProjection().Inverse(p.x, p.y);
  return routeplan::LonLat{g.lon, g.lat};
}

struct Planned {
  bool found = false;
  double metres = 0;
  std::string failure;
};

Planned PlanOnce(routeplan::RoutePlanner& planner, const tools::MapPoint& a, const tools::MapPoint& b,
                 int32_t type) {
  Planned p;
  try {
    const routeplan::Route r = planner.Plan({Degrees(a), Degrees(b)}, type);
    p.found = r.found;
    p.metres = r.metres;
    p.failure = r.failure;
  } catch (const std::exception& e) {
    p.failure = e.what();
  }
  return p;
}

TEST(ManyRegionMaps, APackageOfMoreMapsThanTheEngineHoldsOpenPlansWhatOneMapPlans) {
  mapmake::RuralGridOptions one;
  mapmake::RuralGridOptions cut;
  cut.regionSize = kSmallMaps;
  const mapmake::RuralGrid oneGrid = mapmake::MakeRuralGrid(one);
  const mapmake::RuralGrid cutGrid = mapmake::MakeRuralGrid(cut);
  ASSERT_GT(cutGrid.package.maps.size(), static_cast<size_t>(kMapSlots) + 1)
      << "the fixture has more region maps than the engine's map table";
  test::DeviceRoot oneRoot, cutRoot;
  tools::SaveMapPackage(oneGrid.package, oneRoot.Host("ROAVEL_MAP_A_2.PKG"));
  tools::SaveMapPackage(cutGrid.package, cutRoot.Host("ROAVEL_MAP_A_2.PKG"));

  // Crossings drawn across the whole area, so that one planner's session
  // reaches every part of it; pairs 2 to 20 km apart, shortest and fastest.
  struct Pair {
    tools::MapPoint a, b;
    int32_t type;
  };
  std::vector<Pair> pairs;
  std::mt19937 draw(66);
  std::uniform_int_distribution<size_t> pick(0, oneGrid.crossings.size() - 1);
  while (pairs.size() < 22) {
    const tools::MapPoint a = oneGrid.crossings[pick(draw)], b = oneGrid.crossings[pick(draw)];
    const double straight = std::hypot(a.x - b.x, a.y - b.y);
    if (straight >= 2000 && straight <= 20000) pairs.push_back({a, b, pairs.size() % 2 ? 2 : 1});
  }
  // Starts a little off the area's west edge, outside every map's box: the
  // route leaves from the nearest road, in a map found without opening the
  // package's every map.
  for (const tools::MapPoint& c : oneGrid.crossings)
    if (c.x == static_cast<float>(mapmake::kRuralOrigin) && pairs.size() < 26)
      pairs.push_back({{static_cast<float>(mapmake::kRuralOrigin - 300), c.y}, {c.x + 6000, c.y}, 1});
  // One core session at a time: the one map's routes first.
  std::vector<Planned> want;
  {
    routeplan::RoutePlanner onePlanner(oneRoot.dir());
    for (const Pair& p : pairs) want.push_back(PlanOnce(onePlanner, p.a, p.b, p.type));
  }
  routeplan::RoutePlanner cutPlanner(cutRoot.dir());
  int planned = 0, found = 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const Pair& p = pairs[i];
    ASSERT_TRUE(want[i].found) << "one map: " << want[i].failure;
    ++planned;
    const Planned got = PlanOnce(cutPlanner, p.a, p.b, p.type);
    if (!got.found) {
      ADD_FAILURE() << "type " << p.type << " from (" << p.a.x << "," << p.a.y << ") to (" << p.b.x << ","
                    << p.b.y << "): " << got.failure;
      continue;
    }
    ++found;
    EXPECT_NEAR(got.metres, want[i].metres, 0.02 * want[i].metres)
        << "type " << p.type << " from (" << p.a.x << "," << p.a.y << ") to (" << p.b.x << "," << p.b.y << ")";
  }
  EXPECT_EQ(found, planned);
}

}  // namespace
