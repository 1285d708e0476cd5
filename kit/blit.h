// Blits into 16-bit DIB sections: 8-bit palette images and 16-bit images,
// clipped, with a colour key, a uniform blend or a per-pixel 8-bit alpha
// plane; the blit of a loaded bitmap into a device context; and a
// nearest-pixel scaled copy.
//
// Mode words: 2 copies every pixel; 1 copies every pixel that is not
// key-coloured; any other value blends non-key pixels as
// blend(target, source, mode) (0 means 64, 128 the half mix), so the mode is
// the weight kept of the target. Alpha-plane values: 255 copies, 0 keeps the
// target, a blends as blend(source, target, a); a plane replaces the mode
// and the key. The key is a colour 0x00BBGGRR or -1 for none. The raster
// operation is carried but not used.
//
// Each blit returns 1 when it ran (also when clipping leaves nothing or a
// size is 0 or below) and 0 when it refuses.
//
// Threads: any; the row kernels are switched by one atomic flag and scratch
// rows are per thread.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace kit {

struct DibHeader;

// Alpha-plane orders of a 16-bit source: rows top-down or bottom-up.
constexpr int32_t kPlaneTopDown = 'A';
constexpr int32_t kPlaneBottomUp = 'B';

// An 8-bit source (stored bottom-up) into a 16-bit target through the first
// `paletteCount` (at most 256) entries of the palette; entries beyond them
// are black. When a palette is given and the source's plane count exceeds
// 9999, the alpha plane lies 1,024 bytes after the palette's start, laid out
// like the pixels.
int32_t Gfx_BlitPal8(const DIBSECTION* target, int32_t dx, int32_t dy, int32_t w, int32_t h,
                     const DIBSECTION* source, int32_t sx, int32_t sy, DWORD rop, int32_t mode,
                     COLORREF key, int32_t paletteCount, const RGBQUAD* palette);
// A 16-bit source into a 16-bit target, optionally through an alpha plane of
// ((source width + 3) / 4 x 4)-byte rows in the given order.
int32_t Gfx_Blit16Ex(const DIBSECTION* target, int32_t dx, int32_t dy, int32_t w, int32_t h,
                     const DIBSECTION* source, int32_t sx, int32_t sy, DWORD rop, int32_t mode,
                     COLORREF key, const uint8_t* plane, int32_t planeOrder);
int32_t Gfx_Blit16Masked(const DIBSECTION* target, int32_t dx, int32_t dy, int32_t w, int32_t h,
                         const DIBSECTION* source, int32_t sx, int32_t sy, DWORD rop, int32_t mode,
                         COLORREF key, const uint8_t* plane);
int32_t Gfx_Blit16(const DIBSECTION* target, int32_t dx, int32_t dy, int32_t w, int32_t h,
                   const DIBSECTION* source, int32_t sx, int32_t sy, DWORD rop, int32_t mode,
                   COLORREF key);
// By the source's depth (8 or 16 bits); 0 unless the target is 16-bit.
int32_t Gfx_BlitSurface(const DIBSECTION* target, int32_t dx, int32_t dy, int32_t w, int32_t h,
                        const DIBSECTION* source, int32_t sx, int32_t sy, DWORD rop, int32_t mode,
                        COLORREF key, int32_t paletteCount, const RGBQUAD* palette);

// Whether the blits run their rows through the SSE2 row kernels (the
// default) or pixel by pixel, as before: the pixels are the same, tests hold
// the two against each other and the benchmarks time both. Returns the
// setting it replaces. Rows with an alpha plane, of surfaces whose pixels
// overlap, and blends into other formats than RGB565 go pixel by pixel.
bool Gfx_SetBlitRowKernels(bool on);

// A loaded bitmap (with its DibHeader, or null) into the bitmap selected into
// a DC. A DC without a bitmap gets the system BitBlt and 0.
int32_t Gfx_BlitToDC(HDC dc, int32_t dx, int32_t dy, int32_t w, int32_t h, const DibHeader* header,
                     HBITMAP source, int32_t sx, int32_t sy, DWORD rop, int32_t mode, COLORREF key);

// Nearest-pixel copy of a source rectangle onto a target rectangle of 16-bit
// bitmaps, 8.8 fixed point about the centres. 0 when a handle is null, names
// no 16-bit DIB section; sizes of 0 or below draw nothing.
int32_t Gfx_StretchCopy(HBITMAP target, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                        HBITMAP source, int32_t sx, int32_t sy, int32_t sw, int32_t sh);

}  // namespace kit
