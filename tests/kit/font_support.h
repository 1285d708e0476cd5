// Shared set-up of the text tests: Debian's fonts installed under the device
// root as the map font and its fallback, 16-bit sections to draw into, and a
// reference drawing made with FreeType itself (FT_Load_Char with
// FT_LOAD_RENDER) at the pen positions the font engine's rules give,
// blended in RGB565 with the drawing formula.
#pragma once

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/draw_surface.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace fonttest {

inline const char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// This is a font collection; Face opens index 0 of it.
inline const char kHei[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// "\<name>" is DejaVu Sans and "\<name>a" WenQuanYi Micro Hei.
inline void InstallFonts(const test::DeviceRoot& root, const std::string& name = "map.ft") {
  test::WriteHostFile(root.Host(name), test::ReadHostFile(kSans));
  test::WriteHostFile(root.Host(name + "a"), test::ReadHostFile(kHei));
}

// A top-down RGB565 DIB section in its own memory DC.
class Section {
 public:
  // The object keeps a copy of the DIBSECTION, which holds the pixel pointer and row size that
  // Font_DrawText is given through ds().
  Section(int width, int height) : w_(width), h_(height) {
    bitmap_ = kit::Gfx_CreateDib565(width, height, &bits_);
    dc_ = CreateCompatibleDC(nullptr);
    SelectObject(dc_, bitmap_);
    GetObject(bitmap_, sizeof ds_, &ds_);
  }
  ~Section() {
    // The DC goes first because GDI does not delete a bitmap that is still selected into a DC.
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  // A copy would delete the same DC and bitmap twice.
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
  const DIBSECTION* ds() const { return &ds_; }
  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return w_; }
  int height() const { return h_; }
  // DIB rows are padded to four bytes, so this can exceed the width: 3 pixels take 6 bytes, padded
  // to 8, which gives 4.
  int rowLength() const { return ds_.dsBm.bmWidthBytes / 2; }
  uint16_t* bits() const { return static_cast<uint16_t*>(bits_); }
  // There is no range check, so callers must clip first, as Reference::Put does.
  uint16_t& At(int x, int y) const { return bits()[static_cast<size_t>(y) * rowLength() + x]; }
  // The padding is filled too, since Pixels and CountNot include it.
  void Fill(uint16_t v) const { std::fill_n(bits(), static_cast<size_t>(rowLength()) * h_, v); }
  std::vector<uint16_t> Pixels() const {
    return std::vector<uint16_t>(bits(), bits() + static_cast<size_t>(rowLength()) * h_);
  }
  int CountNot(uint16_t v) const {
    std::vector<uint16_t> p = Pixels();
    return static_cast<int>(std::count_if(p.begin(), p.end(), [v](uint16_t x) { return x != v; }));
  }

 private:
  int w_, h_;
  HBITMAP bitmap_ = nullptr;
  void* bits_ = nullptr;
  HDC dc_ = nullptr;
  DIBSECTION ds_{};
};

// One face opened straight with FreeType at a size and rotation.
class Face {
 public:
  Face(const char* path, int pixels, double angle) {
    EXPECT_EQ(FT_Init_FreeType(&lib_), 0);
    if (FT_New_Face(lib_, path, 0, &face_) != 0) {
      ADD_FAILURE() << path;
      face_ = nullptr;
      return;
    }
    FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(pixels), static_cast<FT_UInt>(pixels));
    // The matrix is in 16.16 fixed point, where 65536 is 1.0, in the order xx, xy, yx, yy. Angle 0
    // gives the identity. Truncation matters: other rounding could shift edge pixels and break an
    // exact comparison.
    FT_Matrix m{static_cast<FT_Fixed>(std::trunc(std::cos(angle) * 65536.0)),
                static_cast<FT_Fixed>(std::trunc(-std::sin(angle) * 65536.0)),
                static_cast<FT_Fixed>(std::trunc(std::sin(angle) * 65536.0)),
                static_cast<FT_Fixed>(std::trunc(std::cos(angle) * 65536.0))};
    FT_Set_Transform(face_, &m, nullptr);
  }
  ~Face() {
    // The face belongs to the library and has to be released before it.
    if (face_) FT_Done_Face(face_);
    FT_Done_FreeType(lib_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  FT_Face f() const { return face_; }
  // Index 0 is the missing-glyph box. Without this check FT_Load_Char would render that box and
  // the fallback would not be tried.
  bool Has(char16_t c) const { return face_ && FT_Get_Char_Index(face_, c) != 0; }
  // Renders the character; false when the face lacks it.
  bool Render(char16_t c) const { return Has(c) && FT_Load_Char(face_, c, FT_LOAD_RENDER) == 0; }
  FT_GlyphSlot slot() const { return face_->glyph; }
  int Ppem() const { return face_->size->metrics.y_ppem; }
  // Gives the distance from the line's top to the glyph's first row, less the amount by which the
  // widest advance exceeds the em. With ascender 16, bearing 12, advance 18 and em 16, t is 4, d
  // is 2 and the result is 2. A t of at most d stays as it is.
  int Top(FT_Pos bearingY) const {
    const FT_Size_Metrics& m = face_->size->metrics;
    int t = static_cast<int>((m.ascender >> 6) - (bearingY >> 6));
    int d = static_cast<int>((m.max_advance >> 6) - m.y_ppem);
    return t > d ? t - d : t;
  }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
};

// p over q with weight a: 255 gives p; otherwise each 565 field moves from
// q towards p by (a >> 2) / 64, rounding down.
inline uint16_t Blend565(uint16_t p, uint16_t q, int a) {
  if (a == 255) return p;
  auto field = [&](int shift, int mask) {
    int pv = (p >> shift) & mask, qv = (q >> shift) & mask;
    int d = (pv - qv) * (a >> 2);
    int step = d >= 0 ? d / 64 : -((-d + 63) / 64);
    return (qv + step) << shift;
  };
  return static_cast<uint16_t>(field(11, 31) | field(5, 63) | field(0, 31));
}

// A COLORREF keeps red in its lowest byte, while RGB565 has red at the top.
inline uint16_t To565(COLORREF c) {
  return static_cast<uint16_t>(((c & 0xFF) >> 3) << 11 | ((c >> 8 & 0xFF) >> 2) << 5 | (c >> 16 & 0xFF) >> 3);
}

// The engine's layout of a text, made with FreeType directly.
class Reference {
 public:
  // Without a fallback the main font is opened a second time to give the member a valid face, and
  // hasFallback_ keeps it from being used.
  Reference(const char* main, const char* fallback, int pixels, double angle = 0)
      : main_(main, pixels, angle), fallback_(fallback ? fallback : main, pixels, angle),
        hasFallback_(fallback != nullptr) {}

  int64_t Measure(const std::u16string& text) const {
    int64_t width = 0;
    for (char16_t c : text) width += MeasureOne(c);
    return width;
  }
  int Height() const { return static_cast<int>(main_.f()->size->metrics.height >> 6); }

  // Draws as Font_DrawText would into a section filled beforehand.
  void Draw(const std::u16string& text, const RECT& r, UINT flags, COLORREF colour,
            const Section& s) const {
    const int64_t width = int64_t{r.right} - r.left;
    int64_t a = 0;
    // The bits 1, 2 and 4 must agree with kFontCentre, kFontRight and kFontMiddle. For text 200
    // wide in a width of 80, centring gives 0 and right alignment -120.
    if (flags & 1) a = std::max<int64_t>((width - Measure(text)) / 2, 0);
    else if (flags & 2) a = width - Measure(text);
    // A rectangle 64 high with a 24-pixel font gives (64 - 24 + 1) / 2 = 20.
    const int64_t v = (flags & 4) ? (int64_t{r.bottom} - r.top - main_.Ppem() + 1) / 2 : 0;
    // All four edges are inclusive, hence the - 1 on the section's size.
    Clip clip{std::max<int64_t>(r.left, 0), std::max<int64_t>(r.top, 0),
              std::min<int64_t>(r.right, s.width() - 1), std::min<int64_t>(r.bottom, s.height() - 1)};
    const uint16_t pixel = To565(colour);
    for (char16_t c : text) {
      if (c == 32) {
        a += main_.Ppem() / 2;
        continue;
      }
      if (main_.Render(c)) {
        FT_GlyphSlot g = main_.slot();
        int64_t bearing = g->metrics.horiBearingX >> 6;
        if (g->bitmap.width > 0 && g->bitmap.rows > 0) {
          Put(g->bitmap, r.left + a + bearing, r.top + v + main_.Top(g->metrics.horiBearingY), clip, pixel, s);
          a += bearing + g->bitmap.width;
          continue;
        }
        // A main-font glyph without ink moves the pen by its bearing, and the fallback is still
        // tried.
        a += bearing + g->bitmap.width;
      }
      if (hasFallback_ && fallback_.Render(c)) {
        FT_GlyphSlot g = fallback_.slot();
        if (g->bitmap.width == 0 || g->bitmap.rows == 0) continue;
        // Unlike a main-font glyph, this one is placed at the pen without its bearing, which is
        // added to the pen afterwards.
        Put(g->bitmap, r.left + a, r.top + v + fallback_.Top(g->metrics.horiBearingY), clip, pixel, s);
        a += (g->metrics.horiBearingX >> 6) + g->bitmap.width;
      }
    }
  }

 private:
  struct Clip {
    int64_t left, top, right, bottom;
  };

  // Follows the same choice of font as Draw, but takes the main font's width from its metrics. At
  // least 64 units, one whole pixel, are needed there; less ink sends the character to the
  // fallback, whose width comes from the rendered bitmap.
  int64_t MeasureOne(char16_t c) const {
    if (c == 32) return main_.Ppem() / 2;
    if (main_.Has(c) && FT_Load_Char(main_.f(), c, FT_LOAD_DEFAULT) == 0 &&
        main_.slot()->metrics.width >= 64) {
      const FT_Glyph_Metrics& m = main_.slot()->metrics;
      return (m.width >> 6) + (m.horiBearingX >> 6);
    }
    if (!hasFallback_ || !fallback_.Render(c)) return 0;
    FT_GlyphSlot g = fallback_.slot();
    if (g->bitmap.width == 0 || g->bitmap.rows == 0) return 0;
    return (g->metrics.horiBearingX >> 6) + g->bitmap.width;
  }

  static void Put(const FT_Bitmap& b, int64_t x, int64_t y, const Clip& clip, uint16_t pixel,
                  const Section& s) {
    // Coordinates stay in 64 bits until they are clipped, so far-off rectangles cannot overflow,
    // and At receives only positions inside the section. Rows are pitch bytes apart, which may be
    // more than the width.
    for (unsigned r = 0; r < b.rows; ++r) {
      for (unsigned c = 0; c < b.width; ++c) {
        int64_t tx = x + c, ty = y + r;
        if (tx < clip.left || tx > clip.right || ty < clip.top || ty > clip.bottom) continue;
        int cover = b.buffer[static_cast<size_t>(r) * static_cast<size_t>(b.pitch) + c];
        uint16_t& out = s.At(static_cast<int>(tx), static_cast<int>(ty));
        if (cover) out = Blend565(pixel, out, cover);
      }
    }
  }

  Face main_;
  Face fallback_;
  bool hasFallback_;
};

}  // namespace fonttest
