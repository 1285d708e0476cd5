// Block transfers between device contexts with raster operations, scaled and
// colour-keyed copies, pattern fills and single pixels. Between bitmaps of
// different formats pixels convert through their colours; raster operations
// then work on the target's pixel values. Every write is clipped to the
// target.
//
// Threads: any; a DC is used by one thread at a time, as on the device; the
// screen underneath has its own lock (win_screen.h).
#pragma once

#include "platform/win_gdi_types.h"

// Sizes of zero or below draw nothing. The source DC is not used by raster
// operations without a source (PATCOPY, PATINVERT, DSTINVERT, BLACKNESS,
// WHITENESS). Target pixels whose source lies outside the source bitmap stay.
PLATFORM_API BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX,
                         int srcY, DWORD rop);
// Nearest-pixel scaling about the pixel centres; every size must be positive.
PLATFORM_API BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX,
                             int srcY, int srcWidth, int srcHeight, DWORD rop);
// A scaled copy leaving out source pixels of the key colour (an 8-bit source:
// palette entries equal to it; others: pixels equal to it in their format).
PLATFORM_API BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src,
                                 int srcX, int srcY, int srcWidth, int srcHeight, UINT key);
// Raster operations without a source, with the DC's brush as the pattern; a
// negative size extends left or up. The null brush draws nothing.
PLATFORM_API BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

// CLR_INVALID outside the DC's bitmap or clip.
PLATFORM_API COLORREF GetPixel(HDC dc, int x, int y);
// Returns the colour the pixel got, or CLR_INVALID.
PLATFORM_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
