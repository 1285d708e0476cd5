// What the commands map when they start: each one initialises only the
// libraries it uses. The display and sound libraries (SDL2 and what it
// pulls in) come only with a window or a sound device a host opens; only
// the commands that read extracts take the compiler's libraries. A command
// linked static (the optimised tree's route command) loads none at all.
// (A route planned on a map: route_command_test.cpp.)
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/loaded_libraries.h"

namespace {

std::string Bin(const std::string& name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

struct StartCase {
  const char* command;
  bool readsExtracts;  // the compiler's libraries are its own
};

TEST(CommandStart, EachCommandInitialisesOnlyTheLibrariesItUses) {
  const StartCase cases[] = {
      {"roavel_route", false},  {"roavel_search", false},   {"roavel_render", false},
      {"roavel_drive", false},  {"roavel_nmea", false},     {"roavel_track", false},
      {"pkgtool", false},       {"roavel_voicepack", false}, {"roavel_mapc", true},
      {"roavel_democity", true}, {"roavel_guide", true},
  };
  for (const StartCase& c : cases) {
    const auto libraries = loaded::LibrariesOf(Bin(c.command) + " --help");
    if (loaded::StaticProgram(Bin(c.command))) {
      // No loader runs: nothing is mapped beside the program.
      EXPECT_TRUE(libraries.empty()) << c.command << ": a static program loads no library";
      continue;
    }
    ASSERT_TRUE(libraries.count("libc.so.6")) << c.command << ": the loader's report was read";
    EXPECT_EQ(loaded::FirstOf(libraries, loaded::kDisplayAndSound), "") << c.command;
    if (!c.readsExtracts) {
      EXPECT_EQ(loaded::FirstOf(libraries, loaded::kCompiler), "") << c.command;
    }
  }
}

// An ELF program of the given segments, as its headers lay them out.
std::string ElfWith(const std::vector<uint32_t>& segmentTypes) {
  Elf64_Ehdr h{};
  std::memcpy(h.e_ident, ELFMAG, SELFMAG);
  h.e_ident[EI_CLASS] = ELFCLASS64;
  h.e_ident[EI_DATA] = ELFDATA2LSB;
  h.e_ident[EI_VERSION] = EV_CURRENT;
  h.e_type = ET_EXEC;
  h.e_machine = EM_X86_64;
  h.e_version = EV_CURRENT;
  h.e_phoff = sizeof h;
  h.e_ehsize = sizeof h;
  h.e_phentsize = sizeof(Elf64_Phdr);
  h.e_phnum = static_cast<uint16_t>(segmentTypes.size());
  std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
  for (uint32_t type : segmentTypes) {
    Elf64_Phdr p{};
    p.p_type = type;
    bytes.append(reinterpret_cast<const char*>(&p), sizeof p);
  }
  return bytes;
}

TEST(CommandStart, AProgramIsTakenForStaticOnlyWithoutAnInterpreterAndADynamicSection) {
  const struct {
    const char* what;
    std::string bytes;
    bool isStatic;
  } cases[] = {
      {"loadable segments alone", ElfWith({PT_LOAD, PT_LOAD, PT_NOTE}), true},
      {"an interpreter", ElfWith({PT_INTERP, PT_LOAD, PT_DYNAMIC}), false},
      {"a dynamic section without an interpreter (static-pie)", ElfWith({PT_LOAD, PT_DYNAMIC}), false},
      {"no segments", ElfWith({}), false},
      {"its segments cut off", ElfWith({PT_LOAD, PT_LOAD}).substr(0, sizeof(Elf64_Ehdr) + 8), false},
      {"a script", "#!/bin/sh\nexit 0\n", false},
  };
  test::DeviceRoot root;
  for (const auto& c : cases) {
    test::WriteHostFile(root.Host("program"), c.bytes);
    EXPECT_EQ(loaded::StaticProgram(root.Host("program")), c.isStatic) << c.what;
  }
  EXPECT_FALSE(loaded::StaticProgram("/proc/self/exe")) << "this test program is linked dynamically";
  EXPECT_FALSE(loaded::StaticProgram(root.Host("missing")));
}

}  // namespace
