/*
 * Tests and changes rectangles by arithmetic on their four sides alone. A null pointer gives FALSE
 * and nothing is written. Moving and growing go through Add and Sub, which compute in unsigned 32
 * bits because signed overflow would be undefined behaviour.
 */
#include "platform/win_rect.h"

#include <algorithm>

namespace {
// Two's-complement addition, as the device's coordinates wrap.
LONG Add(LONG a, int b) { return static_cast<LONG>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
LONG Sub(LONG a, int b) { return static_cast<LONG>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
}  // namespace

PLATFORM_API BOOL PtInRect(const RECT* rect, POINT point) {
  return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
         point.y < rect->bottom;
}

PLATFORM_API BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

PLATFORM_API BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // Computed into a local before out is written, so out may be a or b. Touching rectangles do not
  // overlap: columns 0 to 10 and 10 to 20 give left 10 and right 10, which counts as empty.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (r.left >= r.right || r.top >= r.bottom) {
    *out = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *out = r;
  return TRUE;
}

PLATFORM_API BOOL OffsetRect(RECT* rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left = Add(rect->left, dx);
  rect->right = Add(rect->right, dx);
  rect->top = Add(rect->top, dy);
  rect->bottom = Add(rect->bottom, dy);
  return TRUE;
}

PLATFORM_API BOOL InflateRect(RECT* rect, int dx, int dy) {
  if (!rect) return FALSE;
  // With dx = -3, sides 0 and 10 become 3 and 7.
  rect->left = Sub(rect->left, dx);
  rect->right = Add(rect->right, dx);
  rect->top = Sub(rect->top, dy);
  rect->bottom = Add(rect->bottom, dy);
  return TRUE;
}
