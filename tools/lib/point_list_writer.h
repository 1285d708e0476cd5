// Point-list files (recent destinations, home points): the eight characters
// of the version ("Ver4.0.B"; older files "Ver4.0.A"), no zero; an i32
// count; then count records of 60 bytes: float x, float y and 52 bytes of
// caller data. Little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct PointListPoint {
  float x = 0;
  float y = 0;
  std::string data;  // caller data, zero-padded (cut) to 52 bytes
};

struct PointListFile {
  static constexpr size_t kHeaderSize = 12;
  static constexpr size_t kRecordSize = 60;
  static constexpr size_t kDataSize = 52;
  std::string version = "Ver4.0.B";  // written as its first eight characters, zero-padded
  std::vector<PointListPoint> points;
};

// The file's bytes; `count` replaces the number of points in the header when
// it is given (for broken files).
std::string PointList_WriteFile(const PointListFile& file);
std::string PointList_WriteFile(const PointListFile& file, int32_t count);

}  // namespace tools
