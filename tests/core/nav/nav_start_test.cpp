// Slot 33, the navigator's start: the saved region map, view and route come
// back from the settings file; without them the start place the shell
// named is shown at its width, or else the first map is fitted into the
// view; the worker is started.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "core/api/nav_engine.h"
#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/nav/start_marker.h"
#include "core/view/map_view.h"
#include "platform/platform.h"
#include "tests/core/nav/nav_test_support.h"
#include "tools/lib/settings_writer.h"

namespace {

using navtest::RecordingCalls;
using tools::SettingsFile;

// Runs starts against recording services: the log shows in which order a start scans the
// catalogue, switches region maps, looks up a region and fits the map ("operate 10 0 0 0"), and
// regionAtPoint scripts the lookup's answer.
class Start : public testing::Test {
 protected:
  void SetUp() override {
    Platform_UseVirtualClock(FALSE);  // the worker stays in its first sleep
    navtest::InstallRecordingServices();
    navtest::NameCatalogue(n_.engine()->catalog);
    n_.engine()->draw->backWidth = 64;
    n_.engine()->draw->backHeight = 48;
  }
  // The clock is shared by the whole process, so the tests that follow need the real one back.
  void TearDown() override { Platform_UseRealClock(); }
  NavContext* nav() { return n_.nav(); }
  // Must be called before NavEngine_Start, which reads the file from the navigator's own host
  // folder.
  void WriteSettings(const SettingsFile& f) {
    test::WriteHostFile(n_.Host("SysPara.prm"), tools::Settings_WriteFile(f));
  }

  navtest::Navigator n_;
};

// Two legs over three points, each point led by the index of its map. The start turns this into a
// single leg from the first point to the last: 1.50 and 1.60 come back, with maps 1 and 2 as the
// plan's ends, and the middle point at 1.55 is not restored.
SettingsFile SavedRoute() {
  SettingsFile f;
  f.mapName = "Region B";
  f.centreLon = 1.52f;
  f.centreLat = 42.5f;
  f.widthDegrees = 0.05f;
  f.legCount = 2;
  f.points = {{1, 1.50f, 42.50f}, {2, 1.55f, 42.52f}, {2, 1.60f, 42.55f}};
  return f;
}

TEST_F(Start, WithoutSettingsTheFirstMapIsFittedAndNoRouteIsPlanned) {
  EXPECT_EQ(NavEngine_Start(nav()), 1);
  EXPECT_EQ(RecordingCalls().Log(),
            (std::vector<std::string>{"catalogue 0", "switch 0", "operate 10 0 0 0"}));
  EXPECT_NE(nav()->view->mainView, nullptr);
  const MapCatalog* c = n_.engine()->catalog;
  EXPECT_EQ(c->currentIndex, 0);
  const RouteRecord* r = nav()->route;
  EXPECT_EQ(r->legCount, 0);
  EXPECT_EQ(r->routeType, 2) << "the settings' default";
  // The same centre, 121 by 31, has to reach route point 0, the GPS record and the car; the checks
  // sample one coordinate of each.
  EXPECT_EQ(r->routePoints[0].lon, 121.0f) << "route point 0 is the map centre";
  EXPECT_EQ(nav()->gps->carLat, 31.0f);
  EXPECT_EQ(nav()->car->carLon, 121.0f);
  EXPECT_EQ(r->planStartMapIndex, 0);
  EXPECT_EQ(r->planDestMapIndex, 0);
  EXPECT_NE(std::atomic_ref<HANDLE>(nav()->thread->thread).load(), nullptr) << "the worker runs";
  EXPECT_FALSE(std::filesystem::exists(n_.Host("RecentTest"))) << "no settings: no marker";
}

TEST_F(Start, TheSavedMapViewAndRouteComeBack) {
  WriteSettings(SavedRoute());
  // A leftover in a leg the saved route does not use, to show that the start empties the legs
  // beyond the restored one too.
  nav()->route->legs[3].pointCount = 99;
  EXPECT_EQ(NavEngine_Start(nav()), 1);
  EXPECT_EQ(RecordingCalls().Log(), (std::vector<std::string>{"catalogue 0", "switch 2"}))
      << "the saved map, not fitted";
  EXPECT_EQ(n_.engine()->catalog->currentIndex, 2);
  EXPECT_EQ(nav()->view->centreLon, 1.52f);
  EXPECT_EQ(nav()->view->visibleWidthDeg, 0.05f);
  EXPECT_EQ(nav()->view->coordMode, 0);
  const RouteRecord* r = nav()->route;
  ASSERT_EQ(r->legCount, 1);
  EXPECT_EQ(r->routePoints[0].lon, 1.50f);
  EXPECT_EQ(r->routePoints[1].lon, 1.60f);
  for (int i = 2; i < kRoutePoints; ++i) {
    EXPECT_EQ(r->routePoints[i].lon, 1.52f) << "point " << i << " is the centre";
    // There are map indices for kRouteLegs entries only, while the points run to kRoutePoints, so
    // the index is checked within the shorter range.
    if (i < kRouteLegs) {
      EXPECT_EQ(r->legMapIndex[i], 2) << "point " << i << " is in the current map";
    }
  }
  EXPECT_EQ(r->legs[3].pointCount, 0);
  EXPECT_EQ(r->planStartMapIndex, 1);
  EXPECT_EQ(r->planDestMapIndex, 2);
  EXPECT_EQ(r->currentLeg, 0);
  // The start itself plans nothing: the leg is restored without a result, and the flag below
  // leaves the work to the route calculation.
  EXPECT_EQ(r->currentResult, nullptr);
  EXPECT_EQ(r->replanFlag, 1) << "planned again by the route calculation";
  EXPECT_EQ(nav()->gps->carLon, 1.50f) << "the car starts at the route's start";
  EXPECT_EQ(test::ReadHostFile(n_.Host("RecentTest")).size(), 32u) << "a start in progress";
}

TEST_F(Start, ASavedViewTooNarrowIsFittedUnlessTheShellSaysToTakeIt) {
  SettingsFile f = SavedRoute();
  f.widthDegrees = 0.00005f;  // readable, but not a view to start with
  WriteSettings(f);
  EXPECT_EQ(NavEngine_Start(nav()), 1);
  EXPECT_EQ(RecordingCalls().Count("operate 10 0 0 0"), 1);
  EXPECT_EQ(nav()->route->legCount, 0) << "the route is dropped with the view";
}

TEST_F(Start, WithTheModeWordSetTheSavedViewIsTakenAsItIs) {
  SettingsFile f = SavedRoute();
  f.widthDegrees = 0.00005f;
  WriteSettings(f);
  // The width is the same 0.00005 that is refused in the test before; only the mode word differs,
  // and it keeps both the view and the route.
  n_.engine()->mode = 1;
  EXPECT_EQ(NavEngine_Start(nav()), 1);
  EXPECT_EQ(RecordingCalls().Count("operate 10 0 0 0"), 0);
  EXPECT_EQ(nav()->route->legCount, 1);
}

// A name without a match costs the whole saved state: the log equals that of a start without
// settings, and the route goes as well.
TEST_F(Start, AMapNameTheCatalogueDoesNotHoldFallsBackToTheFirstEntry) {
  SettingsFile f = SavedRoute();
  f.mapName = "Elsewhere";
  WriteSettings(f);
  EXPECT_EQ(NavEngine_Start(nav()), 1);
  EXPECT_EQ(RecordingCalls().Log(),
            (std::vector<std::string>{"catalogue 0", "switch 0", "operate 10 0 0 0"}));
  EXPECT_EQ(nav()->route->legCount, 0);
}

// The start place the shell reads from the map folder before the start.
void NameStartPlace(NavViewState* v, float lon, float lat, float metres) {
  v->startLon = lon;
  v->startLat = lat;
  v->startWidthMetres = metres;
}

TEST_F(Start, WithoutSettingsTheStartPlaceIsShownOnItsRegionMapAtItsWidth) {
  NameStartPlace(nav()->view, 1.5212f, 42.507f, 2000.0f);
  // The lookup will answer entry 2. The first map is opened before the lookup runs, hence "switch
  // 0", "find", "switch 2" in the log.
  RecordingCalls().regionAtPoint = 2;
  EXPECT_EQ(NavEngine_Start(nav()), 1);
  EXPECT_EQ(RecordingCalls().Log(), (std::vector<std::string>{"catalogue 0", "switch 0", "find", "switch 2"}))
      << "not fitted";
  EXPECT_EQ(n_.engine()->catalog->currentIndex, 2);
  const NavViewState* v = nav()->view;
  EXPECT_EQ(v->centreLon, 1.5212f);
  EXPECT_EQ(v->centreLat, 42.507f);
  // The 2000 metres named are the full width, while the view keeps half of it, so 1000 metres are
  // turned into degrees.
  EXPECT_EQ(v->visibleWidthDeg, 1000.0f / kWidthMetresPerDegree) << "from the centre to the edge";
  EXPECT_EQ(v->coordMode, 0) << "the first frame reads longitude, latitude and degrees";
  const RouteRecord* r = nav()->route;
  EXPECT_EQ(r->legCount, 0);
  EXPECT_EQ(r->routePoints[0].lon, 1.5212f) << "route point 0 is the map centre";
  EXPECT_EQ(nav()->gps->carLat, 42.507f);
  EXPECT_EQ(r->planStartMapIndex, 2);
}

// No answer is scripted here, so the lookup finds nothing and no second switch follows. The centre
// still moves to the start place, and the map is not fitted.
TEST_F(Start, AStartPlaceNoRegionMapIsFoundForStaysOnTheFirstMap) {
  NameStartPlace(nav()->view, 1.5212f, 42.507f, 2000.0f);
  EXPECT_EQ(NavEngine_Start(nav()), 1);
  EXPECT_EQ(RecordingCalls().Log(), (std::vector<std::string>{"catalogue 0", "switch 0", "find"}));
  EXPECT_EQ(n_.engine()->catalog->currentIndex, 0);
  EXPECT_EQ(nav()->view->centreLon, 1.5212f) << "the paint's switch by the centre finds its map";
}

TEST_F(Start, ASavedViewWinsOverTheStartPlace) {
  WriteSettings(SavedRoute());
  NameStartPlace(nav()->view, 1.40f, 42.40f, 2000.0f);
  EXPECT_EQ(NavEngine_Start(nav()), 1);
  // There is no "find" in the log: a usable saved view goes straight to its own map, and the start
  // place is not looked up.
  EXPECT_EQ(RecordingCalls().Log(), (std::vector<std::string>{"catalogue 0", "switch 2"}));
  EXPECT_EQ(nav()->view->centreLon, 1.52f);
  EXPECT_EQ(nav()->view->visibleWidthDeg, 0.05f);
  EXPECT_EQ(nav()->route->legCount, 1) << "the saved route is kept, as without a start place";
}

TEST_F(Start, AnUnusableSavedViewGivesWayToTheStartPlace) {
  SettingsFile f = SavedRoute();
  f.widthDegrees = 0.00005f;
  WriteSettings(f);
  NameStartPlace(nav()->view, 1.40f, 42.40f, 2000.0f);
  EXPECT_EQ(NavEngine_Start(nav()), 1);
  EXPECT_EQ(RecordingCalls().Count("operate 10 0 0 0"), 0);
  EXPECT_EQ(nav()->view->centreLon, 1.40f);
  EXPECT_EQ(nav()->route->legCount, 0) << "the route is dropped with the view";
}

// A saved view against the box in degrees of the map it was saved on
// (open as the current map): a view that shows some of the map comes back;
// one the GPS dragged off every map gives way to the start place, or to
// the whole map without one, unless the region lookup finds a map under it.
TEST_F(Start, ASavedViewOnNoInstalledMapGivesWayToTheStartPlace) {
  // The view's width runs from the centre to the edge. A centre of 8.60 with 0.05 reaches west
  // only to 8.55, far past the box's east side at 1.79, so nothing of the map shows. At 1.90 the
  // view ends at 1.85, also outside, but the lookup answers entry 1, so the view is kept and that
  // map becomes current. Without a start place the fit is only recorded, which is why the centre
  // still reads 8.60.
  struct Case {
    const char* name;
    float lon, lat, width;  // the saved view
    int32_t mapAtCentre;    // what the region lookup answers
    bool startPlace;
    float shownLon;  // the centre after the start
    int32_t fitted;  // fits of the whole map
    int32_t current;  // the catalogue index after the start
  } const cases[] = {
      {"a view on the map", 1.52f, 42.50f, 0.05f, -1, true, 1.52f, 0, 2},
      {"a view off the map whose edge still shows it", 1.75f, 42.50f, 0.10f, -1, true, 1.75f, 0, 2},
      {"a view far off every map", 8.60f, 47.30f, 0.05f, -1, true, 1.40f, 0, 2},
      {"a view far off every map, no start place", 8.60f, 47.30f, 0.05f, -1, false, 8.60f, 1, 2},
      {"a view off this map that another map holds", 1.90f, 42.90f, 0.05f, 1, true, 1.90f, 0, 1},
  };
  MapContext* map = MapContext_Create(n_.engine());
  ASSERT_NE(map, nullptr);
  const float box[4] = {1.40f, 42.42f, 1.79f, 42.66f};  // min lon, min lat, max lon, max lat
  std::memcpy(map->base.boxDegrees, box, sizeof box);
  // A map handle is the address of a cell that holds the map pointer, so this local has to stay
  // alive while the catalogue points at it.
  MapContext* cell = map;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsFile f = SavedRoute();
    f.centreLon = c.lon;
    f.centreLat = c.lat;
    f.widthDegrees = c.width;
    f.legCount = 0;
    f.points.clear();
    WriteSettings(f);
    // The start before left its marker behind; each case begins without one.
    std::filesystem::remove(n_.Host("RecentTest"));
    RecordingCalls().Clear();
    RecordingCalls().regionAtPoint = c.mapAtCentre;
    // Otherwise the entry the last case ended on would still be current and could pass for this
    // case's result.
    n_.engine()->catalog->currentIndex = -1;
    n_.engine()->catalog->currentMap = &cell;  // the saved map, opened by the switch
    // A width of 0 metres stands for no start place.
    NameStartPlace(nav()->view, c.startPlace ? 1.40f : 0.0f, 42.40f, c.startPlace ? 2000.0f : 0.0f);
    EXPECT_EQ(NavEngine_Start(nav()), 1);
    EXPECT_EQ(nav()->view->centreLon, c.shownLon);
    EXPECT_EQ(RecordingCalls().Count("operate 10 0 0 0"), c.fitted);
    EXPECT_EQ(n_.engine()->catalog->currentIndex, c.current);
    EXPECT_EQ(nav()->gps->carLon, c.shownLon) << "the car starts where the view does";
    // Taken back before the map and its cell go away, as the engine lives on until the fixture is
    // destroyed.
    n_.engine()->catalog->currentMap = nullptr;
  }
  MapContext_Free(map);
}

// A longitude of exactly 180 is already out of range, as is a latitude of -91, and a good position
// without a width does not count either. Each case ends in one fit of the whole map.
TEST_F(Start, AStartPlaceOffTheGlobeOrWithoutWidthIsLeftForTheWholeMap) {
  struct Case {
    const char* name;
    float lon, lat, metres;
  };
  for (const Case& c : {Case{"a longitude of 180", 180.0f, 42.0f, 2000.0f}, Case{"a latitude below -90", 1.0f, -91.0f, 2000.0f},
                        Case{"no width", 1.5f, 42.5f, 0.0f}}) {
    SCOPED_TRACE(c.name);
    // The log runs on across starts, so it is emptied to make the count of 1 hold for each case.
    RecordingCalls().Clear();
    NameStartPlace(nav()->view, c.lon, c.lat, c.metres);
    n_.engine()->catalog->currentIndex = -1;
    EXPECT_EQ(NavEngine_Start(nav()), 1);
    EXPECT_EQ(RecordingCalls().Count("operate 10 0 0 0"), 1);
  }
}

// The start place is in degrees, which mean nothing to an engine in plane coordinates, so it is
// not even looked up.
TEST_F(Start, PlaneCoordinatesFitTheMapWhateverStartPlaceIsNamed) {
  n_.engine()->mode = 1;
  NameStartPlace(nav()->view, 1.5f, 42.5f, 2000.0f);
  EXPECT_EQ(NavEngine_Start(nav()), 1);
  EXPECT_EQ(RecordingCalls().Count("operate 10 0 0 0"), 1);
  EXPECT_EQ(RecordingCalls().Count("find"), 0);
}

TEST_F(Start, ASecondStartLeavesTheRunningWorkerAlone) {
  EXPECT_EQ(NavEngine_Start(nav()), 1);
  const HANDLE first = std::atomic_ref<HANDLE>(nav()->thread->thread).load();
  MapView* firstView = nav()->view->mainView;
  EXPECT_EQ(NavEngine_Start(nav()), 1);
  EXPECT_EQ(std::atomic_ref<HANDLE>(nav()->thread->thread).load(), first);
  // Only the worker is kept. The main view is made anew, so a view pointer taken before a second
  // start must not be used after it.
  EXPECT_NE(nav()->view->mainView, firstView);
}

}  // namespace
