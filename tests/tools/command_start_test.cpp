// What the commands map when they start: each one initialises only the
// libraries it uses. The display and sound libraries (SDL2 and what it
// pulls in) come only with a window or a sound device a host opens; only
// the commands that read extracts take the compiler's libraries. (A route
// planned on a map: route_command_test.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
    ASSERT_TRUE(libraries.count("libc.so.6")) << c.command << ": the loader's report was read";
    EXPECT_EQ(loaded::FirstOf(libraries, loaded::kDisplayAndSound), "") << c.command;
    if (!c.readsExtracts) {
      EXPECT_EQ(loaded::FirstOf(libraries, loaded::kCompiler), "") << c.command;
    }
  }
}

}  // namespace
