// Waypath's screen effects: button flights of 8 frames in a window narrower
// than 601 pixels and 12 in a wider one, and every transition bounded over
// rectangles that are tiny, off the window or whole, each ending with the
// panel's busy word back at 0.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugins/waypath/features.h"
#include "plugins/waypath/screen_effects.h"
#include "plugins/waypath/waypath.h"
#include "tests/plugins/waypath_rig.h"

namespace {

using waypathtest::Rig;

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
