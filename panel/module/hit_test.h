// Finding the button under a point: live buttons from the last to the first,
// the shell's hit hook first (event 9), then the rectangle and, for shaped
// buttons (types 100 to 199), the alpha plane of the normal image.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); reads the current page only.
#pragma once

#include <cstdint>

// The hit button's index, or -1 (also for a page outside 0..127). A hit
// whose code is 1 presses the button before the index is returned.
int32_t Oprt_HitTest(int32_t x, int32_t y, int32_t page);
// A tap on the buttons: every auto-press counter to 0; then page 32 while
// no page is shown, the current page and page 0. 1 when a button took it.
int32_t Oprt_TapButtons(int32_t x, int32_t y);
// x from left inclusive to right exclusive, y from top inclusive to bottom exclusive.
bool Rect_Contains(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x,
                   int32_t y);
