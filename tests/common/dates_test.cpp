// The calendar functions against the C library and std::chrono: leap years
// and month lengths, weekdays, and UTC times moved into local times over a
// sweep of times and time zones, including the zones of a quarter and half
// hour east and west.
#include "common/dates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <random>
#include <string>

namespace {

SYSTEMTIME Time(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(mo);
  t.wDay = static_cast<WORD>(d);
  t.wHour = static_cast<WORD>(h);
  t.wMinute = static_cast<WORD>(mi);
  t.wSecond = static_cast<WORD>(s);
  t.wMilliseconds = static_cast<WORD>(ms);
  return t;
}

TEST(Dates, LeapYearsAndMonthLengthsAgreeWithChrono) {
  using namespace std::chrono;
  for (int y = 1900; y <= 2400; ++y) {
    EXPECT_EQ(Date_IsLeapYear(y) == 1, year{y}.is_leap()) << y;
    for (unsigned m = 1; m <= 12; ++m)
      EXPECT_EQ(Date_DaysInMonth(y, static_cast<int32_t>(m)),
                static_cast<int32_t>(unsigned{(year{y} / month{m} / last).day()}))
          << y << "-" << m;
  }
  EXPECT_EQ(Date_IsLeapYear(1900), 0);
  EXPECT_EQ(Date_IsLeapYear(2000), 1);
  EXPECT_EQ(Date_DaysInMonth(2023, 13), 31);  // no such month: the longest
}

TEST(Dates, WeekdaysOfEveryDayAgreeWithChrono) {
  using namespace std::chrono;
  const SYSTEMTIME named[] = {Time(1980, 1, 1), Time(1980, 1, 6), Time(1980, 1, 5), Time(2000, 2, 29)};
  const int want[] = {2, 0, 6, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Date_Weekday(&named[i]), want[i]);
  for (sys_days d = sys_days{year{1980} / 1 / 1}; d < sys_days{year{2100} / 1 / 1}; d += days{1}) {
    const year_month_day ymd{d};
    const SYSTEMTIME t = Time(int{ymd.year()}, static_cast<int>(unsigned{ymd.month()}),
                              static_cast<int>(unsigned{ymd.day()}));
    ASSERT_EQ(Date_Weekday(&t), static_cast<int32_t>(weekday{d}.c_encoding())) << int{ymd.year()};
  }
}

// The C library's answer: the UTC time plus the offset, through timegm and
// gmtime_r.
SYSTEMTIME Expected(const SYSTEMTIME& utc, int offsetMinutes) {
  std::tm tm{};
  tm.tm_year = utc.wYear - 1900;
  tm.tm_mon = utc.wMonth - 1;
  tm.tm_mday = utc.wDay;
  tm.tm_hour = utc.wHour;
  tm.tm_min = utc.wMinute;
  tm.tm_sec = utc.wSecond;
  const time_t t = timegm(&tm) + static_cast<time_t>(offsetMinutes) * 60;
  std::tm out{};
  gmtime_r(&t, &out);
  SYSTEMTIME e = utc;
  e.wYear = static_cast<WORD>(out.tm_year + 1900);
  e.wMonth = static_cast<WORD>(out.tm_mon + 1);
  e.wDay = static_cast<WORD>(out.tm_mday);
  e.wHour = static_cast<WORD>(out.tm_hour);
  e.wMinute = static_cast<WORD>(out.tm_min);
  e.wDayOfWeek = static_cast<WORD>(out.tm_wday);
  return e;
}

void ExpectSame(const SYSTEMTIME& got, const SYSTEMTIME& want, const SYSTEMTIME& utc, float zone) {
  ASSERT_TRUE(got.wYear == want.wYear && got.wMonth == want.wMonth && got.wDay == want.wDay &&
              got.wHour == want.wHour && got.wMinute == want.wMinute &&
              got.wDayOfWeek == want.wDayOfWeek && got.wSecond == utc.wSecond &&
              got.wMilliseconds == utc.wMilliseconds)
      << utc.wYear << "-" << utc.wMonth << "-" << utc.wDay << " " << utc.wHour << ":" << utc.wMinute
      << " zone " << zone << " gave " << got.wYear << "-" << got.wMonth << "-" << got.wDay << " "
      << got.wHour << ":" << got.wMinute << " weekday " << got.wDayOfWeek;
}

// Time zones in use, from -12 to +14 hours, quarter and half hours included.
const float kZones[] = {-12.0f, -11.0f, -9.5f, -8.0f, -3.5f, -2.5f, -1.0f, 0.0f,  1.0f,
                        3.5f,   4.5f,   5.5f,  5.75f, 6.5f,  8.0f,  8.75f, 9.5f,  10.5f,
                        12.75f, 13.0f,  14.0f, 0.25f, -0.75f};

TEST(LocalTime, ASweepOfTimesAndZonesAgreesWithTimegm) {
  std::mt19937 rng(20240501);
  std::uniform_int_distribution<int> year(1980, 2099), month(1, 12), hour(0, 23), minute(0, 59);
  int checked = 0;
  for (int i = 0; i < 6000; ++i) {
    const int y = year(rng), mo = month(rng);
    std::uniform_int_distribution<int> day(1, Date_DaysInMonth(y, mo));
    // Month ends and starts are where the carries happen: every third time.
    const int d = i % 3 == 0 ? (i % 2 ? 1 : Date_DaysInMonth(y, mo)) : day(rng);
    const SYSTEMTIME utc = Time(y, mo, d, hour(rng), minute(rng), i % 60, i % 1000);
    for (float zone : kZones) {
      SYSTEMTIME local{};
      Time_UtcToLocal(utc, zone, &local);
      ExpectSame(local, Expected(utc, static_cast<int>(std::lround(zone * 60))), utc, zone);
      ++checked;
    }
  }
  EXPECT_EQ(checked, 6000 * static_cast<int>(std::size(kZones)));
}

struct ZoneCase {
  SYSTEMTIME utc;
  float zone;
  SYSTEMTIME want;  // weekday checked through Date_Weekday
};

TEST(LocalTime, YearAndMonthEndsAndTheSameDateTwice) {
  const ZoneCase cases[] = {
      {Time(2023, 12, 31, 23, 30), 0.5f, Time(2024, 1, 1, 0, 0)},
      {Time(2024, 3, 1, 0, 10), -0.25f, Time(2024, 2, 29, 23, 55)},
      {Time(2023, 3, 1, 0, 10), -0.25f, Time(2023, 2, 28, 23, 55)},
      {Time(2024, 1, 1, 2, 0), -3.5f, Time(2023, 12, 31, 22, 30)},
      {Time(2024, 4, 30, 20, 20), 5.75f, Time(2024, 5, 1, 2, 5)},
      {Time(2024, 6, 15, 12, 0), 0.0f, Time(2024, 6, 15, 12, 0)},
  };
  for (const ZoneCase& c : cases) {
    for (int twice = 0; twice < 2; ++twice) {  // the second time from the weekday cache
      SYSTEMTIME got{};
      Time_UtcToLocal(c.utc, c.zone, &got);
      EXPECT_EQ((std::tuple{got.wYear, got.wMonth, got.wDay, got.wHour, got.wMinute}),
                (std::tuple{c.want.wYear, c.want.wMonth, c.want.wDay, c.want.wHour, c.want.wMinute}))
          << c.utc.wYear << "-" << c.utc.wMonth << "-" << c.utc.wDay << " zone " << c.zone;
      EXPECT_EQ(got.wDayOfWeek, Date_Weekday(&c.want));
    }
  }
}

// An arrival clock adds the hours left to the zone: a long drive's offset
// of a day or more carries over as many days, across month, leap-day and
// year ends, as timegm counts them.
TEST(LocalTime, OffsetsOfADayOrMoreCarryOverWholeDays) {
  const struct {
    SYSTEMTIME utc;
    float zone;
    SYSTEMTIME want;
  } cases[] = {
      {Time(2024, 2, 29, 23, 59, 59), 24.0f, Time(2024, 3, 1, 23, 59)},
      {Time(2024, 2, 29, 23, 59, 59), -24.0f, Time(2024, 2, 28, 23, 59)},
      {Time(2024, 2, 28, 10, 0), 8.0f + 37.5f, Time(2024, 3, 1, 7, 30)},
      {Time(2023, 12, 30, 20, 15), 100.0f, Time(2024, 1, 4, 0, 15)},
      {Time(2024, 1, 2, 1, 0), -49.25f, Time(2023, 12, 30, 23, 45)},
      {Time(2023, 2, 27, 0, 0), 24.0f * 366.0f, Time(2024, 2, 28, 0, 0)},
  };
  for (const auto& c : cases) {
    SYSTEMTIME got{};
    Time_UtcToLocal(c.utc, c.zone, &got);
    EXPECT_EQ((std::tuple{got.wYear, got.wMonth, got.wDay, got.wHour, got.wMinute, got.wSecond}),
              (std::tuple{c.want.wYear, c.want.wMonth, c.want.wDay, c.want.wHour, c.want.wMinute, c.utc.wSecond}))
        << c.zone;
    ExpectSame(got, Expected(c.utc, static_cast<int>(std::lround(c.zone * 60))), c.utc, c.zone);
    EXPECT_EQ(got.wDayOfWeek, Date_Weekday(&c.want));
  }
}

TEST(LocalTime, OffsetsNotFiniteOrBeyondTheRecordsYearsLeaveTheTime) {
  const SYSTEMTIME utc = Time(2024, 2, 29, 23, 59, 59);
  for (float zone : {-1e30f, 1e30f, NAN, INFINITY, -INFINITY, -24.0f * 366.0f * 2100.0f}) {
    SYSTEMTIME got{};
    Time_UtcToLocal(utc, zone, &got);
    EXPECT_EQ((std::tuple{got.wYear, got.wMonth, got.wDay, got.wHour, got.wMinute, got.wSecond}),
              (std::tuple{utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond}))
        << zone;
    EXPECT_EQ(got.wDayOfWeek, 4);  // a Thursday
  }
  // Back past year 0 from early in the record's years.
  SYSTEMTIME early = Time(2, 1, 1, 0, 0), got{};
  Time_UtcToLocal(early, -24.0f * 366.0f * 3.0f, &got);
  EXPECT_EQ((std::tuple{got.wYear, got.wMonth, got.wDay}), (std::tuple{early.wYear, early.wMonth, early.wDay}));
  Time_UtcToLocal(utc, 1.0f, nullptr);  // no output: nothing written
}

}  // namespace

namespace {

// The device's zone set through TZ for the length of a test.
struct DeviceZone {
  std::string saved;
  bool had = false;
  explicit DeviceZone(const char* zone) {
    if (const char* z = std::getenv("TZ")) {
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

TEST(LocalTime, AZoneNotChosenIsTheDevicesOwnAndAChosenOneStays) {
  const struct {
    const char* tz;
    float hours;  // the zone given; -10000 none chosen
    float expected;
  } cases[] = {
      {"UTC0", -10000.0f, 0.0f},       {"IST-5:30", -10000.0f, 5.5f}, {"NPT-5:45", -10000.0f, 5.75f},
      {"NST3:30", -10000.0f, -3.5f},   {"CST-8", -10000.0f, 8.0f},   {"CST-8", 2.0f, 2.0f},
      {"UTC0", -5.5f, -5.5f},          {"UTC0", 24.0f, 0.0f},        {"IST-5:30", NAN, 5.5f},
  };
  for (const auto& c : cases) {
    DeviceZone zone(c.tz);
    EXPECT_FLOAT_EQ(Time_ZoneOrDevice(c.hours), c.expected) << c.tz << " " << c.hours;
  }
}

}  // namespace
