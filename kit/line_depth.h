// Depth-aware lines on a drawing surface in negated rows (y = 0 top row,
// y = 1 - height bottom row): Bresenham and Wu anti-aliased lines, thick
// segments with rounded ends built from two circles, an anti-aliased quad and
// the span table, the polyline drivers, and the outline of a thick segment.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "kit/draw_style.h"
#include "kit/draw_surface.h"

namespace kit {

// Working record of the thick polyline.
struct SegmentRecord {
  int16_t x0, y0, x1, y1;  // negated rows
  int16_t halfWidth;
  const int16_t* bodyDepth;
  const int16_t* edgeDepth;
  int16_t bodyPixel;
  int16_t edgePixel;
  uint16_t alpha;  // of thin lines; 0 is opaque
  const PixelOps* ops;
};

// Bresenham line, both ends included, in columns 0..width - 1 and rows
// 2..height - 1 only; opaque when alpha is 0 or `ops` is null, else
// blend(current, pixel, alpha).
void Gfx_LineDepth(DrawSurface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   const int16_t* depth, uint16_t pixel, int32_t alpha, const PixelOps* ops);
// Wu anti-aliased line; axis-parallel lines go to Gfx_LineDepth with alpha.
// The weights are the share kept of the pixels beneath.
void Gfx_LineAA(DrawSurface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                const int16_t* depth, uint16_t pixel, int32_t alpha, const PixelOps* ops);

// A segment of half width r with round ends: circles of radius r at both
// ends, the anti-aliased quad along it, and the rows between filled with the
// body pixel at the body depth. Nothing for a segment of zero length.
void Gfx_ThickSegmentRound(DrawSurface* surface, const SegmentRecord* segment);
// The anti-aliased sides of a thick segment: side 1 from A to B, side 2 from
// B + (2h, -2k) back toward A + (2h, -2k); each plots an edge-blended
// neighbour and its own pixel, and writes the span table (side 1 left ends,
// side 2 right ends).
void Gfx_ThickQuad(DrawSurface* surface, int32_t xA, int32_t yA, int32_t xB, int32_t yB,
                   const int16_t* depth, int32_t offsetX, int32_t offsetY, uint16_t bodyPixel,
                   uint16_t edgePixel, const PixelOps* ops);

// A half width of 0 or below as a Wu line, anything wider with round ends.
void Gfx_DrawSegment(DrawSurface* surface, const SegmentRecord* segment);
// Segments i -> i + 1 of screen points (rows growing downward). Segments
// reaching beyond 16-bit coordinates are clipped to them first.
void Gfx_DrawThickPolyline(DrawSurface* surface, int32_t count, const POINT* points,
                           const int16_t* bodyDepth, const int16_t* edgeDepth, COLORREF bodyColour,
                           COLORREF edgeColour, int32_t halfWidth);
// The style's polyline: blended (alpha 11..255) at the style's width, else
// thick with round ends at half the width (Wu lines below width 2), its edge
// at the style's depth and its body one above.
void Gfx_DrawStyledPolyline(DrawSurface* surface, const DrawStyle* style, const POINT* points,
                            int32_t count);

// The closed 7-point outline (a rectangle with a pointed cap of depth w at
// each end) of the segment of half width w; 0 points for equal ends or when
// the width rounds away.
void Gfx_ThickSegmentOutline(int32_t halfWidth, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                             POINT* points, int32_t* count);

}  // namespace kit
