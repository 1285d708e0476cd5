// Lines and filled shapes with the DC's pen and brush: Polyline, Polygon,
// Rectangle, Ellipse, FillRect, MoveToEx/LineTo and the polygon fill mode.
// One-pixel pens draw Bresenham lines without their last point; wider pens
// draw round-capped strokes of their width. Interiors are sampled at pixel
// centres, so right and bottom edges of a filled shape are left out. Every
// write is clipped to the target.
//
// Threads: any; a DC is used by one thread at a time, as on the device; the
// screen underneath has its own lock (win_screen.h).
#pragma once

#include "platform/win_gdi_types.h"

PLATFORM_API BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
// From the current position to (x, y), which becomes the current position.
PLATFORM_API BOOL LineTo(HDC dc, int x, int y);
// At least 2 points; the current position is neither used nor changed.
PLATFORM_API BOOL Polyline(HDC dc, const POINT* points, int count);
// Filled with the brush by the fill mode, outlined with the pen; at least 2 points.
PLATFORM_API BOOL Polygon(HDC dc, const POINT* points, int count);
// The pen draws on columns left..right-1 and rows top..bottom-1.
PLATFORM_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// The ellipse inside the rectangle; the pen draws inside its edge.
PLATFORM_API BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// Columns left..right-1 and rows top..bottom-1 with a brush; no pen.
PLATFORM_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// ALTERNATE (even-odd, the default) or WINDING; returns the previous mode or 0.
PLATFORM_API int SetPolyFillMode(HDC dc, int mode);
