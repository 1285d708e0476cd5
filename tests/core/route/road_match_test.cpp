#include "core/route/road_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/guide/maneuver.h"
#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/nav/guide_map.h"
#include "core/route/junction_cache.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "platform/platform.h"
#include "tests/core/route/route_test_support.h"

namespace {

using routetest::HandMap;
using routetest::HandPackage;
using routetest::RouteFixture;

constexpr float kPi = 3.14159265f;
constexpr float kEast = kPi / 2;
constexpr float kWest = 3 * kPi / 2;
constexpr float kNorth = 0;

// A street of two roads meeting at (1500, 1500): "West St" from (500, 1500)
// and "East St" on to (2500, 1500), West St with a bend at (1000, 1500).
HandPackage Street(bool westOneWay = false, const std::string& eastName = "East St") {
  HandMap h;
  h.tiles = {{0, 0, 3000, 3000}};
  h.roads = {{"West St", {{500, 1500}, {1000, 1500}, {1500, 1500}}, {1, 0, 9}, westOneWay},
             {eastName, {{1500, 1500}, {2500, 1500}}, {9, 2}}};
  return routetest::MakeHandPackage(h);
}

struct Matched {
  std::string road;
  float footX;
  float aheadX;  // x of the node ahead, -1 none
  float behindX;
};

Matched Describe(const RouteFixture& f, const RoadMatch* m) {
  char name[64];
  RoadMatch_Name(m, name, sizeof name);
  const RouteRegion* r = RouteNet_Region(f.map(), m->region);
  auto x = [&](int32_t slot) { return slot >= 0 ? r->nodes[slot].x : -1.0f; };
  return {name, m->footX, x(m->linkAhead), x(m->linkBehind)};
}

TEST(MapMatching, TheCarIsPutOnItsRoadWithTheNodesAheadAndBehindByItsHeading) {
  RouteFixture f(Street().package);
  struct Case {
    float x, y, heading, speed;
    Matched expected;
  };
  const Case cases[] = {
      {800, 1505, kEast, 40, {"West St", 800, 1500, 500}},
      {800, 1495, kWest, 40, {"West St", 800, 500, 1500}},
      {2000, 1510, kEast, 40, {"East St", 2000, 2500, 1500}},
      {2000, 1510, kWest, 60, {"East St", 2000, 1500, 2500}},
      // Heading 90 degrees off the road: no node indexes.
      {2000, 1510, kNorth, 40, {"East St", 2000, -1, -1}},
  };
  for (const Case& c : cases) {
    int32_t count = -1;
    RoadMatch* m = Match_FindInMap(f.engine(), f.handle(), c.x, c.y, 50, c.speed, c.heading, &count);
    ASSERT_NE(m, nullptr) << c.x << " " << c.heading;
    const Matched got = Describe(f, m);
    EXPECT_EQ(got.road, c.expected.road);
    EXPECT_FLOAT_EQ(got.footX, c.expected.footX);
    EXPECT_EQ(got.aheadX, c.expected.aheadX) << c.x << " " << c.heading;
    EXPECT_EQ(got.behindX, c.expected.behindX) << c.x << " " << c.heading;
    EXPECT_NEAR(m->distance, std::fabs(c.y - 1500) * Geo_UnitsToMetres(f.map(), 1), 1e-3);
    EXPECT_GE(count, 1);
    EXPECT_EQ(f.engine()->busy, -kEngineBusyMatch);
  }
}

TEST(MapMatching, TheRoadAheadItsNameAndTheDistanceToItsJunctionAreFilled) {
  RouteFixture f(Street().package);
  RoadMatch* m = Match_FindInMap(f.engine(), f.handle(), 1200, 1502, 50, 40, kEast, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->aheadName, "East St");
  EXPECT_NEAR(m->junctionDistance, 300 * Geo_UnitsToMetres(f.map(), 1), 0.01);
  // The other road first, the matched one last.
  char own[32];
  RoadMatch_Name(m, own, sizeof own);
  EXPECT_STREQ(own, "West St");
  EXPECT_NE(m->neighbourIds[0], m->roadId);
  EXPECT_EQ(m->neighbourIds[1], m->roadId);
  EXPECT_FALSE(kit::ObjId_IsValid(&m->neighbourIds[2]));
  // The current match is a copy of candidate 0 without the details.
  const RoadMatch& current = f.engine()->matchArea->matches[kMatchCurrent];
  EXPECT_EQ(current.roadId, m->roadId);
  EXPECT_STREQ(current.aheadName, "");
}

// A road name of up to 255 bytes is cut into the 32-byte field.
TEST(MapMatching, ALongNameOfTheRoadAheadIsCutToItsField) {
  const std::string longName(200, 'x');
  RouteFixture f(Street(false, longName).package);
  RoadMatch* m = Match_FindInMap(f.engine(), f.handle(), 1200, 1502, 50, 40, kEast, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::string(m->aheadName), longName.substr(0, kMatchNameBytes - 1));
  EXPECT_EQ(m->reserved[0], 0);
}

TEST(MapMatching, DrivingAgainstAOneWayRoadIsNoCandidate) {
  RouteFixture f(Street(true).package);
  RoadMatch* east = Match_FindInMap(f.engine(), f.handle(), 800, 1505, 30, 40, kEast, nullptr);
  ASSERT_NE(east, nullptr);
  EXPECT_EQ(Describe(f, east).road, "West St");
  int32_t count = -1;
  EXPECT_EQ(Match_FindInMap(f.engine(), f.handle(), 800, 1505, 30, 40, kWest, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST(MapMatching, APointFarFromEveryRoadFindsNothingAndLeavesTheWordsIdle) {
  RouteFixture f(Street().package);
  int32_t count = -1;
  EXPECT_EQ(Match_FindInMap(f.engine(), f.handle(), 800, 2200, 100, 40, kEast, &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(f.engine()->busy, -kEngineBusyMatch);
  EXPECT_EQ(f.engine()->routeEngine->junctions->matchBusy, 0);
}

TEST(MapMatching, ASearchWhileOneRunsOrWhileTheEngineStaysBusyFindsNothing) {
  RouteFixture f(Street().package);
  JunctionWork* jw = f.engine()->routeEngine->junctions;
  jw->matchBusy = 1;
  EXPECT_EQ(Match_FindInMap(f.engine(), f.handle(), 800, 1505, 50, 40, kEast, nullptr), nullptr);
  jw->matchBusy = 0;
  Platform_UseVirtualClock(TRUE);  // each poll's sleep moves the clock at once
  const DWORD since = GetTickCount();
  f.engine()->busy = 2;  // a planning that never ends
  EXPECT_EQ(Match_FindInMap(f.engine(), f.handle(), 800, 1505, 50, 40, kEast, nullptr), nullptr);
  EXPECT_GE(GetTickCount() - since, kMatchBusyWaitMs);
  Platform_UseRealClock();
  EXPECT_EQ(f.engine()->busy, 2);
  EXPECT_EQ(jw->matchBusy, 0);
  f.engine()->busy = 0;
}

// Two segments of one feature never both stay: the bend's two segments of
// West St give one candidate.
TEST(MapMatching, OneFeatureGivesOneCandidate) {
  RouteFixture f(Street().package);
  int32_t count = 0;
  RoadMatch* m = Match_FindInMap(f.engine(), f.handle(), 1000, 1503, 50, 40, kEast, &count);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(count, 1);
}

TEST(MapMatching, TheCurrentRoadKeepsABonusOnTheNextFix) {
  RouteFixture f(Street().package);
  RoadMatch* first = Match_FindInMap(f.engine(), f.handle(), 800, 1510, 50, 40, kEast, nullptr);
  ASSERT_NE(first, nullptr);
  const float score = first->score;
  RoadMatch* second = Match_FindInMap(f.engine(), f.handle(), 800, 1510, 50, 40, kEast, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_FLOAT_EQ(second->score, score - 20);
}

TEST(MatchScore, DistanceHeadingAndSpeedWeighAsTheSpeedSays) {
  struct Case {
    float d, a, v, s, score;
  };
  const Case cases[] = {
      {12, 80, 9.9f, 40, 12},                   // slow: the heading plays no part
      {12, 10, 15, 40, 12},                     // slow and straight: distance alone
      {12, 20, 15, 40, 16},                     // slow but turned: the mean
      {12, 10, 50, 40, 11},                     // above 20 km/h: the mean
      {12, 9, 101, 40, (61 + 12 + 9) * 0.33333334f},  // above 100: the speed term adds 61
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(Match_CandidateScore(c.d, c.a, c.v, c.s), c.score) << c.v << " " << c.a;
}

TEST(HeldMatches, AClosingMapOrAPlanningClearsTheMatchesOfThatMapOnly) {
  RouteFixture f(Street().package);
  ASSERT_NE(Match_FindInMap(f.engine(), f.handle(), 800, 1505, 50, 40, kEast, nullptr), nullptr);
  MatchArea* area = f.engine()->matchArea;
  MapHandle other = &f.engine()->maps[kMapSlots - 1];
  RoadMatch_ResetMap(f.engine(), other);
  EXPECT_EQ(area->count, 1);
  RoadMatch_ResetMap(f.engine(), f.handle());
  EXPECT_EQ(area->count, 0);
  for (const RoadMatch& m : area->matches) {
    EXPECT_FALSE(kit::ObjId_IsValid(&m.roadId));
    EXPECT_EQ(m.cursor.feature.id, nullptr);
    EXPECT_EQ(m.linkAhead, -1);
    EXPECT_EQ(m.roadSpeed, kClearedRoadSpeed);
  }
}

TEST(HeldMatches, SettingTheHeldMatchClearsThePreviousOne) {
  RouteFixture f(Street().package);
  RoadMatch* m = Match_FindInMap(f.engine(), f.handle(), 800, 1505, 50, 40, kEast, nullptr);
  ASSERT_NE(m, nullptr);
  MatchArea* area = f.engine()->matchArea;
  area->matches[kMatchPrevious] = *m;
  EXPECT_EQ(Match_SetHeld(f.engine(), m), 1);
  EXPECT_EQ(area->matches[kMatchCurrent].roadId, m->roadId);
  EXPECT_FALSE(kit::ObjId_IsValid(&area->matches[kMatchPrevious].roadId));
  EXPECT_EQ(Match_SetHeld(f.engine(), nullptr), 1);
  EXPECT_FALSE(kit::ObjId_IsValid(&area->matches[kMatchCurrent].roadId));
}

// Two regions side by side; a road crosses their border. Following border
// links stops after a bounded number of hops even when the twins lead back
// and forth for ever.
TEST(MatchDetails, FollowingBorderLinksIsBounded) {
  HandMap h;
  h.tiles = {{0, 0, 1500, 3000}, {1500, 0, 3000, 3000}};
  h.roads = {{"Cross St", {{500, 1500}, {2500, 1500}}, {1, 2}}};
  for (bool loop : {false, true}) {
    const auto p = routetest::MakeHandPackage(h, [loop](tools::RouteNetRec& n) {
      if (!loop) return;
      // Each border image's arcs lead to its own image: a twin that points back.
      for (auto& region : n.regions)
        for (size_t i = 0; i < region.borders.size(); ++i)
          for (auto& next : region.borders[i].node.next)
            if (next >= 0) next = static_cast<int16_t>(region.nodes.size() + i);
    });
    RouteFixture f(p.package);
    RoadMatch* m = Match_FindInMap(f.engine(), f.handle(), 1000, 1502, 50, 40, kEast, nullptr);
    ASSERT_NE(m, nullptr) << loop;
    EXPECT_GE(m->linkAhead, RouteNet_Region(f.map(), m->region)->nodeCount) << "a border node";
    EXPECT_TRUE(std::isfinite(m->junctionDistance));
    EXPECT_GT(m->junctionDistance, 0);
  }
}

TEST(JunctionCache, TheRoadsOfANodeAreListedWithTheirBearingsAndCached) {
  RouteFixture f(Street().package);
  ASSERT_EQ(RouteNet_LoadRegions(f.map(), 1, -1), 1);
  const auto p = Street();
  const int32_t node = routetest::SlotAt(*p.net, 1, {1500, 1500});
  ASSERT_GE(node, 0);
  const int32_t mapId = f.map()->catalogIndex;
  JunctionCacheEntry* e =
      Junction_GetRoads(0, f.engine(), f.handle(), mapId, node, 1500, 1500, 100);
  ASSERT_NE(e, nullptr);
  int32_t used = 0;
  for (const JunctionRoad& r : e->roads) {
    if (r.link < 0) continue;
    ++used;
    // West at 90 degrees counter-clockwise from north, east at 270.
    const bool west = r.x < 1500;
    EXPECT_NEAR(r.bearing, west ? 90 : 270, 0.01) << r.name;
    EXPECT_STREQ(r.name, west ? "West St" : "East St");
  }
  EXPECT_EQ(used, 2);
  EXPECT_EQ(Junction_GetRoads(0, f.engine(), f.handle(), mapId, node, 1500, 1500, 100), e);
  EXPECT_EQ(Junction_GetRoads(1, f.engine(), f.handle(), mapId, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(e->map, nullptr);
  EXPECT_EQ(Junction_GetRoads(0, f.engine(), f.handle(), mapId, -1, 1500, 1500, 100), nullptr);
}

TEST(JunctionCache, ARoadIsMeasuredAlongTheSegmentItLeavesBy) {
  // From the node at (0,0) east to a bend at (10,0), then north to the
  // neighbour at (10,20); a 1-unit stub at the node is passed over.
  const kit::PointF road[] = {{0, 0}, {1, 0}, {10, 0}, {10, 20}};
  struct Case {
    const char* what;
    float nx, ny, tx, ty, probe, bearing;  // degrees counter-clockwise from north
  } cases[] = {
      {"leaving east, not along the chord to the neighbour", 0, 0, 10, 20, 32, 270},
      {"a bend beyond the probe: still east", 0, 0, 10, 20, 5, 270},
      {"from the far end: south to the bend", 10, 20, 0, 0, 32, 180},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Junction_RoadAngle(road, 4, c.nx, c.ny, c.tx, c.ty, c.probe), c.bearing, 0.01)
        << c.what;
}

TEST(JunctionCache, ANodeAskedWithAnotherProbeHasItsOwnEntry) {
  RouteFixture f(Street().package);
  ASSERT_EQ(RouteNet_LoadRegions(f.map(), 1, -1), 1);
  const int32_t node = routetest::SlotAt(*Street().net, 1, {1500, 1500});
  const int32_t mapId = f.map()->catalogIndex;
  auto ask = [&](int32_t probe) {
    return Junction_GetRoads(0, f.engine(), f.handle(), mapId, node, 1500, 1500, probe);
  };
  JunctionCacheEntry* plain = ask(32);
  JunctionCacheEntry* ring = ask(128);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(ring, nullptr);
  EXPECT_NE(plain, ring) << "a junction's and a roundabout's probe";
  EXPECT_EQ(plain->probe, 32);
  EXPECT_EQ(ring->probe, 128);
  EXPECT_EQ(ask(32), plain) << "each is found again";
  EXPECT_EQ(ask(128), ring);
  Junction_GetRoads(1, f.engine(), f.handle(), mapId, 0, 0, 0, 0);
}

// The cache numbers a node's roads by the node slots a planned route's
// steps carry: at the node that starts step s, the road in leads to the
// node that starts step s-1 and the road out to the one that starts step
// s+1. Where that neighbour is one of the member nodes of a junction record
// (several nodes at one place), the cache may list another member at the
// same place; the maneuver analysis also takes an arm by its point.
TEST(JunctionCache, ItsLinksAreTheNodesOfThePlannedRoutesSteps) {
  RouteFixture f(routetest::Grid16().package);
  struct Case {
    const char* what;
    MapPointF from, to;
    int32_t members;  // neighbours listed as another member of their junction
  } cases[] = {
      {"across the grid", routetest::Grid16At(1, 2, 40), routetest::Grid16At(6, 5, 0, 60), 1},
      {"through the diagonal's junctions", routetest::Grid16At(3, 3, 50),
       routetest::Grid16At(6, 6, 0, 50), 2},
  };
  const int32_t mapId = f.map()->catalogIndex;
  for (const Case& c : cases) {
    routetest::Leg leg;
    ASSERT_NE(f.Plan(c.from, c.to, 1, &leg), nullptr) << c.what;
    const RouteResult& r = leg.result;
    int32_t checked = 0, members = 0;
    for (int32_t s = 2; s + 2 < r.stepCount; ++s) {
      const RouteStep& step = r.steps[s];
      if (r.steps[s - 1].firstPoint == step.firstPoint || r.steps[s + 1].firstPoint == step.firstPoint)
        continue;  // a border: two nodes at one place
      const MapPointF at = r.points[step.firstPoint];
      const JunctionCacheEntry* e =
          Junction_GetRoads(0, f.engine(), f.handle(), mapId, step.nodeIndex, at.x, at.y, 32);
      ASSERT_NE(e, nullptr) << c.what << " step " << s;
      const RouteRegion* region = RouteNet_Region(f.map(), e->region);
      ASSERT_NE(region, nullptr);
      // 1: the road to the step's node, 2: to another node at its place.
      auto find = [&](const RouteStep& other) {
        const MapPointF p = r.points[other.firstPoint];
        int32_t how = 0;
        for (const JunctionRoad& road : e->roads) {
          if (road.link < 0 || road.x != p.x || road.y != p.y) continue;
          if (road.link == other.nodeIndex) return 1;
          const RouteNode& a = region->nodes[road.link];
          const RouteNode& b = region->nodes[other.nodeIndex];
          if (a.x == b.x && a.y == b.y) how = 2;
        }
        return how;
      };
      const int32_t in = find(r.steps[s - 1]), out = find(r.steps[s + 1]);
      EXPECT_NE(in, 0) << c.what << " step " << s << ": the road in";
      EXPECT_NE(out, 0) << c.what << " step " << s << ": the road out";
      members += (in == 2) + (out == 2);
      ++checked;
    }
    EXPECT_GE(checked, 3) << c.what;
    EXPECT_EQ(members, c.members) << c.what;
  }
}

// A ring drawn as one closed feature, counter-clockwise from node A at its
// west end, by an unkeyed point south, to node B east and node C north; each
// node has a road of its own leading away.
HandPackage ClosedRing() {
  HandMap h;
  h.tiles = {{0, 0, 3000, 3000}};
  h.roads = {{"Ring", {{1000, 2000}, {1050, 1950}, {1100, 2000}, {1050, 2050}, {1000, 2000}}, {2, 0, 3, 4, 2}},
             {"West Rd", {{0, 2000}, {1000, 2000}}, {1, 2}},
             {"East Rd", {{1100, 2000}, {2000, 2000}}, {3, 6}},
             {"North Rd", {{1050, 2050}, {1050, 2900}}, {4, 5}}};
  return routetest::MakeHandPackage(h);
}

// The cache's entry of the hand map's node at `at` (its region loaded).
const JunctionCacheEntry* EntryAt(const RouteFixture& f, const HandPackage& hand, MapPointF at) {
  const int32_t region = Match_RegionAt(f.map(), at.x, at.y);
  if (region < 0) return nullptr;
  RouteNet_LoadRegions(f.map(), region, -1);
  const int32_t node = routetest::SlotAt(*hand.net, region, {at.x, at.y});
  if (node < 0) return nullptr;
  return Junction_GetRoads(0, f.engine(), f.handle(), f.map()->catalogIndex, node, at.x, at.y, 32);
}

TEST(JunctionCache, TheTwoRoadsOfARingDrawnAsOneLineLeaveANodeOppositeWays) {
  const HandPackage hand = ClosedRing();
  RouteFixture f(hand.package);
  struct Arm {
    MapPointF to;
    float bearing;
  };
  struct Case {
    const char* what;
    MapPointF node;
    Arm a, b;
  } cases[] = {
      // A is both ends of the line: B lies forward, C backward.
      {"at the node where the line closes", {1000, 2000}, {{1100, 2000}, 225}, {{1050, 2050}, 315}},
      // A is two segments away either way round; C, one forward, takes
      // that way, so A's road leaves backward.
      {"at a node half way round", {1100, 2000}, {{1000, 2000}, 135}, {{1050, 2050}, 45}},
  };
  for (const Case& c : cases) {
    const JunctionCacheEntry* e = EntryAt(f, hand, c.node);
    ASSERT_NE(e, nullptr) << c.what;
    for (const Arm& arm : {c.a, c.b}) {
      const JunctionRoad* found = nullptr;
      for (const JunctionRoad& r : e->roads)
        if (r.link >= 0 && r.x == arm.to.x && r.y == arm.to.y) found = &r;
      ASSERT_NE(found, nullptr) << c.what << " to " << arm.to.x << "," << arm.to.y;
      EXPECT_NEAR(found->bearing, arm.bearing, 0.01) << c.what << " to " << arm.to.x << "," << arm.to.y;
    }
  }
}

// A one-way ring of two nodes drawn as one closed feature: from node Q at
// its east end clockwise by the south to node P at its west end and by the
// north back to Q. Both of P's roads on the ring lead to Q. East Rd leaves
// Q with a side road half way along.
HandPackage RingOfTwoNodes() {
  HandMap h;
  h.tiles = {{0, 0, 3000, 3000}};
  routetest::HandRoad ring{"Ring", {{1100, 2000}, {1050, 1950}, {1000, 2000}, {1050, 2050}, {1100, 2000}},
                           {3, 0, 2, 0, 3}, true};
  // East Rd first: Q's first node takes it and the ring's start, its
  // second the ring's end, so P's two ring roads lead to two nodes at Q.
  h.roads = {{"East Rd", {{1100, 2000}, {1500, 2000}, {2000, 2000}}, {3, 7, 6}}, ring,
             {"West Rd", {{0, 2000}, {1000, 2000}}, {1, 2}},
             {"South Rd", {{1500, 2000}, {1500, 1000}}, {7, 9}}};
  return routetest::MakeHandPackage(h);
}

TEST(JunctionCache, AOneWayRingOfTwoNodesIsLeftTheWayItIsDriven) {
  const HandPackage hand = RingOfTwoNodes();
  RouteFixture f(hand.package);
  const JunctionCacheEntry* e = EntryAt(f, hand, {1000, 2000});
  ASSERT_NE(e, nullptr);
  // North-east into the ring (the way it is driven), south-east against it.
  std::vector<std::pair<float, bool>> ring;  // bearing, whether a road may turn into it
  for (int32_t i = 0; i < kJunctionRoads; ++i) {
    const JunctionRoad& r = e->roads[i];
    if (r.link < 0 || r.x != 1100) continue;
    bool enterable = false;
    for (int32_t j = 0; j < kJunctionRoads; ++j)
      enterable |= j != i && e->roads[j].link >= 0 && !(r.mask & (1u << j));
    ring.push_back({r.bearing, enterable});
  }
  ASSERT_EQ(ring.size(), 2u);
  std::sort(ring.begin(), ring.end());
  EXPECT_NEAR(ring[0].first, 225, 0.01);
  EXPECT_FALSE(ring[0].second) << "against the one-way ring";
  EXPECT_NEAR(ring[1].first, 315, 0.01);
  EXPECT_TRUE(ring[1].second) << "the way round it is driven";
}

// At Q both of the ring's roads lead to P's one node: the road taken into
// the ring is the one the map lets the car turn into.
TEST(GuidedRingOfTwoNodes, TheRoadIntoTheRingIsTheOneTheMapAllows) {
  const HandPackage hand = RingOfTwoNodes();
  RouteFixture f(hand.package);
  routetest::Leg leg;
  ASSERT_NE(f.Plan({1900, 2000}, {100, 2000}, 1, &leg), nullptr);
  const RouteResult& r = leg.result;
  int32_t atQ = -1;
  for (int32_t j = 0; j + 1 < r.stepCount; ++j) {
    const MapPointF p = r.points[r.steps[j + 1].firstPoint];
    if (p.x == 1100 && p.y == 2000 && r.steps[j + 1].firstPoint + 1 < r.pointCount) atQ = j;
  }
  ASSERT_GE(atQ, 0) << "a step ends at Q";
  GuideMap where{f.handle(), nullptr, nullptr};
  guide::ManeuverRoute route{};
  route.leg = &r;
  route.metresPerUnit = 1.0f;
  route.services = GuideMap_Services(&where);
  int32_t turnClass = 0, kindBefore = 1, kindAfter = 1;
  float approach = 0, departure = 0;
  guide::Maneuver_Classify(route, atQ, guide::kProbeUnits, &turnClass, &approach, &departure,
                           &kindBefore, &kindAfter);
  EXPECT_NEAR(approach, 90, 0.01) << "west along East Rd";
  EXPECT_NEAR(departure, 135, 0.01) << "south-west, the way the ring is driven";
}

TEST(JunctionCache, TheSixtyFifthNodeReplacesTheEntryUnusedLongest) {
  RouteFixture f(routetest::Grid16().package);
  const int32_t mapId = f.map()->catalogIndex;
  std::vector<JunctionCacheEntry*> entries;
  const MapPointF at = routetest::Grid16At(3, 3);
  int32_t region = Match_RegionAt(f.map(), at.x, at.y);
  ASSERT_GE(region, 0);
  RouteNet_LoadRegions(f.map(), region, -1);
  const RouteRegion* r = RouteNet_Region(f.map(), region);
  ASSERT_GE(r->nodeCount, 65);
  for (int32_t k = 0; k < 65; ++k)
    entries.push_back(Junction_GetRoads(0, f.engine(), f.handle(), mapId, k, at.x, at.y, 50));
  ASSERT_NE(entries[0], nullptr);
  EXPECT_EQ(entries[64], entries[0]);
  EXPECT_EQ(entries[64]->link, 64);
}

}  // namespace
