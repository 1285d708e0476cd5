// Volume, brightness and power on the panel: the volume steps and their
// pop-up, the battery read through RoavelBattery_A_Dll over a power tree of
// the test's own, the brightness through "BL", and the level bars of a page
// visited again and again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "panel/base/panel.h"
#include "panel/indicators/indicators.h"
#include "panel/indicators/volume_power.h"
#include "panel/pages/page_table.h"
#include "platform/platform.h"
#include "tests/panel/panel_rig.h"
#include "tests/support/skin_pictures.h"
#include "tools/lib/skin_text.h"

namespace {

namespace fs = std::filesystem;
using paneltest::PanelRig;

// Left and right volume of a pretend mixer, reached through the two callbacks below. As globals
// they outlive a test, so the volume tests set both before taking a step.
int32_t g_left = 0, g_right = 0;

int32_t GetVolume(void*, int32_t* left, int32_t* right) {
  *left = g_left;
  *right = g_right;
  return 1;
}

int32_t SetVolume(void*, const int32_t* left, const int32_t* right) {
  g_left = *left;
  g_right = *right;
  return 1;
}

// Adds a level bar of ten 4 x 4 cells in one row, 5 pixels from cell to cell. The two texts are
// the values at its ends, so "1000" and "65000" make one cell worth 6400. Picture _0 is the unlit
// cell, red because a COLORREF keeps red in its low byte, and _1 the lit one, green; the pixel
// test further down depends on these colours.
void AddLevels(PanelRig& rig, const std::string& name, const std::string& first,
               const std::string& last) {
  tools::LevelLayoutText l;
  l.width = 60;
  l.height = 10;
  l.columns = 10;
  l.rows = 1;
  l.pitchX = 5;
  l.cellWidth = 4;
  l.cellHeight = 4;
  l.sections = {first, last};
  rig.skin.Add(name + ".T", tools::LevelLayoutFileText(l));
  rig.skin.Add(name + ".B", test::SolidPicture(60, 10, 0x00404040));
  rig.skin.Add(name + "_0.B", test::SolidPicture(4, 4, 0x000000FF));
  rig.skin.Add(name + "_1.B", test::SolidPicture(4, 4, 0x0000FF00));
}

// Points the platform's sysfs reads at a directory of the test while the object lives. The
// destructor clears the root so that a later test does not read these files. Tests declare it
// after the rig whose host directory holds the tree, so it is destroyed first.
class Sysfs {
 public:
  explicit Sysfs(const std::string& root) : root_(root) { Platform_SetSysfsRoot(root_.c_str()); }
  ~Sysfs() { Platform_SetSysfsRoot(nullptr); }
  // Replaces the whole file, so writing a path again changes its value, as when AC/online goes
  // from 1 to 0. The temporary stream closes at the end of its statement, which puts the text on
  // disk before the next read.
  void Write(const std::string& path, const std::string& text) {
    const fs::path file = root_ + "/" + path;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  }

 private:
  std::string root_;
};

// A loaded panel whose page 7 holds the volume, light and power buttons. The RoavelShow bars
// belong to no button of that page. Page images are not loaded here: a test that needs the page's
// bars calls Oprt_LoadPageImages(7) itself.
struct LevelRig {
  PanelRig rig;
  LevelRig() {
    tools::PageFile page;
    page.buttons = {{"RoavelOprt_VolumeB", 1, 7, 0, {}, ""},
                    {"RoavelOprt_LightB", 1, 7, 0, {}, ""},
                    {"RoavelOprt_PowerB", 1, 7, 0, {}, ""},
                    {"RoavelOprt_PowerAC", 1, 7, 0, {}, ""},
                    {"RoavelOprt_PowerPER", 1, 7, 0, {}, ""}};
    rig.skin.Add("RoavelOprt07.T", tools::PageFileText(page));
    AddLevels(rig, "RoavelOprt_VolumeB", "1000", "65000");
    AddLevels(rig, "RoavelOprt_LightB", "1", "10");
    AddLevels(rig, "RoavelOprt_PowerB", "0", "100");
    AddLevels(rig, "RoavelShowVolume_A", "1000", "65000");
    AddLevels(rig, "RoavelShowBattery_A", "0", "100");
    rig.skin.Add("RoavelOprt_PowerPER.B", test::SolidPicture(50, 20, 0x00808080));
    rig.WriteSkin();
    // The volume callbacks are in place before the panel loads, so whatever it does with the
    // volume from then on reaches g_left and g_right.
    rig.api()->Api_GetVolume = GetVolume;
    rig.api()->Api_SetVolume = SetVolume;
    rig.Load();
  }
};

TEST(PanelVolume, VolumeStepsStayWithinTheirRange) {
  LevelRig t;
  // A plain step is 6000, cut off at 1000 and 65000: 62000 + 6000 would be 68000 and ends at
  // 65000, while 6500 - 6000 would be 500 and ends at 1000. Direction 0 leaves the volume as it
  // is.
  const struct {
    int32_t from;
    int32_t direction;
    int32_t to;
  } cases[] = {{62000, 1, 65000}, {4000, -1, 1000}, {6500, -1, 1000},
               {30000, -1, 24000}, {30000, 1, 36000}, {30000, 0, 30000}};
  for (const auto& c : cases) {
    g_left = g_right = c.from;
    Oprt_VolumeStep(c.direction);
    EXPECT_EQ(g_left, c.to) << c.from << " " << c.direction;
    EXPECT_EQ(g_right, c.to) << c.from << " " << c.direction;
  }
}

TEST(PanelVolume, AVolumePressPopsUpItsWindowUntilItsTicksRunOut) {
  LevelRig t;
  g_left = g_right = 30000;
  ASSERT_EQ(Oprt_VolumeRun("Speak Up"), 1);
  EXPECT_EQ(g_left, 36000);
  ShowValueParams* w = &Panel()->indicators->volume.window;
  ASSERT_NE(w->record, nullptr);
  EXPECT_FLOAT_EQ(w->value, 36000.0f);
  EXPECT_EQ(w->direction, 1);
  const std::string saved = test::ReadHostFile(t.rig.Host("User/Skin/RoavelOprt_Cfg.Cfg"));
  EXPECT_NE(saved.find("SndVolume,36000,36000,"), std::string::npos);
  // The window survives three ticks and the fourth closes it; a null record is what marks it as
  // closed.
  for (int tick = 0; tick < 3; ++tick) {
    Oprt_VolumeWindowTick();
    EXPECT_NE(w->record, nullptr) << tick;
  }
  Oprt_VolumeWindowTick();
  EXPECT_EQ(w->record, nullptr);
  // The level bar's step: (65000 - 1000) / 10 cells.
  Oprt_LoadPageImages(7);
  // With page 7 loaded, the commands ending in B move by one cell, 6400, instead of 6000. Down
  // from 7000 would give 600 and stops at 1000; up from there gives 7400.
  g_left = g_right = 7000;
  ASSERT_EQ(Oprt_VolumeRun("Speak Down B"), 1);
  EXPECT_EQ(g_left, 1000);
  ASSERT_EQ(Oprt_VolumeRun("Speak Up B"), 1);
  EXPECT_EQ(g_left, 7400);
}

TEST(PanelPower, TheBatteryReadsOverThePowerTreeAndAnUntoldChargeIsUnknown) {
  LevelRig t;
  Sysfs sys(t.rig.Host("sys"));
  SYSTEM_POWER_STATUS_EX s{};
  float value = -1;
  char text[32];
  EXPECT_EQ(Oprt_ReadPower(&s, &value, text, sizeof text), 0);  // no power tree
  EXPECT_STREQ(text, "unknown");
  sys.Write("class/power_supply/AC/type", "Mains");
  sys.Write("class/power_supply/AC/online", "1");
  sys.Write("class/power_supply/BAT0/type", "Battery");
  sys.Write("class/power_supply/BAT0/status", "Charging");
  // No charge told: the record says 255, shown as unknown, never 100%.
  EXPECT_EQ(Oprt_ReadPower(&s, &value, text, sizeof text), 0);
  EXPECT_EQ(s.BatteryLifePercent, 255);
  EXPECT_STREQ(text, "unknown");
  sys.Write("class/power_supply/BAT0/capacity", "55");
  EXPECT_EQ(Oprt_ReadPower(&s, &value, text, sizeof text), 1);
  // "AC" precedes the charge while the mains are online; the same 55 reads "55%" once AC/online
  // turns 0.
  EXPECT_STREQ(text, "AC55%");
  EXPECT_FLOAT_EQ(value, 55.0f);
  sys.Write("class/power_supply/AC/online", "0");
  EXPECT_EQ(Oprt_ReadPower(&s, &value, text, sizeof text), 1);
  EXPECT_STREQ(text, "55%");
  // The pop-up shows the same and closes after its ticks.
  ASSERT_EQ(Oprt_PowerRun("Battery_A"), 1);
  ShowValueParams* w = &Panel()->indicators->power.window;
  ASSERT_NE(w->record, nullptr);
  EXPECT_FLOAT_EQ(w->value, 55.0f);
  Oprt_PowerWindowExpire();
  Oprt_PowerTick();
  EXPECT_EQ(w->record, nullptr);
}

// The charge's edges: empty and full as they are; a gauge reading over 100
// (101, or 255 from the kernel, which has no number for "cannot tell") is a
// full battery, never "unknown"; only a charge the battery does not tell is.
TEST(PanelPower, AChargeOverAHundredShowsFullAndOnlyAnUntoldOneIsUnknown) {
  LevelRig t;
  Sysfs sys(t.rig.Host("sys"));
  // The tree has no mains entry, so the texts below carry no "AC" prefix even though the battery
  // says it is charging.
  sys.Write("class/power_supply/BAT0/type", "Battery");
  sys.Write("class/power_supply/BAT0/status", "Charging");
  const struct {
    const char* capacity;
    int32_t known;
    const char* text;
    int percent;
  } cases[] = {{"0", 1, "0%", 0},
               {"100", 1, "100%", 100},
               {"101", 1, "100%", 100},
               {"255", 1, "100%", 100},
               {"-1", 0, "unknown", BATTERY_PERCENTAGE_UNKNOWN}};
  for (const auto& c : cases) {
    sys.Write("class/power_supply/BAT0/capacity", c.capacity);
    SYSTEM_POWER_STATUS_EX s{};
    float value = -1;
    char text[32];
    EXPECT_EQ(Oprt_ReadPower(&s, &value, text, sizeof text), c.known) << c.capacity;
    EXPECT_STREQ(text, c.text) << c.capacity;
    EXPECT_EQ(s.BatteryLifePercent, c.percent) << c.capacity;
    // An unknown charge has no value to compare, so the float is checked for known ones alone.
    if (c.known) EXPECT_FLOAT_EQ(value, static_cast<float>(c.percent)) << c.capacity;
  }
}

TEST(PanelPower, OnMainsThePowerBarFillsOneCellEveryThreeDrawsAndEmpties) {
  LevelRig t;
  Sysfs sys(t.rig.Host("sys"));
  sys.Write("class/power_supply/AC/type", "Mains");
  sys.Write("class/power_supply/AC/online", "1");
  sys.Write("class/power_supply/BAT0/type", "Battery");
  sys.Write("class/power_supply/BAT0/capacity", "40");
  Oprt_LoadPageImages(7);
  PowerModule* m = &Panel()->indicators->power;
  EXPECT_EQ(m->powerBar, 1);
  // The tick reads the power tree into the module; the draws below rely on it having seen the
  // mains online.
  Oprt_PowerTick();
  EXPECT_EQ(m->last.ACLineStatus, 1);
  HDC dc = GetDC(nullptr);
  // Ten cells at three draws each take 30 draws. The step is checked before each draw, 0 to 29,
  // and the 31st draw, after the loop, brings it back to 0.
  for (int draw = 0; draw < 30; ++draw) {
    EXPECT_EQ(m->chargeStep, draw);
    Oprt_DrawPageLevels(dc, 7);
  }
  Oprt_DrawPageLevels(dc, 7);
  EXPECT_EQ(m->chargeStep, 0);
  ReleaseDC(nullptr, dc);
}

// Reads one 16-bit pixel of the screen. The stride comes in bytes, hence the halving to step by
// rows. The call must fill stride before the index uses it, an order that C++17 guarantees for a
// subscript and earlier standards do not.
uint16_t ScreenPixel(LONG x, LONG y) {
  LONG stride = 0;
  return Platform_ScreenPixels(&stride)[y * (stride / 2) + x];
}

// A button reads its level bar under its own command name: a page whose
// skin holds only "RoavelOprt_PowerB_2" (ten cells over 0 .. 100) shows a
// battery at 50 % in its first five cells, lit, and the rest unlit.
TEST(PanelPower, APowerBarIsReadUnderItsButtonsOwnName) {
  // A bare PanelRig is used because LevelRig's skin also holds "RoavelOprt_PowerB", which could
  // hide a lookup under the wrong name.
  PanelRig rig;
  tools::PageFile page;
  page.buttons = {{"RoavelOprt_PowerB_2", 1, 8, 0, {}, ""}};
  rig.skin.Add("RoavelOprt08.T", tools::PageFileText(page));
  tools::PageDescription d;
  d.values = {18, 0, 600, 38, 40, 13};
  d.buttons.push_back({100, 200, std::nullopt});
  rig.skin.Add("RoavelBtn_08_U.R", tools::PageDescriptionText(d));
  AddLevels(rig, "RoavelOprt_PowerB_2", "0", "100");
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  Sysfs sys(rig.Host("sys"));
  sys.Write("class/power_supply/AC/type", "Mains");
  // Off the mains the bar shows the charge itself; online it would run the filling animation of
  // the test above.
  sys.Write("class/power_supply/AC/online", "0");
  sys.Write("class/power_supply/BAT0/type", "Battery");
  sys.Write("class/power_supply/BAT0/capacity", "50");
  Oprt_LoadPageImages(8);
  PowerModule* m = &Panel()->indicators->power;
  EXPECT_EQ(m->powerBar, 1);
  Oprt_PowerTick();
  ASSERT_EQ(m->known, 1);
  HDC dc = GetDC(nullptr);
  Oprt_DrawPageLevels(dc, 8);
  ReleaseDC(nullptr, dc);
  // The button lies at (100, 200), so each sample is one pixel inside its cell: cell 4 at x = 121
  // is the last lit one, cell 5 at x = 126 the first unlit. 0x07E0 and 0xF800 are the green and
  // red of AddLevels in 565 form.
  for (int cell = 0; cell < 10; ++cell)
    EXPECT_EQ(ScreenPixel(100 + cell * 5 + 1, 201), cell < 5 ? 0x07E0 : 0xF800) << "cell " << cell;
  Oprt_FreePageImages(8);
}

TEST(PanelLevels, APageVisitedAHundredTimesLeaksNoObject) {
  LevelRig t;
  HDC dc = GetDC(nullptr);
  // The first visit makes the panel's scratch picture, kept for its life.
  Oprt_LoadPageImages(7);
  Oprt_DrawPageLevels(dc, 7);
  Oprt_FreePageImages(7);
  // The device context is taken before this count and released after the final one, so it cannot
  // upset the comparison.
  const int before = Platform_GdiObjectCount();
  for (int visit = 0; visit < 100; ++visit) {
    Oprt_LoadPageImages(7);
    Oprt_DrawPageLevels(dc, 7);
    Oprt_FreePageImages(7);
  }
  EXPECT_EQ(Platform_GdiObjectCount(), before);
  ReleaseDC(nullptr, dc);
}

TEST(PanelBrightness, BrightnessStepsGoThroughTheBacklightAndAreSaved) {
  LevelRig t;
  Sysfs sys(t.rig.Host("sys"));
  // Without a backlight nothing changes and nothing is saved.
  EXPECT_EQ(Oprt_BrightnessRun("Light_Up_B"), 1);
  EXPECT_EQ(Panel()->indicators->brightness.value, -1);
  sys.Write("class/backlight/lcd/max_brightness", "100");
  sys.Write("class/backlight/lcd/brightness", "50");
  // Loading the page reads the backlight now that its files exist: 50 of 100 becomes 5 on the
  // bar's scale of 1 to 10.
  Oprt_LoadPageImages(7);
  EXPECT_EQ(Panel()->indicators->brightness.value, 5);
  // The number at the end of the command is the step, and without one the step is 1: 5 + 3 = 8,
  // then 8 + 9 is held at 10, then 10 - 1 = 9.
  EXPECT_EQ(Oprt_BrightnessRun("Light_Up_B_3"), 1);
  EXPECT_EQ(Panel()->indicators->brightness.value, 8);
  EXPECT_EQ(Oprt_BrightnessRun("Light_Up_B_9"), 1);  // kept to the bar's 10
  EXPECT_EQ(Panel()->indicators->brightness.value, 10);
  EXPECT_EQ(Oprt_BrightnessRun("Light_Down_B"), 1);
  EXPECT_EQ(Panel()->indicators->brightness.value, 9);
  const std::string saved = test::ReadHostFile(t.rig.Host("User/Skin/RoavelOprt_Cfg.Cfg"));
  EXPECT_NE(saved.find("Brightness,9,"), std::string::npos);
  EXPECT_EQ(Oprt_BrightnessRun("Light_Up_B_0"), 1);  // a step of 0 does nothing
  EXPECT_EQ(Panel()->indicators->brightness.value, 9);
}

}  // namespace
