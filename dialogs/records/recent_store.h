// The recent destinations "RntAddr": a point list of at most 21 places,
// newest first, each stamped with the time it was kept (UTC), and the texts
// of a stamp in local time for the recent list's date and time columns.
//
// Record data (after the two float coordinates, longitude and latitude in
// degrees): name (31 bytes, zero-terminated), kind byte (1 stamped), the
// UTC stamp as a SYSTEMTIME (16 bytes), 4 zero bytes.
//
// Threads: the window thread (the list belongs to the dialog library).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/point_list.h"
#include "platform/win_types.h"

inline constexpr int32_t kRecentKept = 21;
inline constexpr int32_t kRecentNameSize = 31;
inline constexpr int32_t kRecentNameMax = 29;  // bytes the dialogs store
inline constexpr uint8_t kRecentStamped = 1;
inline constexpr int32_t kRecentNameAt = 0;    // offsets in PointRecord::data
inline constexpr int32_t kRecentKindAt = 31;
inline constexpr int32_t kRecentStampAt = 32;

// A date the clock or the GPS receiver really set: year 1980 or later and a
// month of 1 to 12.
bool Recent_StampUsable(const SYSTEMTIME& t);
// The pending record cleared and given the place and its name (at most 29
// bytes, cut on a character boundary).
void Recent_SetPending(kit::PointList* list, float lon, float lat, const char* name);
// Keeps the pending record first in the list, stamped: the GPS time when
// the receiver has two satellites or more and a usable date, else the
// system time; the list cut to 20 before, so that 21 remain. Returns 1.
int32_t Recent_AddStamped(kit::PointList* list);
// Whether a record may be listed and used: a name in the code page and a
// place on the globe.
bool Recent_Sound(const kit::PointRecord& r);
// The name of a record (its field read up to its zero or its end).
void Recent_Name(const kit::PointRecord& r, char* out, size_t size);
// The stamp of a record: false when the record is not stamped or the stamp
// is not a usable date.
bool Recent_Stamp(const kit::PointRecord& r, SYSTEMTIME* utc);
// The date cell "%02d-%02d" (month, day) and the time cell "%02d:%02d", or
// with the 12-hour display "%02d:%02d pm" (hours above 12 less 12) and
// "%02d:%02d am", of a UTC stamp in local time at the zone offset (hours;
// an offset of 24 hours or more either way, as the unset -10,000, counts as
// 0). Both empty for an unstamped record.
void Recent_CellTexts(const kit::PointRecord& r, float zoneHours, bool twelveHour, char* date,
                      size_t dateSize, char* time, size_t timeSize);
// The panel's zone offset and 12-hour flag through the host record; 0 and
// the 24-hour display when the shell gave no pointer.
float Recent_ZoneHours();
bool Recent_TwelveHour();
