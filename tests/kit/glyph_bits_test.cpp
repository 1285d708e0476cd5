// FreeType bitmaps of every pixel mode read as coverage rows, top row first.
#include <gtest/gtest.h>

#include <vector>

#include "kit/glyph_bits.h"

namespace {

using kit::GlyphBits;

// Only the fields the reader needs are set, and the braces zero the rest. The buffer is borrowed,
// so the caller's array must outlive the bitmap.
FT_Bitmap Bitmap(unsigned char mode, unsigned width, unsigned rows, int pitch, unsigned char* buffer,
                 unsigned short grays = 256) {
  FT_Bitmap b{};
  b.pixel_mode = mode;
  b.width = width;
  b.rows = rows;
  b.pitch = pitch;
  b.buffer = buffer;
  b.num_grays = grays;
  return b;
}

std::vector<int> Coverage(const GlyphBits& g) {
  std::vector<int> out;
  for (int y = 0; y < g.rows; ++y) {
    for (int x = 0; x < g.width; ++x) out.push_back(g.At(g.Row(y), x));
  }
  return out;
}

// Packed samples scale to 0..255. Two-bit ones go by 85, so 0x1B, bits 00 01 10 11, reads 0, 85,
// 170, 255; four-bit ones go by 17, so 0xF1 reads 255, 17.
TEST(GlyphBits, EveryReadableModeBecomesCoverage) {
  // The ninth pixel is the top bit of the second byte; the other bits set in 0xFF are padding and
  // must not reach the result.
  unsigned char mono[] = {0xA0, 0xFF, 0x40, 0x00};  // two rows of 9 pixels, pitch 2
  unsigned char gray2[] = {0x1B};
  unsigned char gray4[] = {0xF1};
  // Coverage comes from the fourth byte of a pixel, its alpha, whatever the colour bytes hold.
  unsigned char bgra[] = {1, 2, 3, 200, 9, 9, 9, 0};
  // With 16 grays the top level is 15, so 7 becomes 7 * 255 / 15 = 119.
  unsigned char gray16[] = {0, 15, 7};
  struct Case {
    FT_Bitmap bitmap;
    std::vector<int> coverage;
    bool mono;
  } cases[] = {
      {Bitmap(FT_PIXEL_MODE_MONO, 9, 2, 2, mono),
       {255, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0, 0, 0, 0}, true},
      {Bitmap(FT_PIXEL_MODE_GRAY2, 4, 1, 1, gray2), {0, 85, 170, 255}, false},
      {Bitmap(FT_PIXEL_MODE_GRAY4, 2, 1, 1, gray4), {255, 17}, false},
      {Bitmap(FT_PIXEL_MODE_BGRA, 2, 1, 8, bgra), {200, 0}, false},
      {Bitmap(FT_PIXEL_MODE_GRAY, 3, 1, 3, gray16, 16), {0, 255, 119}, false},
  };
  for (const Case& c : cases) {
    GlyphBits g;
    ASSERT_TRUE(kit::GlyphBits_Read(c.bitmap, &g)) << int{c.bitmap.pixel_mode};
    EXPECT_EQ(g.mono, c.mono);
    EXPECT_EQ(Coverage(g), c.coverage) << int{c.bitmap.pixel_mode};
  }
}

TEST(GlyphBits, UpFlowRowsAreReadTopFirstAndOtherModesAreRefused) {
  unsigned char rows[] = {1, 2, 3, 4, 5, 6};  // stored bottom row first
  // The buffer points at the lowest address despite the negative pitch, so the top row {5, 6} lies
  // four bytes in.
  FT_Bitmap up = Bitmap(FT_PIXEL_MODE_GRAY, 2, 3, -2, rows);
  GlyphBits g;
  ASSERT_TRUE(kit::GlyphBits_Read(up, &g));
  EXPECT_EQ(Coverage(g), (std::vector<int>{5, 6, 3, 4, 1, 2}));
  unsigned char lcd[6] = {};
  EXPECT_FALSE(kit::GlyphBits_Read(Bitmap(FT_PIXEL_MODE_LCD, 2, 1, 6, lcd), &g));
  EXPECT_FALSE(kit::GlyphBits_Read(Bitmap(FT_PIXEL_MODE_NONE, 2, 1, 6, lcd), &g));
  ASSERT_TRUE(kit::GlyphBits_Read(Bitmap(FT_PIXEL_MODE_GRAY, 0, 0, 0, nullptr), &g));
  EXPECT_TRUE(g.Empty());
}

}  // namespace
