// Shared pieces of the fuzz targets: the input as a file in a scratch folder
// made the device root, and a valid template patched by the input's bytes.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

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

// Seed corpora. libFuzzer's length control grows an input from a few
// bytes, so a short run of a target whose input selects, replaces or
// patches a whole member barely gets past its first bytes. When
// ROAVEL_FUZZ_SEEDS names a folder, a target with seeds writes them there
// (whole members, and patch lists that store a template's own bytes back at
// positions spread over it, so that a mutation of any byte of the list
// damages the template somewhere) and the program ends; scripts/run-fuzz.sh
// starts each target so first and hands it the folder as its corpus.
inline void WriteSeedsIfAsked(const std::function<std::vector<std::string>()>& seeds) {
  const char* folder = std::getenv("ROAVEL_FUZZ_SEEDS");
  if (!folder || !*folder) return;
  const std::vector<std::string> inputs = seeds();
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string file = std::string(folder) + "/seed-" + std::to_string(i);
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(inputs[i].data(), 1, inputs[i].size(), f);
    std::fclose(f);
  }
  std::exit(0);
}

// `first`, then `count` patches (the form Patched reads) that store `base`'s
// own bytes back at even positions spread over its first 64 KB: the input
// leaves `base` as it is.
inline std::string SpreadPatches(uint8_t first, const std::string& base, size_t count) {
  std::string out(1, static_cast<char>(first));
  const size_t reach = std::min<size_t>(base.size(), 1 << 16);
  for (size_t k = 0; k < count && reach > 1; ++k) {
    const size_t at = (k * reach / count) & ~size_t{1};
    out += static_cast<char>(at & 0xFF);
    out += static_cast<char>(at >> 8);
    out += base[at];
  }
  return out;
}

// `first` followed by `bytes`.
inline std::string Led(uint8_t first, const std::string& bytes) {
  return std::string(1, static_cast<char>(first)) + bytes;
}

}  // namespace fuzz
