// The shared libraries a command initialises while it runs, as the dynamic
// loader reports them (LD_DEBUG=libs), and the ones a command that opens no
// window and no sound device never needs. A program linked static (the
// optimised tree links the route command so) has no loader: it loads no
// library at all, which meets every rule here, and the loader reports
// nothing.
#pragma once

#include <elf.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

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

// Whether the program at `path` is linked static: a 64-bit ELF program
// with neither an interpreter (the dynamic loader) nor a dynamic section.
// False for what cannot be read as one.
inline bool StaticProgram(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Elf64_Ehdr header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return false;
  if (std::string(reinterpret_cast<const char*>(header.e_ident), SELFMAG) != ELFMAG ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0)
    return false;
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  in.seekg(static_cast<std::streamoff>(header.e_phoff));
  if (!in.read(reinterpret_cast<char*>(segments.data()),
               static_cast<std::streamsize>(segments.size() * sizeof(Elf64_Phdr))))
    return false;
  for (const Elf64_Phdr& s : segments)
    if (s.p_type == PT_INTERP || s.p_type == PT_DYNAMIC) return false;
  return true;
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
