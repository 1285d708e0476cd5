// Dot-matrix fonts: the slot for a size, measuring in cells and with
// proportional glyphs, glyphs found against FreeType's one-bit rendering,
// and broken proportional files.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <string>
#include <vector>

#include "kit/dot_font.h"
#include "tests/kit/font_support.h"
#include "tools/lib/dot_font_writer.h"

namespace {

using kit::DotFont;
using kit::DotFontSet;

// Gives the test fonts a non-null draw hook, because DotFontSet_Select passes over a slot without
// one; its result of 0 is not used here.
int32_t NoDraw(DotFont*, const DIBSECTION*, const char*, int32_t, const WCHAR*, const RECT*, UINT,
               COLORREF, intptr_t) {
  return 0;
}

// A font file held in a buffer of exactly its size.
struct FontFile {
  explicit FontFile(const std::string& bytes) : data(bytes.begin(), bytes.end()) {}
  std::vector<uint8_t> data;
};

// The font borrows the bytes: mapData points into file->data, so the FontFile must outlive the
// font and must not be resized. An empty file is passed as a null pointer with size zero.
DotFont Proportional(FontFile* file, int32_t pixelSize, int32_t version = 3) {
  DotFont f{};
  f.tag = kit::kDotFontOverTag + version;
  f.pixelSize = pixelSize;
  f.drawHook = NoDraw;
  f.mapData = file->data.empty() ? nullptr : file->data.data();
  f.mapSize = static_cast<uint32_t>(file->data.size());
  return f;
}

// Leaves mapData null and mapSize zero, since choosing a slot and measuring fixed cells need only
// the tag, the pixel size and the hook.
DotFont Fixed(int32_t pixelSize) {
  DotFont f{};
  f.tag = kit::kDotFontFixedTag;
  f.pixelSize = pixelSize;
  f.drawHook = NoDraw;
  return f;
}

// The end of each range is exclusive, so they hold 95 and 16 characters; U+4E05 therefore has
// glyph index 95 + 5 = 100.
const std::vector<tools::DotRange> kRanges = {{0x20, 0x7F}, {0x4E00, 0x4E10}};

// Uses EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a value; a font
// that fails to open is reported and the build still runs.
std::string BuildFont(int pixels) {
  tools::DotGlyphRasterizer glyphs;
  EXPECT_TRUE(glyphs.Open(fonttest::kHei, pixels));
  return tools::BuildOverDotFont(glyphs, 3, kRanges);
}

// FreeType's one-bit rendering of a character in a cell of `width` columns
// and `pixels` rows, baseline at the ascender: rows of (width + 7) / 8 bytes.
std::vector<uint8_t> FreeTypeCell(FT_Face face, char16_t c, int width, int pixels) {
  int rowBytes = (width + 7) / 8;
  std::vector<uint8_t> cell(static_cast<size_t>(rowBytes) * pixels, 0);
  // A character that fails to load gives a blank cell of the full size, not an empty vector.
  if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return cell;
  FT_GlyphSlot g = face->glyph;
  // FreeType's size metrics are in 1/64 pixel, so shifting by 6 gives whole pixels.
  int baseline = static_cast<int>(face->size->metrics.ascender >> 6);
  for (unsigned r = 0; r < g->bitmap.rows; ++r) {
    for (unsigned col = 0; col < g->bitmap.width; ++col) {
      // The leftmost pixel is the highest bit of each byte: column 10 is bit 5 of byte 1.
      bool on = (g->bitmap.buffer[r * static_cast<unsigned>(g->bitmap.pitch) + col / 8] >> (7 - col % 8)) & 1;
      // bitmap_top counts upwards from the baseline while cell rows count downwards: with the
      // baseline at 14 and a top of 12, the bitmap starts in row 2. bitmap_left can be negative,
      // hence the signed arithmetic.
      int x = g->bitmap_left + static_cast<int>(col), y = baseline - g->bitmap_top + static_cast<int>(r);
      // Clips glyph parts that overhang the cell, which would otherwise land in a neighbouring row
      // or outside the vector.
      if (on && x >= 0 && x < width && y >= 0 && y < pixels) {
        cell[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return cell;
}

TEST(DotFontSet, TheSlotForASize) {
  DotFontSet set{};
  for (int i : {0, 1, 2}) set.fonts[i] = Fixed(12 + 2 * i);
  // Expects the largest font that is not above the size asked, so 13 gives the 12-pixel font and
  // 19 the 16-pixel one. A size below all of them, such as 8, falls back to the smallest.
  struct Case {
    int32_t size;
    int slot;
  } cases[] = {{8, 0}, {12, 0}, {13, 0}, {14, 1}, {15, 1}, {16, 2}, {19, 2}, {24, 2}, {100, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(kit::DotFontSet_Select(&set, c.size), &set.fonts[c.slot]) << c.size;

  DotFontSet onlyOne{};
  onlyOne.fonts[1] = Fixed(14);
  EXPECT_EQ(kit::DotFontSet_Select(&onlyOne, 12), &onlyOne.fonts[1]);
  EXPECT_EQ(kit::DotFontSet_Select(&onlyOne, 40), &onlyOne.fonts[1]);

  // Slots 3 to 6 hold fonts of 23 to 26 pixels. An equal pixel size does not decide here: 23
  // passes over slot 3, and 24 gives slot 5 although slot 4 holds the 24-pixel font.
  DotFontSet upper{};
  for (int i : {3, 4, 5, 6}) upper.fonts[i] = Fixed(20 + i);
  EXPECT_EQ(kit::DotFontSet_Select(&upper, 12), &upper.fonts[4]);
  EXPECT_EQ(kit::DotFontSet_Select(&upper, 23), &upper.fonts[4]);
  EXPECT_EQ(kit::DotFontSet_Select(&upper, 24), &upper.fonts[5]);
  EXPECT_EQ(kit::DotFontSet_Select(&upper, 63), &upper.fonts[6]);
  EXPECT_EQ(kit::DotFontSet_Select(&upper, 64), &upper.fonts[4]) << "slot 3 is never chosen";

  DotFontSet hookless{};
  hookless.fonts[0] = Fixed(12);
  hookless.fonts[0].drawHook = nullptr;
  EXPECT_EQ(kit::DotFontSet_Select(&hookless, 12), nullptr) << "a slot needs its hook";
  EXPECT_EQ(kit::DotFontSet_Select(nullptr, 12), nullptr);
}

TEST(DotFontSet, FixedCellFontsMeasureHalfACellPerByte) {
  DotFontSet set{};
  set.fonts[0] = Fixed(12);
  SIZE size{};
  DotFont* font = nullptr;
  ASSERT_EQ(kit::DotFontSet_MeasureAnsi(&set, 12, "abcdef", 6, &size, &font), 1);
  EXPECT_EQ(font, &set.fonts[0]);
  // Six bytes at half of 12 pixels, plus 4, make 40; the height is 12 plus 2.
  EXPECT_EQ(size.cx, 40);
  EXPECT_EQ(size.cy, 14);
  // Two double-byte characters, a space and a digit are six bytes, so the width is again 40.
  ASSERT_EQ(kit::DotFontSet_MeasureAnsi(&set, 12, "\xB1\xB1\xBE\xA9 7", -1, &size, &font), 1);
  EXPECT_EQ(size.cx, 6 * 6 + 4) << "a negative byte count is the text's length";
  EXPECT_EQ(kit::DotFontSet_MeasureAnsi(&set, 12, nullptr, -1, &size, &font), 1);
  EXPECT_EQ(size.cx, 4);
  EXPECT_EQ(kit::DotFontSet_MeasureWide(&set, 12, u"abc", &size, &font), 0)
      << "UTF-16 text needs a proportional font";
  // font still pointed at slot 0 from the earlier calls, so null here shows that a refused call
  // resets it.
  EXPECT_EQ(font, nullptr);
}

TEST(DotFontSet, ProportionalFontsMeasureTheirAdvances) {
  FontFile file(BuildFont(16));
  DotFontSet set{};
  set.fonts[2] = Proportional(&file, 16);
  fonttest::Face face(fonttest::kHei, 16, 0);
  // Sums the advances of the three characters that lie inside kRanges, loaded with the one-bit
  // target so that hinting matches the built font.
  int64_t advances = 0;
  for (char16_t c : std::u16string(u"Ab\u4E05")) {
    FT_Load_Char(face.f(), c, FT_LOAD_TARGET_MONO);
    advances += face.slot()->advance.x >> 6;
  }
  SIZE size{};
  DotFont* font = nullptr;
  ASSERT_EQ(kit::DotFontSet_MeasureWide(&set, 16, u"Ab\u4E05\u4E80\u00E9", &size, &font), 1);
  EXPECT_EQ(font, &set.fonts[2]);
  EXPECT_EQ(size.cx, 4 + advances) << "characters outside every range add nothing";
  EXPECT_EQ(size.cy, 18);
  EXPECT_EQ(kit::DotFontSet_MeasureWide(&set, 16, nullptr, &size, &font), 1);
  EXPECT_EQ(kit::DotFontSet_MeasureWide(&set, 16, u"a", nullptr, &font), 1);
  EXPECT_EQ(kit::DotFontSet_MeasureAnsi(&set, 16, "abc", 3, &size, &font), 0)
      << "8-bit text needs a fixed-cell font";
  EXPECT_EQ(font, nullptr);
}

TEST(DotFont, GlyphsAreFreeTypesOneBitRendering) {
  const int pixels = 16;
  FontFile file(BuildFont(pixels));
  const std::vector<uint8_t> before = file.data;
  DotFont font = Proportional(&file, pixels);
  kit::DotFontLayout layout{};
  ASSERT_EQ(kit::DotFont_Layout(&font, &layout), 1);
  EXPECT_EQ(layout.rangeCount, 2u);
  EXPECT_EQ(layout.glyphCount, 95u + 16u);
  // The layout points into the file's own buffer and holds no copy, so it is usable only as long
  // as file.data is.
  EXPECT_EQ(layout.glyphs, file.data.data() + 20 + 8);
  fonttest::Face face(fonttest::kHei, pixels, 0);
  for (const tools::DotRange& r : kRanges) {
    for (char16_t c = r.first; c < r.end; ++c) {
      // The starting values -1 and null cannot pass the checks below, so the call must really fill
      // both outputs.
      int32_t advance = -1;
      const uint8_t* bitmap = nullptr;
      ASSERT_EQ(kit::DotFont_GlyphOf(c, &font, &layout, &advance, &bitmap), 1) << int{c};
      FT_Load_Char(face.f(), c, FT_LOAD_TARGET_MONO);
      ASSERT_EQ(advance, face.slot()->advance.x >> 6) << int{c};
      // The cell is as wide as the advance: at 16 pixels, an advance of 8 means 16 bytes and an
      // advance of 9 means 32.
      std::vector<uint8_t> want = FreeTypeCell(face.f(), c, advance, pixels);
      ASSERT_EQ(std::vector<uint8_t>(bitmap, bitmap + want.size()), want) << int{c};
    }
  }
  // Glyph index of 0x4E05: 95 glyphs of the first range, then 5.
  uint32_t entry100;
  // Glyph entries are four bytes each; memcpy reads one without requiring the table to be aligned.
  std::memcpy(&entry100, layout.glyphs + 4 * 100, 4);
  const uint8_t* bitmap = nullptr;
  int32_t advance = 0;
  ASSERT_EQ(kit::DotFont_GlyphOf(0x4E05, &font, nullptr, &advance, &bitmap), 1)
      << "laid out on the way";
  // The low 24 bits of an entry are the bitmap's offset and the top 8 the advance: 0x08000120
  // would mean offset 0x120 and advance 8.
  EXPECT_EQ(bitmap, layout.bitmaps + (entry100 & 0xFFFFFF));
  EXPECT_EQ(advance, static_cast<int32_t>(entry100 >> 24));
  // Tests the range edges: 0x4E10 is an exclusive end, 0x1F lies just before the first range and
  // 0x7E is its last character. Null outputs are accepted.
  EXPECT_EQ(kit::DotFont_GlyphOf(0x4E10, &font, &layout, nullptr, nullptr), 0);
  EXPECT_EQ(kit::DotFont_GlyphOf(0x1F, &font, &layout, nullptr, nullptr), 0);
  EXPECT_EQ(kit::DotFont_GlyphOf(0x7E, &font, &layout, nullptr, nullptr), 1);
  EXPECT_EQ(file.data, before) << "the file's bytes are never written";
}

// The first four faults make the layout fail, and with it measuring and every lookup. The last
// four still lay out and measure, so each lookup must find the damage itself; a cut file keeps its
// first glyph, and an inverted range leaves the last one reachable.
TEST(DotFont, BrokenProportionalFilesGiveNoGlyphs) {
  const std::string good = BuildFont(12);
  struct Case {
    tools::OverDotFault fault;
    int32_t layout;   // DotFont_Layout's result
    int32_t measure;  // DotFontSet_MeasureWide's result
    bool firstGlyph;  // U+0021 found
    bool lastGlyph;   // U+4E0F found
  } cases[] = {
      {tools::OverDotFault::kBadMagic, 0, 0, false, false},
      {tools::OverDotFault::kShortHeader, 0, 0, false, false},
      {tools::OverDotFault::kRangesPastFile, 0, 0, false, false},
      {tools::OverDotFault::kGlyphsPastFile, 0, 0, false, false},
      {tools::OverDotFault::kFewerGlyphs, 1, 1, false, false},
      {tools::OverDotFault::kOffsetPastFile, 1, 1, false, false},
      {tools::OverDotFault::kCutBitmaps, 1, 1, true, false},
      {tools::OverDotFault::kInvertedRange, 1, 1, false, true},
  };
  for (const Case& c : cases) {
    FontFile file(tools::BreakOverDotFont(good, c.fault));
    const std::vector<uint8_t> before = file.data;
    DotFontSet set{};
    set.fonts[0] = Proportional(&file, 12);
    kit::DotFontLayout layout{};
    EXPECT_EQ(kit::DotFont_Layout(&set.fonts[0], &layout), c.layout) << static_cast<int>(c.fault);
    SIZE size{};
    DotFont* font = nullptr;
    EXPECT_EQ(kit::DotFontSet_MeasureWide(&set, 12, u"!x\u4E0F", &size, &font), c.measure)
        << static_cast<int>(c.fault);
    EXPECT_EQ(font, c.measure ? &set.fonts[0] : nullptr);
    // A null layout makes the lookup lay out the damaged file itself, without relying on the call
    // above.
    EXPECT_EQ(kit::DotFont_GlyphOf(u'!', &set.fonts[0], nullptr, nullptr, nullptr),
              c.firstGlyph ? 1 : 0)
        << static_cast<int>(c.fault);
    EXPECT_EQ(kit::DotFont_GlyphOf(0x4E0F, &set.fonts[0], nullptr, nullptr, nullptr),
              c.lastGlyph ? 1 : 0)
        << static_cast<int>(c.fault);
    EXPECT_EQ(file.data, before);
  }
  // Braces are needed: with parentheses this line would declare a function.
  FontFile empty{std::string()};
  DotFont none = Proportional(&empty, 12);
  EXPECT_EQ(kit::DotFont_Layout(&none, nullptr), 0);
  EXPECT_EQ(kit::DotFont_GlyphOf(u'a', &none, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(kit::DotFont_GlyphOf(u'a', nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(DotFontWriter, FixedCellFilesHoldFreeTypesGlyphsAtTheirNumbers) {
  tools::DotGlyphRasterizer glyphs;
  ASSERT_TRUE(glyphs.Open(fonttest::kHei, 16));
  const std::string map = tools::BuildFixedMapDotFont(glyphs, u"\u5317\u4EAC");
  EXPECT_EQ(tools::GbkBytesOf(u'\u5317'), "\xB1\xB1");
  int64_t number = tools::FixedMapGlyphNumber(0xB1, 0xB1);
  // GBK lead bytes start at 129 with 190 codes each, and trail bytes start at 64 but skip 0x7F,
  // hence the last -1. For B1 B1 this is 48 * 190 + 113 - 1 = 9232.
  EXPECT_EQ(number, (0xB1 - 129) * 190 + (0xB1 - 64) - 1);
  EXPECT_EQ(tools::FixedMapGlyphNumber(0x81, 0x40), 0);
  EXPECT_EQ(tools::FixedMapGlyphNumber(0x80, 0x40), -1);
  // A 16 by 16 glyph takes 32 bytes, so the file must reach 9233 * 32 = 295456 bytes for the
  // comparison below to read a whole glyph.
  ASSERT_GE(map.size(), static_cast<size_t>(number + 1) * 32);
  fonttest::Face face(fonttest::kHei, 16, 0);
  std::vector<uint8_t> want = FreeTypeCell(face.f(), u'\u5317', 16, 16);
  EXPECT_EQ(std::string(map, static_cast<size_t>(number) * 32, 32), std::string(want.begin(), want.end()));
  EXPECT_NE(map.compare(0, 4, "oVER"), 0);

  const std::string eng = tools::BuildFixedEngDotFont(glyphs);
  // At 16 pixels the table is indexed directly by character code, one byte per row, so 'A' (65)
  // starts at byte 1040.
  EXPECT_EQ(eng.size(), 128u * 16);
  std::vector<uint8_t> a = FreeTypeCell(face.f(), u'A', 8, 16);
  EXPECT_EQ(std::string(eng, 'A' * 16, 16), std::string(a.begin(), a.end()));
  tools::DotGlyphRasterizer small;
  ASSERT_TRUE(small.Open(fonttest::kHei, 12));
  EXPECT_EQ(tools::BuildFixedEngDotFont(small).size(), 95u * 12) << "codes 32..126 at 12 pixels";
}

}  // namespace
