// The commands as a new user meets them: wrong input (a folder, a verb they
// do not know, a file that cannot be read or written) ends with a message
// and a failing exit code, never a crash or a half-written file, and
// roavel_demo explains itself and writes only into the folder it is given.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "tests/support/test_support.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/pkg_writer.h"
#include "tools/mapmake/demo_city.h"

namespace {

namespace fs = std::filesystem;

std::string Command(const char* name) {
  return (fs::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// Exit status and what the command printed (both streams).
std::pair<int, std::string> Shell(const std::string& line) {
  std::string out;
  FILE* p = popen((line + " 2>&1").c_str(), "r");
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Every file under a folder, as paths relative to it.
std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder).string());
  std::sort(files.begin(), files.end());
  return files;
}

const char kGpx[] =
    "<?xml version=\"1.0\"?><gpx version=\"1.1\"><trk><trkseg>"
    "<trkpt lat=\"30.0\" lon=\"112.3\"/><trkpt lat=\"30.001\" lon=\"112.301\"/>"
    "</trkseg></trk></gpx>\n";

TEST(UserCommands, WrongInputEndsWithAMessageAndAFailingExitCode) {
  test::DeviceRoot root;
  fs::create_directories(root.Host("folder"));
  test::WriteHostFile(root.Host("drive.gpx"), kGpx);
  const std::string folder = root.Host("folder");
  struct Case {
    const char* what;
    std::string line;
    int status;
    std::string says;
  } cases[] = {
      {"a track log that is a folder", Command("roavel_track") + " to-gpx " + folder + " " +
                                           root.Host("out.gpx"),
       1, "cannot read " + folder + ": is a folder"},
      {"a verb roavel_track does not know", Command("roavel_track") + " to-kml " +
                                                root.Host("drive.gpx") + " " + root.Host("out.kml"),
       2, "unknown command to-kml"},
      {"a track log written over a folder", Command("roavel_track") + " from-gpx " +
                                                root.Host("drive.gpx") + " " + folder,
       1, "cannot write " + folder},
      {"an NMEA capture that is a folder", Command("roavel_nmea") + " " + folder, 1,
       "cannot read " + folder + ": is a folder"},
      {"standard input that cannot be read", Command("roavel_nmea") + " - < " + folder, 1,
       "cannot read standard input to its end"},
  };
  for (const Case& c : cases) {
    auto [status, out] = Shell(c.line);
    EXPECT_EQ(status, c.status) << c.what << "\n" << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.what << "\n" << out;
  }
  // Nothing half-written was left behind.
  EXPECT_EQ(FilesUnder(root.dir()), std::vector<std::string>{"drive.gpx"});
}

TEST(UserCommands, AVoicePackageThatCannotBeWrittenLeavesNoTemporaryFile) {
  if (!test::HaveProgram("espeak-ng")) GTEST_SKIP() << "espeak-ng is missing";
  test::DeviceRoot root;
  // The package's name is taken by a folder: the temporary file is written,
  // and the rename over the folder fails.
  fs::create_directories(root.Host("ROAVEL_SND.PKG"));
  auto [status, out] = Shell(Command("roavel_voicepack") + " --lang en --clips 1 " +
                             root.Host("ROAVEL_SND.PKG"));
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("cannot write " + root.Host("ROAVEL_SND.PKG")), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(root.Host("ROAVEL_SND.PKG.tmp")));
  EXPECT_TRUE(FilesUnder(root.dir()).empty());
}

TEST(DemoCommand, ExplainsItselfAndRefusesWrongUse) {
  auto [status, out] = Shell(Command("roavel_demo") + " --help");
  EXPECT_EQ(status, 0);
  for (const char* words : {"usage: roavel_demo <package file>", "ROAVEL_MAP_A_2.PKG", "Example"})
    EXPECT_NE(out.find(words), std::string::npos) << words << "\n" << out;
  EXPECT_EQ(Shell(Command("roavel_demo")).first, 2);
  EXPECT_EQ(Shell(Command("roavel_demo") + " --bogus").first, 2);
}

// The core's table: the two reserved slots are said to be empty by
// design, not "not filled so far" as if the core were unfinished.
TEST(DemoCommand, SaysTheCoreTablesEmptySlotsAreTheReservedOnes) {
  test::DeviceRoot root;
  tools::PkgWriter package;
  package.SetHeaderText("demo");
  package.Add("Roavel.cfg", "// Roavel \n");
  package.Save(root.Host("DEMO.PKG"));
  const std::string out = Shell(Command("roavel_demo") + " " + root.Host("DEMO.PKG")).second;
  EXPECT_NE(out.find("base API table   144 of 146 slots hold a function; slots 79 and 80 are reserved and "
                     "stay empty\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("so far"), std::string::npos) << out;
}

TEST(DemoCommand, WritesOnlyIntoTheFolderItIsGiven) {
  test::DeviceRoot root;
  const std::string demo = root.Host("demo"), elsewhere = root.Host("elsewhere");
  fs::create_directories(demo);
  fs::create_directories(elsewhere + "/RoavelMem");
  tools::PkgWriter package;
  package.SetHeaderText("demo");
  package.Add("Roavel.cfg", "// Roavel \n");
  package.Save(demo + "/DEMO.PKG");
  mapmake::DemoCityReport report;
  test::WriteHostFile(demo + "/ROAVEL_MAP_A_2.PKG",
                      tools::MapPackageBytes(mapmake::DemoCityPackage({}, &report)));
  // Run from another folder, with the device root of the environment there too.
  auto [status, out] = Shell("cd " + elsewhere + " && ROAVEL_DEVICE_ROOT=" + elsewhere + " " +
                             Command("roavel_demo") + " " + demo + "/DEMO.PKG");
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("navigator, after a restart"), std::string::npos) << out;
  EXPECT_TRUE(FilesUnder(elsewhere).empty());
  EXPECT_TRUE(fs::exists(demo + "/nav/SysPara.prm"));
}

}  // namespace
