// Dot-matrix font files written from their format, with glyphs rasterised
// from a real font through FreeType's one-bit rendering.
//
// A glyph cell is `pixelSize` rows of (width + 7) / 8 bytes, the most
// significant bit leftmost; the glyph sits with its pen at the cell's left
// edge (plus its left bearing) and its baseline at the face's ascender row;
// what falls outside the cell is cut.
//
// Forms:
//  - proportional ("oVER"): "oVER", four version digits, u32 range count R,
//    u32 glyph count G, a reserved zero word, R ranges {u16 first, u16 end},
//    G u32 entries (bitmap offset in bits 0-23, advance in bits 24-31), then
//    the bitmaps of the glyphs in range order, each one cell of its advance;
//  - fixed cells: the "MAP" file holds one cell of pixelSize columns per
//    double-byte GBK character, glyph number (lead - 129) x 190 + (trail -
//    64), less one for a trail byte above 127; the "ENG" file one cell of one
//    byte per row per single byte, codes 32..126 (glyph code - 32) for 12
//    pixels, else indexed by the code (0..127).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace tools {

class DotGlyphRasterizer {
 public:
  DotGlyphRasterizer() = default;
  ~DotGlyphRasterizer();
  DotGlyphRasterizer(const DotGlyphRasterizer&) = delete;
  DotGlyphRasterizer& operator=(const DotGlyphRasterizer&) = delete;

  // Opens a font file (host path) at a pixel size; false when it does not.
  bool Open(const std::string& hostPath, int pixelSize);
  int pixelSize() const { return pixelSize_; }
  // The character's advance in pixels (at most 255), 0 when the face lacks it.
  int Advance(char16_t c) const;
  // The cell of a character `width` pixels wide; all zeros when the face
  // lacks it.
  std::vector<uint8_t> Cell(char16_t c, int width) const;

 private:
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
  int pixelSize_ = 0;
  int baseline_ = 0;
};

struct DotRange {
  char16_t first;
  char16_t end;  // one past the last code
};

// A proportional file of every code of the ranges (characters the face
// lacks get advance 0 and no bitmap bytes).
std::string BuildOverDotFont(const DotGlyphRasterizer& glyphs, int version,
                             const std::vector<DotRange>& ranges);

// Ways to break a proportional file.
enum class OverDotFault {
  kBadMagic,         // "oVEX"
  kShortHeader,      // cut to 12 bytes
  kRangesPastFile,   // R = 0xFFFFFFFF
  kGlyphsPastFile,   // G = 0x3FFFFFFF
  kFewerGlyphs,      // G = 1 while the ranges name more
  kOffsetPastFile,   // every entry's offset 0xFFFFFF
  kCutBitmaps,       // the file ends inside the last glyph's bitmap
  kInvertedRange,    // the first range's first and end swapped
};
std::string BreakOverDotFont(std::string file, OverDotFault fault);

// The fixed-cell "MAP" file holding the double-byte characters of `chars`
// (others are left out), long enough for the highest glyph number.
std::string BuildFixedMapDotFont(const DotGlyphRasterizer& glyphs, std::u16string_view chars);
// The fixed-cell "ENG" file: cells pixelSize / 2 (at most 8) wide.
std::string BuildFixedEngDotFont(const DotGlyphRasterizer& glyphs);

// The glyph number of a GBK double-byte character in a fixed-cell "MAP"
// file, -1 for a code that is not one.
int64_t FixedMapGlyphNumber(uint8_t lead, uint8_t trail);
// The GBK bytes of a character (iconv); empty when GBK lacks it.
std::string GbkBytesOf(char16_t c);

}  // namespace tools
