// The keyboard's cover watch on the platform's windows: a window over the
// first edit hides the keyboard, the edit shown again brings it back and
// remembers the window under it, and that window is enabled again while
// the keyboard stays hidden.
#include <gtest/gtest.h>

#include "dialogs/records/keyboard_cover.h"
#include "platform/platform.h"

namespace {

class KeyboardCoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW c{};
    c.lpfnWndProc = DefWindowProcW;
    c.lpszClassName = kClass;
    ASSERT_TRUE(RegisterClassW(&c));
    dialog_ = Make(nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 800, 480);
    edit_ = Make(dialog_, WS_CHILD | WS_VISIBLE, 20, 20, 300, 40);
    below_ = Make(dialog_, WS_CHILD | WS_VISIBLE, 0, 70, 800, 100);  // under the edit's lower-left corner
  }
  void TearDown() override {
    DestroyWindow(dialog_);
    UnregisterClassW(kClass, nullptr);
  }
  HWND Make(HWND parent, DWORD style, int x, int y, int w, int h) {
    return CreateWindowExW(0, kClass, u"", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
  }
  static constexpr const char16_t* kClass = u"KeyboardCoverTest";
  HWND dialog_ = nullptr, edit_ = nullptr, below_ = nullptr;
};

TEST_F(KeyboardCoverTest, ACoveredEditHidesTheKeyboardAndTheWindowUnderItIsEnabledAgain) {
  KeyboardCover cover{};
  HWND over = nullptr;
  struct Step {
    const char* what;
    bool covered;  // a window over the edit
    bool shown;    // the keyboard up
    bool disableBelow;
    KeyboardCoverStep expected;
    bool belowEnabled;  // after the step
  } const steps[] = {
      {"the edit in view, the keyboard up", false, true, false, kKeyboardKeep, true},
      {"a window over the edit", true, true, false, kKeyboardHide, true},
      {"still covered, the keyboard down", true, false, false, kKeyboardKeep, true},
      {"the edit in view again", false, false, false, kKeyboardShow, true},
      {"the keyboard's window disables the one under it", false, true, true, kKeyboardKeep, false},
      {"covered again: hidden", true, true, false, kKeyboardHide, false},
      {"while hidden the window under it is enabled again", true, false, false, kKeyboardKeep, true},
  };
  for (const Step& s : steps) {
    if (s.covered && !over) over = Make(dialog_, WS_CHILD | WS_VISIBLE, 10, 10, 400, 50);
    if (!s.covered && over) {
      DestroyWindow(over);
      over = nullptr;
    }
    if (s.disableBelow) EnableWindow(below_, FALSE);
    EXPECT_EQ(KeyboardCover_Step(&cover, edit_, nullptr, s.shown), s.expected) << s.what;
    EXPECT_EQ(IsWindowEnabled(below_) != FALSE, s.belowEnabled) << s.what;
  }
  EXPECT_EQ(cover.below, below_) << "the window 20 px under the edit's lower-left corner";
}

}  // namespace
