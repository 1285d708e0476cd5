// Track logs ".tce": 12-byte records, little-endian, no header: f32
// longitude, f32 latitude (degrees), i32 0. And the GPX 1.1 form of a
// track, read and written for the converter and the checks against real
// tracks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct TrackPoint {
  double lon = 0;
  double lat = 0;
};

inline constexpr size_t kTrackRecordSize = 12;

// Whether a position lies on the earth: numbers, the latitude within
// -90..90 and the longitude within -180..180 degrees.
bool Track_OnEarth(const TrackPoint& p);

// The ".tce" bytes of the points (as floats).
std::string Track_WriteTce(const std::vector<TrackPoint>& points);
// The records of ".tce" bytes; false (with `error`, when given, saying why)
// when the size is not a whole number of records or a record's position is
// not on the earth (NaN, infinite, latitude 91): nothing is read then.
bool Track_ReadTce(const std::string& bytes, std::vector<TrackPoint>* points,
                   std::string* error = nullptr);

// A GPX 1.1 document with one track of one segment; positions written with
// the digits a float holds (9 significant).
std::string Track_WriteGpx(const std::vector<TrackPoint>& points, const std::string& name);
// The track points (<trkpt lat=".." lon="..">, in order) of a GPX document;
// false (with `error` saying why) when a point's coordinates are missing,
// not numbers, or not on the earth.
bool Track_ReadGpx(const std::string& text, std::vector<TrackPoint>* points,
                   std::string* error = nullptr);

}  // namespace tools
