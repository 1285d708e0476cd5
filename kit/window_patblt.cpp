/*
 * Turns two corners into the origin and extent PatBlt takes, borrowing the window's DC for the
 * call.
 */
#include "kit/window_patblt.h"

#include <algorithm>
#include <climits>

namespace kit {

namespace {

int Extent(int32_t from, int32_t to) {
  // Subtracted in 64 bits: -2000000000 to 2000000000 gives 4000000000, clamped to 2147483647.
  return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(to) - from, INT_MIN, INT_MAX));
}

}  // namespace

void Win_PatBlt(HWND window, int32_t x1, int32_t y1, int32_t x2, int32_t y2, intptr_t, DWORD rop) {
  HDC dc = GetDC(window);
  if (!dc) return;
  PatBlt(dc, x1, y1, Extent(x1, x2), Extent(y1, y2), rop);
  ReleaseDC(window, dc);
}

}  // namespace kit
