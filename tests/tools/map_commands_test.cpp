// roavel_mapc and roavel_democity, run as commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"
#include "tests/tools/map_walk.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/demo_city.h"

namespace {

std::string Command(const char* name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// Exit status and standard output of a command line.
std::pair<int, std::string> Shell(const std::string& line) {
  std::string out;
  FILE* p = popen((line + " 2>&1").c_str(), "r");
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

const char kExtract[] =
    "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n"
    "<node id=\"1\" version=\"1\" lat=\"42.50\" lon=\"1.50\"/>\n"
    "<node id=\"2\" version=\"1\" lat=\"42.51\" lon=\"1.52\"/>\n"
    "<node id=\"3\" version=\"1\" lat=\"42.505\" lon=\"1.51\"><tag k=\"amenity\" v=\"fuel\"/></node>\n"
    "<way id=\"10\" version=\"1\"><nd ref=\"1\"/><nd ref=\"2\"/>"
    "<tag k=\"highway\" v=\"primary\"/><tag k=\"name\" v=\"Avinguda\"/></way>\n"
    "</osm>\n";

TEST(MapcCommand, HelpTellsANewUserWhatToType) {
  auto [status, out] = Shell(Command("roavel_mapc") + " --help");
  EXPECT_EQ(status, 0);
  for (const char* words : {"usage: roavel_mapc", "<extract> <package>", "ROAVEL_MAP_A_2.PKG",
                            "--code-page", "--region-km", "--transliterate", "natural=coastline",
                            "--set-bounds", "Example:"})
    EXPECT_NE(out.find(words), std::string::npos) << words;
}

TEST(MapcCommand, WrongUseExitsWithTwoAndAFailedCompileWithOne) {
  EXPECT_EQ(Shell(Command("roavel_mapc")).first, 2);
  EXPECT_EQ(Shell(Command("roavel_mapc") + " --bogus a b").first, 2);
  EXPECT_EQ(Shell(Command("roavel_mapc") + " --unit").first, 2);
  test::DeviceRoot root;
  auto [status, out] = Shell(Command("roavel_mapc") + " --no-pinyin " + root.Host("absent.pbf") + " " +
                           root.Host("x.pkg"));
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("absent.pbf"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(root.Host("x.pkg")));
}

TEST(MapcCommand, CompilesAnExtractAndReportsItsCounts) {
  test::DeviceRoot root;
  test::WriteHostFile(root.Host("x.osm"), kExtract);
  auto [status, out] = Shell(Command("roavel_mapc") + " --no-pinyin --code-page 1252 --report " +
                           root.Host("report.txt") + " " + root.Host("x.osm") + " " + root.Host("x.pkg"));
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("primary"), std::string::npos) << out;
  std::string report = test::ReadHostFile(root.Host("report.txt"));
  EXPECT_NE(report.find("kept.primary 1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("kept.fuel 1\n"), std::string::npos) << report;
  mapwalk::WalkedPackage walked = mapwalk::WalkPackage(root.Host("x.pkg"));
  EXPECT_EQ(walked.maps.size(), 2u);
  EXPECT_EQ(walked.messageBoxes, 0);
}

TEST(DemoCityCommand, WritesTheSameCityAsTheLibrary) {
  test::DeviceRoot root;
  auto [status, out] = Shell(Command("roavel_democity") + " --no-pinyin " + root.Host("demo.pkg"));
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("2 region maps"), std::string::npos) << out;
  mapmake::DemoCityReport report;
  EXPECT_EQ(test::ReadHostFile(root.Host("demo.pkg")),
            tools::MapPackageBytes(mapmake::DemoCityPackage({}, &report)));
  EXPECT_EQ(Shell(Command("roavel_democity")).first, 2);
}

}  // namespace
