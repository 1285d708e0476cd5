// The TrueType font engine against FreeType itself: measuring and drawing
// pixel for pixel, the fallback font and its cache, and what missing or
// broken fonts, absurd sizes and angles do.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "kit/font_engine.h"
#include "tests/kit/font_support.h"
#include "tools/lib/pkg_writer.h"

namespace {

using fonttest::Reference;
using fonttest::Section;
using kit::FontEngine;
using kit::GlyphCacheEntry;

// DejaVu Sans covers the Latin text but not the ideographs, so kChinese goes through the fallback
// font and kMixed switches between the two fonts within one string.
const std::u16string kLatin = u"Ring Road 7, Exit 12";
const std::u16string kChinese = u"\u5317\u4EAC\u897F\u8DEF";
const std::u16string kMixed = u"G4 \u4EAC\u6E2F\u6FB3 Expwy";

// Each test gets its own device root and engine, so cached glyphs and the face's last size do not
// leak from one test to the next. TearDown closes the engine before root_ is destroyed.
class FontEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both font files must exist before the engine is opened, since Font_Open reads the main one
    // at once.
    fonttest::InstallFonts(root_);
    engine_ = kit::Font_Open("\\map.ft");
    ASSERT_NE(engine_, nullptr);
  }
  void TearDown() override { kit::Font_Close(engine_); }

  // Draws with the engine and with the reference into equal sections and
  // counts the pixels that differ.
  int Differences(const std::u16string& text, int pixels, RECT rect, UINT flags, float angle = 0,
                  int width = 320, int height = 64) {
    Section got(width, height), want(width, height);
    // Partly covered pixels blend with what lies beneath, so both sections need the same
    // background. A value other than 0 also shows up a blend that ignores it.
    got.Fill(0x1234);
    want.Fill(0x1234);
    // The three channels differ clearly, so swapped red and blue would show: the colour becomes
    // 31, 10, 0 in 565 fields, or 0xF940.
    EXPECT_EQ(kit::Font_DrawText(engine_, pixels, angle, RGB(250, 40, 5), 0, got.ds(), text.c_str(),
                                 -1, &rect, flags),
              1);
    Reference(fonttest::kSans, fonttest::kHei, pixels, angle).Draw(text, rect, flags, RGB(250, 40, 5), want);
    // Two untouched sections would also compare equal, so a blank result has to fail here.
    EXPECT_GT(got.CountNot(0x1234), 0) << "something is drawn";
    std::vector<uint16_t> a = got.Pixels(), b = want.Pixels();
    int differ = 0;
    for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
    return differ;
  }

  test::DeviceRoot root_;
  FontEngine* engine_ = nullptr;
};

TEST_F(FontEngineTest, ANewEngineStandsAtSixteenPixelsUnrotated) {
  EXPECT_EQ(engine_->face->pixelSize, 16);
  EXPECT_EQ(engine_->face->angle, 0.0f);
  EXPECT_STREQ(engine_->path, "\\map.ft");
  SIZE size{};
  // Measuring alone is enough to change the face's size and angle. Code that takes the face
  // afterwards finds 20 pixels and 0.5, not the starting values.
  ASSERT_EQ(kit::Font_Measure(engine_, 20, 0.5f, u"x", -1, &size), 1);
  EXPECT_EQ(engine_->face->pixelSize, 20) << "the slot keeps the last size and angle";
  EXPECT_EQ(engine_->face->angle, 0.5f);
  EXPECT_EQ(engine_->face->inUse, 0) << "released";
}

TEST_F(FontEngineTest, MeasuringFollowsFreeTypesMetrics) {
  // The odd sizes 9 and 31 bring in the rounding of half-em spaces: 9 / 2 counts as 4.
  for (int pixels : {9, 16, 31}) {
    Reference ref(fonttest::kSans, fonttest::kHei, pixels);
    for (const std::u16string& text : {kLatin, kChinese, kMixed}) {
      SIZE size{};
      ASSERT_EQ(kit::Font_Measure(engine_, pixels, 0, text.c_str(), -1, &size), 1);
      EXPECT_EQ(size.cx, ref.Measure(text)) << pixels;
      EXPECT_EQ(size.cy, ref.Height()) << pixels;
    }
  }
  // Each glyph's ink width and bearing stay within a pixel or two of its
  // advance as FreeType gives it.
  fonttest::Face sans(fonttest::kSans, 16, 0);
  // This sum does not use the Reference, which follows the same layout rules as the engine and
  // would share a mistake in them. Advances are in 1/64 pixel, hence the shift by 6.
  int64_t advances = 0;
  for (char16_t c : kLatin) {
    FT_Load_Char(sans.f(), c, FT_LOAD_DEFAULT);
    advances += sans.slot()->advance.x >> 6;
  }
  SIZE size{};
  kit::Font_Measure(engine_, 16, 0, kLatin.c_str(), -1, &size);
  // The engine adds bearing and ink width instead of the font's advance, and half an em for a
  // space, so the totals differ a little. Two pixels for each of the 20 characters allow a gap of
  // 40.
  EXPECT_NEAR(size.cx, advances, 2 * static_cast<double>(kLatin.size()));
  SIZE part{};
  // An explicit length stops the measuring early: 4 takes in just "Ring".
  ASSERT_EQ(kit::Font_Measure(engine_, 16, 0, kLatin.c_str(), 4, &part), 1);
  EXPECT_EQ(part.cx, Reference(fonttest::kSans, fonttest::kHei, 16).Measure(kLatin.substr(0, 4)));
}

TEST_F(FontEngineTest, SpacesAreHalfAnEmAndEmptyTextIsZero) {
  SIZE size{};
  // Each space is 20 / 2 = 10 pixels wide, which makes 30. The height comes from the main font's
  // line height and needs no glyph.
  ASSERT_EQ(kit::Font_Measure(engine_, 20, 0, u"   ", -1, &size), 1);
  EXPECT_EQ(size.cx, 30);
  EXPECT_EQ(size.cy, Reference(fonttest::kSans, nullptr, 20).Height());
  // Starting from 5 proves that a refused call writes zeros and does not just leave the size
  // alone.
  size = SIZE{5, 5};
  EXPECT_EQ(kit::Font_Measure(engine_, 20, 0, u"", -1, &size), 0);
  EXPECT_EQ(size.cx, 0);
  EXPECT_EQ(size.cy, 0);
  // Length 0 means empty text even though characters follow; -1 is what asks for the whole string.
  EXPECT_EQ(kit::Font_Measure(engine_, 20, 0, u"abc", 0, &size), 0);
  EXPECT_EQ(kit::Font_Measure(nullptr, 20, 0, u"a", -1, &size), 0);
  EXPECT_EQ(kit::Font_Measure(engine_, 20, 0, nullptr, -1, &size), 0);
  EXPECT_EQ(kit::Font_Measure(engine_, 20, 0, u"a", -1, nullptr), 0);
}

TEST_F(FontEngineTest, DrawingMatchesFreeTypePixelForPixel) {
  // The cases cover each alignment, text that overflows its rectangle and rectangles that stick
  // out of the 320 by 64 section. Overflowing centred text is held at the left edge, while
  // right-aligned text keeps its negative offset and loses its beginning to the clip box.
  struct Case {
    std::u16string text;
    int pixels;
    RECT rect;
    UINT flags;
  } cases[] = {
      {kLatin, 16, {3, 2, 300, 40}, 0},
      {kChinese, 24, {0, 0, 320, 64}, kit::kFontCentre | kit::kFontMiddle},
      {kMixed, 18, {10, 5, 300, 60}, kit::kFontRight},
      {kMixed, 12, {-20, -4, 100, 30}, 0},                // starts left of and above the section
      {kLatin, 20, {40, 10, 120, 50}, kit::kFontCentre},  // wider than its rectangle: from its left
      {kLatin, 20, {40, 10, 120, 50}, kit::kFontRight},   // right aligned: starts left of it
      {kMixed,
       22,
       {200, 20, 400, 80},
       kit::kFontMiddle},  // runs past the section's right and bottom
      {u"\u4E2D\u6587 abc", 40, {0, 0, 319, 63}, kit::kFontCentre | kit::kFontMiddle},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Differences(c.text, c.pixels, c.rect, c.flags), 0)
        << c.pixels << " px, flags " << c.flags << ", left " << c.rect.left;
  }
}

// Rotation turns each glyph's image, but the pen still runs along a horizontal line. The two cases
// take opposite signs, one with both fonts and one with the fallback alone.
TEST_F(FontEngineTest, RotatedDrawingMatchesFreeType) {
  EXPECT_EQ(Differences(kMixed, 18, RECT{20, 10, 300, 60}, 0, 0.3f), 0);
  EXPECT_EQ(Differences(kChinese, 16, RECT{20, 10, 300, 60}, kit::kFontMiddle, -0.7f), 0);
}

// Unlike the usual Windows rectangle, the right edge here is inclusive. The box is also cut to the
// section, so a right edge of 200 ends at column 59 of 60.
TEST_F(FontEngineTest, TheClipBoxKeepsTheLastColumnAndNothingBeyond) {
  Section s(60, 30);
  s.Fill(0);
  RECT rect{0, 0, 200, 29};
  ASSERT_EQ(
      kit::Font_DrawText(engine_, 20, 0, RGB(255, 255, 255), 0, s.ds(), u"MMMMMMM", -1, &rect, 0),
      1);
  int lastColumn = 0;
  for (int y = 0; y < 30; ++y) lastColumn += s.At(59, y) != 0;
  EXPECT_GT(lastColumn, 0) << "a glyph at the last column is drawn";
  Section narrow(60, 30);
  narrow.Fill(0);
  // With the right edge at 30, column 30 may hold ink and column 31 may not, although the row of
  // letters is far wider.
  RECT inner{0, 0, 30, 29};
  kit::Font_DrawText(engine_, 20, 0, RGB(255, 255, 255), 0, narrow.ds(), u"MMMMMMM", -1, &inner, 0);
  int edge = 0;
  for (int y = 0; y < 30; ++y) {
    edge += narrow.At(30, y) != 0;
    for (int x = 31; x < 60; ++x) ASSERT_EQ(narrow.At(x, y), 0) << "beyond the clip box";
  }
  EXPECT_GT(edge, 0) << "the rectangle's right column is inside";
}

TEST_F(FontEngineTest, ACharacterNeitherFontHasAdvancesNothing) {
  SIZE with{}, without{};
  kit::Font_Measure(engine_, 16, 0, u"A\uE000B", -1, &with);
  kit::Font_Measure(engine_, 16, 0, u"AB", -1, &without);
  EXPECT_EQ(with.cx, without.cx);
  Section s(100, 30);
  s.Fill(0);
  RECT rect{0, 0, 99, 29};
  // Drawing still reports 1: a character without a glyph is skipped and is not a failure of the
  // call.
  EXPECT_EQ(kit::Font_DrawText(engine_, 16, 0, 0xFFFFFF, 0, s.ds(), u"\uE000", -1, &rect, 0), 1);
  EXPECT_EQ(s.CountNot(0), 0);
}

TEST_F(FontEngineTest, TheThirtyThirdFallbackGlyphReplacesTheFirstInserted) {
  // Reads the character codes afresh from the cache at each call, so it shows the state after the
  // latest replacement.
  auto codes = [&] {
    std::vector<uint16_t> v;
    for (int i = 0; i < kit::kGlyphCacheSize; ++i) v.push_back(engine_->cache[i].code);
    return v;
  };
  // The test calls Font_CachedGlyph directly, so it has to take the face itself and hold it until
  // the last lookup.
  kit::Font_AcquireFace(engine_);
  for (int i = 0; i < kit::kGlyphCacheSize; ++i) {
    GlyphCacheEntry* e = kit::Font_CachedGlyph(engine_, static_cast<uint16_t>(0x4E00 + i), 16, 0);
    ASSERT_NE(e->bitmap, nullptr) << i;
  }
  // A new entry has age 1 and gains one with each later insertion, so after kGlyphCacheSize
  // insertions the first has the highest age and the last still has 1.
  EXPECT_EQ(engine_->cache[0].age, kit::kGlyphCacheSize);
  EXPECT_EQ(engine_->cache[kit::kGlyphCacheSize - 1].age, 1);
  // This lookup makes 0x4E00 the most recently used glyph, yet the next insertion replaces it.
  // Replacement goes by order of insertion, not by last use.
  GlyphCacheEntry* first = kit::Font_CachedGlyph(engine_, 0x4E00, 16, 0);
  EXPECT_EQ(first, &engine_->cache[0]) << "a hit";
  EXPECT_EQ(first->age, kit::kGlyphCacheSize) << "hits do not change ages";
  GlyphCacheEntry* next = kit::Font_CachedGlyph(engine_, 0x4E00 + kit::kGlyphCacheSize, 16, 0);
  EXPECT_EQ(next, &engine_->cache[0]);
  std::vector<uint16_t> now = codes();
  EXPECT_EQ(std::count(now.begin(), now.end(), 0x4E00), 0);
  // With entry 0 refilled, entry 1 is the oldest. It holds 0x4E01 at 16 pixels, and the 20-pixel
  // glyph takes its place.
  EXPECT_EQ(kit::Font_CachedGlyph(engine_, 0x4E01, 20, 0), &engine_->cache[1])
      << "another size is another glyph";
  // A character without a glyph still gets an entry, with a null bitmap. Such an entry counts as
  // free, so the lookup of 0xE001 takes it over and no drawn glyph is lost.
  GlyphCacheEntry* empty = kit::Font_CachedGlyph(engine_, 0xE000, 16, 0);
  EXPECT_EQ(empty->bitmap, nullptr);
  EXPECT_EQ(kit::Font_CachedGlyph(engine_, 0xE001, 16, 0), empty)
      << "empty entries are reused first";
  kit::Font_ReleaseFace(engine_);
}

// Kept glyphs are keyed by character, size and angle: text measured, drawn,
// drawn again and drawn at other sizes and angles in between still draws
// as FreeType does, and measures as before.
TEST_F(FontEngineTest, KeptGlyphsDrawAsFreshOnesAtEverySizeAndAngle) {
  const std::u16string text = u"Exit 12 Rd \u5317\u4EAC";
  // The same sizes and angles return after others have been used, so a key that left out either
  // one would bring back the wrong image. The last case, -0.0f, equals 0 but has different bits,
  // and must draw as 0 does.
  struct Case {
    int pixels;
    float angle;
  } const cases[] = {{16, 0}, {20, 0}, {16, 0.5f}, {16, 0}, {20, 0.5f}, {16, -0.0f}};
  SIZE first{};
  ASSERT_EQ(kit::Font_Measure(engine_, 16, 0, text.c_str(), -1, &first), 1);
  // In the second round each size and angle has been drawn before, so glyphs kept from the first
  // round are put to the test.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      EXPECT_EQ(Differences(text, c.pixels, RECT{10, 10, 300, 60}, 0, c.angle), 0)
          << c.pixels << " " << c.angle << " round " << round;
    }
  }
  SIZE again{};
  ASSERT_EQ(kit::Font_Measure(engine_, 16, 0, text.c_str(), -1, &again), 1);
  EXPECT_EQ(again.cx, first.cx);
  EXPECT_EQ(again.cy, first.cy);
}

// Both faces read a read-only mapping of their files, not a heap copy.
TEST_F(FontEngineTest, TheFacesAreMappedNotReadIntoTheHeap) {
  SIZE size{};
  // Chinese text makes the engine need its fallback, so that the fallback's slot is filled before
  // it is examined below.
  ASSERT_EQ(kit::Font_Measure(engine_, 16, 0, kChinese.c_str(), -1, &size), 1);
  ASSERT_EQ(engine_->fallback->state, 1);
  EXPECT_NE(engine_->face->fontView, nullptr);
  EXPECT_EQ(engine_->face->fontData, nullptr);
  EXPECT_NE(engine_->fallback->slot.fontView, nullptr);
  EXPECT_EQ(engine_->fallback->slot.fontData, nullptr);
}

TEST_F(FontEngineTest, TheFallbackStaysOpenBetweenMisses) {
  Section before(320, 64), after(320, 64);
  before.Fill(0);
  after.Fill(0);
  RECT rect{0, 0, 319, 63};
  // This first miss opens the fallback and caches one glyph. Removing the file afterwards means
  // that the other three characters of kChinese can come only from a face that is still open.
  ASSERT_EQ(kit::Font_DrawText(engine_, 20, 0, 0xFFFFFF, 0, before.ds(), u"\u5317", -1, &rect, 0),
            1);
  std::filesystem::remove(root_.Host("map.fta"));
  ASSERT_EQ(
      kit::Font_DrawText(engine_, 20, 0, 0xFFFFFF, 0, after.ds(), kChinese.c_str(), -1, &rect, 0),
      1);
  EXPECT_EQ(engine_->fallback->state, 1);
  EXPECT_GT(after.CountNot(0), before.CountNot(0)) << "new glyphs come from the open face";
}

TEST_F(FontEngineTest, SizesOutsideOneTo1024AndOddAnglesAreHandled) {
  Section s(64, 32);
  s.Fill(0);
  RECT rect{0, 0, 63, 31};
  // The values sit just outside both limits and at the ends of int. A refusal must zero the size
  // and leave the section untouched.
  for (int pixels : {0, -1, 1025, INT_MAX, INT_MIN}) {
    SIZE size{7, 7};
    EXPECT_EQ(kit::Font_Measure(engine_, pixels, 0, u"abc", -1, &size), 0) << pixels;
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(kit::Font_DrawText(engine_, pixels, 0, 0xFFFFFF, 0, s.ds(), u"abc", -1, &rect, 0), 0);
  }
  EXPECT_EQ(s.CountNot(0), 0);
  SIZE big{};
  EXPECT_EQ(kit::Font_Measure(engine_, 1024, 0, u"W\u5317", -1, &big), 1);
  EXPECT_GT(big.cx, 1024);
  // Nearly the whole glyph lies outside the 64 by 32 section, so this exercises clipping at the
  // largest size; the next line takes the smallest.
  EXPECT_EQ(kit::Font_DrawText(engine_, 1024, 0, 0xFFFFFF, 0, s.ds(), u"W", -1, &rect, 0), 1);
  EXPECT_EQ(kit::Font_DrawText(engine_, 1, 0, 0xFFFFFF, 0, s.ds(), u"W", -1, &rect, 0), 1);

  const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  // The engine is compared with itself at angle 0, because a reference rotated by NaN or infinity
  // would have no meaning.
  for (float angle : odd) {
    Section a(200, 40), b(200, 40);
    a.Fill(0);
    b.Fill(0);
    RECT r{0, 0, 199, 39};
    kit::Font_DrawText(engine_, 16, angle, 0xFFFFFF, 0, a.ds(), kMixed.c_str(), -1, &r, 0);
    kit::Font_DrawText(engine_, 16, 0, 0xFFFFFF, 0, b.ds(), kMixed.c_str(), -1, &r, 0);
    EXPECT_EQ(a.Pixels(), b.Pixels()) << "counts as 0";
    SIZE m{};
    EXPECT_EQ(kit::Font_Measure(engine_, 16, angle, kMixed.c_str(), -1, &m), 1);
  }
}

TEST_F(FontEngineTest, NullArgumentsAndTargetsThatAreNoSixteenBitSection) {
  Section s(32, 32);
  RECT rect{0, 0, 31, 31};
  EXPECT_EQ(kit::Font_DrawText(nullptr, 16, 0, 0, 0, s.ds(), u"a", -1, &rect, 0), 0);
  EXPECT_EQ(kit::Font_DrawText(engine_, 16, 0, 0, 0, nullptr, u"a", -1, &rect, 0), 0);
  EXPECT_EQ(kit::Font_DrawText(engine_, 16, 0, 0, 0, s.ds(), nullptr, -1, &rect, 0), 0);
  EXPECT_EQ(kit::Font_DrawText(engine_, 16, 0, 0, 0, s.ds(), u"a", -1, nullptr, 0), 0);
  EXPECT_EQ(kit::Font_DrawText(engine_, 16, 0, 0, 0, s.ds(), u"", -1, &rect, 0), 0);
  // Each target below is a copy of a valid section with one field changed, so the refusal can be
  // traced to that field.
  DIBSECTION other = *s.ds();
  other.dsBm.bmBitsPixel = 32;
  EXPECT_EQ(kit::Font_DrawText(engine_, 16, 0, 0, 0, &other, u"a", -1, &rect, 0), 0);
  other = *s.ds();
  other.dsBm.bmBits = nullptr;
  EXPECT_EQ(kit::Font_DrawText(engine_, 16, 0, 0, 0, &other, u"a", -1, &rect, 0), 0);
  other = *s.ds();
  // A row of 32 pixels at 16 bits needs 64 bytes. With 8 the rows would overlap, so the target is
  // refused.
  other.dsBm.bmWidthBytes = 8;
  EXPECT_EQ(kit::Font_DrawText(engine_, 16, 0, 0, 0, &other, u"a", -1, &rect, 0), 0);
  kit::Font_Close(nullptr);
}

TEST_F(FontEngineTest, MeasuringAndDrawingFromSeveralThreads) {
  // Drawn before the threads start, this is the result that each thread's section has to match.
  Section alone(320, 64);
  alone.Fill(0);
  RECT rect{0, 0, 319, 63};
  kit::Font_DrawText(engine_, 18, 0, 0xFFFFFF, 0, alone.ds(), kMixed.c_str(), -1, &rect, 0);
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<Section>> sections;
  // The vector is filled before the first thread starts, so it cannot reallocate while threads
  // index into it.
  for (int t = 0; t < 4; ++t) sections.push_back(std::make_unique<Section>(320, 64));
  for (int t = 0; t < 4; ++t) {
    // The index t is captured by value because the loop changes it while earlier threads are still
    // running; the rest is shared by reference.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        sections[t]->Fill(0);
        kit::Font_DrawText(engine_, 18, 0, 0xFFFFFF, 0, sections[t]->ds(), kMixed.c_str(), -1,
                           &rect, 0);
        SIZE size{};
        // Sizes 10 to 29 and a different angle in each thread keep changing the shared face
        // between draws. A draw that did not hold the face for itself would pick up a foreign
        // size.
        kit::Font_Measure(engine_, 10 + i, 0.1f * t, kChinese.c_str(), -1, &size);
      }
    });
  }
  // The sections may be read only after the threads have finished writing to them.
  for (std::thread& t : threads) t.join();
  for (auto& s : sections) EXPECT_EQ(s->Pixels(), alone.Pixels());
}

TEST(FontEngineOpen, MissingOrBrokenFonts) {
  test::DeviceRoot root;
  // An unreadable or empty file gives an engine whose face is null, which must still be closed.
  // Bytes that FreeType rejects give no engine, so there is nothing to close.
  FontEngine* none = kit::Font_Open("\\absent.ft");
  ASSERT_NE(none, nullptr) << "a font that cannot be read leaves an engine without a face";
  EXPECT_EQ(none->face->face, nullptr);
  SIZE size{3, 3};
  EXPECT_EQ(kit::Font_Measure(none, 16, 0, u"ab\u5317", -1, &size), 0);
  EXPECT_EQ(size.cx, 0);
  Section s(64, 32);
  s.Fill(0);
  RECT rect{0, 0, 63, 31};
  EXPECT_EQ(kit::Font_DrawText(none, 16, 0, 0xFFFFFF, 0, s.ds(), u"ab", -1, &rect, 0), 0);
  EXPECT_EQ(s.CountNot(0), 0);
  kit::Font_Close(none);

  FontEngine* nullPath = kit::Font_Open(nullptr);
  ASSERT_NE(nullPath, nullptr);
  kit::Font_Close(nullPath);

  test::WriteHostFile(root.Host("junk.ft"), std::string(4000, '\x5A'));
  EXPECT_EQ(kit::Font_Open("\\junk.ft"), nullptr) << "FreeType refuses it";
  test::WriteHostFile(root.Host("empty.ft"), "");
  FontEngine* empty = kit::Font_Open("\\empty.ft");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->face->face, nullptr);
  kit::Font_Close(empty);

  tools::PkgWriter pkg;
  pkg.Add("map.ft", test::ReadHostFile(fonttest::kSans));
  pkg.Add("map.fta", test::ReadHostFile(fonttest::kHei));
  pkg.Save(root.Host("fonts.pkg"));
  // The comma separates the package from the entry inside it. The fallback name gets its "a" after
  // the entry, giving map.fta; no loose file of that name exists under this root.
  FontEngine* packed = kit::Font_Open("\\fonts.pkg,map.ft");
  ASSERT_NE(packed, nullptr);
  ASSERT_NE(packed->face->face, nullptr);
  SIZE chinese{};
  EXPECT_EQ(kit::Font_Measure(packed, 16, 0, u"\u5317", -1, &chinese), 1);
  EXPECT_GT(chinese.cx, 8) << "the fallback is the package's entry";
  kit::Font_Close(packed);
  FontEngine* noEntry = kit::Font_Open("\\fonts.pkg,nothing.ft");
  ASSERT_NE(noEntry, nullptr);
  EXPECT_EQ(noEntry->face->face, nullptr);
  kit::Font_Close(noEntry);
}

TEST(FontEngineOpen, APathTooLongForTheEngineKeepsItsFaceAndHasNoFallback) {
  test::DeviceRoot root;
  // The path is 1 + 140 + 7 = 148 characters, too long for the engine's path field.
  std::string folder(140, 'd');
  std::filesystem::create_directories(root.Host(folder));
  fonttest::InstallFonts(root, folder + "/map.ft");
  std::string path = "\\" + folder + "\\map.ft";
  FontEngine* engine = kit::Font_Open(path.c_str());
  ASSERT_NE(engine, nullptr);
  ASSERT_NE(engine->face->face, nullptr);
  EXPECT_STREQ(engine->path, "");
  SIZE latin{}, chinese{};
  EXPECT_EQ(kit::Font_Measure(engine, 16, 0, u"ab", -1, &latin), 1);
  EXPECT_GT(latin.cx, 0);
  // The fallback file does exist beside the main font, but without a stored path the engine cannot
  // find it. The character then counts as one that neither font has: success with width 0.
  EXPECT_EQ(kit::Font_Measure(engine, 16, 0, u"\u5317", -1, &chinese), 1);
  EXPECT_EQ(chinese.cx, 0);
  kit::Font_Close(engine);

  // The string has 120 letters and substr(1) drops one to make room for the leading backslash: 1 +
  // 119 + 7 = 127, plus the terminator. The "a" of the fallback then makes 128 characters.
  std::string longest(kit::kFontPathSize - 1 - 7, 'e');  // "\" + name + "\map.ft" fills 127
  std::filesystem::create_directories(root.Host(longest.substr(1)));
  fonttest::InstallFonts(root, longest.substr(1) + "/map.ft");
  std::string fits = "\\" + longest.substr(1) + "\\map.ft";
  ASSERT_EQ(fits.size(), static_cast<size_t>(kit::kFontPathSize - 1));
  engine = kit::Font_Open(fits.c_str());
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(kit::Font_Measure(engine, 16, 0, u"\u5317", -1, &chinese), 1);
  EXPECT_GT(chinese.cx, 0) << "the fallback path is composed beyond the engine's path field";
  kit::Font_Close(engine);
}

// The real check happens at compile time: an assignment fails to build if a function's signature
// no longer matches its pointer type.
TEST(FontEngineOpen, TheControlCodesHandOutTheseFunctions) {
  kit::FontCloseFn close = kit::Font_Close;
  kit::FontOpenFn open = kit::Font_Open;
  kit::FontMeasureFn measure = kit::Font_Measure;
  kit::FontDrawTextFn draw = kit::Font_DrawText;
  EXPECT_TRUE(close && open && measure && draw);
}

}  // namespace
