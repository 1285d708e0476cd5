/*
 * Checks text drawn with a one-pixel ring around it, first the ringing pass alone and then the
 * whole route through a dot font. A hook paints a known block in place of glyphs, so the ring and
 * the copy to the target can be counted pixel by pixel. White is the key colour on that route:
 * what is white in the scratch picture does not reach the target.
 */
#include "kit/halo_text.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/kit/draw_support.h"

namespace {

using drawtest::Px;
using drawtest::Surface;
using kit::DotFont;

constexpr COLORREF kWhite = 0xFFFFFF;

// The pass covers columns 2..4 and rows 1..3. It may paint one pixel left of or above that, but
// none to the right or below, so the first key pixel gets four ring pixels and the last only two:
// 6 ring plus 2 key pixels make the 8 counted.
TEST(OutlineKeyColour, RingsKeyPixelsWithinThePass) {
  Surface s(8, 6);
  s.Fill(kWhite);
  const uint16_t K = Px(0x000000FF), O = Px(0x00FF0000), W = Px(kWhite);
  s.At(2, 1) = K;  // first column and row of the pass
  s.At(4, 3) = K;  // last column and row of the pass
  kit::Gfx_OutlineKeyColour(s.section(), 2, 1, 3, 3, 0x000000FF, 0x00FF0000);
  EXPECT_EQ(s.At(1, 1), O) << "left, outside the rectangle";
  EXPECT_EQ(s.At(2, 0), O) << "up, outside the rectangle";
  EXPECT_EQ(s.At(3, 1), O);
  EXPECT_EQ(s.At(2, 2), O);
  EXPECT_EQ(s.At(3, 3), O);
  EXPECT_EQ(s.At(4, 2), O);
  EXPECT_EQ(s.At(5, 3), W) << "right of the pass's last column";
  EXPECT_EQ(s.At(4, 4), W) << "below the pass's last row";
  EXPECT_EQ(s.At(2, 1), K);
  EXPECT_EQ(s.CountNot(W), 8);
  kit::Gfx_OutlineKeyColour(s.section(), -100, -100, INT_MAX, INT_MAX, 0x000000FF, 0x00FF0000);
}

// A draw hook that marks a 2 x 2 block at (2, 2) in the text colour.
int32_t BlockHook(DotFont*, const DIBSECTION* target, const char*, int32_t, const WCHAR*, const RECT* rect, UINT,
                  COLORREF colour, intptr_t) {
  const uint16_t px = Px(colour);
  auto* bits = static_cast<uint16_t*>(target->dsBm.bmBits);
  // bmWidthBytes is in bytes, padding included; halving it gives the step in 16-bit pixels.
  const int32_t row = target->dsBm.bmWidthBytes / 2;
  for (int y = 2; y < 4 && y < rect->bottom; ++y) {
    for (int x = 2; x < 4 && x < rect->right; ++x) bits[y * row + x] = px;
  }
  return 1;
}

TEST(HaloText, OutlinedThroughTheDotFont) {
  struct Case {
    const char* what;
    COLORREF text, outline;
    int32_t textPixels, outlinePixels;
  };
  // A 2 x 2 block has 8 edge neighbours, the diagonal corners not counted. White text takes its
  // ring with it, while a white ring leaves the 4 text pixels in place.
  const Case cases[] = {{"ringed", 0x000000FF, 0x00000000, 4, 8},
                        {"white text vanishes", kWhite, 0x00000000, 0, 0},
                        {"white outline vanishes", 0x000000FF, kWhite, 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Surface target(40, 30), scratch(32, 32);
    target.Fill(0x00808080);
    DotFont font{kit::kDotFontFixedTag, 12, BlockHook, nullptr, nullptr, 0, 0};
    const RECT rect{10, 5, 20, 12};
    EXPECT_EQ(kit::Gfx_DrawHaloText(target.section(), "ab", nullptr, &rect, 0, &font,
                                    scratch.bitmap(), scratch.section(), c.text, c.outline),
              1);
    int32_t text = 0, outline = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        text += target.At(x, y) == Px(c.text);
        outline += target.At(x, y) == Px(c.outline);
      }
    }
    EXPECT_EQ(text, c.textPixels);
    EXPECT_EQ(outline, c.outlinePixels);
    if (c.textPixels) {
      // The hook's block starts at (2, 2) in the scratch picture, whose origin lands on the
      // rectangle's corner (10, 5).
      EXPECT_EQ(target.At(12, 7), Px(c.text));
    }
  }
  Surface target(8, 8), scratch(8, 8);
  DotFont empty{};
  const RECT rect{0, 0, 4, 4};
  EXPECT_EQ(kit::Gfx_DrawHaloText(target.section(), "a", nullptr, &rect, 0, &empty,
                                  scratch.bitmap(), scratch.section(), 0, 0),
            0);
}

}  // namespace
