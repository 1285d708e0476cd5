// View motion driven by injected pen and key commands: drags under and over
// the threshold, the drag arrow, glide steps, the nine stretch steps of a zoom, key pans,
// a refused zoom, and a view without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/map/draw_state.h"
#include "core/map/view_request.h"
#include "core/view/render_thread.h"
#include "core/view/view_motion.h"
#include "kit/bitmap_file.h"
#include "tests/core/view/view_test_support.h"
#include "tools/lib/bmp_writer.h"

namespace {

// Sends pen and key commands to a view through MapView_Command and checks the return value, the
// source offset of the shown picture, and the centre and widths written to the bound variables. A
// drag, a glide or a key repeat first shifts the picture; the lift or the commit then turns that
// shift into a new map centre. Events reported by the engine go through OnMapEvent into one shared
// list. SetUp empties that list and commits the frame the expected numbers rest on, so it has to
// run before a command is sent.
struct MapEvents {
  std::vector<std::pair<int32_t, int32_t>> seen;  // code, phase
};
// Global because the engine's callback is a plain function. The tests share it, so what one of
// them leaves has to be cleared before the next.
MapEvents g_events;

intptr_t OnMapEvent(CallbackPair*, int32_t code, int32_t phase, intptr_t) {
  g_events.seen.push_back({code, phase});
  return 0;
}

class ViewMotion : public ::testing::Test {
 protected:
  // At 2 map units a pixel, without rotation and with the anchor in the middle of the 400 x 300
  // view, a shift of n pixels moves the centre by 2n units. The list is cleared last, so events
  // from setting up the frame do not count.
  void SetUp() override {
    ASSERT_TRUE(world.Frame(5000, 5000, 2.0, 0.0, 200, 150));
    world.engine()->draw->mapEventFn = OnMapEvent;
    g_events.seen.clear();
  }
  int32_t Pen(int32_t sub, int32_t x, int32_t y) {
    return MapView_Command(world.view(), kCmdPointer, sub, x, y, nullptr, nullptr, nullptr,
                           nullptr);
  }
  // The key itself is the command and the kind of press takes the place of the pen's sub-command;
  // a key has no position, so x and y are 0.
  int32_t Key(int32_t key, int32_t kind) {
    return MapView_Command(world.view(), key, kind, 0, 0, nullptr, nullptr, nullptr, nullptr);
  }
  // Rests at half the margin, 40 on both axes. A picture moved right or down by n pixels lowers
  // the value by n.
  POINT Source() { return MapView_GetAppliedParams(world.view())->presentSource; }
  bool Saw(int32_t phase) {
    for (auto& e : g_events.seen)
      if (e.first == MAPEV_VIEW && e.second == phase) return true;
    return false;
  }
  viewtest::World world{400, 300};
};

// The step goes along both axes at once, so 24 is a way of about 34 pixels and still counts as a
// click: the limit holds for each axis, not for the straight distance.
TEST_F(ViewMotion, APenThatMovesTwentyFourPixelsOrLessIsAClickAndMovesNothing) {
  for (int32_t step : {10, 24}) {
    world.vars.cx = 5000;
    EXPECT_EQ(Pen(kPenDown, 100, 100), 1);
    EXPECT_EQ(Pen(kPenMove, 100 + step, 100 - step), 1);
    EXPECT_EQ(ViewRequest_Pending(world.engine())->a, kPenHold) << "held still, a glide may follow";
    EXPECT_EQ(Pen(kPenUp, 100 + step, 100 - step), 0) << step;
    EXPECT_EQ(world.vars.cx, 5000.0f);
    EXPECT_EQ(Source().x, kViewMargin / 2);
  }
}

// The shift is measured from where the pen went down, not from the last move: after 30 and then 60
// pixels the source is 40 - 60 = -20, not 40 - 90. It may go below zero.
TEST_F(ViewMotion, ADragShiftsThePictureAtOnceAndRecentresOnTheAnchorWhenThePenLifts) {
  EXPECT_EQ(Pen(kPenDown, 100, 100), 1);
  EXPECT_EQ(Pen(kPenMove, 130, 100), 1);
  EXPECT_EQ(Source().x, 40 - 30) << "the picture follows the pen";
  EXPECT_EQ(Pen(kPenMove, 160, 90), 1);
  EXPECT_EQ(Source().x, 40 - 60);
  EXPECT_EQ(Source().y, 40 + 10);
  EXPECT_EQ(Pen(kPenUp, 160, 90), 1);
  // The map point shown at the anchor is now the centre: 60 pixels left and
  // 10 pixels down of the old one, at 2 units a pixel (y grows upward).
  EXPECT_NEAR(world.vars.cx, 5000 - 60 * 2, 2.0);
  EXPECT_NEAR(world.vars.cy, 5000 - 10 * 2, 2.0);
  EXPECT_EQ(world.vars.redraw, 1);
  EXPECT_TRUE(Saw(3)) << "the drag's end is told to the shell";
}

TEST_F(ViewMotion, GlideStepsMoveEightPixelsAtTheWindowEdgeAndTheLiftEndsTheGlide) {
  // Publishing the request by hand puts the view into the glide without a pen held still first.
  ViewRequest glide{world.view(), kCmdPointer, kPenGlide, 0, 0, 0, 0, 0};
  ViewRequest_Publish(world.engine(), glide);
  EXPECT_EQ(Pen(kPenMove, 400, 150), 1) << "a move while gliding is a glide step";
  EXPECT_EQ(Source().x, 40 + 8);
  EXPECT_EQ(Source().y, 40);
  EXPECT_TRUE(Saw(2));
  // The step depends on how far the pen is from the anchor: 100 of the 200 pixels to the right
  // edge give 4, the full 150 up give 8. Unlike a drag's, these shifts add up, here to 12 right
  // and 8 up.
  EXPECT_EQ(Pen(kPenMove, 300, 0), 1);
  EXPECT_EQ(Source().x, 40 + 8 + 4);
  EXPECT_EQ(Source().y, 40 - 8);
  EXPECT_EQ(Pen(kPenUp, 300, 0), 1) << "the lift ends the glide";
  EXPECT_TRUE(Saw(3));
  // The view travels towards the pen, the reverse of a drag, so the centre grows to 5024 and 5016.
  EXPECT_NEAR(world.vars.cx, 5000 + 12 * 2, 2.0);
  EXPECT_NEAR(world.vars.cy, 5000 + 8 * 2, 2.0);
}

// With 4 frames, (30, -20) lies 56 degrees clockwise from up, nearer to 90 than to 0, which gives
// frame 1. With 8 frames, (-2, -40) lies at 357 degrees, 7.9 steps of 45, and has to wrap to 0
// instead of giving 8. No frames or no movement give 0 too.
TEST(DragArrowFrame, TheFrameNearestThePensWayCountsClockwiseFromUp) {
  struct Case {
    int32_t frames, dx, dy, frame;
  };
  const Case cases[] = {
      {8, 0, -30, 0}, {8, 30, -30, 1}, {8, 30, 0, 2},  {8, 30, 30, 3},   {8, 0, 30, 4},
      {8, -30, 30, 5}, {8, -30, 0, 6}, {8, -30, -30, 7}, {8, -2, -40, 0}, {4, 30, -20, 1},
      {1, 30, 0, 0},  {0, 30, 0, 0},   {8, 0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DragArrow_Frame(c.frames, c.dx, c.dy), c.frame)
        << c.frames << " frames, way " << c.dx << "," << c.dy;
}

// A strip of four 20-pixel frames, each filled with its own colour inside a
// white (transparent) border of 2 pixels.
const COLORREF kFrameColours[4] = {RGB(248, 0, 0), RGB(0, 252, 0), RGB(248, 252, 0),
                                   RGB(248, 0, 248)};

// Owns the header and bitmap it loads and frees them at the end of its scope. The frame colours
// fit 5 bits of red and blue and 6 of green, so a 16-bit surface returns them unchanged and pixels
// can be compared exactly.
struct ArrowStrip {
  ArrowStrip() {
    tools::BmpPicture p;
    p.width = 80;
    p.height = 20;
    for (int32_t y = 0; y < p.height; ++y)
      for (int32_t x = 0; x < p.width; ++x) {
        const int32_t inFrame = x % 20;
        // The border repeats for each frame: x = 20 and 21 are white, x = 22 to 37 take the second
        // colour.
        const bool border = inFrame < 2 || inFrame >= 18 || y < 2 || y >= 18;
        const COLORREF c = kFrameColours[x / 20];
        // The writer takes 0x00BBGGRR, as COLORREF holds it.
        p.colours.push_back(border ? 0xFFFFFFu : static_cast<uint32_t>(c));
      }
    const std::string bmp = tools::Bmp_WriteRgb(p, 24);
    loaded = kit::Bitmap_FromBmp(reinterpret_cast<const uint8_t*>(bmp.data()),
                                 static_cast<int32_t>(bmp.size()), nullptr, &header, &bitmap,
                                 nullptr, nullptr) != 0;
  }
  ~ArrowStrip() { kit::Bitmap_Free(&header, &bitmap); }
  // A constructor cannot use a fatal assertion, so the result is kept here for the test to assert.
  bool loaded = false;
  kit::DibHeader* header = nullptr;
  HBITMAP bitmap = nullptr;
};

// The 20-pixel frame is centred on the anchor (200, 150), so it covers 190 to 209 across and 140
// to 159 down. Pixel (191, 141) lies in its border, and x = 220 would fall into a second frame if
// the whole strip were drawn.
TEST_F(ViewMotion, ADragShowsTheEnginesArrowOnTheAnchorTurnedToThePensWay) {
  ArrowStrip strip;
  ASSERT_TRUE(strip.loaded);
  world.engine()->dragArrow = {strip.header, strip.bitmap};
  const COLORREF ground = RGB(0, 0, 248);
  HBRUSH brush = CreateSolidBrush(ground);
  RECT all{0, 0, 1000, 1000};
  FillRect(world.view()->presentDC, &all, brush);
  DeleteObject(brush);
  struct Case {
    const char* way;
    int32_t x, y;  // where the pen goes from (100, 100)
    int32_t frame;
  };
  const Case cases[] = {{"up", 100, 40, 0}, {"right", 160, 100, 1}, {"down", 100, 160, 2},
                        {"left", 40, 100, 3}, {"mostly up, a little left", 90, 40, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Pen(kPenDown, 100, 100), 1);
    EXPECT_EQ(Pen(kPenMove, c.x, c.y), 1);
    HDC screen = world.view()->screenDC;
    EXPECT_EQ(GetPixel(screen, 200, 150), kFrameColours[c.frame]) << c.way;
    EXPECT_EQ(GetPixel(screen, 200 - 10 + 1, 150 - 10 + 1), ground)
        << c.way << ": the white border is transparent";
    EXPECT_EQ(GetPixel(screen, 200 + 20, 150), ground) << c.way << ": one frame wide";
    EXPECT_EQ(Pen(kPenUp, c.x, c.y), 1);
  }
  // A pan that is no drag (a key's, a glide's) moves the picture without it.
  EXPECT_EQ(MapView_Pan(nullptr, world.view(), 10, 0, nullptr, nullptr, nullptr, 0, nullptr), 1);
  EXPECT_EQ(GetPixel(world.view()->screenDC, 200, 150), ground);
  // The strip is a local and is freed before the fixture's engine, which must not be left holding
  // its handles.
  world.engine()->dragArrow = {nullptr, nullptr};
}

// The same drag as the "up" case above, but with no arrow given to the engine: the anchor pixel
// keeps the ground colour.
TEST_F(ViewMotion, ADragWithoutAnArrowImageShowsOnlyTheMap) {
  const COLORREF ground = RGB(0, 0, 248);
  HBRUSH brush = CreateSolidBrush(ground);
  RECT all{0, 0, 1000, 1000};
  FillRect(world.view()->presentDC, &all, brush);
  DeleteObject(brush);
  EXPECT_EQ(Pen(kPenDown, 100, 100), 1);
  EXPECT_EQ(Pen(kPenMove, 100, 40), 1);
  EXPECT_EQ(GetPixel(world.view()->screenDC, 200, 150), ground);
}

struct Stretch {
  int calls = 0;
  std::vector<int32_t> modes;
  MapEngine* engine = nullptr;
};

// Notes the draw mode during the step itself, because it is back to normal by the time the zoom
// returns.
intptr_t CountStretch(void* user, HDC, double) {
  auto* s = static_cast<Stretch*>(user);
  ++s->calls;
  s->modes.push_back(s->engine->draw->drawMode);
  return 0;
}

TEST_F(ViewMotion, AnAnimatedZoomShowsNineStretchStepsWithTheStretchDrawMode) {
  Stretch stretch;
  stretch.engine = world.engine();
  for (int32_t mode : {kCmdZoomIn, kCmdZoomOut}) {
    // A whole new value drops the count and modes of the previous zoom; it overwrites the engine
    // pointer as well, so that is given again.
    stretch = Stretch{0, {}, world.engine()};
    ASSERT_EQ(MapView_AnimateZoom(world.view(), mode, 0, nullptr, CountStretch, &stretch, 0,
                                  nullptr),
              1);
    EXPECT_EQ(stretch.calls, kZoomSteps);
    for (int32_t m : stretch.modes) EXPECT_EQ(m, 1);
    EXPECT_EQ(world.engine()->draw->drawMode, 2) << "normal drawing again after each step";
  }
}

TEST_F(ViewMotion, ZoomCommandsWriteTheNewWidthsAndDrawTheNewFrame) {
  // Copied before the first command, which changes the applied width. The second zoom starts from
  // the first one's result, so both factors multiply.
  const float units = MapView_GetAppliedParams(world.view())->widthUnits;
  EXPECT_EQ(MapView_Command(world.view(), kCmdZoomIn, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
            1);
  EXPECT_FLOAT_EQ(world.vars.widthUnits, units * kZoomInFactor);
  EXPECT_FLOAT_EQ(MapView_GetAppliedParams(world.view())->widthUnits, units * kZoomInFactor)
      << "the new frame is committed";
  EXPECT_EQ(MapView_Command(world.view(), kCmdZoomOut, 0, 0, 0, nullptr, nullptr, nullptr,
                            nullptr),
            1);
  EXPECT_NEAR(world.vars.widthUnits, units * kZoomInFactor * kZoomOutFactor, 0.01);
}

TEST_F(ViewMotion, ARefusedZoomLeavesTheWidthsAsTheyWere) {
  const float units = world.vars.widthUnits;
  const float degrees = world.vars.widthDegrees;
  // Set by hand to stand for a zoom still running. The widths are compared exactly, since a
  // refusal must not write them at all.
  world.engine()->motion->zoomBusy = 1;
  EXPECT_EQ(MapView_AnimateZoom(world.view(), kCmdZoomIn, 0, nullptr, nullptr, nullptr, 1, nullptr),
            0);
  EXPECT_EQ(world.vars.widthUnits, units);
  EXPECT_EQ(world.vars.widthDegrees, degrees);
  world.engine()->motion->zoomBusy = 0;
}

TEST_F(ViewMotion, KeyPansMoveFiftyPixelsOnceSixARepeatAndCommitOnTheAnchor) {
  struct Case {
    int32_t key;
    POINT shift;
  };
  for (const Case& c : {Case{kCmdKeyLeft, {-50, 0}}, Case{kCmdKeyRight, {50, 0}},
                        Case{kCmdKeyDown, {0, 50}}, Case{kCmdKeyUp, {0, -50}}}) {
    // Starts again from the centred frame, or the previous key's shift would still be in the
    // source offset.
    SetUp();
    EXPECT_EQ(Key(c.key, kKeyPanOnce), 1);
    EXPECT_EQ(Source().x, 40 - c.shift.x) << c.key;
    EXPECT_EQ(Source().y, 40 - c.shift.y) << c.key;
  }
  SetUp();
  EXPECT_EQ(Key(kCmdKeyLeft, kKeyPanRepeat), 1);
  EXPECT_EQ(ViewRequest_Pending(world.engine())->b, kKeyRepeatPixels) << "the repeat's step is stored";
  EXPECT_EQ(Source().x, 40 - kKeyRepeatPixels);
  EXPECT_EQ(Key(kCmdKeyLeft, kKeyPanCommit), 1);
  // The commit turns the 6 shifted pixels into 12 map units: 5000 - 12 = 4988.
  EXPECT_NEAR(world.vars.cx, 5000 - kKeyRepeatPixels * 2, 2.0);
}

TEST_F(ViewMotion, ACommandArrivingWhileAnotherRunsIsRefused) {
  world.engine()->motion->commandBusy = 1;
  EXPECT_EQ(Pen(kPenDown, 10, 10), 0);
  EXPECT_EQ(Key(kCmdKeyLeft, kKeyPanOnce), 0);
  world.engine()->motion->commandBusy = 0;
}

TEST_F(ViewMotion, FittingASmallMapUsesFourThousandthsOfADegree) {
  MapContext* map = world.map();
  // The box is held as west, south, east, north. It spans 0.0005 by 0.001 degrees, both below the
  // smallest width a fit gives.
  map->base.boxDegrees[0] = 117.0f;
  map->base.boxDegrees[2] = 117.0005f;
  map->base.boxDegrees[1] = 30.0f;
  map->base.boxDegrees[3] = 30.001f;
  EXPECT_EQ(MapView_Command(world.view(), kCmdFitDegrees, 0, 0, 0, nullptr, nullptr, nullptr,
                            nullptr),
            1);
  EXPECT_FLOAT_EQ(world.vars.widthDegrees, kFitSmallSpan);
  // The middle of 117 and 117.0005. Floats of this size are about 0.0000076 apart, so the
  // tolerance is little more than one step.
  EXPECT_NEAR(world.vars.lon, 117.00025, 1e-5);
}

TEST_F(ViewMotion, AViewWithoutAWindowDrawsIntoItsOwnSurfaceNeverTheScreen) {
  MapView* view = world.view();
  // Only the view's pointer is cleared; the window itself still belongs to the World.
  view->window = nullptr;
  LONG stride = 0;
  LONG w = 0, h = 0;
  Platform_ScreenSize(&w, &h);
  uint16_t* screen = Platform_ScreenPixels(&stride);
  // The stride counts bytes and a pixel takes two, hence stride / 2. The whole screen is filled
  // with green, so one red pixel drawn there would be counted below.
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) screen[y * (stride / 2) + x] = 0x07E0;
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 1000, 1000};
  FillRect(view->presentDC, &all, red);
  DeleteObject(red);
  EXPECT_EQ(Key(kCmdKeyRight, kKeyPanOnce), 1);
  // Red 255 comes back as 248 because the 16-bit surface keeps 5 bits of it.
  EXPECT_EQ(GetPixel(view->screenDC, 100, 100), RGB(248, 0, 0)) << "its own surface shows the pan";
  int changed = 0;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) changed += screen[y * (stride / 2) + x] != 0x07E0;
  EXPECT_EQ(changed, 0) << "the screen is left alone";
}

}  // namespace
