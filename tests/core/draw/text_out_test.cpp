// The engine's text output through the base API: dot fonts first (the
// shell's hook), the TrueType engine as the fallback, right-to-left order
// for code page 1256, texts cut at their buffers, and a picture of Latin,
// Chinese and Arabic labels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/api/engine_setup.h"
#include "core/api/nav_engine.h"
#include "core/base_api.h"
#include "core/draw/text_out.h"
#include "kit/code_page.h"
#include "kit/code_page_file.h"
#include "kit/font_engine.h"
#include "tests/kit/code_page_support.h"
#include "tests/kit/font_support.h"
#include "tools/lib/dot_font_writer.h"

namespace {

using fonttest::Section;
using kit::DotFont;

// Four characters of two bytes each. The tests rely on this when they pass byte counts: 4 bytes
// are the first two characters, and 8 the whole text.
const char kBeijingRoad[] = "\xB1\xB1\xBE\xA9\xCE\xF7\xC2\xB7";  // GBK
// One byte per character, in reading order. The digit at the end gives the text a part that runs
// left to right within right-to-left letters.
const char kKingStreet[] = "\xD4\xC7\xD1\xDA \xC7\xE1\xE3\xE1\xDF 5";  // CP1256

// What the last dot-font hook call was given.
struct HookCall {
  int calls = 0;
  DotFont* font = nullptr;
  const void* bits = nullptr;
  // Only the pointer is kept, to check that the caller's own text arrives and not a copy. The
  // UTF-16 text is copied instead, so it can be compared after the call.
  const char* text = nullptr;
  int32_t byteCount = 0;
  std::u16string wide;
  RECT rect{};
  UINT flags = 0;
  COLORREF colour = 0;
  intptr_t extra = 0;
  int32_t result = 0;  // what the hook answers
};
// Global because the hook is a plain function with no context of its own. SetUp resets it, so the
// call count starts at 0 in each test.
HookCall g_hook;

// Draws nothing and answers g_hook.result. A non-zero answer ends the drawing and becomes the
// caller's return value; 0 declines, and the text goes on to TrueType.
int32_t RecordingHook(DotFont* font, const DIBSECTION* target, const char* text, int32_t byteCount,
                      const WCHAR* wide, const RECT* rect, UINT flags, COLORREF colour,
                      intptr_t extra) {
  ++g_hook.calls;
  g_hook.font = font;
  g_hook.bits = target->dsBm.bmBits;
  g_hook.text = text;
  g_hook.byteCount = byteCount;
  // A null pointer is recorded as a marked text, so that it can be told from an empty string,
  // which is what code page 936 is expected to hand over.
  g_hook.wide = wide ? std::u16string(wide) : u"<null>";
  g_hook.rect = *rect;
  g_hook.flags = flags;
  g_hook.colour = colour;
  g_hook.extra = extra;
  return g_hook.result;
}

// Draws the UTF-16 text with the proportional font's glyphs from the
// rectangle's top-left, as the shell's hook does for "oVER" fonts.
int32_t GlyphHook(DotFont* font, const DIBSECTION* target, const char*, int32_t, const WCHAR* wide,
                  const RECT* rect, UINT, COLORREF colour, intptr_t) {
  auto* bits = static_cast<uint16_t*>(target->dsBm.bmBits);
  // The row length in pixels, at two bytes per pixel. It comes from the byte width because a
  // bitmap's rows may be padded beyond the visible width.
  const int rowLength = target->dsBm.bmWidthBytes / 2;
  const uint16_t pixel = kit::Pixel565_FromRgb(colour);
  int x = rect->left, n = 0;
  for (; wide[n]; ++n) {
    int32_t advance = 0;
    const uint8_t* glyph = nullptr;
    // A character without a glyph takes no room but still counts in the returned n.
    if (!kit::DotFont_GlyphOf(wide[n], font, nullptr, &advance, &glyph)) continue;
    // Rows are padded to whole bytes: an advance of 9 takes 2 bytes per row.
    const int rowBytes = (advance + 7) / 8;
    for (int r = 0; r < font->pixelSize; ++r) {
      for (int c = 0; c < advance; ++c) {
        // The leftmost pixel is the highest bit: column 10 is in byte 1, shifted by 7 - 2 = 5.
        // Nothing is clipped here, so the rectangle's corner and the text's width must keep the
        // glyphs within the bitmap.
        if ((glyph[r * rowBytes + c / 8] >> (7 - c % 8)) & 1) bits[(rect->top + r) * rowLength + x + c] = pixel;
      }
    }
    x += advance;
  }
  // The number of UTF-16 units, so "Exit 12" gives 7. That tells a dot-font drawing from a
  // TrueType one, which returns 1.
  return n;
}

// Fixture that loads the base API, attaches a font engine opened from installed test fonts, and
// starts in code page 936. Tests draw into Sections through the API table or the TextOut functions
// and compare pixels with Expected(), which goes straight to the font engine.
class TextOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_hook = HookCall{};
    // The fonts must be in place before Font_Open below looks for them.
    fonttest::InstallFonts(root_);
    record_ = BaseApi_Load();
    engine_ = record_->engine;
    api_ = record_->api;
    fonts_ = kit::Font_Open("\\map.ft");
    ASSERT_NE(fonts_, nullptr);
    // The engine only borrows the font engine: the fixture opened it and closes it in TearDown.
    engine_->draw->fontEngine = fonts_;
    UseCodePage(936);
  }
  void TearDown() override {
    // Both pointers are cleared before the engine goes down. The font engine is about to be
    // closed, and a dot-font set is a local of the test body that no longer exists at this point.
    engine_->draw->fontEngine = nullptr;
    engine_->draw->dotFonts = nullptr;
    kit::Font_Close(fonts_);
    BaseApi_Exit();
  }
  // Switches the conversion table and the drawing code page together. The first turns bytes into
  // characters and the second decides the text's direction, so changing only one would mix two
  // scripts' rules. 936 loads the writer as it is, while other pages are first filled from iconv.
  void UseCodePage(int32_t codePage) {
    tools::CodePageFileWriter w;
    if (codePage != 936) {
      ASSERT_TRUE(tools::SingleByteCodePageFromIconv("CP" + std::to_string(codePage), &w));
    }
    ASSERT_EQ(cptest::Load(root_, engine_->codePage, w, codePage), codePage);
    engine_->draw->codePage = codePage;
  }
  // Font_DrawText of the UTF-16 text into a fresh section.
  std::vector<uint16_t> Expected(const std::u16string& text, int pixels, RECT rect, UINT flags,
                                 COLORREF colour, int w = 400, int h = 40) {
    // A fresh section for each call, and a rectangle taken by value, so building a reference
    // cannot disturb the caller's picture or rectangle.
    Section s(w, h);
    kit::Font_DrawText(fonts_, pixels, 0, colour, 0, s.ds(), text.c_str(), -1, &rect, flags);
    return s.Pixels();
  }

  test::DeviceRoot root_;
  // The engine and the API table below are taken from this record and are not released separately;
  // BaseApi_Exit ends their use.
  BaseApiRecord* record_ = nullptr;
  MapEngine* engine_ = nullptr;
  const BaseApiTable* api_ = nullptr;
  kit::FontEngine* fonts_ = nullptr;
};

TEST_F(TextOutTest, TheSlotsAndTheEnginesRecord) {
  ASSERT_NE(engine_->textOut, nullptr);
  EXPECT_EQ(engine_->textOut->engine, engine_);
  EXPECT_EQ(api_->TextOut_Stub(engine_, 77), 0);
  EXPECT_EQ(api_->TextOut_Stub(nullptr, 0), 0);
  // Assigning to the declared hook types makes the compiler check the signatures as well as the
  // values.
  TextOutDotFontRunFn code26 = TextOut_DotFontRunHook;
  TextOutDrawWideHookFn code27 = TextOut_DrawWideHook;
  EXPECT_EQ(code26, &TextOut_DotFontRun);
  EXPECT_NE(code27, nullptr);
}

TEST_F(TextOutTest, WithoutADotFontTheTextGoesToTrueType) {
  Section s(400, 40);
  RECT rect{2, 2, 390, 36};
  const UINT flags = kit::kFontCentre | kit::kFontMiddle;
  ASSERT_EQ(api_->TextOut_DrawAnsi(engine_, s.dc(), kBeijingRoad, -1, &rect, flags, 20, RGB(0, 90, 200), 0), 1);
  // Two references: the font engine called directly shows that the text was converted and passed
  // on unchanged, and FreeType's own picture below shows that the font engine itself draws
  // correctly.
  EXPECT_EQ(s.Pixels(), Expected(u"\u5317\u4EAC\u897F\u8DEF", 20, rect, flags, RGB(0, 90, 200)));
  Section ref(400, 40);
  fonttest::Reference(fonttest::kSans, fonttest::kHei, 20)
      .Draw(u"\u5317\u4EAC\u897F\u8DEF", rect, flags, RGB(0, 90, 200), ref);
  EXPECT_EQ(s.Pixels(), ref.Pixels()) << "FreeType's own rendering";

  // Filled with values that are not the answer, so a call that leaves the size alone is noticed.
  SIZE size{9, 9};
  ASSERT_EQ(api_->TextOut_MeasureAnsi(engine_, s.dc(), kBeijingRoad, 4, &size, 20), 1);
  SIZE want{};
  kit::Font_Measure(fonts_, 20, 0, u"\u5317\u4EAC\u897F\u8DEF", -1, &want);
  EXPECT_EQ(size.cx, want.cx) << "the whole text, not the byte count";
  EXPECT_EQ(size.cy, want.cy);
}

TEST_F(TextOutTest, AFixedCellFontOfTheSizeGetsTheTextFirst) {
  kit::DotFontSet set{};
  set.fonts[0].tag = kit::kDotFontFixedTag;
  set.fonts[0].pixelSize = 12;
  set.fonts[0].drawHook = RecordingHook;
  // The engine keeps a pointer to this local set, which must therefore live through all the calls
  // below.
  engine_->draw->dotFonts = &set;
  Section s(400, 40);
  RECT rect{1, 2, 300, 30};
  g_hook.result = 7;
  // The hook's 7 comes back unchanged.
  EXPECT_EQ(api_->TextOut_DrawAnsi(engine_, s.dc(), kBeijingRoad, 6, &rect, 0x125, 12, 0x123456, 99), 7);
  ASSERT_EQ(g_hook.calls, 1);
  EXPECT_EQ(g_hook.font, &set.fonts[0]);
  EXPECT_EQ(g_hook.bits, s.ds()->dsBm.bmBits);
  EXPECT_EQ(g_hook.text, kBeijingRoad);
  EXPECT_EQ(g_hook.byteCount, 6);
  EXPECT_EQ(g_hook.wide, u"") << "code page 936 hands no UTF-16 text";
  EXPECT_EQ(g_hook.rect.right, 300);
  EXPECT_EQ(g_hook.flags, 0x125u) << "other bits are carried";
  EXPECT_EQ(g_hook.colour, 0x123456u);
  EXPECT_EQ(g_hook.extra, 99);
  // The recording hook paints nothing, so an untouched section proves that TrueType did not draw
  // after the hook had accepted.
  EXPECT_EQ(s.CountNot(0), 0);

  EXPECT_EQ(api_->TextOut_DrawAnsi(engine_, s.dc(), kBeijingRoad, -1, &rect, 0, 0, 0xFFFFFF, 0), 0);
  EXPECT_EQ(g_hook.calls, 1) << "size 0 skips the dot fonts (and TrueType draws nothing at it)";

  // Now the hook declines: it is still asked, then TrueType draws and the result is 1. The byte
  // count of 4 holds there as well, giving two characters.
  g_hook.result = 0;
  EXPECT_EQ(api_->TextOut_DrawAnsi(engine_, s.dc(), kBeijingRoad, 4, &rect, 0, 12, 0xFFFFFF, 0), 1);
  EXPECT_EQ(g_hook.calls, 2);
  EXPECT_EQ(s.Pixels(), Expected(u"\u5317\u4EAC", 12, rect, 0, 0xFFFFFF)) << "a hook that declines";

  SIZE size{};
  ASSERT_EQ(api_->TextOut_MeasureAnsi(engine_, s.dc(), kBeijingRoad, 6, &size, 12), 1);
  // Each byte takes half the 12-pixel cell, so 6 bytes measure 6 * 6 + 4 = 40 across, and the
  // height is 12 + 2 = 14. Unlike TrueType measuring, the dot font respects the byte count; -1
  // takes all 8 bytes and gives 52.
  EXPECT_EQ(size.cx, 6 * 6 + 4);
  EXPECT_EQ(size.cy, 14);
  ASSERT_EQ(api_->TextOut_MeasureAnsi(engine_, s.dc(), kBeijingRoad, -1, &size, 12), 1);
  EXPECT_EQ(size.cx, 8 * 6 + 4) << "a negative byte count is the text's length";

  // A new memory DC has no DIB section selected, so there are no pixel bits to hand to a hook.
  HDC bare = CreateCompatibleDC(nullptr);
  EXPECT_EQ(api_->TextOut_DrawAnsi(engine_, bare, kBeijingRoad, -1, &rect, 0, 12, 0, 0), -1)
      << "no DIB section: no hook, and TrueType has nowhere to draw";
  EXPECT_EQ(g_hook.calls, 2);
  DeleteDC(bare);
}

TEST_F(TextOutTest, ProportionalDotFontsDrawFreeTypesOneBitGlyphs) {
  UseCodePage(1252);
  tools::DotGlyphRasterizer glyphs;
  ASSERT_TRUE(glyphs.Open(fonttest::kSans, 14));
  std::string file = tools::BuildOverDotFont(glyphs, 3, {{0x20, 0x7F}});
  std::vector<uint8_t> bytes(file.begin(), file.end());
  kit::DotFontSet set{};
  // The tag carries the same 3 that the font file was built with. The font reads its data in place
  // from bytes, which must stay alive and is altered further down.
  set.fonts[1] = DotFont{kit::kDotFontOverTag + 3,
                         14,
                         GlyphHook,
                         bytes.data(),
                         nullptr,
                         static_cast<uint32_t>(bytes.size()),
                         0};
  engine_->draw->dotFonts = &set;
  Section s(300, 30), want(300, 30);
  RECT rect{3, 4, 290, 28};
  ASSERT_EQ(api_->TextOut_DrawAnsi(engine_, s.dc(), "Exit 12", -1, &rect, 0, 14, RGB(255, 255, 255), 0), 7);

  // Builds the expected picture from FreeType's one-bit glyphs, without the dot-font file or its
  // reader, so an error in either shows up as a difference.
  fonttest::Face face(fonttest::kSans, 14, 0);
  int x = rect.left;
  for (char16_t c : std::u16string(u"Exit 12")) {
    FT_Load_Char(face.f(), c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
    FT_GlyphSlot g = face.f()->glyph;
    // FreeType gives metrics in 1/64 pixel, so the shift by 6 yields whole pixels.
    const int advance = static_cast<int>(g->advance.x >> 6);
    const int baseline = static_cast<int>(face.f()->size->metrics.ascender >> 6);
    for (unsigned r = 0; r < g->bitmap.rows; ++r) {
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        int cx = g->bitmap_left + static_cast<int>(col), cy = baseline - g->bitmap_top + static_cast<int>(r);
        bool on = (g->bitmap.buffer[r * static_cast<unsigned>(g->bitmap.pitch) + col / 8] >> (7 - col % 8)) & 1;
        // Only pixels inside the cell, advance wide and 14 high, are expected, because the dot
        // font stores no more than that. Parts of a glyph that reach outside are lost in both
        // pictures.
        if (on && cx >= 0 && cx < advance && cy >= 0 && cy < 14) want.At(x + cx, rect.top + cy) = 0xFFFF;
      }
    }
    x += advance;
  }
  // Guards the comparison below: two empty pictures would be equal too.
  EXPECT_GT(want.CountNot(0), 40);
  EXPECT_EQ(s.Pixels(), want.Pixels());

  SIZE size{};
  DotFont* font = nullptr;
  WCHAR wide[kDrawText];
  // The font comes back both as the result and through the pointer, together with the converted
  // text, which needs a buffer of kDrawText characters.
  EXPECT_EQ(TextOut_DotFontRunHook(engine_->textOut, 14, "Exit 12", -1, &size, &font, wide), &set.fonts[1]);
  EXPECT_EQ(font, &set.fonts[1]);
  EXPECT_EQ(std::u16string(wide), u"Exit 12");
  // x has moved by the sum of the advances, so the width is that sum plus 4; the height is 14 + 2
  // = 16.
  EXPECT_EQ(size.cx, x - rect.left + 4);
  EXPECT_EQ(size.cy, 16);
  SIZE measured{};
  ASSERT_EQ(api_->TextOut_MeasureAnsi(engine_, s.dc(), "Exit 12", 4, &measured, 14), 1);
  EXPECT_EQ(measured.cy, 16) << "the dot font measures";

  bytes[0] = 'X';  // a broken font goes to TrueType
  Section broken(300, 30);
  // The result is 1 instead of 7. The same font worked a moment ago, so its data is checked again
  // when it is used and not just once.
  ASSERT_EQ(api_->TextOut_DrawAnsi(engine_, broken.dc(), "Exit 12", -1, &rect, 0, 14, RGB(255, 255, 255), 0), 1);
  EXPECT_EQ(broken.Pixels(), Expected(u"Exit 12", 14, rect, 0, RGB(255, 255, 255), 300, 30));
  EXPECT_EQ(TextOut_DotFontRun(engine_->textOut, 14, "Exit", -1, &size, &font, wide), nullptr);
  // The pointer still held the font from the earlier call, so null here means that a failed search
  // clears it.
  EXPECT_EQ(font, nullptr);
}

TEST_F(TextOutTest, ArabicIsShapedAndDrawnRightToLeft) {
  UseCodePage(1256);
  Section s(400, 40);
  RECT rect{0, 0, 399, 39};
  ASSERT_EQ(api_->TextOut_DrawAnsi(engine_, s.dc(), "\xC8\xC8 12", -1, &rect, 0, 18, 0xFFFFFF, 0), 1);
  // The bytes are two letters, a space and 12. The letters are joined into an initial and a final
  // form and swap places, while the space and the digits move to the front as one run that keeps
  // its own order.
  EXPECT_EQ(s.Pixels(), Expected(u" 12\uFE90\uFE91", 18, rect, 0, 0xFFFFFF))
      << "digits keep their reading order";
  Section wide(400, 40);
  // This text is already in joined forms but still in reading order, so only the reordering is
  // left to do, and the picture must be the same.
  EXPECT_EQ(TextOut_DrawWide(engine_->textOut, 18, 0, 0xFFFFFF, 0, wide.dc(), u"\uFE91\uFE90 12", 0, &rect, 0), 1);
  EXPECT_EQ(wide.Pixels(), s.Pixels());

  Section ext(400, 40), direct(400, 40);
  for (const Section* t : {&ext, &direct}) {
    // ExtTextOut takes its colour from the DC, where the default is black and would not show on a
    // black section. Both sections get the same settings, so only the order of the text can
    // differ.
    SetTextColor(t->dc(), RGB(255, 255, 255));
    SetBkMode(t->dc(), TRANSPARENT);
  }
  ASSERT_TRUE(TextOut_ExtTextOutWide(engine_->textOut, ext.dc(), 5, 5, 0, nullptr, u"\uFE91\uFE90 12", 5, nullptr));
  ASSERT_TRUE(ExtTextOutW(direct.dc(), 5, 5, 0, nullptr, u" 12\uFE90\uFE91", 5, nullptr));
  EXPECT_GT(ext.CountNot(0), 0);
  EXPECT_EQ(ext.Pixels(), direct.Pixels());
}

TEST_F(TextOutTest, LongTextsAreCutAtTheirBuffers) {
  const std::string longAnsi(700, 'A');
  std::u16string longWide(700, u'A');
  SIZE size{};
  ASSERT_EQ(api_->TextOut_MeasureAnsi(engine_, nullptr, longAnsi.c_str(), -1, &size, 8), 1);
  SIZE want{};
  // The buffer of kMeasureText characters includes the terminator, which leaves 127 of the 700 to
  // be measured.
  kit::Font_Measure(fonts_, 8, 0, longWide.c_str(), kMeasureText - 1, &want);
  EXPECT_EQ(size.cx, want.cx) << "127 characters measured";

  // Far wider than the text, so the rectangle does not hide where the text was cut.
  RECT rect{0, 0, 100000, 20};
  // Both directions are tried because right-to-left text goes through an extra copy with a limit
  // of its own.
  for (int32_t codePage : {936, 1256}) {
    UseCodePage(codePage);
    Section s(4000, 20);
    ASSERT_EQ(api_->TextOut_DrawAnsi(engine_, s.dc(), longAnsi.c_str(), -1, &rect, 0, 8, 0xFFFFFF, 0), 1);
    EXPECT_EQ(s.Pixels(), Expected(longWide.substr(0, kDrawText - 1), 8, rect, 0, 0xFFFFFF, 4000, 20))
        << codePage;
    Section w(4000, 20);
    ASSERT_EQ(TextOut_DrawWide(engine_->textOut, 8, 0, 0xFFFFFF, 0, w.dc(), longWide.c_str(), 0, &rect, 0), 1);
    // The wide text is compared only where it passes through the right-to-left copy. It is all
    // Latin letters, so the order stays as it was and only the cut can show.
    if (codePage == 1256) {
      EXPECT_EQ(w.Pixels(), s.Pixels()) << "the right-to-left copy is cut too";
    }
  }
  Section ext(2000, 20), direct(2000, 20);
  for (const Section* t : {&ext, &direct}) {
    SetTextColor(t->dc(), RGB(255, 255, 255));
    SetBkMode(t->dc(), TRANSPARENT);
  }
  // The count of 700 is cut to kSystemText - 1, so the picture matches a direct call with that
  // count.
  ASSERT_TRUE(TextOut_ExtTextOutWide(engine_->textOut, ext.dc(), 0, 0, 0, nullptr, longWide.c_str(), 700, nullptr));
  ASSERT_TRUE(ExtTextOutW(direct.dc(), 0, 0, 0, nullptr, longWide.c_str(), kSystemText - 1, nullptr));
  EXPECT_GT(ext.CountNot(0), 0);
  EXPECT_EQ(ext.Pixels(), direct.Pixels());
}

TEST_F(TextOutTest, TheHooksAndANullRecord) {
  Section s(300, 30);
  // The hook below has no parameter for a colour or size: it takes the colour from the DC and
  // draws at 16 pixels.
  SetTextColor(s.dc(), RGB(10, 200, 30));
  RECT rect{0, 0, 299, 29};
  ASSERT_EQ(TextOut_DrawWideHook(engine_->textOut, s.dc(), u"Exit 3", 0, &rect, kit::kFontCentre),
            1);
  EXPECT_EQ(s.Pixels(), Expected(u"Exit 3", 16, rect, kit::kFontCentre, RGB(10, 200, 30), 300, 30))
      << "16 pixels in the text colour";
  HDC bare = CreateCompatibleDC(nullptr);
  EXPECT_EQ(TextOut_DrawWide(engine_->textOut, 16, 0, 0, 0, bare, u"x", 0, &rect, 0), -1);
  DeleteDC(bare);

  Section fallback(300, 30);
  ASSERT_EQ(NavEngine_Current(), engine_);
  // The API slots replace a null engine with the current one, while TextOut_Draw, called directly
  // with a null record further down, does nothing and returns 0.
  ASSERT_EQ(api_->TextOut_DrawAnsi(nullptr, fallback.dc(), "Exit 3", -1, &rect, kit::kFontCentre,
                                   16, RGB(10, 200, 30), 0),
            1);
  EXPECT_EQ(fallback.Pixels(), s.Pixels()) << "slot 11 draws for a null engine with the loaded core's";
  SIZE ofNull{}, ofEngine{};
  EXPECT_EQ(api_->TextOut_MeasureAnsi(nullptr, nullptr, "Exit 3", -1, &ofNull, 16),
            api_->TextOut_MeasureAnsi(engine_, nullptr, "Exit 3", -1, &ofEngine, 16));
  EXPECT_GT(ofNull.cx, 0);
  EXPECT_EQ(ofNull.cx, ofEngine.cx) << "slot 10 measures for a null engine with the loaded core's";
  EXPECT_EQ(TextOut_Draw(nullptr, fallback.dc(), "Exit 3", -1, &rect, 0, 16, 0, 0), 0)
      << "the text output itself has nothing to draw with without a record";
  EXPECT_EQ(fallback.Pixels(), s.Pixels());
  // An empty text, a null text and a byte count of 0 are all answered with 0, not with an error.
  EXPECT_EQ(TextOut_Draw(engine_->textOut, fallback.dc(), "", -1, &rect, 0, 16, 0, 0), 0);
  EXPECT_EQ(TextOut_Draw(engine_->textOut, fallback.dc(), nullptr, -1, &rect, 0, 16, 0, 0), 0);
  EXPECT_EQ(TextOut_Draw(engine_->textOut, fallback.dc(), "abc", 0, &rect, 0, 16, 0, 0), 0);
  EXPECT_EQ(TextOut_DrawWide(nullptr, 16, 0, 0, 0, fallback.dc(), u"x", 0, &rect, 0), 0);

  // Detached from the engine only. The fixture still holds its own pointer, so TearDown closes the
  // font engine as usual.
  engine_->draw->fontEngine = nullptr;
  SIZE size{4, 4};
  EXPECT_EQ(api_->TextOut_MeasureAnsi(engine_, nullptr, "abc", -1, &size, 16), 0) << "no font engine";
  // The size started at 4, so 0 shows that a failed measurement clears the result.
  EXPECT_EQ(size.cx, 0);
  EXPECT_EQ(api_->TextOut_DrawAnsi(engine_, fallback.dc(), "abc", -1, &rect, 0, 16, 0, 0), 0);
}

// Latin, Chinese (from the fallback face) and Arabic labels, each in a box
// of its measured size; saved as a picture in $ROAVEL_PICTURES when set.
TEST_F(TextOutTest, LabelsInThreeScripts) {
  Section s(360, 150);
  const COLORREF paper = RGB(250, 248, 240), frame = RGB(180, 180, 180);
  kit::Gfx_FillRectBitmap(s.bitmap(), &paper, nullptr, 0, 0, 359, 149);
  struct Label {
    int32_t codePage;
    const char* text;
    int top;
    COLORREF colour;
  } labels[] = {
      {936, "Ring Road, Exit 12", 10, RGB(20, 20, 20)},
      {936, kBeijingRoad, 55, RGB(200, 30, 30)},
      {1256, kKingStreet, 100, RGB(20, 60, 200)},
  };
  for (const Label& l : labels) {
    // The code page has to change before measuring and drawing, since the label's bytes mean other
    // characters in another page.
    UseCodePage(l.codePage);
    SIZE size{};
    ASSERT_EQ(api_->TextOut_MeasureAnsi(engine_, s.dc(), l.text, -1, &size, 24), 1) << l.text;
    EXPECT_GT(size.cx, 40);
    EXPECT_GT(size.cy, 20);
    // Eight pixels larger than the measured text both ways, so centred text has about 4 to spare
    // on each side.
    RECT box{20, l.top, 20 + size.cx + 8, l.top + size.cy + 8};
    kit::Gfx_FillRectBitmap(s.bitmap(), nullptr, &frame, box.left - 1, box.top - 1, box.right + 1,
                            box.bottom + 1);
    // The label is also drawn by itself on plain paper. In the shared picture, the frame and the
    // other labels would count as ink outside the box.
    Section alone(360, 150);
    alone.Fill(kit::Pixel565_FromRgb(paper));
    ASSERT_EQ(api_->TextOut_DrawAnsi(engine_, alone.dc(), l.text, -1, &box,
                                     kit::kFontCentre | kit::kFontMiddle, 24, l.colour, 0),
              1);
    ASSERT_EQ(api_->TextOut_DrawAnsi(engine_, s.dc(), l.text, -1, &box,
                                     kit::kFontCentre | kit::kFontMiddle, 24, l.colour, 0),
              1);
    int inside = 0, outside = 0;
    for (int y = 0; y < 150; ++y) {
      for (int x = 0; x < 360; ++x) {
        // Compared with the colour as the 565 section stores it, since converting RGB to 16 bits
        // loses precision.
        if (alone.At(x, y) == kit::Pixel565_FromRgb(paper)) continue;
        bool in = x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
        (in ? inside : outside)++;
      }
    }
    // An empty picture would pass the check for ink outside the box, so some ink inside is
    // required first.
    EXPECT_GT(inside, 100) << l.text;
    EXPECT_EQ(outside, 0) << l.text;
  }
  if (const char* folder = std::getenv("ROAVEL_PICTURES")) {
    EXPECT_TRUE(Platform_SavePng(s.bitmap(), (std::string(folder) + "/text_labels.png").c_str()));
  }
}

TEST(TextOutAlone, WithoutAnEngineThereIsNothingToDrawWith) {
  // The test needs a process without a current engine, so it depends on earlier tests having
  // called BaseApi_Exit.
  ASSERT_EQ(NavEngine_Current(), nullptr);
  Section s(50, 20);
  RECT rect{0, 0, 49, 19};
  EXPECT_EQ(TextOut_Draw(nullptr, s.dc(), "abc", -1, &rect, 0, 16, 0, 0), 0);
  SIZE size{1, 1};
  EXPECT_EQ(TextOut_MeasureAnsi(nullptr, nullptr, "abc", -1, &size, 16), 0);
  EXPECT_EQ(size.cx, 0);
  MapEngine* engine = MapEngine_New();
  ASSERT_NE(engine, nullptr);
  ASSERT_NE(engine->textOut, nullptr);
  EXPECT_EQ(engine->textOut->engine, engine);
  // An engine made directly has its text record at once but no dot fonts. The search finds nothing
  // and accepts null for all three outputs.
  EXPECT_EQ(TextOut_DotFontRun(engine->textOut, 12, "abc", -1, nullptr, nullptr, nullptr), nullptr);
  MapEngine_Free(engine);
}

}  // namespace
