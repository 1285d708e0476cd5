// Waypath's screen effects: button flights of 8 frames in a window narrower
// than 601 pixels and 12 in a wider one, and every transition bounded over
// rectangles that are tiny, off the window or whole, each ending with the
// panel's busy word back at 0; the composed frames of the slides read off
// the window, which tell each direction (and a checked button's opposite)
// apart.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/wait_hook.h"
#include "plugins/waypath/features.h"
#include "plugins/waypath/screen_effects.h"
#include "plugins/waypath/waypath.h"
#include "tests/plugins/waypath_rig.h"

namespace {

using waypathtest::Rig;

// The frames a transition shows, as the window's pixels at four places (the
// middles of the left, right, top and bottom edges), read by the wait hook
// while each frame waits for its time: the picture before the first frame,
// then every frame that differs from the one before.
struct Edges {
  uint16_t left, right, top, bottom;  // RGB565 pixels of the screen
  bool operator==(const Edges&) const = default;
};
struct FrameReader {
  HWND window = nullptr;
  int32_t width = 0, height = 0;
  std::vector<Edges> seen;
};
FrameReader g_reader;

void ReadFrame() {
  RECT place{};
  GetWindowRect(g_reader.window, &place);
  LONG stride = 0;
  const uint16_t* screen = Platform_ScreenPixels(&stride);
  const auto at = [&](int32_t x, int32_t y) {
    return screen[(place.top + y) * (stride / 2) + place.left + x];
  };
  const int32_t w = g_reader.width, h = g_reader.height;
  const Edges e{at(4, h / 2), at(w - 5, h / 2), at(w / 2, 4), at(w / 2, h - 5)};
  if (g_reader.seen.empty() || !(g_reader.seen.back() == e)) g_reader.seen.push_back(e);
}

// The window shows one plain colour.
void FillWindow(HWND window, COLORREF colour) {
  HDC dc = GetDC(window);
  RECT all{0, 0, 4000, 4000};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  ReleaseDC(window, dc);
}

// Which edge of the window the new picture enters from, in the first frame
// that shows it.
enum class Enters { kLeft, kRight, kTop, kBottom, kUnclear };

// Runs `run` over a window that shows `before`, reading its frames; the
// edge where the first composed frame shows something new.
template <typename Run>
Enters FirstFrameEntry(Rig& rig, int32_t width, int32_t height, COLORREF before, Run run) {
  ShowWindow(rig.window(), SW_SHOW);  // its DC draws on the screen
  FillWindow(rig.window(), before);
  g_reader = FrameReader{rig.window(), width, height, {}};
  Platform_SetWaitHook(ReadFrame, 1);
  run();
  Platform_SetWaitHook(nullptr, 0);
  if (g_reader.seen.size() < 2) return Enters::kUnclear;
  const Edges& first = g_reader.seen[0];
  const Edges& frame = g_reader.seen[1];
  const bool l = frame.left != first.left, r = frame.right != first.right;
  const bool t = frame.top != first.top, b = frame.bottom != first.bottom;
  if (l && !r && !t && !b) return Enters::kLeft;
  if (r && !l && !t && !b) return Enters::kRight;
  if (t && !b && !l && !r) return Enters::kTop;
  if (b && !t && !l && !r) return Enters::kBottom;
  return Enters::kUnclear;
}

const char* Name(Enters e) {
  switch (e) {
    case Enters::kLeft: return "left";
    case Enters::kRight: return "right";
    case Enters::kTop: return "top";
    case Enters::kBottom: return "bottom";
    default: return "unclear";
  }
}

TEST(WaypathEffects, EachPushBringsTheNewPictureInFromItsOwnEdge) {
  // The quiet clock moves while the frame waits; the plug-in's clock
  // stands, so every frame waits its bound and the hook reads the frame
  // before it.
  Platform_UseQuietClock(1);
  struct Case {
    int32_t code;
    Enters entry;
  };
  // A push to the left moves the old picture left and brings the new one in
  // from the right, and so on.
  const Case cases[] = {{1, Enters::kRight}, {2, Enters::kLeft}, {3, Enters::kBottom},
                        {4, Enters::kTop},   {11, Enters::kRight}, {12, Enters::kLeft}};
  for (const Case& c : cases) {
    Rig rig(320, 240);
    rig.state()->lastPeriod = 30;
    const Enters entry = FirstFrameEntry(rig, 320, 240, RGB(0, 0, 248), [&] {
      EXPECT_GT(Transition_Run(c.code, RECT{0, 0, 0, 0}, 0, 0, 0), 0) << c.code;
    });
    EXPECT_STREQ(Name(entry), Name(c.entry)) << "code " << c.code;
    ASSERT_FALSE(g_reader.seen.empty());
    EXPECT_EQ(g_reader.seen.front().left, 0x001F) << "the first picture is the window's (blue)";
  }
  Platform_UseRealClock();
}

TEST(WaypathEffects, ACheckedButtonsEffectRunsTheOtherWay) {
  Platform_UseQuietClock(1);
  struct Case {
    const char* text;
    bool checked;
    Enters entry;
  } cases[] = {{"!1_", false, Enters::kRight}, {"!1_", true, Enters::kLeft},
               {"!2_", false, Enters::kLeft},  {"!2_", true, Enters::kRight},
               {"!3_", true, Enters::kTop}};
  for (const Case& k : cases) {
    Rig rig(320, 240);
    rig.state()->lastPeriod = 30;
    std::strcpy(rig.panel()->effectText, k.text);
    OprtButton* b = rig.Button(8, "BusWP_X");
    b->checked = k.checked ? 1 : -1;
    const Enters entry = FirstFrameEntry(rig, 320, 240, RGB(0, 0, 248),
                                         [&] { Transition_FromSpec(kTransitionRelease, b); });
    EXPECT_STREQ(Name(entry), Name(k.entry)) << k.text << (k.checked ? " checked" : "");
  }
  Platform_UseRealClock();
}

TEST(WaypathEffects, AFlightTakesEightFramesAt600PixelsAndTwelveAt601) {
  for (int32_t width : {600, 601}) {
    Rig rig(width, 480);
    rig.Button(1, "BusWP_Menu^+2-3");
    OprtButton* in = rig.Button(2, "A^_1_X0_-200_Y0_0_", RECT{10, 10, 110, 70});
    OprtButton* out = rig.Button(3, "B^_1_X0_0_Y0_300_", RECT{10, 100, 110, 160});
    in->enabled = -1;
    std::vector<LONG> lefts;
    int32_t busy = 0;
    rig.onPaint = [&] {
      lefts.push_back(in->rect.left);
      busy = rig.panel()->pluginBusy;
    };
    Waypath_OnOprtEvent(1, rig.ButtonId(1), 0);
    EXPECT_EQ(rig.paints, width == 600 ? 8 : 12) << width;
    EXPECT_EQ(busy, 1) << "busy while the frames run";
    ASSERT_FALSE(lefts.empty());
    EXPECT_EQ(lefts.back(), 10) << "the flown-in button ends at its place";
    EXPECT_LT(lefts.front(), 10);
    EXPECT_EQ(in->rect.left, 10);
    EXPECT_EQ(in->enabled, -1) << "the panel's command sets the final state";
    EXPECT_EQ(out->rect.top, 100);
    EXPECT_EQ(rig.panel()->pluginBusy, 0);
  }
}

TEST(WaypathEffects, AFlightListSkipsButtonsAlreadyInTheirStateAndNumbersPastThePage) {
  Rig rig(600, 480);
  rig.Button(1, "BusWP_Menu^+3-99+123456789");
  rig.Button(3, "C^_1_X0_-50_Y0_0_");  // enabled already 1
  Waypath_OnOprtEvent(1, rig.ButtonId(1), 0);
  EXPECT_EQ(rig.paints, 0);
}

TEST(WaypathEffects, EveryEffectEndsNotBusyOverTinyOffWindowAndWholeRectangles) {
  const int32_t codes[] = {1,   2,   3,   4,   11,  12,  13,  14,  21,  22,  23,  24,  101, 201,
                           202, 211, 212, 301, 302, 303, 304, 351, 352, 353, 354, 0,   -5,  999};
  const RECT rects[] = {RECT{100, 100, 105, 105}, RECT{5000, 5000, 5100, 5100}, RECT{-300, -300, -200, -100},
                        RECT{0, 0, 0, 0}, RECT{600, 400, 900, 600}};
  // Sleeps move the virtual clock at once: bounded waits cost no real time.
  Platform_UseVirtualClock(TRUE);
  Rig rig(640, 480);
  WaypathState* s = rig.state();
  s->lastPeriod = 30;  // paced frames
  for (int32_t code : codes) {
    for (const RECT& r : rects) {
      for (int32_t m : {0, 3, 1000000}) {
        rig.paints = 0;
        // The clock stopped: every wait ends at its bound.
        const int32_t frames = Transition_Run(code, r, m, 0, 0);
        EXPECT_LE(frames, 128) << code;
        EXPECT_EQ(rig.panel()->pluginBusy, 0) << code;
        EXPECT_LE(rig.paints, 1) << code;
        const bool known = code > 0 && code != 999;
        if (known && r.left == 0 && r.right == 0 && m == 0) { EXPECT_GT(frames, 0) << code << " over the window"; }
      }
    }
  }
  Platform_UseRealClock();
}

TEST(WaypathEffects, ACheckedButtonRunsTheOppositeDirectionAndTheTextIsCleared) {
  Rig rig(320, 240);
  struct Case {
    const char* text;
    bool checked;
    bool ran;
  } cases[] = {
      {"!1_", false, true}, {"!!2_0_0_100_100_M40_", true, true}, {"!11_", true, true},
      {"1_", false, false}, {"", false, false},
  };
  for (const Case& k : cases) {
    std::strcpy(rig.panel()->effectText, k.text);
    OprtButton* b = rig.Button(8, "BusWP_X");
    b->checked = k.checked ? 1 : -1;
    rig.paints = 0;
    Transition_FromSpec(kTransitionRelease, b);
    EXPECT_EQ(rig.paints, k.ran ? 1 : 0) << k.text;
    EXPECT_STREQ(rig.panel()->effectText, k.ran ? "" : k.text) << k.text;
  }
}

TEST(WaypathEffects, EaseAndFramePacing) {
  struct Case {
    int32_t step, limit, done, eased;
  } cases[] = {{30, 100, 5, 30}, {30, 100, 20 + 11, 20}, {5, 10, 9, 5}, {6, 10, 9, 4}};
  for (const Case& k : cases) EXPECT_EQ(Fx_EaseStep(k.step, k.limit, k.done), k.eased);
  Rig rig;
  WaypathState* s = rig.state();
  s->lastPeriod = 5;
  uint32_t start = 77;
  Fx_WaitFrame(&start, -1);
  EXPECT_EQ(start, 0u) << "a negative wait only reads the clock";
  s->clock = 40;
  Fx_WaitFrame(&start, 10);
  EXPECT_EQ(start, 40u) << "a period of 10 ms or less never waits";
}

}  // namespace
