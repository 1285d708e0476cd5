// Slot 9: the route, then a shown track drawn as one polyline on the main
// view with the trace line's colours, and the device context left with the
// pen and brush it had.
#include <gtest/gtest.h>

#include "core/nav/nav_overlay.h"
#include "core/view/map_style.h"
#include "core/view/map_view.h"
#include "platform/platform.h"
#include "tests/core/nav/nav_test_support.h"

namespace {

// What the last polyline call was given, with a count of the calls. The test resets it before its
// first draw, so the count runs over all its draws.
struct Drawn {
  int calls = 0;
  int32_t count = 0;
  const MapPointF* points = nullptr;
  float width = 0;
  COLORREF colour = 0;
  intptr_t style = 0, kind = 0;
  bool ownPenAndBrush = false;
};
// Globals, since the service entry is a plain function and RecordPolyline has no other way to
// reach the test's device context, pen and brush.
Drawn g_drawn;
HDC g_dc = nullptr;
HGDIOBJ g_pen = nullptr, g_brush = nullptr;

int32_t RecordPolyline(MapView*, int32_t count, const MapPointF* points, const char*, intptr_t a1,
                       float width, COLORREF colour, intptr_t a3, intptr_t) {
  g_drawn.calls++;
  g_drawn.count = count;
  g_drawn.points = points;
  g_drawn.width = width;
  g_drawn.colour = colour;
  g_drawn.style = a1;
  g_drawn.kind = a3;
  // Compared during the call, because afterwards the old pen and brush are back. Both must differ
  // from the ones the context came with.
  g_drawn.ownPenAndBrush = GetCurrentObject(g_dc, OBJ_PEN) != g_pen &&
                           GetCurrentObject(g_dc, OBJ_BRUSH) != g_brush;
  return 1;
}

TEST(RouteOverlay, AShownTrackIsDrawnAfterTheRouteWithTheTraceLinesColours) {
  navtest::InstallRecordingServices();
  // A copy of the recording table with one entry replaced, so the route's own drawing is still
  // logged under "route".
  NavServices s = navtest::RecordingServices();
  s.drawStyledPolyline = RecordPolyline;
  NavServices_Install(&s);
  navtest::Navigator n;
  NavContext* nav = n.nav();
  MapView* view = MapView_Create(n.engine(), 32, 32, 0, 0);
  nav->view->mainView = view;
  // Two different colours, so the colour check below tells that the track takes fill and not
  // fillPassed.
  view->styles->traceLine.fill = 0x0000FF;
  view->styles->traceLine.fillPassed = 0x00FF00;
  g_dc = CreateCompatibleDC(nullptr);
  g_pen = GetCurrentObject(g_dc, OBJ_PEN);
  g_brush = GetCurrentObject(g_dc, OBJ_BRUSH);
  g_drawn = {};
  const CallbackPair pair{5002, nav};

  EXPECT_EQ(Nav_DrawRouteOverlay(&pair, g_dc, 1.0), 1);
  EXPECT_EQ(navtest::RecordingCalls().Count("route"), 1);
  EXPECT_EQ(g_drawn.calls, 0) << "no track shown";

  nav->track->count = 5;
  nav->track->shown = 1;
  EXPECT_EQ(Nav_DrawRouteOverlay(&pair, g_dc, 1.0), 1);
  ASSERT_EQ(g_drawn.calls, 1);
  EXPECT_EQ(g_drawn.count, 5);
  EXPECT_EQ(g_drawn.points, nav->track->points);
  EXPECT_EQ(g_drawn.width, 8.0f);
  EXPECT_EQ(g_drawn.colour, 0x0000FFu);
  EXPECT_EQ(g_drawn.style, kTrackLineStyle);
  EXPECT_EQ(g_drawn.kind, kTrackLineKind);
  EXPECT_TRUE(g_drawn.ownPenAndBrush) << "drawn with the track's pen and brush";
  EXPECT_EQ(GetCurrentObject(g_dc, OBJ_PEN), g_pen) << "and the old ones restored";
  EXPECT_EQ(GetCurrentObject(g_dc, OBJ_BRUSH), g_brush);

  // The count stays at 5 and only the flag is cleared, so the flag alone keeps the track from
  // being drawn.
  nav->track->shown = 0;
  Nav_DrawRouteOverlay(&pair, g_dc, 1.0);
  EXPECT_EQ(g_drawn.calls, 1) << "the shell hides it";
  // A null pair is accepted and still answers 1.
  EXPECT_EQ(Nav_DrawRouteOverlay(nullptr, g_dc, 1.0), 1);
  nav->view->mainView = nullptr;
  MapView_Free(view);
  DeleteDC(g_dc);
}

// Eight times 1.1 is 8.8 and the line stays at 8. At 1.125 the product reaches 9 and the width
// steps straight to 10, so 9 does not occur between them. A scale of 1e12 ends at the largest
// int32 instead of overflowing.
TEST(RouteOverlay, TheTracksLineWidensWithTheScaleOnlyPastEightPixels) {
  struct Case {
    double scale;
    int32_t width;
  } cases[] = {{0.5, 8}, {1.0, 8}, {1.1, 8}, {1.125, 10}, {1.2, 11}, {2.0, 17}, {1e12, 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(Nav_TrackLineWidth(c.scale), c.width) << c.scale;
}

}  // namespace
