/*
 * Presents a FreeType bitmap as coverage rows from top to bottom. GlyphBits_Read checks the pixel
 * mode and size, then either points into the bitmap's own buffer or has Convert expand each pixel
 * to a byte; a result read directly is valid only as long as that buffer.
 */
#include "kit/glyph_bits.h"

#include <cstdlib>

namespace kit {

namespace {

// The row the bitmap shows at y, whichever way it is stored.
const uint8_t* SourceRow(const FT_Bitmap& b, uint32_t y) {
  ptrdiff_t pitch = b.pitch;
  // With a negative pitch the top row is stored last: 3 rows at pitch -4 start at buffer + 8 and
  // step back.
  const uint8_t* top = pitch >= 0 ? b.buffer : b.buffer + static_cast<ptrdiff_t>(b.rows - 1) * -pitch;
  return top + pitch * static_cast<ptrdiff_t>(y);
}

uint8_t Coverage(const FT_Bitmap& b, const uint8_t* row, uint32_t x) {
  switch (b.pixel_mode) {
    case FT_PIXEL_MODE_GRAY2:
      // Pixel 5 is in byte 1, shifted by 6 - 2 = 4; times 85 maps 0..3 to 0..255.
      return static_cast<uint8_t>(((row[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 85);
    case FT_PIXEL_MODE_GRAY4:
      return static_cast<uint8_t>(((row[x >> 1] >> (4 - 4 * (x & 1))) & 15) * 17);
    case FT_PIXEL_MODE_BGRA:
      return row[4 * x + 3];
    default: {  // 8-bit gray with fewer levels than 256
      uint32_t top = b.num_grays > 1 ? b.num_grays - 1u : 255u;
      uint32_t v = row[x] > top ? top : row[x];
      return static_cast<uint8_t>(v * 255 / top);
    }
  }
}

void Convert(const FT_Bitmap& b, GlyphBits* out) {
  out->converted.assign(static_cast<size_t>(b.width) * b.rows, 0);
  uint8_t* to = out->converted.data();
  for (uint32_t y = 0; y < b.rows; ++y) {
    const uint8_t* row = SourceRow(b, y);
    for (uint32_t x = 0; x < b.width; ++x) *to++ = Coverage(b, row, x);
  }
  // `top` points into this object's vector, so a copied GlyphBits would still refer to the first
  // one's rows.
  out->top = out->converted.data();
  out->step = static_cast<ptrdiff_t>(b.width);
}

}  // namespace

bool GlyphBits_Read(const FT_Bitmap& b, GlyphBits* out) {
  *out = GlyphBits{};
  bool mono = b.pixel_mode == FT_PIXEL_MODE_MONO;
  bool gray = b.pixel_mode == FT_PIXEL_MODE_GRAY;
  bool convertible = b.pixel_mode == FT_PIXEL_MODE_GRAY2 || b.pixel_mode == FT_PIXEL_MODE_GRAY4 ||
                     b.pixel_mode == FT_PIXEL_MODE_BGRA;
  if (!mono && !gray && !convertible) return false;
  out->mono = mono;
  if (b.width == 0 || b.rows == 0 || !b.buffer) return true;
  if (b.width > INT16_MAX || b.rows > INT16_MAX) return false;
  out->width = static_cast<int32_t>(b.width);
  out->rows = static_cast<int32_t>(b.rows);
  if (convertible || (gray && b.num_grays != 256)) {
    Convert(b, out);
    return true;
  }
  out->top = SourceRow(b, 0);
  out->step = b.pitch;
  return true;
}

}  // namespace kit
