// The GBK table against ICU's and glibc's code page 936, and the GBK
// converters on every character and on malformed input.
#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "kit/code_page.h"
#include "platform/gbk.h"
#include "platform/platform.h"
#include "tests/kit/code_page_support.h"

namespace {

constexpr int kCells = GBK_ROWS * GBK_COLUMNS;

int Lead(int cell) { return GBK_LEAD_FIRST + cell / GBK_COLUMNS; }
int Trail(int cell) { return GBK_TRAIL_FIRST + cell % GBK_COLUMNS; }
std::string Pair(int cell) {
  return {static_cast<char>(Lead(cell)), static_cast<char>(Trail(cell))};
}

// The two cells the device's code page has differently from ICU's windows-936.
char16_t DeviceCell(int lead, int trail, char16_t reference) {
  if (lead == 0xA1 && trail == 0xAA) return 0x2015;
  if (lead == 0xA8 && trail == 0x44) return 0x2014;
  return reference;
}

bool IsPrivateUse(char16_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// Every cell as ICU's uconv decodes it (0: no character), each pair on its own line.
std::optional<std::vector<char16_t>> IcuCells(const test::DeviceRoot& root) {
  if (!cptest::HaveProgram("uconv")) return std::nullopt;
  std::string input;
  for (int cell = 0; cell < kCells; ++cell) input += Pair(cell) + "\n";
  auto out = cptest::RunFilter(root, "uconv -f windows-936 -t UTF-16LE --callback substitute",
                               input);
  if (!out) return std::nullopt;
  std::u16string text = cptest::FromUtf16Le(*out);
  std::vector<char16_t> cells;
  size_t start = 0;
  for (size_t end; (end = text.find(u'\n', start)) != std::u16string::npos; start = end + 1) {
    std::u16string line = text.substr(start, end - start);
    bool one = line.size() == 1 && line[0] >= 0x80 && line[0] != 0xFFFD && line[0] != 0x1A;
    cells.push_back(one ? line[0] : 0);
  }
  return cells;
}

TEST(GbkTable, EveryCellIsIcuWindows936ExceptTheTwoDeviceCells) {
  test::DeviceRoot root;
  auto icu = IcuCells(root);
  if (!icu) GTEST_SKIP() << "uconv (icu-devtools) is not installed";
  ASSERT_EQ(icu->size(), static_cast<size_t>(kCells));
  const GbkTables* t = Platform_GbkTables();
  int differences = 0;
  for (int cell = 0; cell < kCells; ++cell) {
    char16_t reference = (*icu)[cell];
    ASSERT_EQ(t->toWide[cell], DeviceCell(Lead(cell), Trail(cell), reference))
        << std::hex << Lead(cell) << " " << Trail(cell);
    differences += t->toWide[cell] != reference;
    // The kit's converter reads the same table; a pair without a character is U+FFFD.
    WCHAR wide[kit::kCodePageText];
    kit::CodePage_GbkToWide(Pair(cell).c_str(), 2, wide);
    ASSERT_EQ(wide[0], t->toWide[cell] ? t->toWide[cell] : 0xFFFD);
  }
  EXPECT_EQ(differences, 2);
}

TEST(GbkTable, AgreesWithGlibcWhereverGlibcHasTheCharacter) {
  iconv_t cd = iconv_open("UTF-16LE", "CP936");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "glibc has no CP936 converter";
  const GbkTables* t = Platform_GbkTables();
  int glibcCells = 0;
  for (int cell = 0; cell < kCells; ++cell) {
    std::string in = Pair(cell);
    char* inp = in.data();
    char out[8];
    char* outp = out;
    size_t inLeft = 2, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    bool converted = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) &&
                     outLeft == sizeof out - 2;
    if (converted) {
      ++glibcCells;
      char16_t g = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                         static_cast<unsigned char>(out[1]) << 8);
      ASSERT_EQ(t->toWide[cell], DeviceCell(Lead(cell), Trail(cell), g)) << std::hex << cell;
    } else {
      // glibc leaves out the code page's private-use cells.
      ASSERT_TRUE(t->toWide[cell] == 0 || IsPrivateUse(t->toWide[cell])) << std::hex << cell;
    }
  }
  iconv_close(cd);
  EXPECT_GT(glibcCells, 21000);
}

TEST(GbkTable, EveryCharacterRoundTripsThroughWideAndBack) {
  const GbkTables* t = Platform_GbkTables();
  int characters = 0;
  for (int cell = 0; cell < kCells; ++cell) {
    if (!t->toWide[cell]) continue;
    ++characters;
    WCHAR wide[2] = {t->toWide[cell], 0};
    char back[kit::kCodePageText];
    kit::CodePage_WideToGbk(back, wide);
    ASSERT_EQ(std::string(back), Pair(cell)) << std::hex << cell;
  }
  EXPECT_EQ(characters, 23940);
}

TEST(GbkTable, WholeTextsRoundTripThroughALoadedTable) {
  test::DeviceRoot root;
  cptest::Table table;
  ASSERT_EQ(cptest::LoadEmptyMap(root, table.t, 936), 936);
  const GbkTables* t = Platform_GbkTables();
  std::string text;
  for (int cell = 0; cell <= kCells; ++cell) {
    if (cell < kCells && !t->toWide[cell]) continue;
    if (text.size() == 500 || cell == kCells) {  // texts of 250 characters
      WCHAR* wide = kit::CodePage_AnsiToWideBuf(table.t, text.c_str(), -1);
      ASSERT_EQ(std::char_traits<char16_t>::length(wide), text.size() / 2);
      ASSERT_EQ(std::string(kit::CodePage_WideToAnsiBuf(table.t, wide)), text);
      text.clear();
    }
    if (cell < kCells) text += Pair(cell);
  }
}

struct DecodeCase {
  const char* name;
  std::string bytes;  // exactly the text: no zero follows it
  std::u16string wide;
};

TEST(GbkInput, MalformedBytesNeverReachPastTheTextOrTheTable) {
  const DecodeCase cases[] = {
      {"euro", "\x80", u"\u20AC"},
      {"lead 0xFF", "\xFF" "a", u"\uFFFDa"},
      {"lone lead at the end", "a\xB1", u"a\uFFFD"},
      {"trail below 0x40 stays a character", "\x81" "0", u"\uFFFD0"},
      {"pair without a character", "\x81\x7F" "b", u"\uFFFDb"},
      {"trail 0xFF", "\xFE\xFF", u"\uFFFD"},
      {"first and last cells", "\x81\x40\xFE\xFE", u"\u4E02\uE4C5"},
      {"device cells", "\xA1\xAA\xA8\x44", u"\u2015\u2014"},
      {"zero ends the text", std::string("\xB1\xB1\0\xB1\xB1", 5), u"\u5317"},
      {"lead before the zero", std::string("\xB1\0\x41", 3), u"\uFFFD"},
  };
  for (const DecodeCase& c : cases) {
    std::vector<char> exact(c.bytes.begin(), c.bytes.end());  // ASan guards its end
    WCHAR wide[kit::kCodePageText];
    kit::CodePage_GbkToWide(exact.data(), static_cast<int32_t>(exact.size()), wide);
    EXPECT_EQ(std::u16string(wide), c.wide) << c.name;
    // The platform's code page 936 decodes with the same rules and table.
    WCHAR sys[16];
    int n = MultiByteToWideChar(936, 0, exact.data(), static_cast<int>(exact.size()), sys, 16);
    std::u16string sysText(sys, static_cast<size_t>(n));
    EXPECT_EQ(sysText.substr(0, sysText.find(u'\0')).substr(0, c.wide.size()), c.wide) << c.name;
  }
}

// The text as Gbk_Decode reads it, one character at a time: the rules the
// converter's block decoding must keep.
std::u16string DecodeOneByOne(const std::string& text) {
  const GbkTables* t = Platform_GbkTables();
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t length = text.find('\0');
  if (length == std::string::npos) length = text.size();
  std::u16string wide;
  for (size_t i = 0; i < length && wide.size() < kit::kCodePageText - 1;) {
    WCHAR c;
    i += Gbk_Decode(t, s + i, length - i, &c);
    wide += c;
  }
  return wide;
}

TEST(GbkInput, TextsDecodeAsOneCharacterAtATimeWhereverTheirBytesFall) {
  // Bytes around every edge of the rules: ASCII, 0x3F/0x40 (lowest trail),
  // 0x7F, the euro byte, leads, 0xFF; zeros now and then.
  const unsigned char edges[] = {'a', '0', ' ', 0x3F, 0x40, 0x7E, 0x7F, 0x80, 0x81, 0xA1,
                                 0xB1, 0xD7, 0xFE, 0xFF, 0x00};
  struct Mix {
    const char* name;
    int leadPercent;  // the rest: ASCII or an edge byte
    int edgePercent;
    bool zeros;
  } mixes[] = {
      {"mostly pairs with digits", 85, 3, false},
      {"runs of leads of every length", 60, 30, false},
      {"edge bytes only", 0, 100, false},
      {"mostly ASCII", 5, 5, false},
      {"with zeros", 40, 40, true},
  };
  std::mt19937 rng(24);
  for (const Mix& mix : mixes) {
    for (int round = 0; round < 400; ++round) {
      const size_t size = rng() % (round % 4 == 0 ? 1300 : 200);
      std::string text;
      while (text.size() < size) {
        const int pick = static_cast<int>(rng() % 100);
        unsigned char b;
        if (pick < mix.leadPercent) b = static_cast<unsigned char>(0x81 + rng() % 0x7E);
        else if (pick < mix.leadPercent + mix.edgePercent) b = edges[rng() % (sizeof edges - 1)];
        else b = static_cast<unsigned char>(0x20 + rng() % 0x5F);
        if (mix.zeros && rng() % 300 == 0) b = 0;
        text += static_cast<char>(b);
      }
      const std::vector<char> exact(text.begin(), text.end());  // ASan guards its end
      WCHAR wide[kit::kCodePageText];
      kit::CodePage_GbkToWide(exact.data(), static_cast<int32_t>(exact.size()), wide);
      ASSERT_EQ(std::u16string(wide), DecodeOneByOne(text)) << mix.name << " round " << round;
      // A count shorter than the text stops there, wherever that falls.
      const size_t cut = size ? rng() % size : 0;
      kit::CodePage_GbkToWide(exact.data(), static_cast<int32_t>(cut), wide);
      ASSERT_EQ(std::u16string(wide), DecodeOneByOne(text.substr(0, cut)))
          << mix.name << " round " << round << " cut " << cut;
    }
  }
}

TEST(GbkInput, LeadsAtTheEdgesOfSixtyFourByteBlocks) {
  // A run of leads ending on byte 63, 64 or 65 of the text, followed by a
  // trail, a byte below 0x40 or the text's end.
  for (size_t before = 55; before < 135; ++before) {
    for (const char* after : {"\x40", "0", "\xFF", "\x80", ""}) {
      for (size_t run = 1; run <= 4; ++run) {
        std::string text(before, 'x');
        text += std::string(run, '\xB1') + after + "yz";
        if (std::string(after).empty()) text.resize(before + run);
        const std::vector<char> exact(text.begin(), text.end());
        WCHAR wide[kit::kCodePageText];
        kit::CodePage_GbkToWide(exact.data(), static_cast<int32_t>(exact.size()), wide);
        ASSERT_EQ(std::u16string(wide), DecodeOneByOne(text))
            << before << " ASCII, " << run << " leads, then '" << after << "'";
      }
    }
  }
}

TEST(GbkOutput, OnlyAsciiIsOneByteAndTheRestGoesThroughTheTable) {
  struct EncodeCase {
    const char* name;
    std::u16string wide;
    std::string bytes;
  } cases[] = {
      {"middle dot is a pair, not byte 0xB7", u"\u00B7A", "\xA1\xA4" "A"},
      {"e acute", u"\u00E9", "\xA8\xA6"},
      {"U+0080 has no character and is left out", u"a\u0080b", "ab"},
      {"euro is byte 0x80", u"\u20AC", "\x80"},
      {"Thai is left out, the rest goes on", u"\u0E01\u5317\u4EAC", "\xB1\xB1\xBE\xA9"},
      {"the device cells", u"\u2015\u2014", "\xA1\xAA\xA8\x44"},
  };
  for (const EncodeCase& c : cases) {
    char out[kit::kCodePageText];
    kit::CodePage_WideToGbk(out, c.wide.c_str());
    EXPECT_EQ(std::string(out), c.bytes) << c.name;
    // Read back, every character that was kept is there again.
    WCHAR back[kit::kCodePageText];
    kit::CodePage_GbkToWide(out, -1, back);
    std::u16string kept;
    for (char16_t ch : c.wide) {
      if (ch != 0x80 && ch != 0x0E01) kept += ch;
    }
    EXPECT_EQ(std::u16string(back), kept) << c.name;
  }
}

// The text as Gbk_Encode writes it, one character at a time: characters
// GBK lacks left out, a character that no longer fits ending the result.
std::string EncodeOneByOne(const std::u16string& wide) {
  const GbkTables* t = Platform_GbkTables();
  std::string bytes;
  for (char16_t c : wide) {
    unsigned char pair[2];
    const size_t k = Gbk_Encode(t, c, pair);
    if (bytes.size() + k > kit::kCodePageText - 1) break;
    bytes.append(reinterpret_cast<const char*>(pair), k);
  }
  return bytes;
}

TEST(GbkOutput, TextsEncodeAsOneCharacterAtATimeUpToTheirBuffer) {
  // ASCII, the euro, characters with and without a cell, mixed at random,
  // in texts around the buffer's length so that every kind meets its end.
  const char16_t kinds[] = {u'a', u'7', 0x7F, 0x80, 0x20AC, 0x4E2D, 0x5317, 0x00E9,
                            0x0E01, 0xFFFD, 0xE4C5, 0xD800, 0x2015, 0xFFFF};
  std::mt19937 rng(936);
  for (int round = 0; round < 2000; ++round) {
    std::u16string wide;
    const size_t size = 200 + rng() % 400;
    while (wide.size() < size) {
      const auto pick = rng() % 4;
      wide += pick == 0 ? kinds[rng() % std::size(kinds)]
            : pick == 1 ? static_cast<char16_t>(0x20 + rng() % 0x5F)
                        : static_cast<char16_t>(0x4E00 + rng() % 0x5000);
    }
    std::vector<char> out(kit::kCodePageText);  // ASan guards its end
    kit::CodePage_WideToGbk(out.data(), wide.c_str());
    ASSERT_EQ(std::string(out.data()), EncodeOneByOne(wide)) << "round " << round;
  }
}

TEST(GbkOutput, ResultsStopAtTheirBufferWithoutSplittingAPair) {
  std::u16string chinese(300, u'\u4E2D');
  std::vector<char> out(kit::kCodePageText);  // ASan guards its end
  kit::CodePage_WideToGbk(out.data(), chinese.c_str());
  EXPECT_EQ(std::string(out.data()).size(), 510u);
  std::u16string mixed = u"a" + chinese;
  kit::CodePage_WideToGbk(out.data(), mixed.c_str());
  EXPECT_EQ(std::string(out.data()).size(), 511u);

  std::string ascii(600, 'x');
  std::vector<WCHAR> wide(kit::kCodePageText);
  kit::CodePage_GbkToWide(ascii.c_str(), -1, wide.data());
  EXPECT_EQ(std::char_traits<char16_t>::length(wide.data()), 511u);
}

}  // namespace
