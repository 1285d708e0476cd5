// The rules of the favourites, tracks and nearby lists that do not need a
// window: which favourites a list shows, a favourite's list line with its
// telephone, its name and telephone read within their fields, the trip
// path a chosen track file gives the shell, the nearby list's distance
// text and the code a nearby index row opens.
//
// Threads: any; pure functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/point_list.h"

inline constexpr int32_t kFavNameAt = 0;        // offsets in PointRecord::data
inline constexpr int32_t kFavNameSize = 31;
inline constexpr int32_t kFavKindAt = 31;
inline constexpr int32_t kFavTelAt = 32;
inline constexpr int32_t kFavTelSize = 20;
inline constexpr uint8_t kFavKindSecond = 0xFE;
inline constexpr int32_t kFavSecondQuery = 294;
inline constexpr int32_t kTripPathSize = 64;
inline constexpr int32_t kNearIndexCode = 6;
inline constexpr int32_t kNearFirstCode = 7;
inline constexpr int32_t kNearLastCode = 135;

// A favourite's name and telephone, each read up to its zero or its
// field's end and terminated.
void Fav_Name(const kit::PointRecord& r, char* out, size_t size);
void Fav_Telephone(const kit::PointRecord& r, char* out, size_t size);
// Whether the favourites list of the code shows the record: the second
// kind (0xFE) only in 294, every other kind everywhere but 294.
bool Fav_Listed(const kit::PointRecord& r, int32_t code);
// The list line: the name, then " -- " and the telephone for kinds 0 and 1
// with a telephone that is neither empty nor a single space.
void Fav_Line(const kit::PointRecord& r, char* out, size_t size);
// The track folder and the chosen file name as the trip path; empty when
// the whole would not fit the 63 bytes of the field (a cut path would name
// another file).
void Track_TripPath(const char* folder, const char* file, char* out /* kTripPathSize */);
// "%d.%d km  " with the hundredths above 9, else "%d.0%d km  ".
void Nearby_DistanceText(float km, char* out, size_t size);
// The nearby query a row of the nearby index opens (7 + row), -1 past 135.
int32_t NearIndex_CodeOf(int32_t row);
