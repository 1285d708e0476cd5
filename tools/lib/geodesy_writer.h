// The projection members of the map package, written from their format:
//  - "GisJW": 360 bytes, 90 little-endian IEEE floats, element i the meridian
//    arc in metres from the equator to latitude i degrees (i = 0 .. 89);
//  - "GisJC": one 56-byte record per map in catalogue order, seven
//    little-endian IEEE doubles.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tools {

inline constexpr size_t kGisJwArcs = 90;
using GisJwTable = std::array<float, kGisJwArcs>;

std::string GisJwBytes(const GisJwTable& arcs);

// The arcs of the Krassovsky ellipsoid (semi-axes 6378245 and 6356863
// metres), integrated with Simpson's rule in long double.
GisJwTable KrassovskyArcs();

// One map's projection record, fields in file order.
struct GisJcRecord {
  double metresPerUnit;
  double unused;
  double centralMeridian;  // degrees
  double rotationC;
  double rotationS;
  double eastOffset;   // metres
  double northOffset;  // metres
};

std::string GisJcBytes(const std::vector<GisJcRecord>& maps);

}  // namespace tools
