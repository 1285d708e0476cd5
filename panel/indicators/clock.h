// Clock buttons: "Hour12" and "Hour24" switch the 12-hour clock, and
// buttons named "VCurDateTime" followed by six characters (and an optional
// zone) show the date and time in the form they name, set the time zone and
// speak the date and time. The text routine is published in OprtShared for
// the dialogs' list cells.
//
// Name positions after "VCurDateTime": 12 '1' speaks when pressed; 13 date
// form ('1' day/month, '2' year day/month); 14 '1' adds the weekday digit;
// 15 time form ('1' h:m:s, '2' h:m, '3' m:s); 16 the strip font ('0'-'9',
// 'A'-'Z'); 17 alignment ('M' centre, 'R' right); 18 'A' or 'B' with hours
// from 19 that are added or taken off UTC in place of the panel's zone.
//
// Threads: the window thread.
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

// The state family: 1 for "Hour12", "Hour24" and "VCurDateTime" names.
int32_t Oprt_ClockState(const char* name, int32_t* checked);
// The execute family: 1 for the same names.
int32_t Oprt_ClockRun(const char* name, OprtButton* button);
// Sets the zone a name carries (saving "T_diff") and, for position 12 '1'
// under the Chinese variant, speaks the date and time (or writes the text
// into `text`, 256 bytes, when given). Returns 1.
int32_t Oprt_SpeakDateTime(int32_t ignored, const char* name, char* text);
// The clock text of a name (at most 64 bytes with its zero). `source` 1
// takes the GPS time while satellites are heard, 0 the system's. Returns 1.
int32_t Oprt_FormatDateTimeText(int32_t source, const char* name, char* text, BmpFont** font,
                                int32_t* alignment);
// The hours a name carries, or false (no 'A' or 'B', a name too short, or
// 24 hours or more either way).
bool Oprt_NameZoneHours(const char* name, float* hours);
// Paints a clock button: its index, or -1 when it is not one.
int32_t Oprt_DrawDateTimeButton(HDC dc, int32_t page, int32_t button);
