#include "core/gps/nmea_field.h"

#include <cctype>
#include <cfloat>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kKmhPerKnot = 1.852;
// Beyond this a "dddmm.mmmm" text is no position: its degrees would lie far
// outside +-180, and bigger numbers would not survive the casts.
constexpr double kDegreesTextMax = 1e6;
constexpr int kCenturyPivot = 70;  // two-digit years below it are 20yy

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int TwoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool NmeaField_Int(const NmeaField& field, int32_t* value) {
  const char* p = field.text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t v = 0;
  for (; IsDigit(*p); ++p) {
    v = v * 10 + (*p - '0');
    if (v > int64_t{INT32_MAX} + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

bool NmeaField_Real(const NmeaField& field, double* value) {
  const double v = std::strtod(field.text, nullptr);
  if (!std::isfinite(v)) return false;
  *value = v;
  return true;
}

bool NmeaField_Float(const NmeaField& field, float* value) {
  double v;
  if (!NmeaField_Real(field, &v) || std::fabs(v) > FLT_MAX) return false;
  *value = static_cast<float>(v);
  return true;
}

bool NmeaSpeed_KmhFromKnots(double knots, double* kmh) {
  *kmh = 0.0;
  const double v = knots * kKmhPerKnot;
  // Whole km/h from 0 to 600 are taken: a value rounding to one of them.
  if (!(v >= -0.5 && v < kNmeaSpeedMax + 0.5)) return false;
  *kmh = std::max(v, 0.0);
  return true;
}

bool NmeaField_Degrees(const NmeaField& field, double* degrees) {
  double v;
  if (!NmeaField_Real(field, &v) || std::fabs(v) > kDegreesTextMax) return false;
  // Read whole: a 32-bit float of "17512.3456" would be 3.6 m off.
  const int whole = static_cast<int>(v * 0.01);
  *degrees = (v - 100.0 * whole) * (1.0 / 60.0) + whole;
  return true;
}

bool NmeaField_ClockTime(const NmeaField& field, NmeaClock* clock) {
  if (field.length < 6) return false;
  for (int i = 0; i < 6; ++i)
    if (!IsDigit(field.text[i])) return false;
  const int h = TwoDigits(field.text), m = TwoDigits(field.text + 2), s = TwoDigits(field.text + 4);
  if (h > 23 || m > 59 || s > 59) return false;
  // The fraction's first four digits, in tenths of a millisecond.
  int tenths = 0, scale = 1000;
  if (field.length > 6 && field.text[6] == '.')
    for (int i = 7; i < field.length && IsDigit(field.text[i]) && scale > 0; ++i, scale /= 10)
      tenths += (field.text[i] - '0') * scale;
  *clock = NmeaClock{static_cast<WORD>(h), static_cast<WORD>(m), static_cast<WORD>(s),
                     static_cast<WORD>(std::min((tenths + 5) / 10, 999))};
  return true;
}

bool NmeaField_Date(const NmeaField& field, WORD* year, WORD* month, WORD* day) {
  if (field.length != 6) return false;
  for (int i = 0; i < 6; ++i)
    if (!IsDigit(field.text[i])) return false;
  const int d = TwoDigits(field.text), m = TwoDigits(field.text + 2), yy = TwoDigits(field.text + 4);
  const int y = yy < kCenturyPivot ? 2000 + yy : 1900 + yy;
  if (m < 1 || m > 12 || d < 1 || d > DaysIn(y, m)) return false;
  *year = static_cast<WORD>(y);
  *month = static_cast<WORD>(m);
  *day = static_cast<WORD>(d);
  return true;
}

WORD Nmea_DayOfWeek(int year, int month, int day) {
  // Sakamoto's method: the month offsets of a year that starts on a Sunday,
  // with January and February counted in the year before.
  static const int kOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) --year;
  return static_cast<WORD>((year + year / 4 - year / 100 + year / 400 + kOffset[month - 1] + day) % 7);
}

void Nmea_StepDay(SYSTEMTIME* t, int days) {
  int y = t->wYear, m = t->wMonth, d = t->wDay;
  if (m < 1 || m > 12 || d < 1 || d > DaysIn(y, m) || days == 0) return;
  if (days > 0 && ++d > DaysIn(y, m)) {
    d = 1;
    if (++m > 12) {
      m = 1;
      ++y;
    }
  } else if (days < 0 && --d < 1) {
    if (--m < 1) {
      m = 12;
      --y;
    }
    d = DaysIn(y, m);
  }
  if (y < 1 || y > 0xFFFF) return;
  t->wYear = static_cast<WORD>(y);
  t->wMonth = static_cast<WORD>(m);
  t->wDay = static_cast<WORD>(d);
  t->wDayOfWeek = Nmea_DayOfWeek(y, m, d);
}
