// How the test command configures its check trees (scripts/check-tree.sh):
// with clang where it builds with the tree's sanitizer, else with the
// system's compiler, and with every option it is given, also when the tree
// was made by the other compiler before (CMake alone would empty the cache
// and configure without them: a sanitizer tree built without its
// sanitizers).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

// A project of one option, `Kept`, in `folder`.
void WriteProject(const std::string& folder) {
  std::filesystem::create_directories(folder);
  test::WriteHostFile(folder + "/CMakeLists.txt",
                      "cmake_minimum_required(VERSION 3.25)\n"
                      "project(Probe CXX)\n"
                      "option(KEPT \"an option the tree must keep\" OFF)\n");
}

// A line of the tree's cache (its name and type, then the value), or "".
std::string CacheLine(const std::string& tree, const std::string& prefix) {
  return test::CommandOutput("grep -m1 '^" + prefix + "' '" + tree + "/CMakeCache.txt'");
}

// The shell's words that run `what` in the project folder with the
// script's functions.
std::string InProject(const std::string& project, const std::string& what) {
  return "cd '" + project + "' && source '" ROAVEL_SOURCE_DIR "/scripts/check-tree.sh' && " + what;
}

TEST(CheckTree, ATreeIsConfiguredWithEveryOptionWhateverCompilerMadeItBefore) {
  if (!test::HaveProgram("cmake") || !test::HaveProgram("ninja")) GTEST_SKIP() << "no cmake or ninja";
  struct Case {
    const char* name;
    const char* before;  // the compiler that configured the tree first, if any
  } const cases[] = {
      {"a fresh tree", nullptr},
      {"a tree the system's compiler made", "c++"},
      {"a tree clang made", "clang++"},
  };
  test::DeviceRoot scratch;
  const std::string project = scratch.Host("project");
  WriteProject(project);
  // The compiler the script picks: clang where it links and runs an
  // AddressSanitizer program.
  const std::string probe = InProject(project, "clang_builds_with -fsanitize=address,undefined");
  const bool clang = test::RunCommand("bash -c \"" + probe + "\"").status == 0;
  const std::string expected = test::CommandOutput(clang ? "command -v clang++" : "command -v c++");
  ASSERT_FALSE(expected.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tree = project + "/build";
    std::filesystem::remove_all(tree);
    if (c.before) {
      if (!test::HaveProgram(c.before)) continue;
      const test::CommandRun first = test::RunCommand("cmake -S '" + project + "' -B '" + tree +
                                                      "' -G Ninja -DCMAKE_CXX_COMPILER=" + c.before);
      ASSERT_EQ(first.status, 0) << first.out;
    }
    const std::string configure =
        InProject(project, "check_tree_configure build -fsanitize=address,undefined -DKEPT=ON");
    const test::CommandRun run = test::RunCommand("bash -c \"" + configure + "\"");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(CacheLine(tree, "KEPT:"), "KEPT:BOOL=ON");
    const std::string compiler = CacheLine(tree, "CMAKE_CXX_COMPILER:");
    EXPECT_EQ(compiler.substr(compiler.find('=') + 1), expected);
  }
}

TEST(CheckTree, ASanitizerClangCannotBuildWithLeavesTheSystemsCompiler) {
  test::DeviceRoot scratch;
  const std::string project = scratch.Host("project");
  WriteProject(project);
  const test::CommandRun run =
      test::RunCommand("bash -c \"" + InProject(project, "clang_builds_with -fsanitize=no-such-sanitizer") + "\"");
  EXPECT_NE(run.status, 0) << run.out;
}

}  // namespace
