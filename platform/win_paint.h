// Painting: each window gathers what is to be painted (the bounding
// rectangle of everything invalidated since it was last painted, and
// whether the background is to be erased); the message loop turns it into
// one WM_PAINT. Window DCs draw into the in-memory screen at the window's
// place, clipped to the window and to its parents and empty while it is
// hidden; the screen does not move when a window does.
//
// Threads: any; the windows' invalid rectangles are guarded by the window
// table's lock (internal/window_table.h).
#pragma once

#include "platform/win_window.h"

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // the background still wants erasing (WM_ERASEBKGND answered 0)
  RECT rcPaint;  // what is to be painted, client coordinates
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// Adds the rectangle (null: the whole client area) to what is to be painted;
// `erase` asks for WM_ERASEBKGND first. A null window invalidates every
// top-level window. Any thread may invalidate any window.
PLATFORM_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// What is to be painted (an empty rectangle when nothing); TRUE when something is.
PLATFORM_API BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// Takes what is to be painted: a DC clipped to it, WM_ERASEBKGND sent first
// when erasing was asked for.
PLATFORM_API HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
PLATFORM_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// Sends WM_PAINT at once when the shown window has something to paint.
PLATFORM_API BOOL UpdateWindow(HWND window);
