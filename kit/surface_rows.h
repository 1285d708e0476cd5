// The pixel rows of a 16-bit DIB section as the drawing routines address
// them: top-down rows of (bytes per row / 2) words, with the surface's depth
// buffer beside them.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/draw_surface.h"

namespace kit {

struct SurfaceRows {
  uint16_t* bits = nullptr;
  int16_t* depth = nullptr;  // null when the surface has none
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowLength = 0;  // words per row, at least width
  const DWORD* masks = nullptr;

  size_t Index(int64_t row) const { return static_cast<size_t>(row) * static_cast<size_t>(rowLength); }
  uint16_t* Row(int64_t row) const { return bits + Index(row); }
  int16_t* DepthRow(int64_t row) const { return depth ? depth + Index(row) : nullptr; }
  bool Inside(int64_t x, int64_t row) const { return x >= 0 && x < width && row >= 0 && row < height; }
};

// False unless the section is a 16-bit DIB with pixels and a consistent
// row length.
bool Gfx_SectionRows(const DIBSECTION* section, SurfaceRows* rows);
// As Gfx_SectionRows for a surface's section, with its depth buffer.
bool Gfx_SurfaceRows(const DrawSurface* surface, SurfaceRows* rows);

// Depth rule of depth-buffered drawing: with a depth row and a depth value
// the pixel at x passes only when the stored value <= the new one, which is
// then stored; without either it always passes.
inline bool Gfx_DepthPass(int16_t* depthRow, int64_t x, const int16_t* depth) {
  if (!depthRow || !depth) return true;
  if (depthRow[x] > *depth) return false;
  depthRow[x] = *depth;
  return true;
}

}  // namespace kit
