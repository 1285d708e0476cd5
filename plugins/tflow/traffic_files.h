// The traffic overlay's files, read and checked: a city's link index
// ("<city>.bi1" in map units, else "<city>.bin" in longitude and latitude,
// converted once and kept as ".bi1") and its traffic state ("<city>.com").
// Everything is read whole and checked before use: counts, offsets and
// indexes in 64 bits against what the file holds, so a damaged file gives
// no links (or fewer triplets), never a read outside it.
//
// The city code names files that are read and written, and it comes from
// map data: only 1 to 11 letters and digits are taken.
//
// Threads: whichever thread calls (the bus manager's, for the overlay);
// nothing here is shared.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win_types.h"

inline constexpr int32_t kTrafficHeaderBytes = 16;
inline constexpr int32_t kTrafficLinkBytes = 16;
inline constexpr int32_t kTrafficCityChars = 11;
inline constexpr int32_t kTrafficGroups = 32;
inline constexpr int32_t kTrafficCells = 16;
inline constexpr int32_t kTrafficCellTableBytes = kTrafficGroups * kTrafficCells;
inline constexpr int32_t kTrafficStateHeaderBytes = 6;
inline constexpr int32_t kTrafficStatusMax = 4;  // a status above it reads 0
// The largest index file read (the largest city's index is a few megabytes).
inline constexpr int64_t kTrafficIndexMaxBytes = 256ll << 20;

struct TrafficLinkRecord {
  int32_t id;
  int32_t pointCount;
  int32_t firstValue;  // index of the link's first value in the point data
  int32_t unused;
};
static_assert(sizeof(TrafficLinkRecord) == kTrafficLinkBytes);

// A link index as read: the records, the point data (x, y pairs) and its
// bytes as they stand in the file (for writing the converted ".bi1").
struct TrafficIndex {
  std::vector<TrafficLinkRecord> links;
  std::vector<float> values;
  int64_t valuesOffset = 0;  // where the point data start in the file
  std::string fileBytes;
};

struct TrafficTriplet {
  int32_t link;
  int32_t status;
  int32_t direction;
};

// Whether `city` is 1 to 11 letters and digits.
bool Traffic_CityCodeValid(const char* city);

// Checks and reads an index's bytes; false (with `out` empty) when the
// header, the records or the point data do not fit the bytes.
bool TrafficIndex_Parse(std::string bytes, TrafficIndex* out);
// Whether link `i`'s points lie within the values (64-bit arithmetic).
bool TrafficIndex_LinkInside(const TrafficLinkRecord& link, int64_t valueCount);
// Whether the index belongs to a map of this box (map units: min x, min y,
// max x, max y): every point of its links lies in the box widened by a
// twentieth of its size on each side. An index made from the map's own
// roads always does; one made for another map would draw its roads as a
// grid of coloured lines where this map has none. A box not set (no width
// or height) takes every index.
bool TrafficIndex_FitsBox(const TrafficIndex& index, const float box[4]);

// Decodes a traffic state file: the cells group by group, then the records;
// at most `limit` triplets are kept (later ones are dropped). False when the
// file is shorter than its counts say.
bool TrafficState_Decode(const std::string& bytes, int64_t limit, std::vector<TrafficTriplet>* out);

// Reads a whole file (device path) of at most `maximum` bytes; false when it
// is missing, larger or unreadable. `present` (may be null) says whether
// the file is there at all.
bool Traffic_ReadFile(const std::u16string& path, int64_t maximum, std::string* out, bool* present = nullptr);
// The device path "<folder><city><ext>" in UTF-16 (the folder in the map's
// code page), or empty when the city code is not valid.
std::u16string Traffic_CityPath(const std::string& folder, const char* city, const char* ext);

// Converts a longitude and latitude into map units; false when it cannot.
using TrafficConvertFn = std::function<bool(float lon, float lat, float* x, float* y)>;
// Loads the city's index: its ".bi1" when that reads and checks; otherwise
// its ".bin", converted with `convert` (`yield` runs after every 512 values
// converted), and the result written as the ".bi1" (a temporary file
// renamed into place). False when neither file gives an index; then
// `refused` (may be null) names the file that is there but gave none (the
// ".bin" when both are, "" when neither is), for the user to be told.
bool TrafficIndex_Load(const std::string& folder, const char* city, const TrafficConvertFn& convert,
                       const std::function<void(int64_t done)>& yield, TrafficIndex* out,
                       std::string* refused = nullptr);
