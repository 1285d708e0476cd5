// "MapCodePage.T" tables and the conversions, folding and keys over them.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/arabic.h"
#include "kit/code_page.h"
#include "kit/code_page_file.h"
#include "kit/search_key.h"
#include "platform/platform.h"
#include "tests/kit/code_page_support.h"
#include "tools/lib/pkg_writer.h"

namespace {

using cptest::Table;
using tools::CodePageFileWriter;

// A map of `n` entries: byte b gives U+0100 + b, and converts back to byte b.
CodePageFileWriter ShiftedMap(int n) {
  CodePageFileWriter w;
  // With n of 0x80, bytes 0x80 and up get no entry; tests use that to reach the paths for
  // characters that cannot be converted.
  for (int b = 0; b < n; ++b) w.AddEntry(b, 0, 0x100 + b);
  return w;
}

CodePageFileWriter Cp1256FromGlibc() {
  CodePageFileWriter w;
  // The function returns a value, so a fatal ASSERT is not possible here. The failure is recorded
  // and the test runs on with the writer as it is.
  if (!tools::SingleByteCodePageFromIconv("CP1256", &w)) ADD_FAILURE() << "no CP1256 in iconv";
  return w;
}

TEST(CodePageLoad, MissingFilesLoadNothingButKeepTheCodePage) {
  test::DeviceRoot root;
  Table table;
  // Loads a good map first, so that the failing load below has something to release.
  ASSERT_EQ(cptest::Load(root, table.t, ShiftedMap(4), 1252, 7), 1252);
  EXPECT_EQ(table.t->mapCount, 1);
  // A failed load returns -1 and drops the old map, yet stores the new code page and variant,
  // because conversions and keys still depend on them.
  EXPECT_EQ(kit::CodePage_LoadTables(table.t, "\\Nowhere.T", 1256, 98001), -1);
  EXPECT_EQ(table.t->mapCount, 0);
  EXPECT_EQ(table.t->map, nullptr);
  EXPECT_EQ(table.t->codePage, 1256);
  EXPECT_EQ(table.t->variant, 98001);

  // A path of the form "package,entry" reads from inside a package. The name after the comma must
  // exist there: the first load asks for an entry that was not added.
  tools::PkgWriter pkg;
  pkg.Add("Other.T", ShiftedMap(4).Build());
  pkg.Save(root.Host("skin.pkg"));
  EXPECT_EQ(kit::CodePage_LoadTables(table.t, "\\skin.pkg,MapCodePage.T", 1252, 0), -1);
  EXPECT_EQ(kit::CodePage_LoadTables(table.t, "\\skin.pkg,Other.T", 1252, 0), 1252)
      << "an entry of a package";
  EXPECT_EQ(kit::CodePage_LoadTables(table.t, "\\skin.pkg,Other.T", -1, 0), -1) << "release only";
  EXPECT_EQ(table.t->mapCount, 0);
}

TEST(CodePageLoad, CorruptFilesAreRefused) {
  // A file is a title line, "Count,n,", n lines of byte, second value and code, and then optional
  // sections with their own counts. Each text breaks one rule of that form. A bad section refuses
  // the whole file, even where the byte lines before it were good.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"title only", "MapCodePage\r\n"},
      {"count without comma", "T\r\nCount,3\r\n"},
      {"negative count", "T\r\nCount,-1,\r\n"},
      {"count beyond 65536", "T\r\nCount,65537,\r\n"},
      {"fewer byte lines than the count", "T\r\nCount,3,\r\n0,0,0,\r\n1,0,1,\r\n"},
      {"byte value 256", "T\r\nCount,1,\r\n256,0,65,\r\n"},
      {"negative second value", "T\r\nCount,1,\r\n0,-1,65,\r\n"},
      {"code beyond 16 bits", "T\r\nCount,1,\r\n0,0,65536,\r\n"},
      {"code without its comma", "T\r\nCount,1,\r\n0,0,65\r\n"},
      {"section without count", "T\r\nCount,0,\r\nUPPER,\r\n"},
      {"section longer than the file", "T\r\nCount,0,\r\nCMPER,3,\r\n0,1,\r\n"},
      {"section value beyond a byte", "T\r\nCount,0,\r\nUPPER,1,\r\n0,300,\r\n"},
      {"section line without y", "T\r\nCount,0,\r\nCMPER,1,\r\n0\r\n"},
  };
  test::DeviceRoot root;
  for (const Case& c : cases) {
    // A new table for each text, so a mapCount of 0 is not left from the case before.
    Table table;
    test::WriteHostFile(root.Host("MapCodePage.T"), c.text);
    EXPECT_EQ(kit::CodePage_LoadTables(table.t, "\\MapCodePage.T", 1252, 0), -1) << c.name;
    EXPECT_EQ(table.t->mapCount, 0) << c.name;
  }
}

TEST(CodePageLoad, ReadsTheFormatAsWritten) {
  CodePageFileWriter w = ShiftedMap(256);
  w.AddEntry(65, 0, 0xFF21);  // entries past 255 serve only the way back
  // An unknown line between the byte lines and the sections has to be skipped without ending the
  // read.
  w.AddLine("Comment,1,2,");
  w.AddSection("UPPERCASE", 2, {{0, 7}, {1, 8}});
  std::vector<std::pair<int64_t, int64_t>> many;
  for (int j = 0; j < 300; ++j) many.emplace_back(j, 255 - (j % 256));
  w.AddSection("CMPER", 300, many);
  test::DeviceRoot root;
  Table table;
  ASSERT_EQ(cptest::Load(root, table.t, w, 1252), 1252);
  const kit::CodePageMap* map = table.t->map;
  // The 256 shifted entries plus the extra one, which therefore sits at index 256.
  EXPECT_EQ(map->entryCount, 257);
  EXPECT_EQ(map->entries[256].wide, 0xFF21);
  EXPECT_EQ(map->upperCount, 2);
  EXPECT_EQ(map->upper[1], 8);
  EXPECT_EQ(map->upper[2], 2) << "the rest of a short section stays the identity";
  EXPECT_EQ(map->cmperCount, 300);
  EXPECT_EQ(map->compare[0], 255);
  EXPECT_EQ(map->compare[255], 0);
  char out[kit::kCodePageText];
  // Both characters lead to byte 65: U+FF21 through the extra entry, and U+0141 because it is
  // 0x100 + 0x41.
  EXPECT_STREQ(kit::CodePage_WideToAnsi(table.t, u"\uFF21\u0141", out), "AA");
}

TEST(CodePageLoad, LineEndsOfEitherKindAndAMissingLastOne) {
  test::DeviceRoot root;
  // The second text also has a word after the last comma of a byte line, which must be ignored.
  // Both end right after a comma, so the final line has to count without a line end.
  for (std::string text :
       {std::string("T\nCount,2,\n0,0,0,\n1,0,74,\nCMPER,1,\n0,1,"),
        std::string("T\r\nCount,2,\r\n0,0,0,\r\n1,0,74,extra\r\nCMPER,1,\r\n0,1,")}) {
    Table table;
    test::WriteHostFile(root.Host("MapCodePage.T"), text);
    ASSERT_EQ(kit::CodePage_LoadTables(table.t, "\\MapCodePage.T", 1252, 0), 1252);
    EXPECT_EQ(table.t->map->entries[1].wide, 74);
    EXPECT_EQ(table.t->map->compare[0], 1);
  }
}

TEST(CodePageMaps, BytesWithoutAnEntryGiveReplacementCharacters) {
  test::DeviceRoot root;
  Table table;
  ASSERT_EQ(cptest::Load(root, table.t, ShiftedMap(0x80), 1252), 1252);
  // Exactly four bytes on the heap, so a read beyond the given count would leave the allocation.
  std::vector<char> text = {'\x01', '\x7F', '\x80', '\xFF'};  // no zero after it
  WCHAR wide[kit::kCodePageText];
  kit::CodePage_AnsiToWide(table.t, text.data(), 4, wide);
  EXPECT_EQ(std::u16string(wide), u"\u0101\u017F\uFFFD\uFFFD");
  // The zero is the third of four bytes, so it ends the text before the count does and \x03 is not
  // converted.
  kit::CodePage_AnsiToWide(table.t, "\x01\x02\0\x03", 4, wide);
  EXPECT_EQ(std::u16string(wide), u"\u0101\u0102") << "a zero byte ends the text";
}

TEST(CodePageMaps, ACharacterWithoutAnEntryEndsTheTextWithTwoZeros) {
  test::DeviceRoot root;
  Table table;
  ASSERT_EQ(cptest::Load(root, table.t, ShiftedMap(0x80), 1252), 1252);
  char out[kit::kCodePageText];
  // The filling makes the zeros visible: bytes that the conversion did not write would still be
  // 'x'.
  std::memset(out, 'x', sizeof out);
  kit::CodePage_WideToAnsi(table.t, u"\u0141\u0142\u4E2D\u0143", out);
  // U+0141 and U+0142 give A and B. U+4E2D has no entry and stops the conversion, so U+0143, which
  // could be converted, does not appear as C. Building the string with a length of 4 compares both
  // zeros.
  EXPECT_EQ(std::string(out, 4), std::string("AB\0\0", 4));
}

TEST(CodePageMaps, LongResultsStopAtTheirBuffer) {
  test::DeviceRoot root;
  Table table;
  ASSERT_EQ(cptest::Load(root, table.t, ShiftedMap(0x80), 1252), 1252);
  std::string text(600, 'A');
  // The vector has exactly the size that callers must supply, so one unit too many is a heap
  // overrun.
  std::vector<WCHAR> wide(kit::kCodePageText);  // ASan guards its end
  kit::CodePage_AnsiToWideNoShape(table.t, text.c_str(), -1, wide.data());
  // Of 600 characters, 511 are kept, and the closing zero follows them.
  EXPECT_EQ(std::char_traits<char16_t>::length(wide.data()), 511u);
  std::u16string back(600, u'\u0141');
  std::vector<char> ansi(kit::kCodePageText);
  kit::CodePage_WideToAnsi(table.t, back.c_str(), ansi.data());
  EXPECT_EQ(std::strlen(ansi.data()), 511u);
}

TEST(CodePage1256, AGlibcBuiltTableConvertsEveryByteAsGlibcAndIcuDo) {
  test::DeviceRoot root;
  Table table;
  ASSERT_EQ(cptest::Load(root, table.t, Cp1256FromGlibc(), 1256), 1256);
  std::string all;
  // Byte 0 is left out because it would end the text, which leaves the 255 characters checked
  // below.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  WCHAR wide[kit::kCodePageText];
  kit::CodePage_AnsiToWideNoShape(table.t, all.c_str(), -1, wide);
  ASSERT_EQ(std::char_traits<char16_t>::length(wide), 255u);
  char back[kit::kCodePageText];
  EXPECT_EQ(std::string(kit::CodePage_WideToAnsi(table.t, wide, back)), all)
      << "every byte returns";

  // The comparison with ICU comes last, so the round trip through glibc's table has already been
  // tested when uconv is missing.
  if (!cptest::HaveProgram("uconv")) GTEST_SKIP() << "uconv (icu-devtools) is not installed";
  auto icu = cptest::RunFilter(root, "uconv -f windows-1256 -t UTF-16LE", all);
  ASSERT_TRUE(icu);
  // The command names the byte order, so its output is read as little-endian pairs without looking
  // for a byte order mark.
  EXPECT_EQ(cptest::FromUtf16Le(*icu), std::u16string(wide)) << "ICU agrees with glibc";
}

TEST(CodePage1256, TextIsShapedUnlessAskedNotTo) {
  test::DeviceRoot root;
  Table table;
  ASSERT_EQ(cptest::Load(root, table.t, Cp1256FromGlibc(), 1256), 1256);
  const char* text = "\xC8\xE1\xC7 \xC8";  // BEH LAM ALEF space BEH
  WCHAR plain[kit::kCodePageText], shaped[kit::kCodePageText];
  kit::CodePage_AnsiToWideNoShape(table.t, text, -1, plain);
  EXPECT_EQ(std::u16string(plain), u"\u0628\u0644\u0627 \u0628");
  kit::CodePage_AnsiToWide(table.t, text, -1, shaped);
  // The first BEH takes its initial form, LAM and ALEF join into one ligature in final form, and
  // the BEH after the space is isolated. Five characters become four, so shaping can change the
  // length of a text.
  EXPECT_EQ(std::u16string(shaped), u"\uFE91\uFEFC \uFE8F");
}

TEST(CodePageSystem, WithoutAMapTheSystemCodePageConverts) {
  Table table;
  table.t->codePage = 936;  // set, but no "MapCodePage.T" was read
  WCHAR wide[kit::kCodePageText];
  // The system's code page is set to UTF-8 while the table says 936, which shows that without a
  // map the system's setting decides. The setting is global and outlasts the call.
  Platform_SetAnsiCodePage(65001);
  kit::CodePage_AnsiToWide(table.t, "\xB1\xB1\xE5\x8C\x97", -1, wide);
  EXPECT_EQ(std::u16string(wide), u"\uFFFD\uFFFD\u5317") << "GBK bytes read as UTF-8";
  char ansi[kit::kCodePageText];
  EXPECT_STREQ(kit::CodePage_WideToAnsi(table.t, u"\u5317", ansi), "\xE5\x8C\x97");
  Platform_SetAnsiCodePage(936);
  // Only the first byte of the pair is inside the count, and a lead byte alone becomes U+FFFD.
  kit::CodePage_AnsiToWide(table.t, "\xB1\xB1", 1, wide);
  EXPECT_EQ(std::u16string(wide), u"\uFFFD") << "the count holds";
  table.t->codePage = 1256;
  kit::CodePage_AnsiToWide(nullptr, "ab", -1, wide);
  EXPECT_EQ(std::u16string(wide), u"ab") << "no table at all";
  // This variant takes no output buffer from the caller, and without a table it returns null.
  EXPECT_EQ(kit::CodePage_AnsiToWideBuf(nullptr, "ab", -1), nullptr);
}

TEST(CodePageSystem, LongSystemResultsAreCutToTheBuffer) {
  Table table;
  std::string ascii(600, 'a');
  std::vector<WCHAR> wide(kit::kCodePageText);
  kit::CodePage_AnsiToWide(table.t, ascii.c_str(), -1, wide.data());
  EXPECT_EQ(std::char_traits<char16_t>::length(wide.data()), 511u);
  // At two bytes a character, 300 characters need 600 bytes. 255 pairs fill 510; the 511th byte
  // could hold just half a character and is left unused.
  std::u16string chinese(300, u'\u4E2D');
  std::vector<char> ansi(kit::kCodePageText);
  kit::CodePage_WideToAnsi(table.t, chinese.c_str(), ansi.data());
  EXPECT_EQ(std::strlen(ansi.data()), 510u) << "a pair is not split";
}

TEST(CodePageKeys, FoldCaseUsesTheCompareTableOnlyOutside936) {
  CodePageFileWriter w = ShiftedMap(4);
  // Byte 2 folds to Z, a result that plain upper-casing would not give. The letters a and b lie
  // beyond the three lines, so they keep their values under 1256.
  w.AddSection("CMPER", 3, {{0, 0}, {1, 1}, {2, 'Z'}});
  test::DeviceRoot root;
  Table table;
  ASSERT_EQ(cptest::Load(root, table.t, w, 1256), 1256);
  char text[] = "ab\x02\xC8";
  kit::CodePage_FoldCase(table.t, text);
  EXPECT_STREQ(text, "abZ\xC8") << "beyond the short section the text stays as it was";
  // The text is folded in place, so this call starts from "abZ". Under 936 the ASCII letters are
  // raised without the compare table, and a final \xC8 with no second byte stays.
  table.t->codePage = 936;
  kit::CodePage_FoldCase(table.t, text);
  EXPECT_STREQ(text, "ABZ\xC8");
  char other[] = "mixed Case";
  kit::CodePage_FoldCase(nullptr, other);
  EXPECT_STREQ(other, "MIXED CASE");
}

TEST(CodePageKeys, NormalizedKeysPerCodePage) {
  // Spaces are dropped in every case. The apostrophe stays under 936 and under variant 98001, but
  // goes under 1252 and under 1256 with variant 0. Variant 98001 also turns bytes 1, 9 and 10 into
  // the digits 1, 9 and 0, writes \xC2 as two \xC7 and \xC6 as \xEC. A length cuts the input
  // before spaces are dropped: 3 of "a b'c" is "a b" and gives "ab". A zero byte ends it earlier.
  struct Case {
    int32_t codePage, variant;
    std::string text;
    int32_t length;
    std::string key;
  } cases[] = {
      {936, 0, "AB CD", -1, "ABCD"},
      {936, 0, "it's", -1, "it's"},
      {1252, 0, "it's", -1, "its"},
      {1252, 0, "a b'c", 3, "ab"},
      {1256, 98001, "1 2'", -1, "12'"},
      {1256, 98001, std::string("\x01\x09\x0A", 3), -1, "190"},
      {1256, 98001, "\xC2\xC6\xC8", -1, "\xC7\xC7\xEC\xC8"},
      {1256, 0, "\xC2 '\x01", -1, "\xC2\x01"},
      {936, 0, std::string("AB\0CD", 5), 5, "AB"},
  };
  Table table;
  for (const Case& c : cases) {
    // Code page and variant are arguments here, so one table without a map serves all the cases.
    EXPECT_EQ(std::string(kit::CodePage_NormalizeKey(table.t, c.codePage, c.variant, c.text.data(),
                                                     c.length)),
              c.key)
        << c.codePage << " " << c.text;
  }
  EXPECT_EQ(kit::CodePage_NormalizeKey(nullptr, 936, 0, "a", -1), nullptr);
}

TEST(CodePageKeys, KeysStayWithinTheirBuffer) {
  Table table;
  std::string longText(400, 'k');
  // The key is cut to 255 bytes, whatever the length of the input.
  EXPECT_EQ(std::strlen(kit::CodePage_NormalizeKey(table.t, 936, 0, longText.c_str(), 400)), 255u);
  // Each \xC2 grows to two bytes under this variant. 127 pairs make 254 bytes, and the next pair
  // would need a 256th, so it is dropped whole.
  std::string expanding(255, '\xC2');
  const char* key = kit::CodePage_NormalizeKey(table.t, 1256, 98001, expanding.c_str(), 255);
  EXPECT_EQ(std::strlen(key), 254u) << "pairs that do not fit are left out";
}

}  // namespace

// Text cut to a field: whole characters only, in the code page the table
// reads the text with, so that a cut text never draws half a character.
TEST(CodePageCuts, ATextIsCutAfterItsLastWholeCharacter) {
  test::DeviceRoot root;
  Table gbkMap, singleMap, noMap;
  // An empty map is enough to make the table's own code page rule, as opposed to the system's.
  ASSERT_EQ(cptest::LoadEmptyMap(root, gbkMap.t, 936), 936);
  ASSERT_EQ(cptest::Load(root, singleMap.t, ShiftedMap(256), 1256), 1256);
  noMap.t->codePage = 936;  // set, but no map read: the system's code page rules
  const std::string zhong = "\xD6\xD0", wen = "\xCE\xC4";    // 中 文 in GBK
  const std::string bei = "\xE5\x8C\x97", pi = "\xF0\x9F\x98\x80";  // 北 and U+1F600 in UTF-8
  // Where the system's page differs from the table's, the expected count shows which of them was
  // used: with a map it is the table's, otherwise the system's. For "abc" and two GBK pairs in 6
  // bytes, 3 + 2 fit and the sixth byte would be half a pair, so 5 is right. In UTF-8, two letters
  // and two three-byte characters in 7 bytes give 2 + 3. A sequence cut short by the text's end is
  // left out, but a stray byte counts as one.
  struct Case {
    const char* what;
    kit::CodePageTable* table;
    UINT system;
    std::string text;
    int32_t room;
    int32_t bytes;
  } const cases[] = {
      {"GBK pairs that fit", gbkMap.t, 65001, zhong + wen, 15, 4},
      {"a GBK pair across the room's end", gbkMap.t, 65001, "abc" + zhong + wen, 6, 5},
      {"seven pairs and one lead in fifteen bytes", gbkMap.t, 65001,
       zhong + wen + zhong + wen + zhong + wen + zhong + wen, 15, 14},
      {"a lead byte its writer left before the zero", gbkMap.t, 65001, "ab" + zhong + "\xCE", 15, 4},
      {"a lead before a byte that is no trail counts alone", gbkMap.t, 65001, "\xCE" "1" + wen, 15, 4},
      {"ASCII to the room", gbkMap.t, 65001, std::string(20, 'x'), 15, 15},
      {"a single-byte map cuts anywhere", singleMap.t, 936, "\xC8\xE1\xC7\xC8\xE1", 4, 4},
      {"no map and the system's GBK", noMap.t, 936, "a" + zhong + wen, 4, 3},
      {"no table and the system's GBK", nullptr, 936, zhong + zhong, 3, 2},
      {"no map and UTF-8: a three-byte character across the end", noMap.t, 65001, "ab" + bei + bei, 7, 5},
      {"no map and UTF-8: a four-byte character fits", noMap.t, 65001, pi + "z", 4, 4},
      {"no map and UTF-8: a sequence its writer cut short", noMap.t, 65001, "ab" + bei.substr(0, 2), 15, 2},
      {"no map and UTF-8: a stray tail byte counts alone", noMap.t, 65001, "\x8C" "ab", 15, 3},
      {"no map and US-ASCII: bytes alone", noMap.t, 20127, zhong + wen, 3, 3},
      {"an empty text", gbkMap.t, 936, "", 15, 0},
      {"no room", gbkMap.t, 936, "abc", 0, 0},
  };
  for (const Case& c : cases) {
    // Set again for each case, because the setting is global and the case before may have changed
    // it.
    Platform_SetAnsiCodePage(c.system);
    EXPECT_EQ(kit::CodePage_WholeBytes(c.table, c.text.c_str(), c.room), c.bytes) << c.what;
  }
  // Leaves the system on 936 for whatever runs afterwards.
  Platform_SetAnsiCodePage(936);
  EXPECT_EQ(kit::CodePage_WholeBytes(gbkMap.t, nullptr, 15), 0) << "no text";
}
