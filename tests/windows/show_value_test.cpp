// The value indicator windows: lit cells by value, the layout's section
// values over the caller's range, the table of 16 windows, texts, layouts
// that would divide by zero or reach past the screen, and the flash that
// races a close from other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/support/golden_picture.h"
#include "tests/support/skin_pictures.h"
#include "tests/support/test_support.h"
#include "tools/lib/bmp_writer.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/skin_maker.h"
#include "tools/lib/skin_text.h"
#include "tools/lib/splash_skin.h"
#include "windows/show_value/show_value_api.h"
#include "windows/show_value/show_value_window.h"

namespace {

class Skin {
 public:
  tools::PkgWriter pkg;
  void Add(const std::string& layout, const tools::LevelLayoutText& l, bool cells = true) {
    pkg.Add(layout + ".T", tools::LevelLayoutFileText(l));
    for (const auto& [name, bytes] : test::TenCellPictures(layout))
      if (cells || name == layout + ".B") pkg.Add(name, bytes);
  }
  void Save() {
    std::filesystem::create_directories(root_.Host("Skin"));
    pkg.Save(root_.Host("Skin/SV.PKG"));
  }
  void Fill(ShowValueParams* p, const char* layout) const {
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    std::strcpy(p->skinFolder, "\\Skin\\SV.PKG,");
    std::strcpy(p->layout, layout);
    p->minimum = 7.0f;
    p->maximum = 9.0f;
    p->step = 1.0f;
  }

 private:
  test::DeviceRoot root_;
};

TEST(ShowValue, TheLastLitCellFollowsTheValueWithinTheGrid) {
  LevelLayout l{};
  l.columns = 10;
  l.rows = 1;
  l.sectionCount = 2;
  l.sections[1] = 100.0f;
  const struct {
    float value;
    int32_t cell;
  } cases[] = {{45.0f, 5}, {44.0f, 4}, {0.0f, 0}, {100.0f, 9}, {200.0f, 9}, {-3.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(ShowValue_LastLitCell(l, c.value), c.cell) << c.value;
  l.sections[1] = 0.0f;  // a last section of 0 never divides
  EXPECT_EQ(ShowValue_LastLitCell(l, 45.0f), 0);
  l.columns = 0;
  EXPECT_EQ(ShowValue_LastLitCell(l, 45.0f), 0);
}

TEST(ShowValue, SectionValuesReplaceTheCallersRangeOnlyWhenTheLayoutHasThem) {
  Skin skin;
  skin.Add("Vol", test::TenCellLayout("volume", 100, 100));
  tools::LevelLayoutText bare = test::TenCellLayout("volume", 100, 100);
  bare.sections.clear();
  skin.Add("Bare", bare);
  skin.Save();
  ShowValueHandle* h = ShowValue_Load(nullptr);
  ASSERT_NE(h, nullptr);
  ShowValueParams vol, plain;
  skin.Fill(&vol, "Vol");
  skin.Fill(&plain, "Bare");
  ASSERT_EQ(h->ops->RoavelShowValue_A__Create(h, &vol), 1);
  EXPECT_FLOAT_EQ(vol.minimum, 0.0f);
  EXPECT_FLOAT_EQ(vol.maximum, 100.0f);
  EXPECT_FLOAT_EQ(vol.step, 10.0f);
  EXPECT_EQ(vol.closeLimit, 3);
  ASSERT_EQ(h->ops->RoavelShowValue_A__Create(h, &plain), 1);
  EXPECT_FLOAT_EQ(plain.minimum, 7.0f);
  EXPECT_FLOAT_EQ(plain.maximum, 9.0f);
  EXPECT_FLOAT_EQ(plain.step, 1.0f);
  // Value 45 lights cells 0 to 5: the sixth cell green, the seventh red.
  EXPECT_EQ(h->ops->RoavelShowValue_A__SetValue(&vol, 45.0f, 0, "45"), 1);
  const ShowValueWindow* w = vol.record;
  ASSERT_NE(w, nullptr);
  ShowValue_OnFlash(0);
  PAINTSTRUCT ps;
  SendMessageW(vol.window, WM_PAINT, 0, 0);
  (void)ps;
  const int32_t stride = (w->width + 1) / 2 * 2;
  EXPECT_EQ(w->backPixels[10 * stride + 5 + 5 * 11 + 2], 0x07E0);
  EXPECT_EQ(w->backPixels[10 * stride + 5 + 6 * 11 + 2], 0xF800);
  // Exit refuses while a window is open and the library stays usable.
  EXPECT_EQ(ShowValue_Exit(h), 0);
  EXPECT_EQ(h->ops->RoavelShowValue_A__Close(h, &vol), 1);
  EXPECT_EQ(vol.record, nullptr);
  EXPECT_EQ(h->ops->RoavelShowValue_A__Close(h, &vol), 0);
  EXPECT_EQ(h->ops->RoavelShowValue_A__Close(h, &plain), 1);
  WNDCLASSW info;
  EXPECT_TRUE(GetClassInfoW(nullptr, u"RoavelShowValue_A", &info));
  EXPECT_EQ(ShowValue_Exit(h), 1);
  // The class goes with the library: a library loaded again (elsewhere in
  // memory) registers its own procedure rather than finding the old one.
  EXPECT_FALSE(GetClassInfoW(nullptr, u"RoavelShowValue_A", &info));
}

// How each translate mode lays the ground over what lies under a pop-up:
// the screen holds four bars (white, orange, blue, black) under the window;
// the ground picture is white at its left, light grey in the middle and
// cyan at its right, and five of ten cells are lit. Mode 0 fills dark grey,
// ANDs the screen in and inverts through mid-grey (a see-through dark
// ground), then ANDs the picture in; mode 1 copies the screen and keys the
// picture's white out; mode 2 copies the picture; mode 3 ANDs the picture
// into a ground left as it was.
TEST(ShowValue, EachTranslateModeLaysItsGroundOverTheScreenAsPictured) {
  constexpr int32_t kX = 200, kY = 150;
  tools::BmpPicture ground;
  ground.width = test::kTenCellGroundWidth;
  ground.height = test::kTenCellGroundHeight;
  ground.palette = {0x00FFFFFF, 0x00C0C0C0, 0x00C0C000};
  for (int32_t y = 0; y < ground.height; ++y)
    for (int32_t x = 0; x < ground.width; ++x) ground.indexes.push_back(static_cast<uint8_t>(x * 3 / ground.width));
  for (const int32_t mode : {0, 1, 2, 3}) {
    Skin skin;
    tools::LevelLayoutText l = test::TenCellLayout("volume", kX, kY);
    l.translate = mode;
    skin.pkg.Add("Vol.T", tools::LevelLayoutFileText(l));
    skin.pkg.Add("Vol.B", tools::Bmp_Write8(ground));
    for (const auto& [name, bytes] : test::TenCellPictures("Vol"))
      if (name != "Vol.B") skin.pkg.Add(name, bytes);
    skin.Save();
    HDC screen = GetDC(nullptr);
    const COLORREF bars[] = {0x00FFFFFF, 0x000080FF, 0x00FF4000, 0x00000000};
    for (int32_t i = 0; i < 4; ++i) {
      const RECT bar{kX + i * 30, kY - 10, kX + (i + 1) * 30, kY + 50};
      HBRUSH brush = CreateSolidBrush(bars[i]);
      FillRect(screen, &bar, brush);
      DeleteObject(brush);
    }
    ReleaseDC(nullptr, screen);
    ShowValueHandle* h = ShowValue_Load(nullptr);
    ASSERT_NE(h, nullptr);
    ShowValueParams p;
    skin.Fill(&p, "Vol");
    p.topmost = -1;
    ASSERT_EQ(h->ops->RoavelShowValue_A__Create(h, &p), 1) << mode;
    h->ops->RoavelShowValue_A__SetValue(&p, 45.0f, 0, nullptr);
    SendMessageW(p.window, WM_PAINT, 0, 0);
    const ShowValueWindow* w = p.record;
    ASSERT_NE(w, nullptr);
    const RECT area{0, 0, w->width, w->height};
    EXPECT_EQ(test::CompareWithGolden(w->backDc, area,
                                      test::GoldenPath("windows", "show-value-mode-" + std::to_string(mode) + ".png")),
              "")
        << "mode " << mode;
    EXPECT_EQ(h->ops->RoavelShowValue_A__Close(h, &p), 1);
    EXPECT_EQ(ShowValue_Exit(h), 1);
  }
}

TEST(ShowValue, TextLinesKeepWhatFollowsTheirCommaAndANullTextKeepsTheLast) {
  Skin skin;
  tools::LevelLayoutText l = test::TenCellLayout("volume", 100, 100);
  l.textRect = {0, 0, 100, 20};
  l.textLines = {"word,50", "km"};
  skin.Add("Txt", l);
  skin.Save();
  ShowValueHandle* h = ShowValue_Load(nullptr);
  ShowValueParams p;
  skin.Fill(&p, "Txt");
  ASSERT_EQ(ShowValue_Create(h, &p), 1);
  EXPECT_STREQ(p.record->text, "50km");
  ShowValue_SetValue(&p, 10.0f, 1, "AC 80%");
  ShowValue_SetValue(&p, 20.0f, -1, nullptr);
  EXPECT_STREQ(p.record->text, "AC 80%");
  EXPECT_FLOAT_EQ(p.value, 20.0f);
  EXPECT_EQ(p.direction, -1);
  ShowValue_Close(h, &p);
  EXPECT_EQ(ShowValue_SetValue(&p, 1.0f, 0, nullptr), 0);
  ShowValue_Exit(h);
}

TEST(ShowValue, ASeventeenthWindowIsRefusedAndLeaksNothing) {
  Skin skin;
  skin.Add("Vol", test::TenCellLayout("volume", 100, 100));
  skin.Save();
  ShowValueHandle* h = ShowValue_Load(nullptr);
  std::vector<ShowValueParams> open(kShowValueWindows + 1);
  for (int i = 0; i < kShowValueWindows; ++i) {
    skin.Fill(&open[i], "Vol");
    ASSERT_EQ(ShowValue_Create(h, &open[i]), 1) << i;
  }
  const int objects = Platform_GdiObjectCount();
  ShowValueParams& extra = open[kShowValueWindows];
  skin.Fill(&extra, "Vol");
  EXPECT_EQ(ShowValue_Create(h, &extra), -1);
  EXPECT_EQ(extra.record, nullptr);
  EXPECT_EQ(Platform_GdiObjectCount(), objects);
  ShowValueParams missing;
  skin.Fill(&missing, "NoSuchLayout");
  EXPECT_EQ(ShowValue_Create(h, &missing), -1);
  for (int i = 0; i < kShowValueWindows; ++i) ShowValue_Close(h, &open[i]);
  EXPECT_EQ(ShowValue_OpenCount(), 0);
  EXPECT_EQ(ShowValue_Exit(h), 1);
}

// A window that cannot be made (its parent is gone) is told once with the
// system's error and the parent; the record is made all the same, takes its
// values, is skipped by the flash and closes as any other.
TEST(ShowValue, AWindowThatCannotBeMadeIsToldAndItsRecordLivesWithoutIt) {
  Skin skin;
  skin.Add("Vol", test::TenCellLayout("volume", 100, 100));
  skin.Save();
  ShowValueHandle* h = ShowValue_Load(nullptr);
  ASSERT_NE(h, nullptr);
  ShowValueParams p;
  skin.Fill(&p, "Vol");
  p.parent = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
  Platform_ClearMessageBoxes();
  ASSERT_EQ(ShowValue_Create(h, &p), 1);
  EXPECT_EQ(p.window, nullptr);
  ASSERT_NE(p.record, nullptr);
  ASSERT_EQ(Platform_MessageBoxCount(), 1);
  WCHAR text[64] = {}, caption[8] = {};
  UINT type = 0;
  ASSERT_TRUE(Platform_GetMessageBox(0, text, 64, caption, 8, &type));
  EXPECT_EQ(std::u16string(text), u"Wnd Create Fail = 1400, 1234");
  EXPECT_EQ(ShowValue_SetValue(&p, 45.0f, 1, "45"), 1);
  EXPECT_EQ(ShowValue_OnFlash(0), 1);
  EXPECT_EQ(ShowValue_OpenCount(), 1);
  EXPECT_EQ(ShowValue_Close(h, &p), 1);
  EXPECT_EQ(p.record, nullptr);
  EXPECT_EQ(ShowValue_OpenCount(), 0);
  EXPECT_EQ(ShowValue_Exit(h), 1);
}

TEST(ShowValue, LayoutNumbersNeverDivideByZeroNorSizeAWindowPastTheScreen) {
  Skin skin;
  tools::LevelLayoutText l = test::TenCellLayout("volume", 100, 100);
  l.x = 700;
  l.y = 400;
  l.columns = 0;
  l.cellWidth = 0;
  l.flashRect = {0, 0, 0, 10};
  skin.Add("Odd", l, false);
  // Strips whose cells have no width: no frames.
  skin.pkg.Add("Odd_0_1.B", test::SolidPicture(40, 20, 0x0000FFFF));
  skin.pkg.Add("Odd_Flash.B", test::SolidPicture(40, 10, 0x0000FFFF));
  tools::LevelLayoutText huge = test::TenCellLayout("volume", 100, 100);
  huge.x = -50;
  huge.y = -50;
  huge.pitchX = 2000000000;
  huge.columns = 100000;
  skin.pkg.Add("Huge.T", tools::LevelLayoutFileText(huge));
  skin.pkg.Add("Huge.B", test::SolidPicture(1000, 700, 0x00404040));
  skin.pkg.Add("Huge_0.B", test::SolidPicture(10, 20, 0x000000FF));
  skin.pkg.Add("Huge_1.B", test::SolidPicture(10, 20, 0x0000FF00));
  skin.Save();
  ShowValueHandle* h = ShowValue_Load(nullptr);
  ShowValueParams odd, big;
  skin.Fill(&odd, "Odd");
  skin.Fill(&big, "Huge");
  ASSERT_EQ(ShowValue_Create(h, &odd), 1);
  EXPECT_EQ(odd.record->risingFrames, 0);
  EXPECT_EQ(odd.record->flashFrames, 0);
  EXPECT_FLOAT_EQ(odd.step, 1.0f);  // no cells: the caller's step stays
  ASSERT_EQ(ShowValue_Create(h, &big), 1);
  LONG sw = 0, sh = 0;
  Platform_ScreenSize(&sw, &sh);
  RECT r{};
  GetWindowRect(big.window, &r);
  EXPECT_GE(r.left, 0);
  EXPECT_GE(r.top, 0);
  EXPECT_LE(r.right, sw);
  EXPECT_LE(r.bottom, sh);
  ShowValue_SetValue(&big, 50.0f, 1, nullptr);
  ShowValue_OnFlash(0);
  SendMessageW(big.window, WM_PAINT, 0, 0);
  ShowValue_Close(h, &odd);
  ShowValue_Close(h, &big);
  ShowValue_Exit(h);
}

// The navigator's loading splash as the skin maker draws it, for a screen
// larger than the demo's 800 x 480 (which roavel_nav's test shows): the
// window covers the screen, the layout's sections give the
// bar 0 .. 100 in steps of 10, the rising strip pulses, and a quarter of the
// bar lights its first cells green where the maker put them, the last cell
// still dark.
TEST(ShowValue, TheDemoSplashCoversALargerScreenWithItsBarInside) {
  tools::LabelFace face;
  ASSERT_TRUE(face.Open(tools::SkinLabelFontPath())) << "no label font";
  const struct {
    LONG width, height;
  } screens[] = {{1024, 600}};
  for (const auto& screen : screens) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    ASSERT_TRUE(Platform_SetScreenSize(screen.width, screen.height));
    Skin skin;
    tools::Splash_AddLayout(screen.width, screen.height, face, {}, &skin.pkg);
    skin.Save();
    ShowValueHandle* h = ShowValue_Load(nullptr);
    ASSERT_NE(h, nullptr);
    ShowValueParams p;
    skin.Fill(&p, tools::kSplashLayoutName);
    ASSERT_EQ(ShowValue_Create(h, &p), 1);
    const ShowValueWindow* w = p.record;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->width, screen.width);
    EXPECT_EQ(w->height, screen.height);
    EXPECT_FLOAT_EQ(p.minimum, 0.0f);
    EXPECT_FLOAT_EQ(p.maximum, 100.0f);
    EXPECT_FLOAT_EQ(p.step, 10.0f);
    EXPECT_GT(w->risingFrames, 1) << "the last lit cell pulses";
    ShowValue_SetValue(&p, 25.0f, 1, nullptr);
    SendMessageW(p.window, WM_PAINT, 0, 0);
    const tools::SplashBar bar = tools::Splash_Bar(screen.width, screen.height);
    const int32_t stride = (w->width + 1) / 2 * 2;
    const auto green = [&](int32_t cell) {
      const uint16_t px = w->backPixels[static_cast<size_t>(bar.y + bar.cellHeight / 2) * stride + bar.x +
                                        cell * bar.pitch + bar.cellWidth / 2];
      return ((px >> 5) & 63) > 40 && (px >> 11) < 16;  // 6 bits of green, 5 of red
    };
    EXPECT_TRUE(green(0));
    EXPECT_TRUE(green(1));
    EXPECT_FALSE(green(9));
    EXPECT_LE(bar.x + 9 * bar.pitch + bar.cellWidth, screen.width);
    EXPECT_LE(bar.y + bar.cellHeight, screen.height);
    EXPECT_EQ(ShowValue_Close(h, &p), 1);
    EXPECT_EQ(ShowValue_Exit(h), 1);
  }
  Platform_SetScreenSize(800, 480);
}

// The demo skin's volume and battery windows over a page of the panel: the
// window's face is its own ground whatever lies beneath, and its rounded
// corners show the page.
TEST(ShowValue, TheDemoSkinsValueWindowsShowTheirOwnGroundOverAnyPage) {
  tools::LabelFace face;
  ASSERT_TRUE(face.Open(tools::SkinLabelFontPath())) << "no label font";
  tools::SkinDescription d = tools::DemoSkin(800, 480);
  std::erase_if(d.pages, [](const tools::SkinPage& page) { return page.number != 32; });
  tools::SkinFiles made;
  ASSERT_TRUE(tools::MakeSkin(d, tools::DaySkinPalette(), face, {}, &made));
  for (const char* layout : {"RoavelShowVolume_A", "RoavelShowBattery_A"}) {
    SCOPED_TRACE(layout);
    Skin skin;
    for (const auto& [name, bytes] : made.members)
      if (name.starts_with(layout)) skin.pkg.Add(name, bytes);
    skin.Save();
    std::vector<uint16_t> faces, corners;
    for (const COLORREF beneath : {COLORREF{0x00FFFFFF}, COLORREF{0x00804020}}) {
      HDC screen = GetDC(nullptr);
      const RECT all{0, 0, 800, 480};
      HBRUSH brush = CreateSolidBrush(beneath);
      FillRect(screen, &all, brush);
      DeleteObject(brush);
      ReleaseDC(nullptr, screen);
      ShowValueHandle* h = ShowValue_Load(nullptr);
      ASSERT_NE(h, nullptr);
      ShowValueParams p;
      skin.Fill(&p, layout);
      ASSERT_EQ(ShowValue_Create(h, &p), 1);
      const ShowValueWindow* w = p.record;
      ASSERT_NE(w, nullptr);
      ShowValue_SetValue(&p, p.minimum, 0, nullptr);
      SendMessageW(p.window, WM_PAINT, 0, 0);
      const int32_t stride = (w->width + 1) / 2 * 2;
      // Right of the cells, below the text: the ground alone.
      faces.push_back(w->backPixels[static_cast<size_t>(w->height - 12) * stride + w->width - 12]);
      corners.push_back(w->backPixels[0]);
      EXPECT_EQ(ShowValue_Close(h, &p), 1);
      EXPECT_EQ(ShowValue_Exit(h), 1);
    }
    EXPECT_EQ(faces[0], faces[1]) << "the face lets the page through";
    EXPECT_EQ(corners[0], 0xFFFF) << "a white page shows in the corner";
    EXPECT_NE(corners[1], 0xFFFF);
  }
}

// Three threads flash while the window thread opens and closes windows: a
// close waits for a flash under way and no flash draws a closed window.
TEST(ShowValue, TheFlashNeverDrawsAWindowThatIsClosing) {
  Skin skin;
  tools::LevelLayoutText l = test::TenCellLayout("volume", 100, 100);
  l.flashRect = {0, 0, 10, 10};
  skin.Add("Fl", l);
  skin.pkg.Add("Fl_Flash.B", test::SolidPicture(40, 10, 0x0000FFFF));
  skin.Save();
  ShowValueHandle* h = ShowValue_Load(nullptr);
  // The waits of the busy flag pass in virtual time.
  Platform_UseVirtualClock(TRUE);
  std::atomic<bool> stop{false};
  std::atomic<int> flashes{0};
  std::vector<std::thread> flashers;
  for (int t = 0; t < 3; ++t)
    flashers.emplace_back([&] {
      while (!stop.load()) {
        ShowValue_OnFlash(0);
        flashes.fetch_add(1);
        std::this_thread::yield();
      }
    });
  for (int round = 0; round < 20; ++round) {
    ShowValueParams p;
    skin.Fill(&p, "Fl");
    ASSERT_EQ(ShowValue_Create(h, &p), 1);
    EXPECT_EQ(p.record->flashing, 1);
    ShowValue_SetValue(&p, static_cast<float>(round), round % 2 ? 1 : -1, nullptr);
    EXPECT_EQ(ShowValue_Close(h, &p), 1);
  }
  stop.store(true);
  for (std::thread& t : flashers) t.join();
  Platform_UseRealClock();
  EXPECT_GT(flashes.load(), 0);
  EXPECT_EQ(ShowValue_OpenCount(), 0);
  ShowValue_Exit(h);
}

}  // namespace
