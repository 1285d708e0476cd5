// The navigator's settings file "SysPara.prm", written from its format:
//   0  char[12] region map name        12 f32 centre longitude
//  16  f32 centre latitude             20 f32 visible width (degrees)
//  24  f32 visible height (degrees)    28 20 zero bytes
//  48  f32 rotation base               52 i32 heading-up flag
//  56  i32 route type                  60 i32 guidance panel user flag
//  64  i32 guidance panel automatic    68 i32 volume left, 72 i32 right
//  76  i32 leg count n                 80 route points 0..n when n > 0:
//      i32 catalogue map index, f32 longitude, f32 latitude (12 bytes each)
//  then i32 automatic-zoom switch. Little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct SettingsRoutePoint {
  int32_t mapIndex = 0;
  float lon = 0;
  float lat = 0;
};

struct SettingsFile {
  static constexpr size_t kNameSize = 12;
  std::string mapName;  // zero-padded (cut) to 12 bytes; no zero when it has 12 characters
  float centreLon = 121.0f;
  float centreLat = 31.0f;
  float widthDegrees = 1.0f;
  float heightDegrees = 1.0f;
  float rotationBase = 0.0f;
  int32_t headingUp = 1;
  int32_t routeType = 2;
  int32_t panelUser = 0;
  int32_t panelAutomatic = 0;
  int32_t volumeLeft = -1;
  int32_t volumeRight = -1;
  // The leg count written; points are written when it is positive (all of
  // `points`, whatever their number, so broken files can be made).
  int32_t legCount = 0;
  std::vector<SettingsRoutePoint> points;
  int32_t autoZoom = 0;
};

std::string Settings_WriteFile(const SettingsFile& file);

}  // namespace tools
