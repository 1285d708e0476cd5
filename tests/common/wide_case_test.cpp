// Upper-casing UTF-16 text: through a single-byte map code page's case
// table (Windows-1252 from glibc's iconv), and by the system's own mapping
// checked against ICU.
#include "common/wide_case.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>

#include "kit/code_page.h"
#include "kit/code_page_file.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tools/lib/code_page_writer.h"

namespace {

struct Table {
  kit::CodePageTable* t = kit::CodePageTable_Create();
  ~Table() { kit::CodePageTable_Destroy(t); }
};

// Windows-1252 with its case sections, loaded as the map code page.
void LoadCp1252(const test::DeviceRoot& root, kit::CodePageTable* table) {
  tools::CodePageFileWriter w;
  ASSERT_TRUE(tools::SingleByteCodePageFromIconv("CP1252", &w));
  test::WriteHostFile(root.Host("MapCodePage.T"), w.Build());
  ASSERT_EQ(kit::CodePage_LoadTables(table, "\\MapCodePage.T", 1252, 0), 1252);
}

TEST(WideUpper, ASingleByteCodePageFoldsWhatItHoldsAndKeepsTheRest) {
  test::DeviceRoot root;
  Table table;
  LoadCp1252(root, table.t);
  struct Case {
    std::u16string text, want;
  } cases[] = {
      {u"abc xyz", u"ABC XYZ"},
      {u"àéÿ", u"ÀÉŸ"},
      // Characters the code page lacks stay, and nothing after them is lost.
      {u"жa€ßb", u"жA€ßB"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    WText_ToUpper(table.t, text.data());
    EXPECT_EQ(text, c.want);
  }
  // A text longer than the code page's conversion buffer is folded whole.
  std::u16string longText(3000, u'é');
  WText_ToUpper(table.t, longText.data());
  EXPECT_EQ(longText, std::u16string(3000, u'É'));
}

TEST(WideUpper, WithoutACaseTableTheSystemMappingAgreesWithIcu) {
  Table gbk;  // no map loaded: the system's mapping
  int compared = 0;
  for (char32_t c = 1; c < 0x530; ++c) {
    const UChar32 icu = u_toupper(static_cast<UChar32>(c));
    if (icu > 0xFFFF) continue;
    std::u16string text(1, static_cast<char16_t>(c));
    WText_ToUpper(gbk.t, text.data());
    EXPECT_EQ(static_cast<UChar32>(text[0]), icu) << std::hex << static_cast<uint32_t>(c);
    ++compared;
  }
  EXPECT_GT(compared, 1000);
  // Surrogate pairs pass untouched; null is accepted.
  std::u16string pair = u"\U0001D41Aa";
  WText_ToUpper(nullptr, pair.data());
  EXPECT_EQ(pair, u"\U0001D41AA");
  WText_ToUpper(gbk.t, nullptr);
  EXPECT_EQ(CharUpperW(nullptr), nullptr);
}

}  // namespace
