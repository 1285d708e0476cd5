/*
 * Checks text conversion between code pages and the record of message boxes. The conversions
 * return a length, which counts the closing zero when the input length is -1, or 0 with the reason
 * in GetLastError. The ANSI code page and the message box record belong to the process, so the
 * tests put them back or clear them.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

TEST(CodePages, Utf8RoundTripAndBufferRules) {
  // The literal is split after \x9F because the "e" would otherwise be read as another hex digit.
  const char* utf8 = "Stra\xC3\x9F" "e \xE5\x8C\x97\xE4\xBA\xAC \xF0\x9F\x9A\x97";
  int need = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  ASSERT_EQ(need, 13);  // 10 characters, a surrogate pair, the zero
  WCHAR w[16];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w, 16), need);
  EXPECT_EQ(std::u16string(w), u"Straße 北京 🚗");
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w, 5), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char back[32];
  int n = WideCharToMultiByte(CP_UTF8, 0, u"Straße 北京 🚗", -1, back, 32, nullptr, nullptr);
  // n counts the closing zero, which the string must not include.
  EXPECT_EQ(std::string(back, static_cast<size_t>(n) - 1), utf8);
  // Without the zero: only the characters given.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 2, w, 16), 2);
}

TEST(CodePages, InvalidUtf8BecomesReplacementCharacters) {
  WCHAR w[8];
  // The cut-off sequence E5 8C gives one replacement character, not two, and the stray FF another.
  // With a length of 5 no zero is written, so the string is built from n.
  int n = MultiByteToWideChar(CP_UTF8, 0, "a\xE5\x8C" "b\xFF", 5, w, 8);
  EXPECT_EQ(std::u16string(w, n), u"a\uFFFDb\uFFFD");
}

TEST(CodePages, AnsiIsASetting) {
  EXPECT_EQ(GetACP(), 936u);
  WCHAR w[8];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "Map1", -1, w, 8), 5);
  EXPECT_EQ(std::u16string(w), u"Map1");
  Platform_SetAnsiCodePage(65001);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xC3\xA9", -1, w, 8), 2);
  EXPECT_EQ(w[0], u'é');
  // Later conversions with CP_ACP depend on this setting, so the default goes back.
  Platform_SetAnsiCodePage(936);
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "x", -1, w, 8), 0) << "unknown code pages are refused";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(MessageBoxes, AreRecordedAndAnswerTheirDefaultOrAScriptedButton) {
  Platform_ClearMessageBoxes();
  EXPECT_EQ(MessageBoxW(nullptr, u"Load Base Fail 126", nullptr, MB_OK), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"Quit?", u"Roavel", MB_YESNO | MB_DEFBUTTON2), IDNO);
  // The scripted answer wins over the default button: the same box answered IDNO just before.
  Platform_ScriptMessageBoxAnswer(IDYES);
  EXPECT_EQ(MessageBoxW(nullptr, u"Quit?", u"Roavel", MB_YESNO | MB_DEFBUTTON2), IDYES);
  ASSERT_EQ(Platform_MessageBoxCount(), 3);
  WCHAR text[8], caption[32];
  UINT type = 0;
  ASSERT_TRUE(Platform_GetMessageBox(0, text, 8, caption, 32, &type));
  // Eight units hold seven characters and the zero.
  EXPECT_EQ(std::u16string(text), u"Load Ba") << "cut to the buffer";
  EXPECT_EQ(std::u16string(caption), u"");
  ASSERT_TRUE(Platform_GetMessageBox(1, text, 8, caption, 32, &type));
  EXPECT_EQ(std::u16string(caption), u"Roavel");
  EXPECT_EQ(type, MB_YESNO | MB_DEFBUTTON2);
  EXPECT_FALSE(Platform_GetMessageBox(3, text, 8, caption, 32, &type));
  Platform_ClearMessageBoxes();
  EXPECT_EQ(Platform_MessageBoxCount(), 0);
}

}  // namespace
