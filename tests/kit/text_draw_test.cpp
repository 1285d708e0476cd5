// Text drawn and window text set through the map code page, and the module
// path as 8-bit text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/code_page.h"
#include "kit/draw_surface.h"
#include "kit/system_text.h"
#include "kit/text_draw.h"
#include "kit/window_text.h"
#include "platform/platform.h"
#include "platform/win_text.h"
#include "tests/kit/code_page_support.h"

namespace {

struct Drawn {
  std::u16string text;
  UINT format = 0;
};

// With no drawing recorded, the result keeps an empty text and format 0. The count check also
// keeps index -1 from being asked for.
Drawn LastDrawing() {
  Drawn d;
  int n = Platform_DrawTextCount();
  WCHAR text[kit::kCodePageText];
  RECT rect;
  if (n > 0 && Platform_GetDrawText(n - 1, nullptr, text, kit::kCodePageText, &rect, &d.format)) {
    d.text = text;
  }
  return d;
}

class TextDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    // LastDrawing reads the newest record, so a drawing left by an earlier test could otherwise
    // pass for this one's.
    Platform_ClearDrawText();
    SelectObject(dc, bitmap);
  }
  void TearDown() override {
    Platform_ClearDrawText();
    // The DC goes first because GDI does not delete a bitmap while it is selected into a DC.
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // Measured on the fixture's own DC, the one the texts are drawn to. With a null fit count the
  // extent limit of 0 has no effect.
  LONG Width(const std::u16string& text) {
    SIZE size{};
    GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), 0, nullptr, nullptr, &size);
    return size.cx;
  }
  cptest::Table table;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = kit::Gfx_CreateDib565(400, 20, nullptr);
};

// Centring survives when the text is narrower than the rectangle or DT_NOCLIP is set. Otherwise
// DT_CENTER is dropped: 936 is then left-aligned, as DT_LEFT is 0, and 1256 gets DT_RIGHT. Text
// that asked for DT_LEFT keeps it even when too wide. The 10-wide cases need w above 10 to be too
// narrow.
TEST_F(TextDraw, ACentredTextWiderThanItsRectangleIsAlignedToItsStart) {
  const LONG w = Width(u"abcdefgh");
  ASSERT_GT(w, 10);
  struct Case {
    int32_t codePage;
    LONG width;
    UINT flags, drawn;
  } cases[] = {
      {936, w + 36, DT_CENTER, DT_CENTER},           // fits
      {936, w, DT_CENTER | DT_VCENTER, DT_VCENTER},  // as wide: left-aligned
      {1256, w, DT_CENTER, DT_RIGHT},
      {936, 10, DT_CENTER | DT_NOCLIP, DT_CENTER | DT_NOCLIP},
      {1256, 10, DT_LEFT, DT_LEFT},
  };
  for (const Case& c : cases) {
    table.t->codePage = c.codePage;
    RECT rect{0, 0, c.width, 20};
    EXPECT_GT(kit::Text_DrawWide(table.t, dc, u"abcdefgh", -1, &rect, c.flags), 0);
    EXPECT_EQ(LastDrawing().format, c.drawn) << c.codePage << " " << c.width;
  }
}

// The count cuts the text in logical order, before it is reordered: four of the five characters
// leave out the 2, then " 1" goes ahead of the reversed letters. Cutting after ordering would keep
// " 12" and lose a letter instead.
TEST_F(TextDraw, Code1256TextIsDrawnRightToLeftAndTheCountHolds) {
  table.t->codePage = 1256;
  RECT rect{0, 0, 400, 20};
  kit::Text_DrawWide(table.t, dc, u"\u0628\u062A 12", 4, &rect, DT_LEFT);
  EXPECT_EQ(LastDrawing().text, u" 1\u062A\u0628");
  table.t->codePage = 936;
  kit::Text_DrawWide(table.t, dc, u"\u0628\u062A 12", 4, &rect, DT_LEFT);
  EXPECT_EQ(LastDrawing().text, u"\u0628\u062A 1");
  kit::Text_DrawWide(table.t, dc, u"ab", 10, &rect, DT_LEFT);
  EXPECT_EQ(LastDrawing().text, u"ab") << "never past the zero";
}

// The bytes become characters through the loaded map, so this test needs a real one. The two 0xC8
// letters join: the first takes its initial form FE91, the second its final form FE90, and
// right-to-left order puts the second ahead.
TEST_F(TextDraw, AnsiTextIsConvertedAndShaped) {
  test::DeviceRoot root;
  tools::CodePageFileWriter w;
  ASSERT_TRUE(tools::SingleByteCodePageFromIconv("CP1256", &w));
  ASSERT_EQ(cptest::Load(root, table.t, w, 1256), 1256);
  RECT rect{0, 0, 400, 20};
  kit::Text_DrawAnsi(table.t, dc, "\xC8\xC8 12", -1, &rect, DT_LEFT);
  EXPECT_EQ(LastDrawing().text, u" 12\uFE90\uFE91");
  ASSERT_EQ(cptest::LoadEmptyMap(root, table.t, 936), 936);
  // The count is in bytes: 2 takes the pair B1 B1, which is the one character 5317.
  kit::Text_DrawAnsi(table.t, dc, "\xB1\xB1\xBE\xA9", 2, &rect, DT_LEFT);
  EXPECT_EQ(LastDrawing().text, u"\u5317");
}

TEST(WindowText, SetAndGetThroughTheMapCodePage) {
  test::DeviceRoot root;
  cptest::Table table;
  ASSERT_EQ(cptest::LoadEmptyMap(root, table.t, 936), 936);
  test::Window owner;
  HWND window = owner.get();
  EXPECT_EQ(kit::WinText_SetAnsiIn(table.t, 936, window, "\xB1\xB1\xBE\xA9 Road"), 1);
  WCHAR wide[kit::kWindowText];
  EXPECT_EQ(kit::WinText_GetWideIn(window, wide), 1);
  EXPECT_EQ(std::u16string(wide), u"\u5317\u4EAC Road");
  char ansi[64];
  EXPECT_EQ(kit::WinText_GetAnsiIn(table.t, 936, window, ansi, sizeof ansi), 1);
  EXPECT_STREQ(ansi, "\xB1\xB1\xBE\xA9 Road");
}

// Wide text is only ordered, so its letters stay 0628 and 062A, while 8-bit text is also joined
// into presentation forms. Reading as 8-bit undoes the ordering before the bytes are compared.
TEST(WindowText, Code1256IsShapedAndOrderedOnTheWayInAndReorderedOnTheWayOut) {
  test::DeviceRoot root;
  cptest::Table table;
  tools::CodePageFileWriter w;
  ASSERT_TRUE(tools::SingleByteCodePageFromIconv("CP1256", &w));
  ASSERT_EQ(cptest::Load(root, table.t, w, 1256), 1256);
  test::Window owner;
  HWND window = owner.get();
  kit::WinText_SetWideIn(1256, window, u"\u0628\u062A 7");
  WCHAR wide[kit::kWindowText];
  kit::WinText_GetWideIn(window, wide);
  EXPECT_EQ(std::u16string(wide), u" 7\u062A\u0628") << "read as the window shows it";
  char ansi[64];
  kit::WinText_GetAnsiIn(table.t, 1256, window, ansi, sizeof ansi);
  EXPECT_STREQ(ansi, "\xC8\xCA 7") << "back in logical order";

  kit::WinText_SetAnsiIn(table.t, 1256, window, "\xC8\xCA 7");
  kit::WinText_GetWideIn(window, wide);
  EXPECT_EQ(std::u16string(wide), u" 7\uFE96\uFE91") << "shaped, then ordered";
  kit::WinText_GetAnsiIn(table.t, 1256, window, ansi, sizeof ansi);
  EXPECT_STREQ(ansi, "") << "a map without presentation forms ends at the first one";
  w.AddEntry(0xC8, 0, 0xFE91);  // entries past 255 lead presentation forms back
  w.AddEntry(0xCA, 0, 0xFE96);
  // The window still holds the shaped text, so loading the extended map is all that changes the
  // next result.
  ASSERT_EQ(cptest::Load(root, table.t, w, 1256), 1256);
  kit::WinText_GetAnsiIn(table.t, 1256, window, ansi, sizeof ansi);
  EXPECT_STREQ(ansi, "\xC8\xCA 7");
}

TEST(WindowText, TextsKeepTo127CharactersAndTheCallersCapacity) {
  test::DeviceRoot root;
  cptest::Table table;
  ASSERT_EQ(cptest::LoadEmptyMap(root, table.t, 936), 936);
  test::Window owner;
  HWND window = owner.get();
  std::u16string longText(200, u'\u4E2D');
  kit::WinText_SetWideIn(936, window, longText.c_str());
  std::vector<WCHAR> wide(kit::kWindowText);  // ASan guards its end
  kit::WinText_GetWideIn(window, wide.data());
  EXPECT_EQ(std::u16string(wide.data()), longText.substr(0, 127));

  // Each character takes two bytes. Three and the zero need 7 of the 8 bytes and a fourth would
  // need 9, so one byte stays unused.
  std::vector<char> small(8, 'x');
  kit::WinText_GetAnsiIn(table.t, 936, window, small.data(), 8);
  EXPECT_EQ(std::string(small.data()), "\xD6\xD0\xD6\xD0\xD6\xD0") << "whole characters";
  std::vector<char> untouched(4, 'x');
  kit::WinText_GetAnsiIn(table.t, 936, window, untouched.data(), 0);
  EXPECT_EQ(untouched[0], 'x');
  // 127 characters of two bytes and the zero fill 255 bytes exactly.
  std::vector<char> full(255);
  kit::WinText_GetAnsiIn(table.t, 936, window, full.data(), 255);
  EXPECT_EQ(std::strlen(full.data()), 254u);
}

TEST(SystemText, ModulePathIsCutToTheCallersSize) {
  WCHAR wide[kit::kSystemPath];
  DWORD length = GetModuleFileNameW(nullptr, wide, kit::kSystemPath);
  ASSERT_GT(length, 4u);
  char path[kit::kSystemPath];
  EXPECT_EQ(kit::Sys_ModulePathAnsi(nullptr, path, kit::kSystemPath), length);
  EXPECT_EQ(std::strlen(path), length);
  EXPECT_EQ(path[0], '\\');
  std::vector<char> small(5);
  // The full length is returned even when the text is cut, so a result not below the buffer size
  // tells of the cut. Here 5 bytes hold four characters and the zero.
  EXPECT_EQ(kit::Sys_ModulePathAnsi(nullptr, small.data(), 5), length);
  EXPECT_EQ(std::string(small.data()), std::string(path, 4));
}

}  // namespace
