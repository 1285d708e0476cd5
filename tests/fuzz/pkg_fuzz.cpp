// The package reader over arbitrary archive files: open, look up, read and
// seek every entry, search every group, and read the file as a plain file.
// An input whose first byte is odd patches a small valid archive instead:
// each following 3 bytes are a 16-bit position and a byte to store there.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "kit/pkg.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/lib/pkg_writer.h"

namespace {

constexpr char kArchive[] = "\\in.pkg";

std::string Template() {
  tools::PkgWriter w;
  w.SetGroupIndex("2.0.0.2");
  w.BeginGroup();
  w.Add("GisJW", std::string(40, 'j'));
  w.BeginGroup();
  w.Add("a.mhw", "alpha");
  w.Add("GisJW", "second");
  return w.Build().bytes();
}

std::string FileOf(const uint8_t* data, size_t size) {
  if (size == 0 || (data[0] & 1) == 0) return std::string(reinterpret_cast<const char*>(data), size);
  static const std::string base = Template();
  return fuzz::Patched(base, data, size);
}

void ReadToEnd(kit::PkgArchive* a, int32_t index) {
  char buf[4096];
  while (kit::Pkg_Read(a, nullptr, index, buf, sizeof buf) > 0) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteScratchFile("in.pkg", FileOf(data, size));

  const std::string entryPath = std::string(kArchive) + ",GisJW";
  kit::PkgArchive* a = kit::Pkg_Open(nullptr, entryPath.c_str(), "rb");
  if (a) {
    const int32_t entries = a->entryCount < 64 ? a->entryCount : 64;
    for (int32_t i = 0; i < entries; ++i) {
      char name[kit::kPkgNameSize + 1] = {};
      std::memcpy(name, a->entries[i].name, kit::kPkgNameSize);
      kit::Pkg_FindEntry(a, name, 0, -1);
      ReadToEnd(a, i);
      kit::Pkg_Seek(a, nullptr, i, -7, 2);
      ReadToEnd(a, i);
      kit::Pkg_Seek(a, name, -1, 3, 0);
      ReadToEnd(a, -1);
    }
    for (int32_t g = -1; a && g <= a->groupCount && g < 8; ++g)
      a = kit::Pkg_OpenInGroup(a, g, entryPath.c_str(), "rb");
    a = kit::Pkg_Open(a, kArchive, "rb");
    if (a) ReadToEnd(a, 0);
  }
  kit::Pkg_Close(a);
  return 0;
}
