// Small towns round the corner where four region maps of 3 km meet (lines
// x = 3000 and y = 3000), each with the one route through it that a cut
// package once refused or drove round: every route is planned in the cut
// package as in one map, to within the rounding of its arcs.
//
// - Three maps' roads meeting at the corner: each map has a border node
//   there, and a node pairs with one other map's only, so a route from the
//   third map crossed nowhere.
// - A junction on a line, its roads in two maps, with a turn banned there:
//   the map holding three of its roads has an entry beside the junction
//   for each of them; the route left by the first one there, which the ban
//   closed, and went round the block.
// - A road along a line to a point near the corner, turning off across the
//   other line: the cutter gave the piece along the line to one map and the
//   builder filed it in the other, so its ends were joined to nothing.
//
// And a start in a pocket of streets that reaches across a map line is put
// on the nearest road outside the pocket, as one map puts it: the cut once
// moved the destination instead.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/plane_road.h"
#include "tests/tools/route_checks.h"
#include "tools/lib/map_package_writer.h"
#include "tools/route/route_planner.h"

namespace {

using mapmake::PlanePoint;

constexpr double kMapSide = 3000;  // map units (metres)
// The network keeps an arc's length in tens of metres: a road cut at a map
// line is two arcs, each rounded.
constexpr double kArcRoundingMetres = 10;

struct Way {
  int64_t id;
  bool oneWay;
  std::vector<PlanePoint> points;
  std::vector<int64_t> nodes;  // 0 for a shape point
};

struct Ban {
  int64_t from, via, to;
};

struct Town {
  const char* name;
  std::vector<Way> ways;
  std::vector<Ban> bans;
  PlanePoint from, to;
  int32_t type;  // 1 shortest, 2 fastest
};

void PrintTo(const Town& t, std::ostream* os) { *os << t.name; }

const Town kTowns[] = {
    {"ThreeMapsMeetAtTheCorner",
     {{6, true, {{2045, 2762}, {2228, 2696}}, {3, 10}},
      {18, false, {{2228, 2696}, {2260, 2896}}, {10, 52}},
      {19, false, {{2260, 2896}, {2282, 3000}}, {52, 11}},
      {20, true, {{2282, 3000}, {2541, 2950}}, {11, 18}},
      {33, true, {{2541, 2950}, {2777, 2974}}, {18, 25}},
      {48, true, {{2777, 2974}, {2934, 3007}, {3000, 3000}}, {25, 0, 32}},
      {54, false, {{2985, 2458}, {3095, 2482}}, {30, 58}},
      {56, false, {{2985, 2458}, {3010, 2737}}, {30, 31}},
      {58, false, {{3010, 2737}, {2989, 2902}, {3000, 3000}}, {31, 0, 32}},
      {59, false, {{3000, 3000}, {3101, 2989}, {3230, 3000}}, {32, 0, 39}}},
     {},
     {2067, 2757},
     {3067, 2476},
     1},
    {"ATurnBannedAtAJunctionOnTheLine",
     {{50, false, {{2926, 3076}, {3176, 3000}}, {26, 33}},
      {59, false, {{3221, 2414}, {3204, 2585}}, {60, 31}},
      {61, false, {{3204, 2585}, {3193, 2819}}, {31, 32}},
      {63, false, {{3193, 2819}, {3172, 2903}}, {32, 61}},
      {64, false, {{3172, 2903}, {3176, 3000}}, {61, 33}},
      {65, false, {{3176, 3000}, {3467, 3030}}, {33, 40}},
      {94, false, {{3176, 3000}, {3117, 3181}}, {33, 72}}},
     {{65, 33, 50}},
     {3334, 3025},
     {3214, 2485},
     1},
    {"ARoadAlongALineTurnsOffNearTheCorner",
     {{1, false, {{2785, 2924}, {2889, 2933}, {3000, 2930}}, {1, 0, 2}},
      {2, false, {{3000, 2930}, {3125, 2959}, {3278, 3000}}, {2, 0, 3}},
      {3, false, {{3000, 2930}, {3000, 2995}, {3012, 3021}, {3042, 3081}, {3046, 3140}}, {2, 0, 0, 0, 4}}},
     {},
     {3044, 3110},
     {2850, 2929},
     1},
};

tools::MapPackage Package(const Town& t, bool cut) {
  test::PlaneTown town({0, 0}, cut ? kMapSide : 0);
  for (const Way& w : t.ways) {
    const std::string name = "Way " + std::to_string(w.id);
    if (w.oneWay)
      town.OneWay(name, w.points, w.nodes, w.id);
    else
      town.Road(name, w.points, w.nodes, w.id);
  }
  for (const Ban& b : t.bans) town.Ban(b.from, b.via, b.to);
  return town.Build();
}

routeplan::Route Plan(const Town& t, bool cut) {
  const tools::MapPackage package = Package(t, cut);
  test::DeviceRoot root;
  tools::SaveMapPackage(package, root.Host("ROAVEL_MAP_A_2.PKG"));
  routeplan::RoutePlanner planner(root.dir());
  return routeshape::PlanBetween(planner, package, static_cast<float>(t.from.x), static_cast<float>(t.from.y),
                                 static_cast<float>(t.to.x), static_cast<float>(t.to.y), t.type)
      .route;
}

class RouteMapCorners : public ::testing::TestWithParam<Town> {};

TEST_P(RouteMapCorners, TheCutPackagePlansTheRouteOneMapPlans) {
  const Town& t = GetParam();
  const tools::MapPackage cut = Package(t, true);
  // The ends lie in two region maps of the cut.
  ASSERT_NE(routeshape::MapHolding(cut, static_cast<float>(t.from.x), static_cast<float>(t.from.y)),
            routeshape::MapHolding(cut, static_cast<float>(t.to.x), static_cast<float>(t.to.y)));
  const routeplan::Route one = Plan(t, false);
  ASSERT_TRUE(one.found) << one.failure;
  for (double off : one.offMetres) ASSERT_LT(off, 20.0);
  const routeplan::Route both = Plan(t, true);
  ASSERT_TRUE(both.found) << both.failure << " (one map plans " << one.metres << " m)";
  EXPECT_NEAR(both.metres, one.metres, kArcRoundingMetres + one.metres / 100);
}

INSTANTIATE_TEST_SUITE_P(Towns, RouteMapCorners, ::testing::ValuesIn(kTowns),
                         [](const auto& info) { return std::string(info.param.name); });

// A start on a one-way lane that runs east out of its map into a dead end
// in the next one, with two dead-end spurs off it: no route leaves it, and
// the destination lies in a third map. One map puts the start on the
// nearest road outside that pocket; so does the cut, though the pocket
// reaches beyond the start's map: the route got into no border of the
// destination's map, so the start is what moves.
TEST(RouteMapCornersPocket, AStartInAPocketAcrossAMapLineMovesOutOfItAsInOneMap) {
  const Town pocket{"PocketAcrossTheLine",
                    {{1, false, {{1500, 3800}, {2000, 3800}}, {1, 2}},
                     {2, true, {{2000, 3800}, {2500, 3800}, {2700, 3800}, {3400, 3800}}, {2, 3, 4, 5}},
                     {3, false, {{2500, 3800}, {2500, 3900}}, {3, 6}},
                     {4, false, {{2700, 3800}, {2700, 3700}}, {4, 7}},
                     {5, false, {{1500, 3800}, {1500, 3600}, {1500, 2500}}, {1, 10, 8}},
                     {7, false, {{1500, 3600}, {2600, 3600}}, {10, 11}},
                     {6, false, {{1500, 2500}, {2500, 2500}}, {8, 9}}},
                    {},
                    {2600, 3800},
                    {2200, 2500},
                    1};
  const routeplan::Route one = Plan(pocket, false);
  ASSERT_TRUE(one.found) << one.failure;
  ASSERT_EQ(one.moved.size(), 2u);
  ASSERT_TRUE(one.moved[0]);
  ASSERT_FALSE(one.moved[1]);
  const routeplan::Route both = Plan(pocket, true);
  ASSERT_TRUE(both.found) << both.failure << " (one map plans " << one.metres << " m)";
  ASSERT_EQ(both.moved.size(), 2u);
  EXPECT_TRUE(both.moved[0]);
  EXPECT_FALSE(both.moved[1]);
  EXPECT_NEAR(both.offMetres[0], one.offMetres[0], 1.0);
  EXPECT_NEAR(both.metres, one.metres, kArcRoundingMetres + one.metres / 100);
}

}  // namespace
