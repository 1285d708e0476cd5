/*
 * Drives the system edit control through window messages and injected pen taps, then reads its
 * state back as text, selection and screen pixels. Each test builds a popup parent with one edit
 * child and destroys the parent at the end. The helpers create the child and read its text and
 * selection, so the tests compare plain values. The subclassing test also keeps the system
 * procedure and a message counter in globals, because a window procedure has no other way to reach
 * them.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "tests/platform/window_test_util.h"

namespace {

using wintest::Behaviour;
using wintest::Make;

class EditField : public wintest::WindowTest {};

std::u16string TextOf(HWND w) {
  WCHAR buf[128] = {};
  GetWindowTextW(w, buf, 128);
  return buf;
}

// Reads the selection both ways EM_GETSEL reports it, through the two pointers and packed into the
// result's low and high words, and expects them to agree. The start value 99 exposes a control
// that leaves the outputs unwritten.
std::pair<DWORD, DWORD> Selection(HWND w) {
  DWORD start = 99, end = 99;
  const LRESULT both = SendMessageW(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                    reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(LOWORD(both), start);
  EXPECT_EQ(HIWORD(both), end);
  return {start, end};
}

// Takes the field's edges in parent coordinates and turns them into a size: {10, 10, 190, 40}
// becomes 180 by 30 at (10, 10).
HWND MakeEdit(HWND parent, RECT r, DWORD style = 0) {
  return CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | style, r.left,
                         r.top, r.right - r.left, r.bottom - r.top, parent,
                         reinterpret_cast<HMENU>(1001), nullptr, nullptr);
}

TEST_F(EditField, TypingKeysAndSelectionsEditTheTextAtTheCaret) {
  HWND parent = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 60});
  HWND edit = MakeEdit(parent, RECT{10, 10, 190, 40});
  ASSERT_NE(edit, nullptr);
  // The steps are cumulative: each row gives the text and caret after all the rows before it, so
  // inserting or reordering one changes what follows. Return and Escape leave the text alone, and
  // moving right at the end or deleting back in an empty field changes nothing.
  struct Step {
    UINT message;
    WPARAM value;
    const char16_t* text;
    DWORD caret;
  } steps[] = {
      {WM_CHAR, u'a', u"a", 1},          {WM_CHAR, u'b', u"ab", 2},
      {WM_CHAR, 0x4E2D, u"ab中", 3},     {WM_KEYDOWN, VK_LEFT, u"ab中", 2},
      {WM_CHAR, u'x', u"abx中", 3},      {WM_CHAR, VK_BACK, u"ab中", 2},
      {WM_KEYDOWN, VK_HOME, u"ab中", 0}, {WM_KEYDOWN, VK_DELETE, u"b中", 0},
      {WM_KEYDOWN, VK_END, u"b中", 2},   {WM_CHAR, VK_RETURN, u"b中", 2},
      {WM_CHAR, VK_ESCAPE, u"b中", 2},   {WM_KEYDOWN, VK_RIGHT, u"b中", 2},
      {WM_CHAR, VK_BACK, u"b", 1},       {WM_CHAR, VK_BACK, u"", 0},
      {WM_CHAR, VK_BACK, u"", 0},
  };
  for (const Step& s : steps) {
    SendMessageW(edit, s.message, s.value, 1);
    EXPECT_EQ(TextOf(edit), s.text) << "after 0x" << std::hex << s.message << " " << s.value;
    EXPECT_EQ(Selection(edit), std::make_pair(s.caret, s.caret));
  }
  SetWindowTextW(edit, u"hello");
  EXPECT_EQ(Selection(edit), std::make_pair(DWORD{0}, DWORD{0}));  // a new text puts the caret first
  SendMessageW(edit, EM_SETSEL, 1, 3);
  EXPECT_EQ(Selection(edit), std::make_pair(DWORD{1}, DWORD{3}));
  SendMessageW(edit, WM_CHAR, u'E', 1);  // replaces the selection
  EXPECT_EQ(TextOf(edit), u"hElo");
  // An end of -1 selects up to the end of the text, here 4 for the four characters of "hElo".
  SendMessageW(edit, EM_SETSEL, 0, static_cast<LPARAM>(-1));
  EXPECT_EQ(Selection(edit), std::make_pair(DWORD{0}, DWORD{4}));
  // An end past the text is cut to its length, so 99 becomes 4.
  SendMessageW(edit, EM_SETSEL, 3, 99);
  EXPECT_EQ(Selection(edit), std::make_pair(DWORD{3}, DWORD{4}));
  DestroyWindow(parent);
}

TEST_F(EditField, PaintsInTheParentsColoursWithTheCaretOnlyWhileFocused) {
  Platform_SetScreenSize(320, 240);
  HWND parent = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 60});
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  // Answers only WM_CTLCOLOREDIT, whose wParam is the DC to set the text colour on and whose
  // result is the background brush. Other messages are marked as not handled.
  Behaviour colours = [&](HWND, UINT message, WPARAM wParam, LPARAM, bool* handled) -> LRESULT {
    if (message != WM_CTLCOLOREDIT) {
      *handled = false;
      return 0;
    }
    SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 255));
    return reinterpret_cast<LRESULT>(yellow);
  };
  wintest::Behave(parent, &colours);
  HWND edit = MakeEdit(parent, RECT{10, 10, 190, 40});
  SetWindowTextW(edit, u"Ab");
  wintest::Drain();
  LONG stride = 0;
  const uint16_t* screen = Platform_ScreenPixels(&stride);
  // The stride counts bytes while the pixels are 16 bits wide, hence the halving.
  auto pixel = [&](int x, int y) { return screen[y * (stride / 2) + x]; };
  const uint16_t yellow565 = 0xFFE0, blue565 = 0x001F;
  EXPECT_EQ(pixel(185, 12), yellow565);  // the field's background from the parent's brush
  int blue = 0;
  for (int y = 10; y < 40; ++y)
    for (int x = 10; x < 60; ++x) blue += pixel(x, y) == blue565;
  EXPECT_GT(blue, 10);  // the text in the parent's colour
  // The caret: a bar after the text, there only with the focus.
  auto caretColumns = [&] {
    int columns = 0;
    for (int x = 12; x < 190; ++x) {
      int run = 0;
      for (int y = 12; y < 38; ++y) run += pixel(x, y) == blue565;
      columns += run >= 10;
    }
    return columns;
  };
  const int without = caretColumns();
  SendMessageW(edit, EM_SETSEL, 2, 2);
  SetFocus(edit);
  wintest::Drain();
  EXPECT_GT(caretColumns(), without);
  SetFocus(parent);
  wintest::Drain();
  EXPECT_EQ(caretColumns(), without);
  DestroyWindow(parent);
  // The brush goes after the window, which may ask for it whenever it paints.
  DeleteObject(yellow);
}

// A library's own class over the system's: the class information of
// "Edit" gives its procedure, which the subclass calls for every message.
LRESULT CALLBACK_Forward(HWND w, UINT m, WPARAM wp, LPARAM lp);
// Must be set before a Library_Edit window is created, since the messages sent during creation
// already pass through CALLBACK_Forward.
WNDPROC g_systemEdit = nullptr;
int g_forwarded = 0;
LRESULT CALLBACK_Forward(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  ++g_forwarded;
  return CallWindowProcW(g_systemEdit, w, m, wp, lp);
}

TEST_F(EditField, ALibrarySubclassesTheSystemClassThroughItsClassInformation) {
  WNDCLASSW info{};
  // The lower-case name finds the same class as "Edit" below, so class names match without case.
  ASSERT_TRUE(GetClassInfoW(nullptr, u"edit", &info));
  EXPECT_EQ(info.lpfnWndProc, Platform_EditProc);
  EXPECT_FALSE(GetClassInfoW(nullptr, u"NoSuchClass", &info));
  ASSERT_TRUE(GetClassInfoW(nullptr, u"Edit", &info));
  g_systemEdit = info.lpfnWndProc;
  info.lpfnWndProc = CALLBACK_Forward;
  info.lpszClassName = u"Library_Edit";
  ASSERT_NE(RegisterClassW(&info), 0);
  HWND parent = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 60});
  HWND edit = CreateWindowExW(0, u"Library_Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 30, parent,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  // Creation has already forwarded messages; starting again from zero ties the count to the typed
  // character.
  g_forwarded = 0;
  SendMessageW(edit, WM_CHAR, u'q', 1);
  EXPECT_EQ(TextOf(edit), u"q");
  EXPECT_GE(g_forwarded, 1);
  // A tap focuses the field and puts the caret at the nearest character.
  SetWindowTextW(edit, u"wwwwwwww");
  // Parent and field both start at (0, 0), so the pen position equals the position in the field.
  // Column 1 must give caret 0.
  ASSERT_TRUE(Platform_InjectPen(WM_LBUTTONDOWN, 1, 10));
  Platform_InjectPen(WM_LBUTTONUP, 1, 10);
  wintest::Drain();
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(Selection(edit), std::make_pair(DWORD{0}, DWORD{0}));
  Platform_InjectPen(WM_LBUTTONDOWN, 99, 10);
  Platform_InjectPen(WM_LBUTTONUP, 99, 10);
  wintest::Drain();
  // Column 99 is the field's last one. The exact caret depends on the font's widths, so only a
  // lower bound is tested.
  EXPECT_GT(Selection(edit).first, 2u);
  DestroyWindow(parent);
  EXPECT_TRUE(UnregisterClassW(u"Library_Edit", nullptr));
}

}  // namespace
