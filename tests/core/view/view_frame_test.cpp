// Frame setup and the view transforms: round trips between window pixels and
// map points, the integer drawing path against the float path, refused
// frame geometries, the zoom limits and the tile visibility test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "core/view/render_passes.h"
#include "core/view/view_frame.h"
#include "tests/core/view/view_test_support.h"

namespace {

using viewtest::World;

const double kRotations[] = {0.0, 0.5, 2.0, -1.2, 3.14159265};
const double kScales[] = {0.05, 1.0, 99.9, 100.1, 150.0};
struct Anchor {
  int32_t x, y;
};
const Anchor kAnchors[] = {{200, 150}, {0, 0}, {399, 299}, {120, 260}};

// Map points are floats: near (5e3, 5e3) their resolution is far below a
// pixel even at 0.05 units per pixel (at 5e5 it would be 0.6 pixels, and
// perspective spreads that fourfold).
TEST(ViewFrame, ScreenToMapToScreenRoundTripsWithinOnePixel) {
  World w;
  for (bool perspective : {false, true})
    for (double scale : kScales)
      for (double rot : kRotations)
        for (Anchor a : kAnchors) {
          ASSERT_EQ(w.Frame(5e3f, 5e3f, scale, rot, a.x, a.y, perspective), 1);
          int checked = 0;
          for (int32_t y = 0; y < 300; y += 23)
            for (int32_t x = 0; x < 400; x += 31) {
              float mx, my;
              if (!MapView_ScreenToMapPt(w.view(), x, y, &mx, &my)) {
                // Only rows at or above the horizon of a perspective have no map point.
                EXPECT_TRUE(perspective);
                continue;
              }
              int32_t sx, sy;
              ASSERT_EQ(MapView_MapToScreenPt(w.view(), &sx, &sy, mx, my), 1);
              EXPECT_LE(std::abs(sx - x), 1)
                  << "scale " << scale << " rot " << rot << " persp " << perspective << " at "
                  << x << "," << y;
              EXPECT_LE(std::abs(sy - y), 1)
                  << "scale " << scale << " rot " << rot << " persp " << perspective << " at "
                  << x << "," << y;
              ++checked;
            }
          EXPECT_GT(checked, 100);
        }
}

// The drawing transform of a map point by the integer path and by the float
// path of the same frame.
struct PathPair {
  int32_t ix, iy, fx, fy;
};
PathPair BothPaths(MapView* view, float mx, float my) {
  PathPair p;
  MapView_DrawTransform(view, &p.ix, &p.iy, mx, my);
  const int32_t fixed = view->scaleFixed;
  view->scaleFixed = 0;
  MapView_DrawTransform(view, &p.fx, &p.fy, mx, my);
  view->scaleFixed = fixed;
  return p;
}

// Map points under a grid of back-buffer pixels, by the float geometry.
std::vector<kit::PointF> GridPoints(MapView* view) {
  std::vector<kit::PointF> out;
  const ViewParams& r = view->requested;
  for (int32_t py = 0; py < r.drawHeight; py += 17)
    for (int32_t px = 0; px < r.drawWidth; px += 19)
      out.push_back(MapView_RotateRequested(view, (px + 0.5f) * r.scale, -(py + 0.5f) * r.scale));
  return out;
}

// The window family's rotation into view space (the frame on screen) and
// back out of it: with `applied` equal to `requested` it is the drawing
// family's float rotation, and the two undo each other.
TEST(ViewFrame, AppliedRotationMatchesTheFloatDrawingRotationAndUndoes) {
  World w;
  for (double rot : kRotations) {
    ASSERT_EQ(w.Frame(5e3f, 5e3f, 150.0, rot, 200, 150), 1);
    ASSERT_EQ(w.view()->scaleFixed, 0) << "the float drawing path";
    for (kit::PointF p : GridPoints(w.view())) {
      const kit::PointF viewSpace = MapView_RotateApplied(w.view(), p);
      const kit::PointF drawn = MapView_RotatePoint(w.view(), p.x, p.y);
      EXPECT_EQ(viewSpace.x, drawn.x);
      EXPECT_EQ(viewSpace.y, drawn.y);
      const kit::PointF back = MapView_UnrotatePoint(w.view(), viewSpace);
      EXPECT_NEAR(back.x, p.x, 0.05) << "rotation " << rot;
      EXPECT_NEAR(back.y, p.y, 0.05) << "rotation " << rot;
    }
  }
}

TEST(ViewFrame, IntegerAndFloatDrawingPathsAgree) {
  World w;
  for (double scale : kScales)
    for (double rot : kRotations) {
      ASSERT_EQ(w.Frame(5e5f, 5e5f, scale, rot, 200, 150), 1);
      const bool integer = scale > 0.001 && scale < 100;
      EXPECT_EQ(w.view()->scaleFixed != 0, integer) << scale;
      // The integer path rotates whole map units with a sine and cosine in
      // 1/1024: one map unit, 1/1024 of the distance from the origin, and the
      // truncations of both paths.
      const double diagonal = std::hypot(w.view()->requested.drawWidth,
                                         w.view()->requested.drawHeight);
      const double bound = integer ? 2.0 + 2.0 / scale + diagonal * 2.0 / 1024.0 : 0.0;
      double worst = 0;
      for (kit::PointF p : GridPoints(w.view())) {
        PathPair d = BothPaths(w.view(), p.x, p.y);
        worst = std::max<double>(worst, std::max(std::abs(d.ix - d.fx), std::abs(d.iy - d.fy)));
      }
      std::printf("scale %g rotation %g: paths differ by %g px at most\n", scale, rot, worst);
      EXPECT_LE(worst, bound) << "scale " << scale << " rot " << rot;
      if (scale >= 1 && rot == 0.0) {
        EXPECT_LE(worst, 1.0) << "scale " << scale;
      }
    }
}

// The 32-bit form of the integer path, for inputs where it does not overflow.
POINT Narrow(const MapView* view, float mx, float my) {
  const ViewParams& r = view->requested;
  const int32_t dx = static_cast<int32_t>(mx - r.origin.x);
  const int32_t dy = static_cast<int32_t>(my - r.origin.y);
  const int32_t rx = (view->cosFixed * dx + view->sinFixed * dy) >> 10;
  const int32_t ry = (view->cosFixed * dy - view->sinFixed * dx) >> 10;
  return {(static_cast<int32_t>(static_cast<float>(rx)) << 10) / view->scaleFixed,
          (static_cast<int32_t>(-static_cast<float>(ry)) << 10) / view->scaleFixed};
}

TEST(ViewFrame, IntegerPathKeepsThe32BitResultsAndNoLongerOverflows) {
  World w;
  ASSERT_EQ(w.Frame(5e5f, 5e5f, 3.0, 0.7, 200, 150), 1);
  for (kit::PointF p : GridPoints(w.view())) {
    int32_t x, y;
    MapView_DrawTransform(w.view(), &x, &y, p.x, p.y);
    POINT n = Narrow(w.view(), p.x, p.y);
    EXPECT_EQ(x, n.x);
    EXPECT_EQ(y, n.y);
  }
  // 900,000 units from the origin: cos x dx passes 2^31 in 32 bits.
  ASSERT_EQ(w.Frame(1e5f, 1e5f, 50.0, 0.0, 200, 150), 1);
  PathPair far = BothPaths(w.view(), 1e6f, 1e5f);
  EXPECT_GT(far.fx, 17000);
  EXPECT_NEAR(far.ix, far.fx, 2);
  EXPECT_NEAR(far.iy, far.fy, 2);
}

TEST(ViewFrame, UnusableScaleOrEmptyRectangleGivesNoFrame) {
  World w;
  ASSERT_EQ(w.Frame(5e5f, 5e5f, 1.0, 0.0, 200, 150), 1);
  const kit::PointF origin = w.view()->requested.origin;
  struct Case {
    const char* name;
    float width;
  } cases[] = {{"zero", 0.0f},
               {"nan", std::numeric_limits<float>::quiet_NaN()},
               {"infinite", std::numeric_limits<float>::infinity()}};
  for (const Case& c : cases) {
    w.vars.widthUnits = c.width;
    RECT client;
    EXPECT_EQ(MapView_SetupFrame(&client, w.view(), 0, 0, 400, 300), 0) << c.name;
    EXPECT_EQ(w.view()->requested.origin.x, origin.x) << c.name;
  }
  w.vars.widthUnits = 480;
  RECT client;
  EXPECT_EQ(MapView_SetupFrame(&client, w.view(), 0, 0, 0, 300), 0);
  EXPECT_EQ(MapView_SetupFrame(&client, w.view(), 10, 10, 10, 20), 0);
  EXPECT_EQ(MapView_SetupFrame(&client, w.view(), 0, 0, 400, 300), 1);
}

TEST(ViewFrame, WindowTransformsRefuseAnUnusableAppliedScale) {
  World w;
  // Freshly bound: the applied geometry is zero.
  int32_t x, y;
  EXPECT_EQ(MapView_MapToScreenPt(w.view(), &x, &y, 1.0f, 2.0f), 0);
  float mx = -1, my = -1;
  EXPECT_EQ(MapView_ScreenToMapPt(w.view(), 10, 20, &mx, &my), 1);
  EXPECT_EQ(mx, 0.0f);
  EXPECT_EQ(my, 0.0f);
}

TEST(ViewFrame, MissingViewOrMapIsRefused) {
  World w;
  int32_t x, y;
  float a, b;
  EXPECT_EQ(MapView_MapToScreenPt(nullptr, &x, &y, 0, 0), 0);
  EXPECT_EQ(MapView_ScreenToMapPt(nullptr, 0, 0, &a, &b), 0);
  EXPECT_EQ(MapView_MapToScreenDraw(nullptr, &x, &y, 0, 0), 0);
  MapHandle cell = w.view()->mapCell;
  w.view()->mapCell = nullptr;
  EXPECT_EQ(MapView_ScreenToLonLat(w.view(), 0, 0, &a, &b), 0);
  EXPECT_EQ(MapView_LonLatToScreen(w.view(), &x, &y, 0, 0), 0);
  RECT client;
  EXPECT_EQ(MapView_SetupFrame(&client, w.view(), 0, 0, 400, 300), 0);
  w.view()->mapCell = cell;
}

TEST(ViewFrame, MarginsRectanglesAndCorners) {
  World w;
  ASSERT_EQ(w.Frame(5e5f, 5e5f, 2.0, 0.0, 200, 150), 1);
  const ViewParams& r = w.view()->requested;
  EXPECT_EQ(r.marginLeft, 40);
  EXPECT_EQ(r.marginTop, 40);
  EXPECT_EQ(r.presentSource.x, 40);
  EXPECT_EQ(r.drawWidth, 480);
  EXPECT_EQ(r.drawHeight, 380);
  EXPECT_EQ(r.bufferRect.left, -40);
  EXPECT_FLOAT_EQ(r.frameCorners[2].x, 960.0f);
  EXPECT_FLOAT_EQ(r.frameCorners[2].y, -760.0f);
  EXPECT_FLOAT_EQ(r.origin.x, 5e5f - 240 * 2.0f);
  EXPECT_FLOAT_EQ(r.origin.y, 5e5f + 190 * 2.0f);
  EXPECT_EQ(w.view()->scaleQuarter, 8);
  EXPECT_EQ(w.view()->scaleFixed, 2048);
  EXPECT_FLOAT_EQ(w.vars.heightMetres, 760.0f);
  // With perspective the frame is the client rectangle.
  ASSERT_EQ(w.Frame(5e5f, 5e5f, 2.0, 0.0, 200, 150, true), 1);
  EXPECT_EQ(r.marginLeft, 0);
  EXPECT_EQ(r.drawWidth, 400);
  EXPECT_FLOAT_EQ(r.horizon, 300 * 0.4f);
}

TEST(ViewFrame, PerspectiveKeepsTheBottomEdgeAndSpreadsAroundTheAnchor) {
  World w;
  ASSERT_EQ(w.Frame(5e5f, 5e5f, 1.0, 0.0, 200, 150, true), 1);
  POINT p[2] = {{150, 300}, {200, 300}};
  MapView_PerspectivePoints(w.view(), p, 2);
  EXPECT_EQ(p[0].y, 300);
  // near(v) is (int)(v + 0.5): -199.5 and then -198.5 truncate toward zero.
  EXPECT_EQ(p[0].x, 2);
  EXPECT_EQ(p[1].x, 200);
  EXPECT_FLOAT_EQ(w.view()->requested.depthFactor, 1.0f);
  EXPECT_FLOAT_EQ(MapView_DepthAt(w.view(), 180), 120.0f / 240.0f);
}

TEST(ViewFrame, ZoomInLimitSnapsTheScaleAndRewritesTheWidth) {
  World w;
  w.engine()->catalog->scaleLimit = 20.0f;
  ASSERT_EQ(w.Frame(5e5f, 5e5f, 0.1, 0.0, 200, 150), 1);
  EXPECT_DOUBLE_EQ(w.view()->requested.scale, 20.0 / 64);
  EXPECT_FLOAT_EQ(w.vars.widthUnits, static_cast<float>(480 * 20.0 / 64));
}

TEST(ViewFrame, ZoomOutBeyondTwiceTheMapShowsThreeMapWidths) {
  World w(400, 300, 1000.0f);
  ASSERT_EQ(w.Frame(500, 500, 50.0, 0.0, 200, 150), 1);
  EXPECT_DOUBLE_EQ(w.view()->requested.scale, 3 * 1000.0 / 400);
  EXPECT_FLOAT_EQ(w.vars.widthUnits, static_cast<float>(480 * 7.5));
}

TEST(ViewFrame, BeyondMapWhenTheWindowLeavesTheExtent) {
  World w(400, 300, 1e6f);
  ASSERT_EQ(w.Frame(5e5f, 5e5f, 1.0, 0.0, 200, 150), 1);
  ASSERT_EQ(w.Frame(5e5f, 5e5f, 1.0, 0.0, 200, 150), 1);
  EXPECT_EQ(w.view()->beyondMap, 0);
  ASSERT_EQ(w.Frame(-10.0f, 5e5f, 1.0, 0.0, 200, 150), 1);
  EXPECT_EQ(w.view()->beyondMap, 1);
}

// Whether the surroundings are drawn is judged by the window the frame
// shows: a view's first frame inside the map, and frames zoomed out past the
// map's width and back in, each by its own width.
TEST(ViewFrame, BeyondMapJudgesEachFrameByItsOwnWindow) {
  World w(400, 300, 1e6f);
  const struct {
    const char* frame;
    double scale;  // 3000 units per pixel: the window is wider than the map
    int32_t beyond;
  } frames[] = {{"the first frame, inside", 1.0, 0},
                {"zoomed out past the map's width", 3000.0, 1},
                {"the same again", 3000.0, 1},
                {"zoomed back in", 1.0, 0}};
  for (const auto& f : frames) {
    ASSERT_EQ(w.Frame(5e5f, 5e5f, f.scale, 0.0, 200, 150), 1) << f.frame;
    EXPECT_EQ(w.view()->beyondMap, f.beyond) << f.frame;
  }
}

// Tile visibility against sampling the tile's interior.
bool SampledVisible(World& w, const TileRecord& t) {
  const ViewParams& r = w.view()->requested;
  const float wx = r.frameCorners[2].x, wy = r.frameCorners[2].y;
  for (int i = 0; i <= 200; ++i)
    for (int j = 0; j <= 200; ++j) {
      const float x = t.minX + (t.maxX - t.minX) * i / 200;
      const float y = t.minY + (t.maxY - t.minY) * j / 200;
      const double dx = x - r.origin.x, dy = y - r.origin.y;
      const double vx = dx * r.cosRot + dy * r.sinRot, vy = dy * r.cosRot - dx * r.sinRot;
      if (vx >= 0 && vx <= wx && vy <= 0 && vy >= wy) return true;
    }
  return false;
}

TEST(ViewFrame, TilesAreVisibleExactlyWhenTheyMeetTheWindow) {
  World w;
  ASSERT_EQ(w.Frame(5e5f, 5e5f, 1.0, 0.6, 200, 150), 1);
  std::vector<TileRecord> tiles = {
      // A long thin tile crossing the rotated window: none of its corners
      // lies in the window and no window corner lies in it.
      {4.99e5f, 4.9e5f, 5.01e5f, 5.1e5f, 0},
      {4.9e5f, 4.999e5f, 5.1e5f, 5.001e5f, 0},
      {4.9e5f, 4.9e5f, 4.95e5f, 4.95e5f, 0},  // far below left
      {4.998e5f, 4.998e5f, 5.002e5f, 5.002e5f, 0},
      {5.004e5f, 4.993e5f, 5.006e5f, 4.994e5f, 0},
  };
  MapContext* map = w.map();
  map->tiles = tiles.data();
  map->tileCount = static_cast<int32_t>(tiles.size());
  Render_SelectTiles(w.view(), w.view()->mapCell);
  for (const TileRecord& t : tiles)
    EXPECT_EQ(t.visible != 0, SampledVisible(w, t)) << t.minX << "," << t.minY;
  EXPECT_EQ(tiles[0].visible, 1);
  EXPECT_EQ(tiles[1].visible, 1);
  EXPECT_EQ(tiles[2].visible, 0);
  map->tiles = nullptr;
  map->tileCount = 0;
}

}  // namespace
