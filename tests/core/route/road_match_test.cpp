#include "core/route/road_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/map/map_context.h"
#include "core/map/map_geo.h"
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
