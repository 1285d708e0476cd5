/*
 * Rings text with an outline by way of a scratch bitmap: clear to white, draw the text, recolour
 * the neighbours of text pixels, copy with white left out. The order matters, as the outline pass
 * recognises text by its colour and the copy recognises background by white.
 */
#include "kit/halo_text.h"

#include <algorithm>
#include <cstring>

#include "kit/blit.h"
#include "kit/draw_surface.h"
#include "kit/surface_rows.h"

namespace kit {

namespace {
constexpr COLORREF kWhite = 0x00FFFFFF;
}

void Gfx_OutlineKeyColour(const DIBSECTION* section, int32_t x, int32_t y, int32_t w, int32_t h,
                          COLORREF key, COLORREF outline) {
  SurfaceRows rows;
  if (!Gfx_SectionRows(section, &rows)) return;
  PixelFromColourFn fromColour;
  Gfx_PixelOps(rows.masks, &fromColour, nullptr, nullptr, kAlphaOpaque);
  const uint16_t keyPixel = fromColour(key), outlinePixel = fromColour(outline);
  // The sums are 64-bit, so a large y + h cannot overflow; both bounds are inclusive.
  const int64_t top = std::max(y, 0), bottom = std::min<int64_t>(int64_t{y} + h, rows.height) - 1;
  const int64_t left = std::max(x, 0), right = std::min<int64_t>(int64_t{x} + w, rows.rowLength) - 1;
  auto mark = [&](int64_t col, int64_t row) {
    uint16_t& px = rows.Row(row)[col];
    // Key pixels stay, so the outline does not eat into the text. Marked pixels ring nothing
    // further as long as the two colours give different 16-bit pixels.
    if (px != keyPixel) px = outlinePixel;
  };
  for (int64_t row = top; row <= bottom; ++row) {
    for (int64_t col = left; col <= right; ++col) {
      if (rows.Row(row)[col] != keyPixel) continue;
      if (col > 0) mark(col - 1, row);
      if (col < right) mark(col + 1, row);
      if (row > 0) mark(col, row - 1);
      if (row < bottom) mark(col, row + 1);
    }
  }
}

int32_t Gfx_DrawHaloText(const DIBSECTION* target, const char* text, const WCHAR* wide,
                         const RECT* rect, uint32_t flags, DotFont* font, HBITMAP scratch,
                         const DIBSECTION* scratchSection, COLORREF textColour, COLORREF outlineColour) {
  if (!rect || !font || !font->drawHook || !scratch || !scratchSection) return 0;
  const int64_t w = int64_t{rect->right} - rect->left, h = int64_t{rect->bottom} - rect->top;
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return 0;
  const auto w32 = static_cast<int32_t>(w), h32 = static_cast<int32_t>(h);
  const COLORREF white = kWhite;
  // The fill goes through the bitmap handle and the drawing through the section, so `scratch` and
  // `scratchSection` must be the same bitmap.
  Gfx_FillRectBitmap(scratch, &white, nullptr, 0, 0, w32, h32);
  const RECT box{0, 0, w32, h32};
  const auto length = static_cast<int32_t>(text ? std::strlen(text) : 0);
  font->drawHook(font, scratchSection, text, length, wide, &box, flags, textColour, 0);
  Gfx_OutlineKeyColour(scratchSection, 0, 0, w32, h32, textColour, outlineColour);
  return Gfx_Blit16(target, rect->left, rect->top, w32, h32, scratchSection, 0, 0, SRCCOPY, 1, white);
}

}  // namespace kit
