// Drawing surfaces: the 16-bit DIB sections all software drawing goes into,
// with optional per-pixel depth and id buffers; the pixel functions of the
// three 16-bit formats (RGB565, RGB555, RGB444) chosen by a bitmap's colour
// masks; clearing a surface and filling or framing rectangles.
//
// Colours are 0x00BBGGRR. Pixel (x, y) is the 16-bit word at
// y * (bytes per row / 2) + x from the bits pointer (rows top-down); its
// depth and id entries have the same index in their buffers.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace kit {

typedef uint16_t (*PixelFromColourFn)(COLORREF colour);
typedef COLORREF (*PixelToColourFn)(uint16_t pixel);
// Mixes p and q; alpha (0..255) is the weight of p.
typedef uint16_t (*PixelBlendFn)(uint16_t p, uint16_t q, int32_t alpha);

struct PixelOps {
  PixelFromColourFn fromColour;
  PixelToColourFn toColour;
  PixelBlendFn blend;
};

// Alpha codes of the drawing routines: opaque store, the code 0 stands for
// 64, and 128 picks the half mix; other values are blend weights.
constexpr int32_t kAlphaOpaque = 2;
constexpr int32_t kAlphaDefault = 64;
constexpr int32_t kAlphaHalf = 128;

struct DrawSurface {
  HBITMAP bitmap;      // not owned
  DIBSECTION section;  // as GetObject returns it
  int16_t* pixelIds;   // two values per pixel, or null
  int16_t* depth;      // one value per pixel (larger is nearer), or null
};

// A new top-down RGB565 DIB section; null (and *bits null) when a size is
// not positive or the system refuses.
HBITMAP Gfx_CreateDib565(int32_t width, int32_t height, void** bits);

// Fills the outputs that are not null with the functions of the format the
// masks (red, green, blue) name: RGB565 for 0xF800/0x07E0/0x001F, RGB555 for
// 0x7C00/0x03E0/0x001F, RGB444 for anything else. `blend` is the half mix
// for alpha 128, the weighted mix otherwise. Returns 1.
int32_t Gfx_PixelOps(const DWORD* masks, PixelFromColourFn* fromColour, PixelToColourFn* toColour,
                     PixelBlendFn* blend, int32_t alpha);

// The pixel functions. To-colour leaves the low bits 0. Half ignores alpha
// (it has the blend signature). Blend moves q towards p by (alpha >> 2) / 64
// (565; alpha 0 gives q and 255 gives p), (alpha >> 3) / 32 (555) or
// (alpha >> 4) / 16 (444) per channel, rounding down; alpha is clamped to 0..255.
uint16_t Pixel565_FromRgb(COLORREF colour);
COLORREF Pixel565_ToRgb(uint16_t pixel);
uint16_t Pixel565_Half(uint16_t p, uint16_t q, int32_t alpha);
inline uint16_t Pixel565_Blend(uint16_t p, uint16_t q, int32_t alpha);
uint16_t Pixel555_FromRgb(COLORREF colour);
COLORREF Pixel555_ToRgb(uint16_t pixel);
uint16_t Pixel555_Half(uint16_t p, uint16_t q, int32_t alpha);
uint16_t Pixel555_Blend(uint16_t p, uint16_t q, int32_t alpha);
uint16_t Pixel444_FromRgb(COLORREF colour);
COLORREF Pixel444_ToRgb(uint16_t pixel);
uint16_t Pixel444_Half(uint16_t p, uint16_t q, int32_t alpha);
uint16_t Pixel444_Blend(uint16_t p, uint16_t q, int32_t alpha);

// `count` 16-bit values set to `value`, written eight bytes at a time.
void Gfx_Fill16(uint16_t* words, size_t count, uint16_t value);

// Every pixel becomes the colour, every depth value `depth` and every id
// pair the pixel's own (x, y), over whole rows of (bytes per row / 2)
// entries. Nothing for a null surface or one that is not 16-bit.
void Gfx_ClearSurface(DrawSurface* surface, int16_t depth, COLORREF colour);
// The same, leaving the depth buffer as it is.
void Gfx_ClearPixels(DrawSurface* surface, COLORREF colour);

// Fills and/or frames (either colour may be null) the rectangle with corners
// (x0, y0) and (x1, y1), both inclusive, clamped to the surface; nothing when
// x0 >= x1 or y0 >= y1 after clamping, or when the surface is not 16-bit.
// The fill is stored at alpha 2, else blended over what lies beneath with
// alpha as the weight kept of it (0 means 64); the frame is always opaque.
void Gfx_FillRect(DrawSurface* surface, const COLORREF* fill, const COLORREF* frame, int32_t x0,
                  int32_t y0, int32_t x1, int32_t y1, int32_t alpha);

// Gfx_FillRect, opaque, on the DIB section of a bitmap handle; nothing when
// the handle is null or names no DIB section.
void Gfx_FillRectBitmap(HBITMAP bitmap, const COLORREF* fill, const COLORREF* frame, int32_t x0,
                        int32_t y0, int32_t x1, int32_t y1);

// The packed mix of the blends, inline so that the drawing loops that know
// their pixels are 565 blend without a call.
namespace pixel_mix {

// Weighted mix on packed words: red and blue together under one mask, green
// under another, each moved from q towards p by k / 2^shift and masked again.
// The fields are far enough apart that this equals the per-channel formula.
template <uint32_t kRedBlue, uint32_t kGreen, int kShift>
inline uint16_t Mix(uint16_t p, uint16_t q, int32_t k) {
  int32_t prb = p & kRedBlue, qrb = q & kRedBlue;
  int32_t pg = p & kGreen, qg = q & kGreen;
  uint32_t rb = static_cast<uint32_t>(qrb + (((prb - qrb) * k) >> kShift)) & kRedBlue;
  uint32_t g = static_cast<uint32_t>(qg + (((pg - qg) * k) >> kShift)) & kGreen;
  return static_cast<uint16_t>(rb | g);
}

inline int32_t ClampAlpha(int32_t alpha) { return alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha); }

}  // namespace pixel_mix

inline uint16_t Pixel565_Blend(uint16_t p, uint16_t q, int32_t alpha) {
  alpha = pixel_mix::ClampAlpha(alpha);
  if (alpha == 0) return q;
  if (alpha == 255) return p;
  return pixel_mix::Mix<0xF81F, 0x07E0, 6>(p, q, alpha >> 2);
}

}  // namespace kit
