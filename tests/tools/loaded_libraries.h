// The shared libraries a command initialises while it runs, as the dynamic
// loader reports them (LD_DEBUG=libs), and the ones a command that opens no
// window and no sound device never needs.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/test_support.h"

namespace loaded {

// The file names of the libraries initialised while `command` ran (its
// output is dropped).
inline std::set<std::string> LibrariesOf(const std::string& command) {
  const std::string log = test::CommandOutput("LD_DEBUG=libs " + command + " 2>&1 >/dev/null");
  std::set<std::string> names;
  const std::string mark = "calling init: ";
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    const size_t begin = at + mark.size();
    const size_t end = log.find('\n', begin);
    names.insert(std::filesystem::path(log.substr(begin, end == std::string::npos ? end : end - begin))
                     .filename()
                     .string());
  }
  return names;
}

// SDL2 and what it pulls in: the desktop window's and the sound device's.
inline constexpr const char* kDisplayAndSound[] = {"libSDL2",   "libX11",  "libxcb", "libwayland", "libpulse",
                                                   "libasound", "libdbus", "libdrm", "libdecor"};
// The map compiler's own: OpenStreetMap reading, text transforms, geometry.
inline constexpr const char* kCompiler[] = {"libexpat", "libicu", "libgeos", "libbz2"};

// The first library of `libraries` whose name begins with one of the
// prefixes, or empty.
template <class Prefixes>
std::string FirstOf(const std::set<std::string>& libraries, const Prefixes& prefixes) {
  for (const std::string& library : libraries)
    for (const char* prefix : prefixes)
      if (library.rfind(prefix, 0) == 0) return library;
  return {};
}

}  // namespace loaded
