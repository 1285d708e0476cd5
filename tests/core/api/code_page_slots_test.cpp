// The code-page slots of the base API, called through the table as other
// libraries call them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base_api.h"
#include "kit/code_page.h"
#include "kit/code_page_file.h"
#include "kit/draw_surface.h"
#include "platform/platform.h"
#include "platform/win_text.h"
#include "tests/support/test_support.h"
#include "tools/lib/code_page_writer.h"

namespace {

class CodePageSlots : public ::testing::Test {
 protected:
  // The map code page file has to be on the device before the tables are loaded from it. The
  // engine's own code page is set to the same 936, so conversions that go through the engine match
  // those given the table directly.
  void SetUp() override {
    record_ = BaseApi_Load();
    engine_ = record_->engine;
    engine_->draw->codePage = 936;
    test::WriteHostFile(root_.Host("MapCodePage.T"), tools::CodePageFileWriter().Build());
    ASSERT_EQ(kit::CodePage_LoadTables(engine_->codePage, "\\MapCodePage.T", 936, 0), 936);
  }
  void TearDown() override {
    BaseApi_Exit();
  }
  test::DeviceRoot root_;
  BaseApiRecord* record_ = nullptr;
  MapEngine* engine_ = nullptr;
};

// In code page 936 the byte pairs B1 B1 and BE A9 are U+5317 and U+4EAC. A length of -1 converts
// up to the terminator.
TEST_F(CodePageSlots, ConversionsAndKeys) {
  const BaseApiTable* t = record_->api;
  kit::CodePageTable* table = engine_->codePage;
  WCHAR* wide = t->CodePage_AnsiToWideBuf(table, "\xB1\xB1\xBE\xA9", -1);
  EXPECT_EQ(std::u16string(wide), u"\u5317\u4EAC");
  EXPECT_STREQ(t->CodePage_WideToAnsiBuf(table, u"\u5317\u4EAC"), "\xB1\xB1\xBE\xA9");
  WCHAR own[kit::kCodePageText];
  // A length of 1 takes just the "a" of "ab", and the result is terminated in the caller's buffer,
  // which is also returned.
  EXPECT_EQ(t->CodePage_AnsiToWideNoShape(table, "ab", 1, own), own);
  EXPECT_EQ(std::u16string(own), u"a");
  EXPECT_STREQ(t->CodePage_NormalizeKey(table, 936, 0, "AB CD", -1), "ABCD");
  WCHAR shaped[kit::kCodePageText];
  EXPECT_EQ(t->Arabic_Shape(u"\u0644\u0627", shaped), 1);
  // Lam followed by alef joins into the single ligature U+FEFB.
  EXPECT_EQ(shaped[0], 0xFEFB);
}

TEST_F(CodePageSlots, DrawingWindowTextAndTheModulePath) {
  const BaseApiTable* t = record_->api;
  Platform_ClearDrawText();
  RECT rect{0, 0, 200, 20};
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = kit::Gfx_CreateDib565(200, 20, nullptr);
  // A fresh memory DC has a one-pixel bitmap, so one that covers the text rectangle is selected
  // before drawing.
  SelectObject(dc, bitmap);
  EXPECT_GT(t->Text_DrawAnsi(engine_->codePage, dc, "\xB1\xB1", -1, &rect, DT_LEFT), 0);
  EXPECT_GT(t->Text_DrawWide(engine_->codePage, dc, u"x", -1, &rect, DT_LEFT), 0);
  EXPECT_EQ(Platform_DrawTextCount(), 2);
  Platform_ClearDrawText();
  // The DC goes first, because a bitmap cannot be deleted while it is selected into one.
  DeleteDC(dc);
  DeleteObject(bitmap);

  test::Window owner;
  HWND window = owner.get();
  EXPECT_EQ(t->WinText_SetAnsi(engine_, window, "\xB1\xB1 1"), 1);
  WCHAR wide[128];
  // Reading wide text works without an engine, while the narrow calls are given one for its code
  // page.
  EXPECT_EQ(t->WinText_GetWide(nullptr, window, wide), 1);
  EXPECT_EQ(std::u16string(wide), u"\u5317 1");
  EXPECT_EQ(t->WinText_SetWide(engine_, window, u"\u4EAC"), 1);
  char ansi[16];
  EXPECT_EQ(t->WinText_GetAnsi(engine_, window, ansi, sizeof ansi), 1);
  EXPECT_STREQ(ansi, "\xBE\xA9");

  char path[kit::kCodePageText];
  EXPECT_GT(t->Sys_ModulePathAnsi(nullptr, path, sizeof path), 0u);
  EXPECT_EQ(path[0], '\\');
}

}  // namespace
