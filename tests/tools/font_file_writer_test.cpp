// The small TrueType and BDF fonts read back by FreeType: the glyphs are
// found by their codes, with their advances, and render in the pixel mode
// of their kind.
#include "tools/lib/font_file_writer.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace {

// Opens one font from memory for a test; a failed open shows as a failed expectation and a null
// face(), which the tests assert on before using it.
class FreeTypeFace {
 public:
  explicit FreeTypeFace(const std::string& bytes) : bytes_(bytes) {
    EXPECT_EQ(FT_Init_FreeType(&library_), 0);
    EXPECT_EQ(FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes_.data()),
                                 static_cast<FT_Long>(bytes_.size()), 0, &face_),
              0);
  }
  ~FreeTypeFace() {
    // The face goes before the library that owns it, and is null when opening failed.
    if (face_) FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  FT_Face face() const { return face_; }

 private:
  // FT_New_Memory_Face reads from the caller's buffer without copying it, so the face needs this
  // copy for as long as it is open.
  std::string bytes_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

TEST(TrueTypeFontBytes, GlyphsAreFoundByCodeAndDrawTheirBoxes) {
  const std::string font = tools::TrueTypeFontBytes(
      {tools::BoxGlyph(u'A', 600, 50, 0, 550, 700), tools::BoxGlyph(u'\u4E2D', 1000, 100, -100, 900, 800),
       tools::BoxGlyph(u' ', 300, 0, 0, 0, 0)});
  FreeTypeFace f(font);
  ASSERT_NE(f.face(), nullptr);
  // Three glyphs were passed; the fourth is glyph 0, which stands for missing characters, so the
  // given ones start at index 1.
  EXPECT_EQ(f.face()->num_glyphs, 4);
  EXPECT_EQ(f.face()->units_per_EM, 1000);
  ASSERT_EQ(FT_Set_Pixel_Sizes(f.face(), 20, 20), 0);
  // At 20 pixels to an em of 1000 units, 50 units make one pixel and the box edges fall on whole
  // pixels: 'A' is (550 - 50) / 50 = 10 wide, 700 / 50 = 14 high and advances 600 / 50 = 12.
  struct Case {
    char16_t code;
    unsigned index;
    unsigned width, rows;  // pixels of the rendered box
    long advance;          // pixels
  } cases[] = {{u'A', 1, 10, 14, 12}, {u'\u4E2D', 2, 16, 18, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(FT_Get_Char_Index(f.face(), c.code), c.index);
    ASSERT_EQ(FT_Load_Char(f.face(), c.code, FT_LOAD_RENDER), 0);
    const FT_Bitmap& b = f.face()->glyph->bitmap;
    EXPECT_EQ(b.pixel_mode, FT_PIXEL_MODE_GRAY);
    EXPECT_EQ(b.width, c.width);
    EXPECT_EQ(b.rows, c.rows);
    // Advances are 26.6 fixed point, so the shift drops the 64ths.
    EXPECT_EQ(f.face()->glyph->advance.x >> 6, c.advance);
  }
  EXPECT_EQ(FT_Get_Char_Index(f.face(), u'B'), 0u);
}

TEST(BdfFontBytes, EveryDepthRendersInItsPixelModeWithItsLevels) {
  const struct {
    int bits;
    unsigned char mode;
  } kDepths[] = {{1, FT_PIXEL_MODE_MONO}, {2, FT_PIXEL_MODE_GRAY2}, {4, FT_PIXEL_MODE_GRAY4},
                 {8, FT_PIXEL_MODE_GRAY}};
  for (const auto& d : kDepths) {
    SCOPED_TRACE(d.bits);
    const tools::BdfGlyph glyph = tools::PatternBdfGlyph(u'x', 5, 7, d.bits);
    FreeTypeFace f(tools::BdfFontBytes(12, 10, d.bits, {glyph}));
    ASSERT_NE(f.face(), nullptr);
    ASSERT_EQ(FT_Set_Pixel_Sizes(f.face(), 12, 12), 0);
    ASSERT_EQ(FT_Load_Char(f.face(), u'x', FT_LOAD_DEFAULT), 0);
    const FT_Bitmap& b = f.face()->glyph->bitmap;
    EXPECT_EQ(b.pixel_mode, d.mode);
    ASSERT_EQ(b.width, 5u);
    ASSERT_EQ(b.rows, 7u);
    EXPECT_EQ(f.face()->glyph->advance.x >> 6, 6);
    // The level of pixel (3, 2), read the way its mode stores it.
    const uint8_t* row = b.buffer + 2 * b.pitch;
    // Pixels are packed from the high bit down. At 2 bits pixel 3 starts at bit 6: byte 0, shift
    // 0, mask 3; at 4 bits it starts at bit 12: byte 1, shift 0, mask 15.
    const int bit = 3 * d.bits;
    const int level = (row[bit / 8] >> (8 - d.bits - bit % 8)) & ((1 << d.bits) - 1);
    EXPECT_EQ(level, glyph.levels[2 * 5 + 3]);
    EXPECT_EQ(FT_Get_Char_Index(f.face(), u'y'), 0u);
  }
}

}  // namespace
