#include <gtest/gtest.h>

#include <functional>

#include "platform/platform.h"
#include "tests/platform/gdi_test_util.h"
#include "tests/platform/window_test_util.h"

namespace {

using wintest::Behaviour;
using wintest::Make;

class ClipChildren : public wintest::WindowTest {};

// A parent that fills its whole client area at every paint and a child
// that fills its own: with WS_CLIPCHILDREN the child stays on top when only
// the parent is painted again; without it the parent's fill covers it.
TEST_F(ClipChildren, AParentsPaintLeavesItsChildrenOnTopOnlyWithTheStyle) {
  for (const bool clip : {true, false}) {
    HWND parent = Make(nullptr, WS_POPUP | WS_VISIBLE | (clip ? WS_CLIPCHILDREN : 0u), RECT{0, 0, 100, 100});
    HWND child = Make(parent, WS_CHILD | WS_VISIBLE, RECT{20, 20, 60, 60});
    auto filler = [](COLORREF colour) {
      return [colour](HWND w, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_PAINT) {
          *handled = false;
          return 0;
        }
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
        HDC dc = GetDC(w);  // the whole client area, as the dialogs paint
        RECT r;
        GetClientRect(w, &r);
        HBRUSH b = CreateSolidBrush(colour);
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(w, dc);
        return 0;
      };
    };
    Behaviour red = filler(RGB(255, 0, 0)), blue = filler(RGB(0, 0, 255));
    wintest::Behave(parent, &red);
    wintest::Behave(child, &blue);
    wintest::Drain();
    InvalidateRect(parent, nullptr, FALSE);
    wintest::Drain();
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetPixel(screen, 40, 40), clip ? RGB(0, 0, 248) : RGB(248, 0, 0)) << "clip " << clip;  // as RGB565 keeps them
    EXPECT_EQ(GetPixel(screen, 10, 10), RGB(248, 0, 0));
    ReleaseDC(nullptr, screen);
    DestroyWindow(parent);
  }
}

// Releasing a parent's DC paints the children under it again only when
// something was drawn through it: reading the screen through it (a pixel, a
// copy out of it) leaves them be, so a child that reads what lies under it
// does not ask for its own paint for ever.
TEST_F(ClipChildren, AParentsDcOnlyReadFromAsksNoChildToPaintAgain) {
  HWND parent = Make(nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 100, 100});
  HWND child = Make(parent, WS_CHILD | WS_VISIBLE, RECT{20, 20, 60, 60});
  int paints = 0;
  Behaviour counter = [&paints](HWND w, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
    if (m != WM_PAINT) {
      *handled = false;
      return 0;
    }
    ++paints;
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    EndPaint(w, &ps);
    return 0;
  };
  wintest::Behave(child, &counter);
  wintest::Drain();
  gditest::Surface copy(gditest::Dib(100, -100, 16));
  HDC memory = copy.dc();
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  const RECT all{0, 0, 100, 100};
  struct Use {
    const char* what;
    std::function<void(HDC)> use;
    int paintsAfter;
  } uses[] = {
      {"a pixel read", [](HDC dc) { GetPixel(dc, 30, 30); }, 0},
      {"a copy out of it", [&](HDC dc) { BitBlt(memory, 0, 0, 100, 100, dc, 0, 0, SRCCOPY); }, 0},
      {"nothing at all", [](HDC) {}, 0},
      {"a fill", [&](HDC dc) { FillRect(dc, &all, green); }, 1},
      {"a copy into it", [&](HDC dc) { BitBlt(dc, 0, 0, 100, 100, memory, 0, 0, SRCCOPY); }, 1},
      {"a pixel written", [](HDC dc) { SetPixel(dc, 30, 30, RGB(0, 0, 255)); }, 1},
  };
  for (const Use& u : uses) {
    paints = 0;
    HDC dc = GetDC(parent);
    u.use(dc);
    ReleaseDC(parent, dc);
    wintest::Drain();
    EXPECT_EQ(paints, u.paintsAfter) << u.what;
  }
  DeleteObject(green);
  DestroyWindow(parent);
}

}  // namespace
