// FreeType glyph bitmaps as rows a drawing reads, top row first: one-bit
// and 8-bit coverage bitmaps as they are (up or down flow), 2-bit and 4-bit
// gray and BGRA (its alpha) converted to 8-bit coverage; other pixel modes
// are refused.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

struct GlyphBits {
  const uint8_t* top = nullptr;  // the top row
  ptrdiff_t step = 0;            // from a row to the one below
  int32_t width = 0;
  int32_t rows = 0;
  bool mono = false;               // one bit per pixel, most significant first
  std::vector<uint8_t> converted;  // the rows, when they had to be converted

  bool Empty() const { return width <= 0 || rows <= 0; }
  const uint8_t* Row(int32_t y) const { return top + step * y; }
  // Coverage 0..255 of column x of a row.
  uint8_t At(const uint8_t* row, int32_t x) const {
    return mono ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : row[x];
  }
  // Bytes of one stored row.
  int32_t RowBytes() const { return mono ? (width + 7) / 8 : width; }
};

// False for a pixel mode that cannot be read; an empty bitmap is readable.
bool GlyphBits_Read(const FT_Bitmap& bitmap, GlyphBits* out);

}  // namespace kit
