// Lines on a 16-bit DIB section in plain rows (y grows downward), opaque or
// with a uniform blend: one-pixel Bresenham lines, lines without diagonal
// gaps, thick lines swept from perpendicular cross-sections, and the
// polyline drivers over them. A pixel is drawn only when
// 0 <= x < bytes per row / 2 and 0 <= y < height. A null blend is opaque;
// otherwise a pixel becomes blend(current, pixel, alpha).
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "kit/draw_style.h"
#include "kit/draw_surface.h"

namespace kit {

void Gfx_PlotPixel(PixelBlendFn blend, int32_t alpha, const DIBSECTION* section, uint16_t pixel,
                   int32_t x, int32_t y);
// Both ends included.
void Gfx_LineBresenham(PixelBlendFn blend, int32_t alpha, const DIBSECTION* section, uint16_t pixel,
                       int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// As Gfx_LineBresenham, with one more pixel at the corner of every step of
// the minor coordinate.
void Gfx_LineConnected(PixelBlendFn blend, int32_t alpha, const DIBSECTION* section, uint16_t pixel,
                       int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// A line `width` pixels wide: cross-sections along the centre line, the
// last one left out. Width 0 is the centre walk alone, one pixel wide and
// short of the end pixel; a negative width draws each cross-section from
// its other end, as wide as the width's magnitude.
void Gfx_LineThick(PixelBlendFn blend, int32_t alpha, const DIBSECTION* section, uint16_t pixel,
                   int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width);

// Segments i -> i + 1 of the polyline, the Bresenham line for width 1 and
// Gfx_LineThick for any other width (0 included); nothing for fewer than 2
// points.
// Alpha 1..255 blends (128 the half mix), anything else is opaque.
void Gfx_DrawPolylineBlend(const DIBSECTION* section, COLORREF colour, int32_t width, int32_t alpha,
                           const POINT* points, int32_t count);
// Gfx_DrawPolylineBlend on the 16-bit DIB section selected into the DC, with
// the width raised to at least 1; otherwise the system Polyline with the
// DC's pen.
void Gfx_DrawPolylineDC(HDC dc, COLORREF colour, int32_t width, int32_t alpha, const POINT* points,
                        int32_t count);

}  // namespace kit
