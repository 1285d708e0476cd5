// Region maps: the catalogue read from GisBase (names copied bounded, the
// two kinds' counts within the catalogue), the switch of the current map
// with its events, the reload's bounded retries, the map at a position and
// the neighbour opened ahead of a border; indexes from data checked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/nav/nav_busy.h"
#include "core/nav/region_maps.h"
#include "core/nav/route_calc.h"
#include "core/nav/route_edit.h"
#include "core/route/cross_map.h"
#include "core/route/route_engine.h"
#include "core/view/map_view.h"
#include "core/map/map_geo.h"
#include "platform/platform.h"
#include "tests/core/nav/nav_test_support.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/region_city.h"

namespace {

const tools::RegionCity& City() {
  static const tools::RegionCity city = [] {
    tools::RegionCityOptions o;
    o.columns = 12;
    o.rows = 12;
    return tools::MakeRegionCity(o);
  }();
  return city;
}

// A navigator over the lattice city cut into four maps, its catalogue read.
class RegionNavigator : public navtest::Navigator {
 public:
  explicit RegionNavigator(const std::string& packageBytes = tools::MapPackageBytes(City().package)) {
    test::WriteHostFile(Host(tools::kMapPackageFile), packageBytes);
    MapCatalog* c = engine()->catalog;
    std::strcpy(c->mapDir, "\\");
    MapEngine_SetDataDir(engine(), "\\");
    if (!engine()->routeEngine) RouteEngine_Create("\\", engine());
    MapEngine_CreateGeodesy(engine());
    engine()->draw->backWidth = 64;
    engine()->draw->backHeight = 48;
  }
  int32_t Load() { return RegionCatalog_Load(nav(), 0); }
  std::vector<int32_t> Codes() {
    std::vector<int32_t> codes;
    for (const navtest::Event& e : Events()) codes.push_back(e.code);
    return codes;
  }
};

TEST(RegionMaps, TheCatalogueComesFromGisBase) {
  RegionNavigator n;
  ASSERT_EQ(n.Load(), 1);
  const MapCatalog* c = n.engine()->catalog;
  ASSERT_EQ(c->firstKindCount, 4);
  for (int i = 0; i < 4; ++i) {
    const tools::RegionMap& m = City().package.maps[i];
    EXPECT_STREQ(c->entries[i].name, m.name.c_str());
    EXPECT_EQ(c->entries[i].extent, m.extent);
    EXPECT_EQ(c->entries[i].box[0], m.box.minX);
    EXPECT_EQ(c->entries[i].box[3], m.box.maxY);
  }
  EXPECT_EQ(RegionCatalog_Load(n.nav(), 2), 0) << "no third kind";
  EXPECT_EQ(RegionCatalog_Entry(c, 4), nullptr);
  EXPECT_EQ(RegionCatalog_Entry(c, -1), nullptr);
}

// A name that fills its 12 bytes is copied as 11 characters and a
// terminator; the second kind never passes the catalogue's room.
TEST(RegionMaps, NamesAreCopiedBoundedAndCountsClamped) {
  tools::MapPackage p = City().package;
  std::string base = tools::GisBaseBytes(p.maps);
  std::memset(base.data() + 84, 'N', 12);
  tools::MemberOverrides o{{"GisBase", base}};
  RegionNavigator n(tools::MapPackageBytes(p, o));
  ASSERT_EQ(n.Load(), 1);
  const MapCatalog* c = n.engine()->catalog;
  EXPECT_EQ(std::string(c->entries[0].name), "NNNNNNNNNNN");
  // The second kind after 3,071 entries of the first: two fit.
  MapCatalog* w = n.engine()->catalog;
  w->firstKindCount = kCatalogEntries - 2;
  std::strcpy(w->baseDir, "\\");
  std::filesystem::create_directories(n.Host("map"));
  test::WriteHostFile(n.Host("map/" + std::string(tools::kMapPackageFile)), tools::MapPackageBytes(City().package));
  ASSERT_EQ(RegionCatalog_Load(n.nav(), 1), 1);
  EXPECT_EQ(w->secondKindCount, 2);
  EXPECT_EQ(MapCatalog_Count(w), kCatalogEntries);
  EXPECT_STREQ(w->entries[kCatalogEntries - 1].name, "00000003");
}

TEST(RegionMaps, MatchDistanceByExtent) {
  const struct {
    int32_t extent;
    float distance;
  } cases[] = {{0, 40}, {9999, 40}, {10000, 60}, {25000, 60}, {25001, 100}, {30000, 100},
               {30001, 180}, {49999, 180}, {50000, 800}};
  for (const auto& c : cases) EXPECT_EQ(Region_MatchDistance(c.extent), c.distance) << c.extent;
}

TEST(RegionMaps, SwitchingOpensTheMapOfTheCurrentIndex) {
  RegionNavigator n;
  ASSERT_EQ(n.Load(), 1);
  MapCatalog* c = n.engine()->catalog;
  c->currentIndex = 1;
  ASSERT_EQ(Region_Switch(n.nav()), 1);
  ASSERT_NE(MapHandle_Context(c->currentMap), nullptr);
  EXPECT_EQ(MapHandle_Context(c->currentMap)->catalogIndex, 1);
  EXPECT_EQ(n.Codes(), std::vector<int32_t>{kNavEventRegionSwitched});
  EXPECT_EQ(n.nav()->route->matchDistance, 60.0f) << "extent 10,000";
  EXPECT_NE(n.nav()->view->mainView, nullptr);
  n.ClearEvents();
  EXPECT_EQ(Region_Switch(n.nav()), 0) << "the map already open";
  EXPECT_TRUE(n.Codes().empty());
  // An index no entry has: nothing happens, the open map stays current.
  c->currentIndex = 77;
  EXPECT_EQ(Region_Switch(n.nav()), 0);
  EXPECT_EQ(c->currentIndex, 1);
  EXPECT_NE(MapHandle_Context(c->currentMap), nullptr);
}

// The view state points at the main view's own perspective switch, which
// takes the 2D/3D mode the shell chose; a later switch of the mode through
// the pointer reaches the view; a map that does not open leaves no pointer.
TEST(RegionMaps, TheViewStatePointsAtTheMainViewsPerspectiveSwitch) {
  RegionNavigator n;
  ASSERT_EQ(n.Load(), 1);
  MapCatalog* c = n.engine()->catalog;
  NavViewState* view = n.nav()->view;
  view->perspective = nullptr;
  view->perspectiveValue = 1;
  c->currentIndex = 1;
  ASSERT_EQ(Region_Switch(n.nav()), 1);
  ASSERT_NE(view->mainView, nullptr);
  EXPECT_EQ(view->perspective, MapView_GetPerspective(view->mainView));
  EXPECT_EQ(view->mainView->requested.perspective, 1) << "the mode chosen before the map opened";
  *view->perspective = 0;
  EXPECT_EQ(view->mainView->requested.perspective, 0);
  // The next map keeps the view and the shell's mode.
  view->perspectiveValue = 1;
  c->currentIndex = 0;
  ASSERT_EQ(Region_Switch(n.nav()), 1);
  EXPECT_EQ(view->perspective, MapView_GetPerspective(view->mainView));
  EXPECT_EQ(view->mainView->requested.perspective, 1);
}

// A map that does not open: the main view goes and event 3 follows event 1;
// the reload retries a bounded number of times and gives its word back.
TEST(RegionMaps, AMapThatDoesNotOpenEndsTheReloadWithEvent3) {
  // Map 2's record has a box that is not a number: the map cannot be opened.
  std::string base = tools::GisBaseBytes(City().package.maps);
  const float nan = std::nanf("");
  std::memcpy(base.data() + 2 * 216 + 184, &nan, 4);
  tools::MemberOverrides unusable{{"GisBase", base}};
  RegionNavigator n(tools::MapPackageBytes(City().package, unusable));
  ASSERT_EQ(n.Load(), 1);
  MapCatalog* c = n.engine()->catalog;
  c->currentIndex = 0;
  ASSERT_EQ(Region_Switch(n.nav()), 1);
  n.ClearEvents();
  Platform_UseVirtualClock(TRUE);
  c->currentIndex = 2;
  EXPECT_EQ(Region_ReloadMap(n.nav()), 1) << "the switch ran, and failed to open";
  std::vector<int32_t> codes = n.Codes();
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[0], kNavEventRegionSwitched);
  EXPECT_EQ(codes[1], kNavEventRegionFailed);
  EXPECT_EQ(n.nav()->view->mainView, nullptr);
  EXPECT_EQ(n.nav()->view->perspective, nullptr) << "no switch of a view that is gone";
  EXPECT_EQ(n.nav()->busy, -kNavBusyRegionMap) << "the word is given back";
  // Nothing can be switched to at all: the retries end, event 3, the word back.
  n.ClearEvents();
  auto* rs = static_cast<RegionSwitch*>(n.nav()->regionSwitch);
  rs->switching = 1;  // a switch that never ends
  c->currentIndex = 3;
  const DWORD before = GetTickCount();
  EXPECT_EQ(Region_ReloadMap(n.nav()), 0);
  EXPECT_EQ(GetTickCount() - before, (kRegionReloadTries - 1) * kRegionReloadPollMs);
  EXPECT_EQ(n.Codes(), std::vector<int32_t>{kNavEventRegionFailed});
  EXPECT_EQ(n.nav()->busy, -kNavBusyRegionMap);
  rs->switching = 0;
  Platform_UseRealClock();
}

// The map at a position, through the lookup by position; and the map
// across the nearest border opened ahead.
TEST(RegionMaps, TheMapAtAPositionAndTheNeighbourAhead) {
  RegionNavigator n;
  ASSERT_EQ(n.Load(), 1);
  MapCatalog* c = n.engine()->catalog;
  c->currentIndex = 0;
  ASSERT_EQ(Region_Switch(n.nav()), 1);
  MapContext* map = MapHandle_Context(c->currentMap);
  ASSERT_NE(map, nullptr);
  auto lonLat = [&](tools::MapPoint p) {
    kit::PointF out{};
    Geo_MapToLonLat(&out, map, p.x, p.y);
    return std::pair{out.x, out.y};
  };
  const tools::MapBox& b3 = City().package.maps[3].box;
  auto [lon, lat] = lonLat({(b3.minX + b3.maxX) / 2, (b3.minY + b3.maxY) / 2});
  EXPECT_EQ(Region_FindByPoint(n.nav(), lon, lat), -1) << "the cross-map data is not ready";
  ASSERT_EQ(CrossMap_PrepareCosts(n.engine(), 2), 1);
  ASSERT_EQ(CrossMap_PrepareNeighbours(n.engine()), 1);
  n.nav()->view->visibleWidthUnits = 100;
  EXPECT_EQ(Region_FindByPoint(n.nav(), lon, lat), 3);
  // Setting a destination asks with the navigator's word held: the answer
  // comes at once, not after the word's wait runs out.
  Platform_UseVirtualClock(TRUE);
  ASSERT_TRUE(NavBusy_TryEnter(n.nav(), kNavBusySetDestination));
  const DWORD before = GetTickCount();
  EXPECT_EQ(Region_MapIndexAt(n.nav(), lon, lat), 3);
  EXPECT_EQ(GetTickCount(), before) << "no wait for a word the caller holds";
  EXPECT_EQ(Region_FindByPoint(n.nav(), lon, lat), -1) << "slot 19 waits for the word and gives up";
  NavBusy_Leave(n.nav(), kNavBusySetDestination);
  Platform_UseRealClock();
  n.nav()->view->visibleWidthUnits = 1e6f;
  EXPECT_EQ(Region_FindByPoint(n.nav(), lon, lat), -1) << "the view shows more than the map";
  const tools::MapBox& b0 = City().package.maps[0].box;
  MapHandle ahead = Region_AutoSelect(n.nav(), b0.maxX - 30, (b0.minY + b0.maxY) / 2, kLookAheadMetres);
  ASSERT_NE(MapHandle_Context(ahead), nullptr);
  EXPECT_EQ(MapHandle_Context(ahead)->catalogIndex, 1);
  EXPECT_EQ(n.nav()->route->planDestMap, ahead);
  EXPECT_EQ(n.nav()->route->planStartMap, c->currentMap);
  EXPECT_EQ(Region_AutoSelect(n.nav(), b0.maxX - 30, (b0.minY + b0.maxY) / 2, kLookAheadMetres), nullptr)
      << "already open as the destination";
  EXPECT_EQ(Region_CloseMap(n.nav(), ahead), 1);
  EXPECT_EQ(n.nav()->route->planDestMap, nullptr);
}

// The navigator of the four maps with the current map `index` open and the
// cross-map data prepared; the leg planner finds no route (the tests look
// at the maps chosen, not at routes).
class PlanningNavigator : public RegionNavigator {
 public:
  explicit PlanningNavigator(int32_t index = 0) {
    if (Load() != 1) return;
    engine()->catalog->currentIndex = index;
    Region_Switch(nav());
    prepared_ = MapHandle_Context(engine()->catalog->currentMap) && CrossMap_PrepareCosts(engine(), 2) == 1 &&
                CrossMap_PrepareNeighbours(engine()) == 1;
    engine()->routeEngine->planner = [](MapEngine*, int32_t, const RouteStartMatch*, MapView*,
                                        const RoutePlanRequest*) -> RouteResult* { return nullptr; };
  }
  bool prepared() const { return prepared_; }
  // The middle of map i in degrees.
  std::pair<float, float> Middle(int i) {
    const tools::MapBox& b = City().package.maps[static_cast<size_t>(i)].box;
    kit::PointF out{};
    Geo_MapToLonLat(&out, MapHandle_Context(engine()->catalog->currentMap), (b.minX + b.maxX) / 2,
                    (b.minY + b.maxY) / 2);
    return {out.x, out.y};
  }
  // The names of the maps the engine has open.
  std::set<std::string> Open() {
    std::set<std::string> names;
    for (int i = 0; i < kMapSlots; ++i)
      if (const MapContext* m = MapHandle_Context(&engine()->maps[i])) names.insert(std::string(MapContext_Name(m)));
    return names;
  }
  MapHandle OpenMap(int i) {
    return MapEngine_LoadMap(engine(), 0, Name(i).c_str(), "sa", 0);
  }
  static std::string Name(int i) { return City().package.maps[static_cast<size_t>(i)].name; }
  static int32_t IndexOf(void* handle) {
    const MapContext* m = MapHandle_Context(static_cast<MapHandle>(handle));
    return m ? m->catalogIndex : -1;
  }

 private:
  bool prepared_ = false;
};

// A start or destination picked from a view zoomed out over more than the
// current map may lie in another region map: its map is found whatever the
// view shows (the view's own lookup answers nothing then), so the route is
// planned between the right maps, not as if it lay in the current one.
// Before the worker has read the cross-map cost data no route across maps
// can be planned: the point is taken for the current map's.
TEST(RoutePointMaps, AStartOrDestinationInAnotherMapIsFoundFromAZoomedOutView) {
  enum Op { kDestination, kStart, kDestinationFromTheCar };
  const struct {
    const char* what;
    Op op;
    int point;  // the map the point lies in
    int car;    // the map the car is in (planning from the car)
    bool costsRead;
    int32_t start, dest;  // the map indexes at planning afterwards
  } cases[] = {
      {"a destination in the fourth map", kDestination, 3, -1, true, 0, 3},
      {"a start in the third map", kStart, 2, -1, true, 2, 0},
      {"a destination planned from a car in the second map", kDestinationFromTheCar, 3, 1, true, 1, 3},
      {"a destination in the fourth map before the cost data is read", kDestination, 3, -1, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlanningNavigator n;
    ASSERT_TRUE(n.prepared());
    NavContext* nav = n.nav();
    if (!c.costsRead) n.engine()->crossMap->costsReady = 0;
    const RegionEntry& current = n.engine()->catalog->entries[0];
    nav->view->visibleWidthUnits = 2 * (current.box[2] - current.box[0] + current.box[3] - current.box[1]);
    auto [lon, lat] = n.Middle(c.point);
    ASSERT_EQ(Region_MapIndexAt(nav, lon, lat), -1) << "the view's lookup answers nothing";
    RouteRecord* r = nav->route;
    r->planStartMapIndex = r->planDestMapIndex = 0;
    switch (c.op) {
      case kDestination:
        EXPECT_EQ(RoutePt_SetDestination(nav, lon, lat, 0), 1);
        break;
      case kStart:
        EXPECT_EQ(RoutePt_SetStart(nav, lon, lat), 1);
        break;
      case kDestinationFromTheCar: {
        auto [carLon, carLat] = n.Middle(c.car);
        nav->gps->status = 'A';
        nav->car->carLon = carLon;
        nav->car->carLat = carLat;
        EXPECT_EQ(RoutePt_SetDestination(nav, lon, lat, 1), 1);
        break;
      }
    }
    EXPECT_EQ(r->planStartMapIndex, c.start);
    EXPECT_EQ(r->planDestMapIndex, c.dest);
  }
}

// Planning A to B and then C to D: the maps of the first route are closed,
// and those of the second are the route's handles.
TEST(SelectMaps, PlanningAnotherRouteClosesTheMapsTheOldOneLeft) {
  PlanningNavigator n(0);
  ASSERT_TRUE(n.prepared());
  RouteRecord* r = n.nav()->route;
  r->planStartMapIndex = 0;
  r->planDestMapIndex = 1;
  ASSERT_EQ(NavRoute_SelectMaps(n.nav()), 1);
  EXPECT_EQ(n.Open(), (std::set<std::string>{n.Name(0), n.Name(1)}));
  r->planStartMapIndex = 2;
  r->planDestMapIndex = 3;
  ASSERT_EQ(NavRoute_SelectMaps(n.nav()), 1);
  EXPECT_EQ(n.Open(), (std::set<std::string>{n.Name(2), n.Name(3)})) << "A and B closed";
  EXPECT_EQ(n.IndexOf(r->planStartMap), 2);
  EXPECT_EQ(n.IndexOf(r->planDestMap), 3);
}

// Each map the new route leaves is closed, whichever way it was held: the
// current map that is neither end, the old destination, the old start; an
// old start that is the new destination's map becomes the destination as
// it is, without a switch of the current map to it. An end that is not
// open is opened by switching the current map to it.
TEST(SelectMaps, TheMapsANewRouteLeavesAreClosedAndItsEndsKept) {
  const struct {
    const char* what;
    int current, oldStart, oldDest;
    int32_t currentAfter;  // the catalogue's current index afterwards
  } cases[] = {
      {"the view on the new start", 2, 0, 1, 3},
      {"the view on the new destination", 3, 0, 1, 2},
      {"the view on a map that is neither end", 0, 2, 3, 0},
      {"the old start is the new destination", 2, 3, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlanningNavigator n(c.current);
    ASSERT_TRUE(n.prepared());
    RouteRecord* r = n.nav()->route;
    r->planStartMap = n.OpenMap(c.oldStart);
    r->planDestMap = n.OpenMap(c.oldDest);
    ASSERT_EQ(n.IndexOf(r->planStartMap), c.oldStart);
    ASSERT_EQ(n.IndexOf(r->planDestMap), c.oldDest);
    r->planStartMapIndex = 2;
    r->planDestMapIndex = 3;
    ASSERT_EQ(NavRoute_SelectMaps(n.nav()), 1);
    EXPECT_EQ(n.Open(), (std::set<std::string>{n.Name(2), n.Name(3)}));
    EXPECT_EQ(n.IndexOf(r->planStartMap), 2);
    EXPECT_EQ(n.IndexOf(r->planDestMap), 3);
    EXPECT_EQ(n.engine()->catalog->currentIndex, c.currentAfter);
  }
}

// A route whose ends name a map the switch never makes current (the first
// opened map, such as the overview, or an index naming no map, as route
// points restored from the settings may) is planned in the current map, as
// the switch to that index keeps it: the current map is not closed as one
// the route leaves, and a new planning keeps it too.
TEST(SelectMaps, EndsTheSwitchDoesNotOpenArePlannedInTheCurrentMapAndItStaysOpen) {
  const struct {
    const char* what;
    int32_t end;  // the start's and the destination's index at planning
  } cases[] = {
      {"the first opened map", 3},
      {"no map of the catalogue", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlanningNavigator n(0);
    ASSERT_TRUE(n.prepared());
    RouteRecord* r = n.nav()->route;
    r->firstOpenedMap = n.OpenMap(3);
    r->firstOpenedMapIndex = 3;
    r->planStartMapIndex = r->planDestMapIndex = c.end;
    for (int planning = 0; planning < 2; ++planning) {
      SCOPED_TRACE(planning ? "planned again" : "planned");
      ASSERT_EQ(NavRoute_SelectMaps(n.nav()), 1);
      EXPECT_EQ(n.IndexOf(n.engine()->catalog->currentMap), 0) << "the current map stays open";
      EXPECT_EQ(n.IndexOf(r->planStartMap), 0);
      EXPECT_EQ(n.IndexOf(r->planDestMap), 0);
      EXPECT_EQ(n.Open(), (std::set<std::string>{n.Name(0), n.Name(3)}));
    }
  }
}

}  // namespace
