// Bitmap-strip fonts written by our BMP and package writers: loading from
// loose files and from a skin package, refusing glyph tables that do not fit
// their strip, and drawing left to right, centred and right to left into a
// 16-bit DIB section and into a window, clipped by the target's edges.
#include "common/strip_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/draw_surface.h"
#include "kit/pkg.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/lib/bmp_writer.h"
#include "tools/lib/pkg_writer.h"

namespace {

// Red is in the lowest byte here, but in the top five bits of the 16-bit values below, so the two
// sets are not interchangeable.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;
constexpr uint16_t kRed565 = 0xF800, kGreen565 = 0x07E0, kBlue565 = 0x001F;
// Differs from white and from the three glyph colours, so a pixel that was not drawn can be told
// from one that was.
constexpr uint16_t kPaper = 0x1234;
constexpr int32_t kStripHeight = 5;

// "A" 4 red columns, "B" 6 green, "C" 8 blue with a white middle column
// pair (left out when drawn).
std::string Strip() {
  tools::BmpPicture p;
  p.width = 18;
  p.height = kStripHeight;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      p.colours.push_back(x < 4 ? kRed : x < 10 ? kGreen : (x == 13 || x == 14) ? kWhite : kBlue);
  return tools::Bmp_WriteRgb(p, 24);
}

// The first line is the number of glyphs; each further one is a character code and the right edge
// of its glyph in the strip. A glyph starts where the one before it ends: 66 covers columns 4 to
// 9, and 67 columns 10 to 17.
const char kWidths[] = "3,\r\n65,4,\r\n66,10,\r\n67,18,\r\n";

// An RGB565 DIB section of paper colour selected into a memory DC.
struct Target {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  uint16_t* bits = nullptr;
  int32_t width, height;
  HGDIOBJ old = nullptr;
  Target(int32_t w, int32_t h) : width(w), height(h) {
    void* p = nullptr;
    bitmap = kit::Gfx_CreateDib565(w, h, &p);
    bits = static_cast<uint16_t*>(p);
    for (int32_t i = 0; i < w * h; ++i) bits[i] = kPaper;
    old = SelectObject(dc, bitmap);
  }
  ~Target() {
    // The old bitmap goes back first, since a bitmap still selected into a DC cannot be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Rows of a DIB section are padded to four bytes, so the step is the width rounded up to an even
  // number of pixels: 30 stays 30, 31 would become 32.
  uint16_t At(int32_t x, int32_t y) const { return bits[y * ((width + 1) / 2 * 2) + x]; }
  // The colours of one row, '.' for paper, r g b for the glyph colours.
  std::string Row(int32_t y) const {
    std::string s;
    for (int32_t x = 0; x < width; ++x) {
      const uint16_t p = At(x, y);
      // A '?' is a colour that is neither paper nor a plain glyph colour, such as strip white that
      // was drawn after all.
      s += p == kRed565 ? 'r' : p == kGreen565 ? 'g' : p == kBlue565 ? 'b' : p == kPaper ? '.' : '?';
    }
    return s;
  }
};

struct Font {
  // Must stay ahead of font: members are initialized in this order, and BmpFont_Create gets the
  // address of cache. The other way round, the null here would overwrite what the call had stored.
  kit::PkgArchive* cache = nullptr;
  BmpFont* font = nullptr;
  explicit Font(const char* name) : font(BmpFont_Create(&cache, name)) {}
  ~Font() {
    // The font is freed before the package it was loaded through is closed. After a refused load
    // font is null, which BmpFont_Free accepts.
    BmpFont_Free(&font);
    kit::Pkg_Close(cache);
  }
};

// The font as loose files "\\Fnt.R" and "\\Fnt.B" of a scratch device root.
struct LooseFont {
  test::DeviceRoot root;
  // Declared after root, because Write needs the finished root and both files must exist before
  // the font is loaded.
  Font font{Write(root)};
  static const char* Write(const test::DeviceRoot& root) {
    test::WriteHostFile(root.Host("Fnt.B"), Strip());
    test::WriteHostFile(root.Host("Fnt.R"), kWidths);
    return "\\Fnt";
  }
};

struct DrawCase {
  const char* what;
  std::u16string text;
  // 0 means the whole text, as does a length beyond its end.
  int32_t length;
  RECT rect;
  uint32_t flags;
  // The summed width of the glyphs placed, in pixels. Skipped glyphs do not count, but clipped
  // ones do: four of 8 pixels give 32 even where the target shows only 12 columns.
  int32_t drawn;
  std::string row;  // row 2 of a 30-pixel-wide target
};

TEST(StripFont, DrawsLeftToRightCentredAndRightToLeft) {
  LooseFont loose;
  Font& f = loose.font;
  ASSERT_NE(f.font, nullptr);
  EXPECT_EQ(f.font->glyphCount, 3);
  EXPECT_EQ(f.font->width, 18);
  EXPECT_EQ(f.font->height, kStripHeight);
  const DrawCase cases[] = {
      {"left to right", u"ABC", 0, {1, 0, 30, 9}, 0, 18, ".rrrrggggggbbb..bbb..........."},
      {"a length within the text", u"ABC", 2, {1, 0, 30, 9}, 0, 10, ".rrrrgggggg..................."},
      {"a length beyond the text is the whole text", u"AB", 99, {0, 0, 30, 9}, 0, 10,
       "rrrrgggggg...................."},
      {"a character without a glyph takes no space", u"AZB", 0, {0, 0, 30, 9}, 0, 10,
       "rrrrgggggg...................."},
      {"centred (flags 37)", u"AB", 0, {0, 0, 30, 9}, 37, 10, "..........rrrrgggggg.........."},
      {"centred when wider stays at the left", u"CCCC", 0, {0, 0, 30, 9}, 37, 24,
       "bbb..bbbbbb..bbbbbb..bbb......"},
      {"right to left (flags 38)", u"AB", 0, {0, 0, 30, 9}, 38, 10, "....................rrrrgggggg"},
      {"a glyph passing the right edge is skipped, a later one fits", u"CBA", 0, {0, 0, 12, 9}, 0,
       12, "bbb..bbbrrrr.................."},
      {"right to left runs past the left edge, clipped by the bitmap", u"CCCC", 0, {0, 0, 12, 9},
       38, 32, ".bbbbbb..bbb.................."},
      {"an empty text", u"", 0, {0, 0, 30, 9}, 0, 0, ".............................."},
  };
  for (const DrawCase& c : cases) {
    Target t(30, 9);
    // "AB" is 10 wide, so in 30 pixels it starts at (30 - 10) / 2 = 10 when centred and at 30 - 10
    // = 20 with flags 38, which move the text to the right edge but keep its order. "CCCC" with
    // flags 38 in 12 pixels starts at 12 - 32 = -20, and only the end of the third glyph and the
    // fourth are seen.
    EXPECT_EQ(BmpFont_Draw(f.font, t.dc, c.text.c_str(), c.length, &c.rect, c.flags), c.drawn)
        << c.what;
    EXPECT_EQ(t.Row(2), c.row) << c.what;  // glyph top (9 - 5) / 2 = 2
    // Rows 1 and 7 lie just outside the glyph's rows 2 to 6, so a glyph placed one row off would
    // show here.
    EXPECT_EQ(t.Row(1), std::string(30, '.')) << c.what;
    EXPECT_EQ(t.Row(7), std::string(30, '.')) << c.what;
  }
  Target t(30, 9);
  const RECT r{0, 0, 30, 9};
  // A missing argument gives -1, which keeps it apart from the 0 of an empty text.
  EXPECT_EQ(BmpFont_Draw(nullptr, t.dc, u"A", 0, &r, 0), -1);
  EXPECT_EQ(BmpFont_Draw(f.font, nullptr, u"A", 0, &r, 0), -1);
  EXPECT_EQ(BmpFont_Draw(f.font, t.dc, nullptr, 0, &r, 0), -1);
  EXPECT_EQ(BmpFont_Draw(f.font, t.dc, u"A", 0, nullptr, 0), -1);
}

TEST(StripFont, GlyphsPartlyOrWhollyOffTheTargetAreClippedByIt) {
  LooseFont loose;
  Font& f = loose.font;
  ASSERT_NE(f.font, nullptr);
  struct Case {
    const char* what;
    // The widest rectangle spans 4000000000 pixels, more than a signed 32-bit difference of its
    // edges can hold.
    RECT rect;
    uint32_t flags;
    // A "C" has 6 blue columns. Three of them on 2 rows give 36. With flags 38 four glyphs start
    // at 30 - 32 = -2, so the first loses 2 blue columns and each row keeps 22, which makes 44.
    int32_t coloured;  // blue pixels that land on the 30 x 9 target
  } cases[] = {
      {"above and left of it", {-100, -100, -50, -50}, 0, 0},
      {"above and left of it, right to left", {-100, -100, -50, -50}, 38, 0},
      {"cut by its top edge: rows 0 and 1 of three glyphs", {0, -3, 30, 2}, 0, 36},
      {"cut by its top and left edges, right to left", {0, -3, 30, 2}, 38, 44},
      {"a rectangle two billion pixels wide", {-2000000000, 0, 2000000000, 9}, 0, 0},
      {"the same right to left", {-2000000000, 0, 2000000000, 9}, 38, 0},
  };
  for (const Case& c : cases) {
    Target t(30, 9);
    // Only the 30-pixel rectangle without flags 38 drops the fourth glyph, as 4 * 8 = 32 passes
    // its right edge. Being off the target does not lower the result.
    const int32_t all = c.flags == 38 || c.rect.right != 30 ? 32 : 24;  // the fourth may not fit
    EXPECT_EQ(BmpFont_Draw(f.font, t.dc, u"CCCC", 0, &c.rect, c.flags), all) << c.what;
    int32_t blue = 0, other = 0;
    for (int32_t y = 0; y < 9; ++y)
      for (char p : t.Row(y)) {
        blue += p == 'b';
        other += p != 'b' && p != '.';
      }
    EXPECT_EQ(blue, c.coloured) << c.what;
    EXPECT_EQ(other, 0) << c.what;
  }
}

TEST(StripFont, DrawsIntoAWindowThroughTheTransparentBlit) {
  LooseFont loose;
  Font& f = loose.font;
  ASSERT_NE(f.font, nullptr);
  ASSERT_TRUE(Platform_SetScreenSize(64, 32));
  test::Window w(RECT{10, 10, 50, 20}, WS_POPUP | WS_VISIBLE);
  HDC dc = GetDC(w.get());
  PatBlt(dc, 0, 0, 40, 10, WHITENESS);
  const RECT r{0, 0, 40, 10};
  EXPECT_EQ(BmpFont_Draw(f.font, dc, u"C", 0, &r, 0), 8);
  ReleaseDC(w.get(), dc);
  LONG stride = 0;
  const uint16_t* screen = Platform_ScreenPixels(&stride);
  // The stride is in bytes and a pixel has two, so half of it is the step from row to row.
  const auto at = [&](int x, int y) { return screen[y * (stride / 2) + x]; };
  // Glyph top (10 - 5) / 2 = 2 inside the window at (10, 10).
  EXPECT_EQ(at(10, 12), kBlue565);
  EXPECT_EQ(at(13, 12), 0xFFFF) << "the strip's white is left out";
  EXPECT_EQ(at(17, 12), kBlue565);
  // The glyph covers columns 10 to 17 of the screen, so 18 is the first one past it and keeps the
  // white fill.
  EXPECT_EQ(at(18, 12), 0xFFFF);
}

TEST(StripFont, LoadsFromASkinPackageAndRefusesTablesThatDoNotFitTheStrip) {
  test::DeviceRoot root;
  struct Case {
    const char* what;
    std::string widths;
    bool strip;
    // The number of glyphs kept, which can be below the count in the first line: a table that says
    // 5 but lists 2 gives 2, and one that breaks off at its second glyph gives 1.
    int32_t glyphs;  // -1: refused
  } cases[] = {
      {"whole", kWidths, true, 3},
      {"fewer lines than the count keeps those present", "5,\r\n65,4,\r\n66,10,\r\n", true, 2},
      {"LF line ends", "2,\n65,4,\n66,10,\n", true, 2},
      {"a line without its second field ends the table", "3,\r\n65,4,\r\n66\r\n67,18,\r\n", true, 1},
      {"a right edge beyond the strip", "1,\r\n65,19,\r\n", true, -1},
      {"a right edge before the one ahead", "2,\r\n65,8,\r\n66,4,\r\n", true, -1},
      {"a code beyond 16 bits", "1,\r\n65536,4,\r\n", true, -1},
      {"a negative right edge", "1,\r\n65,-4,\r\n", true, -1},
      {"no strip image", kWidths, false, -1},
  };
  for (const Case& c : cases) {
    tools::PkgWriter pkg;
    pkg.Add("BtnFnt.R", c.widths);
    if (c.strip) pkg.Add("BtnFnt.B", Strip());
    // The same file is written anew in each pass. The Font of the pass before has already been
    // destroyed and has closed its package by then.
    pkg.Save(root.Host("skin.pkg"));
    Font f("\\skin.pkg,BtnFnt");
    if (c.glyphs < 0) {
      EXPECT_EQ(f.font, nullptr) << c.what;
    } else {
      ASSERT_NE(f.font, nullptr) << c.what;
      EXPECT_EQ(f.font->glyphCount, c.glyphs) << c.what;
      EXPECT_EQ(f.font->self, f.font);
    }
  }
  Font missing("\\skin.pkg,NoSuchFnt");
  EXPECT_EQ(missing.font, nullptr);
  BmpFont* none = nullptr;
  // Both a null font and a null pointer to it count as freed, so cleaning up after a refused load
  // needs no check.
  EXPECT_EQ(BmpFont_Free(&none), 1);
  EXPECT_EQ(BmpFont_Free(nullptr), 1);
}

}  // namespace
