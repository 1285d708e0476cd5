// The route's remaining distance and time, the summary the panel speaks of
// them (the remaining distance, the travel time or the arrival clock) and
// the local time it counts from: the GPS
// record's UTC time while satellites are heard, else the system's, moved
// into the panel's time zone. The texts are spoken only for the code-page
// variant 86001 (the map text-to-speech speaks for), in Mandarin, or in
// English when the panel's speech language is English (Oprt_EnglishSpeech);
// other variants say nothing and count as done.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); no busy word of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

// The remaining kilometres and hours of the route: 1 with a route, 0 without.
int32_t Oprt_RouteRemaining(float* km, float* hours);
// The GBK word of the part of the day an hour falls in (small hours to 5,
// morning to 12, afternoon to 18, evening), with its blank.
const char* Oprt_DayPeriodWord(int32_t hour);
// The local time `hours` from UTC.
void Oprt_LocalTime(float hours, SYSTEMTIME* local);
// 1 done (or not the speaking map), 0 nothing to say; the text goes to the speech
// function, or into `text` (256 bytes) when given.
int32_t Oprt_SpeakRemainingDistance(char* text);
int32_t Oprt_SpeakArrival(char* text);
// The distance and the arrival as one text: 1 with a route, 0 without.
int32_t Oprt_SpeakRouteSummary();
// "Report_Dst_Time": the arrival form toggles (0 travel time, 1 arrival
// clock); without a time zone it stays 0.
void Oprt_ToggleArrivalForm();
// The time bar's arrival clock "hh:mm" (with "am" or "pm" in 12-hour mode):
// the time in the zone the clocks show (the device's while none was chosen)
// plus the hours left.
void Oprt_FormatArrivalClock(float remainingHours, char* text, size_t size);
