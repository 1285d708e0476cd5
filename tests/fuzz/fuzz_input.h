// Shared pieces of the fuzz targets: the input as a file in a scratch folder
// made the device root, and a valid template patched by the input's bytes.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/platform.h"

namespace fuzz {

namespace detail {
inline std::string g_folder;
inline std::set<std::string> g_files;
inline void RemoveScratch() {
  for (const std::string& file : g_files) std::remove(file.c_str());
  ::rmdir(g_folder.c_str());
}
}  // namespace detail

// Writes `bytes` to the file `name` of a scratch folder that the first call
// makes and makes the device root; the files and the folder go at exit. A
// target names the same few files on every call. Returns the file's host path.
inline std::string WriteScratchFile(const std::string& name, const std::string& bytes) {
  if (detail::g_folder.empty()) {
    char folder[] = "/tmp/roavel-fuzz-XXXXXX";
    if (!::mkdtemp(folder)) std::abort();
    detail::g_folder = folder;
    Platform_SetDeviceRoot(folder);
    std::atexit(detail::RemoveScratch);
  }
  const std::string file = detail::g_folder + "/" + name;
  detail::g_files.insert(file);
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return file;
}

// `base` (not empty) with each 3 bytes of the input after its first one a
// 16-bit position, taken modulo the size, and the byte to store there.
inline std::string Patched(std::string base, const uint8_t* data, size_t size) {
  for (size_t i = 1; i + 3 <= size; i += 3)
    base[(data[i] | data[i + 1] << 8) % base.size()] = static_cast<char>(data[i + 2]);
  return base;
}

}  // namespace fuzz
