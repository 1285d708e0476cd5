// The bars' texts, the scale classes and the zoom steps, the automatic zoom
// and the map-layer switches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "panel/base/panel.h"
#include "panel/base/settings_file.h"
#include "panel/commands/dispatcher.h"
#include "panel/indicators/bar_set.h"
#include "panel/indicators/scale_zoom.h"
#include "panel/view/map_mode.h"
#include "panel/view/show_tx.h"
#include "tests/panel/panel_rig.h"
#include "tools/lib/skin_text.h"

namespace {

using paneltest::PanelRig;
using paneltest::Seen;

// These cases drive the bar texts, scale classes, zoom, layer switches and day/night switch, then
// check formatted text, the rig's settings and view, or what Seen() recorded. Apart from the plain
// format checks, a case builds a PanelRig, adds its skin files, calls WriteSkin and only then
// Load, so added files must come before WriteSkin. Scale and zoom cases share the step codes 4 for
// in and 5 for out. Later checks in a case often rest on state left by earlier calls, so their
// order matters.
TEST(PanelBars, RemainingDistancesShowTheirDigits) {
  // Surplus digits are dropped, not rounded up: 5.75 gives "5.7" and 12.9 gives "12". Exactly 10
  // still keeps its decimal, while values below 1 show two.
  const struct {
    float km;
    const char* text;
  } cases[] = {{0.35f, "0.35"}, {5.75f, "5.7"}, {12.9f, "12"}, {10.0f, "10.0"}, {0.08f, "0.08"}};
  for (const auto& c : cases) {
    char text[16];
    Oprt_FormatRemaining(c.km, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.km;
  }
}

TEST(PanelScale, ScalerTextsAndScaleClasses) {
  // Below a kilometre the text is in metres to the nearest ten, so 0.042 km gives "40m". 5.0 still
  // carries a decimal, but 7.5 is rounded to a whole "8km".
  const struct {
    float km;
    const char* text;
  } scaler[] = {{0.042f, "40m"}, {1.25f, "1.2km"}, {7.5f, "8km"}, {5.0f, "5.0km"}};
  for (const auto& c : scaler) {
    char text[16];
    Oprt_FormatScaler(c.km, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.km;
  }
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  PanelScale* t = Panel()->scale;
  char text[16], unit[8];
  // Metres are map units in the rig: 100 pixels at 4.2 m per pixel cover 420 m.
  Oprt_FormatScaleClass(4.2, 100, text, sizeof text, unit, sizeof unit);
  EXPECT_STREQ(text, "420");
  EXPECT_STREQ(unit, "m");
  // With classZoom on, the same call that gave "420" gives a class instead: 100 pixels at 4.2
  // cover 420 m, and the nearest class is 500 m.
  t->classZoom = 1;
  t->barLength = 100;
  t->scale = 4.2;
  EXPECT_EQ(Oprt_NearestScaleClass(t), 4);  // 500 m
  Oprt_FormatScaleClass(4.2, 100, text, sizeof text, unit, sizeof unit);
  EXPECT_STREQ(text, "500");
  EXPECT_STREQ(unit, "m");
  // Zoom in at class 0 keeps class 0, zoom out at the last keeps the last.
  t->scale = 0.25;  // 25 m over the bar: class 0
  // The step answers with a width of eight bar lengths: the 25 m class over 100 pixels becomes 200
  // m.
  EXPECT_EQ(Oprt_ScaleClassStep(t, 4), 25 * (800 / 100));
  t->scale = 10000.0;  // 1,000 km: the last class
  EXPECT_EQ(Oprt_ScaleClassStep(t, 5), 1000000 * (800 / 100));
  // With scale classes off there is no class to step to, and the answer is 0.
  t->classZoom = 0;
  EXPECT_EQ(Oprt_ScaleClassStep(t, 4), 0);
}

TEST(PanelZoom, ZoomStepsAskTheCoreAndStopAutomaticZoom) {
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  rig.core()->settings->autoZoom = 1;
  // Clearing the record here makes the size check below count this one step alone.
  Seen().viewCalls.clear();
  Oprt_ZoomStep(5);
  ASSERT_EQ(Seen().viewCalls.size(), 1u);
  EXPECT_EQ(Seen().viewCalls[0].command, 105);
  EXPECT_EQ(Seen().viewCalls[0].a, 1);
  // A manual step switches automatic zoom off, or the next automatic zoom would undo the user's
  // choice.
  EXPECT_EQ(rig.core()->settings->autoZoom, 0);
  // While a simulation follows the car the view's width changes instead.
  rig.core()->settings->simulation = 1;
  rig.core()->settings->followFlag = 1;
  rig.core()->view->visibleWidthUnits = 300.0f;
  Oprt_ZoomStep(4);
  EXPECT_FLOAT_EQ(rig.core()->view->visibleWidthUnits, 200.0f);
  // The count is still 1 from the first step, which shows that this one never reached the core.
  EXPECT_EQ(Seen().viewCalls.size(), 1u);
  rig.ops()->Oprt_SetZoom(2.5, 0, 0);
  EXPECT_FLOAT_EQ(rig.core()->view->visibleWidthUnits, 2000.0f);
  // The width in degrees has to follow the width in map units: 2000 units come to about 0.018
  // degrees.
  EXPECT_NEAR(rig.core()->view->visibleWidthDeg, 2000.0f / 111000.0f, 1e-6f);
}

TEST(PanelZoom, AutomaticZoomResumesOnTheTickAfterItsWait) {
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  // -1 means that no page is open; an open page would hold automatic zoom back.
  rig.shared()->currentPage = -1;
  rig.core()->settings->autoZoomWait = 20;
  rig.core()->settings->autoZoom = 1;
  Oprt_AutoZoomTick();
  // The counter rests at -1 while automatic zoom runs and no wait is being counted.
  EXPECT_EQ(rig.shared()->autoZoomCounter, -1);
  Oprt_ZoomStep(4);  // a manual zoom
  for (int tick = 1; tick <= 20; ++tick) {
    Oprt_AutoZoomTick();
    EXPECT_EQ(rig.core()->settings->autoZoom, 0) << tick;
  }
  Oprt_AutoZoomTick();  // the 21st
  EXPECT_EQ(rig.core()->settings->autoZoom, 1);
  rig.shared()->currentPage = 3;  // an open page pauses it
  Oprt_AutoZoomTick();
  EXPECT_EQ(rig.core()->settings->autoZoom, 0);
  EXPECT_EQ(rig.shared()->autoZoomCounter, 0);
}

TEST(PanelLayers, SingleSwitchesToggleEachLayerAndWriteTheLastState) {
  PanelRig rig;
  tools::PageFile page;
  // A button's name carries its layers: the group times 100 plus each number, so this one covers
  // 312 and 313 and the next covers 320.
  page.buttons.push_back({"ShowTx3_12_13", 1, 4, 0, 0, ""});
  page.buttons.push_back({"ShowTx3_20", 1, 4, 0, 0, ""});
  rig.skin.Add("RoavelOprt04.T", tools::PageFileText(page));
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  Seen().layers[312] = 1;
  Seen().layers[313] = 0;
  char key[64], line[128];
  // Each layer is flipped on its own, not set to a common state: 312 goes off while 313 goes on.
  // The line to store takes the last layer's new state, here 1.
  ASSERT_EQ(Oprt_ShowTxToggle("ShowTx3_12_13", nullptr, key, sizeof key, line, sizeof line), 1);
  EXPECT_EQ(Seen().layers[312], 0);
  EXPECT_EQ(Seen().layers[313], 1);
  EXPECT_STREQ(key, "ShowTx3_12_13");
  EXPECT_STREQ(line, "ShowTx3_12_13,1,,,");
  // The single switch declines an "All" name with 0; the dispatcher handles it.
  EXPECT_EQ(Oprt_ShowTxToggle("ShowTx3_All_1", nullptr, key, sizeof key, line, sizeof line), 0);
  EXPECT_EQ(Oprt_Dispatch("ShowTx3_All_1", nullptr), 1);
  EXPECT_EQ(Seen().layers[312], 1);
  EXPECT_EQ(Seen().layers[320], 1);
  EXPECT_EQ(Oprt_ShowTxAllState(), 1);
  // A value other than 1, here 7, switches the layers off, and the state for all reads -1.
  EXPECT_EQ(Oprt_Dispatch("ShowTx3_All_7", nullptr), 1);
  EXPECT_EQ(Oprt_ShowTxAllState(), -1);
  EXPECT_EQ(Oprt_Dispatch("ShowTx5_All_1", nullptr), 1);
  // count() is used because indexing the map would itself create the entry. No button names group
  // 5, so no layer of it is touched.
  EXPECT_EQ(Seen().layers.count(512), 0u);
  const std::string text = test::ReadHostFile(rig.Host("User/Skin/RoavelOprt_Cfg.Cfg"));
  EXPECT_NE(text.find("ShowTx3_12_13,0,,,"), std::string::npos);
  EXPECT_NE(text.find("ShowTx3_20,0,,,"), std::string::npos);
}

TEST(PanelDayNight, TheOutsideSwitchOnlyActsWhileItIsOn) {
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  rig.core()->view->styleNumber = 2000;
  // A refused call answers -1 and leaves the style number alone.
  EXPECT_EQ(rig.ops()->Oprt_SetDayNight(1), -1);
  EXPECT_EQ(rig.core()->view->styleNumber, 2000);
  Panel()->settings->outsideDayNight = 1;
  EXPECT_EQ(rig.ops()->Oprt_SetDayNight(1), 1);
  EXPECT_EQ(rig.core()->view->styleNumber, 2001);
  // A single load in total shows that the refused call loaded no style.
  EXPECT_EQ(Seen().styleLoads, 1);
}

}  // namespace

namespace {

// The device's zone set through TZ for the length of a case.
struct DeviceZone {
  std::string saved;
  // Tells an unset TZ from one set to an empty text, so the destructor can restore either.
  bool had = false;
  explicit DeviceZone(const char* zone) {
    if (const char* z = std::getenv("TZ")) {
      // The text is copied because the setenv below may invalidate the pointer from getenv.
      saved = z;
      had = true;
    }
    setenv("TZ", zone, 1);
    tzset();
  }
  ~DeviceZone() {
    if (had) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
};

// The time bar: the time to go, or the arrival clock in 12 or 24 hours, in
// the zone the settings chose or, with none chosen, the device's own, with
// the hours left on top (11:40 UTC and 1.5 hours to go).
TEST(PanelBars, TheTimeBarShowsTheTimeToGoOrTheArrival) {
  const struct {
    const char* what;
    std::vector<tools::CfgLine> settings;
    // POSIX zones count hours west of UTC, so the sign is reversed: "JST-9" is nine hours ahead
    // and turns 13:10 UTC into 22:10, while "NST3:30" is behind and gives 09:40.
    const char* device;  // TZ
    int32_t unitMode;
    const char* time;
    const char* distance;
  } cases[] = {
      {"the time to go", {}, "UTC0", 0, "01:30", "12"},
      {"the arrival in zone 0", {{"Dst_Time_Type", {"1"}}, {"T_diff", {"0"}}}, "UTC0", 0, "13:10", "12"},
      {"the arrival in 12 hours",
       {{"Dst_Time_Type", {"1"}}, {"T_diff", {"0"}}, {"hour12", {"1"}}}, "UTC0", 0, "01:10pm", "12"},
      {"a zone chosen stays over the device's", {{"Dst_Time_Type", {"1"}}, {"T_diff", {"2"}}}, "CST-8", 0,
       "15:10", "12"},
      {"no zone chosen: the device's", {{"Dst_Time_Type", {"1"}}}, "JST-9", 0, "22:10", "12"},
      {"no zone chosen, the device half an hour behind", {{"Dst_Time_Type", {"1"}}}, "NST3:30", 0, "09:40",
       "12"},
      {"miles", {}, "UTC0", 1, "01:30", "8.0"},  // 12.9 km is 8.0 miles
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the rig, so the zone is in force while the panel loads and is restored only
    // after the rig is gone.
    DeviceZone zone(c.device);
    PanelRig rig;
    if (!c.settings.empty()) rig.skin.Add("RoavelOprt_Cfg.Cfg", tools::CfgText(c.settings));
    rig.WriteSkin();
    ASSERT_TRUE(rig.Load());
    RouteResult result{};
    RouteRecord* route = rig.core()->route;
    route->legCount = 1;
    route->currentResult = &result;
    // The length is in metres and the time in hours: 12900 shows as "12", and 1.5 as "01:30" or,
    // added to 11:40, as 13:10.
    route->remainingLength = 12900.0f;
    route->remainingTime = 1.5f;
    GpsRecord* gps = rig.core()->gps;
    gps->fixConfidence = 5;
    // The third field is the day of the week, so this is 1 May at 11:40.
    gps->utcTime = SYSTEMTIME{2024, 5, 3, 1, 11, 40, 0, 0};
    rig.core()->view->unitMode = c.unitMode;
    Oprt_UpdateBars();
    EXPECT_STREQ(Bars_Role(BAR_TIME)->text, c.time);
    EXPECT_STREQ(Bars_Role(BAR_DISTANCE)->text, c.distance);
  }
}

}  // namespace
