/*
 * Makes the DCs that let callers draw on the shared screen bitmap, and settles what is owed to
 * child windows once such a DC is let go. GetDC places a DC through WindowDc and ScreenDc, or over
 * the whole screen for a null window. ReleaseDC passes the clip of a DC that was drawn through to
 * RepaintChildrenUnder, which marks the covered children dirty. ChildrenStillToPaint later reports
 * the dirty areas.
 */
#include "platform/internal/window_dc.h"

#include <mutex>

#include "platform/internal/clock.h"
#include "platform/internal/gdi_object.h"
#include "platform/internal/screen.h"
#include "platform/internal/window_table.h"
#include "platform/win_base.h"
#include "platform/win_screen.h"

namespace platform::win {

HDC ScreenDc(POINT origin, const RECT& clip) {
  auto dc = gdi::NewDc(false);
  dc->bitmap = gdi::ScreenBitmap();
  dc->origin = origin;
  dc->clip = clip;
  return gdi::Register(dc);
}

HDC WindowDc(HWND window) {
  RECT at, visible;
  {
    // Both rectangles are read under one hold of the lock so they agree, and it is released before
    // the DC is made.
    std::lock_guard<std::mutex> g(Lock());
    Window* w = Find(window);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    at = ScreenRect(*w);
    visible = VisibleRect(*w);
  }
  return ScreenDc(POINT{at.left, at.top}, visible);
}

void RepaintChildrenUnder(HWND window, const RECT& drawn) {
  bool any = false;
  {
    std::lock_guard<std::mutex> g(Lock());
    Window* w = Find(window);
    if (!w || !(w->style & WS_CLIPCHILDREN)) return;
    for (HWND c : w->children) {
      Window* child = Find(c);
      if (!child || child->destroying) continue;
      const RECT hit = Intersect(VisibleRect(*child), drawn);
      // Testing the width is enough, since Intersect turns every empty result into four zeros.
      if (hit.right <= hit.left) continue;
      const RECT at = ScreenRect(*child);
      // From screen to client coordinates: with the child at (30, 40), a hit of {50, 60, 90, 80}
      // becomes {20, 20, 60, 40}.
      AddUpdate(*child, RECT{hit.left - at.left, hit.top - at.top, hit.right - at.left, hit.bottom - at.top},
                false);
      any = true;
    }
  }
  // Notified only after the lock is released, and only when a child was marked.
  if (any) platform::clock::Notify();
}

std::vector<RECT> ChildrenStillToPaint() {
  std::vector<RECT> owed;
  std::lock_guard<std::mutex> g(Lock());
  for (auto& [key, w] : TheTable().windows) {
    if (!w->dirty || w->destroying || !w->Child()) continue;
    const Window* parent = Find(w->parent);
    if (!parent || !(parent->style & WS_CLIPCHILDREN)) continue;
    const RECT at = ScreenRect(*w);
    const RECT update{w->update.left + at.left, w->update.top + at.top, w->update.right + at.left,
                      w->update.bottom + at.top};
    const RECT hit = Intersect(VisibleRect(*w), update);
    if (hit.right > hit.left && hit.bottom > hit.top) owed.push_back(hit);
  }
  return owed;
}

}  // namespace platform::win

using namespace platform::gdi;

PLATFORM_API HDC GetDC(HWND window) {
  if (window) return platform::win::WindowDc(window);
  auto dc = NewDc(false);
  dc->bitmap = ScreenBitmap();
  dc->clip = RECT{0, 0, dc->bitmap->width, dc->bitmap->height};
  return Register(dc);
}

PLATFORM_API int ReleaseDC(HWND window, HDC hdc) {
  auto dc = Lookup<Dc>(hdc, Kind::Dc);
  // Memory DCs are refused with 0 and stay registered.
  if (!dc || dc->memory) return 0;
  // Only what was drawn through the DC can cover the children.
  if (window && dc->drawn.load(std::memory_order_relaxed)) platform::win::RepaintChildrenUnder(window, dc->clip);
  ReleaseDcObjects(*dc);
  Unregister(hdc);
  return 1;
}
