// Dot-matrix fonts: pre-rendered fonts that the shell loads into a set of
// seven slots and draws through its own draw hook. The kit chooses the slot
// for a pixel size, measures text with it and locates glyphs of the
// proportional ("oVER") format.
//
// Proportional font file, little-endian: "oVER", four ASCII version digits,
// u32 range count R, u32 glyph count G, a reserved word, R ranges
// {first: u16, end: u16} (first <= c < end), G glyph entries (u32: bits 0-23
// the offset of the glyph's bitmap in the bitmap area, bits 24-31 the
// advance), then the bitmap area.
//
// Any other file is a fixed-cell font of pixel size s: its main ("MAP")
// file holds one cell of s rows of (s + 7) / 8 bytes per double-byte
// character, lead bytes 0x81-0xFE and trail bytes 0x40-0xFE but 0x7F
// numbered (lead - 0x81) x 190 + (trail - 0x40), less one for a trail above
// 0x7F; its single-byte ("ENG") file one cell of s rows of one byte per
// byte, the codes 32-126 (code - 32) for 12 pixels, else the code itself.
// Every cell is looked up against the file's size.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace kit {

struct DotFont;

// The shell's drawing routine: (font, target 16-bit DIB section, 8-bit text,
// byte count (-1: up to the terminating zero), UTF-16 text, rectangle,
// flags (1 centre, 2 right, 4 vertical centre), colour 0x00BBGGRR, extra
// word). Non-zero when it drew the text; it writes only inside the target.
typedef int32_t (*DotFontDrawFn)(DotFont* font, const DIBSECTION* target, const char* text,
                                 int32_t count, const WCHAR* wide, const RECT* rect, UINT flags,
                                 COLORREF colour, intptr_t extra);

constexpr int kDotFontSlots = 7;
constexpr int32_t kDotFontFixedTag = 100000;  // tags 100000..199999: fixed-cell fonts
constexpr int32_t kDotFontOverTag = 200000;   // tags 200000..299999: proportional fonts
constexpr int32_t kDotFontTagSpan = 100000;
inline constexpr char kDotFontMagic[5] = "oVER";
constexpr size_t kDotFontHeader = 20;  // bytes before the ranges
constexpr size_t kDotFontVersionDigits = 4;
constexpr int32_t kDotFontSmallEng = 12;  // the ENG file of this size holds 32..126 only
constexpr uint8_t kDotFontEngFirst = 32, kDotFontEngLast = 126;
constexpr uint8_t kDotFontLeadFirst = 0x81, kDotFontLeadLast = 0xFE;
constexpr uint8_t kDotFontTrailFirst = 0x40, kDotFontTrailLast = 0xFE, kDotFontTrailGap = 0x7F;
constexpr int32_t kDotFontTrails = 190;  // trail bytes a lead numbers

struct DotFont {
  int32_t tag;  // 0 for an empty slot
  int32_t pixelSize;
  DotFontDrawFn drawHook;  // a slot is present only when its hook is set
  uint8_t* mapData;        // the whole main font file
  uint8_t* engData;        // the single-byte file of a fixed-cell font, or null
  uint32_t mapSize;
  uint32_t engSize;
};

// Slots 0, 1 and 2 hold the shell's 12, 14 and 16 pixel fonts; 4, 5 and 6
// serve sizes below 24, 32 and 64; slot 3 is never chosen.
struct DotFontSet {
  DotFont fonts[kDotFontSlots];
};

// The parts of a loaded proportional font file.
struct DotFontLayout {
  const uint8_t* header;
  const uint8_t* ranges;
  const uint8_t* glyphs;
  const uint8_t* bitmaps;
  uint32_t rangeCount;
  uint32_t glyphCount;
  size_t bitmapBytes;
  int32_t rows;  // of every glyph bitmap: the pixel size
};

// The slot for a pixel size, or null.
DotFont* DotFontSet_Select(DotFontSet* set, int32_t pixelSize);
// Fixed-cell fonts only: every byte is half a cell of pixelSize; 0 when the
// chosen slot is not one. Either output may be null.
int32_t DotFontSet_MeasureAnsi(DotFontSet* set, int32_t pixelSize, const char* text,
                               int32_t byteCount, SIZE* size, DotFont** font);
// Proportional fonts only: 4 plus the advances of the characters found,
// pixelSize + 2 high; 0 when the chosen slot is not one.
int32_t DotFontSet_MeasureWide(DotFontSet* set, int32_t pixelSize, const WCHAR* text, SIZE* size,
                               DotFont** font);
// Locates the parts of a proportional file inside its size; 0 when they do
// not fit.
int32_t DotFont_Layout(const DotFont* font, DotFontLayout* layout);
// 1 with the advance and bitmap of a code a range holds (its bitmap inside
// the bitmap area), else 0. A null layout is computed here.
int32_t DotFont_GlyphOf(WCHAR code, const DotFont* font, const DotFontLayout* layout,
                        int32_t* advance, const uint8_t** bitmap);

// The version of a proportional file from its header (the four digits after
// "oVER"): 1 with *version set when the header is whole and its tables lie
// inside `size`; 0 for a file that does not begin with "oVER" (a fixed-cell
// file); -1 for one that does but is broken (cut inside its header or its
// tables, version characters that are not four decimal digits).
int32_t DotFont_OverVersion(const uint8_t* data, size_t size, int32_t* version);

// The number of a double-byte character's cell in a fixed-cell main file,
// -1 for a byte pair outside the numbered ranges.
int32_t DotFont_FixedNumber(uint8_t lead, uint8_t trail);
// The cell of a double-byte character in a fixed-cell font's main file
// (pixelSize rows of (pixelSize + 7) / 8 bytes), null when the pair has no
// number, the font has no main file or the cell passes the file's end.
const uint8_t* DotFont_FixedCell(const DotFont* font, uint8_t lead, uint8_t trail);
// The cell of a single byte in a fixed-cell font's ENG file (pixelSize rows
// of one byte), null when the file holds no cell for it or is too short.
const uint8_t* DotFont_EngCell(const DotFont* font, uint8_t code);

}  // namespace kit
