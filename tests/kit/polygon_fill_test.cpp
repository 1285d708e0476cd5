/*
 * Fills polygons on small surfaces filled with white, then reads pixels back to pin down which
 * ones change. Most tests build a Fill, pass it with the points to FillOn and compare single
 * pixels or counts per row. The record sort and the edge comparison are tested directly on plain
 * data. The pattern tests share a fixture that loads a small tile before each test, and the last
 * test compares random polygons with Cairo where that library is available.
 */
#include "kit/polygon_fill.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "tests/kit/bitmap_support.h"
#include "tests/kit/draw_support.h"

#if ROAVEL_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

using drawtest::Px;
using drawtest::Surface;
using kit::FillPattern;

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;

// The style points at this object's own fill and outline members, so a copy would still refer to
// the original's colours. Build it in place, as a temporary inside the FillOn call or as a local
// that outlives the drawing. A null colour pointer leaves that part undrawn.
struct Fill {
  COLORREF fill = kRed;
  COLORREF outline = kBlue;
  kit::DrawStyle style{};
  Fill(bool withFill, bool withOutline, const FillPattern* pattern = nullptr) {
    style.alpha = 2;
    style.fillColour = withFill ? &fill : nullptr;
    style.outlineColour = withOutline ? &outline : nullptr;
    style.pattern = pattern;
  }
};

void FillOn(Surface& s, const Fill& f, const std::vector<POINT>& pts) {
  kit::Gfx_FillPolygon(s.get(), &f.style, pts.data(), static_cast<int32_t>(pts.size()));
}

TEST(FillPolygon, TriangleWithHorizontalEdge) {
  Surface s(21, 20);
  s.Fill(kWhite);
  FillOn(s, Fill(true, true), {{10, 5}, {2, 15}, {18, 15}});
  EXPECT_EQ(s.CountRowNot(4, Px(kWhite)), 0);
  EXPECT_EQ(s.CountRowNot(5, Px(kWhite)), 1) << "the top vertex: both span ends on one pixel";
  EXPECT_EQ(s.At(10, 5), Px(kBlue));
  for (int row = 6; row < 15; ++row) EXPECT_EQ(s.At(10, row), Px(kRed)) << row;
  EXPECT_EQ(s.CountRowNot(15, Px(kWhite)), 0) << "the lowest row and the horizontal edge add nothing";
  // Row 14: edges at x = 10 + floor((-4 - 9 * 8) / 10) = 2 and 10 + floor((4 + 9 * 8) / 10) = 17.
  EXPECT_EQ(s.At(2, 14), Px(kBlue));
  EXPECT_EQ(s.At(17, 14), Px(kBlue));
  // Columns 2 to 17 inclusive: two outline pixels and 14 fill pixels between them.
  EXPECT_EQ(s.CountRowNot(14, Px(kWhite)), 16);
}

TEST(FillPolygon, NeverFillsTheFirstAndLastColumn) {
  Surface s(30, 12);
  s.Fill(kWhite);
  // The rectangle covers the whole surface, yet columns 0 and 29 must stay white, which leaves 28
  // of 30 pixels in each row.
  FillOn(s, Fill(true, false), {{-5, -5}, {40, -5}, {40, 20}, {-5, 20}});
  for (int row = 0; row < 12; ++row) {
    EXPECT_EQ(s.At(0, row), Px(kWhite));
    EXPECT_EQ(s.At(29, row), Px(kWhite));
    EXPECT_EQ(s.CountRowNot(row, Px(kWhite)), 28);
  }
}

TEST(FillPolygon, BorderWithoutFillMarksTheSpanEnds) {
  Surface s(20, 10);
  s.Fill(kWhite);
  FillOn(s, Fill(false, true), {{5, 2}, {15, 2}, {15, 8}, {5, 8}});
  for (int row = 2; row < 8; ++row) {
    EXPECT_EQ(s.At(5, row), Px(kBlue));
    EXPECT_EQ(s.At(15, row), Px(kBlue));
    // Only the two span ends are painted, so the top edge at row 2 is not drawn as a line.
    EXPECT_EQ(s.CountRowNot(row, Px(kWhite)), 2);
  }
  Surface t(20, 10);
  t.Fill(kWhite);
  FillOn(t, Fill(true, true), {{5, 2}, {15, 2}, {15, 8}, {5, 8}});
  EXPECT_EQ(t.At(5, 4), Px(kBlue));
  EXPECT_EQ(t.At(6, 4), Px(kRed));
  EXPECT_EQ(t.At(14, 4), Px(kRed));
  EXPECT_EQ(t.At(15, 4), Px(kBlue));
}

TEST(FillPolygon, SelfIntersectingIsEvenOdd) {
  Surface s(41, 41);
  s.Fill(kWhite);
  // A pentagram: its centre is covered twice and stays empty.
  std::vector<POINT> star;
  for (int i = 0; i < 5; ++i) {
    // Each step turns by 144 degrees, so consecutive points skip a corner and the lines cross. The
    // first point is (20, 2), the top tip, because rows grow downwards.
    const double a = -M_PI / 2 + i * 4 * M_PI / 5;
    star.push_back({static_cast<LONG>(std::lround(20 + 18 * std::cos(a))),
                    static_cast<LONG>(std::lround(20 + 18 * std::sin(a)))});
  }
  FillOn(s, Fill(true, false), star);
  EXPECT_EQ(s.At(20, 21), Px(kWhite));
  EXPECT_EQ(s.At(20, 8), Px(kRed)) << "the top tip";
}

TEST(FillPolygon, NothingForFewPointsOrNoStyle) {
  Surface s(10, 10);
  s.Fill(kWhite);
  Fill f(true, true);
  const POINT tri[] = {{1, 1}, {8, 1}, {8, 8}};
  // The array holds three good points throughout, so only the count or the null argument can stop
  // the drawing.
  kit::Gfx_FillPolygon(s.get(), &f.style, tri, 2);
  kit::Gfx_FillPolygon(s.get(), &f.style, tri, 0);
  kit::Gfx_FillPolygon(s.get(), &f.style, tri, -3);
  kit::Gfx_FillPolygon(s.get(), nullptr, tri, 3);
  kit::Gfx_FillPolygon(nullptr, &f.style, tri, 3);
  EXPECT_EQ(s.CountNot(Px(kWhite)), 0);
}

// Coordinates at the ends of the 32-bit range: differences and steps need
// 64 bits (and more for a jump over two billion rows), and rows far above
// the surface are not walked one by one.
TEST(FillPolygon, ExtremeCoordinates) {
  Surface s(30, 20);
  s.Fill(kWhite);
  // One clock spans all three fills. The generous limit is there to catch a walk over some two
  // billion rows, not to measure speed.
  const auto start = std::chrono::steady_clock::now();
  FillOn(s, Fill(true, false), {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}});
  for (int row = 0; row < 20; ++row) EXPECT_EQ(s.CountRowNot(row, Px(kWhite)), 28) << row;
  s.Fill(kWhite);
  // The half below the diagonal x = y.
  FillOn(s, Fill(true, false), {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}});
  // Inside means x below y here: column 3, row 12 is filled, while its mirror image is not.
  EXPECT_EQ(s.At(3, 12), Px(kRed));
  EXPECT_EQ(s.At(12, 3), Px(kWhite));
  s.Fill(kWhite);
  FillOn(s, Fill(true, true), {{5, INT_MIN}, {25, INT_MIN}, {25, -1}, {5, -1}});
  EXPECT_EQ(s.CountNot(Px(kWhite)), 0) << "wholly above the surface";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(BubbleSort, StableAscending) {
  struct Rec {
    int32_t key, tag;
  };
  // The tag is the record's starting position, so equal keys must come out with rising tags: 1, 4
  // for key 1 and 0, 2, 5 for key 3.
  std::vector<Rec> r = {{3, 0}, {1, 1}, {3, 2}, {2, 3}, {1, 4}, {3, 5}};
  Rec scratch;
  kit::Gfx_BubbleSort(r.data(), static_cast<int32_t>(r.size()), sizeof(Rec), &scratch,
                      [](const void* a, const void* b) -> int32_t {
                        // Subtracting is fine for keys from 1 to 3, but would overflow for keys
                        // near both ends of the 32-bit range.
                        return static_cast<const Rec*>(a)->key - static_cast<const Rec*>(b)->key;
                      });
  const int expectTags[] = {1, 4, 3, 0, 2, 5};
  for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].tag, expectTags[i]) << i;
}

TEST(EdgeCompare, ByRowThenX) {
  kit::PolygonEdge a{}, b{};
  a.y0 = 1;
  b.y0 = 2;
  // a has the larger x but the smaller y0, so the next check shows that the row decides first.
  a.x = 50;
  EXPECT_LT(kit::Gfx_EdgeCompare(&a, &b), 0);
  b.y0 = 1;
  EXPECT_GT(kit::Gfx_EdgeCompare(&a, &b), 0);
  b.x = 50;
  EXPECT_EQ(kit::Gfx_EdgeCompare(&a, &b), 0);
  // The rows are equal, so x decides. The difference of these two values does not fit in 64 bits;
  // wrapped, it would be 1 and reverse the order.
  a.x = INT64_MIN;
  b.x = INT64_MAX;
  EXPECT_LT(kit::Gfx_EdgeCompare(&a, &b), 0) << "no overflow in the difference";
}

// An 8 x 8 tile of four colours, index (x + 2y) % 4 at picture row y.
class PatternFill : public ::testing::Test {
 protected:
  void SetUp() override {
    tools::BmpPicture p;
    p.width = p.height = 8;
    p.palette = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) p.indexes.push_back(static_cast<uint8_t>((x + 2 * y) % 4));
    }
    ASSERT_EQ(tile_.FromBytes(tools::Bmp_Write8(p)), 1);
    // Uses the header and bitmap of tile_, so the tile has to be loaded first. A failed assertion
    // above ends SetUp, and the test body is then not run.
    pattern_ = {tile_.header, tile_.bitmap, 8, 8, 0, 0};
    palette_ = p.palette;
  }
  // Repeats the tile every 8 pixels from the surface origin, for coordinates that are not
  // negative. At (13, 9) the tile position is (5, 1), giving index (5 + 2) % 4 = 3.
  uint16_t Expected(int x, int y) const { return Px(palette_[static_cast<size_t>((x % 8 + 2 * (y % 8)) % 4)]); }

  test::LoadedBitmap tile_;
  FillPattern pattern_{};
  std::vector<uint32_t> palette_;
};

TEST_F(PatternFill, AnchoredAtTheSurfaceOrigin) {
  // A pattern anchored at the polygon's corner would show index 0 at (1, 1); anchored at the
  // surface it shows index 3. Every start keeps clear of column 0, which is never filled.
  for (POINT at : {POINT{1, 1}, POINT{6, 3}, POINT{13, 9}}) {
    Surface s(40, 30);
    s.Fill(kWhite);
    FillOn(s, Fill(true, false, &pattern_), {at, {at.x + 20, at.y}, {at.x + 20, at.y + 15}, {at.x, at.y + 15}});
    for (int y = at.y; y < at.y + 15; ++y) {
      for (int x = at.x; x < at.x + 20; ++x) ASSERT_EQ(s.At(x, y), Expected(x, y)) << x << "," << y;
    }
  }
}

// Tiles reaching outside their bitmap, and bitmaps that are not 8-bit, fall
// back to the fill colour.
TEST_F(PatternFill, UnusableTilesFallBackToTheFillColour) {
  struct Case {
    const char* what;
    int32_t height, width, offset;
  };
  // The numbers are height, width, offset, each set breaking a bound of the 8 x 8 bitmap. For the
  // huge tile, INT_MAX * INT_MAX wraps to 1 in 32 bits, so a size computed that way would seem to
  // fit.
  const Case cases[] = {{"one row too many", 9, 8, 0},   {"one column too many", 8, 9, 0},
                        {"offset past the end", 8, 8, 1}, {"negative offset", 8, 8, -8},
                        {"huge tile", INT_MAX, INT_MAX, 0}, {"empty tile", 0, 8, 0},
                        {"negative width", 8, -8, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FillPattern bad = pattern_;
    bad.tileHeight = c.height;
    bad.tileWidth = c.width;
    bad.tileOffset = c.offset;
    Surface s(20, 20);
    s.Fill(kWhite);
    FillOn(s, Fill(true, false, &bad), {{2, 2}, {18, 2}, {18, 18}, {2, 18}});
    EXPECT_EQ(s.At(10, 10), Px(kRed));
  }
  FillPattern smaller = pattern_;
  smaller.tileHeight = smaller.tileWidth = 4;
  // Offset 36 is stored row 4, column 4. The tile's last byte is 36 + 3 * 8 + 3 = 63, the last of
  // the bitmap's 64.
  smaller.tileOffset = 4 * 8 + 4;  // the tile of the upper right quarter fits
  Surface s(20, 20);
  s.Fill(kWhite);
  FillOn(s, Fill(true, false, &smaller), {{2, 2}, {18, 2}, {18, 18}, {2, 18}});
  // Red is also the pattern's first colour, so this check depends on a pixel whose index is not 0.
  EXPECT_NE(s.At(10, 10), Px(kRed));

  Surface sixteen(8, 8);
  FillPattern wrongDepth = pattern_;
  // Only the bitmap changes; the header still describes the 8-bit tile, so the header alone cannot
  // reveal the mismatch.
  wrongDepth.bitmap = sixteen.bitmap();
  s.Fill(kWhite);
  FillOn(s, Fill(true, false, &wrongDepth), {{2, 2}, {18, 2}, {18, 18}, {2, 18}});
  EXPECT_EQ(s.At(10, 10), Px(kRed));
}

#if ROAVEL_HAVE_CAIRO
// Cairo's even-odd fill without anti-aliasing: whether each pixel centre
// lies inside.
std::vector<uint8_t> CairoInside(int w, int h, const std::vector<POINT>& pts) {
  cairo_surface_t* cs = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(cs);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_move_to(cr, pts[0].x, pts[0].y);
  for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
  cairo_close_path(cr);
  cairo_fill(cr);
  // Pending drawing must be flushed before the pixel bytes are read directly.
  cairo_surface_flush(cs);
  std::vector<uint8_t> inside(static_cast<size_t>(w * h));
  const unsigned char* data = cairo_image_surface_get_data(cs);
  // Rows can be padded, so they are addressed by stride rather than by width.
  const int stride = cairo_image_surface_get_stride(cs);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) inside[static_cast<size_t>(y * w + x)] = data[y * stride + x] != 0;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(cs);
  return inside;
}

double DistanceToSegment(double px, double py, POINT a, POINT b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // t is the position along the segment of the point nearest to (px, py), clamped to the ends. For
  // (5, 3) and the segment (0, 0) to (4, 0), t = 20 / 16 becomes 1 and the distance is hypot(1,
  // 3). Coinciding ends have no length, so t = 0 avoids dividing by zero.
  double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}
#endif

// Random polygons, some self-intersecting and reaching outside: away from
// their edges the interior matches Cairo's.
TEST(FillPolygon, InteriorMatchesCairo) {
#if !ROAVEL_HAVE_CAIRO
  GTEST_SKIP() << "Cairo is not installed";
#else
  const int w = 96, h = 72;
  // The fixed seed repeats the same polygons on every run with a given standard library.
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> xs(-20, w + 20), ys(-20, h + 20), n(3, 9);
  int compared = 0;
  for (int round = 0; round < 60; ++round) {
    std::vector<POINT> pts(static_cast<size_t>(n(rng)));
    for (POINT& p : pts) p = {xs(rng), ys(rng)};
    Surface s(w, h);
    s.Fill(kWhite);
    FillOn(s, Fill(true, false), pts);
    const std::vector<uint8_t> ref = CairoInside(w, h, pts);
    for (int y = 0; y < h; ++y) {
      // The first and last columns are left out because the fill never paints them, while Cairo
      // does.
      for (int x = 1; x < w - 1; ++x) {
        double d = 1e9;
        for (size_t i = 0; i < pts.size(); ++i) {
          // Measured from the pixel centre, the point Cairo tests; the modulo adds the closing
          // edge from the last point to the first.
          d = std::min(d, DistanceToSegment(x + 0.5, y + 0.5, pts[i], pts[(i + 1) % pts.size()]));
        }
        // Close to an edge the two may round differently, so only pixels more than two units away
        // count.
        if (d <= 2.0) continue;
        ++compared;
        ASSERT_EQ(s.At(x, y) == Px(kRed), ref[static_cast<size_t>(y * w + x)] != 0)
            << "round " << round << " pixel " << x << "," << y;
      }
    }
  }
  // Guards against the distance rule skipping nearly everything; 60 rounds of 94 x 72 pixels offer
  // 406080 candidates.
  EXPECT_GT(compared, 100000);
#endif
}

}  // namespace
