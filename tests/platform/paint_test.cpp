/*
 * Checks how windows get painted, from asking for a repaint to pixels on the screen. A test makes
 * windows, marks areas with InvalidateRect and then lets wintest::Drain run the message loop, or
 * calls UpdateWindow to paint at once. What happened is read from three places: the shared message
 * log, the areas a Painter recorded, and the raw 16-bit screen. Log and screen carry over from
 * earlier steps, so the tests clear or blacken them before the step they measure.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"
#include "tests/platform/window_test_util.h"

namespace {

using wintest::Behaviour;
using wintest::Log;
using wintest::Make;
using wintest::Seen;

class Paint : public wintest::WindowTest {};

std::vector<LONG> Box(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The stride is in bytes and a pixel takes two, so one row is stride / 2 elements. The coordinates
// are not checked and must lie on the screen.
uint16_t ScreenAt(int x, int y) {
  LONG stride = 0;
  uint16_t* px = Platform_ScreenPixels(&stride);
  return px[y * (stride / 2) + x];
}

// Records each BeginPaint: what was to be painted and whether the
// background was still to be erased.
struct Painter {
  std::vector<std::vector<LONG>> areas;
  std::vector<BOOL> erase;
  // The lambda captures this, so a copied Painter would still record into the original. The
  // Painter must also outlive the window's last message, which is why the tests destroy the window
  // before the scope ends.
  Behaviour behaviour = [this](HWND w, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
    *handled = m == WM_PAINT;
    if (!*handled) return 0;
    PAINTSTRUCT ps;
    // BeginPaint also marks the area as painted. Without it the window would stay due for painting
    // and WM_PAINT would come again.
    HDC dc = BeginPaint(w, &ps);
    EXPECT_NE(dc, nullptr);
    areas.push_back(Box(ps.rcPaint));
    erase.push_back(ps.fErase);
    EndPaint(w, &ps);
    return 0;
  };
};

TEST_F(Paint, InvalidationsMergeIntoOnePaintAfterThePostedMessages) {
  HWND w = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{10, 20, 110, 100});
  Painter painter;
  wintest::Behave(w, &painter.behaviour);
  EXPECT_EQ(wintest::Drain(), 1) << "a new shown window is painted once";
  EXPECT_EQ(painter.areas, (std::vector<std::vector<LONG>>{{0, 0, 100, 80}}));
  EXPECT_EQ(Log::Get().Of({WM_ERASEBKGND}).size(), 1u);

  Log::Get().Clear();
  RECT a{5, 5, 20, 10}, b{50, 30, 60, 200}, outside{200, 200, 300, 300};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  InvalidateRect(w, &outside, TRUE);  // clipped away: asks nothing
  PostMessageW(w, WM_USER, 0, 0);
  RECT update;
  EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
  // The result is the bounding box of both areas, cut to the 100 x 80 client area: left 5 and top
  // 5 come from a, right 60 from b, and b's bottom of 200 becomes 80.
  EXPECT_EQ(Box(update), (std::vector<LONG>{5, 5, 60, 80}));
  EXPECT_EQ(wintest::Drain(), 2);
  EXPECT_EQ(Log::Get().Of({WM_USER, WM_PAINT}),
            (std::vector<Seen>{{w, WM_USER, 0, 0}, {w, WM_PAINT, 0, 0}}));
  EXPECT_EQ(painter.areas.back(), (std::vector<LONG>{5, 5, 60, 80}));
  EXPECT_TRUE(Log::Get().Of({WM_ERASEBKGND}).empty());
  EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));

  // Erasing is asked once for the merged area; the class's brush answers it.
  InvalidateRect(w, &a, TRUE);
  InvalidateRect(w, &b, FALSE);
  EXPECT_EQ(wintest::Drain(), 1);
  // The log was last cleared before the previous round, which was shown to hold no erase, so this
  // single one belongs to the merged area. One TRUE among the requests is enough, even when a
  // later one passes FALSE.
  EXPECT_EQ(Log::Get().Of({WM_ERASEBKGND}).size(), 1u);
  EXPECT_EQ(painter.erase.back(), FALSE) << "the background was erased";
  DestroyWindow(w);
}

TEST_F(Paint, HiddenWindowsWaitAndUpdateWindowPaintsAtOnce) {
  HWND w = Make(nullptr, WS_POPUP, RECT{0, 0, 50, 50});
  Painter painter;
  wintest::Behave(w, &painter.behaviour);
  InvalidateRect(w, nullptr, FALSE);
  EXPECT_EQ(wintest::Drain(), 0) << "hidden: nothing to paint yet";
  // UpdateWindow does not force a hidden window to paint, so the recorded areas must still be
  // empty.
  UpdateWindow(w);
  EXPECT_TRUE(painter.areas.empty());
  ShowWindow(w, SW_SHOW);
  ASSERT_TRUE(UpdateWindow(w));
  EXPECT_EQ(painter.areas.size(), 1u) << "painted inside UpdateWindow";
  EXPECT_EQ(wintest::Drain(), 0) << "and nothing is left for the loop";
  DestroyWindow(w);
}

TEST_F(Paint, ParentsPaintBeforeChildrenAndTheBottomWindowFirst) {
  HWND low = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
  HWND high = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{50, 50, 150, 150});
  HWND child = Make(low, WS_CHILD | WS_VISIBLE, RECT{10, 10, 20, 20});
  Log::Get().Clear();
  wintest::Drain();
  std::vector<HWND> order;
  for (const Seen& s : Log::Get().Of({WM_PAINT})) order.push_back(s.window);
  // The later popup lies above the earlier one. The lower window and its child both finish before
  // the upper window starts, so overlapping pixels end up with the upper picture.
  EXPECT_EQ(order, (std::vector<HWND>{low, child, high}));

  // Hiding the upper window asks the lower one to paint what it uncovers.
  Log::Get().Clear();
  ShowWindow(high, SW_HIDE);
  RECT update;
  ASSERT_TRUE(GetUpdateRect(low, &update, FALSE));
  // The overlap of 0..100 and 50..150 is 50..100 on both axes. Since low sits at the screen's
  // origin, its client coordinates equal screen coordinates here.
  EXPECT_EQ(Box(update), (std::vector<LONG>{50, 50, 100, 100}));
  EXPECT_FALSE(GetUpdateRect(child, &update, FALSE)) << "the child lies outside";
  DestroyWindow(high);
  DestroyWindow(low);
}

TEST_F(Paint, WindowDcsDrawAtTheWindowClippedToItAndItsParents) {
  HWND top = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{10, 20, 60, 60});
  // The child's place is relative to its parent at (10, 20), so on the screen it would cover x
  // 50..90 and y 25..35. The parent ends at x 60, which leaves 50..60 to draw on.
  HWND child = Make(top, WS_CHILD | WS_VISIBLE, RECT{40, 5, 80, 15});  // half outside
  wintest::Drain();
  HDC screen = GetDC(nullptr);
  PatBlt(screen, 0, 0, 320, 240, BLACKNESS);
  ReleaseDC(nullptr, screen);

  HDC dc = GetDC(child);
  ASSERT_NE(dc, nullptr);
  // Far larger than the child on every side, so the edges found below come from the DC's clipping
  // and not from the rectangle.
  RECT all{-100, -100, 400, 400};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(ReleaseDC(child, dc), 1);
  struct Case {
    int x, y;
    uint16_t pixel;
  } cases[] = {
      {50, 25, 0xFFFF}, {59, 34, 0xFFFF},  // the child's part inside its parent
      {60, 25, 0},      {49, 25, 0},       // outside the parent, left of the child
      {50, 24, 0},      {50, 35, 0},       // above and below the child
  };
  for (const Case& c : cases) EXPECT_EQ(ScreenAt(c.x, c.y), c.pixel) << c.x << "," << c.y;

  // Client coordinates: (0, 0) is the window's corner.
  dc = GetDC(top);
  // The screen keeps 5 bits of red: 255 becomes 31, stored as 31 << 11 = 0xF800 and read back as
  // 31 << 3 = 248. SetPixel returns the colour it really stored.
  EXPECT_EQ(SetPixel(dc, 0, 0, RGB(255, 0, 0)), RGB(248, 0, 0));
  EXPECT_EQ(ScreenAt(10, 20), 0xF800);
  // The window is 60 - 10 = 50 pixels wide, so x = 50 is the first column outside it.
  EXPECT_EQ(GetPixel(dc, 50, 0), CLR_INVALID) << "outside the window";
  ReleaseDC(top, dc);

  // A hidden window draws nothing; a window that is gone gives no DC.
  ShowWindow(top, SW_HIDE);
  dc = GetDC(top);
  ASSERT_NE(dc, nullptr);
  // The DC of a hidden window is valid but has nothing to draw on, so SetPixel reports failure and
  // the black from before stays at (11, 21).
  EXPECT_EQ(SetPixel(dc, 1, 1, RGB(255, 255, 255)), CLR_INVALID);
  ReleaseDC(top, dc);
  EXPECT_EQ(ScreenAt(11, 21), 0);
  DestroyWindow(top);
  EXPECT_EQ(GetDC(top), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Paint, BeginPaintClipsToWhatIsToBePainted) {
  HWND w = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{100, 100, 140, 140});
  // Claiming WM_ERASEBKGND keeps the default erase from drawing, so the white fill in WM_PAINT is
  // the one thing this window draws.
  Behaviour fillAll = [](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
    *handled = m == WM_PAINT || m == WM_ERASEBKGND;
    if (m != WM_PAINT) return 0;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT all{0, 0, 40, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EndPaint(h, &ps);
    return 0;
  };
  wintest::Behave(w, &fillAll);
  // Uses up the first paint, which covers the whole window. Otherwise the small area below would
  // merge into it and the whole window would turn white.
  wintest::Drain();
  HDC screen = GetDC(nullptr);
  PatBlt(screen, 0, 0, 320, 240, BLACKNESS);
  ReleaseDC(nullptr, screen);
  // On the screen this is x 110..120 and y 110..115, right and bottom excluded. So (119, 114) is
  // the last white pixel and (120, 114) must stay black, although the handler fills all 40 x 40.
  RECT part{10, 10, 20, 15};
  InvalidateRect(w, &part, FALSE);
  wintest::Drain();
  EXPECT_EQ(ScreenAt(110, 110), 0xFFFF);
  EXPECT_EQ(ScreenAt(119, 114), 0xFFFF);
  EXPECT_EQ(ScreenAt(120, 114), 0);
  EXPECT_EQ(ScreenAt(100, 100), 0);
  DestroyWindow(w);
}

}  // namespace
