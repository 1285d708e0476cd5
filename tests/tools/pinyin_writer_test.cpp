// The pinyin table: its layout from the format, and letters from the
// Unicode Han database (Debian's unicode-data; skipped when absent).
#include "tools/lib/pinyin_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/platform.h"
#include "tools/mapmake/source_file.h"

namespace {

// Entries of the table by code.
std::map<uint16_t, std::string> Entries(const std::string& table) {
  std::map<uint16_t, std::string> entries;
  // Each record is four bytes: a two-byte code, then two bytes of letters. The loop bound leaves
  // out a tail shorter than a record, so substr reads full records.
  for (size_t at = 0; at + 4 <= table.size(); at += 4) {
    // The code is stored low byte first. The casts to uint8_t keep a byte above 0x7F from
    // sign-extending and filling the high bits: bytes D8 D6 give 0xD6D8.
    auto code = static_cast<uint16_t>(static_cast<uint8_t>(table[at]) |
                                      static_cast<uint8_t>(table[at + 1]) << 8);
    // A single letter is padded with NUL, so "A\0" becomes "A" and two NULs become an empty
    // string, which lets the tests compare with plain literals.
    std::string letters = table.substr(at + 2, 2);
    while (!letters.empty() && letters.back() == '\0') letters.pop_back();
    entries[code] = letters;
  }
  return entries;
}

// Code page 936 is GBK. The lead byte goes into the high half, which gives the same number that
// Entries rebuilds from the table, so the result can serve as its key.
uint16_t GbCode(const char16_t* one) {
  char bytes[4] = {};
  WideCharToMultiByte(936, 0, one, 1, bytes, sizeof bytes, nullptr, nullptr);
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) << 8 | static_cast<uint8_t>(bytes[1]));
}

// Lines are code point, field and value, parted by tabs. The first character has its kHanyuPinlu
// line before kMandarin, yet H must come first, so the order of lines does not decide.
const char kSample[] =
    "# comment line\n"
    "U+5475\tkHanyuPinlu\tā(392) hē(64)\n"
    "U+5475\tkMandarin\thē\n"
    "U+91CD\tkMandarin\tzhòng\n"
    "U+91CD\tkXHC1983\t0149.100:chóng 1502.040:zhòng\n"
    "U+8272\tkMandarin\tsè\n"
    "U+8272\tkTGHZ2013\t321.110:sè 323.100:shǎi\n"
    "U+5516\tkHanyuPinyin\t10437.080:ń,ň,ǹ\n"
    "U+7231\tkMandarin\tài\n"
    "U+7231\tkDefinition\tlove\n";

TEST(PinyinInitials, FirstFromTheCustomaryReadingSecondFromAnotherInitial) {
  tools::UnihanReadings r = tools::ParseUnihanReadings(kSample);
  EXPECT_EQ(tools::PinyinInitials(r, U'呵'), "HA");
  // The kXHC1983 line lists chóng first, but kMandarin's zhòng gives the first letter and chóng
  // only the second.
  EXPECT_EQ(tools::PinyinInitials(r, U'重'), "ZC");
  EXPECT_EQ(tools::PinyinInitials(r, U'色'), "S");   // shǎi starts with the same letter
  EXPECT_EQ(tools::PinyinInitials(r, U'唖'), "N");   // only kHanyuPinyin, a toned n
  EXPECT_EQ(tools::PinyinInitials(r, U'爱'), "A");   // a toned vowel
  EXPECT_EQ(tools::PinyinInitials(r, U'北'), "");    // not in the sample
}

TEST(PinyinTable, IsDenseFromTheFirstToTheLastCode) {
  std::string table = tools::PinyinTableBytes(tools::ParseUnihanReadings(kSample));
  ASSERT_EQ(table.size(), 4u * (tools::kPinyinLastCode - tools::kPinyinFirstCode + 1));
  auto entries = Entries(table);
  // The map sorts by code, so its two ends are the lowest and highest codes in the table.
  EXPECT_EQ(entries.begin()->first, tools::kPinyinFirstCode);
  EXPECT_EQ(entries.rbegin()->first, tools::kPinyinLastCode);
  EXPECT_EQ(entries[GbCode(u"重")], "ZC");
  EXPECT_EQ(entries[GbCode(u"爱")], "A");
  EXPECT_EQ(entries[0xB0FF], "");  // no character
}

TEST(PinyinTable, FromDebiansUnihanCoversEveryGb2312Hanzi) {
  const std::string path = mapmake::kDefaultUnihanPath;
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is missing (unicode-data)";
  tools::PinyinTableStats stats;
  std::string table =
      tools::PinyinTableBytes(tools::ParseUnihanReadings(mapmake::ReadSourceFile(path)), &stats);
  EXPECT_EQ(stats.characters, 6763);  // the hanzi of GB2312
  EXPECT_EQ(stats.withLetters, 6763);
  auto entries = Entries(table);
  struct Known {
    const char16_t* hanzi;
    const char* letters;
  };
  for (const Known& k : {Known{u"北", "B"}, Known{u"京", "J"}, Known{u"长", "ZC"}, Known{u"重", "ZC"},
                         Known{u"行", "XH"}, Known{u"啊", "A"}, Known{u"庆", "Q"}, Known{u"厦", "SX"}})
    EXPECT_EQ(entries[GbCode(k.hanzi)], k.letters) << static_cast<int>(k.hanzi[0]);
}

}  // namespace
