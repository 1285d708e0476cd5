/*
 * Tracks what each window has to repaint and hands it over to a paint handler. InvalidateRect adds
 * to a window's update rectangle, UpdateWindow sends WM_PAINT if a shown window has one, and
 * BeginPaint takes the rectangle, clears it and returns a DC clipped to it, which EndPaint
 * releases. The window table's lock guards this state and is let go before any message is sent,
 * since a handler may call back into these functions.
 */
#include "platform/win_paint.h"

#include "platform/internal/clock.h"
#include "platform/internal/session.h"
#include "platform/internal/window_dc.h"
#include "platform/internal/window_table.h"
#include "platform/win_base.h"
#include "platform/win_message.h"
#include "platform/win_screen.h"

using namespace platform::win;

PLATFORM_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  // A window of another process is painted whole.
  if (platform::session::Foreign(window)) return platform::session::Invalidate(window, erase);
  {
    std::lock_guard<std::mutex> g(Lock());
    if (!window) {
      for (HWND top : TopLevel()) {
        Window* w = Find(top);
        AddUpdate(*w, RECT{0, 0, w->Width(), w->Height()}, erase != FALSE);
      }
    } else {
      Window* w = Find(window);
      if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
      }
      AddUpdate(*w, rect ? *rect : RECT{0, 0, w->Width(), w->Height()}, erase != FALSE);
    }
  }
  // Called after the block above has released the table's lock.
  platform::clock::Notify();
  return TRUE;
}

PLATFORM_API BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
  std::lock_guard<std::mutex> g(Lock());
  Window* w = Find(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only reads: the window stays dirty until BeginPaint takes the rectangle.
  if (rect) *rect = w->dirty ? w->update : RECT{0, 0, 0, 0};
  return w->dirty ? TRUE : FALSE;
}

PLATFORM_API HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  if (!paint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RECT update{0, 0, 0, 0}, at, visible;
  bool erase;
  {
    std::lock_guard<std::mutex> g(Lock());
    Window* w = Find(window);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if (w->dirty) update = w->update;
    erase = w->erase;
    // Cleared before WM_ERASEBKGND is sent, so anything invalidated from then on is kept for the
    // next paint instead of being wiped.
    w->dirty = w->erase = false;
    w->update = RECT{0, 0, 0, 0};
    at = ScreenRect(*w);
    visible = VisibleRect(*w);
  }
  // Client to screen coordinates: with the window at (100, 200), an update of 10, 10, 50, 40
  // becomes 110, 210, 150, 240. rcPaint keeps the client form.
  RECT onScreen{update.left + at.left, update.top + at.top, update.right + at.left,
                update.bottom + at.top};
  *paint = PAINTSTRUCT{};
  paint->hdc = ScreenDc(POINT{at.left, at.top}, Intersect(onScreen, visible));
  paint->rcPaint = update;
  if (erase)
    paint->fErase =
        SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) ? FALSE : TRUE;
  return paint->hdc;
}

PLATFORM_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (paint && paint->hdc) ReleaseDC(window, paint->hdc);
  return TRUE;
}

PLATFORM_API BOOL UpdateWindow(HWND window) {
  bool due;
  {
    std::lock_guard<std::mutex> g(Lock());
    Window* w = Find(window);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // Decided under the lock, but sent after it; a hidden window keeps its update rectangle.
    due = w->dirty && Shown(*w);
  }
  if (due) SendMessageW(window, WM_PAINT, 0, 0);
  return TRUE;
}
