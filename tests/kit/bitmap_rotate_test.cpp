#include "kit/bitmap_rotate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/draw_surface.h"
#include "tests/kit/bitmap_support.h"

namespace {

using kit::DibHeader;
using test::LoadedBitmap;

constexpr uint16_t kUntouched = 0x1234;
constexpr uint8_t kUntouchedAlpha = 0x77;

// A 16-bit DIB section filled with kUntouched, with a header block that may
// carry an alpha plane after its 40 bytes (rows of the width rounded up to 4,
// top-down), filled with kUntouchedAlpha.
struct Target16 {
  HBITMAP bitmap = nullptr;
  DibHeader* header = nullptr;
  int32_t width, height;

  Target16(int32_t w, int32_t h, bool plane) : width(w), height(h) {
    void* bits = nullptr;
    bitmap = kit::Gfx_CreateDib565(w, h, &bits);
    DIBSECTION ds = test::SectionOf(bitmap);
    auto* p = static_cast<uint16_t*>(bits);
    for (size_t i = 0; i < static_cast<size_t>(ds.dsBm.bmWidthBytes / 2) * h; ++i) p[i] = kUntouched;
    const size_t planeBytes = plane ? PlaneRow() * h : 0;
    header = static_cast<DibHeader*>(std::calloc(1, sizeof(DibHeader) + planeBytes));
    header->info = ds.dsBmih;
    header->info.biPlanes = static_cast<WORD>(plane ? 10001 : 1);
    std::memset(Plane(), kUntouchedAlpha, planeBytes);
  }
  ~Target16() {
    DeleteObject(bitmap);
    std::free(header);
  }
  size_t PlaneRow() const { return (static_cast<size_t>(width) + 3) / 4 * 4; }
  uint8_t* Plane() { return reinterpret_cast<uint8_t*>(header) + sizeof(DibHeader); }
  uint8_t AlphaAt(int32_t x, int32_t y) { return Plane()[y * PlaneRow() + x]; }
};

// A square 8-bit source of odd side 2r + 1 whose centre is (r, r) both in
// stored rows and in picture rows.
std::string Square8(int32_t side, bool alpha) {
  return tools::Bmp_Write8(test::Indexed(side, side, 256, alpha));
}

uint16_t Expected565(const DibHeader* h, HBITMAP source, int32_t x, int32_t storedRow) {
  return kit::Pixel565_FromRgb(test::PaletteColour(h, test::Index8(source, x, storedRow)));
}

TEST(BitmapRotate, IdentityCopiesInsideTheCircleOnly) {
  LoadedBitmap src;
  ASSERT_EQ(src.FromBytes(Square8(11, false)), 1);
  Target16 dst(11, 11, false);
  ASSERT_EQ(kit::Bitmap_BlitRotated(dst.header, dst.bitmap, 5, 5, 4, src.header, src.bitmap, 5, 5,
                                    0.0f, 1.0f, 0),
            1);
  for (int32_t y = 0; y < 11; ++y) {
    for (int32_t x = 0; x < 11; ++x) {
      bool inside = (x - 5) * (x - 5) + (y - 5) * (y - 5) <= 16;
      // Target rows are top-down, source rows bottom-up: picture row y is stored row 10 - y.
      uint16_t want = inside ? Expected565(src.header, src.bitmap, x, 10 - y) : kUntouched;
      EXPECT_EQ(test::Pixel16(dst.bitmap, x, y), want) << x << "," << y;
    }
  }
}

TEST(BitmapRotate, QuarterTurn) {
  LoadedBitmap src;
  ASSERT_EQ(src.FromBytes(Square8(9, false)), 1);
  Target16 dst(9, 9, false);
  // s = 1, c = 0: target (x, y) takes source stored (4 + dy, 4 + dx).
  ASSERT_EQ(kit::Bitmap_BlitRotated(dst.header, dst.bitmap, 4, 4, 3, src.header, src.bitmap, 4, 4,
                                    1.0f, 0.0f, 0),
            1);
  struct Case {
    int32_t x, y, sx, sRow;
  } cases[] = {{4, 4, 4, 4}, {7, 4, 4, 7}, {4, 1, 1, 4}, {2, 6, 6, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(test::Pixel16(dst.bitmap, c.x, c.y), Expected565(src.header, src.bitmap, c.sx, c.sRow))
        << c.x << "," << c.y;
}

TEST(BitmapRotate, PointsOutsideTheSourceLeaveTheTarget) {
  LoadedBitmap src;
  ASSERT_EQ(src.FromBytes(Square8(5, false)), 1);
  Target16 dst(20, 20, false);
  ASSERT_EQ(kit::Bitmap_BlitRotated(dst.header, dst.bitmap, 10, 10, 100, src.header, src.bitmap, 2,
                                    2, 0.0f, 1.0f, 0),
            1);
  EXPECT_EQ(test::Pixel16(dst.bitmap, 10, 10), Expected565(src.header, src.bitmap, 2, 2));
  EXPECT_EQ(test::Pixel16(dst.bitmap, 12, 8), Expected565(src.header, src.bitmap, 4, 4));
  EXPECT_EQ(test::Pixel16(dst.bitmap, 13, 10), kUntouched);
  EXPECT_EQ(test::Pixel16(dst.bitmap, 0, 0), kUntouched);
  EXPECT_EQ(test::Pixel16(dst.bitmap, 19, 19), kUntouched);
}

TEST(BitmapRotate, AlphaPlanesMixFourPixels) {
  LoadedBitmap src;
  ASSERT_EQ(src.FromBytes(Square8(9, true)), 1);
  Target16 dst(9, 9, true);
  // c = 0.5, s = 0: target (4 + dx, 4 + dy) reads (4 + dx / 2, 4 - dy / 2): odd
  // offsets land half-way between two source pixels.
  ASSERT_EQ(kit::Bitmap_BlitRotated(dst.header, dst.bitmap, 4, 4, 10, src.header, src.bitmap, 4, 4,
                                    0.0f, 0.5f, 0),
            1);
  const uint8_t* alpha = kit::Dib_Alpha(src.header);
  auto mixed = [&](int32_t x0, int32_t x1, int32_t row) {
    COLORREF a = test::PaletteColour(src.header, test::Index8(src.bitmap, x0, row));
    COLORREF b = test::PaletteColour(src.header, test::Index8(src.bitmap, x1, row));
    COLORREF m = RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2,
                     (GetBValue(a) + GetBValue(b)) / 2);
    return std::make_pair(kit::Pixel565_FromRgb(m),
                          static_cast<uint8_t>((alpha[row * 12 + x0] + alpha[row * 12 + x1]) / 2));
  };
  // Whole source pixels: copied exactly, alpha too.
  EXPECT_EQ(test::Pixel16(dst.bitmap, 4, 4), Expected565(src.header, src.bitmap, 4, 4));
  EXPECT_EQ(dst.AlphaAt(4, 4), alpha[4 * 12 + 4]);
  EXPECT_EQ(test::Pixel16(dst.bitmap, 6, 4), Expected565(src.header, src.bitmap, 5, 4));
  // Half-way: an even mix of the two neighbours.
  auto half = mixed(4, 5, 4);
  EXPECT_EQ(test::Pixel16(dst.bitmap, 5, 4), half.first);
  EXPECT_EQ(dst.AlphaAt(5, 4), half.second);
  // At the last column the right neighbour is the pixel itself.
  Target16 wide(21, 9, true);
  ASSERT_EQ(kit::Bitmap_BlitRotated(wide.header, wide.bitmap, 1, 4, 100, src.header, src.bitmap, 0,
                                    4, 0.0f, 0.5f, 0),
            1);
  EXPECT_EQ(test::Pixel16(wide.bitmap, 18, 4), Expected565(src.header, src.bitmap, 8, 4));  // 8.5
  EXPECT_EQ(wide.AlphaAt(18, 4), alpha[4 * 12 + 8]);
  EXPECT_EQ(test::Pixel16(wide.bitmap, 19, 4), kUntouched);  // 9.0 is outside
}

TEST(BitmapRotate, PlanesAreUsedOnlyWhenBothCarryOne) {
  LoadedBitmap src;
  ASSERT_EQ(src.FromBytes(Square8(9, false)), 1);
  Target16 dst(9, 9, true);
  ASSERT_EQ(kit::Bitmap_BlitRotated(dst.header, dst.bitmap, 4, 4, 10, src.header, src.bitmap, 4, 4,
                                    0.0f, 0.5f, 0),
            1);
  EXPECT_EQ(test::Pixel16(dst.bitmap, 5, 4), Expected565(src.header, src.bitmap, 4, 4));  // nearest
  EXPECT_EQ(dst.AlphaAt(5, 4), kUntouchedAlpha);
}

TEST(BitmapRotate, EightBitTargets) {
  LoadedBitmap src, dst;
  ASSERT_EQ(src.FromBytes(Square8(11, true)), 1);
  ASSERT_EQ(dst.FromBytes(tools::Bmp_Write8(test::Indexed(11, 11, 256, true))), 1);
  // Reset the target to one index and one alpha value.
  DIBSECTION ds = test::SectionOf(dst.bitmap);
  std::memset(ds.dsBm.bmBits, 200, 12 * 11);
  auto* plane = const_cast<uint8_t*>(kit::Dib_Alpha(dst.header));
  std::memset(plane, kUntouchedAlpha, 12 * 11);
  // Through the general entry: an 8-bit target runs the 8-bit copy.
  ASSERT_EQ(kit::Bitmap_BlitRotated(dst.header, dst.bitmap, 5, 5, 3, src.header, src.bitmap, 5, 5,
                                    0.0f, 1.0f, 0),
            1);
  for (int32_t y = 0; y < 11; ++y) {
    for (int32_t x = 0; x < 11; ++x) {
      bool inside = (x - 5) * (x - 5) + (y - 5) * (y - 5) <= 9;
      EXPECT_EQ(test::Index8(dst.bitmap, x, y), inside ? test::Index8(src.bitmap, x, y) : 200)
          << x << "," << y;
      EXPECT_EQ(plane[y * 12 + x],
                inside ? kit::Dib_Alpha(src.header)[y * 12 + x] : kUntouchedAlpha);
    }
  }
  // s = 1, c = 0: (5 + dx c - dy s, 5 + dx s + dy c) = (5 - dy, 5 + dx).
  ASSERT_EQ(kit::Bitmap_BlitRotated8(dst.header, dst.bitmap, 5, 5, 3, src.header, src.bitmap, 5, 5,
                                     1.0f, 0.0f),
            1);
  EXPECT_EQ(test::Index8(dst.bitmap, 7, 5), test::Index8(src.bitmap, 5, 7));
  EXPECT_EQ(test::Index8(dst.bitmap, 5, 3), test::Index8(src.bitmap, 7, 5));
}

TEST(BitmapRotate, Refusals) {
  LoadedBitmap pal, rgb;
  ASSERT_EQ(pal.FromBytes(Square8(5, false)), 1);
  ASSERT_EQ(rgb.FromBytes(tools::Bmp_WriteRgb(test::Coloured(5, 5), 24)), 1);
  Target16 dst(5, 5, false);
  LoadedBitmap other;
  ASSERT_EQ(other.FromBytes(Square8(7, false)), 1);
  auto blit = [&](DibHeader* th, HBITMAP t, const DibHeader* sh, HBITMAP s) {
    return kit::Bitmap_BlitRotated(th, t, 2, 2, 2, sh, s, 2, 2, 0.0f, 1.0f, 0);
  };
  EXPECT_EQ(blit(dst.header, dst.bitmap, rgb.header, rgb.bitmap), 0);  // 16-bit source
  EXPECT_EQ(blit(dst.header, dst.bitmap, nullptr, pal.bitmap), 0);     // no palette
  EXPECT_EQ(blit(dst.header, dst.bitmap, rgb.header, pal.bitmap), 0);  // header of another depth
  EXPECT_EQ(blit(dst.header, dst.bitmap, other.header, pal.bitmap), 0);  // of another size
  EXPECT_EQ(blit(dst.header, nullptr, pal.header, pal.bitmap), 0);
  EXPECT_EQ(blit(dst.header, dst.bitmap, pal.header, nullptr), 0);
  EXPECT_EQ(kit::Bitmap_BlitRotated8(pal.header, pal.bitmap, 2, 2, 2, rgb.header, rgb.bitmap, 2, 2,
                                     0.0f, 1.0f),
            0);  // the depths differ
  // A 24-bit target is neither 8 nor 16 bits.
  BITMAPINFO info{};
  info.bmiHeader = {40, 5, 5, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP t24 = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  EXPECT_EQ(blit(nullptr, t24, pal.header, pal.bitmap), 0);
  DeleteObject(t24);
  // A target without a header is drawn without planes.
  EXPECT_EQ(blit(nullptr, dst.bitmap, pal.header, pal.bitmap), 1);
}

// Huge centres and radii neither overflow nor reach outside either bitmap.
TEST(BitmapRotate, ExtremeArgumentsStayInside) {
  LoadedBitmap src;
  ASSERT_EQ(src.FromBytes(Square8(5, true)), 1);
  Target16 dst(6, 6, true);
  for (int32_t v : {INT32_MIN, -1, INT32_MAX}) {
    EXPECT_EQ(kit::Bitmap_BlitRotated(dst.header, dst.bitmap, v, v, INT32_MAX, src.header,
                                      src.bitmap, v, v, 0.3f, 0.7f, 0),
              1);
    EXPECT_EQ(kit::Bitmap_BlitRotated8(src.header, src.bitmap, v, v, INT32_MAX, src.header,
                                       src.bitmap, v, v, 1e30f, -1e30f),
              1);
  }
}

}  // namespace
