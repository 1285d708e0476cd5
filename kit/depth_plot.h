// Single pixels and row spans of depth-buffered drawing, in negated rows
// (y = 0 is the top row, y = 1 - height the bottom one). A pixel given a
// depth value on a surface with a depth buffer is written only when the
// stored value <= the new one, which is then stored; otherwise always.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "kit/draw_surface.h"

namespace kit {

// 1 when 1 - height <= y <= 0.
int32_t Gfx_RowVisible(const DrawSurface* surface, int32_t y);

// At (x, y) inside the surface: blend(current, pixel, weight) (the pixel
// itself without operations).
void Gfx_PlotBlend(DrawSurface* surface, int32_t x, int32_t y, const int16_t* depth, uint16_t pixel,
                   int32_t weight, const PixelOps* ops);

// Stores blend(q, p, weight / 2) of the two given pixels (weights on a
// 0..512 scale) with the blend of `ops`: -1 outside the surface, 0 when
// hidden by depth, 1 when written.
int32_t Gfx3D_PlotMix(DrawSurface* surface, int32_t x, int32_t y, const int16_t* depth, uint16_t p,
                      uint16_t q, int32_t weight, const PixelOps* ops);

// Gfx_PlotBlend with weight / 2 on the neighbour of (x, y) in a direction:
// 1 y + 1, 2 x + 1, 3 y - 1, 4 x - 1; other codes draw nothing.
void Gfx3D_PlotNeighbour(DrawSurface* surface, int32_t direction, int32_t x, int32_t y,
                         const int16_t* depth, uint16_t pixel, int32_t weight, const PixelOps* ops);

// Row y from x0 to x1 inclusive, clipped to the surface, through
// Gfx_SpanWrite: opaque, or blended with `blend` and a non-zero alpha.
void Gfx3D_Span(DrawSurface* surface, int32_t x0, int32_t x1, int32_t y, uint16_t pixel,
                const int16_t* depth);
void Gfx3D_SpanBlend(DrawSurface* surface, int32_t x0, int32_t x1, int32_t y, uint16_t pixel,
                     const int16_t* depth, PixelBlendFn blend, int32_t alpha);

}  // namespace kit
