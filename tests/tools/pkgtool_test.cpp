// pkgtool, run as a command on archives it packs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

// pkgtool, built beside this program.
std::string Pkgtool() {
  // The link names the running test binary, so the tool is found whatever the working directory
  // is.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "pkgtool").string();
}

// Returns the raw status of std::system, not the exit code: on Linux an exit with 1 comes back as
// 256. Compare it only with 0.
int Shell(const std::string& command) { return std::system(command.c_str()); }

TEST(Pkgtool, PacksListsAndExtractsWithGroups) {
  test::DeviceRoot root;
  const std::string in = root.Host("in");
  std::filesystem::create_directories(in + "/MapB/sub");
  std::filesystem::create_directories(in + "/MapA");
  test::WriteHostFile(in + "/GisBase", "base");
  test::WriteHostFile(in + "/MapA/a.mhw", "map a");
  test::WriteHostFile(in + "/MapB/b.mhw", "map b");
  test::WriteHostFile(in + "/MapB/sub/x.bin", std::string(3000000, 'x'));
  const std::string pkg = root.Host("out.pkg");
  ASSERT_EQ(Shell(Pkgtool() + " pack " + in + " " + pkg + " --groups > /dev/null"), 0);

  const std::string list = root.Host("list.txt");
  ASSERT_EQ(Shell(Pkgtool() + " list " + pkg + " > " + list), 0);
  const std::string text = test::ReadHostFile(list);
  EXPECT_NE(text.find("header: \"ROAVEL_MAP_PKG 2.0.0.2\""), std::string::npos) << text;
  // GisBase, outside any folder, is entry 0; MapA's one file is entry 1, and MapB starts at entry
  // 2.
  EXPECT_NE(text.find("groups: 2, first entries: 1 2"), std::string::npos) << text;
  EXPECT_NE(text.find("sub/x.bin"), std::string::npos) << text;

  const std::string out = root.Host("x.out");
  // The entry is asked for in capitals and without its group folder, and must still match
  // sub/x.bin.
  ASSERT_EQ(Shell(Pkgtool() + " extract " + pkg + " SUB/X.BIN " + out), 0);
  EXPECT_EQ(test::ReadHostFile(out), std::string(3000000, 'x'));
  EXPECT_NE(Shell(Pkgtool() + " extract " + pkg + " absent " + out + " 2> /dev/null"), 0);
  // GisBase holds four bytes of plain text, so listing it as a package must fail.
  EXPECT_NE(Shell(Pkgtool() + " list " + root.Host("in/GisBase") + " 2> /dev/null"), 0);
}

}  // namespace
