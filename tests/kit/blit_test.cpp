/*
 * Checks the clipped copies, mode and key handling, alpha planes and stretching of kit's blits,
 * pixel by pixel, on small 16-bit surfaces. The source is a 16-bit Surface, an 8-bit bitmap built
 * in memory by the BMP writer, or both with matching pixels, so that one table of expectations can
 * serve both paths. A test fills the target with a known value, calls the blit on a section or
 * through a device context, then reads the target back. A return of 1 means the request was
 * handled, even if clipping left nothing to draw.
 */
#include "kit/blit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "kit/bitmap_file.h"
#include "tests/kit/bitmap_support.h"
#include "tests/kit/draw_support.h"

namespace {

using drawtest::Px;
using drawtest::Surface;
using kit::DibHeader;

// The top byte is set, which no colour made by RGB() has, so this value cannot match a pixel's
// colour.
constexpr COLORREF kNoKey = 0xFFFFFFFFu;
constexpr COLORREF kWhite = 0xFFFFFF;
// Red and blue are equal here, so the key reads the same in either channel order.
constexpr COLORREF kKey = 0x00FF00FF;

// A source of 4 x 4 pixels that differ: 16-bit pixel 100 + x + 10y, and an
// 8-bit twin whose index x + 4y has a colour of its own.
struct Sources {
  Surface sixteen{4, 4};
  test::LoadedBitmap eight;
  std::vector<uint32_t> palette;
  Sources() {
    tools::BmpPicture p;
    p.width = p.height = 4;
    // Red grows by 16 a step, which still moves a 5-bit red by two, so the sixteen entries stay
    // distinct after reduction to 16 bits. None of them becomes 0, the value of an untouched
    // target.
    for (int i = 0; i < 16; ++i) palette.push_back(RGB(i * 16, 255 - i * 8, i * 5));
    p.palette = palette;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        // The values run from 100 to 133, so a copied pixel cannot be mistaken for the 0 of an
        // untouched target.
        sixteen.At(x, y) = static_cast<uint16_t>(100 + x + 10 * y);
        p.indexes.push_back(static_cast<uint8_t>(x + 4 * y));
      }
    }
    // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor,
    // hence EXPECT.
    EXPECT_EQ(eight.FromBytes(tools::Bmp_Write8(p)), 1);
  }
  // Returns the section by value, so a caller can change its fields. The pixels stay with the
  // bitmap, so the Sources object must outlive its use.
  DIBSECTION Section8() const { return test::SectionOf(eight.bitmap); }
};

// One blit request and the part of it that should reach a 6 x 6 target from the 4 x 4 source. A
// size of 0 in cw or ch means that nothing lands.
struct ClipCase {
  const char* what;
  int32_t dx, dy, w, h, sx, sy;
  // The rectangle that lands: target corner, size, source corner.
  int32_t tx, ty, cw, ch, fx, fy;
};

// A cut at the left or top moves both corners by the same amount and shrinks the size. With dx -1
// and w 3, one column is lost: the target starts at 0, the source at 1, and 2 columns remain. At
// the far ends the smaller remainder wins: from target 4 and source 1, 2 and 3 columns are left,
// so 2 land. The INT_MIN and INT_MAX rows need arithmetic that does not overflow when origin and
// size are added.
const ClipCase kClipCases[] = {
    {"inside", 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 0, 0},
    {"negative source shifts the target", 2, 2, 3, 3, -1, -1, 3, 3, 2, 2, 0, 0},
    {"negative target advances the source", -1, -2, 3, 3, 0, 0, 0, 0, 2, 1, 1, 2},
    {"source first, then target", -3, 0, 5, 1, -1, 0, 0, 0, 2, 1, 2, 0},
    {"cut at the source's and the target's ends", 4, 4, 5, 5, 1, 1, 4, 4, 2, 2, 1, 1},
    {"wholly right of the target", 10, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0},
    {"empty size", 1, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0},
    {"negative size", 1, 1, -2, -2, 0, 0, 0, 0, 0, 0, 0, 0},
    {"extreme source origin", 0, 0, INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0, 0, 0, 0, 0, 0},
    {"extreme target origin", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 0, 0, 0, 0, 0, 0},
    {"extreme far origin", INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0, 0, 0, 0, 0},
};

// Checks every target pixel: the landed rectangle holds the source pixels,
// everything else is still 0.
template <typename SourcePixel>
void ExpectLanded(Surface& t, const ClipCase& c, SourcePixel source) {
  for (int y = 0; y < t.height(); ++y) {
    for (int x = 0; x < t.width(); ++x) {
      // The ranges are half open, so a case with cw or ch of 0 contains no pixel and the whole
      // target must be 0.
      const bool in = x >= c.tx && x < c.tx + c.cw && y >= c.ty && y < c.ty + c.ch;
      // The distance from the landed corner is added to the source corner: for the case with tx 0
      // and fx 1, target column 1 expects source column 2.
      const uint16_t want = in ? source(c.fx + x - c.tx, c.fy + y - c.ty) : 0;
      // A mismatch leaves this helper at once, but the caller's loop still goes on to its next
      // case.
      ASSERT_EQ(t.At(x, y), want) << x << "," << y;
    }
  }
}

TEST(BlitClipping, OrderOfTheSixteenBitBlit) {
  Sources src;
  for (const auto& c : kClipCases) {
    SCOPED_TRACE(c.what);
    // A new target for each case, since the check counts on zeros outside the landed rectangle.
    Surface t(6, 6);
    // Mode 2 without a key is a plain copy, so the result depends on clipping alone. The cases
    // that draw nothing must return 1 as well.
    EXPECT_EQ(kit::Gfx_Blit16(t.section(), c.dx, c.dy, c.w, c.h, src.sixteen.section(), c.sx, c.sy,
                              SRCCOPY, 2, kNoKey),
              1);
    ExpectLanded(t, c, [&](int x, int y) { return src.sixteen.At(x, y); });
  }
}

TEST(BlitClipping, OrderOfThePaletteBlit) {
  Sources src;
  const DIBSECTION s = src.Section8();
  std::vector<RGBQUAD> palette;
  // RGBQUAD stores blue first while a COLORREF has red in its lowest byte, so the channels are
  // picked out one by one.
  for (uint32_t c : src.palette) palette.push_back({GetBValue(c), GetGValue(c), GetRValue(c), 0});
  for (const auto& c : kClipCases) {
    SCOPED_TRACE(c.what);
    Surface t(6, 6);
    EXPECT_EQ(kit::Gfx_BlitPal8(t.section(), c.dx, c.dy, c.w, c.h, &s, c.sx, c.sy, SRCCOPY, 2,
                                kNoKey, 16, palette.data()),
              1);
    // The index at (x, y) is x + 4y, so the expected pixel is that palette entry reduced to 16
    // bits.
    ExpectLanded(t, c, [&](int x, int y) { return Px(src.palette[static_cast<size_t>(x + 4 * y)]); });
  }
}

// Mode words on a row of three source pixels: key-coloured, A and B, over a
// target of T. The mode is the weight kept of the target.
TEST(BlitModes, KeyAndBlendFormula) {
  const uint16_t T = Px(0x00C08040), A = Px(0x00204080), B = Px(0x00FFFFFF), K = Px(kKey);
  struct Case {
    const char* what;
    int32_t mode;
    COLORREF key;
    uint16_t expect[3];
  };
  // Mode 2 ignores the key, while 0, 1, 64 and 128 leave a key pixel's target as it was. For
  // blends the target is the first argument: 64 keeps 64/256, a quarter, of T and takes the rest
  // from the source. Mode 128 is compared with the half mix and not with Blend at 128.
  const Case cases[] = {
      {"2 copies the key too", 2, kKey, {K, A, B}},
      {"1 leaves the key out", 1, kKey, {T, A, B}},
      {"1 with no key copies all", 1, kNoKey, {K, A, B}},
      {"64 blends", 64, kKey, {T, kit::Pixel565_Blend(T, A, 64), kit::Pixel565_Blend(T, B, 64)}},
      {"0 is 64", 0, kKey, {T, kit::Pixel565_Blend(T, A, 64), kit::Pixel565_Blend(T, B, 64)}},
      {"128 is the half mix",
       128,
       kKey,
       {T, kit::Pixel565_Half(T, A, 0), kit::Pixel565_Half(T, B, 0)}},
      {"200 keeps 200/256 of the target",
       200,
       kNoKey,
       {kit::Pixel565_Blend(T, K, 200), kit::Pixel565_Blend(T, A, 200),
        kit::Pixel565_Blend(T, B, 200)}},
  };
  // The same three colours feed the 8-bit palette and the 16-bit row, so both blits share one
  // expectation for each pixel.
  const COLORREF colours[3] = {kKey, 0x00204080, 0x00FFFFFF};
  tools::BmpPicture p;
  p.width = 3;
  p.height = 1;
  p.palette = {colours[0], colours[1], colours[2]};
  p.indexes = {0, 1, 2};
  test::LoadedBitmap eight;
  ASSERT_EQ(eight.FromBytes(tools::Bmp_Write8(p)), 1);
  const DIBSECTION s8 = test::SectionOf(eight.bitmap);
  Surface s16(3, 1);
  for (int i = 0; i < 3; ++i) s16.At(i, 0) = Px(colours[i]);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Surface t(3, 1), t8(3, 1);
    // A blend reads the target, so both targets must hold T again before each case.
    for (int i = 0; i < 3; ++i) t.At(i, 0) = t8.At(i, 0) = T;
    EXPECT_EQ(kit::Gfx_Blit16(t.section(), 0, 0, 3, 1, s16.section(), 0, 0, SRCCOPY, c.mode, c.key),
              1);
    EXPECT_EQ(kit::Gfx_BlitPal8(t8.section(), 0, 0, 3, 1, &s8, 0, 0, SRCCOPY, c.mode, c.key, 3,
                                kit::Dib_Palette(eight.header)),
              1);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(t.At(i, 0), c.expect[i]) << "16-bit " << i;
      EXPECT_EQ(t8.At(i, 0), c.expect[i]) << "8-bit " << i;
    }
  }
}

// A run of equal pixels over an equal target blends to the same result as
// single pixels do.
TEST(BlitModes, RunsBlendLikeSinglePixels) {
  Surface src(8, 1), t(8, 1);
  // The runs are placed to cross a change of target: 0x1234 at 3 and 4 lies over 0x8410 and then
  // 0x0841. A blend result reused for a run must therefore be renewed when either the source or
  // the target pixel changes.
  const uint16_t values[8] = {5, 5, 5, 0x1234, 0x1234, 5, 5, 0xFFFF};
  for (int i = 0; i < 8; ++i) {
    src.At(i, 0) = values[i];
    t.At(i, 0) = i < 4 ? 0x8410 : 0x0841;
  }
  kit::Gfx_Blit16(t.section(), 0, 0, 8, 1, src.section(), 0, 0, SRCCOPY, 100, kNoKey);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(t.At(i, 0), kit::Pixel565_Blend(i < 4 ? 0x8410 : 0x0841, values[i], 100)) << i;
  }
}

// An 8-bit picture of four pixels with alpha 0, 255, 128 and 64; the pixel
// with alpha 255 has the key colour.
class AlphaPlane : public ::testing::Test {
 protected:
  void SetUp() override {
    tools::BmpPicture p;
    p.width = 4;
    p.height = 1;
    p.palette = {0x000000FF, kKey, 0x00FF0000, 0x0000FF00};
    p.indexes = {0, 1, 2, 3};
    p.alpha = {0, 255, 128, 64};
    // A fatal failure in SetUp keeps the test body from running, so the tests can use bmp_.header
    // without a check.
    ASSERT_EQ(bmp_.FromBytes(tools::Bmp_Write8(p)), 1);
    ASSERT_TRUE(kit::Dib_HasAlpha(bmp_.header));
    colours_ = p.palette;
  }
  // Here alpha is the weight of the source, so the source comes first in Blend; with a blit mode
  // the target does. Alpha 64 thus takes a quarter from the source and three quarters from the
  // target.
  uint16_t Expected(int i, uint16_t target) const {
    const uint16_t source = Px(colours_[static_cast<size_t>(i)]);
    // These values repeat p.alpha of SetUp and must change together with it.
    const uint8_t a[4] = {0, 255, 128, 64};
    // The two ends are exact: 0 leaves the target and 255 gives the source, with no blend and its
    // rounding.
    if (a[i] == 0) return target;
    if (a[i] == 255) return source;
    return kit::Pixel565_Blend(source, target, a[i]);
  }
  test::LoadedBitmap bmp_;
  std::vector<uint32_t> colours_;
};

TEST_F(AlphaPlane, ReplacesModeAndKeyThroughTheDC) {
  // All four modes must give the same picture. Pixel 1 has the key colour and alpha 255, so it
  // would stay T in modes 0, 1 and 128 if the key still counted.
  for (int32_t mode : {1, 2, 0, 128}) {
    SCOPED_TRACE(mode);
    Surface t(4, 1);
    const uint16_t T = Px(0x00808080);
    for (int i = 0; i < 4; ++i) t.At(i, 0) = T;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, t.bitmap());
    EXPECT_EQ(
        kit::Gfx_BlitToDC(dc, 0, 0, 4, 1, bmp_.header, bmp_.bitmap, 0, 0, SRCCOPY, mode, kKey), 1);
    // GDI wants the bitmap out of the context before either is deleted, so the old object goes
    // back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t.At(i, 0), Expected(i, T)) << i;
  }
}

TEST_F(AlphaPlane, UsedOnlyWithAPaletteAndTheMarker) {
  // A local copy of the section, whose plane count is changed between the three passes below.
  DIBSECTION s = test::SectionOf(bmp_.bitmap);
  const uint16_t T = Px(0x00808080);
  Surface t(4, 1);
  // The section's own plane count is 1: no plane.
  for (int i = 0; i < 4; ++i) t.At(i, 0) = T;
  kit::Gfx_BlitPal8(t.section(), 0, 0, 4, 1, &s, 0, 0, SRCCOPY, 2, kNoKey, 256,
                    kit::Dib_Palette(bmp_.header));
  // Pixel 0 has alpha 0 but still shows its palette colour, which proves that the plane was not
  // read.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.At(i, 0), Px(colours_[static_cast<size_t>(i)])) << i;
  // The marker with a palette: the plane.
  s.dsBm.bmPlanes = bmp_.header->info.biPlanes;
  // The pass before has overwritten the target, and Expected() reckons with T.
  for (int i = 0; i < 4; ++i) t.At(i, 0) = T;
  kit::Gfx_BlitPal8(t.section(), 0, 0, 4, 1, &s, 0, 0, SRCCOPY, 2, kNoKey, 256,
                    kit::Dib_Palette(bmp_.header));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.At(i, 0), Expected(i, T)) << i;
  // The marker without a palette: no plane, and entries are black.
  for (int i = 0; i < 4; ++i) t.At(i, 0) = T;
  kit::Gfx_BlitPal8(t.section(), 0, 0, 4, 1, &s, 0, 0, SRCCOPY, 2, kNoKey, 0, nullptr);
  // The marker is still set in s, so the missing palette alone turns the plane off. With the
  // plane, pixel 0 would have kept T.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.At(i, 0), 0) << i;
}

// A 16-bit source with a DibHeader carrying a plane after its 40 bytes.
TEST(AlphaPlane16, MarkerOf10000) {
  Surface src(3, 2), t(3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) src.At(x, y) = Px(0x00FF0000);
  }
  // Plane rows are padded to 4 bytes, so two rows of 3 pixels take 8 bytes right after the header.
  std::vector<uint8_t> block(sizeof(DibHeader) + 4 * 2);
  DibHeader header{};
  header.info.biSize = 40;
  header.info.biWidth = 3;
  header.info.biHeight = 2;
  header.info.biBitCount = 16;
  const uint8_t plane[8] = {255, 0, 128, 0, 0, 255, 64, 0};  // rows of 4 bytes, top-down
  std::memcpy(block.data() + sizeof(DibHeader), plane, sizeof plane);
  const uint16_t T = Px(0x000000FF);
  // The neighbour 9999 shows that the count must match exactly and that a large value is not
  // enough.
  for (WORD planes : {WORD{10000}, WORD{9999}}) {
    SCOPED_TRACE(planes);
    header.info.biPlanes = planes;
    // The count changes with each pass, so the header is written again; the plane bytes behind it
    // are left alone.
    std::memcpy(block.data(), &header, sizeof header);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) t.At(x, y) = T;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, t.bitmap());
    // The pixels come from the bitmap and the plane from the memory behind the header, so the two
    // have to agree in width and height.
    EXPECT_EQ(kit::Gfx_BlitToDC(dc, 0, 0, 3, 2, reinterpret_cast<const DibHeader*>(block.data()),
                                src.bitmap(), 0, 0, SRCCOPY, 2, kNoKey),
              1);
    SelectObject(dc, old);
    DeleteDC(dc);
    const uint16_t S = Px(0x00FF0000);
    if (planes == 10000) {
      EXPECT_EQ(t.At(0, 0), S);
      EXPECT_EQ(t.At(1, 0), T);
      // Column 2 has alpha 128 in row 0 and, at byte 4 + 2 of the plane, 64 in row 1. The fourth
      // byte of a row is padding and belongs to no pixel.
      EXPECT_EQ(t.At(2, 0), kit::Pixel565_Blend(S, T, 128));
      EXPECT_EQ(t.At(0, 1), T);
      EXPECT_EQ(t.At(1, 1), S);
      EXPECT_EQ(t.At(2, 1), kit::Pixel565_Blend(S, T, 64));
    } else {
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(t.At(x, y), S);
      }
    }
  }
}

TEST(AlphaPlane16, PlaneOrders) {
  Surface src(2, 2), t(2, 2);
  for (int i = 0; i < 4; ++i) src.At(i % 2, i / 2) = 0xFFFF;
  const uint8_t plane[8] = {255, 0, 0, 0, 0, 255, 0, 0};  // row 0: column 0; row 1: column 1
  struct Case {
    int32_t order;
    uint16_t expect[4];
  };
  // 'A' reads the plane's rows from the top, so the two diagonal pixels land. 'B' reads them from
  // the bottom: row 0 takes bytes 4 and 5, and its column 1 lands instead. With 'C' the plane has
  // no effect and all four pixels are copied.
  const Case cases[] = {{'A', {0xFFFF, 0, 0, 0xFFFF}}, {'B', {0, 0xFFFF, 0xFFFF, 0}}, {'C', {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}}};
  for (const auto& c : cases) {
    for (int i = 0; i < 4; ++i) t.At(i % 2, i / 2) = 0;
    kit::Gfx_Blit16Ex(t.section(), 0, 0, 2, 2, src.section(), 0, 0, SRCCOPY, 2, kNoKey, plane,
                      c.order);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t.At(i % 2, i / 2), c.expect[i]) << char(c.order) << i;
  }
}

TEST(BlitSurface, DispatchesBySourceDepth) {
  Sources src;
  Surface t(4, 4);
  DIBSECTION s8 = src.Section8();
  EXPECT_EQ(kit::Gfx_BlitSurface(t.section(), 0, 0, 4, 4, &s8, 0, 0, SRCCOPY, 2, kNoKey, 256,
                                 kit::Dib_Palette(src.eight.header)),
            1);
  EXPECT_EQ(t.At(3, 3), Px(src.palette[15]));
  EXPECT_EQ(kit::Gfx_BlitSurface(t.section(), 0, 0, 4, 4, src.sixteen.section(), 0, 0, SRCCOPY, 2,
                                 kNoKey, 0, nullptr),
            1);
  // The last source pixel is 100 + 3 + 10 * 3.
  EXPECT_EQ(t.At(3, 3), 133);
  // Only the depth differs from the 8-bit section that was just accepted, so the 0 comes from the
  // depth.
  DIBSECTION four = s8;
  four.dsBm.bmBitsPixel = 4;
  EXPECT_EQ(
      kit::Gfx_BlitSurface(t.section(), 0, 0, 4, 4, &four, 0, 0, SRCCOPY, 2, kNoKey, 0, nullptr),
      0);
  // A target of another depth is refused too, even with a good 16-bit source.
  DIBSECTION wide = *t.section();
  wide.dsBm.bmBitsPixel = 24;
  EXPECT_EQ(kit::Gfx_BlitSurface(&wide, 0, 0, 4, 4, src.sixteen.section(), 0, 0, SRCCOPY, 2, kNoKey,
                                 0, nullptr),
            0);
  EXPECT_EQ(
      kit::Gfx_BlitSurface(t.section(), 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY, 2, kNoKey, 0, nullptr),
      0);
}

// A full-size opaque copy is one block move, and gives what the pixel walk
// gives; the same bitmap as source and target is harmless.
TEST(Blit16, WholeBitmapCopy) {
  Surface a(37, 11), b(37, 11), c(37, 11);
  for (int y = 0; y < 11; ++y) {
    // The 407 values are all different and stay below 65536, so a shifted row or column changes
    // the picture.
    for (int x = 0; x < 37; ++x) a.At(x, y) = static_cast<uint16_t>(x * 97 + y * 13);
  }
  // The size of 1000 is clipped to the full 37 x 11. Mode 2 here and mode 1 without a key below
  // must give the same result.
  kit::Gfx_Blit16(b.section(), 0, 0, 1000, 1000, a.section(), 0, 0, SRCCOPY, 2, kNoKey);
  kit::Gfx_Blit16(c.section(), 0, 0, 37, 11, a.section(), 0, 0, SRCCOPY, 1, kNoKey);
  EXPECT_EQ(b.Hash(), a.Hash());
  EXPECT_EQ(c.Hash(), a.Hash());
  // b still holds the first copy, so comparing with it shows whether copying a onto itself changed
  // a.
  kit::Gfx_Blit16(a.section(), 0, 0, 37, 11, a.section(), 0, 0, SRCCOPY, 2, kNoKey);
  EXPECT_EQ(b.Hash(), a.Hash());
}

TEST(BlitToDC, EightBitWithoutHeaderTakesTheSystemPalette) {
  Sources src;
  Surface t(4, 4);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, t.bitmap());
  // Without a header the colours have to come from the bitmap's own colour table. The target must
  // be the context's selected bitmap again afterwards, as the next check wants.
  EXPECT_EQ(kit::Gfx_BlitToDC(dc, 0, 0, 4, 4, nullptr, src.eight.bitmap, 0, 0, SRCCOPY, 2, kNoKey),
            1);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), t.bitmap()) << "the target is selected back";
  EXPECT_EQ(kit::Gfx_BlitToDC(dc, 0, 0, 4, 4, nullptr, nullptr, 0, 0, SRCCOPY, 2, kNoKey), 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t.At(i % 4, i / 4), Px(src.palette[static_cast<size_t>(i)])) << i;
}

TEST(BlitToDC, ContextWithoutBitmapFallsBackToTheSystemBlit) {
  Sources src;
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  LONG bytesPerRow = 0;
  uint16_t* pixels = Platform_ScreenPixels(&bytesPerRow);
  ASSERT_NE(pixels, nullptr);
  // Clears the first target pixel so that the 100 found later must come from this blit. The row
  // size is in bytes, so it is halved to step through 16-bit pixels.
  pixels[5 * (bytesPerRow / 2) + 7] = 0;
  // The result is 0 although the picture is drawn: the return value tells that the system's blit
  // did the work.
  EXPECT_EQ(kit::Gfx_BlitToDC(screen, 7, 5, 4, 4, nullptr, src.sixteen.bitmap(), 0, 0, SRCCOPY, 2,
                              kNoKey),
            0);
  EXPECT_EQ(pixels[5 * (bytesPerRow / 2) + 7], 100);
  // The far corner lies at (7 + 3, 5 + 3) and holds source pixel (3, 3).
  EXPECT_EQ(pixels[8 * (bytesPerRow / 2) + 10], 133);
  ReleaseDC(nullptr, screen);
}

TEST(StretchCopy, OneToOneAndDouble) {
  Sources src;
  Surface same(4, 4), twice(8, 8);
  EXPECT_EQ(kit::Gfx_StretchCopy(same.bitmap(), 0, 0, 4, 4, src.sixteen.bitmap(), 0, 0, 4, 4), 1);
  EXPECT_EQ(same.Hash(), src.sixteen.Hash());
  EXPECT_EQ(kit::Gfx_StretchCopy(twice.bitmap(), 0, 0, 8, 8, src.sixteen.bitmap(), 0, 0, 4, 4), 1);
  for (int y = 0; y < 8; ++y) {
    // Each source pixel covers a 2 x 2 block: target (5, 2) comes from source (2, 1), which is
    // 112.
    for (int x = 0; x < 8; ++x) ASSERT_EQ(twice.At(x, y), src.sixteen.At(x / 2, y / 2)) << x << "," << y;
  }
}

TEST(StretchCopy, ClippedAndRefused) {
  Sources src;
  Surface t(6, 6);
  // Both origins are negative and both rectangles reach beyond their bitmaps; this call and the
  // next must clip without overflow and still report 1.
  EXPECT_EQ(kit::Gfx_StretchCopy(t.bitmap(), -5, -5, 12, 12, src.sixteen.bitmap(), -2, -2, 8, 8),
            1);
  EXPECT_EQ(kit::Gfx_StretchCopy(t.bitmap(), 0, 0, INT_MAX, INT_MAX, src.sixteen.bitmap(), 0, 0,
                                 INT_MAX, INT_MAX),
            1);
  // Taken after the two calls above, as those may draw.
  const uint64_t before = t.Hash();
  EXPECT_EQ(kit::Gfx_StretchCopy(t.bitmap(), 0, 0, 0, 4, src.sixteen.bitmap(), 0, 0, 4, 4), 1);
  EXPECT_EQ(kit::Gfx_StretchCopy(t.bitmap(), 0, 0, 4, 4, src.sixteen.bitmap(), 0, 0, 4, -1), 1);
  EXPECT_EQ(t.Hash(), before) << "sizes of 0 or below draw nothing";
  // A missing target or a source that is not 16-bit gives 0, whereas an empty size counts as
  // handled and gives 1.
  EXPECT_EQ(kit::Gfx_StretchCopy(nullptr, 0, 0, 4, 4, src.sixteen.bitmap(), 0, 0, 4, 4), 0);
  EXPECT_EQ(kit::Gfx_StretchCopy(t.bitmap(), 0, 0, 4, 4, src.eight.bitmap, 0, 0, 4, 4), 0)
      << "8-bit source";
}

}  // namespace
