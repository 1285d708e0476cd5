// Text of the device's GDI, drawn with FreeType from real font files:
// logical fonts (height, weight, escapement, face name), ExtTextOutW,
// DrawTextW, GetTextExtentExPointW, the text colour, and font files
// registered by path. Text is laid out from the top-left corner of its cell
// (TA_TOP | TA_LEFT); characters the chosen face lacks come from the system's
// other fonts. DrawTextW calls are also recorded for the host and tests, and
// the glyphs both lay out may be watched.
//
// Threads: any; the record of drawn texts is guarded by its lock.
#pragma once

#include "platform/win_gdi_types.h"

#define DT_TOP 0x0u
#define DT_LEFT 0x0u
#define DT_CENTER 0x1u
#define DT_RIGHT 0x2u
#define DT_VCENTER 0x4u
#define DT_BOTTOM 0x8u
#define DT_WORDBREAK 0x10u
#define DT_SINGLELINE 0x20u
#define DT_NOCLIP 0x100u
#define DT_CALCRECT 0x400u
#define DT_NOPREFIX 0x800u

#define ETO_OPAQUE 0x2u
#define ETO_CLIPPED 0x4u

#define FW_NORMAL 400
#define FW_BOLD 700

// lfHeight below 0 is the em in pixels, above 0 the cell height, 0 the
// default (16-pixel em); sizes are kept within 1 to 1024 pixels. lfWeight
// from 600 is bold (the family's bold face, else emboldened outlines);
// lfEscapement turns the text counter-clockwise in tenths of a degree.
// Other fields are kept but not used.
PLATFORM_API HFONT CreateFontIndirectW(const LOGFONTW* font);

// Draws `count` characters with their cell's top-left at (x, y), turned by
// the font's escapement, in the text colour; the DC's background mode
// OPAQUE fills an unturned line's cell with the background colour first.
// ETO_OPAQUE fills the rectangle with the background colour, ETO_CLIPPED
// keeps the text inside it. `spacing` (count advances) may replace the
// glyphs' advances.
PLATFORM_API BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect,
                              const WCHAR* text, UINT count, const int* spacing);

// Draws `count` characters (-1: up to the zero; never past a zero) into the
// rectangle, unturned: lines end at '\n' (DT_SINGLELINE: one line;
// DT_WORDBREAK also breaks between words that pass the right edge), aligned
// by DT_LEFT/DT_CENTER/DT_RIGHT, single lines also by
// DT_TOP/DT_VCENTER/DT_BOTTOM; clipped to the rectangle unless DT_NOCLIP.
// Without DT_NOPREFIX an '&' is dropped ("&&" leaves one). DT_CALCRECT only
// sets the rectangle's right and bottom to the text's extent. Returns the
// text's height (with DT_VCENTER or DT_BOTTOM, from the rectangle's top to
// the text's bottom), 0 on failure.
PLATFORM_API int DrawTextW(HDC dc, const WCHAR* text, int count, RECT* rect, UINT format);

// The extent of `count` characters in the DC's font (height: the line's
// ascent and descent); with `fit`, how many fit within maxExtent; with `dx`,
// the extent after each character.
PLATFORM_API BOOL GetTextExtentExPointW(HDC dc, const WCHAR* text, int count, int maxExtent,
                                        int* fit, int* dx, SIZE* size);

// Previous colour, or CLR_INVALID.
PLATFORM_API COLORREF SetTextColor(HDC dc, COLORREF colour);
PLATFORM_API COLORREF GetTextColor(HDC dc);

// Registers the faces of a font file (device path) for face names; returns
// how many, 0 when the file is no font. A file registered n times needs n
// removals.
PLATFORM_API int AddFontResourceW(const WCHAR* path);
PLATFORM_API BOOL RemoveFontResourceW(const WCHAR* path);

// The font type an enumeration reports for a scalable face.
#define RASTER_FONTTYPE 0x1u
#define TRUETYPE_FONTTYPE 0x4u
#define ANSI_CHARSET 0
#define GB2312_CHARSET 134
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

// Called once per font; a return of 0 ends the enumeration.
typedef int (*FONTENUMPROCW)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType,
                             LPARAM data);

// The fonts a DC can select: without a family, one call per family (its
// first face); with one, a call per face of that family (named without
// case). The registered font files come first, the one registered last
// first, then the system's. Each logical font holds the face name, the
// height of the 16-pixel em's cell, weight, italic, pitch and character set
// (GB2312 for a face with the common Chinese characters); its width is the
// average character width. Returns the last callback's answer, 1 when no
// font matched, 0 for a bad DC or no callback.
PLATFORM_API int EnumFontFamiliesW(HDC dc, const WCHAR* family, FONTENUMPROCW proc, LPARAM data);

// A watcher of the glyphs ExtTextOutW and DrawTextW lay out, for
// comparisons with other text renderers: each line is handed over in runs of
// glyphs from one face, with the face's file, the size, turn and colour, and
// each glyph's pen position on the baseline in the target bitmap's pixels
// (before it is placed on whole pixels). Process-wide; a null function (the
// default) watches nothing. It is called under the text lock, so it must not
// draw or measure text itself.
struct PlatformGlyphRun {
  const char* fontPath;  // host path of the face's file
  long faceIndex;        // within the file
  int pixels;            // em size
  BOOL embolden;         // the face's outlines made bold
  double angle;          // radians, counter-clockwise
  COLORREF colour;
  unsigned count;
  const unsigned* glyphs;  // the face's glyph indices
  const double* x;         // pen positions
  const double* y;
};
typedef void (*PlatformGlyphSinkFn)(void* context, const PlatformGlyphRun* run);
PLATFORM_API void Platform_SetGlyphSink(PlatformGlyphSinkFn sink, void* context);

// Record of the texts DrawTextW drew since the last clear, oldest first.
PLATFORM_API int Platform_DrawTextCount(void);
// Copies drawing i (text cut to fit, zero-terminated); FALSE when there is no drawing i.
PLATFORM_API BOOL Platform_GetDrawText(int index, HDC* dc, WCHAR* text, int capacity,
                                       RECT* rect, UINT* format);
PLATFORM_API void Platform_ClearDrawText(void);
