#include "core/view/depth_epoch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/draw_surface.h"
#include "kit/line_depth.h"
#include "kit/raster3d.h"
#include "tests/kit/draw_support.h"

namespace {

using drawtest::Surface;

constexpr int16_t kCleared = -30000;
constexpr COLORREF kGround = 0x00D8E8F0;

struct Step {
  const char* frame;
  bool perspective;
  bool clears;
  bool expectDepthClear;
  int32_t expectBase;
};

// Frames in a row on one plane: what each clears and where its epoch lies.
TEST(DepthEpoch, FlatFramesClearTheirPlaneOnlyWhenNoEpochDescribesIt) {
  constexpr int32_t first = kDepthEpochFirstBase, step = kDepthEpochStep;
  const Step steps[] = {
      {"first flat frame of a new view", false, true, true, first},
      {"second flat frame", false, true, false, first + step},
      {"third flat frame", false, true, false, first + 2 * step},
      {"flat frame that draws over the last one", false, false, false, first + 2 * step},
      {"perspective frame", true, true, true, kDepthEpochNone},
      {"perspective frame that draws over the last one", true, false, false, kDepthEpochNone},
      {"flat frame after perspective", false, true, true, first},
      {"next flat frame", false, true, false, first + step},
  };
  DepthEpoch epoch{};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.frame);
    EXPECT_EQ(DepthEpoch_BeginFrame(&epoch, s.perspective, s.clears), s.expectDepthClear);
    EXPECT_EQ(epoch.base, s.expectBase);
  }
  DepthEpoch_Forget(&epoch);
  EXPECT_TRUE(DepthEpoch_BeginFrame(&epoch, false, true)) << "a resized plane is cleared";
}

// The base runs up to where the band's top (and a fill above it) still fits
// 16 bits, then the plane is cleared and the epochs start again.
TEST(DepthEpoch, WrapsByClearingBeforeTheBandLeavesSixteenBits) {
  DepthEpoch epoch{};
  ASSERT_TRUE(DepthEpoch_BeginFrame(&epoch, false, true));
  int32_t frames = 1;
  while (!DepthEpoch_BeginFrame(&epoch, false, true)) {
    ++frames;
    ASSERT_LE(epoch.base, kDepthEpochLastBase);
    ASSERT_LE(DepthEpoch_Depth(&epoch, INT32_MAX) + 1, INT16_MAX);
    ASSERT_GE(DepthEpoch_Depth(&epoch, INT32_MIN), 0);
  }
  EXPECT_EQ(epoch.base, kDepthEpochFirstBase);
  EXPECT_EQ(frames, (kDepthEpochLastBase - kDepthEpochFirstBase) / kDepthEpochStep + 1);
  EXPECT_GT(frames, 100) << "the plane is cleared about once per " << frames << " flat frames";
}

TEST(DepthEpoch, DepthsAreOffsetAndClampedOnlyDuringAnEpoch) {
  DepthEpoch none{};
  EXPECT_EQ(DepthEpoch_Depth(&none, 0), 0);
  EXPECT_EQ(DepthEpoch_Depth(&none, 32767 + 2), static_cast<int16_t>(32767 + 2)) << "as given";
  DepthEpoch epoch{};
  DepthEpoch_BeginFrame(&epoch, false, true);
  const int32_t base = epoch.base;
  const struct {
    int32_t pen;
    int32_t expect;
  } cases[] = {{0, base}, {3, base + 3}, {-kDepthEpochBelow, base - kDepthEpochBelow},
               {-1000, base - kDepthEpochBelow}, {1000, base + kDepthEpochAbove},
               {kDepthEpochAbove, base + kDepthEpochAbove}};
  for (const auto& c : cases) EXPECT_EQ(DepthEpoch_Depth(&epoch, c.pen), c.expect) << c.pen;
}

// A road as the frames draw it: each segment a flat polygon with both caps.
void Stroke(Surface& s, const kit::DrawStyle& style, const POINT* p, int32_t count) {
  for (int32_t i = count - 1; i > 0; --i) {
    POINT outline[8];
    int32_t m = 0;
    kit::Gfx_ThickSegmentOutline(style.width, p[i].x, p[i].y, p[i - 1].x, p[i - 1].y, outline, &m);
    if (m > 1) kit::Gfx3D_FillFlatPolygon(s.get(), &style, outline, m);
  }
}

// A flat frame of roads: casings at the pen depth, fills one above, at
// depths of the frame's epoch; the pen depths cover the whole band, top to
// bottom or (`upward`) bottom to top, so that one frame's highest roads lie
// under another's lowest.
void DrawFlatFrame(Surface& s, const DepthEpoch& epoch, int shift, bool upward) {
  COLORREF casing = 0x002090E0, fill = 0x0060D0F8;
  kit::DrawStyle style{};
  style.fillColour = &fill;
  style.outlineColour = &casing;
  const int32_t pens[] = {-kDepthEpochBelow, -5, 0, 2, kDepthEpochAbove};
  int32_t row = upward ? 82 : 10;
  for (int32_t pen : pens) {
    style.depth = DepthEpoch_Depth(&epoch, pen);
    style.width = 3;
    const POINT line[] = {{10 + shift, row}, {60, row + 20 + shift}, {110 - shift, row + 5}};
    Stroke(s, style, line, 3);
    style.width = 0;
    style.depth = DepthEpoch_Depth(&epoch, 0);
    kit::Gfx_DrawStyledPolyline(s.get(), &style, line, 3);
    row += upward ? -18 : 18;
  }
}

std::vector<uint16_t> Pixels(Surface& s) {
  std::vector<uint16_t> out;
  for (int32_t y = 0; y < s.height(); ++y)
    for (int32_t x = 0; x < s.width(); ++x) out.push_back(s.At(x, y));
  return out;
}

// The next flat frame on the plane the frames before left (the same roads
// moved, so every kind of leftover lies under them) draws the pixels it
// draws on a cleared plane: after flat frames, across the wrap, and after a
// perspective frame that left its high depths.
TEST(DepthEpoch, AFlatFrameDrawsOnWhatEarlierFramesLeftAsOnAClearedPlane) {
  struct Case {
    const char* before;
    int32_t flatFramesBefore;
    bool perspectiveLast;
    bool nearTheWrap;
  } cases[] = {{"one flat frame", 1, false, false},
               {"many flat frames", 5, false, false},
               {"flat frames up to the wrap", 3, false, true},
               {"a perspective frame after a flat one", 1, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Surface plane(130, 120, true, kCleared), clean(130, 120, true, kCleared);
    DepthEpoch epoch{};
    for (int32_t i = 0; i < c.flatFramesBefore; ++i) {
      if (c.nearTheWrap && i == 1) epoch.base = kDepthEpochLastBase - kDepthEpochStep;
      if (DepthEpoch_BeginFrame(&epoch, false, true)) kit::Gfx_ClearSurface(plane.get(), kCleared, kGround);
      else kit::Gfx_ClearPixels(plane.get(), kGround);
      DrawFlatFrame(plane, epoch, i * 7 + 3, true);
    }
    if (c.perspectiveLast) {
      ASSERT_TRUE(DepthEpoch_BeginFrame(&epoch, true, true));
      kit::Gfx_ClearSurface(plane.get(), kCleared, kGround);
      COLORREF wall = 0x00C0C0C0;
      kit::DrawStyle high{};
      high.fillColour = &wall;
      high.depth = 30000;
      high.width = 20;
      const POINT block[] = {{0, 60}, {130, 60}};
      Stroke(plane, high, block, 2);
    }
    if (DepthEpoch_BeginFrame(&epoch, false, true)) kit::Gfx_ClearSurface(plane.get(), kCleared, kGround);
    else kit::Gfx_ClearPixels(plane.get(), kGround);
    DrawFlatFrame(plane, epoch, 0, false);

    clean.Fill(kGround);
    DepthEpoch fresh{};
    DepthEpoch_BeginFrame(&fresh, false, true);
    DrawFlatFrame(clean, fresh, 0, false);
    EXPECT_EQ(Pixels(plane), Pixels(clean));
  }
}

}  // namespace
