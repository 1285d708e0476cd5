// The spoken route summary: the remaining distance, the travel time or the
// arrival clock, and both together after a destination is set, as the
// commands "Report_Dst_Dist" and "Report_Dst_Time" say them in Mandarin, or
// in English when the driver chose the English speech language (code-page
// variant 86001 only).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "panel/base/panel.h"
#include "panel/base/settings_file.h"
#include "panel/commands/dispatcher.h"
#include "panel/indicators/clock.h"
#include "panel/view/route_summary.h"
#include "tests/panel/panel_rig.h"
#include "tools/lib/text_codes.h"

namespace {

using paneltest::PanelRig;
using paneltest::Seen;

std::string Gbk(const char* utf8) { return tools::GbkOf(tools::Utf16Of(utf8)); }

// A route of one leg with so much left, a GPS time of 2026-12-15 05:10 UTC
// and the zone of UTC+8, on the Chinese code page.
struct Rig {
  PanelRig rig;
  explicit Rig(float metres, float hours, int32_t variant = 86001) {
    rig.WriteSkin();
    rig.Load();
    rig.HookSpeech();
    SharedBlocks* core = rig.core();
    core->draw->codePageVariant = variant;
    core->route->legCount = 1;
    core->route->remainingLength = metres;
    core->route->remainingTime = hours;
    core->gps->fixConfidence = 1;
    core->gps->utcTime = SYSTEMTIME{2026, 12, 2, 15, 5, 10, 0, 0};
    rig.shared()->timeZoneHours = 8.0f;
    Seen().spoken.clear();
  }
};

TEST(PanelRouteSummary, TheRemainingDistanceIsSaidInKilometres) {
  const struct {
    float metres;
    const char* said;  // "" nothing
  } cases[] = {
      {8350.0f, "到达目的地的距离为 8.3公里 "},
      {12600.0f, "到达目的地的距离为 12公里 "},
      {10000.0f, "到达目的地的距离为 10公里 "},
      {4020.0f, "到达目的地的距离为 4公里 "},
      {80.0f, ""},
  };
  for (const auto& c : cases) {
    Rig r(c.metres, 0.5f);
    EXPECT_EQ(Oprt_Dispatch("Report_Dst_Dist", nullptr), 1);
    if (!c.said[0]) {
      EXPECT_TRUE(Seen().spoken.empty()) << c.metres;
      continue;
    }
    ASSERT_EQ(Seen().spoken.size(), 1u) << c.metres;
    EXPECT_EQ(Seen().spoken[0], Gbk(c.said)) << c.metres;
  }
}

TEST(PanelRouteSummary, TheTravelTimeOrTheArrivalClockIsSaid) {
  const struct {
    float hours;
    int32_t form;   // 0 travel time, 1 arrival clock
    int32_t hour12;
    const char* said;  // "" nothing
  } cases[] = {
      {1.5f, 0, 0, "预计行程 1小时 30分钟 "},
      {0.25f, 0, 0, "预计行程 15分钟 "},
      {2.0f, 0, 0, "预计行程 2小时 "},
      {0.0f, 0, 0, ""},
      {1.0f, 1, 0, "预计到达目的地的时间为 14点10分 "},
      {1.0f, 1, 1, "预计到达目的地的时间为 下午 2点10分 "},
      {16.0f, 1, 1, "预计到达目的地的时间为 16日 凌晨 5点10分 "},
      {20.0f, 1, 1, "预计到达目的地的时间为 16日 上午 9点10分 "},
      {6.0f, 1, 1, "预计到达目的地的时间为 晚上 7点10分 "},
  };
  for (const auto& c : cases) {
    Rig r(5000.0f, c.hours);
    Panel()->settings->arrivalForm = c.form;
    r.rig.shared()->hour12 = c.hour12;
    char text[256] = "";
    const int32_t said = Oprt_SpeakArrival(text);
    if (!c.said[0]) {
      EXPECT_EQ(said, 0) << c.hours;
      continue;
    }
    EXPECT_EQ(said, 1) << c.hours;
    EXPECT_EQ(std::string(text), Gbk(c.said)) << c.hours << " h, form " << c.form;
  }
}

TEST(PanelRouteSummary, TheSummarySaysBothAndOtherCodePagesSayNothing) {
  {
    Rig r(8350.0f, 1.5f);
    Panel()->settings->arrivalForm = 0;
    EXPECT_EQ(Oprt_SpeakRouteSummary(), 1);
    ASSERT_EQ(Seen().spoken.size(), 1u);
    EXPECT_EQ(Seen().spoken[0], Gbk("到达目的地的距离为 8.3公里 预计行程 1小时 30分钟 "));
  }
  {
    // No zone chosen (the settings had no "T_diff") and the arrival clock
    // asked for: the clock of the device, here UTC+9.
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    setenv("TZ", "JST-9", 1);
    tzset();
    Rig r(8350.0f, 1.5f);
    r.rig.shared()->timeZoneHours = -10000.0f;
    Panel()->settings->arrivalForm = 1;
    EXPECT_EQ(Oprt_SpeakRouteSummary(), 1);
    if (saved) setenv("TZ", before.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    ASSERT_EQ(Seen().spoken.size(), 1u);
    EXPECT_EQ(Seen().spoken[0], Gbk("到达目的地的距离为 8.3公里 预计到达目的地的时间为 15点40分 "));
  }
  {
    Rig r(8350.0f, 1.5f, 86002);
    EXPECT_EQ(Oprt_SpeakRouteSummary(), 1);
    EXPECT_EQ(Oprt_SpeakRemainingDistance(nullptr), 1);
    EXPECT_TRUE(Seen().spoken.empty());
  }
  {
    Rig r(0.0f, 0.0f);
    r.rig.core()->route->legCount = 0;
    EXPECT_EQ(Oprt_SpeakRouteSummary(), 0) << "no route";
  }
}

// A clock button whose name asks for it says the date and the time, in 12
// hours with the part of the day; a zone in its name becomes the panel's.
TEST(PanelRouteSummary, ClockButtonsSayTheDateAndTimeOnlyOnTheChineseCodePage) {
  const struct {
    const char* what;
    const char* name;
    SYSTEMTIME utc;
    int32_t hour12;
    int32_t variant;
    const char* said;  // "" nothing
  } cases[] = {
      {"24 hours", "VCurDateTime1", {2026, 12, 2, 15, 5, 10, 0, 0}, 0, 86001, "12月15日 星期2 13点10分"},
      {"afternoon", "VCurDateTime1", {2026, 12, 2, 15, 5, 10, 0, 0}, 1, 86001,
       "12月15日 星期2 下午 1点10分"},
      {"small hours of a Sunday", "VCurDateTime1", {2026, 12, 6, 12, 19, 5, 0, 0}, 1, 86001,
       "12月13日 星期天 凌晨 3点05分"},
      {"noon is morning", "VCurDateTime1", {2026, 12, 2, 15, 4, 0, 0, 0}, 1, 86001,
       "12月15日 星期2 上午 12点00分"},
      {"evening", "VCurDateTime1", {2026, 12, 2, 15, 13, 45, 0, 0}, 1, 86001,
       "12月15日 星期2 晚上 9点45分"},
      {"not asked at position 12", "VCurDateTime0", {2026, 12, 2, 15, 5, 10, 0, 0}, 0, 86001, ""},
      {"another code page", "VCurDateTime1", {2026, 12, 2, 15, 5, 10, 0, 0}, 0, 86002, ""},
  };
  for (const auto& c : cases) {
    Rig r(1000.0f, 1.0f, c.variant);
    r.rig.core()->gps->utcTime = c.utc;
    r.rig.shared()->hour12 = c.hour12;
    Oprt_SpeakDateTime(0, c.name, nullptr);
    if (!c.said[0]) {
      EXPECT_TRUE(Seen().spoken.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(Seen().spoken.size(), 1u) << c.what;
    EXPECT_EQ(Seen().spoken[0], Gbk(c.said)) << c.what;
  }
  Rig r(1000.0f, 1.0f);
  r.rig.shared()->timeZoneHours = 0.0f;
  Oprt_SpeakDateTime(0, "VCurDateTime100000A8", nullptr);
  EXPECT_FLOAT_EQ(r.rig.shared()->timeZoneHours, 8.0f);
  ASSERT_EQ(Seen().spoken.size(), 1u);
  EXPECT_EQ(Seen().spoken[0], Gbk("12月15日 星期2 13点10分"));
}

// The speech language English, kept as the language (1) or as a role of
// the English thousands: the summary is worded in English.
TEST(PanelRouteSummary, TheSummaryIsWordedInEnglishWhenTheDriverChoseEnglish) {
  const struct {
    const char* what;
    int32_t language, role;
    float metres, hours;
    int32_t form, hour12;
    const char* said;
  } cases[] = {
      {"the language English, the travel time", 1, 0, 8350.0f, 1.5f, 0, 0,
       "the distance to your destination is 8.3 kilometres, the journey takes 1 hour 30 minutes "},
      {"an English female role, minutes only", 0, 1001, 12600.0f, 0.25f, 0, 0,
       "the distance to your destination is 12 kilometres, the journey takes 15 minutes "},
      {"one kilometre and two hours", 1, 0, 1000.0f, 2.0f, 0, 0,
       "the distance to your destination is 1 kilometre, the journey takes 2 hours "},
      {"the arrival clock", 1, 0, 5000.0f, 1.0f, 1, 0, "the distance to your destination is 5 kilometres, you will arrive at 14:10"},
      {"the arrival clock in 12 hours, the next day", 1, 0, 5000.0f, 20.0f, 1, 1,
       "the distance to your destination is 5 kilometres, you will arrive on day 16 at 9:10 a m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r(c.metres, c.hours);
    r.rig.shared()->ttsLanguage = c.language;
    r.rig.shared()->ttsRole = c.role;
    Panel()->settings->arrivalForm = c.form;
    r.rig.shared()->hour12 = c.hour12;
    EXPECT_EQ(Oprt_SpeakRouteSummary(), 1);
    ASSERT_EQ(Seen().spoken.size(), 1u);
    EXPECT_EQ(Seen().spoken[0], c.said);
  }
}

}  // namespace
