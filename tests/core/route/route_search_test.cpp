// The search machinery: the sorted open list, arc costs by route type and
// road type, the start and link expansions with their bans, the region
// walk and its fallback without turn records, and the bounds that keep
// damaged predecessors from leading round in circles.
#include "core/route/route_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/map/map_context.h"
#include "core/route/route_cost.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "core/route/route_result.h"
#include "core/route/route_work.h"
#include "tests/core/route/route_test_support.h"

namespace {

using routetest::HandMap;
using routetest::HandRoad;
using routetest::Leg;
using routetest::RouteFixture;
using tools::MapPoint;

std::unique_ptr<RouteWorkArea> Work(int32_t nodes) {
  auto w = std::make_unique<RouteWorkArea>();
  RouteWork_InitNodes(nodes, w.get());
  return w;
}

// Inserts (node, arc 0) with a cost, as the searches do.
void Put(RouteWorkArea* w, int32_t lo, int32_t node, float cost) {
  OpenList_Insert(w, lo, node, 0, cost);
  w->cost[4 * node] = cost;
  w->state[4 * node] = kEntryOpen;
}

std::vector<int32_t> Order(const RouteWorkArea* w) {
  return std::vector<int32_t>(w->openNode, w->openNode + w->openCount);
}

TEST(OpenList, KeepsEntriesSortedByCostAfterTheProcessedOnes) {
  auto w = Work(16);
  Put(w.get(), 0, 1, 5);
  Put(w.get(), 0, 2, 3);  // one entry: the cheaper goes first
  Put(w.get(), 0, 3, 9);
  Put(w.get(), 0, 4, 4);
  Put(w.get(), 0, 5, 7);
  EXPECT_EQ(Order(w.get()), (std::vector<int32_t>{2, 4, 1, 5, 3}));
  // Positions before lo never move, whatever the cost.
  Put(w.get(), 2, 6, 1);
  EXPECT_EQ(Order(w.get()), (std::vector<int32_t>{2, 4, 6, 1, 5, 3}));
  // An open entry that gets cheaper leaves its old position.
  Put(w.get(), 3, 3, 6);
  EXPECT_EQ(Order(w.get()), (std::vector<int32_t>{2, 4, 6, 1, 3, 5}));
  // lo beyond the end appends.
  Put(w.get(), 50, 7, 0);
  EXPECT_EQ(w->openNode[w->openCount - 1], 7);
}

TEST(OpenList, AnEqualCostLandsWhereTheBinarySearchPutsIt) {
  auto w = Work(16);
  for (int32_t n = 1; n <= 5; ++n) Put(w.get(), 0, n, 2);
  Put(w.get(), 0, 6, 2);
  // hi moves down over the equal costs: the new entry goes before lo's
  // neighbour, not after all of them.
  EXPECT_EQ(Order(w.get()), (std::vector<int32_t>{1, 2, 6, 5, 4, 3}));
}

TEST(OpenList, AnEntryThatGetsCheaperLeavesItsOwnPositionAmongEqualCosts) {
  auto w = Work(16);
  for (int32_t n = 1; n <= 5; ++n) Put(w.get(), 0, n, 2);
  Put(w.get(), 0, 6, 1);
  Put(w.get(), 0, 7, 3);
  const std::vector<int32_t> before = Order(w.get());
  float cheaper = 0.5f;
  for (int32_t n : {4, 1, 3}) {
    Put(w.get(), 0, n, cheaper -= 0.1f);
    EXPECT_EQ(w->openNode[0], n);
    EXPECT_EQ(w->openCount, 7) << "node " << n << " is in the list once";
    EXPECT_EQ(std::count(w->openNode, w->openNode + w->openCount, n), 1);
  }
  // The others keep their order.
  std::vector<int32_t> rest;
  for (int32_t n : before)
    if (n != 4 && n != 1 && n != 3) rest.push_back(n);
  EXPECT_EQ(std::vector<int32_t>(w->openNode + 3, w->openNode + 7), rest);
}

TEST(OpenList, ACostThatIsNotANumberIsNeverInserted) {
  auto w = Work(8);
  Put(w.get(), 0, 1, 1);
  Put(w.get(), 0, 2, 3);
  OpenList_Insert(w.get(), 0, 3, 0, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(Order(w.get()), (std::vector<int32_t>{1, 2}));
  OpenList_Insert(w.get(), 0, 99999, 0, 1);  // beyond the work area
  EXPECT_EQ(w->openCount, 2);
}

TEST(RoadType, TheFirstWordFoundInTheLabelWins) {
  struct Case {
    const char* label;
    int32_t type;
  };
  const Case cases[] = {
      {"\xB8\xDF\xCB\xD9\xB9\xAB\xC2\xB7", 2},  // gaosu gonglu
      {"MOTORWAY LINK", 3},
      {"\xB8\xDF\xBC\xDC\xC7\xC5", 3},  // gaojia before qiao
      {"XX CROSSROAD", 4},
      {"TUNNEL", 5},
      {"\xC2\xD6\xB6\xC9", 6},  // lundu
      {"OLD BRIDGE", 7},
      {"\xBF\xEC\xCB\xD9\xC2\xB7", 8},  // kuaisu lu
      {"CIRCLE ROAD", 9},
      {"HIGHWAY TUNNEL", 2},
      {"street", 1},
      {"", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(RoadType_FromName(c.label), c.type) << c.label;
  EXPECT_EQ(RoadType_FromName(nullptr), 1);
}

// Arc costs: the arc length x 10 comes in.
TEST(LinkCost, ByRouteTypeRoadTypeAndSpeed) {
  auto map = std::make_unique<MapContext>();
  map->catalogIndex = 3;
  std::memcpy(map->defaultStyle.bytes + 5982 + 12 * 8, "HIGHWAY", 8);   // class 208
  std::memcpy(map->defaultStyle.bytes + 5982 + 12 * 6, "FASTWAY", 8);   // class 206
  RouteNode n{};
  n.road[0] = 0x6C000001;  // class 208
  n.road[1] = 0x6A000002;  // class 206
  n.speed[0] = 80;
  n.speed[2] = 40;
  struct Case {
    int32_t type;
    int32_t arc;
    float cost;  // out, when not excluded
    bool excluded;
  };
  const Case cases[] = {
      {1, 0, 100, false},         {2, 0, 108.0f / 80, false}, {3, 0, 0, true},
      {3, 2, 0, true},            {4, 2, 0.5f * 108 / 40, false}, {5, 0, 0, true},
      {5, 2, 108.0f / 40, false}, {6, 0, 0.5f * 108 / 80, false}, {4, 0, 108.0f / 80, false},
  };
  for (const Case& c : cases) {
    float cost = 100;
    EXPECT_EQ(Route_LinkCost(nullptr, map.get(), c.type, &cost, n, c.arc, -1), c.excluded)
        << "type " << c.type << " arc " << c.arc;
    if (!c.excluded) {
      EXPECT_FLOAT_EQ(cost, c.cost) << "type " << c.type << " arc " << c.arc;
    }
  }
  // Speed 0 would divide by zero and a NaN would break the open list: both
  // are excluded for the types that divide; type 1 ignores speeds.
  RouteNode slow = n;
  slow.speed[0] = 0;
  float cost = 100;
  EXPECT_TRUE(Route_LinkCost(nullptr, map.get(), 2, &cost, slow, 0, -1));
  cost = 100;
  EXPECT_FALSE(Route_LinkCost(nullptr, map.get(), 1, &cost, slow, 0, -1));
  EXPECT_EQ(cost, 100.0f);
  cost = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(Route_LinkCost(nullptr, map.get(), 2, &cost, n, 0, -1));
  EXPECT_TRUE(Route_LinkCost(nullptr, map.get(), 1, &cost, n, 0, -1));
  // A class outside 200-249 is excluded for the types that look at classes.
  RouteNode odd = n;
  odd.road[0] = 0x10000001;
  cost = 100;
  EXPECT_FALSE(Route_LinkCost(nullptr, map.get(), 2, &cost, odd, 0, -1));
  cost = 100;
  EXPECT_TRUE(Route_LinkCost(nullptr, map.get(), 5, &cost, odd, 0, -1));
  // The car's road: its speed times the preference's factor.
  RoadPreference pref{nullptr, n.road[0], 3, 1.2f};
  cost = 100;
  Route_LinkCost(&pref, map.get(), 2, &cost, n, 0, -1);
  EXPECT_FLOAT_EQ(cost, 108.0f / (1.2f * 80));
  pref.mapId = 4;  // another map
  cost = 100;
  Route_LinkCost(&pref, map.get(), 2, &cost, n, 0, -1);
  EXPECT_FLOAT_EQ(cost, 108.0f / 80);
}

// A speed a user gave a road (slot 133): it replaces the arc's speed of that
// road in that map, weighs the shortest route's length by the slowing, and
// the road's class factor takes it away again.
TEST(LinkCost, ARoadAUserMadeSlow) {
  auto map = std::make_unique<MapContext>();
  map->catalogIndex = 3;
  RouteNode n{};
  n.road[0] = 0x6C000001;  // class 208: 100 km/h without a header
  n.road[1] = 0x6A000002;
  n.speed[0] = 80;
  n.speed[2] = 40;
  auto live = std::make_unique<RoadFactorTable>();
  EXPECT_TRUE(RoadFactors_Set(live.get(), 3, n.road[0], 2.0f, 100.0f));
  EXPECT_TRUE(RoadFactors_Set(live.get(), 4, n.road[1], 2.0f, 100.0f)) << "another map's road";
  EXPECT_FALSE(RoadFactors_Set(live.get(), 3, n.road[1], 0.0f, 100.0f)) << "a speed of 0 is refused";
  EXPECT_FALSE(RoadFactors_Set(live.get(), 3, n.road[1], std::numeric_limits<float>::quiet_NaN(), 100.0f));
  RoadPreference pref{nullptr, kit::ObjId{}, -1, 1.0f, {}};
  kit::ObjId_SetInvalid(&pref.roadId);
  RoadFactors_Copy(&pref.roads, live.get());
  struct Case {
    int32_t type;
    int32_t arc;
    float cost;
  };
  for (const Case& c : {Case{2, 0, 108.0f / 2}, Case{2, 2, 108.0f / 40}, Case{1, 0, 100.0f * 100 / 2},
                        Case{1, 2, 100.0f}}) {
    float cost = 100;
    EXPECT_FALSE(Route_LinkCost(&pref, map.get(), c.type, &cost, n, c.arc, -1));
    EXPECT_FLOAT_EQ(cost, c.cost) << "type " << c.type << " arc " << c.arc;
  }
  // The class factor back: the entry goes, the arc's own speed holds again.
  EXPECT_TRUE(RoadFactors_Set(live.get(), 3, n.road[0], 100.0f, 100.0f));
  EXPECT_EQ(live->count, 1);
  RoadFactors_Copy(&pref.roads, live.get());
  float cost = 100;
  Route_LinkCost(&pref, map.get(), 2, &cost, n, 0, -1);
  EXPECT_FLOAT_EQ(cost, 108.0f / 80);
  // A full table refuses a new road and still changes a road it holds.
  auto full = std::make_unique<RoadFactorTable>();
  for (int32_t i = 0; i < kRoadFactors; ++i) EXPECT_TRUE(RoadFactors_Set(full.get(), 1, static_cast<kit::ObjId>(i), 5.0f, 100.0f));
  EXPECT_FALSE(RoadFactors_Set(full.get(), 1, static_cast<kit::ObjId>(kRoadFactors), 5.0f, 100.0f));
  EXPECT_TRUE(RoadFactors_Set(full.get(), 1, static_cast<kit::ObjId>(7), 9.0f, 100.0f));
  EXPECT_FLOAT_EQ(RoadFactors_Speed(*full, 1, static_cast<kit::ObjId>(7)), 9.0f);
}

TEST(StartExpansion, ANodeBannedAfterEveryArrivalIsNotLeftUnlessItHasOneArc) {
  // A node of two roads (West-East) with both arcs banned after every arrival.
  HandMap h;
  h.tiles = {{0, 0, 3000, 3000}};
  h.roads = {{"West", {{500, 1500}, {1500, 1500}}, {1, 9}},
             {"East", {{1500, 1500}, {2500, 1500}}, {9, 2}}};
  const auto p = routetest::MakeHandPackage(h, [](tools::RouteNetRec& n) {
    for (auto& node : n.regions[1].nodes)
      if (node.at.x == 1500) node.ban = {0x0F, 0x0F, 0x0F, 0x0F};
  });
  RouteFixture f(p.package);
  ASSERT_EQ(RouteNet_LoadRegions(f.map(), 1, -1), 1);
  const int32_t middle = routetest::SlotAt(*p.net, 1, {1500, 1500});
  const int32_t end = routetest::SlotAt(*p.net, 1, {500, 1500});
  auto w = Work(RouteRegion_Slots(*RouteNet_Region(f.map(), 1)));
  Route_ExpandRegion(w.get(), f.map(), 2, 1, middle, 0);
  EXPECT_EQ(w->openCount, 0);
  // A node of one arc is left whatever its bans say.
  RouteNet_Region(f.map(), 1)->nodes[end].ban[0] = 0x0F;
  RouteNet_Region(f.map(), 1)->nodes[end].ban[1] = 0x0F;
  Route_ExpandRegion(w.get(), f.map(), 2, 1, end, 0);
  EXPECT_EQ(w->openCount, 1);
}

// An arc whose length says "no arc" is never taken, also past the start.
TEST(LinkSearch, AnArcOfNoLengthIsSkippedEverywhere) {
  // A square: 1 -(short)- 2 -(short)- 3 and the long way 1 - 4 - 3.
  HandMap h;
  h.tiles = {{0, 0, 5000, 5000}};
  h.roads = {{"A", {{1000, 1000}, {2000, 1000}}, {1, 2}},
             {"B", {{2000, 1000}, {3000, 1000}}, {2, 3}},
             {"C", {{1000, 1000}, {1000, 4000}}, {1, 4}},
             {"D", {{1000, 4000}, {3000, 4000}}, {4, 5}},
             {"E", {{3000, 4000}, {3000, 1000}}, {5, 3}}};
  routetest::HandPackage p = routetest::MakeHandPackage(h);
  const int32_t n2 = routetest::SlotAt(*p.net, 1, {2000, 1000});
  const int32_t n3 = routetest::SlotAt(*p.net, 1, {3000, 1000});
  const int32_t n1 = routetest::SlotAt(*p.net, 1, {1000, 1000});
  for (bool noArc : {false, true}) {
    auto pk = routetest::MakeHandPackage(h, [&](tools::RouteNetRec& n) {
      if (!noArc) return;
      auto& node = n.regions[1].nodes[static_cast<size_t>(n2)];
      for (int a = 0; a < 4; ++a)
        if (node.next[a] == n3) node.length[a] = 0xFFFF;
    });
    RouteFixture f(pk.package);
    RouteNet_LoadRegions(f.map(), 1, -1);
    const int32_t slots = RouteRegion_Slots(*RouteNet_Region(f.map(), 1));
    auto w = Work(slots);
    Route_ExpandRegion(w.get(), f.map(), 1, 1, n1, 0);
    int32_t target = n3, arc = 0;
    ASSERT_EQ(Route_SearchLinks(true, w.get(), f.map(), 1, &target, &arc, slots, 1, 0, 0), 1);
    EXPECT_EQ(w->cost[4 * target + arc], noArc ? 8000.0f : 2000.0f);
  }
}

// Three tiles in a row, one road through them with a one-way side street
// leaving it in the middle; a turn record in the middle region bans going
// straight on there.
// The matrices were computed without it, so the region level finds the way
// that the walk through the middle region can only take by dropping the
// turn records: the route is found and marked.
TEST(RegionWalk, APieceFoundOnlyWithoutTurnRecordsMarksTheResult) {
  HandMap h;
  h.tiles = {{0, 0, 1000, 1000}, {1000, 0, 2000, 1000}, {2000, 0, 3000, 1000}};
  h.roads = {{"Main", {{500, 500}, {1500, 500}, {2500, 500}}, {1, 2, 3}},
             {"Side", {{1500, 500}, {1500, 800}}, {2, 4}, true}};
  h.modeKeys = {1};
  for (bool banned : {false, true}) {
    auto p = routetest::MakeHandPackage(h, [&](tools::RouteNetRec& n) {
      if (!banned) return;
      auto& r = n.regions[2];
      const int b1 = routetest::SlotAt(n, 2, {1000, 500}, true);
      const int b2 = routetest::SlotAt(n, 2, {2000, 500}, true);
      const int mid = routetest::SlotAt(n, 2, {1500, 500});
      ASSERT_GE(b1, 0);
      ASSERT_GE(b2, 0);
      r.turns.push_back({{(2 << 16) | b1, (2 << 16) | mid, (2 << 16) | b2}});
      r.nodeRestrictions.assign(static_cast<size_t>(r.slots()), -1);
      r.nodeRestrictions[static_cast<size_t>(b2)] = 0;
    });
    RouteFixture f(p.package);
    Leg leg;
    ASSERT_NE(f.Plan({500, 500}, {2500, 500}, 1, &leg), nullptr) << banned;
    EXPECT_EQ(f.engine()->routeEngine->result->turnsDropped, banned ? 1 : 0);
    EXPECT_FLOAT_EQ(leg.result.length, 2000.0f);
  }
}

// Damaged predecessors cannot lead the trace or the region walk round in
// a circle.
TEST(Predecessors, ChainsThatCircleAreCutShort) {
  tools::GridCity city = routetest::SmallGrid(16, 16);
  RouteFixture f(city.package);
  MapContext* m = f.map();
  RouteNet_LoadRegions(m, 1, -1);
  RouteWorkArea* w = RouteWork_Get(f.engine());
  ASSERT_NE(w, nullptr);
  const int32_t slots = RouteRegion_Slots(*RouteNet_Region(m, 1));
  RouteWork_InitNodes(slots, w);
  // 5 -> 6 -> 7 -> 5 ...
  for (int32_t n : {5, 6, 7}) {
    w->predecessor[4 * n] = n == 5 ? 7 : n - 1;
    w->arc[4 * n] = 0;
  }
  int32_t first = -1, target = 6;
  const RouteCallbacks none{};
  const int32_t points =
      Route_AssembleInRegion(w, m, 1, &first, &target, 0, none, 0, 0);
  EXPECT_LE(f.engine()->routeEngine->result->result.stepCount, kPieceSteps + 1);
  EXPECT_GT(points, 0);
  // Border predecessors that lead from region to region for ever.
  RouteNetwork* net = RouteNet_Of(m);
  auto* borders = reinterpret_cast<RegionBorder*>(net->borderBlock);
  for (int32_t g = 0; g < net->totalBorders; ++g) borders[g].predecessor = (g + 1) % net->totalBorders;
  Leg leg;
  int32_t region = 2;
  const int32_t end = Route_WalkRegions(w, m, 1, &region, 0, &leg.result, 0, none);
  EXPECT_EQ(end, -1);
}

// Entries the cross-map stage seeds (predecessor -10000) are expanded in
// their own region by their own row; without matrices nothing is read.
TEST(RegionLevel, SeededBordersUseTheirOwnRegionsRows) {
  tools::GridCity city = routetest::SmallGrid(16, 16);
  RouteFixture f(city.package);
  MapContext* m = f.map();
  RouteNetwork* net = RouteNet_Of(m);
  RouteWorkArea* w = RouteWork_Get(f.engine());
  const RouteRegion* r2 = RouteNet_Region(m, 2);
  ASSERT_GT(r2->borderCount, 2);
  for (bool matrices : {false, true}) {
    if (matrices) {
      ASSERT_EQ(RouteNet_PrepareMode(m, 1), 1);
    }
    RouteWork_InitNodes(net->totalBorders + 2, w);
    const int32_t g = r2->firstBorder;
    OpenList_Insert(w, 0, g, 1, 0);
    w->cost[4 * g + 1] = 0;
    w->predecessor[4 * g + 1] = kCrossMapSeed;
    w->state[4 * g + 1] = kEntryOpen;
    Route_RegionLevelSearch(w, m, 1, -1, -1);
    int reached = 0;
    for (int32_t j = 1; j < r2->borderCount; ++j)
      reached += w->cost[4 * (g + j) + 1] < kNoCost && w->predecessor[4 * (g + j) + 1] == g;
    EXPECT_EQ(reached > 0, matrices);
    RouteNet_ReleaseBlocks(m);
  }
}

// A route within one region needs no walk: no arrival steps in between.
TEST(SearchMap, ARouteInsideOneRegionIsOnePiece) {
  tools::GridCity city = routetest::SmallGrid(16, 16);
  RouteFixture f(city.package);
  Leg leg;
  const auto a = city.At(1, 1), b = city.At(3, 2);
  ASSERT_NE(f.Plan({a.x, a.y}, {b.x, b.y}, 2, &leg), nullptr);
  for (int32_t i = 0; i + 1 < leg.result.stepCount; ++i)
    EXPECT_FALSE(leg.result.steps[i].length == 0 && leg.result.steps[i].time == 0) << i;
}

}  // namespace
