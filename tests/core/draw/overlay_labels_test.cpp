// Overlay labels, the draw throttle, direction arrows along lines and the
// arrow shapes: the Part's edge cases, the label tables' limits and the
// de-duplication of zero-filled label texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/draw/arrows.h"
#include "core/draw/layer_draw.h"
#include "core/draw/overlay_labels.h"
#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "core/view/view_labels.h"
#include "kit/draw_surface.h"
#include "tests/core/view/view_test_support.h"

namespace {

using kit::PointF;
using viewtest::World;

// Fixture for the label tests: SetUp brings up one frame and opens an empty label pass. A test
// then lays names with Lay() and reads the tables behind labels(). The tables keep filling until
// Labels_BeginFrame is called again, so a test that lays several names counts on from the earlier
// ones unless it restarts the pass itself.
class Labels : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps googletest from running the test body, so no test works on a
    // view without a frame. The scale of 2.0 matters too: it lies above the 1.2 at which road
    // names may cover each other.
    ASSERT_EQ(w.Frame(5e5f, 5e5f, 2.0, 0, 200, 150), 1);
    Labels_BeginFrame(labels());
  }
  ViewLabels* labels() { return w.view()->labels; }
  // A straight piece in view space from the window's middle.
  std::vector<PointF> Piece(float length, double degrees) {
    // The length is in view units, not pixels: at the fixture's scale of 2, a piece of 300 units
    // spans 150 pixels. Only the angle and the length vary between calls, since the start is
    // fixed.
    const PointF from{200, -200};
    const double a = degrees * M_PI / 180;
    return {from, {from.x + static_cast<float>(length * std::cos(a)),
                   from.y + static_cast<float>(length * std::sin(a))}};
  }
  void Lay(const std::vector<PointF>& p, const char* name, int32_t size, int32_t kind,
           int32_t anchor = 0) {
    // The byte count comes from strlen, so a two-byte character counts as two and the terminator
    // is left out.
    Render_TextAlongPath(w.view(), static_cast<int32_t>(p.size()), p.data(), name,
                         static_cast<int32_t>(std::strlen(name)), size, 0, kind, anchor, nullptr);
  }
  World w{400, 300};
};

TEST_F(Labels, AnExtentOf1200PassesTheLengthTestWhateverSizeAndScale) {
  // At 50 units to the pixel, 1200 units are only 24 pixels on screen, yet the size 40 name below
  // is taken.
  ASSERT_EQ(w.Frame(5e5f, 5e5f, 50.0, 0, 200, 150), 1);
  Lay(Piece(1200, 0), "Long", 40, kLabelRotated);
  EXPECT_EQ(labels()->nameCount, 1);
  Lay(Piece(999, 0), "Short", 40, kLabelRotated);
  // Still the first name alone: the pass was not restarted, so a count of 1 means that the piece
  // of 999 units was refused.
  EXPECT_EQ(labels()->nameCount, 1);
  // Per-character names in code page 936 take the spacing test instead.
  Lay(Piece(1200, 0), "Char", 40, kLabelChars);
  EXPECT_EQ(labels()->markCount, 0);
}

// The stored value is -3600 less ten for each degree of the reading angle. 45 gives -3600 - 450 =
// -4050. Directions that would put the text upside down are turned by 180 first: 120 becomes 300,
// giving -3600 - 3000 = -6600, and -120 becomes 60, giving -4200.
TEST_F(Labels, RotatedNamesKeepAReadingAngle) {
  struct Case {
    double degrees;
    float value;
  };
  const std::vector<Case> cases = {{120, -6600}, {-120, -4200}, {0, -3600}, {45, -4050}};
  for (const Case& c : cases) {
    // Restarting the pass for each case keeps the entry under test at names[0] and the count at 1.
    Labels_BeginFrame(labels());
    Lay(Piece(300, c.degrees), "Road", 14, kLabelRotated);
    ASSERT_EQ(labels()->nameCount, 1) << c.degrees;
    // The tolerance of 1 is a tenth of a degree, room for the rounding of the piece's float end
    // point.
    EXPECT_NEAR(labels()->names[0].value, c.value, 1.0f) << c.degrees;
  }
}

TEST_F(Labels, ALabelOfSize10IsNeverKept) {
  for (int32_t kind : {kLabelRotated, kLabelCallout, kLabelMark, kLabelMark2}) {
    Lay(Piece(300, 10), "Tiny", 10, kind);
  }
  EXPECT_EQ(labels()->nameCount + labels()->calloutCount + labels()->markCount, 0);
  // One size larger is kept. The text is the same as before, which also shows that the refused
  // labels left nothing behind for the duplicate test to find.
  Lay(Piece(300, 10), "Tiny", 11, kLabelMark);
  EXPECT_EQ(labels()->markCount, 1);
}

TEST_F(Labels, DuplicatesAreTheSameWholeTextNotTheSameTwoBytes) {
  // Second and fourth bytes agree, the names differ: both are kept.
  Lay(Piece(300, 10), "Abcd", 14, kLabelCallout);
  Lay(Piece(300, 20), "Xbzd", 14, kLabelCallout);
  EXPECT_EQ(labels()->calloutCount, 2);
  // The repeat comes at 30 degrees instead of 10 and is refused all the same: the text decides,
  // not the direction of the piece.
  Lay(Piece(300, 30), "Abcd", 14, kLabelCallout);
  EXPECT_EQ(labels()->calloutCount, 2);
  // These two names have the same length, the same first ten bytes and the same last two, so a
  // comparison of only the start or the end would take them for one.
  Lay(Piece(300, 10), "Ring Road East", 14, kLabelMark);
  Lay(Piece(300, 20), "Ring Road West", 14, kLabelMark);
  Lay(Piece(300, 30), "Ring Road East", 14, kLabelMark);
  EXPECT_EQ(labels()->markCount, 2);
  // Texts are zero-filled whatever name filled the entry before.
  for (int i = 0; i < labels()->markCount; ++i) {
    const LabelEntry& e = labels()->marks[i];
    // The check starts at the terminator and runs to the end of the field. A comparison over the
    // whole field finds equal names equal only if these bytes agree too.
    for (size_t k = std::strlen(e.text); k < sizeof e.text; ++k) ASSERT_EQ(e.text[k], 0);
  }
}

TEST_F(Labels, NamesAreCutTo30BytesAtACharacterBoundary) {
  // Fifteen two-byte characters and one more: the cut keeps whole characters.
  std::string name;
  // Sixteen characters of two bytes make 32 bytes, two more than the limit, so exactly one
  // character has to go.
  for (int i = 0; i < 16; ++i) name += "\xB5\xC0";
  Lay(Piece(600, 0), name.c_str(), 14, kLabelRotated);
  ASSERT_EQ(labels()->nameCount, 1);
  EXPECT_EQ(std::strlen(labels()->names[0].text), 30u);
  // The single leading byte shifts each pair by one. Thirty bytes would now end on the first half
  // of the fifteenth pair, so the cut falls back to 1 + 14 * 2 = 29.
  std::string odd = "a" + name;
  Lay(Piece(600, 5), odd.c_str(), 14, kLabelRotated);
  ASSERT_EQ(labels()->nameCount, 2);
  EXPECT_EQ(std::strlen(labels()->names[1].text), 29u);
}

TEST_F(Labels, ListsStopAtTheirCapacities) {
  char name[8];
  for (int i = 0; i < 40; ++i) {
    // Each callout and mark gets a text of its own, n00 to n39, because a repeated text would be
    // refused as a duplicate before the table was full.
    std::snprintf(name, sizeof name, "n%02d", i);
    Lay(Piece(300, i), name, 14, kLabelCallout);
    Lay(Piece(300, i), name, 14, kLabelMark);
  }
  // Rotated names can share one text here: their table takes repeats when they are laid, and
  // Render_Overlays sorts them out later.
  for (int i = 0; i < 200; ++i) Lay(Piece(300, i), "r", 14, kLabelRotated);
  EXPECT_EQ(labels()->calloutCount, kCalloutLabels);
  EXPECT_EQ(labels()->markCount, kMarkLabels);
  EXPECT_EQ(labels()->nameCount, kNameLabels);
}

TEST_F(Labels, AnAnchoredNameKeepsItsPlaceInTheNextFrame) {
  static const char kName[] = "Main Street";
  Lay(Piece(400, 0), kName, 14, kLabelMark, 1);
  ASSERT_EQ(labels()->markCount, 1);
  // A copy, not a reference: the next pass writes its own label into marks[0].
  const LabelEntry first = labels()->marks[0];
  Labels_BeginFrame(labels());
  // The same road seen longer: the label stays where it was.
  Lay(Piece(600, 0), kName, 14, kLabelMark, 1);
  ASSERT_EQ(labels()->markCount, 1);
  // The place is carried over from the previous pass although Labels_BeginFrame has emptied the
  // list and the piece is now 600 units long instead of 400.
  EXPECT_EQ(labels()->marks[0].x, first.x);
  EXPECT_EQ(labels()->marks[0].y, first.y);
  // Without the switch the label goes where its piece puts it.
  Labels_BeginFrame(labels());
  Lay(Piece(600, 0), kName, 14, kLabelMark, 0);
  EXPECT_NE(labels()->marks[0].x, first.x);
}

TEST_F(Labels, ReservationTableHoldsItsCapacityAndTouchingCounts) {
  // The rectangles are 5 wide at steps of 10, so neighbours such as 0 to 5 and 10 to 15 never
  // touch, and a refusal in the loop could only come from the table being full.
  ASSERT_EQ(kLabelRects, 256);
  for (int i = 0; i < kLabelRects; ++i)
    ASSERT_EQ(Label_Reserve(w.view(), 0, 10 * i, 0, 10 * i + 5, 5), 1) << i;
  EXPECT_EQ(Label_Reserve(w.view(), 0, 5000, 5000, 5001, 5001), -1);  // one more, overlapping nothing
  Labels_BeginFrame(labels());
  // This would collide with the first rectangle of the loop, so its success shows that the new
  // pass emptied the table.
  ASSERT_EQ(Label_Reserve(w.view(), 0, 0, 0, 10, 10), 1);
  EXPECT_EQ(Label_Reserve(w.view(), 0, 10, 10, 20, 20), -1);  // touches a corner
  // Starting at 11 clears the first rectangle by one. It would touch the refused one along y = 10,
  // so success also shows that a refused rectangle is not recorded.
  EXPECT_EQ(Label_Reserve(w.view(), 0, 11, 0, 20, 10), 1);
}

TEST(RectOverlaps, TouchingEdgesOverlap) {
  const RECT a{0, 0, 10, 10};
  struct Case {
    RECT b;
    bool overlaps;
  };
  // Edges count as part of the rectangle: a left edge at 10 meets a right edge at 10, while 11
  // misses it. The list also has a shared corner, a rectangle wholly inside the other, and one
  // level with it that ends at x = -1.
  const std::vector<Case> cases = {{{10, 0, 20, 10}, true}, {{11, 0, 20, 10}, false},
                                   {{0, 10, 10, 20}, true}, {{0, 11, 10, 20}, false},
                                   {{-5, -5, 0, 0}, true},  {{2, 2, 3, 3}, true},
                                   {{-9, 3, -1, 4}, false}};
  for (const Case& c : cases) {
    // Both orders are tried, since the answer must not depend on which rectangle comes first.
    EXPECT_EQ(Rect_Overlaps(a, c.b), c.overlaps);
    EXPECT_EQ(Rect_Overlaps(c.b, a), c.overlaps);
  }
}

TEST_F(Labels, RotatedNamesOfTheSameTextAreDrawnOnce) {
  const LOGFONTW font{};
  w.engine()->draw->labelFont = font;
  Lay(Piece(300, 0), "Ring Road East", 14, kLabelRotated);
  Lay(Piece(300, 60), "Ring Road East", 14, kLabelRotated);
  Lay(Piece(300, -60), "Ring Road West", 14, kLabelRotated);
  // All three are in the table, the repeated text included: rotated names are not compared when
  // they are laid.
  ASSERT_EQ(labels()->nameCount, 3);
  Render_Overlays(w.view());
  // Drawing reserves room for one East and one West. The second East is passed over for its text,
  // although it runs in another direction.
  EXPECT_EQ(labels()->reservedCount, 2);
}

TEST_F(Labels, AtCloseZoomRoadNamesCoverEachOtherButNeverAPointsLabel) {
  // At a scale of 1.2 or less a rotated name is drawn even where another
  // road name took its room, but not over what the point layers reserved.
  ASSERT_EQ(w.Frame(5e5f, 5e5f, 1.0, 0, 200, 150), 1);
  const LOGFONTW font{};
  w.engine()->draw->labelFont = font;
  // Runs one complete pass and returns the number of painted pixels. A rectangle passed in is
  // reserved before Render_Overlays starts, in the place of a point layer's label, and null leaves
  // the window free.
  auto inkWith = [&](const RECT* taken) {
    Labels_BeginFrame(labels());
    kit::Gfx_ClearSurface(&w.view()->back, 0, 0xFFFFFF);
    if (taken) {
      // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
      // lambda that returns one.
      EXPECT_EQ(Label_Reserve(w.view(), 0, taken->left, taken->top, taken->right, taken->bottom), 1);
    }
    Lay(Piece(300, 0), "Ring Road East", 14, kLabelRotated);
    Render_Overlays(w.view());
    int64_t ink = 0;
    // The background is read back from the surface, so the count does not depend on how its pixel
    // format returns white. The corner must therefore stay free of text.
    const COLORREF white = GetPixel(w.view()->backDC, 0, 0);
    for (int y = 0; y < w.view()->requested.drawHeight; ++y)
      for (int x = 0; x < w.view()->requested.drawWidth; ++x)
        ink += GetPixel(w.view()->backDC, x, y) != white;
    return ink;
  };
  const int64_t free = inkWith(nullptr);
  // Without this check, the zero expected below could come from a name that is not drawn under any
  // circumstances.
  ASSERT_GT(free, 0);
  const RECT everywhere{-10000, -10000, 10000, 10000};
  EXPECT_EQ(inkWith(&everywhere), 0) << "a point's icon or name is never covered";
  // The same rectangle reserved by a road name laid earlier in the pass
  // (after the points' turn) does not stop it.
  Labels_BeginFrame(labels());
  kit::Gfx_ClearSurface(&w.view()->back, 0, 0xFFFFFF);
  Lay(Piece(300, 0), "Ring Road West", 14, kLabelRotated);
  Lay(Piece(300, 0), "Ring Road East", 14, kLabelRotated);
  Render_Overlays(w.view());
  // No rectangle was reserved before the road names, so nothing here has the protection of a
  // point's label.
  EXPECT_EQ(labels()->pointRects, 0);
  EXPECT_EQ(labels()->reservedCount, 1) << "the second name is drawn unreserved";
}

TEST(Throttle, SleepsAfterEveryLimitOfCost) {
  World w;
  MapView* v = w.view();
  v->throttleCost = 0;
  v->throttleLimit = 16000;
  v->throttlePause = 1;
  // 2000 * 8 = 16000 reaches the limit exactly, which does not yet trigger the pause. The next
  // call brings 16008, passes it and starts the sum again from 0.
  for (int i = 0; i < 2000; ++i) Render_Throttle(v, 8);
  EXPECT_EQ(v->throttleCost, 16000);
  Render_Throttle(v, 8);  // the 2,001st road passes the limit
  EXPECT_EQ(v->throttleCost, 0);
  // A negative cost switches the throttle off: it is neither added to nor reset.
  v->throttleCost = -1;
  Render_Throttle(v, 8);
  EXPECT_EQ(v->throttleCost, -1);
  v->throttleCost = 0;
  // In a perspective view the cost is not counted either, so it stays at 0.
  v->requested.perspective = 1;
  Render_Throttle(v, 8);
  EXPECT_EQ(v->throttleCost, 0);
}

// Fixture for the arrow tests, which judge by painted pixels on a cleared back surface. Positions
// and sizes are written as pixels times scale(), because the arrow calls take view units, with y
// negated.
class Arrows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(w.Frame(5e5f, 5e5f, 150.0, 0, 200, 150), 1);  // the float path
    kit::Gfx_ClearSurface(&w.view()->back, 0, 0xFFFFFF);
    // Taken right after clearing, before a test can paint over the corner.
    white = Pixel(0, 0);
  }
  COLORREF Pixel(int x, int y) { return GetPixel(w.view()->backDC, x, y); }
  int Painted() {
    int n = 0;
    // Counts over an area larger than the 400 by 300 window, so paint beyond the window's edge is
    // noticed too.
    for (int y = 0; y < 380; ++y)
      for (int x = 0; x < 480; ++x) n += Pixel(x, y) != white;
    return n;
  }
  double scale() const { return w.view()->requested.scale; }
  World w{400, 300};
  COLORREF white = 0;
  COLORREF fill = 0x0000FF, outline = 0x000080;
};

TEST_F(Arrows, AnArrowWhoseReferenceCornersLieWithin2PixelsIsNotDrawn) {
  kit::DrawStyle pen{};
  // The style holds pointers to the colours, so they have to outlive the draw calls; as fixture
  // members they do.
  pen.fillColour = &fill;
  pen.outlineColour = &outline;
  // Chevron: notch and tip 0.5 s apart along x; 2 s pixels is 1 pixel.
  const float y = static_cast<float>(-100.5 * scale());
  Arrow_DrawChevron(w.view(), &pen, &w.view()->back, static_cast<float>(100.5 * scale()), y,
                    static_cast<float>(2 * scale()), 0, 1);
  EXPECT_EQ(Painted(), 0);
  // Doubling the size puts the two corners 0.5 * 4 = 2 pixels apart, which is enough for the arrow
  // to be drawn.
  Arrow_DrawChevron(w.view(), &pen, &w.view()->back, static_cast<float>(100.5 * scale()), y,
                    static_cast<float>(4 * scale()), 0, 1);
  EXPECT_GT(Painted(), 0);
}

TEST_F(Arrows, TheLongDartNeverFillsTheNotch) {
  kit::DrawStyle pen{};
  pen.fillColour = &fill;
  pen.outlineColour = &outline;
  const float s = static_cast<float>(60 * scale());
  const float px = static_cast<float>(200.5 * scale()), py = static_cast<float>(-150.5 * scale());
  // Between the notch and the wings' base, behind the arrow point.
  const POINT behind = MapView_ProjectPoint(w.view(), px - 0.65f * s, py);
  // With s at 60 pixels, this point lies 12 pixels ahead of the position and the other one 39
  // pixels behind it. At heading 0 the arrow points along positive x.
  const POINT ahead = MapView_ProjectPoint(w.view(), px + 0.2f * s, py);
  Arrow_DrawDart(w.view(), &pen, &w.view()->back, px, py, s, 0, 1);
  // The plain dart leaves the point behind bare, whereas the long dart, drawn at the same place
  // and size below, paints it.
  EXPECT_EQ(Pixel(behind.x, behind.y), white);
  EXPECT_NE(Pixel(ahead.x, ahead.y), white);
  kit::Gfx_ClearSurface(&w.view()->back, 0, 0xFFFFFF);
  Arrow_DrawLongDart(w.view(), &pen, &w.view()->back, px, py, s, 0, 1);
  EXPECT_NE(Pixel(behind.x, behind.y), white);
  EXPECT_TRUE(Arrow_Draw(kArrowOutline, w.view(), &pen, &w.view()->back, px, py, s, 0, 1));
  // A kind that Arrow_Draw does not handle is reported as false.
  EXPECT_FALSE(Arrow_Draw(2, w.view(), &pen, &w.view()->back, px, py, s, 0, 1));
}

TEST_F(Arrows, ArrowsAlongALineFollowItsWidthAndLength) {
  const ArrowLook chevron{kArrowChevron, fill, outline};
  const std::vector<PointF> line = {{0, static_cast<float>(-100 * scale())},
                                    {static_cast<float>(400 * scale()), static_cast<float>(-100 * scale())}};
  // A width of 5 is too small for arrows in a flat view, and 6 is the first that gets them.
  EXPECT_EQ(Render_ArrowAlongPath(w.view(), line.data(), 2, 5, &chevron, 0), 0);
  // 400 pixels: first step 9 pixels, then 27 each.
  EXPECT_EQ(Render_ArrowAlongPath(w.view(), line.data(), 2, 6, &chevron, 0), 15);
  kit::Gfx_ClearSurface(&w.view()->back, 0, 0xFFFFFF);
  Render_ArrowAlongPath(w.view(), line.data(), 2, 7, &chevron, 0);
  const int asSeven = Painted();
  kit::Gfx_ClearSurface(&w.view()->back, 0, 0xFFFFFF);
  Render_ArrowAlongPath(w.view(), line.data(), 2, 8, &chevron, 0);
  EXPECT_EQ(Painted(), asSeven);  // sized as for 8
  const std::vector<PointF> shortLine = {{0, -1000}, {static_cast<float>(8 * scale()), -1000}};
  // A line of 8 pixels is too short for even one arrow at a width that otherwise gets them.
  EXPECT_EQ(Render_ArrowAlongPath(w.view(), shortLine.data(), 2, 8, &chevron, 0), 0);
  const std::vector<PointF> longLine = {{0, -1000}, {static_cast<float>(1e5 * scale()), -1000}};
  // However long the line, the number of arrows stops at kArrowsMax.
  EXPECT_EQ(Render_ArrowAlongPath(w.view(), longLine.data(), 2, 8, &chevron, 0), kArrowsMax);
  const ArrowLook none{0, fill, outline};
  EXPECT_EQ(Render_ArrowAlongPath(w.view(), line.data(), 2, 8, &none, 0), 0);
  // Perspective lowers the smallest width: 3 now gets arrows and 2 does not, where the flat view
  // refused 5.
  w.view()->requested.perspective = 1;
  EXPECT_GT(Render_ArrowAlongPath(w.view(), line.data(), 2, 3, &chevron, 0), 0);
  EXPECT_EQ(Render_ArrowAlongPath(w.view(), line.data(), 2, 2, &chevron, 0), 0);
}

}  // namespace
