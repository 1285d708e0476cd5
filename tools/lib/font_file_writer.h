// Small font files written from their formats, for the text tests and the
// font readers' fuzz seeds: a TrueType font of straight-edged outline
// glyphs (the tables FreeType needs: cmap format 4, glyf, head, hhea, hmtx,
// loca, maxp) and a BDF bitmap font of 1, 2, 4 or 8 bits a pixel (FreeType
// reads those as one-bit, 2-bit, 4-bit and 8-bit gray bitmaps).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct OutlinePoint {
  int16_t x;
  int16_t y;
};

// One glyph: closed contours of on-curve points, in font units.
struct OutlineGlyph {
  char16_t code;
  uint16_t advance;
  std::vector<std::vector<OutlinePoint>> contours;
};

// A rectangle glyph from (x0, y0) to (x1, y1).
OutlineGlyph BoxGlyph(char16_t code, uint16_t advance, int16_t x0, int16_t y0, int16_t x1,
                      int16_t y1);

struct TrueTypeMetrics {
  uint16_t unitsPerEm = 1000;
  int16_t ascender = 800;
  int16_t descender = -200;
};

// The font file; glyph 0 is an empty .notdef, then the glyphs in the
// order given (codes need not be sorted, but must differ).
std::string TrueTypeFontBytes(const std::vector<OutlineGlyph>& glyphs,
                              const TrueTypeMetrics& metrics = {});

// One bitmap glyph: `levels` holds width x height values, top row first,
// each 0 .. 2^bits - 1.
struct BdfGlyph {
  char16_t code;
  int width;
  int height;
  int xOffset;  // of the bitmap's left from the pen
  int yOffset;  // of the bitmap's bottom row from the baseline
  int advance;
  std::vector<uint8_t> levels;
};

// A BDF font of one strike of `pixelSize` pixels (ascent + descent), its
// codes Unicode.
std::string BdfFontBytes(int pixelSize, int ascent, int bitsPerPixel,
                         const std::vector<BdfGlyph>& glyphs);

// A glyph of the BDF font filled with a level pattern (a checker of the
// levels 0 .. 2^bits - 1).
BdfGlyph PatternBdfGlyph(char16_t code, int width, int height, int bitsPerPixel);

}  // namespace tools
