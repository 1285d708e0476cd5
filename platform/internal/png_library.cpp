/*
 * Loads libpng once and hands out its table of calls, or the reason for failure.
 */
#include "platform/internal/png_library.h"

#include <string>

#include "platform/internal/bound_library.h"

namespace platform::png {
namespace {

// The runtime library's name as Debian's libpng16-16 installs it.
constexpr const char* kLibraryName = "libpng16.so.16";

struct Loaded {
  Library calls{};
  bool ok = false;
  std::string error;
};

Loaded LoadOnce() {
  Loaded l;
  void* handle = bound::Open(kLibraryName, &l.error);
  if (!handle) return l;
  bool ok = true;
  // &= does not short-circuit, so the second call is bound even if the first fails.
  ok &= bound::Bind(handle, "libpng", "png_image_write_to_file", &l.calls.ImageWriteToFile, &l.error);
  ok &= bound::Bind(handle, "libpng", "png_image_free", &l.calls.ImageFree, &l.error);
  l.ok = ok;
  return l;
}

}  // namespace

const Library* Load(const char** error) {
  // A failure is kept too: later calls return null with the same text, without another try.
  static const Loaded loaded = LoadOnce();
  if (!loaded.ok && error) *error = loaded.error.c_str();
  return loaded.ok ? &loaded.calls : nullptr;
}

}  // namespace platform::png
