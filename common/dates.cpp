#include "common/dates.h"

#include <atomic>
#include <cmath>

#include "platform/win_time.h"

namespace {

constexpr int32_t kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int32_t kMinutesPerHour = 60;
constexpr int32_t kHoursPerDay = 24;
constexpr int32_t kMinutesPerQuarter = 15;
// Hours either way beyond which an offset is refused: about a thousand years,
// well inside the 32-bit hour count.
constexpr float kLargestOffset = 24.0f * 366.0f * 1000.0f;
constexpr int32_t kLastYear = 0xFFFF;

// Days from 1 January 1970 of a proleptic Gregorian date (month 1 to 12).
int64_t DaysFromCivil(int64_t y, int32_t m, int32_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The proleptic Gregorian date of a day count from 1 January 1970.
void CivilFromDays(int64_t z, int32_t* year, int32_t* month, int32_t* day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int32_t>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  *month = static_cast<int32_t>(m);
  *day = static_cast<int32_t>(d);
}

// The last date converted and its weekday: year << 24 | month << 16 |
// day << 8 | weekday, with bit 63 set once a date is held.
std::atomic<uint64_t> g_weekdayCache{0};
constexpr uint64_t kCacheHeld = 1ull << 63;

uint64_t CacheKey(const SYSTEMTIME& t) {
  return kCacheHeld | uint64_t{t.wYear} << 24 | uint64_t{t.wMonth} << 16 | uint64_t{t.wDay} << 8;
}

int32_t WeekdayCached(const SYSTEMTIME& t) {
  const uint64_t key = CacheKey(t);
  const uint64_t held = g_weekdayCache.load(std::memory_order_relaxed);
  if ((held & ~uint64_t{0xFF}) == key) return static_cast<int32_t>(held & 0xFF);
  const int32_t weekday = Date_Weekday(&t);
  g_weekdayCache.store(key | static_cast<uint64_t>(weekday), std::memory_order_relaxed);
  return weekday;
}

}  // namespace

int32_t Date_IsLeapYear(int32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
}

int32_t Date_DaysInMonth(int32_t year, int32_t month) {
  if (month < 1 || month > 12) return 31;
  return month == 2 && Date_IsLeapYear(year) ? 29 : kDaysInMonth[month - 1];
}

int32_t Date_Weekday(const SYSTEMTIME* time) {
  if (!time) return 0;
  const int32_t month = time->wMonth >= 1 && time->wMonth <= 12 ? time->wMonth : 1;
  // 1 January 1970 was a Thursday (4).
  const int64_t days = DaysFromCivil(time->wYear, month, time->wDay) + 4;
  return static_cast<int32_t>(((days % 7) + 7) % 7);
}

float Time_ZoneOrDevice(float hours) {
  if (std::isfinite(hours) && std::fabs(hours) < static_cast<float>(kHoursPerDay)) return hours;
  SYSTEMTIME utc{}, local{};
  GetSystemTime(&utc);
  GetLocalTime(&local);
  const int64_t minutes =
      (DaysFromCivil(local.wYear, local.wMonth, local.wDay) - DaysFromCivil(utc.wYear, utc.wMonth, utc.wDay)) *
          kHoursPerDay * kMinutesPerHour +
      (int64_t{local.wHour} - utc.wHour) * kMinutesPerHour + (int64_t{local.wMinute} - utc.wMinute);
  // The two readings may straddle a minute: zones lie on quarter hours.
  const int64_t quarters = (minutes + (minutes < 0 ? -7 : 7)) / kMinutesPerQuarter;
  return static_cast<float>(quarters * kMinutesPerQuarter) / static_cast<float>(kMinutesPerHour);
}

void Time_UtcToLocal(SYSTEMTIME utc, float hours, SYSTEMTIME* local) {
  if (!local) return;
  SYSTEMTIME t = utc;
  if (std::isfinite(hours) && std::fabs(hours) < kLargestOffset) {
    const int32_t wholeHours = static_cast<int32_t>(hours);
    const int32_t minutesBack =
        static_cast<int32_t>((hours - static_cast<float>(wholeHours)) * -static_cast<float>(kMinutesPerHour));
    int32_t minute = int32_t{t.wMinute} - minutesBack;
    int32_t hourCarry = 0;
    if (minute >= kMinutesPerHour) {
      minute -= kMinutesPerHour;
      hourCarry = 1;
    } else if (minute < 0) {
      minute += kMinutesPerHour;
      hourCarry = -1;
    }
    // Whole days either way: an arrival clock adds the hours left to the
    // zone, and a drive may end days later.
    int64_t hour = int64_t{t.wHour} + wholeHours + hourCarry;
    int64_t dayCarry = hour / kHoursPerDay;
    hour %= kHoursPerDay;
    if (hour < 0) {
      hour += kHoursPerDay;
      --dayCarry;
    }
    int32_t year = t.wYear, month = t.wMonth, day = t.wDay;
    if (dayCarry != 0) {
      // An unreadable month counts as January, a day below 1 as the 1st.
      if (month < 1 || month > 12) month = 1;
      if (day < 1) day = 1;
      const int64_t days = DaysFromCivil(year, month, day) + dayCarry;
      CivilFromDays(days, &year, &month, &day);
    }
    if (year >= 0 && year <= kLastYear) {
      t.wMinute = static_cast<WORD>(minute);
      t.wHour = static_cast<WORD>(hour);
      t.wYear = static_cast<WORD>(year);
      t.wMonth = static_cast<WORD>(month);
      t.wDay = static_cast<WORD>(day);
    }
  }
  t.wDayOfWeek = static_cast<WORD>(WeekdayCached(t));
  *local = t;
}
