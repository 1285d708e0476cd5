/*
 * Serialises a point list in memory; the one-argument form passes the real number of points, the
 * other stores the given count as is, whatever number of records follows.
 */
#include "tools/lib/point_list_writer.h"

#include "tools/lib/byte_writer.h"

namespace tools {

std::string PointList_WriteFile(const PointListFile& file) {
  return PointList_WriteFile(file, static_cast<int32_t>(file.points.size()));
}

std::string PointList_WriteFile(const PointListFile& file, int32_t count) {
  ByteWriter w;
  w.Text(file.version, 8);
  w.I32(count);
  for (const PointListPoint& p : file.points) {
    w.F32(p.x);
    w.F32(p.y);
    w.Text(p.data, PointListFile::kDataSize);
  }
  return w.bytes();
}

}  // namespace tools
