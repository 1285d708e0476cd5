// GDI structures and constants: bitmap headers, DIB section descriptions,
// raster operations, pen, brush and stock object codes.
//
// Threads: any; types only.
#pragma once

#include <cstddef>

#include "platform/win_types.h"

#define CLR_INVALID 0xFFFFFFFFu
#define RGB(r, g, b) \
  ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)((c)&0xFF))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xFF))

// Compression of a DIB.
#define BI_RGB 0u
#define BI_BITFIELDS 3u
// Colour table usage.
#define DIB_RGB_COLORS 0u

// Raster operations (ternary: pattern, source, destination).
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define PATCOPY 0x00F00021u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Polygon fill modes.
#define ALTERNATE 1
#define WINDING 2

// Pen styles.
#define PS_SOLID 0
#define PS_NULL 5


// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

// Object types of GetCurrentObject.
#define OBJ_PEN 1u
#define OBJ_BRUSH 2u
#define OBJ_FONT 6u
#define OBJ_BITMAP 7u

#define ERROR_INVALID_WINDOW_HANDLE 1400u

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: rows stored top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

// The header is followed by the colour table (8 bits per pixel) or by three
// DWORD colour masks (BI_BITFIELDS).
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;      // always positive
  LONG bmWidthBytes;  // bytes per row, padded to 4 for DIB sections
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;  // first stored row (the bottom row of a bottom-up DIB)
};

// What GetObject returns for a DIB section.
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;  // as created (negative height for top-down)
  DWORD dsBitfields[3];     // red, green, blue masks
  HANDLE dshSection;
  DWORD dsOffset;
};

static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(offsetof(BITMAPFILEHEADER, bfOffBits) == 10);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(RGBQUAD) == 4);
static_assert(offsetof(BITMAPINFO, bmiColors) == 40);
static_assert(offsetof(BITMAP, bmBitsPixel) == 18);
static_assert(offsetof(DIBSECTION, dsBmih) == sizeof(BITMAP));
static_assert(offsetof(DIBSECTION, dsBitfields) == sizeof(BITMAP) + 40);
