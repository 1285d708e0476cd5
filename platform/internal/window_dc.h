// Window DCs: DCs over the in-memory screen (internal/screen.h) placed at a
// window, and GetDC and ReleaseDC, which make and let go of them
// (internal/window_dc.cpp, below the painting that takes them too).
//
// Threads: any; a DC is used by one thread at a time; the screen has its own
// lock, the window table its own (taken here, never held across a call out).
#pragma once

#include <vector>

#include "platform/win_types.h"

namespace platform::win {
// A DC over the screen with its origin at `origin` (screen coordinates)
// and its writes kept inside `clip`.
HDC ScreenDc(POINT origin, const RECT& clip);
// A DC drawing at the window's client origin, clipped to the part of the
// screen the window may draw on; null with ERROR_INVALID_WINDOW_HANDLE for
// a bad window.
HDC WindowDc(HWND window);
// A window with WS_CLIPCHILDREN keeps its shown children on top: after a DC
// of it that was drawn through (`drawn`, its clip in screen coordinates)
// is released, those children are to be painted again; a DC only read from
// asks for nothing. (The DCs clip to one
// rectangle, so the parent's drawing is not kept off the children; painting
// them again, parents before children, gives the screen the device shows.)
void RepaintChildrenUnder(HWND window, const RECT& drawn);
// The parts of the screen (screen coordinates) that shown children of such
// windows are still to paint: between a parent's drawing and its children's
// paints the screen shows the parent over them, which a picture of the
// screen taken then (the desktop window's) leaves out.
std::vector<RECT> ChildrenStillToPaint();
}  // namespace platform::win
