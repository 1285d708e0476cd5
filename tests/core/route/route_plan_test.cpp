// The planning entry: the engine's word held for the whole planning and
// waited for only so long, the maps of a request, progress, the callbacks,
// the route's points and steps, and a piece longer than a leg's piece
// holds.
#include "core/route/route_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/map/fast_map.h"
#include "core/map/layer_table.h"
#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "core/route/route_result.h"
#include "platform/platform.h"
#include "tests/core/route/route_test_support.h"

namespace {

using routetest::HandMap;
using routetest::Leg;
using routetest::RouteFixture;
using routetest::Grid16;

MapPointF Near(double c, double r, float dx = 0, float dy = 0) {
  return routetest::Grid16At(c, r, dx, dy);
}

// A request in map units: the engine's coordinate mode 1 passes them on.
RoutePlanRequest Request(MapHandle map, MapPointF from, MapPointF to, RouteResult* leg,
                         RouteNameFn name = nullptr) {
  RoutePlanRequest q{};
  q.startMap = q.endMap = map;
  q.startLon = from.x;
  q.startLat = from.y;
  q.endLon = to.x;
  q.endLat = to.y;
  q.routeType = 2;
  q.name = name;
  q.leg = leg;
  return q;
}

std::atomic<int32_t> g_busySeen{0};
MapEngine* g_engine = nullptr;
std::vector<std::string> g_names;

intptr_t SeeBusy(const char* name, float, float, intptr_t, intptr_t) {
  g_busySeen = std::atomic_ref<int32_t>(g_engine->busy).load();
  g_names.push_back(name);
  return 0;
}

TEST(PlanBetweenMaps, HoldsTheEngineWordAndSetsTheRedrawFlag) {
  RouteFixture f(Grid16().package);
  f.engine()->mode = 1;
  g_engine = f.engine();
  g_names.clear();
  Leg leg;
  const RoutePlanRequest q = Request(f.handle(), Near(1, 1.5), Near(9, 10.5), &leg.result, SeeBusy);
  ASSERT_NE(Route_PlanBetweenMaps(f.engine(), 0, nullptr, nullptr, &q), nullptr);
  EXPECT_EQ(g_busySeen.load(), kEngineBusyPlan);
  EXPECT_EQ(f.engine()->busy, -kEngineBusyPlan);
  // Each piece (the route grows back from the destination) names its roads
  // and ends with the arrival.
  ASSERT_FALSE(g_names.empty());
  EXPECT_EQ(g_names.back(), kArrivalName);
  EXPECT_NE(std::find(g_names.begin(), g_names.end(), "V1 Avenue"), g_names.end());
  EXPECT_GT(leg.result.length, 0);
}

// Saving memory (the fast-map record's mode 3), a planning borrows the
// fast-map buffer's room for its work area: the maps' area and point tables
// are given up and the buffer goes back to the pool while it plans, and the
// buffer comes back at its size when it ends (the tables with the next
// activation); outside that mode the engine keeps its work area and the
// buffer stays. The route is the same either way.
const uint8_t* g_bufferWhilePlanning = nullptr;
intptr_t SeeBuffer(const char*, float, float, intptr_t, intptr_t) {
  g_bufferWhilePlanning = g_engine->fastMap->buffer;
  return 0;
}

TEST(PlanBetweenMaps, SavingMemoryThePlanningBorrowsTheFastMapBuffersRoom) {
  float lengths[2] = {};
  for (int32_t mode : {0, kFastMapRouteMode}) {
    SCOPED_TRACE(mode);
    RouteFixture f(Grid16().package);
    f.engine()->mode = 1;
    g_engine = f.engine();
    FastMapRecord* fm = f.engine()->fastMap;
    MapEngine_ActivateMap(f.engine(), f.handle());
    ASSERT_NE(fm->buffer, nullptr);
    const int32_t size = fm->bufferSize;
    const int32_t areasLoaded = (*f.handle())->layers[kLayerArea].loaded;
    fm->mode = mode;
    g_bufferWhilePlanning = reinterpret_cast<const uint8_t*>(1);
    Leg leg;
    const RoutePlanRequest q = Request(f.handle(), Near(1, 1.5), Near(9, 10.5), &leg.result, SeeBuffer);
    ASSERT_NE(Route_PlanBetweenMaps(f.engine(), 0, nullptr, nullptr, &q), nullptr);
    lengths[mode != 0] = leg.result.length;
    const RouteEngine* re = f.engine()->routeEngine;
    EXPECT_EQ(re->workHolds, 0) << "every taking given back";
    ASSERT_NE(fm->buffer, nullptr);
    EXPECT_EQ(fm->bufferSize, size);
    if (mode == kFastMapRouteMode) {
      EXPECT_EQ(g_bufferWhilePlanning, nullptr) << "the buffer lent while planning";
      EXPECT_EQ(re->work, nullptr) << "the work area went back to the pool";
      EXPECT_EQ(re->fastMapLoan.size, 0);
      // The maps' area and point tables were given up with it; the next
      // activation (a frame's) loads them into the buffer again.
      ASSERT_EQ(areasLoaded, 1);
      EXPECT_EQ((*f.handle())->layers[kLayerArea].loaded, 0);
      MapEngine_ActivateMap(f.engine(), f.handle());
      EXPECT_EQ((*f.handle())->layers[kLayerArea].loaded, 1);
    } else {
      EXPECT_EQ(g_bufferWhilePlanning, fm->buffer);
      EXPECT_NE(re->work, nullptr) << "the engine keeps its work area";
    }
  }
  EXPECT_EQ(lengths[0], lengths[1]);
  EXPECT_GT(lengths[0], 0);
}

TEST(PlanBetweenMaps, RefusesMapsThatAreNotTheEnginesAndEqualPoints) {
  RouteFixture f(Grid16().package);
  f.engine()->mode = 1;
  Leg leg;
  RoutePlanRequest q = Request(f.handle(), Near(1, 1.5), Near(1, 1.5), &leg.result);
  EXPECT_EQ(Route_PlanBetweenMaps(f.engine(), 0, nullptr, nullptr, &q), nullptr);
  EXPECT_NE(std::string(RoutePlan_Failure(f.engine())).find("same point"), std::string::npos);
  MapContext* stranger = nullptr;
  q = Request(&stranger, Near(1, 1.5), Near(3, 3), &leg.result);
  EXPECT_EQ(Route_PlanBetweenMaps(f.engine(), 0, nullptr, nullptr, &q), nullptr);
  EXPECT_EQ(f.engine()->busy, 0) << "refused before the word is taken";
}

// Another operation holds the engine's word: the planning waits for it
// with one compare-and-swap a poll, for at most kPlanBusyWaitMs.
TEST(PlanBetweenMaps, WaitsForTheEngineWordOnlySoLong) {
  RouteFixture f(Grid16().package);
  f.engine()->mode = 1;
  Platform_UseVirtualClock(FALSE);
  for (bool released : {true, false}) {
    std::atomic_ref<int32_t>(f.engine()->busy).store(7);
    Leg leg;
    const RoutePlanRequest q = Request(f.handle(), Near(1, 1.5), Near(3, 3.5), &leg.result);
    RouteResult* result = nullptr;
    std::thread planner([&] { result = Route_PlanBetweenMaps(f.engine(), 0, nullptr, nullptr, &q); });
    ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000));
    Platform_AdvanceClock(kPlanBusyPollMs * 3);
    ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000));
    if (released) {
      std::atomic_ref<int32_t>(f.engine()->busy).store(-7);
      Platform_AdvanceClock(kPlanBusyPollMs);
    } else {
      Platform_AdvanceClock(kPlanBusyWaitMs);
    }
    planner.join();
    EXPECT_EQ(result != nullptr, released);
    if (!released) {
      EXPECT_NE(std::string(RoutePlan_Failure(f.engine())).find("busy"), std::string::npos);
      EXPECT_EQ(f.engine()->busy, 7) << "the other holder's word is left alone";
    }
  }
  std::atomic_ref<int32_t>(f.engine()->busy).store(0);
  Platform_UseRealClock();
}

std::vector<int32_t> g_progress;
void RecordProgress(MapEngine*, int32_t percent) { g_progress.push_back(percent); }

TEST(PlanInMap, ReportsProgress) {
  RouteFixture f(Grid16().package);
  const RouteServices saved = *RouteServices_Get();
  RouteServices services = saved;
  services.progress = RecordProgress;
  RouteServices_Install(&services);
  g_progress.clear();
  Leg leg;
  ASSERT_NE(f.Plan(Near(1, 1.5), Near(9, 10.5), 2, &leg), nullptr);
  EXPECT_EQ(g_progress, (std::vector<int32_t>{2, 5, 10, 100}));
  RouteServices_Install(&saved);
}

// Two region maps: without the cross-map stage no route joins them.
TEST(PlanInMap, RoutesAcrossMapsNeedTheCrossMapStage) {
  tools::MapPackage p = Grid16().package;
  tools::RegionMap other = p.maps[0];
  other.name = "00000003";
  p.maps.push_back(other);
  maptest::MapEngineFixture maps(p);
  RouteEngine_Create("\\", maps.engine());
  // The engine installs the cross-map stage; this plan goes without it.
  const RouteServices saved = *RouteServices_Get();
  RouteServices without = saved;
  without.planMultiMap = nullptr;
  RouteServices_Install(&without);
  MapHandle a = maps.Open("00000002"), b = maps.Open("00000003");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Leg leg;
  const MapPointF from = Near(1, 1.5), to = Near(3, 3.5);
  EXPECT_EQ(Route_PlanInMap(0, nullptr, a, 0, b, from.x, from.y, to.x, to.y, 2, nullptr, nullptr,
                            &leg.result),
            nullptr);
  EXPECT_NE(std::string(RoutePlan_Failure(maps.engine())).find("cross-map"), std::string::npos);
  RouteServices_Install(&saved);
}

std::vector<kit::ObjId> g_roads;
intptr_t RecordRoad(kit::ObjId road) {
  g_roads.push_back(road);
  return 0;
}

// The route across regions: its points run along the streets without gaps
// from the start's projection to the destination's, its steps point into
// them, and its length is the length of its points.
TEST(PlanInMap, TheRouteRunsFromEndToEndAlongItsPoints) {
  RouteFixture f(Grid16().package);
  g_roads.clear();
  Leg leg;
  const MapPointF from = Near(1.3, 1), to = Near(14, 13.6);
  const float spacing = Grid16().options.spacing;
  ASSERT_NE(Route_PlanInMap(0, nullptr, f.handle(), 0, f.handle(), from.x, from.y, to.x, to.y, 1,
                            nullptr, RecordRoad, &leg.result),
            nullptr);
  const RouteResult& r = leg.result;
  EXPECT_EQ(r.points[0].x, from.x);
  EXPECT_EQ(r.points[0].y, from.y);
  EXPECT_EQ(r.points[r.pointCount - 1].x, to.x);
  EXPECT_EQ(r.points[r.pointCount - 1].y, to.y);
  // Points lie an arc apart at most (the diagonal road's is the longest).
  for (int32_t i = 1; i < r.pointCount; ++i)
    EXPECT_LE(std::hypot(r.points[i].x - r.points[i - 1].x, r.points[i].y - r.points[i - 1].y),
              1.5f * spacing)
        << i;
  for (int32_t i = 0; i < r.stepCount; ++i) {
    EXPECT_GE(r.steps[i].firstPoint, 0);
    EXPECT_LT(r.steps[i].firstPoint, r.pointCount);
    if (i) {
      EXPECT_GE(r.steps[i].firstPoint, r.steps[i - 1].firstPoint);
    }
  }
  EXPECT_EQ(r.steps[r.stepCount - 1].firstPoint, r.pointCount - 1);
  // Arc lengths are whole tens of map units.
  const double along = routetest::PolylineUnits(r);
  EXPECT_NEAR(r.length, along, 0.005 * along + 10);
  EXPECT_GT(r.time, 0);
  // The straight-line distances of the pieces add up.
  EXPECT_GE(r.straightDistance, std::hypot(to.x - from.x, to.y - from.y) - 1.0);
  EXPECT_FALSE(g_roads.empty());
}

// A piece of more than 2,048 arcs keeps 2,048 steps (those before the
// destination) and the arrival step.
TEST(PlanInMap, APathOfMoreThan2048StepsIsCut) {
  HandMap h;
  h.tiles = {{0, 0, 30000, 1000}};
  for (int i = 0; i < 2500; ++i)
    h.roads.push_back({"Long Road",
                       {{10.0f * i, 500}, {10.0f * (i + 1), 500}},
                       {i + 1, i + 2}});
  h.modeKeys = {};
  RouteFixture f(routetest::MakeHandPackage(h).package);
  Leg leg;
  ASSERT_NE(f.Plan({0, 500}, {25000, 500}, 1, &leg), nullptr) << RoutePlan_Failure(f.engine());
  EXPECT_EQ(leg.result.stepCount, kPieceSteps + 1);
  EXPECT_FLOAT_EQ(leg.result.length, 10.0f * kPieceSteps);
  EXPECT_EQ(leg.result.points[leg.result.pointCount - 1].x, 25000.0f);
}

// A one-way ring drawn as one closed line, anticlockwise from node W at its
// west end by the south to node E and by the north back to W. Its south
// half is 404 units long, a step of 400 when lengths are whole tens, and
// its north half 400: the length alone would send a step from W to E round
// the north. Each node has two roads of its own leading away.
HandMap OneWayRingMap() {
  HandMap h;
  h.tiles = {{0, 0, 3000, 3000}};
  routetest::HandRoad ring{"Ring",
                           {{1000, 2000}, {1000, 1899}, {1202, 1899}, {1202, 2000}, {1202, 2099},
                            {1000, 2099}, {1000, 2000}},
                           {2, 0, 0, 3, 0, 0, 2},
                           true};
  h.roads = {ring,
             {"West Rd", {{0, 2000}, {1000, 2000}}, {1, 2}},
             {"South-West Rd", {{1000, 2000}, {500, 1000}}, {2, 4}},
             {"East Rd", {{1202, 2000}, {2200, 2000}}, {3, 5}},
             {"North-East Rd", {{1202, 2000}, {1700, 2900}}, {3, 6}}};
  h.modeKeys = {};
  return h;
}

struct RingCase {
  const char* name;
  MapPointF from, to;
  float ringUnits;  // the length driven round the ring
};

class RoundAOneWayRing : public ::testing::TestWithParam<RingCase> {};

TEST_P(RoundAOneWayRing, TheRoutesPointsGoRoundTheWayItIsDriven) {
  const RingCase& c = GetParam();
  static const routetest::HandPackage hand = routetest::MakeHandPackage(OneWayRingMap());
  RouteFixture f(hand.package);
  Leg leg;
  ASSERT_NE(f.Plan(c.from, c.to, 1, &leg), nullptr) << RoutePlan_Failure(f.engine());
  const RouteResult& r = leg.result;
  const MapPointF centre{1101, 1999};
  double driven = 0;
  int ringSteps = 0;
  for (int32_t j = 0; j + 1 < r.stepCount; ++j) {
    if (std::strcmp(r.steps[j].roadName, "Ring") != 0) continue;
    ++ringSteps;
    // The step's points and the first of the next step: their length is
    // the step's, and they turn about the centre anticlockwise only.
    double along = 0;
    for (int32_t i = r.steps[j].firstPoint; i < r.steps[j + 1].firstPoint; ++i) {
      const MapPointF p = r.points[i], q = r.points[i + 1];
      along += std::hypot(q.x - p.x, q.y - p.y);
      const double sweep = (p.x - centre.x) * (q.y - centre.y) - (p.y - centre.y) * (q.x - centre.x);
      EXPECT_GE(sweep, 0) << "step " << j << " point " << i;
    }
    EXPECT_NEAR(along, r.steps[j].length, 5.0) << "step " << j;
    driven += along;
  }
  EXPECT_GT(ringSteps, 0);
  EXPECT_NEAR(driven, c.ringUnits, 0.5);
  EXPECT_NEAR(r.length, routetest::PolylineUnits(r), 5.0 * r.stepCount);
}

INSTANTIATE_TEST_SUITE_P(
    Arms, RoundAOneWayRing,
    ::testing::Values(RingCase{"FromWestToEast", {500, 2000}, {1700, 2000}, 404},
                      RingCase{"FromSouthWestToNorthEast", {750, 1500}, {1451, 2450}, 404},
                      RingCase{"FromWestToNorthEast", {500, 2000}, {1451, 2450}, 404},
                      RingCase{"FromEastToWest", {1700, 2000}, {500, 2000}, 400},
                      RingCase{"FromNorthEastToSouthWest", {1451, 2450}, {750, 1500}, 400}),
    [](const ::testing::TestParamInfo<RingCase>& i) { return std::string(i.param.name); });

// Ends on every stretch of the ring, 5 units outside it, with their distance
// round it from W (the ring is 804 long, E at 404). The last lies between
// the last corner and the point where the line closes at W.
struct RingStretch {
  const char* name;
  MapPointF at;
  float fromW;
};
constexpr float kRingUnits = 804, kRingE = 404;
constexpr RingStretch kStretches[] = {
    {"WestSouth", {995, 1950}, 50},   {"South", {1100, 1894}, 201},
    {"EastSouth", {1207, 1950}, 354}, {"EastNorth", {1207, 2050}, 454},
    {"North", {1101, 2104}, 604},     {"WestNorth", {995, 2050}, 754}};

// Each stretch as a start to West Rd and East Rd and as a destination from
// them: the route goes on round the way the ring is driven, however far.
std::vector<RingCase> StretchCases() {
  static std::vector<std::string> names;
  std::vector<RingCase> cases;
  const MapPointF west{500, 2000}, east{1700, 2000};
  auto add = [&](std::string name, MapPointF from, MapPointF to, float units) {
    names.push_back(std::move(name));
    cases.push_back({nullptr, from, to, std::fmod(units + kRingUnits, kRingUnits)});
  };
  for (const RingStretch& s : kStretches) {
    add(std::string("From") + s.name + "ToWest", s.at, west, kRingUnits - s.fromW);
    add(std::string("From") + s.name + "ToEast", s.at, east, kRingE - s.fromW);
    add(std::string("FromWestTo") + s.name, west, s.at, s.fromW);
    add(std::string("FromEastTo") + s.name, east, s.at, s.fromW - kRingE);
  }
  for (size_t i = 0; i < cases.size(); ++i) cases[i].name = names[i].c_str();
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, RoundAOneWayRing, ::testing::ValuesIn(StretchCases()),
    [](const ::testing::TestParamInfo<RingCase>& i) { return std::string(i.param.name); });

}  // namespace
