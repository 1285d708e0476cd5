// The north pointer's needle: a strip of square frames ("RoavelNorthPointer_P")
// turned by the car's course in heading-up mode and drawn centred on the
// north-pointer bar, white transparent. The turned frame is kept in a work
// DIB of one frame and made again only after a turn of more than 10 degrees.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h), inside the paint; no busy word of its own.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Copies the pixels of `source` within `radius` (a square) of (ox, oy),
// turned by the angle whose sine and cosine are s and c, to `target` around
// (cx, cy), rounding half away from zero; pixels whose first byte is `key`
// are left out (-1: none), and each copied pixel is written once more one
// pixel further on when it is not the row's last (closing gaps). Rows are
// taken as stored bottom-up; for top-down bitmaps the turn is mirrored so
// that the picture turns the same way on the screen.
// Both bitmaps must be DIB sections of the same depth with 1 to 3 bytes per
// pixel; otherwise 0.
int32_t Bitmap_CopyRotatedKeyed(HBITMAP target, int32_t cx, int32_t cy, int32_t radius,
                                HBITMAP source, int32_t ox, int32_t oy, float s, float c,
                                int32_t key);

// Draws the needle when the skin has one; 1 drawn, 0 not.
int32_t Oprt_DrawNeedle(HDC dc);
// Frees the work DIB.
void Oprt_FreeNeedle();
