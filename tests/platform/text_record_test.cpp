// Recorded drawings and window texts.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "platform/win_text.h"
#include "platform/win_window_text.h"
#include "tests/platform/gdi_test_util.h"

namespace {

TEST(TextRecord, DrawingsAreRecordedInOrder) {
  Platform_ClearDrawText();
  gditest::Surface s(gditest::Rgb565(320, -48));
  HDC dc = s.dc();
  SIZE line{};
  ASSERT_TRUE(GetTextExtentExPointW(dc, u"R", 1, 0, nullptr, nullptr, &line));
  RECT rect{1, 2, 300, 40};
  EXPECT_EQ(DrawTextW(dc, u"Road \u5317", -1, &rect, DT_CENTER | DT_SINGLELINE), line.cy);
  EXPECT_EQ(DrawTextW(dc, u"abcdef", 3, &rect, DT_LEFT), line.cy);
  ASSERT_EQ(Platform_DrawTextCount(), 2);
  HDC seenDc = nullptr;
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
  ASSERT_TRUE(Platform_GetDrawText(1, nullptr, whole, 16, nullptr, nullptr));
  EXPECT_EQ(std::u16string(whole), u"abc");
  EXPECT_FALSE(Platform_GetDrawText(2, nullptr, whole, 16, nullptr, nullptr));
  EXPECT_EQ(DrawTextW(dc, nullptr, -1, &rect, 0), 0);
  EXPECT_EQ(DrawTextW(reinterpret_cast<HDC>(0x20), u"x", -1, &rect, 0), 0) << "no DC";
  rect = RECT{10, 20, 0, 0};
  EXPECT_EQ(DrawTextW(dc, u"ab", -1, &rect, DT_CALCRECT), line.cy);
  EXPECT_EQ(Platform_DrawTextCount(), 2) << "failures and measuring draw nothing";
  Platform_ClearDrawText();
  EXPECT_EQ(Platform_DrawTextCount(), 0);
}

TEST(WindowTexts, AreKeptPerWindow) {
  HWND a = reinterpret_cast<HWND>(0x7001), b = reinterpret_cast<HWND>(0x7002);
  ASSERT_TRUE(SetWindowTextW(a, u"North \u5317"));
  ASSERT_TRUE(SetWindowTextW(b, u"b"));
  WCHAR text[16];
  EXPECT_EQ(GetWindowTextW(a, text, 16), 7);
  EXPECT_EQ(std::u16string(text), u"North \u5317");
  EXPECT_EQ(GetWindowTextW(a, text, 4), 3);
  EXPECT_EQ(std::u16string(text), u"Nor");
  ASSERT_TRUE(SetWindowTextW(a, nullptr));
  EXPECT_EQ(GetWindowTextW(a, text, 16), 0);
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(GetWindowTextW(reinterpret_cast<HWND>(0x7003), text, 16), 0) << "no text yet";
  EXPECT_FALSE(SetWindowTextW(nullptr, u"x"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(GetWindowTextW(b, text, 0), 0);
}

}  // namespace
