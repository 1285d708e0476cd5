/*
 * Checks the GDI block transfers by filling small in-memory bitmaps with known raw pixels, drawing
 * between them and reading raw pixels back. Most tests select a brush or fill source and target
 * first, since a raster operation combines up to three inputs: source, target and brush. They
 * cover the operations themselves, conversion between pixel formats, clipping, overlap, colour
 * keys and scaling. The last test compares every converted pixel with the result of GetPixel
 * followed by SetPixel, so single-pixel access serves as its reference.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/platform/gdi_test_util.h"

namespace {

using gditest::DibShape;
using gditest::Quad;
using gditest::Rgb565;
using gditest::Surface;

struct RopCase {
  const char* name;
  DWORD rop;
  uint32_t expected;  // from s = 0xF0F0, d = 0x3C3C, p = 0x8410 (brush 0x808080)
};

TEST(GdiBlit, RasterOperationsOnSixteenBits) {
  // The brush 0x808080 in 565 is 128 >> 3 = 16 for red and blue and 128 >> 2 = 32 for green, which
  // packs to 0x8410.
  const uint32_t s = 0xF0F0, d = 0x3C3C, p = 0x8410;
  const RopCase cases[] = {
      {"SRCCOPY", SRCCOPY, s},          {"SRCPAINT", SRCPAINT, s | d},
      {"SRCAND", SRCAND, s & d},        {"SRCINVERT", SRCINVERT, s ^ d},
      {"PATCOPY", PATCOPY, p},          {"PATINVERT", PATINVERT, p ^ d},
      {"DSTINVERT", DSTINVERT, ~d & 0xFFFF}, {"BLACKNESS", BLACKNESS, 0},
      {"WHITENESS", WHITENESS, 0xFFFF},
  };
  Surface src(Rgb565(4, -4)), dst(Rgb565(6, -6));
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  HGDIOBJ oldBrush = SelectObject(dst.dc(), grey);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    src.Fill(s);
    dst.Fill(d);
    // Four by four at (1, 1) covers 1 to 4 in each direction and leaves a border one pixel wide,
    // which the checks on (0, 0) and (5, 5) rely on.
    ASSERT_TRUE(BitBlt(dst.dc(), 1, 1, 4, 4, src.dc(), 0, 0, c.rop));
    EXPECT_EQ(dst.Raw(1, 1), c.expected);
    EXPECT_EQ(dst.Raw(4, 4), c.expected);
    EXPECT_EQ(dst.Raw(0, 0), d) << "outside the rectangle";
    EXPECT_EQ(dst.Raw(5, 5), d);
  }
  // Operations without a source need no source DC.
  dst.Fill(d);
  EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 6, 6, nullptr, 0, 0, DSTINVERT));
  EXPECT_EQ(dst.Raw(2, 2), ~d & 0xFFFF);
  EXPECT_FALSE(BitBlt(dst.dc(), 0, 0, 6, 6, nullptr, 0, 0, SRCCOPY));
  SelectObject(dst.dc(), oldBrush);
  DeleteObject(grey);
}

TEST(GdiBlit, RasterOperationsWorkOnPaletteIndexesOfEightBitTargets) {
  DibShape shape = gditest::Dib(4, 4, 8);
  // A grey ramp makes entry i the colour (i, i, i), so the index and the colour read back can be
  // compared directly.
  for (int i = 0; i < 256; ++i) shape.palette.push_back(Quad(RGB(i, i, i)));
  Surface dst(shape);
  dst.Fill(0x0F);
  EXPECT_TRUE(PatBlt(dst.dc(), 0, 0, 4, 4, DSTINVERT));
  // The index itself is inverted, 0x0F to 0xF0, and not the colour behind it.
  EXPECT_EQ(dst.Raw(3, 3), 0xF0u);
  EXPECT_EQ(GetPixel(dst.dc(), 3, 3), RGB(0xF0, 0xF0, 0xF0));
  EXPECT_TRUE(PatBlt(dst.dc(), 0, 0, 4, 4, WHITENESS));
  EXPECT_EQ(dst.Raw(0, 0), 0xFFu);
}

struct ConvertCase {
  int srcBpp;
  int dstBpp;
  uint32_t srcRaw;
  uint32_t dstRaw;
};

// Builds a bitmap of the given depth. For 8 bits the palette is black, red, green, blue and white
// at indexes 0 to 4, which the expected values of the conversion cases count on.
DibShape Shape(int bpp, int w, int h) {
  if (bpp == 16) return Rgb565(w, h);
  DibShape s = gditest::Dib(w, h, bpp);
  if (bpp == 8) s.palette = {Quad(0), Quad(0x0000FF), Quad(0x00FF00), Quad(0xFF0000), Quad(0xFFFFFF)};
  return s;
}

TEST(GdiBlit, DifferentDepthsConvertThroughColours) {
  // Narrowing drops low bits: 0xFF, 0x80, 0x40 become 31, 32 and 8, packed as 0xFC08. Widening
  // shifts back and leaves the low bits zero, so white from 565 becomes F8FCF8. An 8-bit target
  // stores the index of the nearest palette entry, as 0xF0F0F0 gives 4, white.
  const ConvertCase cases[] = {
      {8, 16, 1, 0xF800},            // palette red
      {8, 16, 3, 0x001F},            // palette blue
      {8, 32, 2, 0x00FF00},          // palette green
      {16, 32, 0xFFFF, 0xF8FCF8},    // no bit replication
      {16, 24, 0x07E0, 0x00FC00},
      {32, 16, 0x00FF8040, 0xFC08},  // r 0xFF, g 0x80, b 0x40
      {24, 16, 0x0000FF, 0x001F},
      {16, 8, 0xF800, 1},            // nearest entry
      {32, 8, 0x00F0F0F0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.srcBpp << " -> " << c.dstBpp);
    // The source is bottom-up and the target top-down, so each conversion also crosses the two row
    // orders.
    Surface src(Shape(c.srcBpp, 3, 3)), dst(Shape(c.dstBpp, 3, -3));
    src.Fill(c.srcRaw);
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 3, 3, src.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(dst.Raw(0, 0), c.dstRaw);
    EXPECT_EQ(dst.Raw(2, 2), c.dstRaw);
  }
}

TEST(GdiBlit, EightBitBottomUpSourceKeepsItsRowOrder) {
  Surface src(Shape(8, 2, 3)), dst(Rgb565(2, -3));
  src.SetRaw(0, 0, 1);  // visible top row red
  src.SetRaw(1, 2, 3);  // bottom row blue
  ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 3, src.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(dst.Raw(0, 0), 0xF800u);
  EXPECT_EQ(dst.Raw(1, 2), 0x001Fu);
  // This pixel was never set in the source; it still has index 0, which is black.
  EXPECT_EQ(dst.Raw(1, 0), 0u);
}

TEST(GdiBlit, PartsOutsideTheSourceLeaveTheTarget) {
  Surface src(Rgb565(4, -4)), dst(Rgb565(8, -8));
  src.Fill(0x1111);
  dst.Fill(0x2222);
  // A source origin of (-2, -1) moves the 4x4 source to columns 2 to 5 and rows 1 to 4 of the
  // target. The rest of the 8x8 rectangle has no source pixel and must keep its old value.
  ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 8, 8, src.dc(), -2, -1, SRCCOPY));
  EXPECT_EQ(dst.Raw(1, 1), 0x2222u);
  EXPECT_EQ(dst.Raw(2, 1), 0x1111u);
  EXPECT_EQ(dst.Raw(5, 4), 0x1111u);
  EXPECT_EQ(dst.Raw(6, 4), 0x2222u);
  EXPECT_EQ(dst.Raw(5, 5), 0x2222u);
  EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 0, 5, src.dc(), 0, 0, SRCCOPY)) << "empty: nothing drawn";
  EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, -3, 5, src.dc(), 0, 0, SRCCOPY));
}

TEST(GdiBlit, OverlappingCopiesWithinOneBitmap) {
  Surface s(Rgb565(6, -6));
  // Each pixel holds its own position as y * 16 + x, so a misplaced or twice-copied pixel shows
  // where it came from.
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) s.SetRaw(x, y, static_cast<uint32_t>(y * 16 + x));
  }
  // Down and right by one: every pixel takes its upper-left neighbour.
  ASSERT_TRUE(BitBlt(s.dc(), 1, 1, 5, 5, s.dc(), 0, 0, SRCCOPY));
  for (int y = 1; y < 6; ++y) {
    for (int x = 1; x < 6; ++x) ASSERT_EQ(s.Raw(x, y), static_cast<uint32_t>((y - 1) * 16 + x - 1));
  }
  // Up and left by one, through an operation that is no plain copy.
  ASSERT_TRUE(BitBlt(s.dc(), 0, 0, 5, 5, s.dc(), 1, 1, SRCPAINT));
  EXPECT_EQ(s.Raw(0, 0), 0u | 0x00u);
  // After the first copy (2, 3) holds 2 * 16 + 1, and its source (3, 4) holds 3 * 16 + 2; the
  // operation combines the two. An upward copy must read (3, 4) before anything overwrites it.
  EXPECT_EQ(s.Raw(2, 3), static_cast<uint32_t>((2 * 16 + 1) | (3 * 16 + 2)));
}

TEST(GdiBlit, PatBltInvertsWithTheSelectedBrush) {
  Surface s(Rgb565(5, -5));
  s.Fill(0x1234);
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  HGDIOBJ old = SelectObject(s.dc(), grey);
  ASSERT_TRUE(PatBlt(s.dc(), 1, 1, 3, 3, PATINVERT));
  EXPECT_EQ(s.Raw(1, 1), 0x1234u ^ 0x8410u);
  EXPECT_EQ(s.Raw(0, 0), 0x1234u);
  // From 4 with size -3 the rectangle covers 1 to 3, the same pixels as the call above, so the
  // second inversion undoes the first and (4, 4) stays outside.
  ASSERT_TRUE(PatBlt(s.dc(), 4, 4, -3, -3, PATINVERT)) << "a negative size extends left and up";
  EXPECT_EQ(s.Raw(1, 1), 0x1234u) << "inverting twice restores";
  EXPECT_EQ(s.Raw(3, 3), 0x1234u);
  EXPECT_EQ(s.Raw(4, 4), 0x1234u);
  ASSERT_TRUE(PatBlt(s.dc(), 0, 0, 5, 1, PATCOPY));
  EXPECT_EQ(s.Raw(4, 0), 0x8410u);
  SelectObject(s.dc(), GetStockObject(NULL_BRUSH));
  ASSERT_TRUE(PatBlt(s.dc(), 0, 0, 5, 5, PATCOPY));
  EXPECT_EQ(s.Raw(2, 2), 0x1234u) << "the null brush draws nothing";
  EXPECT_FALSE(PatBlt(s.dc(), 0, 0, 5, 5, SRCCOPY)) << "no source here";
  SelectObject(s.dc(), old);
  DeleteObject(grey);
}

TEST(GdiBlit, TransparentBltLeavesOutTheKeyColour) {
  Surface dst(Rgb565(4, -1));
  // 16-bit source: white pixels are the key.
  Surface src16(Rgb565(4, -1));
  src16.SetRaw(0, 0, 0xFFFF);
  src16.SetRaw(1, 0, 0xF800);
  src16.SetRaw(2, 0, 0xFFFF);
  src16.SetRaw(3, 0, 0x001F);
  dst.Fill(0x0101);
  ASSERT_TRUE(TransparentBlt(dst.dc(), 0, 0, 4, 1, src16.dc(), 0, 0, 4, 1, RGB(255, 255, 255)));
  EXPECT_EQ(dst.Raw(0, 0), 0x0101u);
  EXPECT_EQ(dst.Raw(1, 0), 0xF800u);
  EXPECT_EQ(dst.Raw(2, 0), 0x0101u);
  EXPECT_EQ(dst.Raw(3, 0), 0x001Fu);

  // 8-bit source: entries whose colour is the key, whatever their index.
  DibShape shape = gditest::Dib(4, 1, 8);
  // Entries 0 and 2 share the key colour. Entry 3 differs by one in red, a difference that 565
  // would lose, so the key has to be compared with the source's full colour.
  shape.palette = {Quad(0x808000), Quad(0x0000FF), Quad(0x808000), Quad(0x808001)};
  Surface src8(shape);
  for (int x = 0; x < 4; ++x) src8.SetRaw(x, 0, static_cast<uint32_t>(x));
  dst.Fill(0x0101);
  ASSERT_TRUE(TransparentBlt(dst.dc(), 0, 0, 4, 1, src8.dc(), 0, 0, 4, 1, 0x808000));
  EXPECT_EQ(dst.Raw(0, 0), 0x0101u);
  EXPECT_EQ(dst.Raw(1, 0), 0xF800u);
  EXPECT_EQ(dst.Raw(2, 0), 0x0101u);
  EXPECT_NE(dst.Raw(3, 0), 0x0101u) << "a near colour is no key";

  // Scaled: each source pixel covers two target pixels.
  Surface wide(Rgb565(8, -1));
  wide.Fill(0x0101);
  ASSERT_TRUE(TransparentBlt(wide.dc(), 0, 0, 8, 1, src16.dc(), 0, 0, 4, 1, RGB(255, 255, 255)));
  // The picture marks pixels still holding 0x0101 with '#', so the pairs under key pixels show as
  // untouched.
  EXPECT_EQ(gditest::Picture(wide, 8, 1, 0x0101), "##..##..\n");
  EXPECT_FALSE(TransparentBlt(wide.dc(), 0, 0, 0, 1, src16.dc(), 0, 0, 4, 1, 0));
}

TEST(GdiBlit, StretchBltPicksTheNearestPixel) {
  Surface src(Rgb565(2, -2)), dst(Rgb565(4, -4)), small(Rgb565(2, -2));
  src.SetRaw(0, 0, 1);
  src.SetRaw(1, 0, 2);
  src.SetRaw(0, 1, 3);
  src.SetRaw(1, 1, 4);
  ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
  const uint32_t expected[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Raw(x, y), expected[y][x]) << x << "," << y;
  }
  // Halving samples at centres: target pixel 0 maps to (0 + 0.5) * 2 = 1, so the 8 at (1, 1) is
  // picked and not the 9 at (0, 0).
  dst.SetRaw(0, 0, 9);
  dst.SetRaw(1, 1, 8);
  ASSERT_TRUE(StretchBlt(small.dc(), 0, 0, 2, 2, dst.dc(), 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(small.Raw(0, 0), 8u) << "the centre of the 2x2 block is pixel (1, 1)";
  EXPECT_FALSE(StretchBlt(small.dc(), 0, 0, -2, 2, dst.dc(), 0, 0, 4, 4, SRCCOPY))
      << "mirroring is not offered";
  // Target column 0 lies 100000 pixels into this rectangle, and scaling it by a source width of
  // 1000000000 gives 10^14, far beyond 32 bits.
  EXPECT_TRUE(StretchBlt(small.dc(), -100000, -5, 2000000000, 9, dst.dc(), -7, 0, 1000000000, 4,
                         SRCCOPY))
      << "huge rectangles clip without overflow";
}

TEST(GdiBlit, PixelsOutsideTheBitmapAreNotTouched) {
  Surface s(Rgb565(3, -3));  // rows of 6 pixel bytes padded to 8
  // The two padding bytes of each row get a marker that the loop at the end looks for after all
  // the oversized drawing.
  for (int y = 0; y < 3; ++y) s.Row(y)[6] = s.Row(y)[7] = 0x5A;
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(s.dc(), red);
  Surface src(Rgb565(40, -40));
  src.Fill(0x7777);
  EXPECT_TRUE(PatBlt(s.dc(), -1000, -1000, 5000, 5000, PATCOPY));
  // The right edge, INT32_MAX - 1 + INT32_MAX, does not fit an int, so clipping has to work it out
  // in a wider type.
  EXPECT_TRUE(PatBlt(s.dc(), INT32_MAX - 1, 0, INT32_MAX, 5, PATINVERT));
  EXPECT_TRUE(BitBlt(s.dc(), -20, -20, 40, 40, src.dc(), 0, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(s.dc(), 2, 2, 40, 40, src.dc(), 0, 0, SRCINVERT));
  EXPECT_TRUE(StretchBlt(s.dc(), -2, -2, 300, 300, src.dc(), 0, 0, 40, 40, SRCAND));
  EXPECT_TRUE(TransparentBlt(s.dc(), 1, 1, 90, 90, src.dc(), 0, 0, 40, 40, 0));
  // Valid coordinates run from 0 to 2, so 3 is the first one outside.
  EXPECT_EQ(SetPixel(s.dc(), 3, 0, 0), CLR_INVALID);
  EXPECT_EQ(SetPixel(s.dc(), -1, 0, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(s.dc(), 0, 3), CLR_INVALID);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(s.Row(y)[6], 0x5A) << "row padding " << y;
    EXPECT_EQ(s.Row(y)[7], 0x5A);
  }
  SelectObject(s.dc(), old);
  DeleteObject(red);
}

}  // namespace

namespace {

// Formats a copy converts between: 16 bits as 565, 555 and 444, 24 bits,
// and 32 bits in both channel orders.
DibShape Format(const char* name, int w, int h) {
  const std::string n = name;
  if (n == "565") return Rgb565(w, h);
  if (n == "555") return gditest::Dib(w, h, 16);
  if (n == "444") return DibShape{w, h, 16, BI_BITFIELDS, {0x0F00, 0x00F0, 0x000F}, {}};
  if (n == "888") return gditest::Dib(w, h, 24);
  if (n == "x888") return gditest::Dib(w, h, 32);
  return DibShape{w, h, 32, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}, {}};  // "bgr"
}

// The bits of a format's pixels that hold its colour.
uint32_t Bits(const char* name) {
  const std::string n = name;
  if (n == "565") return 0xFFFF;
  if (n == "555") return 0x7FFF;
  if (n == "444") return 0x0FFF;
  return 0xFFFFFF;
}

// The pixel a copy must give for a source pixel: its colour as SetPixel
// puts it into a bitmap of the target's format.
uint32_t ThroughColour(const Surface& src, int x, int y, const char* format) {
  Surface one(Format(format, 1, 1));
  SetPixel(one.dc(), 0, 0, GetPixel(src.dc(), x, y));
  return one.Raw(0, 0);
}

}  // namespace

TEST(GdiBlit, CopiesBetweenFormatsGiveEachPixelItsColour) {
  const char* formats[] = {"565", "555", "444", "888", "x888", "bgr"};
  // A plain copy (rows at a time) and an operation a pixel at a time (onto
  // zero: the source's pixel as it is).
  const DWORD operations[] = {SRCCOPY, SRCPAINT};
  // 37 is odd and leaves 5 over in groups of 8 or 16, so both a grouped loop and its remainder get
  // used.
  constexpr int kWide = 37, kHigh = 3;  // rows of whole vectors and a few pixels more
  // A fixed start makes the pixels the same on every run, while carrying the seed through all
  // combinations gives each one different data.
  uint32_t seed = 1;
  for (const char* from : formats) {
    for (const char* to : formats) {
      for (const DWORD rop : operations) {
        SCOPED_TRACE(testing::Message() << from << " -> " << to << (rop == SRCCOPY ? " copied" : " or-ed"));
        // The target is four columns wider, two on each side of the copy, and has the opposite row
        // order.
        Surface src(Format(from, kWide, kHigh)), dst(Format(to, kWide + 4, -kHigh));
        for (int y = 0; y < kHigh; ++y)
          for (int x = 0; x < kWide; ++x) src.SetRaw(x, y, ((seed = seed * 1103515245u + 12345u) >> 4) & Bits(from));
        // Or-ing gives the source's pixel only onto zero. A plain copy starts from a non-zero
        // fill, so leftover target bits would show.
        dst.Fill(rop == SRCCOPY ? 0x5A5A5A : 0);
        // Read back instead of reusing the fill value, because 16-bit formats cannot hold all of
        // 0x5A5A5A.
        const uint32_t beside = dst.Raw(0, 0);
        ASSERT_TRUE(BitBlt(dst.dc(), 2, 0, kWide, kHigh, src.dc(), 0, 0, rop));
        for (int y = 0; y < kHigh; ++y) {
          for (int x = 0; x < kWide; ++x)
            ASSERT_EQ(dst.Raw(x + 2, y), ThroughColour(src, x, y, to)) << x << "," << y;
          EXPECT_EQ(dst.Raw(1, y), beside) << "the columns beside the copy stay";
          EXPECT_EQ(dst.Raw(kWide + 2, y), beside);
        }
      }
    }
  }
}
