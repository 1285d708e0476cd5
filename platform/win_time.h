// The system time: the host's clock, a process-local offset that
// SetSystemTime moves (the host clock itself is never changed), and the
// process clock's pace, so that while a test runs the virtual clock the date
// and time stand still and move only as that clock is advanced.
//
// Threads: any; the clock's offset is one atomic word.
#pragma once

#include "platform/win_types.h"

// UTC.
PLATFORM_API void GetSystemTime(SYSTEMTIME* time);
// In the host's time zone.
PLATFORM_API void GetLocalTime(SYSTEMTIME* time);
// Sets UTC by moving the process's offset. FALSE (ERROR_INVALID_PARAMETER)
// for a time whose fields are out of range (month 1-12, day within its
// month, hour 0-23, minute and second 0-59, milliseconds 0-999, year
// 1601-30827); wDayOfWeek is ignored.
PLATFORM_API BOOL SetSystemTime(const SYSTEMTIME* time);
