// Scanline fill of closed polygons on a drawing surface: solid or with a
// tiled 8-bit pattern, with an optional border colour at the ends of each
// span, by the even-odd rule. Rows grow downward here.
//
// Threads: any; the edge lists are scratch of the calling thread.
#pragma once

#include <cstdint>

#include "kit/draw_style.h"
#include "kit/draw_surface.h"

namespace kit {

// Working record of the fill: an edge from (x0, y0) to (x1, y1) with
// y0 < y1, its current x and error term, dx = x1 - x0 and dy = y1 - y0.
// 64-bit so that no coordinate difference or step can overflow.
struct PolygonEdge {
  int64_t x0, y0, x1, y1;
  int64_t x;
  int64_t error;
  int64_t dx, dy;
};

typedef int32_t (*RecordCompareFn)(const void* a, const void* b);

// Fills the polygon of `count` points with the style's pattern, else its
// fill colour; the outline colour (when set) marks both ends of every span.
// Column 0 and the last column are never filled. Nothing for a null style,
// fewer than 3 points or a surface that is not 16-bit; the style's alpha is
// not used. A pattern is used only when its bitmap is an 8-bit DIB section
// with a palette in its header and the whole tile lies inside the bitmap;
// otherwise the fill is solid.
void Gfx_FillPolygon(DrawSurface* surface, const DrawStyle* style, const POINT* points, int32_t count);

// Edge order: by y0, then by current x (-1, 0 or 1).
int32_t Gfx_EdgeCompare(const void* a, const void* b);

// Ascending in-place sort of `count` records of `size` bytes; neighbours are
// swapped through `scratch` only when compare is above 0, so equal records
// keep their order.
void Gfx_BubbleSort(void* records, int32_t count, int32_t size, void* scratch, RecordCompareFn compare);

}  // namespace kit
