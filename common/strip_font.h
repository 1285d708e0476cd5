// Bitmap-strip fonts: all glyphs side by side in one image ("<name>.B") and
// a text file ("<name>.R") that gives each character's right edge in the
// strip. Skin buttons, page counters and panel labels draw UTF-16 text with
// them into a rectangle, left to right, centred or right to left.
//
// ".R": the first line's first field is the glyph count; each following line
// is a character code and its right edge x, each field followed by a comma.
// Glyph i spans the strip's columns from the right edge before it (0 for
// the first) to its own. At most kBmpFontTextBytes of the file are read.
//
// Threads: the thread that draws with the font loads and frees it; a font is
// not shared between threads while it draws (its memory DC holds the strip).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace kit {
struct DibHeader;
struct PkgArchive;
}  // namespace kit

inline constexpr int32_t kBmpFontTextBytes = 2046;  // of the ".R" file
inline constexpr uint32_t kBmpFontCentre = 1;       // flag: centred when narrower than the rectangle
inline constexpr uint32_t kBmpFontRightToLeft = 2;  // flag: from the right edge leftwards
inline constexpr COLORREF kBmpFontKey = 0xFFFFFF;   // white strip pixels are left out

struct BmpGlyph {
  uint16_t code;   // UTF-16 unit
  uint16_t right;  // cumulative right edge in the strip
};
static_assert(sizeof(BmpGlyph) == 4);

struct BmpFont {
  HDC memoryDc;  // compatible with the screen, made at load
  BmpFont* self;
  HBITMAP strip;
  kit::DibHeader* stripHeader;
  int32_t width;  // of the strip, pixels
  int32_t height;
  int32_t glyphCount;
  BmpGlyph* glyphs;
};

// A font loaded from "<name>.R" and "<name>.B" through the package reader
// (the archive in *cache is reused and kept there for the caller to close);
// null when either file is missing or the glyph table does not fit its
// strip (a code beyond 16 bits, a right edge before the one ahead of it or
// beyond the strip's width).
BmpFont* BmpFont_Create(kit::PkgArchive** cache, const char* name);
// Releases what the font holds and loads it again: 1, or 0 (the font then
// holds nothing).
int32_t BmpFont_Load(BmpFont* font, kit::PkgArchive** cache, const char* name);
// Frees the strip, the glyph table and the memory DC, and clears the record.
void BmpFont_Release(BmpFont* font);
// Releases and frees the font and clears the pointer; a null pointer or font
// is accepted. Returns 1.
int32_t BmpFont_Free(BmpFont** font);
// The width in pixels of `length` units of the text (0 or less, or more
// than the text has: the whole text) as BmpFont_Draw lays it side by side;
// characters without a glyph take no space. 0 without font or text.
int32_t BmpFont_Measure(const BmpFont* font, const WCHAR* text, int32_t length);
// Draws `length` units of the text (0 or less, or more than the text has:
// the whole text) into the rectangle, its glyphs centred vertically. Flag 1
// centres a text narrower than the rectangle; flag 2 draws from the right
// edge leftwards, nothing cut at the left; otherwise glyphs go left to right
// and one that would end beyond the right edge is skipped (a later narrower
// one may still fit). Characters without a glyph take no space. The target
// bitmap's own edges clip every glyph. Returns the width drawn, -1 without
// font, DC, text or rectangle, 0 for an empty text.
int32_t BmpFont_Draw(BmpFont* font, HDC dc, const WCHAR* text, int32_t length, const RECT* rect,
                     uint32_t flags);
