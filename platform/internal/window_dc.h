// Window DCs: DCs over the in-memory screen placed at a window.
//
// Threads: any; a DC is used by one thread at a time; the screen has its own
// lock.
#pragma once

#include <memory>

#include "platform/internal/gdi_object.h"
#include "platform/win_types.h"

namespace platform::gdi {
// The in-memory screen (win_screen.cpp).
std::shared_ptr<Bitmap> ScreenBitmap();
// The session started: the screen becomes this process's picture in it.
void ScreenJoinsSession();
// The session ended: a screen of the process's own, of the same size.
void ScreenLeavesSession();
}  // namespace platform::gdi

namespace platform::win {
// A DC drawing at the window's client origin, clipped to the part of the
// screen the window may draw on; null with ERROR_INVALID_WINDOW_HANDLE for
// a bad window.
HDC WindowDc(HWND window);
// A window with WS_CLIPCHILDREN keeps its shown children on top: after a DC
// of it that may have drawn over them (`drawn`, screen coordinates) is
// released, those children are to be painted again. (The DCs clip to one
// rectangle, so the parent's drawing is not kept off the children; painting
// them again, parents before children, gives the screen the device shows.)
void RepaintChildrenUnder(HWND window, const RECT& drawn);
}  // namespace platform::win
