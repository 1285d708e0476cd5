/*
 * Chooses a font slot for a pixel size, measures text with it and finds glyph bitmaps inside
 * loaded font files. Measuring selects a slot and then checks by its tag that the font has the
 * wanted format. Proportional text goes on through DotFont_Layout, which checks the tables against
 * the file size, to one DotFont_GlyphOf lookup per character; fixed cells are found by arithmetic
 * on the byte values. Returned cells and bitmaps point into the font's own buffers and last only
 * as long as those do.
 */
#include "kit/dot_font.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "kit/le_bytes.h"

namespace kit {

namespace {

constexpr size_t kRangeBytes = 4;
constexpr size_t kGlyphBytes = 4;
constexpr uint32_t kOffsetMask = 0xFFFFFF;

bool Present(const DotFont* font) { return font->drawHook != nullptr; }

bool TagIn(const DotFont* font, int32_t first) {
  return font->tag >= first && font->tag < first + kDotFontTagSpan;
}

DotFont* FirstPresent(DotFontSet* set, std::initializer_list<int> order) {
  for (int i : order) {
    if (Present(&set->fonts[i])) return &set->fonts[i];
  }
  return nullptr;
}

// The font for a size when it has the wanted form, else null.
DotFont* SelectTagged(DotFontSet* set, int32_t pixelSize, int32_t tag, DotFont** out) {
  DotFont* font = DotFontSet_Select(set, pixelSize);
  // A font of the other format counts as none; no second slot is tried, and the caller's pointer
  // is set to null.
  if (font && !TagIn(font, tag)) font = nullptr;
  if (out) *out = font;
  return font;
}

LONG Saturate(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, 0, INT32_MAX)); }

}  // namespace

DotFont* DotFontSet_Select(DotFontSet* set, int32_t pixelSize) {
  if (!set) return nullptr;
  DotFont* f = set->fonts;
  if (pixelSize <= 13 && Present(&f[0])) return &f[0];
  // Sizes up to 13 also arrive here when slot 0 is empty, and then take slot 1.
  if (pixelSize < 16) {
    if (DotFont* small = FirstPresent(set, {1, 0})) return small;
  }
  struct Band {
    int32_t below;
    int slot;
  };
  // Bands run upwards, so an empty slot passes the size on to the next larger font: size 18 takes
  // slot 2, or slot 4 when slot 2 is empty.
  static constexpr Band kBands[] = {{20, 2}, {24, 4}, {32, 5}, {64, 6}};
  for (const Band& b : kBands) {
    if (pixelSize < b.below && Present(&f[b.slot])) return &f[b.slot];
  }
  // Reached by sizes of 64 and more, or when no suitable band has a font; slot 2 is then
  // preferred, even to the larger fonts.
  return FirstPresent(set, {2, 1, 0, 4, 5, 6});
}

int32_t DotFontSet_MeasureAnsi(DotFontSet* set, int32_t pixelSize, const char* text,
                               int32_t byteCount, SIZE* size, DotFont** font) {
  DotFont* f = SelectTagged(set, pixelSize, kDotFontFixedTag, font);
  if (!f) return 0;
  int64_t bytes = byteCount >= 0 ? byteCount : (text ? static_cast<int64_t>(std::strlen(text)) : 0);
  if (size) {
    // Five bytes in a 16 pixel font measure 5 * 8 + 4 = 44 wide and 18 high.
    size->cx = Saturate(bytes * (f->pixelSize / 2) + 4);
    size->cy = Saturate(int64_t{f->pixelSize} + 2);
  }
  return 1;
}

int32_t DotFontSet_MeasureWide(DotFontSet* set, int32_t pixelSize, const WCHAR* text, SIZE* size,
                               DotFont** font) {
  DotFont* f = SelectTagged(set, pixelSize, kDotFontOverTag, font);
  DotFontLayout layout;
  if (!f || !DotFont_Layout(f, &layout)) {
    // SelectTagged may already have stored the font here, so a layout that fails has to clear it
    // again.
    if (font) *font = nullptr;
    return 0;
  }
  if (!size || !text) return 1;
  int64_t width = 4;
  for (const WCHAR* c = text; *c; ++c) {
    int32_t advance = 0;
    // Characters without a glyph add nothing to the width.
    if (DotFont_GlyphOf(*c, f, &layout, &advance, nullptr)) width += advance;
  }
  size->cx = Saturate(width);
  size->cy = Saturate(int64_t{f->pixelSize} + 2);
  return 1;
}

int32_t DotFont_OverVersion(const uint8_t* data, size_t size, int32_t* version) {
  if (!data || size < 4 || std::memcmp(data, kDotFontMagic, 4) != 0) return 0;
  if (size < kDotFontHeader) return -1;
  int32_t v = 0;
  for (size_t i = 0; i < kDotFontVersionDigits; ++i) {
    const uint8_t digit = data[4 + i];
    if (digit < '0' || digit > '9') return -1;
    // Leading zeros are accepted: "0123" gives 123.
    v = v * 10 + (digit - '0');
  }
  // The sum is 64-bit because either count times 4 can exceed 32 bits. Two ranges and ten glyphs
  // need 20 + 8 + 40 = 68 bytes.
  const uint64_t tables = kDotFontHeader + uint64_t{LoadLeU32(data + 8)} * kRangeBytes +
                          uint64_t{LoadLeU32(data + 12)} * kGlyphBytes;
  if (tables > size) return -1;
  if (version) *version = v;
  return 1;
}

int32_t DotFont_FixedNumber(uint8_t lead, uint8_t trail) {
  if (lead < kDotFontLeadFirst || lead > kDotFontLeadLast || trail < kDotFontTrailFirst ||
      trail > kDotFontTrailLast || trail == kDotFontTrailGap)
    return -1;
  // Lead 0x82 with trail 0x80 gives 1 * 190 + 64 - 1 = 253; the 1 closes the hole left by trail
  // 0x7F.
  return (lead - kDotFontLeadFirst) * kDotFontTrails + (trail - kDotFontTrailFirst) -
         (trail > kDotFontTrailGap ? 1 : 0);
}

const uint8_t* DotFont_FixedCell(const DotFont* font, uint8_t lead, uint8_t trail) {
  const int32_t number = DotFont_FixedNumber(lead, trail);
  if (!font || !font->mapData || number < 0 || font->pixelSize <= 0) return nullptr;
  // Rows are padded to whole bytes: a 16 pixel cell takes 16 * 2 = 32 bytes, so cell 253 starts at
  // 8096 and needs a file of at least 8128 bytes.
  const uint64_t cell = uint64_t{static_cast<uint32_t>(font->pixelSize)} *
                        ((static_cast<uint32_t>(font->pixelSize) + 7) / 8);
  const uint64_t at = static_cast<uint64_t>(number) * cell;
  return at + cell <= font->mapSize ? font->mapData + at : nullptr;
}

const uint8_t* DotFont_EngCell(const DotFont* font, uint8_t code) {
  if (!font || !font->engData || font->pixelSize <= 0) return nullptr;
  uint64_t index = code;
  if (font->pixelSize == kDotFontSmallEng) {
    if (code < kDotFontEngFirst || code > kDotFontEngLast) return nullptr;
    // In the 12 pixel file, code 65 becomes cell 33 and starts at byte 396.
    index = code - kDotFontEngFirst;
  }
  const uint64_t cell = static_cast<uint32_t>(font->pixelSize);
  return (index + 1) * cell <= font->engSize ? font->engData + index * cell : nullptr;
}

int32_t DotFont_Layout(const DotFont* font, DotFontLayout* layout) {
  if (!font || !layout || !font->mapData || font->mapSize < kDotFontHeader ||
      std::memcmp(font->mapData, kDotFontMagic, 4) != 0 || font->pixelSize < 0) {
    return 0;
  }
  const uint8_t* p = font->mapData;
  uint32_t ranges = LoadLeU32(p + 8), glyphs = LoadLeU32(p + 12);
  uint64_t tables = kDotFontHeader + uint64_t{ranges} * kRangeBytes + uint64_t{glyphs} * kGlyphBytes;
  // This check also keeps the subtraction for bitmapBytes below from wrapping.
  if (tables > font->mapSize) return 0;
  layout->header = p;
  layout->ranges = p + kDotFontHeader;
  layout->glyphs = layout->ranges + size_t{ranges} * kRangeBytes;
  layout->bitmaps = p + tables;
  layout->rangeCount = ranges;
  layout->glyphCount = glyphs;
  layout->bitmapBytes = font->mapSize - tables;
  layout->rows = font->pixelSize;
  return 1;
}

int32_t DotFont_GlyphOf(WCHAR code, const DotFont* font, const DotFontLayout* layout,
                        int32_t* advance, const uint8_t** bitmap) {
  DotFontLayout own;
  // Callers that look up many characters pass a layout of their own, which saves checking the
  // header for each one.
  if (!layout) {
    if (!DotFont_Layout(font, &own)) return 0;
    layout = &own;
  }
  // Glyphs are numbered through all ranges in file order, so index gathers the lengths of the
  // ranges passed. After a first range of 32 to 127 (end excluded), the first code of the next
  // range is glyph 95.
  uint64_t index = 0;
  for (uint32_t r = 0; r < layout->rangeCount; ++r) {
    const uint8_t* range = layout->ranges + size_t{r} * kRangeBytes;
    uint16_t first = LoadLeU16(range), end = LoadLeU16(range + 2);
    if (end <= first) continue;  // an empty or inverted range holds nothing
    if (code >= first && code < end) {
      index += code - first;
      if (index >= layout->glyphCount) return 0;
      uint32_t entry = LoadLeU32(layout->glyphs + index * kGlyphBytes);
      // An entry of 0x08000040 means offset 64 and width 8; with 16 rows its bitmap takes 16
      // bytes, which must end inside the bitmap area.
      uint32_t offset = entry & kOffsetMask, width = entry >> 24;
      uint64_t bytes = uint64_t{static_cast<uint32_t>(layout->rows)} * ((width + 7) / 8);
      if (offset + bytes > layout->bitmapBytes) return 0;
      if (advance) *advance = static_cast<int32_t>(width);
      if (bitmap) *bitmap = layout->bitmaps + offset;
      return 1;
    }
    index += end - first;
  }
  return 0;
}

}  // namespace kit
