// The route-information widgets: remaining distance and time over the legs
// left, the arrival time in the panel's zone and clock, the destination's
// name, and their texts drawn into the widgets' areas.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugins/waypath/features.h"
#include "plugins/waypath/waypath.h"
#include "tests/plugins/waypath_rig.h"

namespace {

using waypathtest::Rig;

// Digits are cut, never rounded: 9.87 gives "9.8" and 0.456 gives "0.45". The number of decimals
// depends on size, and the bounds matter: exactly 1.0 keeps one decimal, exactly 10.0 still does,
// and 12.5 shows whole kilometres. A negative length gives dashes, while zero is a real distance.
TEST(WaypathRouteInfo, DistanceAndTimeTextsTruncateAsTheDriverReadsThem) {
  struct Case {
    float km;
    const char* text;
  } distances[] = {{12.5f, "12"}, {9.87f, "9.8"}, {0.456f, "0.45"}, {1.0f, "1.0"}, {10.0f, "10.0"},
                   {0.0f, "0.00"}, {-1.0f, "--"}};
  for (const Case& k : distances) {
    char text[32];
    RouteInfo_DistanceText(k.km, text, sizeof text);
    EXPECT_STREQ(text, k.text) << k.km;
  }
  // Hours are a duration, not a clock time, so 26 hours stays "26:00" instead of wrapping to
  // 02:00.
  struct TimeCase {
    float hours;
    const char* text;
  } times[] = {{1.75f, "01:45"}, {0.5f, "00:30"}, {26.0f, "26:00"}, {-0.5f, "--:--"}};
  for (const TimeCase& k : times) {
    char text[32];
    RouteInfo_TimeText(k.hours, text, sizeof text);
    EXPECT_STREQ(text, k.text) << k.hours;
  }
}

TEST(WaypathRouteInfo, ArrivalTimesReadInTheZoneAndClockOrNotAtAll) {
  struct Case {
    const char* what;
    int hour, minute;
    float zone, hours;
    bool hour12;
    const char* text;  // null: nothing drawn
  } cases[] = {
      {"noon reads am", 4, 5, 8.0f, 0.0f, true, "12:05 am"},
      {"half past midnight", 16, 30, 8.0f, 0.0f, true, "00:30 am"},
      {"afternoon", 5, 10, 8.0f, 0.0f, true, "01:10 pm"},
      {"a 24-hour clock", 5, 10, 8.0f, 0.0f, false, "13:10"},
      {"the trip's hours added across midnight", 22, 0, 1.0f, 1.5f, false, "00:30"},
      {"a zone of 5.75 hours", 0, 0, 5.75f, 0.25f, false, "06:00"},
      {"the zone not set", 5, 10, -10000.0f, 1.0f, false, nullptr},
      {"a day away: the same clock time", 5, 10, 8.0f, 24.0f, false, "13:10"},
      {"more than a day away", 5, 10, 8.0f, 26.5f, true, "03:40 pm"},
      {"a trip of no time at all", 5, 10, 8.0f, -1.0f, false, nullptr},
      {"a zone past a day", 5, 10, 30.0f, 1.0f, false, nullptr},
  };
  for (const Case& k : cases) {
    SYSTEMTIME utc{};
    // A zeroed SYSTEMTIME has month and day 0, which is no valid date, so a real day is filled in;
    // the cases vary only hour and minute.
    utc.wYear = 2026;
    utc.wMonth = 12;
    utc.wDay = 15;
    utc.wHour = static_cast<WORD>(k.hour);
    utc.wMinute = static_cast<WORD>(k.minute);
    char text[32] = "x";
    const bool drawn = RouteInfo_ArrivalText(utc, k.zone, k.hours, k.hour12, text, sizeof text);
    // A null expected text doubles as the expected false result; the buffer is compared only when
    // a text is due.
    EXPECT_EQ(drawn, k.text != nullptr) << k.what;
    if (k.text) { EXPECT_STREQ(text, k.text) << k.what; }
  }
}

TEST(WaypathRouteInfo, TheWidgetsDrawTheRouteLeftIntoTheirAreas) {
  Rig rig;
  RouteRecord* route = rig.route();
  route->legCount = 3;
  route->currentLeg = 1;
  route->currentResult = &route->legs[1];
  // The lengths are in metres: 2500 left on the current leg plus 10000 for leg 2 is 12.5 km, drawn
  // as "12". The times add likewise, 0.25 + 0.5 h giving "00:45", and 09:00 UTC + 1 h zone + 0:45
  // gives the arrival "10:45".
  route->remainingLength = 2500.0f;
  route->remainingTime = 0.25f;
  route->legs[2].length = 10000.0f;
  route->legs[2].time = 0.5f;
  route->legs[0].length = 99999.0f;  // behind the car: not counted
  std::strcpy(rig.routeStops()[1].name, "Pas de la Casa");
  rig.panel()->timeZoneHours = 1.0f;
  rig.gps()->utcTime.wYear = 2026;
  rig.gps()->utcTime.wMonth = 12;
  rig.gps()->utcTime.wDay = 15;
  rig.gps()->utcTime.wHour = 9;
  struct Case {
    const char* name;
    const char* text;
    // The numbers in a widget's name place its text inside the button: 10_5_80_30 on a button at
    // 100,200 gives left 110, top 205, right 190, bottom 235. Without numbers, or with a zero
    // width and height, the text gets the whole button.
    RECT rect;
    UINT format;
  } cases[] = {
      {"BusWP_RB_RM_DIST_", "12", RECT{100, 200, 300, 260}, 38},
      {"BusWP_RB_RM_TIME_10_5_80_30_", "00:45", RECT{110, 205, 190, 235}, 38},
      {"BusWP_RB_RH_TIME_", "10:45", RECT{100, 200, 300, 260}, 38},
      {"BusWP_RB_DSTNAME_0_0_0_0_5_", "Pas de la Casa", RECT{100, 200, 300, 260}, 36},
  };
  for (const Case& k : cases) {
    rig.texts.clear();
    OprtButton* b = rig.Button(6, k.name, RECT{100, 200, 300, 260});
    Waypath_OnDrawButtonHdc(nullptr, -1, b, b->command);
    // This must be an ASSERT, since the checks below read texts[0].
    ASSERT_EQ(rig.texts.size(), 1u) << k.name;
    EXPECT_EQ(rig.texts[0].text, k.text) << k.name;
    EXPECT_EQ(rig.texts[0].rect.left, k.rect.left) << k.name;
    EXPECT_EQ(rig.texts[0].rect.top, k.rect.top) << k.name;
    EXPECT_EQ(rig.texts[0].rect.right, k.rect.right) << k.name;
    EXPECT_EQ(rig.texts[0].rect.bottom, k.rect.bottom) << k.name;
    EXPECT_EQ(rig.texts[0].format, k.format) << k.name;
  }
  // Without a route nothing is drawn.
  route->currentResult = nullptr;
  route->legCount = 0;
  for (const Case& k : cases) {
    rig.texts.clear();
    OprtButton* b = rig.Button(6, k.name);
    Waypath_OnDrawButtonHdc(nullptr, -1, b, b->command);
    EXPECT_TRUE(rig.texts.empty()) << k.name;
  }
}

TEST(WaypathRouteInfo, AMapPointWidgetIsInactiveAndTheOthersAreLeftAsTheyAre) {
  Rig rig;
  struct Case {
    const char* name;
    int32_t type;
  } cases[] = {{"BusWP_RB_MP_3", -1}, {"BusWP_RB_SP", 1}, {"BusWP_RB_DP", 1}, {"BusWP_RB_Line", 1}};
  // The expected type is read after the draw call, which itself changes it for the MP name.
  for (const Case& k : cases) {
    OprtButton* b = rig.Button(7, k.name);
    Waypath_OnDrawButtonHdc(nullptr, 1, b, b->command);
    EXPECT_EQ(b->type, k.type) << k.name;
  }
}

}  // namespace
