// The demo city's two region maps as the navigator and the route command
// meet them: a route planned from the west map into the east one crosses
// the border on one unbroken line, and a car driven across the border is
// followed fix by fix and takes the region map with it (the events in the
// navigator's order, the road names cleared by the switch).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "core/base_api.h"
#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/route/road_match.h"
#include "core/nav/nav_busy.h"
#include "core/nav/nav_services.h"
#include "core/nav/region_maps.h"
#include "kit/path_pair.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/map_model.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/demo_city.h"
#include "tools/route/route_planner.h"

namespace {

constexpr char kWest[] = "00000002";
constexpr char kEast[] = "00000003";

class DemoRegions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new test::DeviceRoot;
    std::filesystem::create_directories(root_->Host("Demo"));
    mapmake::DemoCityReport report;
    tools::SaveMapPackage(mapmake::DemoCityPackage({}, &report), root_->Host("Demo/ROAVEL_MAP_A_2.PKG"));
    // The same city, each map also drawing 400 m of its neighbour.
    mapmake::DemoCityOptions margin;
    margin.borderMargin = 400;
    margin_ = new tools::MapPackage(mapmake::DemoCityPackage(margin, &report));
    std::filesystem::create_directories(root_->Host("DemoMargin"));
    tools::SaveMapPackage(*margin_, root_->Host("DemoMargin/ROAVEL_MAP_A_2.PKG"));
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
    delete margin_;
    margin_ = nullptr;
  }
  static inline test::DeviceRoot* root_ = nullptr;
  static inline tools::MapPackage* margin_ = nullptr;
};

// From the west map into the east one: one route, its line unbroken where
// it crosses the border, as long as the roads make it.
TEST_F(DemoRegions, ARouteCrossesTheBorderBetweenTheTwoMaps) {
  routeplan::RoutePlanner planner(root_->Host("Demo"));
  const routeplan::LonLat from{112.285, 30.002}, to{112.315, 30.004};
  ASSERT_EQ(planner.MapAt(from), kWest);
  ASSERT_EQ(planner.MapAt(to), kEast);
  const struct {
    int32_t type;
  } cases[] = {{1}, {2}};
  for (const auto& c : cases) {
    const routeplan::Route r = planner.Plan({from, to}, c.type);
    ASSERT_TRUE(r.found) << r.failure << " (type " << c.type << ")";
    ASSERT_GE(r.points.size(), 2u);
    EXPECT_GE(planner.CrossMapCounts().legs, 2) << "planned across the maps";
    // About the straight line between the route's ends (2.9 km; lengths
    // count in whole 10 m), the lattice's detours short.
    const routeplan::LonLat a = r.points.front(), b = r.points.back();
    const double straight = std::hypot((b.lon - a.lon) * 96400.0, (b.lat - a.lat) * 111200.0);
    EXPECT_GE(r.metres, straight * 0.98);
    EXPECT_LE(r.metres, straight * 1.5);
    EXPECT_NEAR(r.points.front().lon, from.lon, 0.003);
    EXPECT_NEAR(r.points.back().lon, to.lon, 0.003);
    // One unbroken line: no jump between two points, across the border too.
    int crossings = 0;
    double along = 0;
    for (size_t i = 1; i < r.points.size(); ++i) {
      const double dx = (r.points[i].lon - r.points[i - 1].lon) * 96400.0;
      const double dy = (r.points[i].lat - r.points[i - 1].lat) * 111200.0;
      along += std::hypot(dx, dy);
      EXPECT_LT(std::hypot(dx, dy), 600.0) << "point " << i;
      crossings += (r.points[i - 1].lon < mapmake::kDemoCentreLon) != (r.points[i].lon < mapmake::kDemoCentreLon);
    }
    EXPECT_GE(crossings, 1);
    EXPECT_NEAR(r.metres, along, along * 0.02) << "the length is the line's";
  }
}

// The two avenues, 人民大道 running east and 中山大道 running north, cross
// at the city's centre, a junction on the border itself: each map joins
// there the pieces of both it holds, so that a route from any arm of the
// junction to any other passes through it, 200 m to the junction and 200 m
// on, whichever map each end lies in. Before, the west map's pieces ended
// there unjoined while the maps' crossing took every road end at the point
// for one place: a route was costed through the junction and then drawn
// round the blocks from the other road's end.
TEST_F(DemoRegions, EveryTurnAtTheJunctionOnTheBorderPassesThroughIt) {
  routeplan::RoutePlanner planner(root_->Host("Demo"));
  const struct Arm {
    const char* road;
    float x, y;  // map units, 200 m from the junction along the road
  } arms[] = {{"人民大道 west", 11800.0f, 5989.6f},
              {"人民大道 east", 12200.0f, 6010.4f},
              {"中山大道 south", 11983.4f, 5800.0f},
              {"中山大道 north", 12016.6f, 6200.0f}};
  const float border = static_cast<float>(mapmake::kDemoBorderX);
  for (int32_t type : {1, 2})
    for (const Arm& a : arms)
      for (const Arm& b : arms) {
        if (&a == &b) continue;
        SCOPED_TRACE(std::string(a.road) + " -> " + b.road + ", type " + std::to_string(type));
        const routeplan::Route r = planner.PlanInUnits(a.x < border ? kWest : kEast, a.x, a.y, b.x, b.y, type,
                                                       b.x < border ? kWest : kEast);
        ASSERT_TRUE(r.found) << r.failure;
        EXPECT_NEAR(r.metres, 400, 30);
      }
}

// A margin's copies are drawn only: the west map holds the east map's roads
// near the border, each marked drawn only (so route ends and road matching
// pass it), and none of its own roads is marked.
TEST_F(DemoRegions, AMarginsCopiedRoadsAreMarkedDrawnOnly) {
  ASSERT_NE(margin_, nullptr);
  const tools::RegionMap* west = nullptr;
  for (const tools::RegionMap& m : margin_->maps)
    if (m.name == kWest) west = &m;
  ASSERT_NE(west, nullptr);
  const float border = static_cast<float>(mapmake::kDemoBorderX);
  int64_t copies = 0, own = 0;
  for (int tile = 0; tile < west->tileCount(); ++tile)
    for (int layer = 0; layer < 50; ++layer)
      for (const tools::MapFeature& f : west->Run(tools::FeatureKind::kRoad, tile, layer)) {
        bool east = true, westSide = true;
        for (const tools::MapPoint& p : f.points) {
          east = east && p.x > border;
          westSide = westSide && p.x < border;
        }
        const bool marked = (f.category[1] & tools::kRoadDrawnOnly) != 0;
        if (east) {
          EXPECT_TRUE(marked) << "a copy, layer " << layer;
        }
        if (westSide) {
          EXPECT_FALSE(marked) << "an own road, layer " << layer;
        }
        copies += east && marked;
        own += westSide;
      }
  EXPECT_GT(copies, 0) << "the east map's roads within the margin";
  EXPECT_GT(own, 100);
}

// Route ends near the border, within one map and across the two: a margin
// adds only copies drawn for the view, so an end never snaps to a copied
// road (from which no route leads) and every route is the one planned
// without the margin, of the same length and steps.
TEST_F(DemoRegions, AMarginChangesNeitherTheRouteEndsNorTheRoutes) {
  // Longitudes by metres from the border (west negative); 96,400 m a
  // degree of longitude here.
  auto nearBorder = [](double metres, double lat) {
    return routeplan::LonLat{mapmake::kDemoCentreLon + metres / 96400.0, lat};
  };
  const struct Case {
    const char* what;
    routeplan::LonLat from, to;
  } cases[] = {
      {"west, to 5 m before the border", {112.285, 30.002}, nearBorder(-5, 30.0003)},
      {"west, from 48 m before the border", nearBorder(-48, 30.004), {112.290, 29.996}},
      {"west, along the border", nearBorder(-120, 29.995), nearBorder(-20, 30.006)},
      {"east, from 6 m past the border", nearBorder(6, 30.001), {112.310, 29.995}},
      {"east, to 48 m past the border", {112.315, 30.004}, nearBorder(48, 29.998)},
      {"across, 116 m either side", nearBorder(-116, 30.003), nearBorder(116, 29.997)},
      {"across, to 5 m past the border", {112.285, 30.002}, nearBorder(5, 30.0025)},
      {"across, 10 m either side", nearBorder(10, 30.005), nearBorder(-10, 29.995)},
  };
  // And a car near the border, in the west map with only its roads loaded
  // (as the planning left it), is matched to the same road at the same
  // foot point, never to a copied one.
  const float border = static_cast<float>(mapmake::kDemoBorderX);
  const float centreY = static_cast<float>(mapmake::kDemoCentreY);
  const float offsets[] = {-60, -20, -5, 5, 20, 60};
  struct Matched {
    bool found;
    kit::ObjId road;
    float footX, footY;
  };
  std::vector<Matched> matched[2];
  auto planAll = [&](const char* folder, std::vector<Matched>* matches) {
    routeplan::RoutePlanner planner(root_->Host(folder));
    std::vector<routeplan::Route> routes;
    for (const Case& c : cases) routes.push_back(planner.Plan({c.from, c.to}, 2));
    planner.Plan({cases[0].from, cases[0].to}, 2);
    MapHandle west = planner.LastMap();
    MapContext* context = MapHandle_Context(west);
    if (!context) return routes;
    for (float dy : {0.0f, 30.0f, -45.0f})
      for (float dx : offsets) {
        const RoadMatch* m = Match_FindInMap(context->engine, west, border + dx, centreY + dy, 100,
                                             40, 1.5708f, nullptr);
        Matched out{m != nullptr, {}, 0, 0};
        if (m) out = {true, *m->cursor.feature.id, m->footX, m->footY};
        matches->push_back(out);
      }
    return routes;
  };
  const std::vector<routeplan::Route> plain = planAll("Demo", &matched[0]);
  const std::vector<routeplan::Route> margin = planAll("DemoMargin", &matched[1]);
  ASSERT_EQ(matched[0].size(), 3 * std::size(offsets));
  ASSERT_EQ(matched[1].size(), matched[0].size());
  int found = 0;
  for (size_t i = 0; i < matched[0].size(); ++i) {
    const Matched &a = matched[0][i], &b = matched[1][i];
    EXPECT_EQ(b.found, a.found) << "fix " << i;
    if (!a.found || !b.found) continue;
    ++found;
    EXPECT_TRUE(b.road == a.road) << "fix " << i;
    EXPECT_EQ(b.footX, a.footX) << "fix " << i;
    EXPECT_EQ(b.footY, a.footY) << "fix " << i;
    EXPECT_LE(b.footX, border) << "fix " << i << ": the west map's own road";
  }
  EXPECT_GE(found, 12);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_TRUE(plain[i].found) << plain[i].failure;
    EXPECT_TRUE(margin[i].found) << margin[i].failure;
    if (!plain[i].found || !margin[i].found) continue;
    EXPECT_EQ(margin[i].metres, plain[i].metres);
    EXPECT_EQ(margin[i].steps.size(), plain[i].steps.size());
    EXPECT_EQ(margin[i].networkSteps, plain[i].networkSteps);
    ASSERT_FALSE(margin[i].points.empty());
    EXPECT_NEAR(margin[i].points.front().lon, plain[i].points.front().lon, 1e-7);
    EXPECT_NEAR(margin[i].points.back().lon, plain[i].points.back().lon, 1e-7);
  }
}

// The navigator as the shell drives it: the core loaded, the catalogue read,
// the cross-map data prepared, the west map current; then fixes.
class Navigator {
 public:
  explicit Navigator(const test::DeviceRoot& root) : root_(root) {
    record_ = BaseApi_Load();
    if (!record_) return;
    BaseApiTable* api = record_->api;
    api->MapEngine_SetDataDir(record_->engine, "\\Demo\\");
    record_->shared->draw->backWidth = 64;
    record_->shared->draw->backHeight = 48;
    api->MapEngine_Start(record_->engine);
    MapCatalog* c = record_->shared->catalog;
    std::strcpy(c->installDir, "\\Demo\\");
    std::strcpy(c->mapDir, "\\Demo\\");
    nav()->route->eventFn = OnEvent;
    nav()->route->eventPair = {5003, this};
  }
  ~Navigator() {
    if (record_) BaseApi_Exit();
  }
  BaseApiRecord* record() const { return record_; }
  NavContext* nav() const { return record_->nav; }
  BaseApiTable* api() const { return record_->api; }
  MapCatalog* catalog() const { return record_->shared->catalog; }
  int32_t IndexOf(const char* name) const {
    for (int32_t i = 0; i < MapCatalog_Count(catalog()); ++i)
      if (std::strncmp(catalog()->entries[i].name, name, sizeof catalog()->entries[i].name) == 0) return i;
    return -1;
  }
  std::string CurrentName() const {
    const MapContext* m = MapHandle_Context(catalog()->currentMap);
    return m ? std::string(catalog()->entries[m->catalogIndex].name) : std::string();
  }
  // A valid fix at a point of the current map (map units), heading east.
  void Fix(float x, float y) {
    GpsRecord* gps = nav()->gps;
    float lon = 0, lat = 0;
    ASSERT_EQ(api()->Map_MapToLonLat(catalog()->currentMap, x, y, &lon, &lat), 1);
    gps->status = 'A';
    gps->lon = gps->carLon = lon;
    gps->lat = gps->carLat = lat;
    gps->speed = 40;
    gps->course = 1.5708f;
    gps->satellitesUsed = 8;
    api()->Nav_FollowGps(nav());
  }
  std::vector<int32_t> Codes() {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<int32_t> out = codes_;
    codes_.clear();
    return out;
  }

 private:
  static intptr_t OnEvent(CallbackPair* pair, int32_t code, intptr_t, intptr_t) {
    auto* self = static_cast<Navigator*>(pair->context);
    std::lock_guard<std::mutex> g(self->lock_);
    self->codes_.push_back(code);
    return 0;
  }
  const test::DeviceRoot& root_;
  BaseApiRecord* record_ = nullptr;
  std::mutex lock_;
  std::vector<int32_t> codes_;
};

TEST_F(DemoRegions, ACarDrivenAcrossTheBorderTakesTheRegionMapWithIt) {
  Platform_UseVirtualClock(TRUE);  // a reload that has to wait does so in virtual time
  {
    Navigator n(*root_);
    ASSERT_NE(n.record(), nullptr);
    const NavServices* s = NavServices_Get();
    ASSERT_NE(s->regionCatalogLoad, nullptr) << "the composition root installs the region maps";
    ASSERT_NE(s->regionSwitch, nullptr);
    ASSERT_NE(s->regionFindByPoint, nullptr);
    ASSERT_NE(s->regionFollowCar, nullptr);
    ASSERT_NE(n.api()->Nav_FollowGps, nullptr) << "slot 67";
    ASSERT_NE(n.api()->Api_MapIndexAt, nullptr) << "slot 19";
    ASSERT_EQ(s->regionCatalogLoad(n.nav(), 0), 1);
    const int32_t west = n.IndexOf(kWest), east = n.IndexOf(kEast);
    ASSERT_GE(west, 0);
    ASSERT_GE(east, 0);
    ASSERT_EQ(s->costDataPrepare(n.nav(), 2), 1);
    ASSERT_EQ(s->neighbourTablePrepare(n.nav()), 1);
    n.catalog()->currentIndex = west;
    n.api()->Region_Reload(n.nav());  // slot 20
    ASSERT_EQ(n.CurrentName(), kWest);
    ASSERT_NE(n.nav()->view->mainView, nullptr);
    EXPECT_EQ(n.Codes(), std::vector<int32_t>{NAVEV_REGION_SWITCHED});
    NavViewState* v = n.nav()->view;
    v->visibleWidthUnits = 600;  // a street-level view, narrower than either map
    const float border = static_cast<float>(mapmake::kDemoBorderX);
    const float y = static_cast<float>(mapmake::kDemoCentreY);

    // Not following: a fix near the border opens the east map ahead.
    n.nav()->settings->followFlag = 0;
    v->centreX = border - 200;
    v->centreY = y;
    n.Fix(border - 200, y);
    const MapContext* ahead = MapHandle_Context(static_cast<MapHandle>(n.nav()->route->planDestMap));
    ASSERT_NE(ahead, nullptr) << "the neighbour across the border is opened ahead";
    EXPECT_EQ(ahead->catalogIndex, east);
    EXPECT_EQ(n.CurrentName(), kWest);
    EXPECT_TRUE(n.Codes().empty()) << "without following a fix posts nothing";

    // Following: each fix, without a route, matches the roads (event 19)
    // and moves the car and the view (event 11).
    const std::vector<int32_t> followed{NAVEV_GUIDE_REFRESH, NAVEV_POSITION};
    n.nav()->settings->followFlag = 1;
    kit::PathPair_Set(n.record()->engine->namePair, "West Road", "Border Street");
    n.Fix(border - 150, y);
    EXPECT_EQ(n.Codes(), followed);
    EXPECT_NEAR(v->carPoint.x, border - 150, 0.5f);
    EXPECT_NEAR(v->centreX, border - 150, 0.5f) << "the view follows the car";
    EXPECT_EQ(n.api()->Api_MapIndexAt(n.nav(), v->centreLon, v->centreLat), west);
    n.Fix(border + 150, y);
    EXPECT_EQ(n.Codes(), followed);
    EXPECT_NEAR(v->centreX, border + 150, 0.5f);
    EXPECT_EQ(n.CurrentName(), kWest) << "the fix alone switches nothing";

    // The shell asks for the map under the view's centre and reloads it.
    const int32_t at = n.api()->Api_MapIndexAt(n.nav(), v->centreLon, v->centreLat);
    ASSERT_EQ(at, east);
    n.catalog()->currentIndex = at;
    n.api()->Region_Reload(n.nav());
    EXPECT_EQ(n.Codes(), std::vector<int32_t>{NAVEV_REGION_SWITCHED}) << "switched, no failure";
    EXPECT_EQ(n.CurrentName(), kEast);
    ASSERT_NE(v->mainView, nullptr);
    EXPECT_EQ(n.nav()->busy, -kNavBusyRegionMap) << "the word given back";
    char current[kit::kPathPairText] = "x", next[kit::kPathPairText] = "x";
    kit::PathPair_Get(n.record()->engine->namePair, current, next);
    EXPECT_STREQ(current, "") << "the road names go with the old map";
    EXPECT_STREQ(next, "");

    // The next fix is followed in the east map.
    v->visibleWidthUnits = 600;
    n.Fix(border + 200, y);
    EXPECT_EQ(n.Codes(), followed);
    EXPECT_NEAR(v->carPoint.x, border + 200, 0.5f);
    EXPECT_EQ(n.api()->Api_MapIndexAt(n.nav(), v->centreLon, v->centreLat), east);
  }
  Platform_UseRealClock();
}

}  // namespace
