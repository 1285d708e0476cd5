// Route ends: the nearest road and its search radius, temporary nodes
// spliced in and taken out again, a start at a node, the start bans of
// one-way roads and of the car's match, and the preference for the car's
// road.
#include "core/route/route_ends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/map/map_context.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "core/route/route_plan.h"
#include "core/route/route_result.h"
#include "core/route/route_work.h"
#include "tests/core/route/route_test_support.h"

namespace {

using routetest::HandMap;
using routetest::Leg;
using routetest::RouteFixture;
using routetest::Grid16;

MapPointF Near(double c, double r, float dx = 0, float dy = 0) {
  return routetest::Grid16At(c, r, dx, dy);
}

// The radius grows 2, 3, 4, ... times from 500 m (2,000 m on maps of extent
// 30,000 and more) and gives up beyond 1,000,000 map units: 500, 1,000,
// 3,000, 12,000, 60,000, 360,000 then 2,520,000; 2,000 ... 240,000 then
// 1,440,000.
TEST(NearestLink, TheRadiusGrowsUntilItPassesAMillionUnits) {
  struct Case {
    int32_t extent;
    float away;
    bool found;
  };
  const Case cases[] = {
      {10000, 300000, true}, {10000, 400000, false}, {30000, 230000, true}, {30000, 300000, false}};
  for (const Case& c : cases) {
    HandMap h;
    h.extent = c.extent;
    h.tiles = {{0, 0, 1000, 1000}};
    h.roads = {{"Lone", {{100, 500}, {900, 500}}, {1, 2}}};
    RouteFixture f(routetest::MakeHandPackage(h).package);
    const RouteNetHeader& head = RouteNet_Of(f.map())->header;
    kit::PointF at{};
    kit::ObjId road = 0;
    EXPECT_EQ(Route_FindNearestLink(f.map(), head.classCount, head.classCodes, 500, 500 + c.away,
                                    -1, true, &at, &road),
              c.found ? 1 : 0)
        << c.extent << " " << c.away;
    if (c.found) {
      EXPECT_EQ(at.y, 500.0f);
    }
  }
}

TEST(RouteStart, WithinThreeUnitsOfANodeTheRouteStartsThere) {
  RouteFixture f(Grid16().package);
  struct Case {
    MapPointF from;
    bool atNode;
  };
  const Case cases[] = {{Near(2, 3, 2, 2), true}, {Near(2, 3, 0, 40), false}};
  for (const Case& c : cases) {
    Leg leg;
    ASSERT_NE(f.Plan(c.from, Near(5, 5, 0, 100), 2, &leg), nullptr);
    const RouteRegion* r = RouteNet_Region(f.map(), f.map()->routing.regions[0]);
    const int32_t first = leg.result.steps[0].nodeIndex;
    EXPECT_EQ(first < r->nodeCount, c.atNode) << first;
    if (c.atNode) {
      EXPECT_EQ(r->nodes[first].x, Near(2, 3).x);
    }
  }
}

TEST(RouteEnds, EndsOnTheSamePointOfTheRoadGiveNoRoute) {
  RouteFixture f(Grid16().package);
  Leg leg;
  EXPECT_EQ(f.Plan(Near(2, 3, 5, 30), Near(2, 3, -5, 30), 2, &leg), nullptr);
  EXPECT_NE(std::string(RoutePlan_Failure(f.engine())).find("same point"), std::string::npos);
  EXPECT_EQ(leg.result.length, -1.0f);
}

// The network is as it was after a planning: the neighbours of the
// temporary nodes (a junction of the roundabout's among them) are put back.
TEST(RouteEnds, APlanningLeavesTheNetworkAsItFoundIt) {
  RouteFixture f(Grid16().package);
  Leg first;
  // Once to make regions 1 and its neighbour the working regions.
  ASSERT_NE(f.Plan(Near(1, 2, 0, 60), Near(7.2, 7.2), 2, &first), nullptr);
  MapContext* m = f.map();
  const int32_t a = m->routing.regions[0], b = m->routing.regions[1];
  auto snapshot = [&](int32_t region) {
    const RouteRegion* r = RouteNet_Region(m, region);
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(r->nodes),
                               reinterpret_cast<const uint8_t*>(r->nodes + r->nodeCount + r->borderCount));
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(r->junctions),
                 reinterpret_cast<const uint8_t*>(r->junctions + r->junctionCount));
    return bytes;
  };
  const auto beforeA = snapshot(a);
  const auto beforeB = b >= 0 ? snapshot(b) : std::vector<uint8_t>{};
  Leg second;
  ASSERT_NE(f.Plan(Near(1, 2, 0, 60), Near(7.2, 7.2), 2, &second), nullptr);
  ASSERT_EQ(m->routing.regions[0], a);
  EXPECT_EQ(snapshot(a), beforeA);
  if (b >= 0 && m->routing.regions[1] == b) {
    EXPECT_EQ(snapshot(b), beforeB);
  }
  EXPECT_EQ(second.result.length, first.result.length);
}

// H6 Street is one-way eastward: a start on it is not left westward, so a
// destination just west of it is reached round a block.
TEST(RouteStart, AStartOnAOneWayRoadIsLeftTheWayItRuns) {
  RouteFixture f(Grid16().package);
  Leg leg;
  ASSERT_NE(f.Plan(Near(3.5, 6), Near(3.2, 6), 1, &leg), nullptr);
  EXPECT_GT(leg.result.length, 500.0f);
  EXPECT_GT(leg.result.points[1].x, leg.result.points[0].x);
  // H5 Street runs both ways: the short way back is taken.
  Leg back;
  ASSERT_NE(f.Plan(Near(3.5, 5), Near(3.2, 5), 1, &back), nullptr);
  EXPECT_FLOAT_EQ(back.result.length, 60.0f);
}

// With the car's match the start is only left toward the node ahead of
// the car, and the car's road gets cheaper over successive plannings.
TEST(RouteStart, TheMatchChoosesTheWayOutAndThePreference) {
  RouteFixture f(Grid16().package);
  const RoadPreference& pref = *f.engine()->routeEngine->preference;
  Leg leg;
  ASSERT_NE(f.Plan(Near(3.5, 5), Near(3.2, 5), 1, &leg), nullptr);
  const MapContext* m = f.map();
  const RouteRegion* r = RouteNet_Region(m, m->routing.regions[0]);
  // The node east of the start: ahead of a car driving east.
  int32_t east = -1;
  for (int32_t k = 0; k < r->nodeCount; ++k)
    if (r->nodes[k].x == Near(4, 5).x && r->nodes[k].y == Near(4, 5).y) east = k;
  ASSERT_GE(east, 0);
  RouteStartMatch match{leg.result.steps[0].roadId1, east, 100.0f};
  const float factors[] = {1.2f, 1.4f, 1.4f};
  for (float factor : factors) {
    Leg driving;
    ASSERT_NE(f.Plan(Near(3.5, 5), Near(3.2, 5), 1, &driving, &match), nullptr);
    EXPECT_GT(driving.result.length, 500.0f) << "the car drives east";
    EXPECT_FLOAT_EQ(pref.factor, factor);
    EXPECT_EQ(pref.roadId, match.roadId);
    EXPECT_EQ(pref.mapId, m->catalogIndex);
  }
  // A node ahead 1,000 m or more away resets the preference (the start is
  // still left toward it).
  match.junctionDistance = 1000.0f;
  ASSERT_NE(f.Plan(Near(3.5, 5), Near(3.2, 5), 1, &leg, &match), nullptr);
  EXPECT_EQ(pref.factor, 1.0f);
  EXPECT_EQ(pref.mapId, -1);
  EXPECT_FALSE(kit::ObjId_IsValid(&pref.roadId));
  EXPECT_GT(leg.result.length, 500.0f);
  Leg free;
  ASSERT_NE(f.Plan(Near(3.5, 5), Near(3.2, 5), 1, &free), nullptr);
  EXPECT_FLOAT_EQ(free.result.length, 60.0f);
}

// Roads that come into the map's only tile from the west, where no tile
// lies: the network cuts each at the tile's edge, at a point rounded to
// whole units a hair off the drawn road, so the foot of that point on the
// road (computed in floats) may land a few hundredths of a unit west of the
// tile. A route from there still starts in the tile's region.
TEST(RouteEnds, AnEndWhereARoadEntersTheMapFromOutsideLiesInTheEdgesRegion) {
  HandMap h;
  h.tiles = {{1000, 1000, 9000, 9000}};
  for (int k = 0; k < 40; ++k) {
    const float y = 1500.0f + 173.0f * static_cast<float>(k);
    h.roads.push_back({"Edge Rd " + std::to_string(k),
                       {{1000.0f + 2000.0f + 61.0f * k, y + 37.0f * (k % 9)}, {1000.0f - 500.0f - 7.0f * k, y - 300.0f - 11.0f * k}},
                       {1 + 2 * k, 2 + 2 * k}});
  }
  const routetest::HandPackage hand = routetest::MakeHandPackage(h);
  RouteFixture f(hand.package);
  MapContext* m = f.map();
  const RouteNetHeader& header = RouteNet_Of(m)->header;
  int outside = 0, tried = 0;
  for (const auto& region : hand.net->regions)
    for (const auto& node : region.nodes) {
      if (node.at.x != 1000.0f) continue;  // where a road was cut at the edge
      const auto road = std::find_if(h.roads.begin(), h.roads.end(), [&](const routetest::HandRoad& r) {
        const tools::MapPoint a = r.points[0], b = r.points[1];
        return std::fabs(a.y + (b.y - a.y) * (1000 - a.x) / (b.x - a.x) - node.at.y) <= 1;
      });
      kit::PointF foot{};
      kit::ObjId id = 0;
      ASSERT_EQ(Route_FindNearestLink(m, header.classCount, header.classCodes, node.at.x, node.at.y, -1,
                                      true, &foot, &id),
                1);
      outside += foot.x < 1000.0f;
      ++tried;
      EXPECT_EQ(RouteNet_RegionAt(m, foot.x, foot.y), 1);
      Leg leg;
      ASSERT_NE(road, h.roads.end());
      EXPECT_NE(f.Plan({node.at.x, node.at.y}, {road->points[0].x, road->points[0].y}, 1, &leg), nullptr)
          << "from (" << node.at.x << "," << node.at.y << "): " << RoutePlan_Failure(f.engine());
    }
  EXPECT_GT(tried, 20);
  EXPECT_GT(outside, 0) << "no foot fell outside the tile: the fixture shows nothing";
  EXPECT_EQ(RouteNet_RegionAt(m, 1000.0f - 2 * kRegionEdgeSlack, 2000.0f), -1) << "farther out lies nothing";
}

// A temporary end node without neighbours never blocks a move into it.
TEST(TurnCheck, ATemporaryNodeWithoutNeighboursBlocksNothing) {
  HandMap h;
  h.tiles = {{0, 0, 3000, 1000}};
  h.roads = {{"Main", {{500, 500}, {1500, 500}}, {1, 2}}, {"Main", {{1500, 500}, {2500, 500}}, {2, 3}}};
  auto p = routetest::MakeHandPackage(h, [](tools::RouteNetRec& n) {
    auto& r = n.regions[1];
    const int a = routetest::SlotAt(n, 1, {500, 500}), mid = routetest::SlotAt(n, 1, {1500, 500}),
              c = routetest::SlotAt(n, 1, {2500, 500});
    r.turns.push_back({{(1 << 16) | a, (1 << 16) | mid, (1 << 16) | c}});
    r.nodeRestrictions.assign(static_cast<size_t>(r.slots()), -2);
  });
  RouteFixture f(p.package);
  MapContext* m = f.map();
  RouteNet_LoadRegions(m, 1, -1);
  RouteRegion* r = RouteNet_Region(m, 1);
  RouteWorkArea* w = RouteWork_Get(f.engine());
  RouteWork_InitNodes(RouteRegion_Slots(*r), w);
  const int32_t a = routetest::SlotAt(*p.net, 1, {500, 500});
  const int32_t mid = routetest::SlotAt(*p.net, 1, {1500, 500});
  const int32_t c = routetest::SlotAt(*p.net, 1, {2500, 500});
  // mid reached from a: the move on to c is banned; to an end slot without
  // neighbours it is not.
  const int32_t arrival = RouteNode_ArcTo(r->nodes[mid], a);
  w->predecessor[4 * mid + arrival] = a;
  w->arc[4 * mid + arrival] = kNoArcByte;
  EXPECT_EQ(Turn_CheckPath(w, m, 1, c, mid, arrival), 0);
  const int32_t end = r->nodeCount + r->borderCount + 1;
  RouteNode_Clear(&r->nodes[end]);
  RouteNode_ClearArcs(&r->nodes[end]);
  EXPECT_EQ(Turn_CheckPath(w, m, 1, end, mid, arrival), 1);
  // An end slot between mid and c stands for c.
  r->nodes[end].next[0] = static_cast<int16_t>(c);
  r->nodes[end].next[1] = static_cast<int16_t>(mid);
  EXPECT_EQ(Turn_CheckPath(w, m, 1, end, mid, arrival), 0);
}

}  // namespace
