// A raster operation over a rectangle of a window, on a device context
// taken for the call.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace kit {

// PatBlt of the rectangle from (x1, y1) to (x2, y2) (width x2 - x1, height
// y2 - y1) with the window DC's brush; nothing when the window gives no DC.
// The sixth argument is not used.
void Win_PatBlt(HWND window, int32_t x1, int32_t y1, int32_t x2, int32_t y2, intptr_t ignored,
                DWORD rop);

}  // namespace kit
