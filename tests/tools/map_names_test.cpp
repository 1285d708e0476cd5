// Names in the map code page, checked against the platform's GBK table
// (what the system reads them with) and glibc's iconv.
#include "tools/mapmake/map_names.h"

#include <gtest/gtest.h>

#include <map>
#include <iconv.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "kit/code_page.h"
#include "kit/code_page_file.h"
#include "platform/platform.h"
#include "tools/lib/map_layer_plan.h"

namespace {

using mapmake::NameEncoder;

std::string Gbk(const std::u16string& text) {
  std::vector<char> out(text.size() * 2 + 1);
  int n = WideCharToMultiByte(936, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()),
                              nullptr, nullptr);
  return n > 0 ? std::string(out.data(), n - 1) : std::string();
}

std::u16string FromGbk(const std::string& bytes) {
  std::vector<char16_t> out(bytes.size() + 1);
  int n = MultiByteToWideChar(936, 0, bytes.c_str(), -1, out.data(), static_cast<int>(out.size()));
  return n > 0 ? std::u16string(out.data(), n - 1) : std::u16string();
}

std::string Iconv(const std::string& utf8, const char* to) {
  iconv_t cd = iconv_open(to, "UTF-8");
  std::string out(utf8.size() * 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* o = out.data();
  size_t inLeft = utf8.size(), outLeft = out.size();
  size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return "<iconv failed>";
  out.resize(out.size() - outLeft);
  return out;
}

bool Ascii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

struct GbkCase {
  const char* utf8;
  const char16_t* stored;  // what the name reads back as
  int transliterated;
};

TEST(NameEncoderGbk, WritesWhatThePlatformReadsAndTransliteratesTheRest) {
  const GbkCase cases[] = {
      {"北京路", u"北京路", 0},
      {"Carrer de la Unió", u"Carrer de la Unió", 0},  // ó is a GBK pinyin letter
      {"Plaça del Poble", u"Placa del Poble", 1},      // ç is not in GBK
      {"Москва", u"Москва", 0},                         // GB2312 has Cyrillic
      {"  Avinguda\tMeritxell\n ", u"Avinguda Meritxell", 0},
  };
  NameEncoder names(936, false);
  for (const GbkCase& c : cases) {
    std::string bytes = names.Encode(c.utf8, 255);
    EXPECT_EQ(FromGbk(bytes), c.stored) << c.utf8;
    EXPECT_EQ(bytes, Gbk(c.stored)) << c.utf8;
  }
  EXPECT_EQ(names.stats().names, 5);
  EXPECT_EQ(names.stats().transliterated, 1);
  EXPECT_EQ(names.stats().dropped, 0);
}

TEST(NameEncoderGbk, ScriptsOutsideGbkBecomeLatinLetters) {
  NameEncoder names(936, false);
  std::string thai = names.Encode("กรุงเทพ", 255);
  EXPECT_FALSE(thai.empty());
  EXPECT_TRUE(Ascii(thai)) << thai;
  std::string arabic = names.Encode("شارع القاهرة", 255);
  EXPECT_FALSE(arabic.empty());
  EXPECT_TRUE(Ascii(arabic)) << arabic;
  EXPECT_EQ(names.stats().transliterated, 2);
}

TEST(NameEncoderGbk, TransliteratedNamesAreAsciiEvenForHanzi) {
  NameEncoder names(936, true);
  EXPECT_EQ(names.Encode("北京", 255), "bei jing");
  EXPECT_EQ(names.Encode("Plaça", 255), "Placa");
  EXPECT_EQ(names.Encode("Abc", 255), "Abc");
  EXPECT_EQ(names.stats().transliterated, 2);
}

TEST(NameEncoderGbk, CutsAtACharacterBoundaryWithinTheLimit) {
  NameEncoder names(936, false);
  const std::string twenty = "中华人民共和国北京市东城区长安街一号";
  std::string cut = names.Encode(twenty, 30);
  EXPECT_EQ(cut.size(), 30u);
  EXPECT_EQ(FromGbk(cut), u"中华人民共和国北京市东城区长安");
  std::string odd = names.Encode(twenty, 29);
  EXPECT_EQ(odd.size(), 28u);  // never half a character
  EXPECT_EQ(names.Encode("ab中", 3), "ab");
  EXPECT_EQ(names.stats().cut, 3);
  EXPECT_EQ(names.Encode("", 30), "");
  EXPECT_EQ(names.Encode("   ", 30), "");
}

TEST(NameEncoderSingleByte, CutsAtAWordBoundaryNearTheLimitAndNotOnASeparator) {
  const struct {
    const char* utf8;
    const char* cut;  // UTF-8 of what is kept of 30 bytes
    bool inWord;
  } kCases[] = {
      {"Carrer de Mossèn Cinto Verdaguer i Santaló", "Carrer de Mossèn Cinto", false},
      {"Carretera de la Comella-Escaldes", "Carretera de la Comella", false},
      {"Plaça Rebés, Andorra la Vella, Principat", "Plaça Rebés, Andorra la Vella", false},
      {"Xx Supercalifragilisticexpialidocious", "Xx Supercalifragilisticexpiali", true},
      {"Ab Supercalifragilisticexpialid Road", "Ab Supercalifragilisticexpiali", true},
  };
  NameEncoder names(1252, false);
  int64_t inWord = 0;
  for (const auto& c : kCases) {
    EXPECT_EQ(names.Encode(c.utf8, 30), Iconv(c.cut, "CP1252")) << c.utf8;
    inWord += c.inWord;
  }
  EXPECT_EQ(names.stats().cut, static_cast<int64_t>(std::size(kCases)));
  EXPECT_EQ(names.stats().cutInWord, inWord);
  // Names that fit stay whole, their inner punctuation too.
  EXPECT_EQ(names.Encode("Carrer de la Unió, 3", 30), Iconv("Carrer de la Unió, 3", "CP1252"));
  EXPECT_EQ(names.stats().cut, static_cast<int64_t>(std::size(kCases)));
}

TEST(NameEncoderGbk, CutsMixedNamesBesideChineseCharactersOrAtSpaces) {
  NameEncoder names(936, false);
  // 12 Chinese characters (24 bytes) and a word: the word does not fit.
  EXPECT_EQ(FromGbk(names.Encode("中华人民共和国北京市东城区 Dongcheng", 30)), u"中华人民共和国北京市东城区");
  // A Latin name cut at its last space, its GBK letters two bytes each.
  EXPECT_EQ(FromGbk(names.Encode("Carrer de la Unió i de Sant Andreu", 30)), u"Carrer de la Unió i de Sant");
  EXPECT_EQ(names.stats().cutInWord, 0);
}

TEST(NameEncoderGbk, CharactersWithoutAnyFormAreDroppedAndCounted) {
  NameEncoder names(936, false);
  EXPECT_EQ(names.Encode("Bar \xF0\x9F\x8D\xBA", 255), "Bar");  // a beer mug
  EXPECT_EQ(names.stats().dropped, 1);
}

TEST(NameEncoderSingleByte, WritesTheCodePageAndItsTable) {
  NameEncoder names(1252, false);
  EXPECT_EQ(names.Encode("Plaça de la Creu", 255), Iconv("Plaça de la Creu", "CP1252"));
  EXPECT_EQ(names.Encode("Москва", 255), "Moskva");
  EXPECT_EQ(names.stats().transliterated, 1);
  std::string table = names.CodePageMember();
  ASSERT_FALSE(table.empty());
  std::vector<char> text(table.begin(), table.end());
  text.push_back('\0');
  std::unique_ptr<kit::CodePageMap, void (*)(kit::CodePageMap*)> map(
      kit::CodePageMap_Parse(text.data(), table.size()), kit::CodePageMap_Free);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->entryCount, 256);
  EXPECT_EQ(map->entries[0xE7].wide, 0x00E7);  // ç
  EXPECT_EQ(map->entries[0x80].wide, 0x20AC);  // €
  EXPECT_TRUE(NameEncoder(936, false).CodePageMember().empty());
}

// The Latin forms the plan keeps for its class labels are what ICU makes of
// the labels, so a single-byte page's default style reads the same from
// either.
TEST(NameEncoderSingleByte, KeptLatinLabelsAreWhatTheTransliteratorWrites) {
  NameEncoder western(1252, false);
  for (const tools::LayerClass& c : tools::LayerClasses()) {
    EXPECT_EQ(western.Encode(c.label, 64), western.Encode(c.latin, 64)) << c.key;
    EXPECT_STREQ(tools::LatinLabel(c.label), c.latin) << c.key;
  }
  EXPECT_EQ(tools::LatinLabel("no label"), nullptr);
}

// What the names hold beyond ASCII, as written: counted per character
// after transliteration and cut (a letter the page lacks counts as the
// Latin letters it became), and listed the most used first for the
// install's keyboard.
TEST(NameEncoderSingleByte, TheLettersBeyondAsciiTheNamesHoldAreCountedAsWritten) {
  NameEncoder names(1252, false);
  names.Encode("M\u00f6nchh\u00f6fen", 255);
  names.Encode("Schlo\u00dfgasse", 255);
  names.Encode("\u0141\u00f3d\u017a", 255);   // Ł and ź are not in 1252; ó is
  names.Encode("Caf\u00e9 de la Gare", 7);  // cut to "Café de"
  names.Encode("Stra\u00dfe der Einheit", 6);  // cut after "Straße": the ß is kept
  const std::map<char32_t, int64_t> expected = {
      {U'\u00f6', 2}, {U'\u00df', 2}, {U'\u00f3', 1}, {U'\u00e9', 1}};
  EXPECT_EQ(names.stats().letters, expected);
  // Ties in the order of their codes.
  EXPECT_EQ(NameLettersText(names.stats()), "\u00df 2\n\u00f6 2\n\u00e9 1\n\u00f3 1\n");
  NameEncoder plain(1252, false);
  plain.Encode("Carrer Major", 255);
  EXPECT_EQ(NameLettersText(plain.stats()), "");
}

TEST(NameEncoderSingleByte, RefusesPagesThatAreUnknownOrMultiByte) {
  EXPECT_THROW(NameEncoder(12345, false), std::invalid_argument);
  EXPECT_THROW(NameEncoder(950, false), std::invalid_argument);  // Big5
  EXPECT_THROW(NameEncoder(0, false), std::invalid_argument);
  EXPECT_NO_THROW(NameEncoder(1251, false));
}

}  // namespace
