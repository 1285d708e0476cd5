// The region map follows the view centre across the demo city's border: two
// paints are withheld (-3) and the third switches and says "您已进入" and the
// map's name; at once while a panel page is open; a centre outside every map
// keeps the map; Set_RoavelMap_Center switches on the next paint; a zoom
// that re-selects the map says "您正在进入" and the name of the map it enters.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "panel/oprt_api.h"
#include "shell/context/map_base.h"
#include "shell/events/map_drag.h"
#include "shell/voice/voice.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"
#include "tools/mapmake/demo_city.h"
#include "windows/route_list/route_list_api.h"

namespace {

using namespace shelltest;

constexpr char kEnteredEast[] = "\xC4\xFA\xD2\xD1\xBD\xF8\xC8\xEB\xB6\xAB\xB3\xC7\xC7\xF8";  // 您已进入东城区
constexpr char kEnteredWest[] = "\xC4\xFA\xD2\xD1\xBD\xF8\xC8\xEB\xCE\xF7\xB3\xC7\xC7\xF8";  // 您已进入西城区
constexpr char kEnteringEast[] = "\xC4\xFA\xD5\xFD\xD4\xDA\xBD\xF8\xC8\xEB\xB6\xAB\xB3\xC7\xC7\xF8";  // 您正在进入东城区
constexpr int32_t kZoomInAtTheCentre = 104;
constexpr float kEastLon = 112.33f, kWestLon = 112.27f, kLat = 30.0f;

class RegionSwitch : public testing::Test {
 protected:
  void SetUp() override { Platform_UseQuietClock(1); }
  void TearDown() override { Platform_UseRealClock(); }
};

std::string Name(const MapCatalog* c) {
  const int32_t i = NavCore_Load(c->currentIndex);
  return i >= 0 ? std::string(c->entries[i].name, strnlen(c->entries[i].name, sizeof c->entries[i].name))
                : std::string();
}

// Zooms the main view in (through the worker) until it is narrower than a
// region map, where the map follows the view centre.
void ZoomIntoTheCity(StaticShell& s) {
  for (int i = 0; i < 3; ++i) {
    NavCore_ViewCommand(s.c, 4, 1, 0, 0);
    s.windows.RunFor(800);
  }
  ASSERT_LT(s.shared()->view->visibleWidthUnits, 12000.0f);
}

// Puts the view centre at a position (as a drag would leave it) and asks
// for a redraw.
void MoveCentre(StaticShell& s, float lon, float lat) {
  s.windows.Hold();  // the render thread reads the centre
  NavViewState* v = s.shared()->view;
  v->centreLon = lon;
  v->centreLat = lat;
  s.base()->api->Map_LonLatToMap(s.shared()->catalog->currentMap, &v->centreX, &v->centreY, lon, lat);
  NavCore_Store(v->redrawFlag, 1);
}

std::string Spoken(StaticShell& s) {
  s.windows.RunUntil([&] { return NavCore_Load(s.c->voice->state) == kVoiceIdle; }, 2000);
  return s.c->voice->lastPlayed;
}

TEST_F(RegionSwitch, TwoPaintsAreWithheldAndTheThirdSwitchesAndSaysTheName) {
  Device d({kCore});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  ZoomIntoTheCity(s);
  const MapCatalog* catalog = s.shared()->catalog;
  MoveCentre(s, kWestLon, kLat);
  s.windows.RunFor(500);
  ASSERT_EQ(Name(catalog), mapmake::kDemoWestMap);
  MoveCentre(s, kEastLon, kLat);
  const HWND map = s.windows.map();
  EXPECT_EQ(NavCore_PaintMap(s.c, map, nullptr), kPaintDeferred);
  EXPECT_EQ(Name(catalog), mapmake::kDemoWestMap);
  EXPECT_EQ(NavCore_PaintMap(s.c, map, nullptr), kPaintDeferred);
  EXPECT_EQ(NavCore_PaintMap(s.c, map, nullptr), kPaintDone);
  EXPECT_EQ(Name(catalog), mapmake::kDemoEastMap);
  EXPECT_EQ(Spoken(s), kEnteredEast);
  EXPECT_EQ(NavCore_PaintMap(s.c, map, nullptr), kPaintDone) << "now the map of the centre";
  // And back west.
  MoveCentre(s, kWestLon, kLat);
  EXPECT_EQ(NavCore_PaintMap(s.c, map, nullptr), kPaintDeferred);
  EXPECT_EQ(NavCore_PaintMap(s.c, map, nullptr), kPaintDeferred);
  EXPECT_EQ(NavCore_PaintMap(s.c, map, nullptr), kPaintDone);
  EXPECT_EQ(Name(catalog), mapmake::kDemoWestMap);
  EXPECT_EQ(Spoken(s), kEnteredWest);
  // A centre outside every map keeps the map and paints.
  MoveCentre(s, 100.0f, 10.0f);
  EXPECT_EQ(NavCore_PaintMap(s.c, map, nullptr), kPaintDone);
  EXPECT_EQ(Name(catalog), mapmake::kDemoWestMap);
  EXPECT_EQ(s.Exit(), 1);
}

TEST_F(RegionSwitch, WithAPanelPageOpenTheFirstPaintSwitches) {
  Device d({kCore, kPanel});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  ASSERT_NE(s.c->panel, nullptr);
  ZoomIntoTheCity(s);
  NavCore_Store(s.c->panel->shared->currentPage, 5);
  MoveCentre(s, kEastLon, kLat);
  EXPECT_EQ(NavCore_PaintMap(s.c, s.windows.map(), nullptr), kPaintDone);
  EXPECT_EQ(Name(s.shared()->catalog), mapmake::kDemoEastMap);
  EXPECT_EQ(Spoken(s), kEnteredEast);
}

TEST_F(RegionSwitch, TheHostsCentreSwitchesOnTheNextPaint) {
  Device d({kCore, kShell});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  HostWindows w;
  ShellLibrary s;
  w.PaintWith(s.onPaint);
  ASSERT_EQ(s.init(u"Roavel", nullptr), 1);
  s.initGisView(w.main(), w.map(), w.guide(), u"\\Roavel\\", 936, 86001, 0);
  ASSERT_GE(w.RunUntil([&] { return w.paintsDone() > 0; }, 5000), 0);
  for (int i = 0; i < 3; ++i) {
    s.showOperator(4, 1, 0, 0, nullptr, nullptr);
    w.RunFor(800);
  }
  ASSERT_EQ(s.setCenter(kWestLon, kLat), 1);
  EXPECT_EQ(s.onPaint(w.map(), nullptr), 1);
  ASSERT_NE(s.currentMapBase(), nullptr);
  EXPECT_STREQ(s.currentMapBase()->name, mapmake::kDemoWestMap);
  ASSERT_EQ(s.setCenter(kEastLon, kLat), 1);
  EXPECT_EQ(s.onPaint(w.map(), nullptr), 1) << "no paint withheld";
  EXPECT_STREQ(s.currentMapBase()->name, mapmake::kDemoEastMap);
  EXPECT_STREQ(s.currentMapBase()->texts.spokenName, "\xB6\xAB\xB3\xC7\xC7\xF8");
  // Conversions of the current map go both ways.
  float x = 0, y = 0, lon = 0, lat = 0;
  ASSERT_EQ(s.lonLatToMap(&x, &y, kEastLon, kLat), 1);
  ASSERT_EQ(s.mapToLonLat(x, y, &lon, &lat), 1);
  EXPECT_NEAR(lon, kEastLon, 1e-4);
  EXPECT_NEAR(lat, kLat, 1e-4);
  EXPECT_EQ(s.exit(), 1);
}

// The route list's stand-in, handed to the shell before it starts: open
// while its window word holds a window.
RouteListWindow g_listWindow{};
RouteListOps g_listOps{};
RouteListHandle g_list{&g_listWindow, &g_listOps, nullptr, nullptr};

// While the route list is open the map stays the one it is (the list moves
// the view centre along the route's rows); once it has closed, a centre in
// another map switches it as before.
TEST_F(RegionSwitch, WhileTheRouteListIsOpenTheMapDoesNotSwitch) {
  Device d({kCore});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  g_listWindow = RouteListWindow{};
  StaticShell s(nullptr, [](NavCoreContext* c) { c->routeList = &g_list; });
  ASSERT_GE(s.readyMs, 0);
  ZoomIntoTheCity(s);
  const MapCatalog* catalog = s.shared()->catalog;
  MoveCentre(s, kWestLon, kLat);
  s.windows.RunFor(500);
  ASSERT_EQ(Name(catalog), mapmake::kDemoWestMap);
  const HWND map = s.windows.map();
  std::atomic_ref<HWND>(g_listWindow.window).store(s.windows.guide());
  MoveCentre(s, kEastLon, kLat);
  for (int paint = 0; paint < 4; ++paint) EXPECT_EQ(NavCore_PaintMap(s.c, map, nullptr), kPaintDone) << paint;
  EXPECT_EQ(Name(catalog), mapmake::kDemoWestMap);
  std::atomic_ref<HWND>(g_listWindow.window).store(nullptr);
  MoveCentre(s, kEastLon, kLat);
  EXPECT_EQ(NavCore_PaintMap(s.c, map, nullptr), kPaintDeferred);
  EXPECT_EQ(NavCore_PaintMap(s.c, map, nullptr), kPaintDeferred);
  EXPECT_EQ(NavCore_PaintMap(s.c, map, nullptr), kPaintDone);
  EXPECT_EQ(Name(catalog), mapmake::kDemoEastMap);
  EXPECT_EQ(s.Exit(), 1);
}

// Each region map's base record by its index, as the plug-ins' service
// reads one (the route editor names a stop's map by it): the record the
// whole catalogue holds at that place, none past the last.
TEST_F(RegionSwitch, EachRegionMapsBaseRecordIsReadByItsIndex) {
  Device d({kCore});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  GisBase all[4] = {};
  ASSERT_EQ(MapBase_ReadAll(s.c, all, 4), 3);
  for (int32_t i = 0; i < 3; ++i) {
    GisBase one{};
    EXPECT_EQ(MapBase_ReadOne(&one, i), 1) << i;
    EXPECT_EQ(std::memcmp(&one, &all[i], sizeof one), 0) << i;
  }
  GisBase none{};
  EXPECT_EQ(MapBase_ReadOne(&none, 3), 0);
  EXPECT_EQ(MapBase_ReadOne(&none, 1 << 30), 0) << "an index whose offset would overflow";
  EXPECT_EQ(MapBase_ReadOne(&none, -1), -1);
  EXPECT_EQ(s.Exit(), 1);
}

// A zoom that first re-selects the map under the view centre names the map
// it enters, not the one it leaves (the navigator tells the shell before it
// loads the new map).
TEST_F(RegionSwitch, AZoomThatReselectsTheMapSaysTheNameOfTheMapItEnters) {
  Device d({kCore, kPanel});  // the navigation events go through with the panel
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  ZoomIntoTheCity(s);
  const MapCatalog* catalog = s.shared()->catalog;
  MoveCentre(s, kWestLon, kLat);
  s.windows.RunFor(500);
  ASSERT_EQ(Name(catalog), mapmake::kDemoWestMap);
  // The centre moves east without a repaint, so only the zoom switches.
  NavViewState* v = s.shared()->view;
  v->centreLon = kEastLon;
  v->centreLat = kLat;
  s.base()->api->Map_LonLatToMap(catalog->currentMap, &v->centreX, &v->centreY, kEastLon, kLat);
  EXPECT_EQ(NavCore_ViewCommand(s.c, kZoomInAtTheCentre, 1, 0, 0), 1);
  EXPECT_EQ(Name(catalog), mapmake::kDemoEastMap);
  EXPECT_EQ(Spoken(s), kEnteringEast);
  EXPECT_EQ(s.Exit(), 1);
}

}  // namespace
