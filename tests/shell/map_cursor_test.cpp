// The map cursor at a redrawing paint: back at the view centre, unless the
// pen put it elsewhere and the frame has changed only by its anchor (the
// page a tap reopens moves the car point); then it keeps its place on the
// map and its screen point moves with the map. Through the map paint: a
// tap on the map survives the page it reopens, and "Go here" would get it.
#include <gtest/gtest.h>

#include <functional>

#include "panel/oprt_api.h"
#include "shell/events/map_paint.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"

namespace {

using namespace shelltest;

struct CursorCase {
  const char* name;
  bool tapped;                                 // the pen put the cursor away from the centre
  std::function<void(NavViewState&)> change;   // what the frame does before the redraw
  bool kept;
};

TEST(MapCursor, ATappedCursorSurvivesARedrawThatOnlyMovesTheAnchor) {
  const CursorCase cases[] = {
      {"a tap, then the anchor moves", true, [](NavViewState& v) { v.anchor.y += 120; }, true},
      {"a tap, then nothing but the redraw", true, [](NavViewState&) {}, true},
      {"no tap: the cursor follows the anchor", false, [](NavViewState& v) { v.anchor.y += 120; }, false},
      {"a tap, then the map is dragged", true, [](NavViewState& v) { v.centreLon += 0.01f; }, false},
      {"a tap, then a zoom", true, [](NavViewState& v) { v.visibleWidthUnits *= 1.5f; }, false},
      {"a tap, then the map turns", true, [](NavViewState& v) { v.rotationValue = 0.5f; }, false},
      {"a tap, then 3D", true, [](NavViewState& v) { v.perspectiveValue = 1; }, false},
  };
  for (const CursorCase& k : cases) {
    SCOPED_TRACE(k.name);
    NavViewState view{};
    view.centreLon = 112.3f;
    view.centreLat = 30.0f;
    view.visibleWidthUnits = 4000;
    view.anchor = POINT{400, 240};
    DisplayBlock display{};
    MapCursorFrame frame{};
    NavCore_PlaceCursor(&frame, &display, &view);  // the first redraw: the cursor at the centre
    ASSERT_EQ(display.cursorLon, view.centreLon);
    ASSERT_EQ(display.cursorScreen.y, 240);
    if (k.tapped) {  // as the panel's look-up leaves it
      display.cursorScreen = POINT{600, 150};
      display.cursorLon = 112.31f;
      display.cursorLat = 30.01f;
    }
    const POINT before = display.cursorScreen;
    const POINT anchorBefore = view.anchor;
    k.change(view);
    NavCore_PlaceCursor(&frame, &display, &view);
    if (k.kept) {
      EXPECT_EQ(display.cursorLon, 112.31f);
      EXPECT_EQ(display.cursorLat, 30.01f);
      EXPECT_EQ(display.cursorScreen.x, before.x + view.anchor.x - anchorBefore.x);
      EXPECT_EQ(display.cursorScreen.y, before.y + view.anchor.y - anchorBefore.y);
    } else {
      EXPECT_EQ(display.cursorLon, view.centreLon);
      EXPECT_EQ(display.cursorLat, view.centreLat);
      EXPECT_EQ(display.cursorScreen.x, view.anchor.x);
      EXPECT_EQ(display.cursorScreen.y, view.anchor.y);
    }
  }
}

TEST(MapCursor, ThePaintKeepsATapThroughThePageItReopens) {
  Platform_UseQuietClock(1);
  {
    Device d({kCore, kPanel});
    d.WriteConfig({});
    d.LinkMap(DemoCityPackage());
    StaticShell s;
    ASSERT_GE(s.readyMs, 0);
    ASSERT_NE(s.c->panel, nullptr);
    NavViewState* view = s.shared()->view;
    DisplayBlock* display = s.shared()->display;
    NavCore_Store(view->redrawFlag, 1);
    ASSERT_EQ(NavCore_PaintMap(s.c, s.windows.map(), nullptr), kPaintDone);
    // A paint may wait on the clock and hands the render thread work: the
    // threads are held again before their records are read or written here.
    s.windows.Hold();
    ASSERT_EQ(display->cursorLon, view->centreLon);
    // The pen puts the cursor up and to the right; the page it reopens
    // moves the car point down, which redraws.
    const float lon = view->centreLon + 0.005f, lat = view->centreLat + 0.003f;
    display->cursorLon = lon;
    display->cursorLat = lat;
    display->cursorScreen = POINT{view->anchor.x + 200, view->anchor.y - 90};
    const POINT screen = display->cursorScreen;
    s.c->panel->shared->carPoint.y = view->anchor.y + 120;
    ASSERT_EQ(NavCore_PaintMap(s.c, s.windows.map(), nullptr), kPaintDone);
    EXPECT_EQ(display->cursorLon, lon);
    EXPECT_EQ(display->cursorLat, lat);
    EXPECT_EQ(display->cursorScreen.y, screen.y + 120);
    // A drag moves the centre: the cursor is the centre again.
    s.windows.Hold();
    view->centreLon += 0.002f;
    NavCore_Store(view->redrawFlag, 1);
    ASSERT_EQ(NavCore_PaintMap(s.c, s.windows.map(), nullptr), kPaintDone);
    EXPECT_EQ(display->cursorLon, view->centreLon);
    EXPECT_EQ(display->cursorScreen.y, view->anchor.y);
  }
  Platform_UseRealClock();
}

}  // namespace
