// roavel_mapc and roavel_democity, run as commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <string>

#include "tests/support/test_support.h"
#include "tests/tools/map_walk.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/demo_city.h"

namespace {

// Looks beside the running test binary, whose path /proc/self/exe links to, so neither the working
// directory nor PATH decides which build of a command is run.
std::string Command(const char* name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// Exit status and standard output of a command line.
std::pair<int, std::string> Shell(const std::string& line) {
  std::string out;
  // The line goes to sh, which splits it at spaces, so a path put into it must be one word. Error
  // output joins standard output, which lets the tests look for messages in one string.
  FILE* p = popen((line + " 2>&1").c_str(), "r");
  char buffer[4096];
  // Drains the pipe before pclose, which closes it: a command still writing then would lose its
  // output and could die of SIGPIPE.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  int status = pclose(p);
  // The exit code is only defined for a normal exit. Any other end gives -1, which equals none of
  // the expected statuses 0, 1 and 2.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// One named primary road between two nodes and a fuel station halfway: (42.50 + 42.51) / 2 =
// 42.505 and (1.50 + 1.52) / 2 = 1.51. Each occurs once, so the report must count 1 for both.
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
  // This command line is well formed, so the failure must come from the work itself: status 1, a
  // message naming the input, and no package left behind.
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
  // The line break in the searched text matters: without it a count of 10 or 12 would pass for 1.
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
  // Compared byte for byte with the library's default options. The package may therefore hold
  // nothing that changes from run to run, such as a time, and --no-pinyin must leave its bytes
  // alone.
  EXPECT_EQ(test::ReadHostFile(root.Host("demo.pkg")),
            tools::MapPackageBytes(mapmake::DemoCityPackage({}, &report)));
  EXPECT_EQ(Shell(Command("roavel_democity")).first, 2);
  EXPECT_EQ(Shell(Command("roavel_democity") + " --size -3 " + root.Host("x.pkg")).first, 2);
  // What the handwriting pad writes is a choice of three, and an install's.
  EXPECT_EQ(Shell(Command("roavel_democity") + " --install " + root.Host("nav") + " --handwriting greek").first, 2);
  EXPECT_EQ(Shell(Command("roavel_democity") + " --handwriting none " + root.Host("x.pkg")).first, 2);
  // The map's code page is an English install's, a number, and one of
  // Cyrillic names has no handwriting pad.
  for (const char* refused : {" --code-page 1251", " --english --code-page cyrillic", " --english --code-page 0",
                              " --english --code-page 1251 --handwriting latin"})
    EXPECT_EQ(Shell(Command("roavel_democity") + " --install " + root.Host("nav") + refused).first, 2) << refused;
}

TEST(DemoCityCommand, ASizeAddsNamedBusinessesToEveryBlock) {
  test::DeviceRoot root;
  auto [status, out] = Shell(Command("roavel_democity") + " --no-pinyin --size 2 " + root.Host("big.pkg"));
  ASSERT_EQ(status, 0) << out;
  // The command is only checked for success; the growth is measured through the library, whose
  // report counts the name entries of a default city and of one with size 2.
  mapmake::DemoCityReport plain, sized;
  mapmake::DemoCityPackage({}, &plain);
  mapmake::DemoCityOptions two;
  two.size = 2;
  mapmake::DemoCityPackage(two, &sized);
  EXPECT_GT(sized.search.nameEntries, plain.search.nameEntries + 1500);
}

TEST(SearchCommand, HelpTellsANewUserWhatToType) {
  auto [status, out] = Shell(Command("roavel_search") + " --help");
  EXPECT_EQ(status, 0);
  for (const char* option : {"--initials", "--keyword", "--crossroads", "--numbers", "--category",
                             "--map", "--limit", "--categories", "<data folder>", "longitude"})
    EXPECT_NE(out.find(option), std::string::npos) << option;
  auto [listed, categories] = Shell(Command("roavel_search") + " --categories");
  EXPECT_EQ(listed, 0);
  EXPECT_NE(categories.find("fuel\t304"), std::string::npos) << categories;
  EXPECT_EQ(Shell(Command("roavel_search")).first, 2);
  EXPECT_EQ(Shell(Command("roavel_search") + " --limit -1 a b").first, 2);
  EXPECT_EQ(Shell(Command("roavel_search") + " --bogus a b").first, 2);
  // Both arguments are present, so this is a failed search and not wrong use: 1 where the calls
  // above give 2.
  auto [missing, why] = Shell(Command("roavel_search") + " /nonexistent x");
  EXPECT_EQ(missing, 1);
  EXPECT_NE(why.find("no data folder"), std::string::npos) << why;
}

TEST(SearchCommand, FindsTheDemoCitysPlacesOneALine) {
  test::DeviceRoot root;
  mapmake::DemoCityReport report;
  // The command is given the folder and not the file, so the package must be saved under the name
  // it looks for.
  tools::SaveMapPackage(mapmake::DemoCityPackage({}, &report), root.Host(tools::kMapPackageFile));
  const std::string search = Command("roavel_search") + " ";
  auto [status, out] = Shell(search + root.dir() + " 中山北");
  ASSERT_EQ(status, 0) << out;
  // rfind at position 0 tests for a prefix: the first line must start with this road, found from
  // three of its four characters. The third field is a longitude, as 112 is no possible latitude.
  EXPECT_EQ(out.rfind("中山北路\ttertiary\t112.", 0), 0u) << out;
  auto [xs, crossings] = Shell(search + "--crossroads " + root.dir() + " 人民大道");
  EXPECT_EQ(xs, 0);
  EXPECT_NE(crossings.find("中山中大道\tprimary\t"), std::string::npos) << crossings;
  auto [ks, banks] = Shell(search + "-k -c bank --limit 3 " + root.dir() + " 银行");
  EXPECT_EQ(ks, 0);
  // Counting line breaks counts results. Exactly 3 also shows that no heading or error line is
  // mixed in, since Shell captures both streams.
  EXPECT_EQ(std::count(banks.begin(), banks.end(), '\n'), 3) << banks;
  auto [ns, numbers] = Shell(search + "-n --limit 2 " + root.dir() + " 中山北路");
  EXPECT_EQ(ns, 0);
  EXPECT_EQ(numbers.rfind("中山北路 1\thouse number\t", 0), 0u) << numbers;
  // A search without a match is a success with a message, unlike a missing data folder, which
  // gives status 1.
  auto [nothing, said] = Shell(search + root.dir() + " 没有这个地方");
  EXPECT_EQ(nothing, 0);
  EXPECT_NE(said.find("nothing found"), std::string::npos);
}

}  // namespace
