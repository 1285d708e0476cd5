// Point-list files over arbitrary bytes: the input as a file, and a list of
// three points patched by the input. A load gives an empty list or every
// record the file holds, and what it loaded saves and loads back the same.
// The careful load keeps at most the whole records the file holds, each one
// its check takes; a file it found damaged is rewritten with them at once,
// and what it kept saves and loads back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/point_list.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/point_list_writer.h"

namespace {

bool OnGlobe(const kit::PointRecord& r) {
  return kit::PointRecord_OnGlobe(r.x, r.y) && kit::PointRecord_NameSound(r.data, 31);
}

void LoadAndCheck(const std::string& bytes) {
  fuzz::WriteScratchFile("points.dat", bytes);
  kit::PointList list;
  kit::PointList_Init(&list);
  std::strcpy(list.path, "\\points.dat");
  kit::PointList_Load(&list);
  if (list.count < 0 || (list.count > 0 && 12 + 60 * static_cast<uint64_t>(list.count) > bytes.size()))
    std::abort();
  if ((list.count == 0) != (list.records == nullptr)) std::abort();
  if (list.count > 0) {
    const int32_t count = list.count;
    std::string before(reinterpret_cast<const char*>(list.records), 60 * static_cast<size_t>(count));
    kit::PointList_Save(&list);
    kit::PointList_Load(&list);
    if (list.count != count ||
        std::memcmp(list.records, before.data(), before.size()) != 0)
      std::abort();
  }
  kit::PointList_Reset(&list);
  // The careful load (the reset named the default file).
  std::strcpy(list.path, "\\points.dat");
  const kit::PointListRead read = kit::PointList_LoadSound(&list, OnGlobe);
  const uint64_t held = bytes.size() < 12 ? 0 : (bytes.size() - 12) / 60;
  if (list.count < 0 || static_cast<uint64_t>(list.count) > held) std::abort();
  if ((list.count == 0) != (list.records == nullptr)) std::abort();
  if (read == kit::PointListRead::kRefused && list.count != 0) std::abort();
  for (int32_t i = 0; i < list.count; ++i)
    if (!OnGlobe(list.records[i])) std::abort();
  const int32_t kept = list.count;
  // A damaged file was healed by that load; a refused one stays as it was.
  if (read == kit::PointListRead::kDamaged &&
      (kit::PointList_LoadSound(&list, OnGlobe) != kit::PointListRead::kWhole || list.count != kept))
    std::abort();
  kit::PointList_Save(&list);
  if (kit::PointList_LoadSound(&list, OnGlobe) != kit::PointListRead::kWhole || list.count != kept) std::abort();
  kit::PointList_Reset(&list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadAndCheck(std::string(reinterpret_cast<const char*>(data), size));
  tools::PointListFile file;
  file.points = {{1.5f, 2.5f, "a"}, {3.5f, 4.5f, "b"}, {5.5f, 6.5f, "c"}};
  LoadAndCheck(fuzz::Patched(tools::PointList_WriteFile(file), data, size));
  return 0;
}
