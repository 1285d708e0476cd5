// The ANSI code page 936 through the process's GBK table.
#include <gtest/gtest.h>

#include <string>

#include "platform/gbk.h"
#include "platform/platform.h"

namespace {

// Passes the byte count explicitly, so the result has no terminator and its length is exactly the
// returned count. The text must fit 64 units.
std::u16string Decode(UINT cp, const std::string& bytes) {
  WCHAR w[64];
  int n = MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), w, 64);
  return std::u16string(w, static_cast<size_t>(n));
}

std::string Encode(UINT cp, const std::u16string& text, BOOL* usedDefault) {
  char b[64];
  int n = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), b, 64, nullptr,
                              usedDefault);
  return std::string(b, static_cast<size_t>(n));
}

TEST(Gbk, TheAnsiCodePageDecodesAndEncodesWithTheTable) {
  ASSERT_EQ(GetACP(), 936u);
  EXPECT_EQ(Decode(CP_ACP, "\xB1\xB1\xBE\xA9 1"), u"\u5317\u4EAC 1");
  // 0x80 alone is the euro sign and A1 AA is one pair. FF and the lead byte 81 with nothing after
  // it each become one U+FFFD.
  EXPECT_EQ(Decode(CP_ACP, "\x80\xA1\xAA\xFF\x81"), u"\u20AC\u2015\uFFFD\uFFFD");
  // Starts as TRUE, so the check below shows that a lossless conversion clears it.
  BOOL used = TRUE;
  EXPECT_EQ(Encode(CP_ACP, u"\u5317\u4EAC\u20AC\u2014", &used), "\xB1\xB1\xBE\xA9\x80\xA8\x44");
  EXPECT_FALSE(used);
  EXPECT_EQ(Encode(CP_ACP, u"a\u0E01b", &used), "a?b");
  EXPECT_TRUE(used);
  char b[8];
  EXPECT_EQ(WideCharToMultiByte(936, 0, u"\u0E01", 1, b, 8, "*", nullptr), 1);
  EXPECT_EQ(b[0], '*');
}

TEST(Gbk, UsAsciiStaysSevenBit) {
  EXPECT_EQ(Decode(20127, "\xB1\xB1z"), u"\uFFFD\uFFFDz");
  BOOL used = FALSE;
  EXPECT_EQ(Encode(20127, u"\u5317z", &used), "?z");
  EXPECT_TRUE(used);
}

TEST(Gbk, OneTableWithAReverseIndex) {
  const GbkTables* t = Platform_GbkTables();
  ASSERT_EQ(t, Platform_GbkTables());
  // The table is flat: one row of GBK_COLUMNS entries per lead byte, with both bytes counted from
  // their first valid value.
  EXPECT_EQ(t->toWide[(0xA1 - GBK_LEAD_FIRST) * GBK_COLUMNS + (0xAA - GBK_TRAIL_FIRST)], 0x2015);
  EXPECT_EQ(t->fromWide[0x2015], 0xA1AA);
  EXPECT_EQ(t->fromWide[0x20AC], 0x80);
  EXPECT_EQ(t->fromWide[0x00B7], 0xA1A4);
  // Zero means the character has no encoding. Byte 80 belongs to the euro sign, so U+0080 gets
  // none.
  EXPECT_EQ(t->fromWide[0x0080], 0);
  EXPECT_EQ(t->fromWide[0xFFFD], 0);
}

}  // namespace
