// Text measured in fixed cells and recorded drawings; window texts.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "platform/win_text_record.h"
#include "platform/win_window_text.h"

namespace {

TEST(TextRecord, DrawingsAreRecordedInOrder) {
  Platform_ClearDrawText();
  Platform_SetTextCell(8, 16, 16);
  HDC dc = reinterpret_cast<HDC>(0x20);
  RECT rect{1, 2, 300, 40};
  EXPECT_EQ(DrawTextW(dc, u"Road \u5317", -1, &rect, DT_CENTER | DT_SINGLELINE), 16);
  EXPECT_EQ(DrawTextW(dc, u"abcdef", 3, &rect, DT_LEFT), 16);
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
  Platform_ClearDrawText();
  EXPECT_EQ(Platform_DrawTextCount(), 0);
}

TEST(TextRecord, MeasuringInCells) {
  Platform_ClearDrawText();
  Platform_SetTextCell(7, 14, 15);
  RECT rect{10, 20, 0, 0};
  EXPECT_EQ(DrawTextW(nullptr, u"ab\u4E2D", -1, &rect, DT_CALCRECT), 15);
  EXPECT_EQ(rect.right, 10 + 7 + 7 + 14);
  EXPECT_EQ(rect.bottom, 35);
  EXPECT_EQ(Platform_DrawTextCount(), 0) << "measuring draws nothing";
  SIZE size{};
  int fit = -1, dx[3] = {};
  ASSERT_TRUE(GetTextExtentExPointW(nullptr, u"ab\u4E2D", 3, 20, &fit, dx, &size));
  EXPECT_EQ(size.cx, 28);
  EXPECT_EQ(size.cy, 15);
  EXPECT_EQ(fit, 2);
  EXPECT_EQ(dx[0], 7);
  EXPECT_EQ(dx[2], 28);
  EXPECT_FALSE(GetTextExtentExPointW(nullptr, u"a", -1, 0, nullptr, nullptr, &size));
  Platform_SetTextCell(8, 16, 16);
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
