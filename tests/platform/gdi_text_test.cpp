// GDI text against FreeType itself: logical fonts, extents, drawn pixels,
// turned text, bold faces, fallback characters, DrawTextW layout and
// registered font files.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win_text.h"
#include "tests/platform/gdi_test_util.h"
#include "tests/support/test_support.h"

namespace {

// The tests read these installed files directly, so the expected numbers come from the same
// outlines that GDI text is meant to use. The last one supplies the Chinese characters that the
// first lacks.
const char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kSansBold[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char kSerif[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const char kHei[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// One face opened straight with FreeType at a pixel size.
class Reference {
 public:
  // A missing file is reported as a failed expectation and leaves face_ null. The constructor and
  // destructor allow for that; the measuring methods need a face.
  Reference(const char* path, int pixels) {
    EXPECT_EQ(FT_Init_FreeType(&lib_), 0);
    EXPECT_EQ(FT_New_Face(lib_, path, 0, &face_), 0) << path;
    if (face_) FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels));
  }
  ~Reference() {
    if (face_) FT_Done_Face(face_);
    FT_Done_FreeType(lib_);
  }
  // FreeType measures in 64ths of a pixel; adding 32 before the shift rounds to the nearest pixel.
  // An advance of 600, or 9.375 pixels, becomes 632 >> 6 = 9.
  int Advance(char16_t c) const {
    FT_Load_Char(face_, c, FT_LOAD_DEFAULT);
    return static_cast<int>((face_->glyph->metrics.horiAdvance + 32) >> 6);
  }
  // Adds up advances that are already rounded, without kerning, so the sum is what a line takes
  // when its pen moves by whole pixels.
  int Width(const std::u16string& s) const {
    int w = 0;
    for (char16_t c : s) w += Advance(c);
    return w;
  }
  // Rounded up, so no part of the ascent is cut: 950 / 64 is about 14.8 and gives 15. Height does
  // the same for the descender, which FreeType stores as a negative number and which is therefore
  // negated first.
  int Ascent() const { return static_cast<int>((face_->size->metrics.ascender + 63) >> 6); }
  int Height() const {
    return Ascent() + static_cast<int>((-face_->size->metrics.descender + 63) >> 6);
  }
  FT_Face face() const { return face_; }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
};

// A negative height asks for an em of that many pixels, a positive one for a cell height.
// Escapement is in tenths of a degree, so 900 is a quarter turn. The name must be shorter than
// lfFaceName, as the terminator is whatever zero the cleared structure has left after it.
HFONT MakeFont(LONG height, const char16_t* face = u"", LONG weight = FW_NORMAL, LONG escapement = 0) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfEscapement = escapement;
  std::u16string name(face);
  std::copy(name.begin(), name.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

// A 32-bit surface, black, with a font selected and white text on a
// transparent background.
struct Canvas {
  // Takes over the font: callers pass MakeFont's result directly and never delete it.
  explicit Canvas(HFONT font, int width = 240, int height = -80)
      : s(gditest::Dib(width, height, 32)), w(width), h(height < 0 ? -height : height) {
    old = SelectObject(s.dc(), font);
    SetTextColor(s.dc(), RGB(255, 255, 255));
    SetBkMode(s.dc(), TRANSPARENT);
  }
  // SelectObject hands back the canvas's font as it leaves the DC, and that is what gets deleted.
  // The member s, and with it the DC, is destroyed after this body.
  ~Canvas() { DeleteObject(SelectObject(s.dc(), old)); }
  // With white text on black the lowest byte is the coverage of the pixel. It is the blue channel,
  // so a pure red background reads as 0.
  uint32_t Level(int x, int y) const { return s.Raw(x, y) & 0xFF; }
  // The box around every pixel that is not black; empty: left > right.
  RECT Ink() const {
    // Right and bottom are the last inked pixels themselves, not one past them as in other RECTs.
    // The extreme starting values give way to the first inked pixel.
    RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (!Level(x, y)) continue;
        r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x),
                 std::max<LONG>(r.bottom, y)};
      }
    }
    return r;
  }
  gditest::Surface s;
  int w, h;
  HGDIOBJ old;
};

TEST(GdiText, FontsAreGdiObjectsAndTheTextColourIsTheDcs) {
  HFONT font = MakeFont(-20, u"DejaVu Sans", FW_BOLD, 450);
  ASSERT_NE(font, nullptr);
  LOGFONTW back{};
  // 92 bytes is five 4-byte numbers, eight single bytes and a name of 32 two-byte characters: 20 +
  // 8 + 64.
  EXPECT_EQ(GetObject(font, 0, nullptr), 92);
  EXPECT_EQ(GetObject(font, sizeof back, &back), 92);
  EXPECT_EQ(back.lfHeight, -20);
  EXPECT_EQ(back.lfEscapement, 450);
  EXPECT_EQ(std::u16string(back.lfFaceName), u"DejaVu Sans");
  EXPECT_EQ(GetObject(font, 10, &back), 0) << "too small";
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);

  gditest::Surface s(gditest::Rgb565(8, -8));
  HGDIOBJ stock = GetCurrentObject(s.dc(), OBJ_FONT);
  EXPECT_EQ(stock, GetStockObject(SYSTEM_FONT));
  EXPECT_NE(GetStockObject(DEFAULT_GUI_FONT), nullptr);
  EXPECT_EQ(SelectObject(s.dc(), font), stock);
  EXPECT_EQ(GetCurrentObject(s.dc(), OBJ_FONT), font);
  // The stock font goes back in before the deletion, so font is no longer selected when it is
  // deleted.
  EXPECT_EQ(SelectObject(s.dc(), stock), font);
  EXPECT_TRUE(DeleteObject(font));

  EXPECT_EQ(GetTextColor(s.dc()), 0u);
  // The top byte is dropped: 0xFF123456 is read back as 0x123456.
  EXPECT_EQ(SetTextColor(s.dc(), 0xFF123456), 0u);
  EXPECT_EQ(GetTextColor(s.dc()), 0x123456u);
  EXPECT_EQ(SetTextColor(nullptr, 1), CLR_INVALID);
  EXPECT_EQ(GetTextColor(nullptr), CLR_INVALID);
}

TEST(GdiText, ExtentsAreFreeTypesAdvancesAndLineHeight) {
  const std::u16string text = u"Wayfarer 42";
  for (int pixels : {9, 16, 23}) {
    Reference ref(kSans, pixels);
    Canvas c(MakeFont(-pixels));
    SIZE size{};
    int fit = -1;
    int dx[16] = {};
    // The limit is exactly the width of the first four letters, so fit must be 4: a width equal to
    // the limit still fits. The array dx holds running sums, which makes its last used entry equal
    // to the whole width.
    ASSERT_TRUE(GetTextExtentExPointW(c.s.dc(), text.c_str(), static_cast<int>(text.size()),
                                      ref.Width(u"Wayf"), &fit, dx, &size));
    EXPECT_EQ(size.cx, ref.Width(text)) << pixels;
    EXPECT_EQ(size.cy, ref.Height()) << pixels;
    EXPECT_EQ(fit, 4);
    EXPECT_EQ(dx[0], ref.Advance(u'W'));
    EXPECT_EQ(dx[text.size() - 1], size.cx);
  }
  Canvas c(MakeFont(-16));
  SIZE size{};
  // Here -1 is refused as a length, unlike in DrawTextW below, where it means text up to its
  // terminator.
  EXPECT_FALSE(GetTextExtentExPointW(c.s.dc(), u"a", -1, 0, nullptr, nullptr, &size));
  EXPECT_FALSE(GetTextExtentExPointW(nullptr, u"a", 1, 0, nullptr, nullptr, &size));
}

TEST(GdiText, HeightsSelectTheEmOrTheCell) {
  Reference ref(kSans, 16);
  const std::u16string text = u"Height";
  // em is the pixel size the height should lead to. A cell of 19 pixels holds an em of 16, height
  // 0 gives the same default, and huge values are held to 1024. INT32_MIN stands for the trap of
  // negating a height that has no positive counterpart.
  struct Case {
    LONG height;
    int em;
  } cases[] = {{-16, 16}, {0, 16}, {19, 16}, {INT32_MIN, 1024}, {-5000, 1024}, {INT32_MAX, 1024}};
  for (const Case& k : cases) {
    Reference want(kSans, k.em);
    Canvas c(MakeFont(k.height));
    SIZE size{};
    ASSERT_TRUE(GetTextExtentExPointW(c.s.dc(), text.c_str(), 6, 0, nullptr, nullptr, &size));
    EXPECT_EQ(size.cx, want.Width(text)) << k.height;
  }
}

TEST(GdiText, DrawnPixelsAreFreeTypesCoverage) {
  const int pixels = 20, x0 = 7, y0 = 5;
  Reference ref(kSans, pixels);
  Canvas c(MakeFont(-pixels));
  const std::u16string text = u"Hg&y";
  ASSERT_TRUE(ExtTextOutW(c.s.dc(), x0, y0, 0, nullptr, text.c_str(), 4, nullptr));
  // The expected picture is built from FreeType's own coverage bytes, starting from black like the
  // canvas.
  std::vector<int> want(static_cast<size_t>(c.w * c.h), 0);
  int pen = x0;
  for (char16_t ch : text) {
    ASSERT_EQ(FT_Load_Char(ref.face(), ch, FT_LOAD_RENDER), 0);
    FT_GlyphSlot g = ref.face()->glyph;
    for (unsigned r = 0; r < g->bitmap.rows; ++r) {
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        int x = pen + g->bitmap_left + static_cast<int>(col);
        // y0 is the top of the text cell, so the baseline is one ascent below it. bitmap_top
        // counts upwards from the baseline, hence the subtraction.
        int y = y0 + ref.Ascent() - g->bitmap_top + static_cast<int>(r);
        int v = g->bitmap.buffer[r * static_cast<unsigned>(g->bitmap.pitch) + col];
        int& cell = want[static_cast<size_t>(y * c.w + x)];
        // On black this gives the coverage itself: v = 128 yields (32640 + 127) / 255 = 128. The
        // second term counts where the boxes of neighbouring glyphs overlap.
        cell = (255 * v + cell * (255 - v) + 127) / 255;  // white over what is there
      }
    }
    pen += static_cast<int>((g->metrics.horiAdvance + 32) >> 6);
  }
  // Keeps the comparison from passing on two blank pictures.
  EXPECT_GT(std::count_if(want.begin(), want.end(), [](int v) { return v > 0; }), 100);
  int differ = 0;
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) differ += static_cast<int>(c.Level(x, y)) != want[static_cast<size_t>(y * c.w + x)];
  }
  EXPECT_EQ(differ, 0);
}

// A pixel of a 16-bit RGB565 surface with text of `colour` over it at
// coverage v: each channel widened to 8 bits, mixed with the text's by v
// (rounded, /255) and cut back to its width.
uint32_t Mix565(uint32_t p, COLORREF colour, int v) {
  const int keep = 255 - v;
  const int r = (GetRValue(colour) * v + static_cast<int>((p >> 11) << 3) * keep + 127) / 255;
  const int g = (GetGValue(colour) * v + static_cast<int>(((p >> 5) & 0x3F) << 2) * keep + 127) / 255;
  const int b = (GetBValue(colour) * v + static_cast<int>((p & 0x1F) << 3) * keep + 127) / 255;
  return static_cast<uint32_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

TEST(GdiText, TextOverRgb565PixelsMixesEachPixelByFreeTypesCoverage) {
  // Glyph rows from one pixel to several dozen wide, cut at each edge of
  // the surface, over pixels of every kind, in colours with channels at
  // either end and between.
  struct Case {
    const char* what;
    int pixels, x0, y0;
    COLORREF colour;
  };
  const Case cases[] = {
      {"tiny letters", 7, 5, 4, RGB(255, 255, 255)},
      {"small letters", 11, 3, 10, RGB(17, 130, 201)},
      {"map names", 15, 9, 6, RGB(0, 0, 0)},
      {"large letters", 31, 2, 3, RGB(250, 5, 128)},
      {"letters wider than three blocks", 64, 1, 0, RGB(90, 255, 33)},
      {"cut at the left and the top", 20, -7, -9, RGB(200, 200, 10)},
      {"cut at the right and the bottom", 24, 150, 40, RGB(33, 66, 99)},
  };
  const int w = 180, h = 60;
  const std::u16string text = u"Hg&y Wim";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Reference ref(kSans, k.pixels);
    gditest::Surface s(gditest::Rgb565(w, -h));
    // Every pixel different from its neighbours: all channel values occur.
    uint32_t seed = 12345;
    std::vector<uint32_t> want(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t p = (seed >> 8) & 0xFFFF;
        s.SetRaw(x, y, p);
        // The same value goes to the surface and to the expected picture, so pixels without ink
        // must come back bit for bit.
        want[static_cast<size_t>(y * w + x)] = p;
      }
    }
    HGDIOBJ old = SelectObject(s.dc(), MakeFont(-k.pixels));
    SetTextColor(s.dc(), k.colour);
    SetBkMode(s.dc(), TRANSPARENT);
    ASSERT_TRUE(ExtTextOutW(s.dc(), k.x0, k.y0, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr));
    // Selecting the old font returns the one made above, which is deleted here before the surface
    // goes.
    DeleteObject(SelectObject(s.dc(), old));
    int pen = k.x0, inked = 0;
    for (char16_t ch : text) {
      ASSERT_EQ(FT_Load_Char(ref.face(), ch, FT_LOAD_RENDER), 0);
      FT_GlyphSlot g = ref.face()->glyph;
      for (unsigned r = 0; r < g->bitmap.rows; ++r) {
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
          const int x = pen + g->bitmap_left + static_cast<int>(col);
          const int y = k.y0 + ref.Ascent() - g->bitmap_top + static_cast<int>(r);
          // The reference clips by leaving out pixels outside the surface, while the pen still
          // moves on by the full advance, so letters after a cut one keep their places.
          if (x < 0 || x >= w || y < 0 || y >= h) continue;
          const int v = g->bitmap.buffer[r * static_cast<unsigned>(g->bitmap.pitch) + col];
          uint32_t& cell = want[static_cast<size_t>(y * w + x)];
          cell = Mix565(cell, k.colour, v);
          inked += v > 0 ? 1 : 0;
        }
      }
      pen += static_cast<int>((g->metrics.horiAdvance + 32) >> 6);
    }
    // Makes sure that the cases cut at the edges still leave visible letters to compare.
    EXPECT_GT(inked, 20);
    int differ = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) differ += s.Raw(x, y) != want[static_cast<size_t>(y * w + x)] ? 1 : 0;
    }
    EXPECT_EQ(differ, 0);
  }
}

TEST(GdiText, EscapementTurnsTheLineCounterClockwiseAboutItsOrigin) {
  const int pixels = 18;
  Reference ref(kSans, pixels);
  const std::u16string text = u"Northbound";
  const int length = ref.Width(text);
  Canvas flat(MakeFont(-pixels), 240, -240);
  ASSERT_TRUE(ExtTextOutW(flat.s.dc(), 20, 120, 0, nullptr, text.c_str(), 10, nullptr));
  RECT f = flat.Ink();
  // The origin is near the bottom of the canvas because the turned line grows upwards from it.
  Canvas up(MakeFont(-pixels, u"", FW_NORMAL, 900), 240, -240);
  ASSERT_TRUE(ExtTextOutW(up.s.dc(), 20, 220, 0, nullptr, text.c_str(), 10, nullptr));
  RECT u = up.Ink();
  // A quarter turn: the line runs up from the origin, its top to the left.
  EXPECT_NEAR(u.bottom - u.top, f.right - f.left, 2);
  EXPECT_NEAR(u.right - u.left, f.bottom - f.top, 2);
  EXPECT_LE(u.bottom, 220);
  EXPECT_GE(u.top, 220 - length - 1);
  // The origin is the top left corner of the unturned cell. After the turn the cell's top faces
  // left, so the ink lies to the right of x = 20 and within one line height.
  EXPECT_GE(u.left, 20);
  EXPECT_LE(u.right, 20 + ref.Height());
}

TEST(GdiText, BoldTakesTheFamilysBoldFace) {
  Reference bold(kSansBold, 20), regular(kSans, 20);
  const std::u16string text = u"Boulevard";
  // If both faces were equally wide here, the width could not tell which of them was used.
  ASSERT_NE(bold.Width(text), regular.Width(text));
  Canvas c(MakeFont(-20, u"dejavu sans", FW_BOLD));
  SIZE size{};
  ASSERT_TRUE(GetTextExtentExPointW(c.s.dc(), text.c_str(), 9, 0, nullptr, nullptr, &size));
  EXPECT_EQ(size.cx, bold.Width(text));
  Reference hei(kHei, 20);
  // The regular face gives the file's own advances; the bold request for the same family must come
  // out wider although it has no bold file to turn to.
  Canvas heiBold(MakeFont(-20, u"WenQuanYi Micro Hei", FW_BOLD));
  Canvas heiRegular(MakeFont(-20, u"WenQuanYi Micro Hei"));
  SIZE a{}, b{};
  GetTextExtentExPointW(heiBold.s.dc(), text.c_str(), 9, 0, nullptr, nullptr, &a);
  GetTextExtentExPointW(heiRegular.s.dc(), text.c_str(), 9, 0, nullptr, nullptr, &b);
  EXPECT_EQ(b.cx, hei.Width(text));
  EXPECT_GT(a.cx, b.cx) << "a family without a bold face is emboldened";
}

TEST(GdiText, CharactersTheFaceLacksComeFromTheSystemsOtherFonts) {
  Reference hei(kHei, 24);
  // No face name is given, so the default sans face is used, and the expected width comes from the
  // other font file.
  Canvas c(MakeFont(-24));
  const std::u16string text = u"\u4E2D\u5317";
  SIZE size{};
  ASSERT_TRUE(GetTextExtentExPointW(c.s.dc(), text.c_str(), 2, 0, nullptr, nullptr, &size));
  EXPECT_EQ(size.cx, hei.Width(text));
  ASSERT_TRUE(ExtTextOutW(c.s.dc(), 4, 4, 0, nullptr, text.c_str(), 2, nullptr));
  RECT ink = c.Ink();
  // The first character's square spans x = 4 to 28. Ink that starts inside it and ends beyond it
  // must belong to both characters.
  EXPECT_LT(ink.left, 4 + 24);
  EXPECT_GT(ink.right, 4 + 24) << "both characters have ink";
}

TEST(GdiText, DrawTextPlacesLinesByItsFlags) {
  Reference ref(kSans, 16);
  const std::u16string word = u"Exit";
  const int w = ref.Width(word), lh = ref.Height();
  const RECT box{20, 10, 220, 70};
  // Where the text should land, worked out by hand from the box, which is 200 wide and 60 high.
  struct Case {
    UINT format;
    int left, top;  // of the text's cell
  } cases[] = {
      {DT_SINGLELINE, 20, 10},
      {DT_SINGLELINE | DT_CENTER | DT_VCENTER, 20 + (200 - w) / 2, 10 + (60 - lh) / 2},
      {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 220 - w, 70 - lh},
  };
  for (const Case& k : cases) {
    Canvas c(MakeFont(-16));
    RECT r = box;
    int result = DrawTextW(c.s.dc(), word.c_str(), -1, &r, k.format);
    Canvas alone(MakeFont(-16));
    // The same word drawn at the expected corner by ExtTextOutW serves as the reference, so its
    // ink edges need no numbers of their own.
    ExtTextOutW(alone.s.dc(), k.left, k.top, 0, nullptr, word.c_str(), 4, nullptr);
    RECT got = c.Ink(), want = alone.Ink();
    EXPECT_EQ(got.left, want.left) << k.format;
    EXPECT_EQ(got.top, want.top) << k.format;
    EXPECT_EQ(got.bottom, want.bottom) << k.format;
    // For centred or bottom text the result runs from the top of the box to the bottom of the
    // line; with DT_BOTTOM that is the full 60. Otherwise it is the line height.
    EXPECT_EQ(result, (k.format & (DT_VCENTER | DT_BOTTOM)) ? k.top + lh - 10 : lh);
  }
}

TEST(GdiText, DrawTextBreaksLinesClipsAndMeasures) {
  Reference ref(kSans, 16);
  const int lh = ref.Height();
  Canvas c(MakeFont(-16), 240, -120);
  RECT calc{5, 5, 0, 0};
  // DT_CALCRECT measures and sets the rectangle's far edges, keeping its top left corner. The pair
  // \r\n counts as one break, so there are two lines, and the longer one sets the width.
  EXPECT_EQ(DrawTextW(c.s.dc(), u"ab\r\nlonger line", -1, &calc, DT_CALCRECT), 2 * lh);
  EXPECT_EQ(calc.right, 5 + ref.Width(u"longer line"));
  EXPECT_EQ(calc.bottom, 5 + 2 * lh);

  // One pixel more than three words need, too little for the fourth, which moves to a second line.
  // The space at the break is not counted in the width.
  RECT narrow{0, 0, ref.Width(u"one two three") + 1, 0};
  EXPECT_EQ(DrawTextW(c.s.dc(), u"one two three four", -1, &narrow, DT_WORDBREAK | DT_CALCRECT), 2 * lh);
  EXPECT_EQ(narrow.right, ref.Width(u"one two three"));
  RECT unbroken{0, 0, 10, 0};
  EXPECT_EQ(DrawTextW(c.s.dc(), u"one two", -1, &unbroken, DT_CALCRECT), lh) << "without DT_WORDBREAK";

  RECT prefixed{0, 0, 0, 0};
  // A doubled & stands for one and a single & vanishes as a prefix, so the measured text is R&D x.
  // With DT_NOPREFIX both characters count.
  DrawTextW(c.s.dc(), u"R&&D &x", -1, &prefixed, DT_CALCRECT);
  EXPECT_EQ(prefixed.right, ref.Width(u"R&D x"));
  RECT plain{0, 0, 0, 0};
  DrawTextW(c.s.dc(), u"R&&D", -1, &plain, DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(plain.right, ref.Width(u"R&&D"));

  RECT clip{10, 10, 30, 30};
  DrawTextW(c.s.dc(), u"WWWWWW", -1, &clip, DT_SINGLELINE);
  RECT ink = c.Ink();
  // Right and bottom of the clip are exclusive, so 29 is the last pixel that may have ink. The
  // measuring calls before this one draw nothing, so the canvas was still black.
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 29);
  EXPECT_LE(ink.bottom, 29);
  Canvas free(MakeFont(-16), 240, -120);
  // The same text without clipping has to run past 29, which shows that the limits above came from
  // the clip and not from short text.
  DrawTextW(free.s.dc(), u"WWWWWW", -1, &clip, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(free.Ink().right, 29);
}

TEST(GdiText, BackgroundsAndClippingOfExtTextOut) {
  Reference ref(kSans, 16);
  Canvas c(MakeFont(-16), 100, -40);
  SetBkMode(c.s.dc(), OPAQUE);
  SetBkColor(c.s.dc(), RGB(255, 0, 0));
  ASSERT_TRUE(ExtTextOutW(c.s.dc(), 10, 10, 0, nullptr, u"ii", 2, nullptr));
  const int w = ref.Width(u"ii");
  // Testing just the red bits works for background and white ink alike, since both have red at
  // full.
  EXPECT_EQ(c.s.Raw(10, 10) & 0xFF0000, 0xFF0000u) << "the cell is filled";
  EXPECT_EQ(c.s.Raw(10 + w - 1, 10 + ref.Height() - 1) & 0xFF0000, 0xFF0000u);
  // One pixel beyond the cell on either side is still black: the fill covers the text's advance
  // width and no more.
  EXPECT_EQ(c.s.Raw(10 + w, 10), 0u);
  EXPECT_EQ(c.s.Raw(9, 10), 0u);

  Canvas clipped(MakeFont(-16), 100, -40);
  RECT r{0, 0, 20, 40};
  SetBkColor(clipped.s.dc(), RGB(255, 0, 0));
  // Nothing is asked about the lettering's own place: the fill must cover the given rectangle and
  // stop at column 20. Ink ignores the red fill, so the limit of 19 below is about the letters.
  ASSERT_TRUE(ExtTextOutW(clipped.s.dc(), 5, 5, ETO_OPAQUE | ETO_CLIPPED, &r, u"WWWW", 4, nullptr));
  EXPECT_EQ(clipped.s.Raw(0, 39), 0xFF0000u) << "the rectangle is filled";
  EXPECT_EQ(clipped.s.Raw(20, 39), 0u);
  RECT ink = clipped.Ink();
  EXPECT_LE(ink.right, 19);
  // These replace the font's advances: the third letter starts at 30 + 30 = 60, where its natural
  // place would be much further left.
  int spacing[3] = {30, 30, 30};
  Canvas spaced(MakeFont(-16), 100, -40);
  ASSERT_TRUE(ExtTextOutW(spaced.s.dc(), 0, 0, 0, nullptr, u"lll", 3, spacing));
  EXPECT_GE(spaced.Ink().right, 60);
  EXPECT_FALSE(ExtTextOutW(nullptr, 0, 0, 0, nullptr, u"a", 1, nullptr));
}

TEST(GdiText, RegisteredFontFilesServeTheirFaceNames) {
  test::DeviceRoot root;
  // The file written as Serif.tt under the device root is the one that the path \Serif.tt names in
  // the calls below.
  test::WriteHostFile(root.Host("Serif.tt"), test::ReadHostFile(kSerif));
  Reference serif(kSerif, 20), sans(kSans, 20);
  const std::u16string text = u"Avenue";
  ASSERT_NE(serif.Width(text), sans.Width(text));
  // Makes a new font on each call. No file here carries the name it asks for, so the answer shows
  // the default face.
  auto width = [&] {
    Canvas c(MakeFont(-20, u"Roavel Test Serif"));
    SIZE size{};
    GetTextExtentExPointW(c.s.dc(), text.c_str(), 6, 0, nullptr, nullptr, &size);
    return size.cx;
  };
  EXPECT_EQ(width(), sans.Width(text)) << "an unknown face name takes the default face";
  EXPECT_EQ(AddFontResourceW(u"\\nothing.tt"), 0);
  ASSERT_EQ(AddFontResourceW(u"\\serif.TT"), 1) << "found without regard to case";
  // A second registration of the same file, under another spelling of its name. Registrations are
  // counted, so two removals succeed below and the third fails.
  ASSERT_EQ(AddFontResourceW(u"\\Serif.tt"), 1);
  Canvas c(MakeFont(-20, u"dejavu serif"));
  SIZE size{};
  GetTextExtentExPointW(c.s.dc(), text.c_str(), 6, 0, nullptr, nullptr, &size);
  EXPECT_EQ(size.cx, serif.Width(text));
  EXPECT_TRUE(RemoveFontResourceW(u"\\Serif.tt"));
  EXPECT_TRUE(RemoveFontResourceW(u"\\Serif.tt"));
  EXPECT_FALSE(RemoveFontResourceW(u"\\Serif.tt"));
  // The font was made and selected while the serif file was registered. It measures as sans now,
  // so the face is not fixed for good when the font is created.
  GetTextExtentExPointW(c.s.dc(), text.c_str(), 6, 0, nullptr, nullptr, &size);
  EXPECT_EQ(size.cx, sans.Width(text)) << "the face went with its file";
}

// What an enumeration saw: face names, character sets, types.
struct Seen {
  std::vector<std::u16string> faces;
  std::vector<int> charSets;
  std::vector<LONG> weights;
  std::vector<DWORD> types;
  int stopAfter = 1000;
};

// data carries the address of a Seen. Returning 0 ends the enumeration and 1 lets it go on; the
// count is compared after adding, so stopAfter = 1 records one face and stops.
int Collect(const LOGFONTW* log, const TEXTMETRICW* metrics, DWORD type, LPARAM data) {
  auto* seen = reinterpret_cast<Seen*>(data);
  seen->faces.emplace_back(log->lfFaceName);
  seen->charSets.push_back(log->lfCharSet);
  seen->weights.push_back(log->lfWeight);
  seen->types.push_back(type);
  EXPECT_EQ(metrics->tmHeight, metrics->tmAscent + metrics->tmDescent);
  EXPECT_EQ(log->lfHeight, metrics->tmHeight);
  return static_cast<int>(seen->faces.size()) < seen->stopAfter ? 1 : 0;
}

TEST(GdiText, FontFamiliesAreEnumeratedTheLatestRegisteredFirst) {
  test::DeviceRoot root;
  test::WriteHostFile(root.Host("Serif.tt"), test::ReadHostFile(kSerif));
  test::WriteHostFile(root.Host("map.tt"), test::ReadHostFile(kHei));
  Canvas c(MakeFont(-16));
  HDC dc = c.s.dc();
  // The enumeration returns the last callback's answer: 0 when the callback stopped it, else 1,
  // also when no face matched and the callback never ran.
  auto families = [&](const WCHAR* family = nullptr, int stopAfter = 1000) {
    Seen seen;
    seen.stopAfter = stopAfter;
    const int answer = EnumFontFamiliesW(dc, family, Collect, reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(answer, seen.faces.size() == static_cast<size_t>(stopAfter) ? 0 : 1);
    return seen;
  };
  // The system's fonts alone: DejaVu Sans (once, though two weights are
  // installed) and WenQuanYi's Chinese face.
  Seen system = families();
  ASSERT_FALSE(system.faces.empty());
  EXPECT_EQ(system.faces[0], u"DejaVu Sans");
  EXPECT_EQ(std::count(system.faces.begin(), system.faces.end(), u"DejaVu Sans"), 1);
  EXPECT_EQ(system.charSets[0], ANSI_CHARSET);
  EXPECT_EQ(system.types[0], TRUETYPE_FONTTYPE);

  struct Case {
    const char* name;
    const WCHAR* add;     // registered before the enumeration
    const WCHAR* remove;  // taken back before it
    std::u16string first;
    int charSet;
  };
  // The cases build on one another and must stay in this order. The serif file is registered once
  // by the first and again by the third, so the first removal leaves one registration and the
  // second leaves none, with the map font still in place.
  const Case cases[] = {
      {"a registered serif comes first", u"\\Serif.tt", nullptr, u"DejaVu Serif", ANSI_CHARSET},
      {"the Chinese map font registered after it", u"\\map.tt", nullptr, u"WenQuanYi Micro Hei", GB2312_CHARSET},
      {"the serif registered again is the latest", u"\\Serif.tt", nullptr, u"DejaVu Serif", ANSI_CHARSET},
      {"one registration of it taken back keeps it", nullptr, u"\\Serif.tt", u"DejaVu Serif", ANSI_CHARSET},
      {"the last one taken back lets the map font lead", nullptr, u"\\Serif.tt", u"WenQuanYi Micro Hei",
       GB2312_CHARSET},
  };
  for (const Case& k : cases) {
    if (k.add) { ASSERT_GT(AddFontResourceW(k.add), 0) << k.name; }
    if (k.remove) { ASSERT_TRUE(RemoveFontResourceW(k.remove)) << k.name; }
    // One face is enough here, as the cases are about which family leads.
    Seen seen = families(nullptr, 1);
    ASSERT_EQ(seen.faces.size(), 1u) << k.name << ": the first callback's 0 ends it";
    EXPECT_EQ(seen.faces[0], k.first) << k.name;
    EXPECT_EQ(seen.charSets[0], k.charSet) << k.name;
  }
  // A named family: its faces, named without regard to case; a logical
  // font with the reported name draws with that face.
  Seen sans = families(u"dejavu SANS");
  ASSERT_EQ(sans.faces.size(), 2u);
  // The sum, 400 + 700, accepts the regular and the bold face in either order.
  EXPECT_EQ(sans.weights[0] + sans.weights[1], FW_NORMAL + FW_BOLD);
  EXPECT_TRUE(families(u"No Such Face").faces.empty());
  // The map font is still registered and therefore comes first, so the reported name must lead to
  // the Chinese font's file.
  Seen first = families(nullptr, 1);
  Canvas hei(MakeFont(-20, first.faces[0].c_str()));
  Reference reference(kHei, 20);
  SIZE size{};
  GetTextExtentExPointW(hei.s.dc(), u"Avenue", 6, 0, nullptr, nullptr, &size);
  EXPECT_EQ(size.cx, reference.Width(u"Avenue"));
  // Takes back the one registration the table left behind, so that later tests do not find the map
  // font in the lead.
  EXPECT_TRUE(RemoveFontResourceW(u"\\map.tt"));
  // No DC or no callback: nothing.
  EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, Collect, 0), 0);
  EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, nullptr, 0), 0);
}

// What a glyph watcher was handed.
struct WatchedRun {
  std::string path;
  long faceIndex;
  int pixels;
  double angle;
  COLORREF colour;
  std::vector<unsigned> glyphs;
  std::vector<double> x, y;
};

// context is the pointer given together with this function to Platform_SetGlyphSink, here the
// test's vector of runs. The three arrays of a run have count entries each.
void Watch(void* context, const PlatformGlyphRun* run) {
  auto* runs = static_cast<std::vector<WatchedRun>*>(context);
  runs->push_back({run->fontPath, run->faceIndex, run->pixels, run->angle, run->colour,
                   std::vector<unsigned>(run->glyphs, run->glyphs + run->count),
                   std::vector<double>(run->x, run->x + run->count), std::vector<double>(run->y, run->y + run->count)});
}

TEST(GdiText, AWatcherIsHandedEachLinesGlyphsInRunsOfOneFaceFile) {
  const int pixels = 18, x0 = 20, y0 = 30;
  Reference sans(kSans, pixels), hei(kHei, pixels);
  Canvas c(MakeFont(-pixels));
  SetTextColor(c.s.dc(), RGB(10, 20, 30));
  std::vector<WatchedRun> runs;
  // The sink is set for a single drawing call. Its context is a local vector, which is why the
  // sink is cleared again while that vector is alive.
  Platform_SetGlyphSink(Watch, &runs);
  ASSERT_TRUE(ExtTextOutW(c.s.dc(), x0, y0, 0, nullptr, u"Ab\u4E2D", 3, nullptr));
  Platform_SetGlyphSink(nullptr, nullptr);
  ASSERT_TRUE(ExtTextOutW(c.s.dc(), x0, y0, 0, nullptr, u"Ab", 2, nullptr));
  ASSERT_EQ(runs.size(), 2u) << "the Latin letters from the default face, the Chinese one from its fallback; "
                                "nothing once the watcher is gone";
  // Run positions are on the baseline, not at the top of the cell where ExtTextOutW was told to
  // start.
  const double baseline = y0 + sans.Ascent();
  EXPECT_EQ(runs[0].path, kSans);
  EXPECT_EQ(runs[0].faceIndex, 0);
  EXPECT_EQ(runs[0].pixels, pixels);
  EXPECT_EQ(runs[0].angle, 0.0);
  EXPECT_EQ(runs[0].colour, RGB(10, 20, 30));
  // The run carries glyph numbers of its own font file, not characters, so the expected ones are
  // looked up in the same file.
  EXPECT_EQ(runs[0].glyphs, (std::vector<unsigned>{FT_Get_Char_Index(sans.face(), u'A'),
                                                   FT_Get_Char_Index(sans.face(), u'b')}));
  EXPECT_EQ(runs[0].x, (std::vector<double>{x0, static_cast<double>(x0 + sans.Advance(u'A'))}));
  EXPECT_EQ(runs[0].y, (std::vector<double>{baseline, baseline}));
  EXPECT_EQ(runs[1].path, kHei);
  EXPECT_EQ(runs[1].glyphs, std::vector<unsigned>{FT_Get_Char_Index(hei.face(), u'\u4E2D')});
  // The fallback run goes on where the pen stood after the two Latin letters; its x does not start
  // over.
  EXPECT_EQ(runs[1].x, std::vector<double>{static_cast<double>(x0 + sans.Width(u"Ab"))});
}

TEST(GdiText, TextDrawnAgainFromTheKeptGlyphsHasTheSamePixels) {
  const std::u16string text = u"Carrer \u4E2D Ab";
  const auto n = static_cast<UINT>(text.size());
  // The text runs level and then at 30 degrees. One Chinese character is included so that the
  // fallback face is drawn twice as well.
  for (LONG escapement : {0, 300}) {
    Canvas first(MakeFont(-17, u"", FW_NORMAL, escapement), 240, -120);
    // A second font with the same description on a canvas of its own, so the second drawing starts
    // from black as the first did.
    Canvas again(MakeFont(-17, u"", FW_NORMAL, escapement), 240, -120);
    ASSERT_TRUE(ExtTextOutW(first.s.dc(), 30, 60, 0, nullptr, text.c_str(), n, nullptr));
    ASSERT_TRUE(ExtTextOutW(again.s.dc(), 30, 60, 0, nullptr, text.c_str(), n, nullptr));
    int differ = 0, ink = 0;
    for (int y = 0; y < first.h; ++y) {
      for (int x = 0; x < first.w; ++x) {
        differ += first.Level(x, y) != again.Level(x, y) ? 1 : 0;
        ink += first.Level(x, y) != 0 ? 1 : 0;
      }
    }
    // Two blank canvases would also be equal, so a minimum of ink is required first.
    EXPECT_GT(ink, 100) << escapement;
    EXPECT_EQ(differ, 0) << escapement;
  }
}

}  // namespace
