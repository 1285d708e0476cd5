// The shell's dot-matrix fonts: files of our writer rasterised from
// Debian's DejaVu and WenQuanYi fonts, loaded from a language folder and
// drawn into a 16-bit surface, equal pixel for pixel to FreeType's own
// monochrome rendering of the same strings; damaged files refused or read
// only inside their bytes; the set swapped only between frames.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/busy.h"
#include "shell/display/dot_fonts.h"
#include "tests/kit/font_support.h"
#include "tests/shell/frame_in_progress.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"
#include "tools/lib/dot_font_writer.h"

namespace {

using kit::DotFont;
using kit::DotFontSet;
namespace fs = std::filesystem;

constexpr char kMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr COLORREF kInk = 0x00000000;
constexpr uint16_t kPaper = 0xFFFF;
constexpr uint16_t kInkPixel = 0x0000;

bool HaveFonts() { return fs::exists(fonttest::kHei) && fs::exists(kMono); }

// One character of a test string: its bytes in the fixed-cell text and the
// face that draws it.
struct Piece {
  char16_t c;
  std::string gbk;  // one byte, or the GBK pair
};

std::vector<Piece> Pieces(std::u16string_view text) {
  std::vector<Piece> out;
  for (char16_t c : text) {
    if (c < 0x80)
      out.push_back({c, std::string(1, static_cast<char>(c))});
    else
      out.push_back({c, tools::GbkBytesOf(c)});
  }
  return out;
}

std::string AnsiOf(const std::vector<Piece>& pieces) {
  std::string s;
  for (const Piece& p : pieces) s += p.gbk;
  return s;
}

// FreeType's monochrome glyph of a character put straight into a reference
// picture: baseline at the face's ascender below `y`, only the part inside
// the cell of `width` columns and `pixels` rows starting at (x, y).
void PutFreeType(FT_Face face, char16_t c, int x, int y, int width, int pixels,
                 std::vector<uint8_t>* ink, int pictureWidth) {
  if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return;
  const FT_GlyphSlot g = face->glyph;
  const int baseline = static_cast<int>(face->size->metrics.ascender >> 6);
  for (unsigned r = 0; r < g->bitmap.rows; ++r) {
    for (unsigned col = 0; col < g->bitmap.width; ++col) {
      const uint8_t* row = g->bitmap.buffer + static_cast<ptrdiff_t>(r) * g->bitmap.pitch;
      if (!((row[col / 8] >> (7 - col % 8)) & 1)) continue;
      const int cx = g->bitmap_left + static_cast<int>(col);
      const int cy = baseline - g->bitmap_top + static_cast<int>(r);
      if (cx < 0 || cx >= width || cy < 0 || cy >= pixels) continue;
      (*ink)[static_cast<size_t>(y + cy) * pictureWidth + x + cx] = 1;
    }
  }
}

int Advance(FT_Face face, char16_t c) {
  if (FT_Load_Char(face, c, FT_LOAD_TARGET_MONO) != 0) return 0;
  return static_cast<int>(face->glyph->advance.x >> 6);
}

// The language folder "\cn\" of a scratch device with the files of our
// writer: 12 and 16 pixels as fixed cells (WenQuanYi for the double-byte
// characters, DejaVu Sans Mono for the single bytes), 14 pixels as a
// proportional file of WenQuanYi.
struct LanguageFolder {
  test::DeviceRoot root;
  static constexpr char16_t kChinese[] = u"北京路人民大道中山东西南环线区站口号";
  LanguageFolder() { fs::create_directories(root.Host("cn")); }
  void Write(const std::string& name, const std::string& bytes) const {
    test::WriteHostFile(root.Host("cn/" + name), bytes);
  }
  void WriteFixed(int pixels) const {
    tools::DotGlyphRasterizer hei, mono;
    ASSERT_TRUE(hei.Open(fonttest::kHei, pixels));
    ASSERT_TRUE(mono.Open(kMono, pixels));
    Write("MAP" + std::to_string(pixels) + ".DT", tools::BuildFixedMapDotFont(hei, kChinese));
    Write("ENG" + std::to_string(pixels) + ".DT", tools::BuildFixedEngDotFont(mono));
  }
  void WriteOver(int pixels, int version = 3) const {
    tools::DotGlyphRasterizer hei;
    ASSERT_TRUE(hei.Open(fonttest::kHei, pixels));
    std::vector<tools::DotRange> ranges = {{0x20, 0x7F}};
    for (char16_t c : std::u16string_view(kChinese)) ranges.push_back({c, char16_t(c + 1)});
    Write("MAP" + std::to_string(pixels) + ".DT", tools::BuildOverDotFont(hei, version, ranges));
  }
};

struct SetHolder {
  DotFontSet* set = nullptr;
  ~SetHolder() { DotFont_Free(&set); }
};

TEST(DotFontDraw, FixedCellTextEqualsFreeTypesMonochromeRendering) {
  if (!HaveFonts()) GTEST_SKIP() << "no DejaVu or WenQuanYi fonts";
  LanguageFolder folder;
  folder.WriteFixed(12);
  folder.WriteFixed(16);
  SetHolder h;
  ASSERT_EQ(DotFont_LoadAll("\\cn\\", &h.set), 1);
  struct Case {
    int entry;
    std::u16string text;
  };
  const Case cases[] = {
      {0, u"北京路 12号"},
      {0, u"Zhongshan Rd. 中山东路"},
      {2, u"人民大道 (West) 站口"},
      {2, u"g@j|Q_~ 环线区"},
  };
  for (const Case& c : cases) {
    const DotFont& font = h.set->fonts[c.entry];
    const int s = font.pixelSize;
    ASSERT_EQ(font.tag, kit::kDotFontFixedTag);
    const std::vector<Piece> pieces = Pieces(c.text);
    const std::string ansi = AnsiOf(pieces);
    fonttest::Section section(400, 40);
    section.Fill(kPaper);
    RECT rect{5, 7, 395, 35};
    EXPECT_EQ(DotFont_DrawText(h.set->fonts + c.entry, section.ds(), ansi.c_str(), -1, nullptr,
                               &rect, 0, kInk, 0),
              static_cast<int32_t>(ansi.size()));
    // The reference: each character from FreeType at its cell.
    fonttest::Face hei(fonttest::kHei, s, 0.0), mono(kMono, s, 0.0);
    std::vector<uint8_t> ink(400 * 40, 0);
    int x = rect.left;
    for (const Piece& p : pieces) {
      if (p.gbk.size() == 2) {
        PutFreeType(hei.f(), p.c, x, rect.top, s, s, &ink, 400);
        x += s;
      } else {
        PutFreeType(mono.f(), p.c, x, rect.top + 1, s / 2, s, &ink, 400);
        x += s / 2;
      }
    }
    int differ = 0, set = 0;
    for (int y = 0; y < 40; ++y) {
      for (int px = 0; px < 400; ++px) {
        const uint16_t want = ink[static_cast<size_t>(y) * 400 + px] ? kInkPixel : kPaper;
        differ += section.At(px, y) != want;
        set += want == kInkPixel;
      }
    }
    EXPECT_EQ(differ, 0) << "size " << s;
    EXPECT_GT(set, 40) << "the text drew ink";
  }
}

TEST(DotFontDraw, ProportionalTextEqualsFreeTypesMonochromeRendering) {
  if (!HaveFonts()) GTEST_SKIP() << "no WenQuanYi fonts";
  LanguageFolder folder;
  folder.WriteOver(14);
  SetHolder h;
  ASSERT_EQ(DotFont_LoadAll("\\cn\\", &h.set), 1);
  const DotFont& font = h.set->fonts[1];
  ASSERT_EQ(font.tag, kit::kDotFontOverTag + 3);
  EXPECT_EQ(font.engData, nullptr);
  for (const std::u16string text : {u"Renmin Dadao 人民大道", u"西环线 (South) 口"}) {
    fonttest::Section section(400, 30);
    section.Fill(kPaper);
    RECT rect{3, 4, 397, 26};
    EXPECT_EQ(DotFont_DrawText(h.set->fonts + 1, section.ds(), nullptr, 0, text.c_str(), &rect, 0,
                               kInk, 0),
              static_cast<int32_t>(text.size()));
    fonttest::Face hei(fonttest::kHei, 14, 0.0);
    std::vector<uint8_t> ink(400 * 30, 0);
    int x = rect.left;
    for (char16_t c : text) {
      const int advance = Advance(hei.f(), c);
      PutFreeType(hei.f(), c, x, rect.top, advance, 14, &ink, 400);
      x += advance;
    }
    int differ = 0;
    for (int y = 0; y < 30; ++y)
      for (int px = 0; px < 400; ++px)
        differ += section.At(px, y) != (ink[static_cast<size_t>(y) * 400 + px] ? kInkPixel : kPaper);
    EXPECT_EQ(differ, 0);
  }
}

// Ink columns of a drawing: the first column with ink at or after `from`.
int FirstInk(const fonttest::Section& s, int from) {
  for (int x = from; x < s.width(); ++x)
    for (int y = 0; y < s.height(); ++y)
      if (s.At(x, y) != kPaper) return x;
  return -1;
}

// Draws `bytes` (exactly that buffer, no terminator) with entry 0 of a set
// whose MAP file may be cut; the number of ink pixels.
int DrawBytes(DotFont* font, const std::string& bytes, int32_t count, int* firstInk = nullptr) {
  fonttest::Section section(300, 30);
  section.Fill(kPaper);
  char* exact = static_cast<char*>(std::malloc(bytes.size()));
  std::memcpy(exact, bytes.data(), bytes.size());
  RECT rect{0, 0, 299, 29};
  DotFont_DrawText(font, section.ds(), exact, count, nullptr, &rect, 0, kInk, 0);
  std::free(exact);
  if (firstInk) *firstInk = FirstInk(section, 0);
  return section.CountNot(kPaper);
}

TEST(DotFontDraw, FixedCellsAreReadOnlyInsideTheirFilesAndRanges) {
  if (!HaveFonts()) GTEST_SKIP() << "no DejaVu or WenQuanYi fonts";
  LanguageFolder folder;
  folder.WriteFixed(12);
  SetHolder h;
  ASSERT_EQ(DotFont_LoadAll("\\cn\\", &h.set), 1);
  DotFont* font = &h.set->fonts[0];
  const std::string zhong = tools::GbkBytesOf(u'中');  // D6 D0
  ASSERT_GT(DrawBytes(font, zhong, 2), 10);
  struct Case {
    const char* name;
    std::string bytes;
    bool ink;       // whether anything is drawn
    int firstInk;   // the first column with ink, when it is known
  };
  const Case cases[] = {
      {"a lead byte at the end of the text", "A" + zhong.substr(0, 1), true, -1},
      {"a lead byte alone", zhong.substr(0, 1), false, -1},
      {"a lead byte below the ranges", std::string("\x80\x41", 2), false, -1},
      {"a trail byte below the ranges", std::string("\x81\x3F", 2), false, -1},
      {"the trail byte 0x7F", std::string("\x81\x7F", 2), false, -1},
      {"the trail byte 0xFF", std::string("\x81\xFF", 2), false, -1},
      {"the lead byte 0xFF", std::string("\xFF\x40", 2), false, -1},
      // A pair outside the table still takes a whole cell: the 中 after it
      // starts 12 pixels in.
      {"a pair outside the table, then a character", std::string("\xFF\x40", 2) + zhong, true, 12},
      {"a 12-pixel code below 32, then a character", std::string("\x1F", 1) + zhong, true, 6},
  };
  for (const Case& c : cases) {
    int first = -1;
    const int n = DrawBytes(font, c.bytes, static_cast<int32_t>(c.bytes.size()), &first);
    EXPECT_EQ(n > 0, c.ink) << c.name;
    if (c.firstInk >= 0) {
      EXPECT_GE(first, c.firstInk) << c.name;
    }
  }
  // The lead byte at the end draws only the "A" before it: the same ink.
  EXPECT_EQ(DrawBytes(font, "A" + zhong.substr(0, 1), 2), DrawBytes(font, "A", 1));
  // A count stops at a zero byte within it.
  EXPECT_EQ(DrawBytes(font, std::string("A\0B", 3), 3), DrawBytes(font, "A", 1));

  // The same character from a MAP file cut before its cell draws nothing;
  // one before the cut still draws.
  const int64_t number = tools::FixedMapGlyphNumber(0xD6, 0xD0);
  const std::string bei = tools::GbkBytesOf(u'北');  // B1 B1: an earlier cell
  for (const size_t keep : {size_t(number) * 24 + 23, size_t(number) * 24 - 1, size_t(1)}) {
    DotFont cut = *font;
    std::vector<uint8_t> bytes(font->mapData, font->mapData + keep);
    cut.mapData = bytes.data();
    cut.mapSize = static_cast<uint32_t>(bytes.size());
    EXPECT_EQ(DrawBytes(&cut, zhong, 2), 0) << keep;
    if (keep > 1) {
      EXPECT_GT(DrawBytes(&cut, bei, 2), 0) << keep;
    }
  }
  // A cut ENG file likewise: "A" lies past 20 bytes, " " inside them.
  DotFont shortEng = *font;
  shortEng.engSize = 20;
  EXPECT_EQ(DrawBytes(&shortEng, "A", 1), 0);
}

TEST(DotFontDraw, TextThatDoesNotFitStopsAtTheLastWholeCharacter) {
  if (!HaveFonts()) GTEST_SKIP() << "no DejaVu or WenQuanYi fonts";
  LanguageFolder folder;
  folder.WriteFixed(12);
  SetHolder h;
  ASSERT_EQ(DotFont_LoadAll("\\cn\\", &h.set), 1);
  const std::string text = AnsiOf(Pieces(u"中山东路"));
  fonttest::Section section(200, 20);
  section.Fill(kPaper);
  // Room for two characters (the second needs 12 - 2 columns after x 12).
  RECT rect{0, 0, 22, 20};
  EXPECT_EQ(DotFont_DrawText(h.set->fonts, section.ds(), text.c_str(), -1, nullptr, &rect, 0, kInk, 0),
            static_cast<int32_t>(text.size()));
  EXPECT_GE(FirstInk(section, 0), 0);
  EXPECT_EQ(FirstInk(section, 24), -1) << "nothing from the third character on";
  // Centred text never starts left of the rectangle; drawing off the
  // surface's edges writes nothing outside it (ASan watches the rows).
  section.Fill(kPaper);
  RECT narrow{10, -6, 12, 30};
  DotFont_DrawText(h.set->fonts, section.ds(), text.c_str(), -1, nullptr, &narrow, kDotFontCentre,
                   kInk, 0);
  EXPECT_EQ(FirstInk(section, 0), -1) << "not even one character fits";
  RECT off{190, -8, 400, 30};
  EXPECT_EQ(DotFont_DrawText(h.set->fonts, section.ds(), text.c_str(), -1, nullptr, &off, 0, kInk, 0),
            static_cast<int32_t>(text.size()));
  RECT left{-30, 10, 400, 30};
  DotFont_DrawText(h.set->fonts, section.ds(), text.c_str(), -1, nullptr, &left, 0, kInk, 0);
}

TEST(DotFontLoad, DamagedFilesAreRefusedOrReadOnlyInsideTheirBytes) {
  if (!HaveFonts()) GTEST_SKIP() << "no WenQuanYi fonts";
  tools::DotGlyphRasterizer hei;
  ASSERT_TRUE(hei.Open(fonttest::kHei, 14));
  const std::string good = tools::BuildOverDotFont(hei, 3, {{0x41, 0x5B}, {0x4E2D, 0x4E2E}});
  std::string badDigits = good;
  badDigits[6] = 'x';
  using F = tools::OverDotFault;
  struct Case {
    const char* name;
    std::string file;
    int32_t tag;  // 0: refused
  };
  const Case cases[] = {
      {"a whole file, version 0003", good, kit::kDotFontOverTag + 3},
      {"version characters that are not digits", badDigits, 0},
      {"a header cut to 12 bytes", tools::BreakOverDotFont(good, F::kShortHeader), 0},
      {"ranges past the file", tools::BreakOverDotFont(good, F::kRangesPastFile), 0},
      {"glyph entries past the file", tools::BreakOverDotFont(good, F::kGlyphsPastFile), 0},
      {"fewer glyphs than the ranges name", tools::BreakOverDotFont(good, F::kFewerGlyphs),
       kit::kDotFontOverTag + 3},
      {"bitmap offsets past the file", tools::BreakOverDotFont(good, F::kOffsetPastFile),
       kit::kDotFontOverTag + 3},
      {"the last bitmap cut", tools::BreakOverDotFont(good, F::kCutBitmaps), kit::kDotFontOverTag + 3},
      {"an inverted range", tools::BreakOverDotFont(good, F::kInvertedRange), kit::kDotFontOverTag + 3},
      {"another magic: a fixed-cell file", tools::BreakOverDotFont(good, F::kBadMagic),
       kit::kDotFontFixedTag},
      {"just the magic", "oVER", 0},
      {"an empty file", "", 0},
  };
  const std::u16string text = u"ABZ中";
  for (const Case& c : cases) {
    LanguageFolder folder;
    folder.Write("MAP14.DT", c.file);
    folder.Write("ENG14.DT", std::string(14 * 128, '\xFF'));
    DotFont entry{};
    const int32_t loaded = DotFont_Load(&entry, "\\cn\\", 14);
    EXPECT_EQ(loaded, c.tag != 0) << c.name;
    EXPECT_EQ(entry.tag, c.tag) << c.name;
    if (loaded) {
      EXPECT_EQ(entry.mapSize, c.file.size()) << c.name;
      EXPECT_EQ(entry.engData != nullptr, c.tag == kit::kDotFontFixedTag) << c.name;
      fonttest::Section section(200, 20);
      section.Fill(kPaper);
      RECT rect{0, 0, 199, 19};
      DotFont_DrawText(&entry, section.ds(), "AB\xD6\xD0", -1, text.c_str(), &rect, 0, kInk, 0);
    } else {
      EXPECT_EQ(entry.mapData, nullptr) << c.name;
      EXPECT_EQ(entry.drawHook, nullptr) << c.name;
    }
    std::free(entry.mapData);
    std::free(entry.engData);
  }
}

TEST(DotFontLoad, ASetHoldsTheSizesFoundAndIsNoneWithoutAny) {
  LanguageFolder folder;
  SetHolder h;
  EXPECT_EQ(DotFont_LoadAll("\\cn\\", &h.set), 0);
  EXPECT_EQ(h.set, nullptr);
  folder.Write("MAP16.DT", std::string(32 * 10, '\x01'));
  folder.Write("ENG12.DT", std::string(12 * 95, '\x01'));  // without its MAP file: not read
  EXPECT_EQ(DotFont_LoadAll("\\cn\\", &h.set), 1);
  ASSERT_NE(h.set, nullptr);
  EXPECT_EQ(h.set->fonts[0].tag, 0);
  EXPECT_EQ(h.set->fonts[0].drawHook, nullptr);
  EXPECT_EQ(h.set->fonts[1].tag, 0);
  EXPECT_EQ(h.set->fonts[2].tag, kit::kDotFontFixedTag);
  EXPECT_EQ(h.set->fonts[2].pixelSize, 16);
  EXPECT_EQ(h.set->fonts[2].drawHook, &DotFont_DrawText);
  EXPECT_EQ(h.set->fonts[2].engData, nullptr);
  for (int i = 3; i < kit::kDotFontSlots; ++i) EXPECT_EQ(h.set->fonts[i].tag, 0);
  // A path that does not fit is no file.
  const std::string longFolder(300, 'a');
  DotFont entry{};
  EXPECT_EQ(DotFont_Load(&entry, longFolder.c_str(), 12), 0);
}

// A frame in progress that sees one set throughout, and reads every font
// file of it.
bool SameSet(MapEngine* engine, DotFontSet** atStart, bool first) {
  DotFontSet* now = std::atomic_ref<DotFontSet*>(engine->draw->dotFonts).load();
  if (first) *atStart = now;
  if (now) {
    volatile uint8_t sink = 0;
    for (const DotFont& font : now->fonts)
      for (uint32_t i = 0; i < font.mapSize; i += 97) sink = sink ^ font.mapData[i];
  }
  return now == *atStart;
}

class DotFontInstall : public testing::Test {
 protected:
  void SetUp() override { Platform_UseQuietClock(1); }
  void TearDown() override { Platform_UseRealClock(); }
};

TEST_F(DotFontInstall, TheSetIsSwappedOnlyBetweenFramesAndTheOldOneFreedAfter) {
  using namespace shelltest;
  Device d{{kCore}};
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  const std::string a = d.root() + "/fa/", b = d.root() + "/fb/";
  fs::create_directories(a);
  fs::create_directories(b);
  test::WriteHostFile(a + "MAP12.DT", std::string(24 * 100, '\x0F'));
  test::WriteHostFile(b + "MAP16.DT", std::string(32 * 100, '\xF0'));
  NavCoreContext* c = s.c;
  DrawState* draw = s.shared()->draw;
  ASSERT_EQ(NavCore_InstallDotFonts(c, "\\fa\\"), 1);
  DotFontSet* first = std::atomic_ref<DotFontSet*>(draw->dotFonts).load();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->fonts[0].pixelSize, 12);
  {
    MapEngine* engine = s.base()->engine;
    DotFontSet* atStart = nullptr;
    bool first = true;
    FrameInProgress frame(engine, 500, [&] { return SameSet(engine, &atStart, std::exchange(first, false)); });
    const DWORD before = GetTickCount();
    EXPECT_EQ(NavCore_InstallDotFonts(c, "\\fb\\"), 1);
    EXPECT_GE(GetTickCount() - before, 490u) << "the swap waited for the frame";
    EXPECT_TRUE(frame.allRight());
  }
  DotFontSet* second = std::atomic_ref<DotFontSet*>(draw->dotFonts).load();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->fonts[2].pixelSize, 16);
  // A frame that never ends: the new set is dropped and the old one stays.
  {
    MapEngine* engine = s.base()->engine;
    DotFontSet* atStart = nullptr;
    bool first = true;
    FrameInProgress frame(engine, 3000, [&] { return SameSet(engine, &atStart, std::exchange(first, false)); });
    EXPECT_EQ(NavCore_InstallDotFonts(c, "\\fa\\"), 1);
    EXPECT_TRUE(frame.allRight());
  }
  EXPECT_EQ(std::atomic_ref<DotFontSet*>(draw->dotFonts).load(), second);
  // A folder without fonts takes the set away.
  EXPECT_EQ(NavCore_InstallDotFonts(c, "\\none\\"), 0);
  EXPECT_EQ(std::atomic_ref<DotFontSet*>(draw->dotFonts).load(), nullptr);
  EXPECT_EQ(NavCore_InstallDotFonts(c, "\\fb\\"), 1);
  NavCore_RetireDotFonts(c);
  EXPECT_EQ(std::atomic_ref<DotFontSet*>(draw->dotFonts).load(), nullptr);
}

}  // namespace
