// Calendar functions of clocks, recent-destination time stamps and GPS
// times: leap years, month lengths, the weekday, and a UTC time turned into
// a local one by a fractional hour offset (time zones of 5.75 or -3.5 hours).
//
// Threads: any. The weekday of the last date converted is cached for the
// whole process in one atomic word, so converting the same date again skips
// the count.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Divisible by 4 and not by 100, or divisible by 400: 1, else 0.
int32_t Date_IsLeapYear(int32_t year);
// 28 to 31: February 29 in a leap year, April, June, September and November
// 30, every other month number 31.
int32_t Date_DaysInMonth(int32_t year, int32_t month);
// 0 (Sunday) to 6 of the record's year, month and day (1 January 1980 is a
// Tuesday, 2); days before 1980 count back on the same calendar. A month
// outside 1 to 12 counts as January.
int32_t Date_Weekday(const SYSTEMTIME* time);
// The UTC time moved by `hours` (whole hours truncated toward zero; the
// rest as minutes truncated toward zero, so 5.75 is 5 h 45 min and -3.5 is
// -3 h 30 min), across midnight, month and year ends, with the day of the
// week recomputed. Offsets of a day or more carry over as many days (an
// arrival clock adds the hours left of a long drive to the zone). An offset
// that is not a finite number, of a thousand years or more, or that leaves
// the record's years gives the time unchanged (its weekday recomputed).
void Time_UtcToLocal(SYSTEMTIME utc, float hours, SYSTEMTIME* local);
// The time-zone offset a clock shows: `hours` when set (less than a day
// either way), else the device's own (its local time less its UTC time, to
// the quarter hour). The panel keeps -10000 while no zone was chosen; its
// clock and the satellite window then both show the device's local time.
float Time_ZoneOrDevice(float hours);
