// Rectangle helpers. A rectangle holds columns left..right-1 and rows
// top..bottom-1; it is empty when right <= left or bottom <= top.
//
// Threads: any; no state.
#pragma once

#include "platform/win_types.h"

PLATFORM_API BOOL PtInRect(const RECT* rect, POINT point);
PLATFORM_API BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
// The overlap, or an all-zero rectangle and FALSE when there is none.
PLATFORM_API BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
PLATFORM_API BOOL OffsetRect(RECT* rect, int dx, int dy);
// Grows each side outward by dx and dy (negative values shrink it).
PLATFORM_API BOOL InflateRect(RECT* rect, int dx, int dy);
