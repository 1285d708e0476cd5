/*
 * Draws lines, polygons, rectangles and ellipses through the GDI calls into small 16-bit bitmaps
 * and compares the stored pixels with hand-drawn pictures or with geometry worked out in floating
 * point. A Canvas holds the bitmap with its pen and brush; a test draws through its DC and then
 * reads the DIB memory back by Picture or Raw, so no GetPixel conversion stands between drawing
 * and checking. The random tests seed their generators with constants, so a round number in a
 * failure message can be replayed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/platform/gdi_test_util.h"

namespace {

using gditest::Rgb565;
using gditest::Surface;

// These are stored 565 values as Raw returns them, not COLORREFs: full red sets the top five bits,
// 31 << 11 = 0xF800, so the red brush must leave exactly that value.
constexpr uint32_t kPaper = 0xFFFF;  // white
constexpr uint32_t kInk = 0x0000;    // black pen
constexpr uint32_t kFill = 0xF800;   // red brush

// A 16-bit surface on white paper with a pen and a brush selected.
class Canvas : public Surface {
 public:
  // Passing -h makes the section top-down. With brush false a NULL_BRUSH is selected, yet brush_
  // is still created so that the destructor can delete it without a special case.
  Canvas(int w, int h, int penWidth = 1, int penStyle = PS_SOLID, bool brush = true)
      : Surface(Rgb565(w, -h)), w_(w), h_(h) {
    Fill(kPaper);
    pen_ = CreatePen(penStyle, penWidth, RGB(0, 0, 0));
    brush_ = CreateSolidBrush(RGB(255, 0, 0));
    oldPen_ = SelectObject(dc(), pen_);
    oldBrush_ = SelectObject(dc(), brush ? brush_ : GetStockObject(NULL_BRUSH));
  }
  ~Canvas() {
    // The former pen and brush go back in first, so neither object is deleted while selected. The
    // Surface destructor runs after this body, which is why dc() still works here.
    SelectObject(dc(), oldPen_);
    SelectObject(dc(), oldBrush_);
    DeleteObject(pen_);
    DeleteObject(brush_);
  }
  // '#' ink, 'o' fill, '.' paper, '?' anything else.
  std::string Picture() const {
    std::string out;
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        uint32_t v = Raw(x, y);
        out += v == kInk ? '#' : v == kFill ? 'o' : v == kPaper ? '.' : '?';
      }
      out += '\n';
    }
    return out;
  }

 private:
  int w_, h_;
  HPEN pen_;
  HBRUSH brush_;
  HGDIOBJ oldPen_, oldBrush_;
};

struct LineCase {
  POINT a, b;
  const char* picture;
};

TEST(GdiDraw, OnePixelLinesLeaveOutTheirLastPoint) {
  // The fifth case traced: at x = 1 the line is at y = 0.5 and goes to row 1, at x = 2 it is at
  // row 1, at x = 3 it is at 1.5 and goes to row 2, and x = 4 is the end point left out. Equal end
  // points therefore draw nothing.
  const LineCase cases[] = {
      {{0, 1}, {5, 1}, "......\n#####.\n......\n......\n"},
      {{5, 1}, {0, 1}, "......\n.#####\n......\n......\n"},
      {{0, 0}, {3, 3}, "#.....\n.#....\n..#...\n......\n"},
      {{1, 3}, {1, 0}, "......\n.#....\n.#....\n.#....\n"},
      {{0, 0}, {4, 2}, "#.....\n.##...\n...#..\n......\n"},  // halves round down the page
      {{2, 2}, {2, 2}, "......\n......\n......\n......\n"},
  };
  for (const auto& c : cases) {
    Canvas k(6, 4);
    POINT pts[2] = {c.a, c.b};
    ASSERT_TRUE(Polyline(k.dc(), pts, 2));
    EXPECT_EQ(k.Picture(), c.picture) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
  }
}

TEST(GdiDraw, LineToDrawsFromTheCurrentPosition) {
  Canvas k(5, 3);
  POINT previous{9, 9};
  ASSERT_TRUE(MoveToEx(k.dc(), 0, 0, &previous));
  EXPECT_EQ(previous.x, 0) << "a new DC starts at the origin";
  ASSERT_TRUE(LineTo(k.dc(), 4, 0));
  // The corner (4, 0) is left out by the first line as its end and drawn by this one as its start,
  // so joined segments have no gap. The last end point (4, 2) stays paper.
  ASSERT_TRUE(LineTo(k.dc(), 4, 2));
  ASSERT_TRUE(MoveToEx(k.dc(), 0, 2, &previous));
  EXPECT_EQ(previous.x, 4);
  EXPECT_EQ(previous.y, 2);
  EXPECT_EQ(k.Picture(), "#####\n....#\n.....\n");
  POINT one[1] = {{0, 0}};
  // One point makes no segment, and a null point array must be refused rather than read.
  EXPECT_FALSE(Polyline(k.dc(), one, 1));
  EXPECT_FALSE(Polygon(k.dc(), nullptr, 3));
}

TEST(GdiDraw, NullPenDrawsNoLines) {
  // The calls still report success with a null pen; the drawing is skipped, not refused.
  Canvas k(5, 3, 1, PS_NULL);
  POINT pts[3] = {{0, 0}, {4, 2}, {0, 2}};
  ASSERT_TRUE(Polyline(k.dc(), pts, 3));
  ASSERT_TRUE(LineTo(k.dc(), 4, 0));
  EXPECT_EQ(k.Picture(), ".....\n.....\n.....\n");
}

TEST(GdiDraw, RectangleFrameAndInside) {
  {
    Canvas k(7, 5);
    // Right and bottom are exclusive: 1, 1, 5, 4 puts the frame on columns 1 to 4 and rows 1 to 3.
    ASSERT_TRUE(Rectangle(k.dc(), 1, 1, 5, 4));
    EXPECT_EQ(k.Picture(), ".......\n.####..\n.#oo#..\n.####..\n.......\n");
  }
  {
    Canvas k(7, 5, 1, PS_NULL);
    ASSERT_TRUE(Rectangle(k.dc(), 5, 4, 1, 1)) << "corners in any order";
    EXPECT_EQ(k.Picture(), ".......\n.ooo...\n.ooo...\n.......\n.......\n")
        << "without a pen one column and one row less";
  }
  {
    Canvas k(7, 5, 1, PS_SOLID, false);
    ASSERT_TRUE(Rectangle(k.dc(), 0, 0, 7, 5));
    EXPECT_EQ(k.Picture(), "#######\n#.....#\n#.....#\n#.....#\n#######\n") << "null brush";
  }
}

TEST(GdiDraw, FillRectUsesTheGivenBrushOnly) {
  Canvas k(5, 3);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT r{1, 0, 3, 2};
  EXPECT_EQ(FillRect(k.dc(), &r, black), 1);
  // Right lies left of left here, so there is nothing to paint, but the call still counts as a
  // success. The null brush below is the failing case.
  RECT empty{3, 0, 1, 2};
  EXPECT_EQ(FillRect(k.dc(), &empty, black), 1);
  EXPECT_EQ(FillRect(k.dc(), &r, nullptr), 0);
  EXPECT_EQ(k.Picture(), ".##..\n.##..\n.....\n");
}

struct Vec {
  double x, y;
};

// Reference fill: a pixel is inside when the crossings of its row at or left
// of its centre are odd (even-odd) or do not cancel (winding).
bool InsidePolygon(const std::vector<POINT>& p, double cx, double cy, bool winding) {
  int count = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const POINT& a = p[i];
    const POINT& b = p[(i + 1) % p.size()];
    // The range of rows is half open, so a vertex shared by two edges is counted once, not twice.
    // Skipping level edges also keeps the division below from dividing by zero.
    if (a.y == b.y || cy < std::min(a.y, b.y) || cy >= std::max(a.y, b.y)) continue;
    // The x where the edge meets the row: for (0,0) to (4,2) at cy = 0.5 it is 0 + 0.5 * 4 / 2 =
    // 1.
    double x = a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
    if (x <= cx) count += winding ? (b.y > a.y ? 1 : -1) : 1;
  }
  return winding ? count != 0 : (count & 1) != 0;
}

TEST(GdiDraw, PolygonInteriorsFollowTheFillMode) {
  // A five-pointed star: its centre is inside by winding, outside by even-odd.
  const POINT star[5] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas k(21, 20, 1, PS_NULL);
    SetPolyFillMode(k.dc(), mode);
    ASSERT_TRUE(Polygon(k.dc(), star, 5));
    // At the centre (10.5, 10.5) two edges cross to the left, near x = 4.7 and 6.7, both running
    // upwards. Winding adds them to -2, which is inside; even-odd counts 2, which is outside.
    EXPECT_EQ(k.Raw(10, 10), mode == WINDING ? kFill : kPaper) << mode;
    EXPECT_EQ(k.Raw(10, 3), kFill) << "a point of the star";
  }
  // Random polygons against the reference rule, partly outside the bitmap.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-8, 40);
  for (int round = 0; round < 60; ++round) {
    // Between 3 and 9 vertices, with the two fill modes taking turns by round. Crossing edges and
    // repeated points are welcome, since the reference copes with them.
    std::vector<POINT> pts(3 + round % 7);
    for (auto& p : pts) p = POINT{coord(rng), coord(rng)};
    bool winding = round % 2 == 1;
    Canvas k(32, 32, 1, PS_NULL);
    SetPolyFillMode(k.dc(), winding ? WINDING : ALTERNATE);
    ASSERT_TRUE(Polygon(k.dc(), pts.data(), static_cast<int>(pts.size())));
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        bool inside = InsidePolygon(pts, x + 0.5, y + 0.5, winding);
        ASSERT_EQ(k.Raw(x, y), inside ? kFill : kPaper) << "round " << round << " at " << x << "," << y;
      }
    }
  }
}

TEST(GdiDraw, SquareFillCoversItsLeftAndTopEdgesOnly) {
  Canvas k(6, 6, 1, PS_NULL);
  const POINT square[4] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
  ASSERT_TRUE(Polygon(k.dc(), square, 4));
  EXPECT_EQ(k.Picture(), "......\n.ooo..\n.ooo..\n.ooo..\n......\n......\n");
  // The outline reaches column 4 and row 4, which the fill alone leaves as paper, so the framed
  // square is one pixel larger each way.
  Canvas framed(6, 6);
  ASSERT_TRUE(Polygon(framed.dc(), square, 4));
  EXPECT_EQ(framed.Picture(), "......\n.####.\n.#oo#.\n.#oo#.\n.####.\n......\n")
      << "the pen draws on the vertices";
}

// Distance from p to the segment, not to the endless line: clamping t is what makes the caps
// round. For a = (0,0), b = (4,0), p = (6,0), t is 1.5, becomes 1, and the distance is 2. A
// segment of no length takes t = 0 and measures to its point.
double SegmentDistance(Vec p, Vec a, Vec b) {
  double ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
  double t = len2 > 0 ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * ex), p.y - (a.y + t * ey));
}

TEST(GdiDraw, WidePensDrawRoundCappedStrokes) {
  {
    // The cap looks square at this size: the corner pixel's centre is about 1.41 from the end
    // point's centre, still under the radius of 1.5.
    Canvas k(9, 5, 3);
    POINT pts[2] = {{2, 2}, {6, 2}};
    ASSERT_TRUE(Polyline(k.dc(), pts, 2));
    EXPECT_EQ(k.Picture(), ".........\n.#######.\n.#######.\n.#######.\n.........\n");
  }
  {
    Canvas k(8, 6, 2);
    POINT pts[2] = {{2, 3}, {5, 3}};
    ASSERT_TRUE(Polyline(k.dc(), pts, 2));
    EXPECT_EQ(k.Picture(), "........\n........\n.#####..\n.#####..\n........\n........\n")
        << "an even width lies between pixel rows";
  }
  // Random thick polylines against the distance rule.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(-6, 36), widthOf(2, 9);
  for (int round = 0; round < 40; ++round) {
    int width = widthOf(rng);
    std::vector<POINT> pts(2 + round % 4);
    for (auto& p : pts) p = POINT{coord(rng), coord(rng)};
    Canvas k(30, 30, width);
    ASSERT_TRUE(Polyline(k.dc(), pts.data(), static_cast<int>(pts.size())));
    // An odd width is centred on pixel centres and an even one on the grid corner, so the
    // reference shifts its points by half a pixel for odd widths.
    double c = (width & 1) ? 0.5 : 0.0, r = width / 2.0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 30; ++x) {
        double d = 1e9;
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
          d = std::min(d, SegmentDistance({x + 0.5, y + 0.5}, {pts[i].x + c, pts[i].y + c},
                                          {pts[i + 1].x + c, pts[i + 1].y + c}));
        }
        if (std::fabs(d - r) < 1e-9) continue;  // on the edge either way
        ASSERT_EQ(k.Raw(x, y), d < r ? kInk : kPaper)
            << "round " << round << " width " << width << " at " << x << "," << y;
      }
    }
  }
}

TEST(GdiDraw, EllipseStaysInItsRectangleAndIsSymmetric) {
  // The rectangle leaves a margin of one pixel on each side, and its columns 1 to 11 mirror about
  // 6 and its rows 1 to 7 about 4. The symmetry checks below rest on this.
  Canvas k(13, 9);
  ASSERT_TRUE(Ellipse(k.dc(), 1, 1, 12, 8));
  std::string pic = k.Picture();
  EXPECT_EQ(pic.substr(0, 14), std::string(13, '.') + "\n") << "nothing above the rectangle";
  EXPECT_EQ(k.Raw(6, 4), kFill) << "the centre is filled";
  EXPECT_EQ(k.Raw(1, 4), kInk) << "left end of the outline";
  EXPECT_EQ(k.Raw(11, 4), kInk) << "right end";
  EXPECT_EQ(k.Raw(6, 1), kInk) << "top";
  EXPECT_EQ(k.Raw(6, 7), kInk) << "bottom";
  EXPECT_EQ(k.Raw(1, 1), kPaper) << "corners stay";
  for (int y = 0; y < 9; ++y) {
    EXPECT_EQ(k.Raw(0, y), kPaper);
    EXPECT_EQ(k.Raw(12, y), kPaper);
    for (int x = 0; x < 13; ++x) {
      ASSERT_EQ(k.Raw(x, y), k.Raw(12 - x, y)) << x << "," << y;
      ASSERT_EQ(k.Raw(x, y), k.Raw(x, 8 - y)) << x << "," << y;
    }
  }
  // The outline is closed: no filled pixel touches paper.
  for (int y = 1; y < 8; ++y) {
    for (int x = 1; x < 12; ++x) {
      if (k.Raw(x, y) != kFill) continue;
      EXPECT_NE(k.Raw(x - 1, y), kPaper);
      EXPECT_NE(k.Raw(x + 1, y), kPaper);
      EXPECT_NE(k.Raw(x, y - 1), kPaper);
      EXPECT_NE(k.Raw(x, y + 1), kPaper);
    }
  }
  Canvas plain(13, 9, 1, PS_NULL);
  ASSERT_TRUE(Ellipse(plain.dc(), 1, 1, 12, 8));
  EXPECT_EQ(plain.Raw(1, 4), kFill) << "without a pen the fill reaches the edge";
  EXPECT_EQ(plain.Raw(1, 1), kPaper);
}

TEST(GdiDraw, ShapesReachingFarOutsideAreClipped) {
  Canvas k(3, 3, 5);  // rows of 6 pixel bytes padded to 8
  // Bytes 6 and 7 lie past the last pixel but inside the row, so a span one pixel too long on the
  // right changes them and is noticed at the end. They are set after the constructor, whose Fill
  // writes pixels and leaves padding alone.
  for (int y = 0; y < 3; ++y) k.Row(y)[6] = k.Row(y)[7] = 0x5A;
  // Differences between these coordinates do not fit in 32 bits, so edge arithmetic done in int
  // would overflow.
  const POINT far[4] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN + 7}, {INT32_MAX, INT32_MAX},
                        {-5, INT32_MAX}};
  EXPECT_TRUE(Polyline(k.dc(), far, 4));
  EXPECT_TRUE(Polygon(k.dc(), far, 4));
  EXPECT_TRUE(Rectangle(k.dc(), INT32_MIN, -1, INT32_MAX, INT32_MAX));
  EXPECT_TRUE(Ellipse(k.dc(), -100000, -100000, 100000, 100000));
  RECT huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  EXPECT_EQ(FillRect(k.dc(), &huge, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))), 1);
  Canvas thin(3, 3);
  for (int y = 0; y < 3; ++y) thin.Row(y)[6] = thin.Row(y)[7] = 0x5A;
  EXPECT_TRUE(Polyline(thin.dc(), far, 4));
  // Two billion pixels long at row 1: the line has to be cut to the bitmap and still ink the
  // middle pixel.
  EXPECT_TRUE(MoveToEx(thin.dc(), -1000000000, 1, nullptr));
  EXPECT_TRUE(LineTo(thin.dc(), 1000000000, 1));
  EXPECT_EQ(thin.Raw(1, 1), kInk) << "a long line still crosses the bitmap";
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(k.Row(y)[6], 0x5A);
    EXPECT_EQ(k.Row(y)[7], 0x5A);
    EXPECT_EQ(thin.Row(y)[6], 0x5A);
    EXPECT_EQ(thin.Row(y)[7], 0x5A);
  }
}

}  // namespace
