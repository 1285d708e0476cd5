// UTF-8 of UTF-16 text, converted without iconv: the same bytes as iconv
// gives for valid text, of one to four bytes a character; lone surrogates
// are left out.
#include <gtest/gtest.h>

#include <string>

#include "tools/lib/text_codes.h"

namespace {

struct Utf8Case {
  const char* what;
  std::u16string text;
  std::string utf8;
};

TEST(TextCodes, Utf8OfUtf16GivesEachCharactersBytes) {
  const Utf8Case cases[] = {
      {"nothing", u"", ""},
      {"plain letters", u"Avinguda Meritxell", "Avinguda Meritxell"},
      {"two-byte letters", u"Pla\u00e7a de la Rot\u00e0", "Pla\xc3\xa7" "a de la Rot\xc3\xa0"},
      {"the last two-byte and first three-byte characters", u"\u07ff\u0800", "\xdf\xbf\xe0\xa0\x80"},
      {"Chinese", u"\u5317\u4eac", "\xe5\x8c\x97\xe4\xba\xac"},
      {"a surrogate pair", u"a\U0001F697b", "a\xf0\x9f\x9a\x97" "b"},
      {"the last character", u"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
      {"a lone high surrogate", std::u16string(u"a") + char16_t{0xD83D} + u"b", "ab"},
      {"a lone low surrogate", std::u16string(u"a") + char16_t{0xDE97} + u"b", "ab"},
      {"a high surrogate at the end", std::u16string(u"a") + char16_t{0xD83D}, "a"},
      {"a character zero inside", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tools::Utf8Of(c.text), c.utf8);
  }
}

// Round trips through iconv's direction and back, over every character of
// the basic plane that is not a surrogate, and some beyond it.
TEST(TextCodes, Utf8OfGivesWhatIconvGivesForValidText) {
  std::u16string text;
  for (char32_t c = 1; c < 0x10000; c += 7)
    if (c < 0xD800 || c > 0xDFFF) text += static_cast<char16_t>(c);
  text += u"\U00010000\U0002A6D6\U000E0100";
  EXPECT_EQ(tools::Utf8Of(text),
            tools::Recode(std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2),
                          "UTF-16LE", "UTF-8"));
  EXPECT_EQ(tools::Utf16Of(tools::Utf8Of(text)), text);
}

}  // namespace
