// Recorded drawings.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "platform/win_text.h"
#include "tests/platform/gdi_test_util.h"

namespace {

TEST(TextRecord, DrawingsAreRecordedInOrder) {
  Platform_ClearDrawText();
  gditest::Surface s(gditest::Rgb565(320, -48));
  HDC dc = s.dc();
  SIZE line{};
  // DrawTextW returns the height of the text, so the height of one measured letter is what each
  // single-line call below must give.
  ASSERT_TRUE(GetTextExtentExPointW(dc, u"R", 1, 0, nullptr, nullptr, &line));
  RECT rect{1, 2, 300, 40};
  EXPECT_EQ(DrawTextW(dc, u"Road \u5317", -1, &rect, DT_CENTER | DT_SINGLELINE), line.cy);
  // With a count of 3 only "abc" is drawn and recorded, though the string goes on.
  EXPECT_EQ(DrawTextW(dc, u"abcdef", 3, &rect, DT_LEFT), line.cy);
  ASSERT_EQ(Platform_DrawTextCount(), 2);
  HDC seenDc = nullptr;
  // Room for three characters and the zero, to show that a longer text is cut and still ended.
  WCHAR text[4];
  RECT seenRect{};
  UINT format = 0;
  ASSERT_TRUE(Platform_GetDrawText(0, &seenDc, text, 4, &seenRect, &format));
  EXPECT_EQ(seenDc, dc);
  EXPECT_EQ(std::u16string(text), u"Roa") << "cut to the buffer";
  EXPECT_EQ(seenRect.left, 1);
  EXPECT_EQ(seenRect.right, 300);
  EXPECT_EQ(format, DT_CENTER | DT_SINGLELINE);
  WCHAR whole[16];
  // Outputs the caller does not want may be null.
  ASSERT_TRUE(Platform_GetDrawText(1, nullptr, whole, 16, nullptr, nullptr));
  EXPECT_EQ(std::u16string(whole), u"abc");
  EXPECT_FALSE(Platform_GetDrawText(2, nullptr, whole, 16, nullptr, nullptr));
  EXPECT_EQ(DrawTextW(dc, nullptr, -1, &rect, 0), 0);
  EXPECT_EQ(DrawTextW(reinterpret_cast<HDC>(0x20), u"x", -1, &rect, 0), 0) << "no DC";
  // DT_CALCRECT only measures, so this call returns a height like the others but must not add to
  // the count.
  rect = RECT{10, 20, 0, 0};
  EXPECT_EQ(DrawTextW(dc, u"ab", -1, &rect, DT_CALCRECT), line.cy);
  EXPECT_EQ(Platform_DrawTextCount(), 2) << "failures and measuring draw nothing";
  Platform_ClearDrawText();
  EXPECT_EQ(Platform_DrawTextCount(), 0);
}

}  // namespace
