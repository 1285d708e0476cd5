// The painting parts of the dialogs with the library's parts linked over a
// core loaded by file name: the row text that scrolls, the wave prompts,
// the cells' pictures by their states, the list's hit test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/msgdlg_module.h"
#include "dialogs/skin/dialog_paint.h"
#include "dialogs/skin/wave_prompt.h"
#include "kit/font_engine.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

constexpr char kFont[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The core loaded by name with a font, and the library's module over it.
class LinkedParts : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteHostFile(root_.Host("font.ttc"), test::ReadHostFile(kFont));
    core_ = LoadLibraryW(u"RoavelBaseDll.dll");
    ASSERT_NE(core_, nullptr);
    auto load = reinterpret_cast<LoadRoavelBaseFn>(GetProcAddress(core_, "Load_RoavelBase"));
    base_ = load();
    ASSERT_NE(base_, nullptr);
    font_ = kit::Font_Open("\\font.ttc");
    base_->shared->draw->fontEngine = font_;
    std::strcpy(base_->shared->catalog->installDir, "\\Nav\\");
    std::strcpy(base_->shared->draw->skinFolder, "Skin\\");
    handle_ = MsgDlg_Load(base_, nullptr);
    ASSERT_NE(handle_, nullptr);
  }
  void TearDown() override {
    MsgDlg_Exit(handle_);
    if (base_) {
      base_->shared->draw->fontEngine = nullptr;
      reinterpret_cast<ExitRoavelBaseFn>(GetProcAddress(core_, "Exit_RoavelBase"))();
    }
    kit::Font_Close(font_);
    if (core_) FreeLibrary(core_);
  }
  test::DeviceRoot root_;
  HMODULE core_ = nullptr;
  BaseApiRecord* base_ = nullptr;
  kit::FontEngine* font_ = nullptr;
  MsgDlgHandle* handle_ = nullptr;
};

struct Section {
  HBITMAP bitmap;
  HDC dc;
  uint16_t* bits = nullptr;
  int width, height;
  Section(int w, int h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 16;
    void* b = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &b, nullptr, 0);
    bits = static_cast<uint16_t*>(b);
    dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
  }
  ~Section() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  void Clear() { std::memset(bits, 0xFF, static_cast<size_t>(width) * height * 2); }
};

TEST_F(LinkedParts, ARowTextWiderThanItsCellScrollsTwoPixelsAPaintAndStartsOver) {
  Section s(160, 30);
  const char text[] = "A long row text that does not fit its cell at all";
  RECT cell{0, 0, 120, 30};
  uint16_t offset = 0;
  s.Clear();
  List_DrawTextClipped(nullptr, s.dc, &offset, text, sizeof text - 1, &cell, kDlgFormatLeft, 18, 0);
  EXPECT_EQ(offset, 2);
  const std::vector<uint16_t> first(s.bits, s.bits + 160 * 30);
  s.Clear();
  List_DrawTextClipped(nullptr, s.dc, &offset, text, sizeof text - 1, &cell, kDlgFormatLeft, 18, 0);
  EXPECT_EQ(offset, 4);
  // The same text two pixels further on.
  int ink = 0, moved = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x + 2 < 120; ++x) {
      ink += first[y * 160 + x + 2] != 0xFFFF;
      moved += first[y * 160 + x + 2] != 0xFFFF && s.bits[y * 160 + x] == first[y * 160 + x + 2];
    }
  EXPECT_GT(ink, 50);
  EXPECT_EQ(moved, ink) << "the text moved by two pixels";
  for (int x = 120; x < 160; ++x)
    for (int y = 0; y < 30; ++y) ASSERT_EQ(s.bits[y * 160 + x], 0xFFFF) << "nothing beyond the cell";
  // Once the text and the cell's width have passed, the offset starts over.
  for (int i = 0; i < 400 && offset != 0; ++i)
    List_DrawTextClipped(nullptr, s.dc, &offset, text, sizeof text - 1, &cell, kDlgFormatLeft, 18, 0);
  EXPECT_EQ(offset, 0);
  // A text that fits is drawn as it is and keeps its offset.
  uint16_t still = 6;
  List_DrawTextClipped(nullptr, s.dc, &still, "Short", 5, &cell, kDlgFormatLeft, 18, 0);
  EXPECT_EQ(still, 6);
}

TEST_F(LinkedParts, AScrollingRowKeepsItsOwnBackgroundUnderEveryPartOfTheText) {
  // A row picture that changes from column to column, like the rounded
  // frame at a row's ends: scrolled and wrapped text must not drag it along.
  Section s(160, 30);
  const char text[] = "A long row text that does not fit its cell at all";
  RECT cell{0, 0, 120, 30};
  auto background = [](int x) { return static_cast<uint16_t>(0x0841 * (x % 31) + 0x8000); };
  for (const uint16_t start : {uint16_t{0}, uint16_t{40}, uint16_t{300}, uint16_t{390}}) {
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 160; ++x) s.bits[y * 160 + x] = background(x);
    uint16_t offset = start;
    List_DrawTextClipped(nullptr, s.dc, &offset, text, sizeof text - 1, &cell, kDlgFormatLeft, 18, 0);
    // The rows above and below the letters hold no ink.
    for (const int y : {0, 1, 28, 29})
      for (int x = 0; x < 160; ++x)
        ASSERT_EQ(s.bits[y * 160 + x], background(x)) << "offset " << start << ", column " << x << ", line " << y;
  }
}

std::string g_spoken;
int32_t Speak(void*, int32_t, int32_t, const char* text, int32_t) {
  g_spoken = text;
  return 1;
}

TEST_F(LinkedParts, AWaveIsSpokenThroughTheShellOrPlayedByTheSystem) {
  DlgForm form{};
  EXPECT_EQ(Wave_Play(&form, ""), 0);
  handle_->host->speak = Speak;
  EXPECT_EQ(Wave_Play(&form, "BtnOk"), 1);
  EXPECT_EQ(g_spoken, "####\\Nav\\Skin\\BtnOk.wav");
  handle_->host->speak = nullptr;
  Platform_ClearSounds();
  Platform_UseVirtualClock(TRUE);
  const DWORD before = GetTickCount();
  EXPECT_EQ(Wave_Play(&form, "BtnOk"), 1);
  EXPECT_EQ(GetTickCount() - before, 100u);
  Platform_UseRealClock();
  ASSERT_EQ(Platform_SoundCount(), 1);
  WCHAR name[128] = {};
  int kind = 0;
  DWORD flags = 0;
  Platform_GetSound(0, &kind, name, 128, &flags, nullptr);
  EXPECT_EQ(std::u16string(name), u"\\Nav\\Skin\\BtnOk.wav");
  EXPECT_EQ(flags, 0x20003u);
}

TEST_F(LinkedParts, CellsShowThePictureOfTheirStatesAndListsHitTheirPlaces) {
  DlgForm form{};
  Section up(8, 8), down(8, 8), select(8, 8);
  DlgCell& c = form.cells[0];
  c.kind = kCellControl;
  c.rect = RECT{0, 0, 8, 8};
  // Pictures of one colour each, as the loader would give them.
  auto fill = [](Section& s, uint16_t v) {
    for (int i = 0; i < 64; ++i) s.bits[i] = v;
  };
  fill(up, 0x001F);
  fill(down, 0xF800);
  fill(select, 0x07E0);
  c.up.bitmap = up.bitmap;
  c.down.bitmap = down.bitmap;
  c.select.bitmap = select.bitmap;
  Section target(8, 8);
  struct Case {
    int16_t display, press;
    bool withDown;
    uint16_t shown;
  } cases[] = {{1, 1, true, 0x001F},   {1, -1, true, 0xF800}, {1, -1, false, 0x001F},
               {-2, 1, true, 0x07E0},  {0, 1, true, 0xFFFF},  {-1, 1, true, 0xFFFF},
               {1, 5, true, 0xFFFF}};
  for (const Case& k : cases) {
    c.display = k.display;
    c.press = k.press;
    c.down.bitmap = k.withDown ? down.bitmap : nullptr;
    target.Clear();
    DlgList_DrawCells(&form, target.dc);
    EXPECT_EQ(target.bits[9], k.shown) << k.display << " " << k.press << " " << k.withDown;
  }
  for (DlgCell& cell : form.cells) cell = DlgCell{};

  kit::ListCtl list{};
  list.rowsPerPage = 8;
  list.count = 23;
  list.anchor = 16;
  for (int r = 0; r < 8; ++r) list.rows[r].rect = RECT{0, 10 * r, 100, 10 * r + 9};
  list.pageDown.rect = RECT{200, 0, 260, 40};
  list.pageUp.rect = RECT{200, 50, 260, 90};
  EXPECT_EQ(ListCtl_HitTest(&list, 210, 10), 1);
  EXPECT_EQ(ListCtl_HitTest(&list, 210, 60), 2);
  EXPECT_EQ(ListCtl_HitTest(&list, 50, 65), 3);  // row 22 of the last page
  EXPECT_EQ(ListCtl_HitTest(&list, 50, 75), 4);  // row 23: no data
  EXPECT_EQ(ListCtl_HitTest(&list, 150, 5), 0);
}

}  // namespace
