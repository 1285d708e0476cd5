// The speed-camera loader over arbitrary camera tables, found loose beside
// the map folder, then a check of each form at a few positions. An input
// whose first byte is odd patches a valid table instead (versioned when its
// second byte is odd, else the older form): each following 3 bytes are a
// 16-bit position and a byte to store there.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/guide/speed_camera.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/camera_table.h"

namespace {

bool ToMap(void*, float lon, float lat, float* x, float* y) {
  *x = lon * 1000.0f;
  *y = lat * 1000.0f;
  return true;
}

std::string FileOf(const uint8_t* data, size_t size) {
  if (size < 2 || (data[0] & 1) == 0) return std::string(reinterpret_cast<const char*>(data), size);
  static const std::string older =
      tools::CameraTableOld({{10, 10, 60, 90, false}, {20, 20, 0, 0, true}, {30, 30, 80, 270, true}});
  static const std::string versioned = tools::CameraTableA({{1, 0.01f, 0.01f}, {2, 0.02f, 0.02f}});
  return fuzz::Patched((data[1] & 1) ? versioned : older, data + 1, size - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteScratchFile("00000002.plm", FileOf(data, size));
  guide::CameraState* s = guide::Camera_Create(nullptr);
  const guide::CameraMap map{ToMap, nullptr, 1.0f};
  RouteRecord* route = new RouteRecord{};
  if (s && guide::Camera_Load(s, 2, "\\", "00000002", map)) {
    for (float at : {0.0f, 10.0f, 20.0f, 30.0f, 1e30f}) {
      guide::Camera_Check(s, route, map, at, at, 70, 90, at > 25, 64);
      guide::Camera_CheckA(s, route, map, at, at, 90);
    }
  }
  delete route;
  guide::Camera_Destroy(s);
  return 0;
}
