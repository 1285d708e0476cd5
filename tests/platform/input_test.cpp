/*
 * Feeds pen and key events into the platform's input layer and checks which window receives them
 * and with what parameters. Each test makes windows, drains pending messages and clears the shared
 * log, so that creation messages don't count. It then injects events, drains again and compares
 * what the windows recorded. Button, Shift, focus and capture state carries over from one injected
 * event to the next, so the order of the table rows is part of the expectation.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"
#include "tests/platform/window_test_util.h"

namespace {

using wintest::Log;
using wintest::Make;
using wintest::Seen;

class Input : public wintest::WindowTest {};

// Filters the log to the pen messages, so that whatever else a window receives can't upset the
// exact comparisons. WM_CAPTURECHANGED isn't among them and is asked for separately.
std::vector<Seen> PenMessages() {
  return Log::Get().Of({WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONDBLCLK});
}

TEST_F(Input, PenGoesToTheWindowUnderThePointThenToTheCapture) {
  // low and high overlap in the square from 80 to 100, where high, made later, is expected to win.
  // low sits at the screen origin, so the child rectangles read as screen coordinates too.
  HWND low = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
  HWND high = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{80, 80, 180, 180});
  HWND child = Make(low, WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 50});
  HWND hidden = Make(low, WS_CHILD, RECT{60, 0, 70, 10});
  HWND disabled = Make(low, WS_CHILD | WS_VISIBLE | WS_DISABLED, RECT{0, 60, 10, 70});
  wintest::Drain();
  Log::Get().Clear();
  struct Case {
    UINT message;
    LONG x, y;
    HWND window;  // null: nobody takes it
    // The point in the receiver's own coordinates: screen (15, 12) less the child's origin (10,
    // 10) gives (5, 2).
    LPARAM at;
    // The move to (90, 90) expects MK_LBUTTON only because the row before it pressed the button;
    // an up message already reports it released.
    WPARAM keys;
  } cases[] = {
      {WM_MOUSEMOVE, 5, 5, low, MAKELPARAM(5, 5), 0},
      {WM_LBUTTONDOWN, 15, 12, child, MAKELPARAM(5, 2), MK_LBUTTON},
      {WM_MOUSEMOVE, 90, 90, high, MAKELPARAM(10, 10), MK_LBUTTON},  // the upper window
      {WM_LBUTTONUP, 65, 5, low, MAKELPARAM(65, 5), 0},              // not the hidden child
      {WM_LBUTTONDBLCLK, 5, 65, low, MAKELPARAM(5, 65), MK_LBUTTON}, // nor the disabled one
      {WM_LBUTTONUP, 300, 200, nullptr, 0, 0},                       // no window there
  };
  for (const Case& c : cases) {
    Log::Get().Clear();
    EXPECT_EQ(Platform_InjectPen(c.message, c.x, c.y), c.window ? TRUE : FALSE) << c.x;
    wintest::Drain();
    if (c.window)
      EXPECT_EQ(PenMessages(), (std::vector<Seen>{{c.window, c.message, c.keys, c.at}}));
    else
      EXPECT_TRUE(PenMessages().empty());
  }
  EXPECT_EQ(WindowFromPoint(POINT{20, 20}), child);

  // With the capture every pen message goes to the child, in its coordinates.
  EXPECT_EQ(SetCapture(child), nullptr);
  EXPECT_EQ(GetCapture(), child);
  Log::Get().Clear();
  Platform_InjectPen(WM_LBUTTONDOWN, 20, 20);
  Platform_InjectPen(WM_MOUSEMOVE, 150, 150);
  Platform_InjectPen(WM_MOUSEMOVE, 2, 3);
  Platform_InjectPen(WM_LBUTTONUP, 300, 200);
  wintest::Drain();
  std::vector<Seen> captured = {
      {child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10)},
      {child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(140, 140)},
      {child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-8, -7)},
      {child, WM_LBUTTONUP, 0, MAKELPARAM(290, 190)},
  };
  EXPECT_EQ(PenMessages(), captured);
  // Index 2 is the move to (2, 3): 2 - 10 = -8 and 3 - 10 = -7. The coordinates are signed 16-bit
  // halves, and reading them unsigned would give 65528 for -8.
  auto last = PenMessages()[2];
  EXPECT_EQ(GET_X_LPARAM(last.lParam), -8);
  EXPECT_EQ(GET_Y_LPARAM(last.lParam), -7);

  Log::Get().Clear();
  EXPECT_TRUE(ReleaseCapture());
  // Read without a drain: the notice must have reached the child before ReleaseCapture returns.
  EXPECT_EQ(Log::Get().Of({WM_CAPTURECHANGED}), (std::vector<Seen>{{child, WM_CAPTURECHANGED, 0, 0}}));
  Platform_InjectPen(WM_MOUSEMOVE, 150, 150);
  wintest::Drain();
  EXPECT_EQ(PenMessages(), (std::vector<Seen>{{high, WM_MOUSEMOVE, 0, MAKELPARAM(70, 70)}}));

  // A window that is destroyed loses the capture.
  SetCapture(high);
  DestroyWindow(high);
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(low);
  (void)hidden;
  (void)disabled;
}

TEST_F(Input, KeysGoToTheFocusAndTranslateIntoCharacters) {
  HWND a = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10});
  HWND b = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10});
  wintest::Drain();
  Log::Get().Clear();
  EXPECT_FALSE(Platform_InjectKey(WM_KEYDOWN, 'A')) << "nobody has the focus";
  EXPECT_EQ(SetFocus(a), nullptr);
  EXPECT_EQ(SetFocus(b), a);
  // The old window hears first, with the new one in wParam; then the new window hears, with the
  // old one. No drain here either, so SetFocus itself must deliver these.
  EXPECT_EQ(Log::Get().Of({WM_SETFOCUS, WM_KILLFOCUS}),
            (std::vector<Seen>{{a, WM_SETFOCUS, 0, 0},
                               {a, WM_KILLFOCUS, reinterpret_cast<WPARAM>(b), 0},
                               {b, WM_SETFOCUS, reinterpret_cast<WPARAM>(a), 0}}));
  Log::Get().Clear();
  struct Key {
    UINT message;
    WPARAM key;
  } keys[] = {{WM_KEYDOWN, 'A'},      {WM_KEYUP, 'A'},       {WM_KEYDOWN, VK_SHIFT},
              {WM_KEYDOWN, 'B'},      {WM_KEYUP, VK_SHIFT},  {WM_KEYDOWN, '7'},
              {WM_KEYDOWN, VK_DOWN},  {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, u'\u5317'}};
  for (const Key& k : keys) ASSERT_TRUE(Platform_InjectKey(k.message, k.key));
  wintest::Drain();
  std::vector<WPARAM> chars;
  for (const Seen& s : Log::Get().Of({WM_CHAR})) chars.push_back(s.wParam);
  // 'A' without Shift gives 'a', and 'B' between the Shift down and up stays 'B'. VK_DOWN yields
  // no character, and the injected WM_CHAR passes through unchanged.
  EXPECT_EQ(chars, (std::vector<WPARAM>{'a', 'B', '7', '\r', 0x5317}));
  auto downs = Log::Get().Of({WM_KEYDOWN, WM_KEYUP});
  ASSERT_EQ(downs.size(), 8u);
  EXPECT_EQ(downs[0].window, b);
  EXPECT_EQ(downs[0].lParam, 1);
  // Bits 31 and 30 mark a release of a key that was down, and the low 1 is the repeat count.
  EXPECT_EQ(static_cast<uint32_t>(downs[1].lParam), 0xC0000001u);
  DestroyWindow(b);
  // Focus isn't handed back to a, though a still exists.
  EXPECT_EQ(GetFocus(), nullptr);
  DestroyWindow(a);
}

}  // namespace
