// Speed-camera tables and their package.
#include "tools/lib/camera_table.h"

#include "tools/lib/byte_writer.h"
#include "tools/lib/pkg_writer.h"

namespace tools {

// Records follow one another with no header or count, each 10 + 1 + 1 + 2 + 22 + 4 + 4 + 4 = 48
// bytes, so an empty list gives an empty string.
std::string CameraTableOld(const std::vector<CameraOld>& cameras) {
  ByteWriter w;
  for (const CameraOld& c : cameras) {
    w.Zeros(10);
    w.U8(c.limit);
    w.U8(c.bothWays ? 1 : 0);
    // The cast keeps the bits of a negative direction: -90 becomes 0xFFA6, written as bytes A6 FF.
    w.U16(static_cast<uint16_t>(c.direction));
    w.Zeros(22);
    w.F32(c.x);
    w.F32(c.y);
    w.Zeros(4);
  }
  return w.bytes();
}

std::string CameraTableA(const std::vector<CameraA>& cameras) {
  ByteWriter w;
  w.Bytes("ver02001");
  for (const CameraA& c : cameras) {
    w.U8(c.type);
    w.Zeros(3);
    w.F32(c.lon);
    w.F32(c.lat);
  }
  return w.bytes();
}

std::string CameraPackage(const std::map<std::string, std::string>& tables) {
  PkgWriter w;
  w.SetHeaderText("ROAVEL_PLM_A_2");
  // The map iterates in key order, so entries are added sorted by name.
  for (const auto& [name, table] : tables) w.Add(name + ".plm", table);
  return w.Build().bytes();
}

}  // namespace tools
