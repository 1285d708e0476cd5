/*
 * Checks 16-bit pixel packing and mixing, and the clearing and filling of surfaces that rest on
 * GDI DIB sections. The pixel tests compare the packed arithmetic with worked values and with a
 * plain per-channel formula. The drawing tests create a section, draw into it and read the words
 * straight from its memory, including the padding at the end of rows. Surface565 owns the bitmap
 * and side buffers that its DrawSurface points to, so a copied description is usable only while
 * that object lives. Colours are COLORREFs with red in the low byte, whereas a 565 pixel keeps red
 * in the top bits.
 */
#include "kit/draw_surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace {

using kit::DrawSurface;
using kit::PixelBlendFn;

// A DrawSurface over a fresh RGB565 DIB section, optionally with side buffers.
class Surface565 {
 public:
  Surface565(int32_t w, int32_t h, bool sideBuffers = false) {
    s_.bitmap = kit::Gfx_CreateDib565(w, h, &bits_);
    EXPECT_NE(s_.bitmap, nullptr);
    // Reads the section back from GDI, because the row length in dsBm.bmWidthBytes is needed for
    // every index below.
    EXPECT_EQ(GetObject(s_.bitmap, sizeof s_.section, &s_.section),
              static_cast<int>(sizeof s_.section));
    // The side buffers follow the padded row length, not the width: a 3 by 2 surface has rows of 4
    // entries, so n is 8.
    size_t n = static_cast<size_t>(h) * static_cast<size_t>(s_.section.dsBm.bmWidthBytes / 2);
    if (sideBuffers) {
      depth_.assign(n, 7);
      // Each pixel has two ids. The starting 7 differs from every value the clear test expects, so
      // an entry that was not written shows up.
      ids_.assign(2 * n, 7);
      s_.depth = depth_.data();
      s_.pixelIds = ids_.data();
    }
  }
  ~Surface565() { DeleteObject(s_.bitmap); }
  DrawSurface* get() { return &s_; }
  int32_t rowLength() const { return s_.section.dsBm.bmWidthBytes / 2; }
  // x is not limited to the visible width, which lets tests reach the padding word, such as x = 3
  // on a surface 3 pixels wide.
  uint16_t& At(int32_t x, int32_t y) {
    return static_cast<uint16_t*>(bits_)[y * rowLength() + x];
  }
  const std::vector<int16_t>& depth() const { return depth_; }
  const std::vector<int16_t>& ids() const { return ids_; }

 private:
  DrawSurface s_{};
  void* bits_ = nullptr;
  std::vector<int16_t> depth_, ids_;
};

// Pairs a set of red, green and blue masks with the functions that Gfx_PixelOps must return for
// it; half is the mix expected for alpha 128 and blend the one for 64.
struct FormatCase {
  const char* name;
  DWORD masks[3];
  kit::PixelFromColourFn from;
  kit::PixelToColourFn to;
  PixelBlendFn half;
  PixelBlendFn blend;
};

// Only the exact 565 and 555 mask triples get their own functions. Other triples, including the
// 565 masks in reverse order and all zeros, fall back to 444.
const FormatCase kFormats[] = {
    {"565",
     {0xF800, 0x07E0, 0x001F},
     kit::Pixel565_FromRgb,
     kit::Pixel565_ToRgb,
     kit::Pixel565_Half,
     kit::Pixel565_Blend},
    {"555",
     {0x7C00, 0x03E0, 0x001F},
     kit::Pixel555_FromRgb,
     kit::Pixel555_ToRgb,
     kit::Pixel555_Half,
     kit::Pixel555_Blend},
    {"444 (other masks)",
     {0x0F00, 0x00F0, 0x000F},
     kit::Pixel444_FromRgb,
     kit::Pixel444_ToRgb,
     kit::Pixel444_Half,
     kit::Pixel444_Blend},
    {"444 (565 in another order)",
     {0x001F, 0x07E0, 0xF800},
     kit::Pixel444_FromRgb,
     kit::Pixel444_ToRgb,
     kit::Pixel444_Half,
     kit::Pixel444_Blend},
    {"444 (8-bit, no masks)",
     {0, 0, 0},
     kit::Pixel444_FromRgb,
     kit::Pixel444_ToRgb,
     kit::Pixel444_Half,
     kit::Pixel444_Blend},
};

TEST(PixelOps, MasksChooseTheFormat) {
  for (const auto& f : kFormats) {
    SCOPED_TRACE(f.name);
    kit::PixelFromColourFn from = nullptr;
    kit::PixelToColourFn to = nullptr;
    PixelBlendFn blend = nullptr;
    EXPECT_EQ(kit::Gfx_PixelOps(f.masks, &from, &to, &blend, 64), 1);
    EXPECT_EQ(from, f.from);
    EXPECT_EQ(to, f.to);
    EXPECT_EQ(blend, f.blend);
    // Each output pointer may be null, so a caller can ask for the blend function alone.
    EXPECT_EQ(kit::Gfx_PixelOps(f.masks, nullptr, nullptr, &blend, 128), 1);
    EXPECT_EQ(blend, f.half) << "alpha 128 picks the half mix";
    EXPECT_EQ(kit::Gfx_PixelOps(f.masks, nullptr, nullptr, nullptr, 0), 1);
  }
  PixelBlendFn blend = nullptr;
  // Null masks are accepted too and count as an unknown format, which means 444.
  kit::Gfx_PixelOps(nullptr, nullptr, nullptr, &blend, 3);
  EXPECT_EQ(blend, kit::Pixel444_Blend);
}

struct ValueCase {
  const char* what;
  uint32_t got;
  uint32_t expected;
};

TEST(PixelOps, ValueExamples) {
  // For 0x00804020, red 0x20 gives 4, green 0x40 gives 16 and blue 0x80 gives 16, packed as
  // 0x2210. Blending white over black at alpha 64 uses 16/64, so 31 becomes 7 and 63 becomes 15,
  // packed as 0x39E7. Converting back to a COLORREF leaves the lost low bits zero, so white
  // returns as F8 or FC per channel. At alpha 255 the 565 blend returns its first pixel, while 555
  // and 444 stop one step short when mixing upwards.
  const ValueCase cases[] = {
      {"565 from white", kit::Pixel565_FromRgb(0x00FFFFFF), 0xFFFF},
      {"565 to white", kit::Pixel565_ToRgb(0xFFFF), 0x00F8FCF8},
      {"565 from red", kit::Pixel565_FromRgb(0x000000FF), 0xF800},
      {"565 from blue", kit::Pixel565_FromRgb(0x00FF0000), 0x001F},
      {"565 from 0x00804020", kit::Pixel565_FromRgb(0x00804020), 0x2210},
      {"565 blend 64", kit::Pixel565_Blend(0xFFFF, 0x0000, 64), 0x39E7},
      {"565 blend 254", kit::Pixel565_Blend(0xFFFF, 0x0000, 254), 0xF7DE},
      {"565 blend 0", kit::Pixel565_Blend(0x1234, 0xABCD, 0), 0xABCD},
      {"565 blend 255", kit::Pixel565_Blend(0x1234, 0xABCD, 255), 0x1234},
      {"565 half", kit::Pixel565_Half(0xF800, 0x001F, 0), 0x780F},
      {"555 from white", kit::Pixel555_FromRgb(0x00FFFFFF), 0x7FFF},
      {"555 to white", kit::Pixel555_ToRgb(0x7FFF), 0x00F8F8F8},
      {"555 blend 255 up", kit::Pixel555_Blend(0x7FFF, 0x0000, 255), 0x7BDE},
      {"555 blend 255 down", kit::Pixel555_Blend(0x0000, 0x7FFF, 255), 0x0000},
      {"555 blend 0", kit::Pixel555_Blend(0x7FFF, 0x1234, 0), 0x1234},
      {"555 half", kit::Pixel555_Half(0x7C00, 0x001F, 0), 0x3C0F},
      {"444 from white", kit::Pixel444_FromRgb(0x00FFFFFF), 0x0FFF},
      {"444 to white", kit::Pixel444_ToRgb(0x0FFF), 0x00F0F0F0},
      {"444 from red", kit::Pixel444_FromRgb(0x000000FF), 0x0F00},
      {"444 blend 255", kit::Pixel444_Blend(0x0FFF, 0x0000, 255), 0x0EEE},
      {"444 half", kit::Pixel444_Half(0x0F00, 0x000F, 0), 0x0707},
      {"alpha above 255 counts as 255", kit::Pixel565_Blend(0x1234, 0xABCD, 1000), 0x1234},
      {"negative alpha counts as 0", kit::Pixel555_Blend(0x7FFF, 0x1234, -5), 0x1234},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

struct Channel {
  int shift, bits;
};

// Rounds towards minus infinity, where C++ division rounds towards zero: -961 / 32 gives -30, but
// this gives -31. The divisor must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The per-channel formula: channel = q + floor((p - q) * k / scale).
uint16_t ChannelBlend(uint16_t p, uint16_t q, const Channel (&ch)[3], int k, int scale) {
  int out = 0;
  for (const auto& c : ch) {
    int mask = (1 << c.bits) - 1;
    int pc = (p >> c.shift) & mask, qc = (q >> c.shift) & mask;
    // With k between 0 and scale the result lies between qc and pc, so it never carries into the
    // neighbouring channel.
    out |= (qc + FloorDiv((pc - qc) * k, scale)) << c.shift;
  }
  return static_cast<uint16_t>(out);
}

// Compares each packed blend with the formula worked one channel at a time, for alphas 0 to 255.
// The direction of rounding matters: a packed blend that truncated towards zero would differ
// wherever p's channel is below q's.
TEST(PixelOps, PackedBlendEqualsThePerChannelFormulaForAllAlphas) {
  const Channel c565[3] = {{11, 5}, {5, 6}, {0, 5}};
  const Channel c555[3] = {{10, 5}, {5, 5}, {0, 5}};
  const Channel c444[3] = {{8, 4}, {4, 4}, {0, 4}};
  // The fixed seed gives the same pairs in each run, so a failure can be repeated.
  std::mt19937 rng(3);
  // Extreme pairs come first; 0xF81F against 0x07E0 makes red and blue move the opposite way to
  // green, which is where borrows between packed channels would show.
  std::vector<std::pair<uint16_t, uint16_t>> pairs = {
      {0xFFFF, 0x0000}, {0x0000, 0xFFFF}, {0xF81F, 0x07E0}, {0x07E0, 0xF81F}, {0x7FFF, 0}, {0, 0x7FFF}};
  for (int i = 0; i < 1500; ++i) pairs.emplace_back(rng(), rng());
  for (int alpha = 0; alpha < 256; ++alpha) {
    for (auto [p, q] : pairs) {
      // Drops the bits that a narrower format does not use, since the per-channel formula leaves
      // them zero.
      uint16_t p555 = p & 0x7FFF, q555 = q & 0x7FFF, p444 = p & 0x0FFF, q444 = q & 0x0FFF;
      // The 565 blend returns its inputs exactly at both ends. Without that case, alpha 255 would
      // become 255 >> 2 = 63 and mix only 63/64 of p.
      uint16_t want565 = alpha == 0     ? q
                         : alpha == 255 ? p
                                        : ChannelBlend(p, q, c565, alpha >> 2, 64);
      ASSERT_EQ(kit::Pixel565_Blend(p, q, alpha), want565) << alpha << " " << p << " " << q;
      // 555 has no such special case: alpha 255 becomes 31 of 32.
      ASSERT_EQ(kit::Pixel555_Blend(p555, q555, alpha),
                ChannelBlend(p555, q555, c555, alpha >> 3, 32))
          << alpha << " " << p555 << " " << q555;
      ASSERT_EQ(kit::Pixel444_Blend(p444, q444, alpha),
                ChannelBlend(p444, q444, c444, alpha >> 4, 16))
          << alpha << " " << p444 << " " << q444;
    }
  }
}

TEST(DrawSurface, CreateDib565IsATopDownRgb565Section) {
  void* bits = nullptr;
  HBITMAP b = kit::Gfx_CreateDib565(5, 3, &bits);
  ASSERT_NE(b, nullptr);
  DIBSECTION ds;
  ASSERT_EQ(GetObject(b, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  EXPECT_EQ(ds.dsBm.bmWidth, 5);
  EXPECT_EQ(ds.dsBm.bmHeight, 3);
  // Five pixels take 10 bytes, and DIB rows are rounded up to a multiple of 4, giving 12.
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 16);
  // A negative biHeight is what marks a top-down DIB, although bmHeight reads as positive 3.
  EXPECT_EQ(ds.dsBmih.biHeight, -3);
  EXPECT_EQ(ds.dsBmih.biCompression, BI_BITFIELDS);
  EXPECT_EQ(ds.dsBitfields[0], 0xF800u);
  EXPECT_EQ(ds.dsBitfields[1], 0x07E0u);
  EXPECT_EQ(ds.dsBitfields[2], 0x001Fu);
  // Row 0 is the top row: a pixel set there is the first word.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  SetPixel(dc, 0, 0, RGB(255, 255, 255));
  EXPECT_EQ(static_cast<uint16_t*>(bits)[0], 0xFFFF);
  // The bitmap has to be selected out before it is deleted, because GDI does not delete a bitmap
  // that a DC still holds.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b);

  // Refused are zero and negative sides, and a size whose byte count would overflow 32 bits.
  const std::pair<int32_t, int32_t> refused[] = {{0, 3}, {3, 0}, {-4, 3}, {3, -4}, {INT32_MAX, INT32_MAX}};
  for (auto [w, h] : refused) {
    // Puts a non-null value in bits first, so the null check below shows that the failed call
    // cleared it.
    bits = &bits;
    EXPECT_EQ(kit::Gfx_CreateDib565(w, h, &bits), nullptr) << w << "x" << h;
    EXPECT_EQ(bits, nullptr);
  }
}

// Whole words are written where they fit: every start alignment and count
// fills exactly its values.
TEST(DrawSurface, Fill16SetsExactlyTheValuesAsked) {
  // Eight starts, two bytes apart, cover each position of a 16-bit word within 16 bytes; the
  // counts fall on and beside multiples of 4 and 16.
  for (size_t start = 0; start < 8; ++start) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{15},
                         size_t{16}, size_t{17}, size_t{33}, size_t{100}}) {
      // Eight extra words after the filled part, and the ones before start, keep 0x1111 and reveal
      // a write past either end.
      std::vector<uint16_t> words(start + count + 8, 0x1111);
      kit::Gfx_Fill16(words.data() + start, count, 0xBEEF);
      for (size_t i = 0; i < words.size(); ++i) {
        const bool inside = i >= start && i < start + count;
        EXPECT_EQ(words[i], inside ? 0xBEEF : 0x1111) << start << " " << count << " " << i;
      }
    }
  }
}

TEST(DrawSurface, ClearSetsPixelsDepthsAndIds) {
  Surface565 s(3, 2, true);  // rows of 4 entries
  kit::Gfx_ClearSurface(s.get(), -30000, 0x0000FF);
  for (int y = 0; y < 2; ++y) {
    // x runs to 3 on a surface 3 pixels wide, because clearing fills whole rows with their
    // padding.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(s.At(x, y), 0xF800) << x << "," << y;
  }
  for (int16_t d : s.depth()) EXPECT_EQ(d, -30000);
  ASSERT_EQ(s.ids().size(), 16u);
  // Each entry gets its column and then its row, padding included: entry 6 is column 2 of row 1,
  // so ids 12 and 13 are 2 and 1.
  const int16_t ids[16] = {0, 0, 1, 0, 2, 0, 3, 0, 0, 1, 1, 1, 2, 1, 3, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(s.ids()[i], ids[i]) << i;

  Surface565 plain(3, 2);
  kit::Gfx_ClearSurface(plain.get(), 5, 0xFFFFFF);
  EXPECT_EQ(plain.At(2, 1), 0xFFFF) << "only pixels without side buffers";
  kit::Gfx_ClearSurface(nullptr, 0, 0);
}

TEST(DrawSurface, FillRectClampsFillsAndFrames) {
  const COLORREF red = 0x0000FF, blue = 0xFF0000;
  {
    Surface565 s(4, 4);
    // Both corners are inclusive, so x from 1 to 1 is one column wide. The second call is one row
    // high, and it draws nothing either.
    kit::Gfx_FillRect(s.get(), &red, nullptr, 1, 1, 1, 3, 2);
    kit::Gfx_FillRect(s.get(), &red, nullptr, 1, 2, 3, 2, 2);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) EXPECT_EQ(s.At(x, y), 0) << "a one-pixel-wide rectangle is not drawn";
    }
  }
  {
    Surface565 s(4, 4);
    // Row -5 is clamped to 0 and column 100 to 3, leaving columns 2 and 3 of rows 0 and 1. An
    // alpha of 2 gives a fully opaque fill.
    kit::Gfx_FillRect(s.get(), &red, nullptr, 2, -5, 100, 1, 2);
    EXPECT_EQ(s.At(1, 0), 0);
    EXPECT_EQ(s.At(2, 0), 0xF800);
    EXPECT_EQ(s.At(3, 1), 0xF800) << "stops at the last column";
    EXPECT_EQ(s.At(3, 2), 0);
  }
  {
    Surface565 s(5, 5);
    kit::Gfx_FillRect(s.get(), nullptr, &blue, 0, 0, 4, 4, 2);
    EXPECT_EQ(s.At(0, 0), 0x001F);
    EXPECT_EQ(s.At(4, 2), 0x001F);
    EXPECT_EQ(s.At(2, 4), 0x001F);
    EXPECT_EQ(s.At(2, 2), 0) << "a frame alone leaves the inside";
    EXPECT_EQ(s.At(1, 1), 0);
    // Draws inside the earlier frame: the border of columns and rows 1 to 3 takes the frame
    // colour, and only pixel (2, 2) gets the mixed fill.
    kit::Gfx_FillRect(s.get(), &red, &blue, 1, 1, 3, 3, 128);
    EXPECT_EQ(s.At(2, 2), kit::Pixel565_Half(0, 0xF800, 0)) << "half mix of beneath and fill";
    EXPECT_EQ(s.At(1, 2), 0x001F) << "the frame is opaque";
  }
  {
    Surface565 s(3, 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 3; ++x) s.At(x, y) = 0xFFFF;
    }
    // Alpha weighs what lies beneath, not the fill. White under red at 64 keeps 16/64 of the
    // difference, so green falls from 63 to 15 and blue from 31 to 7, which is 0xF9E7.
    kit::Gfx_FillRect(s.get(), &red, nullptr, 0, 0, 2, 2, 0);
    EXPECT_EQ(s.At(1, 1), kit::Pixel565_Blend(0xFFFF, 0xF800, 64))
        << "alpha 0 is 64, kept of beneath";
    kit::Gfx_FillRect(s.get(), &red, nullptr, 0, 0, 2, 2, 200);
    // The second fill mixes with the result of the first: at 200 it keeps 50/64, so green goes
    // from 15 to 11 and blue from 7 to 5.
    EXPECT_EQ(s.At(1, 1),
              kit::Pixel565_Blend(kit::Pixel565_Blend(0xFFFF, 0xF800, 64), 0xF800, 200));
  }
}

TEST(DrawSurface, NothingIsWrittenOutsideTheSurface) {
  const COLORREF white = 0xFFFFFF;
  Surface565 s(3, 3);  // rows of 4 words: the fourth is padding
  // Marks the padding words, since FillRect must stop at the visible width, unlike ClearSurface,
  // which fills whole rows.
  for (int y = 0; y < 3; ++y) s.At(3, y) = 0x5A5A;
  const int32_t far = INT32_MAX, near = INT32_MIN;
  struct Rect {
    int32_t x0, y0, x1, y1;
  };
  // Covers the extreme integers, where computing a width would overflow, then rectangles wholly
  // outside each side, and reversed corners.
  const Rect rects[] = {{near, near, far, far}, {-10, -10, -1, -1}, {3, 0, 10, 2},
                        {0, 3, 2, 10}, {far, far, near, near}, {2, 2, 1, 1}};
  for (const auto& r : rects) {
    kit::Gfx_FillRect(s.get(), &white, &white, r.x0, r.y0, r.x1, r.y1, 2);
    kit::Gfx_FillRect(s.get(), &white, nullptr, r.x0, r.y0, r.x1, r.y1, 77);
  }
  for (int y = 0; y < 3; ++y) EXPECT_EQ(s.At(3, y), 0x5A5A) << "row padding " << y;
  EXPECT_EQ(s.At(2, 2), 0xFFFF) << "the whole surface was covered";

  // Descriptions of other depths or inconsistent rows are left alone.
  DrawSurface bad = *s.get();
  // bad is a copy that shares the bits of s, so a clear that wrongly went ahead would turn s
  // black, and the checks at the end would see it.
  bad.section.dsBm.bmBitsPixel = 8;
  kit::Gfx_FillRect(&bad, &white, &white, 0, 0, 2, 2, 2);
  kit::Gfx_ClearSurface(&bad, 0, 0);
  bad = *s.get();
  // Two bytes cannot hold a row of three 16-bit pixels.
  bad.section.dsBm.bmWidthBytes = 2;
  kit::Gfx_FillRect(&bad, &white, &white, 0, 0, 2, 2, 2);
  kit::Gfx_ClearSurface(&bad, 0, 0);
  bad = *s.get();
  bad.section.dsBm.bmHeight = -3;
  kit::Gfx_ClearSurface(&bad, 0, 0);
  kit::Gfx_FillRect(nullptr, &white, &white, 0, 0, 2, 2, 2);
  EXPECT_EQ(s.At(0, 0), 0xFFFF);
  EXPECT_EQ(s.At(3, 0), 0x5A5A);
}

TEST(DrawSurface, FillRectBitmapNeedsASixteenBitSection) {
  const COLORREF green = 0x00FF00;
  void* bits = nullptr;
  HBITMAP b = kit::Gfx_CreateDib565(4, 4, &bits);
  kit::Gfx_FillRectBitmap(b, &green, nullptr, 0, 0, 3, 3);
  // Word 5 is column 1 of row 1, since rows four pixels wide need no padding.
  EXPECT_EQ(static_cast<uint16_t*>(bits)[5], 0x07E0) << "opaque fill";
  kit::Gfx_FillRectBitmap(nullptr, &green, nullptr, 0, 0, 3, 3);

  // A 24-bit section and the pixel-less stock bitmap of a memory DC are left alone.
  struct {
    BITMAPINFOHEADER h;
  } info{};
  // A top-down 4 by 4 bitmap with 24 bits per pixel has rows of 12 bytes, so the loop below covers
  // all 48.
  info.h = BITMAPINFOHEADER{40, 4, -4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits24 = nullptr;
  HBITMAP b24 = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info),
                                 DIB_RGB_COLORS, &bits24, nullptr, 0);
  ASSERT_NE(b24, nullptr);
  kit::Gfx_FillRectBitmap(b24, &green, &green, 0, 0, 3, 3);
  for (int i = 0; i < 48; ++i) EXPECT_EQ(static_cast<uint8_t*>(bits24)[i], 0) << i;
  HDC dc = CreateCompatibleDC(nullptr);
  kit::Gfx_FillRectBitmap(static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP)), &green, &green, 0,
                          0, 3, 3);
  // The stock bitmap belongs to GDI, so only the DC and the two created sections are deleted.
  DeleteDC(dc);
  DeleteObject(b24);
  DeleteObject(b);
}

}  // namespace
