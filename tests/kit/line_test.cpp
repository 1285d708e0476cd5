/*
 * Checks line drawing on small 16-bit surfaces by counting and comparing changed pixels. Two
 * coordinate conventions meet here: the functions that take a section count rows with positive y,
 * while the depth-buffered and anti-aliased walkers take row r as y = -r. Expected pixels come
 * from hand-written sets, exact counts, or a second walker drawn on a twin surface. Lines with
 * ends near the 32-bit limits show that only the part near the surface is walked.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "kit/depth_plot.h"
#include "kit/fixed_trig.h"
#include "kit/line_blend.h"
#include "kit/line_depth.h"
#include "kit/span_table.h"
#include "tests/kit/draw_support.h"

namespace {

using drawtest::Px;
using drawtest::Surface;
using kit::DrawStyle;
using kit::PixelOps;
using Pixels = std::set<std::pair<int, int>>;

constexpr COLORREF kWhite = 0xFFFFFF;
// COLORREF keeps red in its low byte and blue in its third, hence the order of the digits.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;

// A pixel counts as painted when it differs from the background, so lines must use another colour.
// The set hides drawing order and repeated plots.
Pixels Painted(Surface& s, uint16_t background) {
  Pixels p;
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) {
      if (s.At(x, y) != background) p.insert({x, y});
    }
  }
  return p;
}

// A Bresenham line has max(|dx|, |dy|) + 1 pixels. The connected one splits each diagonal step
// into two, giving |dx| + |dy| + 1: for (0,0)-(5,2) that is 6 against 8.
struct LineCase {
  const char* what;
  int x0, y0, x1, y1;
  Pixels bresenham;
  Pixels connected;
};

TEST(BlendedLines, BresenhamAndConnected) {
  const LineCase cases[] = {
      {"shallow", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}},
       {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {5, 2}}},
      {"steep", 0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}, {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {1, 3}}},
      {"shallow, x and y of opposite sign", 0, 2, 5, 0, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}, {5, 0}},
       {{0, 2}, {1, 2}, {1, 1}, {2, 1}, {3, 1}, {3, 0}, {4, 0}, {5, 0}}},
      {"a point", 3, 3, 3, 3, {{3, 3}}, {{3, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Surface s(8, 8), t(8, 8);
    s.Fill(kWhite);
    t.Fill(kWhite);
    kit::Gfx_LineBresenham(nullptr, 0, s.section(), 0, c.x0, c.y0, c.x1, c.y1);
    kit::Gfx_LineConnected(nullptr, 0, t.section(), 0, c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(Painted(s, Px(kWhite)), c.bresenham);
    EXPECT_EQ(Painted(t, Px(kWhite)), c.connected);
  }
}

TEST(BlendedLines, APixelIsPlottedOnlyInsideTheSection) {
  const struct {
    const char* what;
    int32_t x, y;
    bool inside;
  } cases[] = {
      {"inside", 3, 4, true},      {"last column and row", 7, 7, true},
      {"left of it", -1, 2, false}, {"below it", 2, 8, false},
      {"far off", INT_MAX, INT_MIN, false},
  };
  for (const auto& c : cases) {
    Surface s(8, 8);
    s.Fill(kWhite);
    kit::Gfx_PlotPixel(nullptr, 0, s.section(), Px(kRed), c.x, c.y);
    Pixels expected;
    if (c.inside) expected.insert({c.x, c.y});
    EXPECT_EQ(Painted(s, Px(kWhite)), expected) << c.what;
  }
  Surface s(8, 8);
  s.Fill(kWhite);
  // Passing a blend function makes the plot mix the colour over the pixel already there, where
  // null stores it unchanged.
  kit::Gfx_PlotPixel(kit::Pixel565_Blend, 128, s.section(), Px(kBlue), 1, 1);
  EXPECT_EQ(s.At(1, 1), kit::Pixel565_Blend(Px(kWhite), Px(kBlue), 128)) << "blended when asked";
}

// Every pixel of a connected line has an edge neighbour on the line, and the
// ends are included; lines reaching outside write only inside.
TEST(BlendedLines, ConnectedHasNoDiagonalGaps) {
  // The fixed seed repeats the same lines on each run. Coordinates from -10 to 50 on a 40 x 40
  // surface give lines inside it, crossing its border and missing it.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> v(-10, 50);
  for (int i = 0; i < 300; ++i) {
    const int x0 = v(rng), y0 = v(rng), x1 = v(rng), y1 = v(rng);
    Surface s(40, 40);
    s.Fill(kWhite);
    kit::Gfx_LineConnected(nullptr, 0, s.section(), 0, x0, y0, x1, y1);
    const Pixels p = Painted(s, Px(kWhite));
    if (x0 >= 0 && x0 < 40 && y0 >= 0 && y0 < 40) {
      EXPECT_TRUE(p.count({x0, y0}));
    }
    if (x1 >= 0 && x1 < 40 && y1 >= 0 && y1 < 40) {
      EXPECT_TRUE(p.count({x1, y1}));
    }
    // The neighbour check needs both ends on the surface, since clipping may leave a lone pixel at
    // a corner. A line of a single point has no neighbour either.
    if (p.size() < 2 || x0 < 0 || x0 >= 40 || y0 < 0 || y0 >= 40 || x1 < 0 || x1 >= 40 || y1 < 0 || y1 >= 40) continue;
    for (auto [x, y] : p) {
      const bool linked = p.count({x + 1, y}) || p.count({x - 1, y}) || p.count({x, y + 1}) || p.count({x, y - 1});
      EXPECT_TRUE(linked) << x << "," << y << " of " << x0 << "," << y0 << "-" << x1 << "," << y1;
    }
  }
  Surface s(10, 10);
  kit::Gfx_LineBresenham(nullptr, 0, s.section(), 0, INT_MIN, INT_MIN + 1, -5, -3);
  kit::Gfx_LineConnected(nullptr, 0, s.section(), 0, -3, 4, 20, 4);
  EXPECT_EQ(s.CountRowNot(4, 0), 0);
}

TEST(BlendedLines, ThickCrossSections) {
  Surface s(30, 24);
  s.Fill(kWhite);
  // Width 5 is the centre row 10 and two rows on either side.
  kit::Gfx_LineThick(nullptr, 0, s.section(), Px(kRed), 2, 10, 20, 10, 5);
  // Cross-sections of rows 8..12 at columns 2..19; the last one is left out.
  EXPECT_EQ(s.CountNot(Px(kWhite)), 18 * 5);
  EXPECT_EQ(s.At(2, 8), Px(kRed));
  EXPECT_EQ(s.At(19, 12), Px(kRed));
  EXPECT_EQ(s.At(20, 10), Px(kWhite));
  s.Fill(kWhite);
  kit::Gfx_LineThick(nullptr, 0, s.section(), Px(kRed), 3, 3, 20, 18, 6);
  EXPECT_GT(s.CountNot(Px(kWhite)), 80);
}

// Width 0 is the centre walk alone: every cross-section is its centre
// pixel, and the walk stops short of the end pixel as the thick line does.
// A negative width draws its cross-sections from their other ends, as
// wide as its magnitude.
TEST(BlendedLines, WidthZeroIsTheCentreWalkAndANegativeWidthItsMagnitude) {
  struct Case {
    const char* what;
    int32_t x0, y0, x1, y1, width;
    int32_t sameAsWidth;  // the pixels of this width; 0: the centre walk
  } cases[] = {
      {"width 0 along a row", 2, 10, 20, 10, 0, 0},
      {"width 0 slanted", 3, 3, 20, 18, 0, 0},
      {"width -5 along a row", 2, 10, 20, 10, -5, 5},
      {"width -4 down a column", 12, 2, 12, 20, -4, 4},
      {"the most negative width, as wide as the widest", 2, 10, 20, 10, INT_MIN, 8192},
  };
  // In the INT_MIN case the magnitude does not fit an int32_t, so the widest line, 8192, is the
  // reference. On 24 rows it fills columns 2..19 from top to bottom.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Surface s(30, 24), w(30, 24);
    s.Fill(kWhite);
    w.Fill(kWhite);
    kit::Gfx_LineThick(nullptr, 0, s.section(), Px(kRed), c.x0, c.y0, c.x1, c.y1, c.width);
    if (c.sameAsWidth != 0) {
      kit::Gfx_LineThick(nullptr, 0, w.section(), Px(kRed), c.x0, c.y0, c.x1, c.y1, c.sameAsWidth);
    } else {
      kit::Gfx_LineBresenham(nullptr, 0, w.section(), Px(kRed), c.x0, c.y0, c.x1, c.y1);
      w.At(c.x1, c.y1) = Px(kWhite);  // the walk stops short of it
    }
    // Two blank surfaces would compare equal, so the line must have painted something first.
    EXPECT_GT(s.CountNot(Px(kWhite)), 0);
    EXPECT_EQ(Painted(s, Px(kWhite)), Painted(w, Px(kWhite)));
  }
  // On (2,10)-(20,10): 18 pixels on row 10, column 20 untouched.
  Surface s(30, 24);
  s.Fill(kWhite);
  kit::Gfx_LineThick(nullptr, 0, s.section(), Px(kRed), 2, 10, 20, 10, 0);
  EXPECT_EQ(s.CountNot(Px(kWhite)), 18);
  EXPECT_EQ(s.CountRowNot(10, Px(kWhite)), 18);
  EXPECT_EQ(s.At(2, 10), Px(kRed));
  EXPECT_EQ(s.At(19, 10), Px(kRed));
  EXPECT_EQ(s.At(20, 10), Px(kWhite));
}

TEST(BlendedLines, PolylineAlphaAndWidth) {
  // At width 1 the first leg covers columns 2..25, 24 pixels, and the second rows 5..15, 11
  // pixels; they share the corner, which gives 34.
  const POINT pts[] = {{2, 5}, {25, 5}, {25, 15}};
  struct Case {
    const char* what;
    int32_t width, alpha, count;
    // Read at (10, 5), part way along the first segment and not at the bend.
    uint16_t atCorner;
    int32_t painted;
  };
  const uint16_t bg = Px(0x00808080);
  // Alpha 0 and values past the range, such as 300, store the plain colour. 128 takes the half
  // mix, and 64 goes through the general blend.
  const Case cases[] = {
      {"opaque thin", 1, 0, 3, Px(kRed), 34},
      {"alpha 128 is the half mix", 1, 128, 3, kit::Pixel565_Half(bg, Px(kRed), 0), 34},
      {"alpha 300 is opaque", 1, 300, 3, Px(kRed), 34},
      {"alpha 64 blends", 1, 64, 3, kit::Pixel565_Blend(bg, Px(kRed), 64), 34},
      {"one point draws nothing", 1, 0, 1, bg, 0},
      // Each segment's centre walk, short of its end: 23 pixels along row
      // 5 and 10 down column 25, the last corner (25, 15) left out.
      {"width 0 is the one-pixel centre walk", 0, 0, 3, Px(kRed), 33},
      {"width 0 at alpha 128 is the half mix", 0, 128, 3, kit::Pixel565_Half(bg, Px(kRed), 0), 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Surface s(30, 20);
    s.Fill(0x00808080);
    kit::Gfx_DrawPolylineBlend(s.section(), kRed, c.width, c.alpha, pts, c.count);
    EXPECT_EQ(s.At(10, 5), c.atCorner);
    EXPECT_EQ(s.CountNot(bg), c.painted);
  }
}

TEST(BlendedLines, PolylineOnDeviceContexts) {
  const POINT pts[] = {{2, 5}, {20, 5}};
  Surface s(30, 20);
  s.Fill(kWhite);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, s.bitmap());
  kit::Gfx_DrawPolylineDC(dc, kBlue, 0, 0, pts, 2);  // width raised to 1
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back before the
  // DC and the surface go away.
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_EQ(s.CountNot(Px(kWhite)), 19);
  EXPECT_EQ(s.At(20, 5), Px(kBlue));

  // The screen's DC has no bitmap: the system Polyline with its pen.
  HDC screen = GetDC(nullptr);
  LONG bytesPerRow = 0;
  uint16_t* pixels = Platform_ScreenPixels(&bytesPerRow);
  // Row 5 is whitened first so that the black pen's line shows. The stride is in bytes, hence the
  // halving for 16-bit pixels.
  for (int x = 0; x < 30; ++x) pixels[5 * (bytesPerRow / 2) + x] = 0xFFFF;
  // The colour and the width 3 have no effect here: a fresh screen DC carries the stock black pen.
  kit::Gfx_DrawPolylineDC(screen, kBlue, 3, 0, pts, 2);
  EXPECT_EQ(pixels[5 * (bytesPerRow / 2) + 10], 0) << "the DC's black pen";
  ReleaseDC(nullptr, screen);
}

// The vertical line runs from y = 3, above the surface, to y = -12, below it. Rows 0 and 1 stay
// untouched, and rows 2..9 take both colour and depth. The greater depth is the nearer one, so the
// line at 3 is hidden where 5 was stored and drawn beside it.
TEST(DepthLines, NeverTheTwoTopRowsAndDepthRule) {
  Surface s(10, 10, true);
  s.Fill(kWhite);
  PixelOps ops{};
  kit::Gfx_PixelOps(s.section()->dsBitfields, &ops.fromColour, &ops.toColour, &ops.blend, 0);
  const int16_t near = 5, far = 3;
  kit::Gfx_LineDepth(s.get(), 4, 3, 4, -12, &near, Px(kRed), 0, &ops);
  EXPECT_EQ(s.At(4, 0), Px(kWhite));
  EXPECT_EQ(s.At(4, 1), Px(kWhite));
  for (int row = 2; row < 10; ++row) {
    EXPECT_EQ(s.At(4, row), Px(kRed)) << row;
    EXPECT_EQ(s.Depth(4, row), 5);
  }
  kit::Gfx_LineDepth(s.get(), 0, -5, 9, -5, &far, Px(kBlue), 0, &ops);
  EXPECT_EQ(s.At(4, 5), Px(kRed)) << "hidden by the nearer line";
  EXPECT_EQ(s.At(5, 5), Px(kBlue));
  kit::Gfx_LineDepth(s.get(), 0, -7, 9, -7, &far, Px(kBlue), 128, &ops);
  EXPECT_EQ(s.At(6, 7), kit::Pixel565_Blend(Px(kWhite), Px(kBlue), 128));
}

// Depth-buffered drawing counts rows downward from 0: row 1 - height is
// the bottom one.
TEST(DepthLines, ARowIsVisibleFromZeroDownToOneMinusTheHeight) {
  Surface s(6, 5, true);
  // With height 5 the visible values are 0 down to -4. INT_MIN has no int32_t negation, so turning
  // y into a row before the range check would overflow.
  const struct {
    int32_t y;
    int32_t visible;
  } cases[] = {{1, 0}, {0, 1}, {-2, 1}, {-4, 1}, {-5, 0}, {INT_MIN, 0}, {INT_MAX, 0}};
  for (const auto& c : cases) EXPECT_EQ(kit::Gfx_RowVisible(s.get(), c.y), c.visible) << c.y;
}

// The line spans 28 columns and only 10 rows, so it steps along x and shares its colour between at
// most two rows in a column.
TEST(DepthLines, WuLinesBlendTwoPixelsPerStep) {
  Surface s(40, 30);
  s.Fill(kWhite);
  PixelOps ops{};
  kit::Gfx_PixelOps(s.section()->dsBitfields, &ops.fromColour, &ops.toColour, &ops.blend, 0);
  kit::Gfx_LineAA(s.get(), 30, -20, 2, -10, nullptr, 0, 0, &ops);
  for (int x = 2; x <= 30; ++x) {
    int painted = 0;
    for (int y = 0; y < 30; ++y) {
      if (s.At(x, y) == Px(kWhite)) continue;
      ++painted;
      // The row the exact line has at this column: 10 at x = 2 and 20 at x = 30, as y = -10 and
      // -20 were passed.
      const double ideal = 10 + (x - 2) * 10.0 / 28.0;
      EXPECT_LE(std::abs(y - ideal), 2.0) << x << "," << y;
    }
    EXPECT_GE(painted, 1) << x;
    EXPECT_LE(painted, 2) << x;
  }
  // Some pixels are mixes, not the line colour.
  int mixed = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) mixed += s.At(x, y) != Px(kWhite) && s.At(x, y) != 0;
  }
  EXPECT_GT(mixed, 10);
  Surface a(20, 20), b(20, 20);
  // A level line has no fraction to share between rows, so both walkers must leave the same
  // pixels.
  kit::Gfx_LineAA(a.get(), 3, -4, 15, -4, nullptr, 0x1234, 0, &ops);
  kit::Gfx_LineDepth(b.get(), 3, -4, 15, -4, nullptr, 0x1234, 0, &ops);
  EXPECT_EQ(a.Hash(), b.Hash()) << "axis-parallel lines are plain lines";
}

// The style keeps the colour pointers, so the colours must outlive it. A null pointer stands for a
// colour not given, and the fields not set here are zero.
DrawStyle StyleOf(const COLORREF* fill, const COLORREF* outline, uint32_t alpha, int32_t width) {
  DrawStyle st{};
  st.alpha = alpha;
  st.fillColour = fill;
  st.outlineColour = outline;
  st.width = width;
  return st;
}

// Alpha 128 selects the half mix: width 1 includes the end pixel, columns 8..50 or 43 pixels,
// while widths 6 and 0 stop short of it at 42. Alpha 0 draws opaque, with round caps and smoothed
// sides when thick and as a Wu line at width 1.
TEST(StyledPolyline, PicksTheFamilyByAlphaAndWidth) {
  const COLORREF body = kRed, edge = kBlue;
  const POINT pts[] = {{8, 20}, {50, 20}};
  {
    Surface s(60, 40);
    s.Fill(kWhite);
    const DrawStyle st = StyleOf(&body, &edge, 128, 1);
    kit::Gfx_DrawStyledPolyline(s.get(), &st, pts, 2);
    EXPECT_EQ(s.At(30, 20), kit::Pixel565_Half(Px(kWhite), Px(kRed), 0));
    EXPECT_EQ(s.CountNot(Px(kWhite)), 43);
  }
  {
    Surface s(60, 40);
    s.Fill(kWhite);
    const DrawStyle st = StyleOf(&body, &edge, 128, 6);
    kit::Gfx_DrawStyledPolyline(s.get(), &st, pts, 2);
    EXPECT_EQ(s.At(30, 18), kit::Pixel565_Half(Px(kWhite), Px(kRed), 0));
    EXPECT_EQ(s.CountRowNot(20, Px(kWhite)), 42);
  }
  {
    // Width 0 blended: the one-pixel centre walk, short of the end pixel.
    Surface s(60, 40);
    s.Fill(kWhite);
    const DrawStyle st = StyleOf(&body, &edge, 128, 0);
    kit::Gfx_DrawStyledPolyline(s.get(), &st, pts, 2);
    EXPECT_EQ(s.At(30, 20), kit::Pixel565_Half(Px(kWhite), Px(kRed), 0));
    EXPECT_EQ(s.CountNot(Px(kWhite)), 42);
    EXPECT_EQ(s.CountRowNot(20, Px(kWhite)), 42);
    EXPECT_EQ(s.At(50, 20), Px(kWhite));
  }
  {
    // Round ends and anti-aliased sides.
    Surface s(60, 40);
    s.Fill(kWhite);
    const DrawStyle st = StyleOf(&body, &edge, 0, 8);
    kit::Gfx_DrawStyledPolyline(s.get(), &st, pts, 2);
    EXPECT_EQ(s.At(30, 20), Px(kRed));
    // Half of width 8 is 4, so the cap of the end at column 8 reaches column 4 on the centre row.
    EXPECT_EQ(s.At(4, 20), Px(kRed)) << "the round cap reaches half the width beyond the end";
    EXPECT_EQ(s.At(4, 16), Px(kWhite)) << "but not its corner";
    EXPECT_EQ(s.At(2, 20), Px(kWhite));
    int edged = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 60; ++x) edged += s.At(x, y) != Px(kWhite) && s.At(x, y) != Px(kRed);
    }
    EXPECT_GT(edged, 40) << "edge mixes along the sides";
    EXPECT_EQ(s.CountRowNot(10, Px(kWhite)), 0);
  }
  {
    // Width 1 at alpha 0: Wu lines in the body colour.
    const POINT slanted[] = {{8, 10}, {50, 25}};
    Surface s(60, 40), w(60, 40);
    s.Fill(kWhite);
    w.Fill(kWhite);
    // Without a fill colour the outline colour becomes the line's colour, which is why the
    // reference is drawn in blue.
    const DrawStyle st = StyleOf(nullptr, &edge, 0, 1);
    kit::Gfx_DrawStyledPolyline(s.get(), &st, slanted, 2);
    PixelOps ops{};
    kit::Gfx_PixelOps(w.section()->dsBitfields, &ops.fromColour, &ops.toColour, &ops.blend, 0);
    const int16_t depth = 1;
    // The polyline takes rows as positive y; the same line goes to this walker with y negated and
    // at depth 1.
    kit::Gfx_LineAA(w.get(), 8, -10, 50, -25, &depth, Px(kBlue), 0, &ops);
    EXPECT_EQ(s.Hash(), w.Hash());
  }
}

TEST(ThickSegments, ZeroLengthDrawsNothing) {
  Surface s(20, 20, true);
  s.Fill(kWhite);
  const POINT pts[] = {{10, 10}, {10, 10}};
  kit::Gfx_DrawThickPolyline(s.get(), 2, pts, nullptr, nullptr, kRed, kBlue, 4);
  EXPECT_EQ(s.CountNot(Px(kWhite)), 0);
}

// Ends far beyond 16 bits are clipped before they become segment records.
TEST(ThickSegments, FarEndsAreClipped) {
  Surface s(60, 40);
  s.Fill(kWhite);
  // The first segment crosses the surface on row 20 and the second lies wholly beyond its right
  // side. Rows 14 and 26, six away from the centre, must stay clear at width 3.
  const POINT pts[] = {{-1000000000, 20}, {1000000000, 20}, {1000000000, INT_MAX}};
  kit::Gfx_DrawThickPolyline(s.get(), 3, pts, nullptr, nullptr, kRed, kBlue, 3);
  for (int x = 0; x < 60; ++x) EXPECT_EQ(s.At(x, 20), Px(kRed)) << x;
  EXPECT_EQ(s.CountRowNot(14, Px(kWhite)), 0);
  EXPECT_EQ(s.CountRowNot(26, Px(kWhite)), 0);
}

// Lines and edges between the ends of the 32-bit range are walked only
// near the surface, and draw their visible part.
TEST(FarLines, EveryWalkerDrawsTheVisiblePartQuickly) {
  Surface s(40, 30, true);
  PixelOps ops{};
  kit::Gfx_PixelOps(s.section()->dsBitfields, &ops.fromColour, &ops.toColour, &ops.blend, 0);
  // Repaints the surface before each draw, so the count on row 10 belongs to that walker alone.
  // All 40 columns must be covered.
  auto horizontal = [&](auto draw) {
    s.Fill(kWhite);
    draw();
    return s.CountRowNot(10, Px(kWhite));
  };
  // The ends are 4294967295 columns apart, which overflows a signed 32-bit difference and is far
  // too many steps to walk one by one.
  EXPECT_EQ(horizontal([&] {
              kit::Gfx_LineBresenham(nullptr, 0, s.section(), 0, INT_MIN, 10, INT_MAX, 10);
            }),
            40);
  EXPECT_EQ(horizontal([&] {
              kit::Gfx_LineConnected(nullptr, 0, s.section(), 0, INT_MAX, 10, INT_MIN, 10);
            }),
            40);
  EXPECT_EQ(horizontal([&] {
              kit::Gfx_LineThick(nullptr, 0, s.section(), 0, INT_MIN, 10, INT_MAX, 10, 3);
            }),
            40);
  EXPECT_EQ(horizontal([&] {
              kit::Gfx_LineDepth(s.get(), INT_MIN, -10, INT_MAX, -10, nullptr, 0, 0, &ops);
            }),
            40);
  EXPECT_EQ(horizontal(
                [&] { kit::Gfx_LineAA(s.get(), INT_MIN, -10, INT_MAX, -10, nullptr, 0, 0, &ops); }),
            40);
  // The calls from here on have no pixel checks; they only have to return, the last one also with
  // a null segment.
  s.Fill(kWhite);
  kit::Gfx_LineAA(s.get(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, nullptr, 0, 0, &ops);
  kit::Gfx_ThickQuad(s.get(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, nullptr, INT_MAX, INT_MIN,
                     Px(kRed), Px(kBlue), &ops);
  kit::Gfx_ThickSegmentRound(s.get(), nullptr);
}

// The outline is a closed six-cornered shape, two sides and a point beyond each end, with the
// first corner repeated as the seventh. On the diagonal, half width 4 gives offsets of 4 * 0.707 =
// 2.83, rounded to 3: the end (10, 10) gets its tip at (13, 13).
TEST(ThickSegments, Outline) {
  struct Case {
    const char* what;
    int32_t w, x0, y0, x1, y1, count;
    POINT points[7];
  };
  const Case cases[] = {
      {"rightward", 3, 0, 0, 10, 0, 7, {{0, -3}, {-3, 0}, {0, 3}, {10, 3}, {13, 0}, {10, -3}, {0, -3}}},
      {"diagonal", 4, 0, 0, 10, 10, 7, {{3, -3}, {-3, -3}, {-3, 3}, {7, 13}, {13, 13}, {13, 7}, {3, -3}}},
      {"half width 0", 0, 0, 0, 10, 0, 0, {}},
      {"equal ends", 5, 4, 4, 4, 4, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    POINT out[7] = {};
    // Starting at -1 shows that the count is written even when the outline is empty.
    int32_t count = -1;
    kit::Gfx_ThickSegmentOutline(c.w, c.x0, c.y0, c.x1, c.y1, out, &count);
    ASSERT_EQ(count, c.count);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(out[i].x, c.points[i].x) << i;
      EXPECT_EQ(out[i].y, c.points[i].y) << i;
    }
  }
  POINT out[7];
  int32_t count = 0;
  kit::Gfx_ThickSegmentOutline(INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MAX, out, &count);
  EXPECT_EQ(count, 7);
}

}  // namespace
