/*
 * Turns colours into 16-bit pixels and writes them into a surface's rows. The drawing calls first
 * have Gfx_SurfaceRows describe the bitmap and return if it declines; Gfx_PixelOps then picks
 * converter and mix from the colour masks, so a colour is converted once for the whole area. Solid
 * runs end in Gfx_Fill16, while a translucent fill calls the mix pixel by pixel. Rectangles change
 * pixels only; depth and id entries are written by the clearing calls.
 */
#include "kit/draw_surface.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kit/surface_rows.h"

namespace kit {

namespace {

uint32_t Red(COLORREF c) { return c & 0xFF; }
uint32_t Green(COLORREF c) { return (c >> 8) & 0xFF; }
uint32_t Blue(COLORREF c) { return (c >> 16) & 0xFF; }

using pixel_mix::ClampAlpha;
using pixel_mix::Mix;

bool IsMasks(const DWORD* masks, DWORD r, DWORD g, DWORD b) {
  return masks && masks[0] == r && masks[1] == g && masks[2] == b;
}

}  // namespace

uint16_t Pixel565_FromRgb(COLORREF c) {
  return static_cast<uint16_t>(((Red(c) >> 3) << 11) | ((Green(c) >> 2) << 5) | (Blue(c) >> 3));
}

COLORREF Pixel565_ToRgb(uint16_t p) {
  return ((p >> 11) & 0x1F) << 3 | (((p >> 5) & 0x3F) << 2) << 8 | ((p & 0x1F) << 3) << 16;
}

// The shift pushes each channel's low bit into the top of the field below; 0x7BEF clears those
// places, so the halved channels add without carrying. Low bits are lost: 31 with 31 gives 15 + 15
// = 30.
uint16_t Pixel565_Half(uint16_t p, uint16_t q, int32_t) {
  return static_cast<uint16_t>(((p >> 1) & 0x7BEF) + ((q >> 1) & 0x7BEF));
}

uint16_t Pixel555_FromRgb(COLORREF c) {
  return static_cast<uint16_t>(((Red(c) >> 3) << 10) | ((Green(c) >> 3) << 5) | (Blue(c) >> 3));
}

COLORREF Pixel555_ToRgb(uint16_t p) {
  return ((p >> 10) & 0x1F) << 3 | (((p >> 5) & 0x1F) << 3) << 8 | ((p & 0x1F) << 3) << 16;
}

uint16_t Pixel555_Half(uint16_t p, uint16_t q, int32_t) {
  return static_cast<uint16_t>(((p >> 1) & 0x3DEF) + ((q >> 1) & 0x3DEF));
}

// There is no shortcut for the ends as in the 565 blend: alpha 255 becomes weight 31 of 32, so 31
// in p over 0 in q gives 31 * 31 >> 5 = 30.
uint16_t Pixel555_Blend(uint16_t p, uint16_t q, int32_t alpha) {
  return Mix<0x7C1F, 0x03E0, 5>(p, q, ClampAlpha(alpha) >> 3);
}

uint16_t Pixel444_FromRgb(COLORREF c) {
  return static_cast<uint16_t>(((Red(c) >> 4) << 8) | ((Green(c) >> 4) << 4) | (Blue(c) >> 4));
}

COLORREF Pixel444_ToRgb(uint16_t p) {
  return ((p >> 8) & 0xF) << 4 | (((p >> 4) & 0xF) << 4) << 8 | ((p & 0xF) << 4) << 16;
}

uint16_t Pixel444_Half(uint16_t p, uint16_t q, int32_t) {
  return static_cast<uint16_t>(((p >> 1) & 0x0777) + ((q >> 1) & 0x0777));
}

uint16_t Pixel444_Blend(uint16_t p, uint16_t q, int32_t alpha) {
  return Mix<0x0F0F, 0x00F0, 4>(p, q, ClampAlpha(alpha) >> 4);
}

int32_t Gfx_PixelOps(const DWORD* masks, PixelFromColourFn* fromColour, PixelToColourFn* toColour,
                     PixelBlendFn* blend, int32_t alpha) {
  // RGB444 as the starting value also serves null masks, which IsMasks rejects. Alpha 2 still gets
  // the weighted mix, so a caller wanting an opaque store must test for it, as Gfx_FillRect does.
  PixelOps ops{Pixel444_FromRgb, Pixel444_ToRgb,
               alpha == kAlphaHalf ? Pixel444_Half : Pixel444_Blend};
  if (IsMasks(masks, 0xF800, 0x07E0, 0x001F)) {
    ops = {Pixel565_FromRgb, Pixel565_ToRgb, alpha == kAlphaHalf ? Pixel565_Half : Pixel565_Blend};
  } else if (IsMasks(masks, 0x7C00, 0x03E0, 0x001F)) {
    ops = {Pixel555_FromRgb, Pixel555_ToRgb, alpha == kAlphaHalf ? Pixel555_Half : Pixel555_Blend};
  }
  if (fromColour) *fromColour = ops.fromColour;
  if (toColour) *toColour = ops.toColour;
  if (blend) *blend = ops.blend;
  return 1;
}

HBITMAP Gfx_CreateDib565(int32_t width, int32_t height, void** bits) {
  if (bits) *bits = nullptr;
  // Rows count as whole groups of four pixels, 8 bytes each: width 5 gives 16 bytes. The 64-bit
  // product cannot wrap before it is tested against the 32-bit biSizeImage.
  int64_t imageSize = int64_t{height} * ((int64_t{width} + 3) / 4) * 8;
  if (width <= 0 || height <= 0 || imageSize > UINT32_MAX) return nullptr;
  // BI_BITFIELDS makes GDI read three channel masks straight after the header, so they must stay
  // next to it.
  struct {
    BITMAPINFOHEADER header;
    DWORD masks[3];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  // A negative height asks for top-down rows, which the y * row length indexing relies on.
  info.header.biHeight = -height;
  info.header.biPlanes = 1;
  info.header.biBitCount = 16;
  info.header.biCompression = BI_BITFIELDS;
  info.header.biSizeImage = static_cast<DWORD>(imageSize);
  info.masks[0] = 0xF800;
  info.masks[1] = 0x07E0;
  info.masks[2] = 0x001F;
  return CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                          bits, nullptr, 0);
}

void Gfx_Fill16(uint16_t* words, size_t count, uint16_t value) {
  // A value of two equal bytes (white, black, a depth cleared to 0) is the
  // C library's fill, which takes the widest stores the processor has.
  if ((value >> 8) == (value & 0xFF)) {
    std::memset(words, value & 0xFF, count * sizeof(uint16_t));
    return;
  }
  // The SSE2 stores below fault on an address that is not a multiple of 16, so single words go
  // first: an address ending in hex 6 takes five.
  while (count > 0 && (reinterpret_cast<uintptr_t>(words) & 15) != 0) {
    *words++ = value;
    --count;
  }
  const uint64_t four = value * uint64_t{0x0001000100010001};
#if defined(__SSE2__)
  // Sixteen bytes a store: an area's rows are most of a frame's writes.
  const __m128i eight = _mm_set1_epi16(static_cast<int16_t>(value));
  for (; count >= 16; count -= 16, words += 16) {
    _mm_store_si128(reinterpret_cast<__m128i*>(words), eight);
    _mm_store_si128(reinterpret_cast<__m128i*>(words + 8), eight);
  }
#else
  for (; count >= 16; count -= 16, words += 16) {
    std::memcpy(words, &four, 8);
    std::memcpy(words + 4, &four, 8);
    std::memcpy(words + 8, &four, 8);
    std::memcpy(words + 12, &four, 8);
  }
#endif
  for (; count >= 4; count -= 4, words += 4) std::memcpy(words, &four, 8);
  while (count-- > 0) *words++ = value;
}

void Gfx_ClearSurface(DrawSurface* surface, int16_t depth, COLORREF colour) {
  SurfaceRows rows;
  if (!Gfx_SurfaceRows(surface, &rows)) return;
  Gfx_ClearPixels(surface, colour);
  // The count spans the padding at row ends, so the depth buffer must hold row length times height
  // entries, not width times height.
  const size_t count = static_cast<size_t>(rows.rowLength) * static_cast<size_t>(rows.height);
  if (surface->depth) Gfx_Fill16(reinterpret_cast<uint16_t*>(surface->depth), count, static_cast<uint16_t>(depth));
}

void Gfx_ClearPixels(DrawSurface* surface, COLORREF colour) {
  SurfaceRows rows;
  if (!Gfx_SurfaceRows(surface, &rows)) return;
  PixelFromColourFn fromColour;
  Gfx_PixelOps(surface->section.dsBitfields, &fromColour, nullptr, nullptr, kAlphaOpaque);
  const uint16_t pixel = fromColour(colour);
  const size_t count = static_cast<size_t>(rows.rowLength) * static_cast<size_t>(rows.height);
  Gfx_Fill16(rows.bits, count, pixel);
  if (!surface->pixelIds) return;
  int16_t* id = surface->pixelIds;
  for (int32_t y = 0; y < rows.height; ++y) {
    for (int32_t x = 0; x < rows.rowLength; ++x) {
      *id++ = static_cast<int16_t>(x);
      *id++ = static_cast<int16_t>(y);
    }
  }
}

void Gfx_FillRect(DrawSurface* surface, const COLORREF* fill, const COLORREF* frame, int32_t x0,
                  int32_t y0, int32_t x1, int32_t y1, int32_t alpha) {
  SurfaceRows rows;
  if (!Gfx_SurfaceRows(surface, &rows)) return;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, rows.width - 1);
  y1 = std::min(y1, rows.height - 1);
  // Corners are inclusive, so equality means one pixel wide or high, and that is dropped too: x
  // from -3 to 0 clamps to 0..0 and draws nothing.
  if (x0 >= x1 || y0 >= y1) return;
  if (alpha == 0) alpha = kAlphaDefault;
  PixelFromColourFn fromColour;
  PixelBlendFn blend;
  Gfx_PixelOps(surface->section.dsBitfields, &fromColour, nullptr, &blend, alpha);
  if (fill) {
    const uint16_t pixel = fromColour(*fill);
    for (int32_t y = y0; y <= y1; ++y) {
      uint16_t* row = rows.Row(y);
      if (alpha == kAlphaOpaque) {
        Gfx_Fill16(row + x0, static_cast<size_t>(x1 - x0 + 1), pixel);
        continue;
      }
      // The old pixel goes in as p, so alpha weighs what lies beneath. In 565, alpha 64 is weight
      // 16 of 64: red 0 under a fill of 31 becomes 31 + (-496 >> 6) = 23.
      for (int32_t x = x0; x <= x1; ++x) row[x] = blend(row[x], pixel, alpha);
    }
  }
  if (frame) {
    const uint16_t pixel = fromColour(*frame);
    Gfx_Fill16(rows.Row(y0) + x0, static_cast<size_t>(x1 - x0 + 1), pixel);
    Gfx_Fill16(rows.Row(y1) + x0, static_cast<size_t>(x1 - x0 + 1), pixel);
    for (int32_t y = y0; y <= y1; ++y) {
      rows.Row(y)[x0] = pixel;
      rows.Row(y)[x1] = pixel;
    }
  }
}

void Gfx_FillRectBitmap(HBITMAP bitmap, const COLORREF* fill, const COLORREF* frame, int32_t x0,
                        int32_t y0, int32_t x1, int32_t y1) {
  if (!bitmap) return;
  DrawSurface surface{};
  surface.bitmap = bitmap;
  const int size = static_cast<int>(sizeof surface.section);
  // GetObject fills a whole DIBSECTION only for a DIB section; for other bitmaps it returns the
  // smaller BITMAP size, which this test turns away.
  if (GetObject(bitmap, size, &surface.section) != size) return;
  if (surface.section.dsBm.bmBitsPixel == 0) return;
  Gfx_FillRect(&surface, fill, frame, x0, y0, x1, y1, kAlphaOpaque);
}

}  // namespace kit
