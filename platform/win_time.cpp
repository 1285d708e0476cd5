/*
 * Gives the date and time as the process clock plus a fixed anchor plus a correction, all in
 * milliseconds since 1970. GetSystemTime and GetLocalTime share that sum and differ only in how it
 * is broken down. SetSystemTime changes only the correction, so it shifts both within this process
 * and leaves the host's clock alone.
 */
#include "platform/win_time.h"

#include <atomic>
#include <chrono>
#include <ctime>

#include "platform/internal/clock.h"
#include "platform/win_base.h"

namespace platform {
namespace {

// Milliseconds since 1970 on the host's clock, minus the process clock, when
// the time is first asked for: adding the process clock gives the date.
int64_t Anchor() {
  // Set once, so later changes of the host's clock have no effect. If the host says 1,000,000 when
  // the process clock is at 400, the anchor is 999,600, and at 900 the date reads 1,000,500.
  static const int64_t anchor =
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::system_clock::now().time_since_epoch())
          .count() -
      static_cast<int64_t>(clock::Now());
  return anchor;
}

// Atomic because one thread may set the time while others read it.
std::atomic<int64_t> g_offset{0};  // SetSystemTime's correction, ms

int64_t NowUtcMs() { return Anchor() + static_cast<int64_t>(clock::Now()) + g_offset.load(); }

void Fill(const std::tm& t, int64_t ms, SYSTEMTIME* out) {
  // std::tm counts years from 1900 and months from 0.
  out->wYear = static_cast<WORD>(t.tm_year + 1900);
  out->wMonth = static_cast<WORD>(t.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(t.tm_wday);
  out->wDay = static_cast<WORD>(t.tm_mday);
  out->wHour = static_cast<WORD>(t.tm_hour);
  out->wMinute = static_cast<WORD>(t.tm_min);
  out->wSecond = static_cast<WORD>(t.tm_sec);
  out->wMilliseconds = static_cast<WORD>(ms);
}

// Splits milliseconds since 1970 into seconds and a non-negative remainder.
void Split(int64_t ms, time_t* seconds, int64_t* rest) {
  int64_t s = ms / 1000, r = ms % 1000;
  // Division rounds towards zero, so times before 1970 need a step down: -1 ms becomes second -1
  // with 999 ms left.
  if (r < 0) {
    r += 1000;
    --s;
  }
  *seconds = static_cast<time_t>(s);
  *rest = r;
}

// The time now, broken down by gmtime_r or localtime_r.
void Now(SYSTEMTIME* out, std::tm* (*breakDown)(const time_t*, std::tm*)) {
  if (!out) return;
  time_t seconds;
  int64_t ms;
  Split(NowUtcMs(), &seconds, &ms);
  std::tm t{};
  breakDown(&seconds, &t);
  Fill(t, ms, out);
}

// By this rule 2000 and 2024 are leap years and 1900 is not.
bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table.
int DaysIn(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// The month is checked before DaysIn uses it, so the order of the tests matters. The day of the
// week is not looked at.
bool Valid(const SYSTEMTIME& t) {
  return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
         t.wDay <= DaysIn(t.wYear, t.wMonth) && t.wHour <= 23 && t.wMinute <= 59 &&
         t.wSecond <= 59 && t.wMilliseconds <= 999;
}

}  // namespace
}  // namespace platform

PLATFORM_API void GetSystemTime(SYSTEMTIME* time) { platform::Now(time, gmtime_r); }

PLATFORM_API void GetLocalTime(SYSTEMTIME* time) { platform::Now(time, localtime_r); }

PLATFORM_API BOOL SetSystemTime(const SYSTEMTIME* time) {
  if (!time || !platform::Valid(*time)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::tm t{};
  t.tm_year = time->wYear - 1900;
  t.tm_mon = time->wMonth - 1;
  t.tm_mday = time->wDay;
  t.tm_hour = time->wHour;
  t.tm_min = time->wMinute;
  t.tm_sec = time->wSecond;
  // timegm reads the fields as UTC, whatever the local time zone.
  const int64_t wanted = static_cast<int64_t>(timegm(&t)) * 1000 + time->wMilliseconds;
  const int64_t unset = platform::Anchor() + static_cast<int64_t>(platform::clock::Now());
  // Replaces the earlier correction instead of adding to it, since `unset` leaves that out: 65,000
  // wanted against 5,000 unset stores 60,000.
  platform::g_offset.store(wanted - unset);
  return TRUE;
}
