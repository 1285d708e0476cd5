// Speed-camera tables "<region>.plm" written from their format, in both
// forms the navigator reads: the versioned form (the text "ver02001", then
// 12-byte records: type byte, three zero bytes, longitude and latitude as
// floats) and the older form (48-byte records: speed limit at byte 10, a
// both-ways mark at byte 11, the direction as a 16-bit integer at byte 12,
// x and y in map units as floats at bytes 36 and 40, the rest zero), and
// the camera package "ROAVEL_PLM_A_2.PKG" that holds one table a region.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tools {

inline constexpr char kCameraPackageName[] = "ROAVEL_PLM_A_2.PKG";

struct CameraOld {
  float x, y;          // map units
  uint8_t limit;       // km/h, 0 none
  int16_t direction;   // degrees clockwise from north, the way the camera watches
  bool bothWays;       // watches both ways of its road
};

struct CameraA {
  uint8_t type;  // 1 speed camera, 2 traffic camera
  float lon, lat;
};

std::string CameraTableOld(const std::vector<CameraOld>& cameras);
std::string CameraTableA(const std::vector<CameraA>& cameras);

// The package of the tables by region name (each entry "<name>.plm").
std::string CameraPackage(const std::map<std::string, std::string>& tables);

}  // namespace tools
