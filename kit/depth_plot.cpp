/*
 * Draws single pixels and horizontal spans on a surface, subject to its depth buffer. Each drawing
 * call has Gfx_SurfaceRows describe the surface, gives up when that fails, and turns the negated y
 * into a row index. Single pixels are located first, then tested with Gfx_DepthPass, and only then
 * blended or stored; spans are clipped and handed whole to Gfx_SpanWrite.
 */
#include "kit/depth_plot.h"

#include <algorithm>

#include "kit/span_table.h"
#include "kit/surface_rows.h"

namespace kit {

namespace {

// The pixel at (x, y) of a negated row, when it lies on the surface.
uint16_t* PixelAt(DrawSurface* surface, int64_t x, int64_t y, int16_t** depthRow) {
  SurfaceRows rows;
  // The coordinates are 64-bit so that -y cannot overflow, even for INT32_MIN; y = -3 addresses
  // row 3.
  if (!Gfx_SurfaceRows(surface, &rows) || !rows.Inside(x, -y)) return nullptr;
  *depthRow = rows.DepthRow(-y);
  return rows.Row(-y) + x;
}

}  // namespace

int32_t Gfx_RowVisible(const DrawSurface* surface, int32_t y) {
  SurfaceRows rows;
  if (!Gfx_SurfaceRows(surface, &rows)) return 0;
  return y <= 0 && y >= 1 - rows.height ? 1 : 0;
}

void Gfx_PlotBlend(DrawSurface* surface, int32_t x, int32_t y, const int16_t* depth, uint16_t pixel,
                   int32_t weight, const PixelOps* ops) {
  int16_t* depthRow = nullptr;
  uint16_t* at = PixelAt(surface, x, y, &depthRow);
  // The bounds check comes first because x also indexes the depth row.
  if (!at || !Gfx_DepthPass(depthRow, x, depth)) return;
  *at = ops && ops->blend ? ops->blend(*at, pixel, weight) : pixel;
}

int32_t Gfx3D_PlotMix(DrawSurface* surface, int32_t x, int32_t y, const int16_t* depth, uint16_t p,
                      uint16_t q, int32_t weight, const PixelOps* ops) {
  int16_t* depthRow = nullptr;
  uint16_t* at = PixelAt(surface, x, y, &depthRow);
  if (!at) return -1;
  // Unlike in Gfx_PlotBlend, the pixel already on the surface is not read: the result mixes only p
  // and q.
  if (!Gfx_DepthPass(depthRow, x, depth)) return 0;
  *at = ops && ops->blend ? ops->blend(q, p, weight / 2) : p;
  return 1;
}

void Gfx3D_PlotNeighbour(DrawSurface* surface, int32_t direction, int32_t x, int32_t y,
                         const int16_t* depth, uint16_t pixel, int32_t weight, const PixelOps* ops) {
  // Stepping in 64 bits lets a neighbour of INT32_MAX or INT32_MIN be rejected below instead of
  // overflowing.
  int64_t nx = x, ny = y;
  switch (direction) {
    case 1: ++ny; break;
    case 2: ++nx; break;
    case 3: --ny; break;
    case 4: --nx; break;
    default: return;
  }
  if (nx < INT32_MIN || nx > INT32_MAX || ny < INT32_MIN || ny > INT32_MAX) return;
  Gfx_PlotBlend(surface, static_cast<int32_t>(nx), static_cast<int32_t>(ny), depth, pixel, weight / 2, ops);
}

void Gfx3D_SpanBlend(DrawSurface* surface, int32_t x0, int32_t x1, int32_t y, uint16_t pixel,
                     const int16_t* depth, PixelBlendFn blend, int32_t alpha) {
  SurfaceRows rows;
  if (!Gfx_SurfaceRows(surface, &rows)) return;
  if (x0 >= rows.width || x1 < 0 || y > 0 || y <= -rows.height) return;
  // Both ends are inclusive: on a surface 10 wide, x0 = -3 and x1 = 12 become 0 and 9, which makes
  // 10 pixels.
  const int32_t from = std::max(x0, 0);
  const int32_t to = std::min(x1, rows.width - 1);
  int16_t* depthRow = rows.DepthRow(-int64_t{y});
  // The depth pointer moves by the same offset as the pixel pointer to keep the two in step; a
  // null depth row stays null.
  Gfx_SpanWrite(rows.Row(-int64_t{y}) + from, pixel, to - from + 1, depthRow ? depthRow + from : nullptr,
                depth, blend, alpha);
}

void Gfx3D_Span(DrawSurface* surface, int32_t x0, int32_t x1, int32_t y, uint16_t pixel,
                const int16_t* depth) {
  Gfx3D_SpanBlend(surface, x0, x1, y, pixel, depth, nullptr, 0);
}

}  // namespace kit
