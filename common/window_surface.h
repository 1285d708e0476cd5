// A window's own drawing surface: a 16-bit DIB section of the window's size
// selected into a memory DC of its own (transparent text background). The
// small windows draw each paint into it and copy it onto the window, since
// the core's back buffer belongs to its render thread.
//
// Threads: the thread that owns the window.
#pragma once

#include <cstdint>

#include "platform/win_window.h"

namespace kit {
struct DibHeader;
}

struct WindowSurface {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;  // the DC's bitmap before ours
  int32_t width;
  int32_t height;
};

// The surface at this size (made again when the size changed); false, the
// surface empty, for a size of 0 or below or when it cannot be made.
bool WindowSurface_Ensure(WindowSurface* surface, int32_t width, int32_t height);
void WindowSurface_Free(WindowSurface* surface);
// The surface copied onto the window at its top-left corner.
void WindowSurface_Show(const WindowSurface& surface, HWND window);
// The start of a paint: the surface at the size of the window's rectangle,
// cleared to black and the background picture (when there is one) copied
// over it whole; false when there is no surface to draw into.
bool WindowSurface_Start(WindowSurface* surface, const RECT& window, const kit::DibHeader* header,
                         HBITMAP background);

// The window's update area taken as painted, before it is drawn from the
// surface.
void Window_Validate(HWND window);
// The class of a skinned window: the procedure, redrawn on a change of size.
void Window_RegisterSkinClass(WNDPROC procedure, HINSTANCE instance, const WCHAR* className);
