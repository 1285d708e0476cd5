// The values of NMEA fields: integers and reals read as atoi and atof read
// them (a leading number, the rest ignored), but checked against their range
// before any conversion, so that a huge or broken field from outside never
// overflows an integer or a float-to-integer cast; positions in degrees and
// minutes; UTC times and dates checked against the calendar.
//
// Threads: none; every function works on what it is given.
//
// No busy word.
#pragma once

#include <cstdint>

#include "core/gps/nmea_sentence.h"
#include "platform/win_types.h"

// The leading integer of the field (0 when it has none, as atoi gives);
// false when it does not fit 32 bits.
bool NmeaField_Int(const NmeaField& field, int32_t* value);
// The leading number of the field (0 when it has none, as atof gives); false
// when it is not finite ("inf", "nan", an overflow).
bool NmeaField_Real(const NmeaField& field, double* value);
// The same, also false beyond the range of a 32-bit float.
bool NmeaField_Float(const NmeaField& field, float* value);

// Knots to km/h: false (and 0) for a speed that rounds below 0 or above
// 600 km/h, which the record does not take.
inline constexpr int32_t kNmeaSpeedMax = 600;  // km/h
bool NmeaSpeed_KmhFromKnots(double knots, double* kmh);

// Whole degrees to the record's course in radians.
inline constexpr double kNmeaRadiansPerDegree = 0.0174533;

// A position field "dddmm.mmmm" as degrees, with all the digits it has:
// degrees d = (int)(v x 0.01) of the number v, value = (v - 100 d) / 60 + d.
// False for a number too large to be a position (the value is then
// unusable).
bool NmeaField_Degrees(const NmeaField& field, double* degrees);

// "hhmmss" with the fraction of a second that may follow (".sss", more
// digits rounded to milliseconds, a fraction that rounds up to the next
// second kept at 999): false for fewer than six characters, a character
// that is not a digit, or an hour, minute or second out of range.
struct NmeaClock {
  WORD hour, minute, second, milliseconds;
};
bool NmeaField_ClockTime(const NmeaField& field, NmeaClock* clock);
// "ddmmyy", exactly six digits, yy below 70 in the 2000s: false for another
// form or a day that is not in its month (month 13, 31 April, 29 February
// 2001).
bool NmeaField_Date(const NmeaField& field, WORD* year, WORD* month, WORD* day);

// 0 Sunday to 6 Saturday, for a date of the Gregorian calendar.
WORD Nmea_DayOfWeek(int year, int month, int day);
// The date of `t` moved by one day forward (days > 0) or back, with its day
// of the week; the time of day is kept. A date outside the calendar is
// left as it is.
void Nmea_StepDay(SYSTEMTIME* t, int days);
