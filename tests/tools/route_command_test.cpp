// roavel_route, run as a command on the demo city as roavel_democity writes
// it: the steps with their names, the total line, the route files, and
// wrong use explained.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/test_support.h"
#include "tests/tools/loaded_libraries.h"

namespace {

// Looks beside the running test program, found through Linux's /proc/self/exe, so the tests do not
// depend on the working directory.
std::string Bin(const std::string& name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// std::system returns a wait status, not the exit code itself: a command that exits with 2 gives
// 512 on Linux, which WEXITSTATUS turns back into 2.
int Shell(const std::string& command) { return WEXITSTATUS(std::system(command.c_str())); }

// A file that cannot be opened reads as empty text, so a missing output shows up as a failed
// search in the caller.
std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The tests share one device root, whose demo map is written once before the first of them. They
// only read the map; the output files beside it are overwritten by later runs.
class RouteCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new test::DeviceRoot;
    ASSERT_EQ(Shell(Bin("roavel_democity") + " --no-pinyin " + root_->Host("ROAVEL_MAP_A_2.PKG") + " > /dev/null"), 0);
  }
  static void TearDownTestSuite() { delete root_; }
  // Runs the planner on the shared root and returns standard output followed by standard error,
  // with the exit code in status. Output comes first so that callers can parse it from the first
  // character, while error messages are still found by searching. Options go through the shell as
  // they stand.
  static std::string Route(const std::string& options, int* status) {
    *status = Shell(Bin("roavel_route") + " " + root_->dir() + " " + options + " > " + root_->Host("out") +
                    " 2> " + root_->Host("err"));
    return Read(root_->Host("out")) + Read(root_->Host("err"));
  }
  static inline test::DeviceRoot* root_ = nullptr;
};

// Two places in the western region map of the demo city.
constexpr char kFromTo[] = "--from 112.26,30.01 --to 112.29,29.985";

TEST_F(RouteCommand, PrintsNamedStepsAndTheTotalAndWritesTheRouteFiles) {
  int status = 0;
  const std::string gpx = root_->Host("r.gpx"), json = root_->Host("r.geojson");
  const std::string out =
      Route(std::string(kFromTo) + " --gpx " + gpx + " --geojson " + json, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("depart"), 0u) << out;
  EXPECT_NE(out.find("一环路"), std::string::npos) << out;  // the ring road, by name
  EXPECT_NE(out.find("arrive"), std::string::npos);
  long metres = 0, seconds = 0;
  // Searches from the end because the step lines come before the total.
  const size_t total = out.rfind("total: ");
  ASSERT_NE(total, std::string::npos);
  ASSERT_EQ(std::sscanf(out.c_str() + total, "total: %ld m, %ld s", &metres, &seconds), 2) << out;
  EXPECT_GT(metres, 3000);
  EXPECT_LT(metres, 8000);
  // At 20 m/s a route of 5000 m would take 250 s, so it must report more than that.
  EXPECT_GT(seconds, metres / 20);  // slower than 72 km/h throughout
  const std::string track = Read(gpx);
  EXPECT_NE(track.find("<trkseg>"), std::string::npos);
  // The space after the tag name limits the count to opening tags that carry attributes, leaving
  // out closing tags.
  EXPECT_GT(Count(track, "<trkpt "), 10u);
  EXPECT_GT(Count(track, "<rtept "), 3u);
  const std::string geo = Read(json);
  EXPECT_NE(geo.find("\"LineString\""), std::string::npos);
  // Ties the file to the printed total, so both outputs must report the same whole metres.
  EXPECT_NE(geo.find("\"metres\":" + std::to_string(metres)), std::string::npos) << geo.substr(0, 200);
}

// A route planned as a command maps neither the display and sound libraries
// nor the map compiler's (linked static, as in the optimised tree, it maps
// no library at all).
TEST_F(RouteCommand, PlanningARouteInitialisesOnlyTheLibrariesItUses) {
  const auto libraries = loaded::LibrariesOf(Bin("roavel_route") + " " + root_->dir() + " " + kFromTo);
  if (loaded::StaticProgram(Bin("roavel_route"))) {
    EXPECT_TRUE(libraries.empty()) << "a static program loads no library";
    return;
  }
  // Guards the two checks below: an empty or unread report would satisfy them without proving
  // anything.
  ASSERT_TRUE(libraries.count("libroavel_platform.so")) << "the loader's report was read";
  EXPECT_EQ(loaded::FirstOf(libraries, loaded::kDisplayAndSound), "");
  EXPECT_EQ(loaded::FirstOf(libraries, loaded::kCompiler), "");
}

TEST_F(RouteCommand, ShortestIsNoLongerAndFastestNoSlowerAndViasAreVisited) {
  int status = 0;
  // First letter: f fastest, s shortest, v by way of the via. Second letter: m metres, s seconds.
  long fm = 0, fs = 0, sm = 0, ss = 0, vm = 0, vs = 0;
  std::string out = Route(std::string(kFromTo) + " -q", &status);
  ASSERT_EQ(status, 0) << out;
  // Parsing starts at the first character, so this also checks that -q prints nothing ahead of the
  // total.
  ASSERT_EQ(std::sscanf(out.c_str(), "total: %ld m, %ld s", &fm, &fs), 2) << out;
  out = Route(std::string(kFromTo) + " --shortest -q", &status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_EQ(std::sscanf(out.c_str(), "total: %ld m, %ld s", &sm, &ss), 2) << out;
  // Equality is allowed here and for the seconds, since both route types may choose the same
  // roads.
  EXPECT_LE(sm, fm);
  EXPECT_LE(fs, ss);
  out = Route(std::string(kFromTo) + " --via 112.255,29.99 -q", &status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_EQ(std::sscanf(out.c_str(), "total: %ld m, %ld s", &vm, &vs), 2) << out;
  EXPECT_GT(vm, fm) << "the via lies off the way";
}

TEST_F(RouteCommand, ExplainsItselfRefusesWhatItCannotDoAndCrossesTheMaps) {
  int status = 0;
  // Run without Route, because help needs no map folder.
  EXPECT_EQ(Shell(Bin("roavel_route") + " --help > " + root_->Host("help")), 0);
  EXPECT_NE(Read(root_->Host("help")).find("total: <metres> m, <seconds> s"), std::string::npos);
  // Exit code 2 marks a command line that is incomplete or malformed; 1, further down, marks a
  // well-formed request that cannot be planned.
  Route("--from 112.26,30.01", &status);
  EXPECT_EQ(status, 2) << "no destination, no folder";
  std::string out = Route("--from 112.26 --to 112.29,29.985", &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("LON,LAT"), std::string::npos) << out;
  // The two region maps: the route crosses their border.
  out = Route("--from 112.26,30.01 --to 112.33,29.99", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("total: "), std::string::npos) << out;
  // The start is a valid pair of coordinates but lies far outside the demo city, so the refusal
  // comes from the map lookup and not from reading the options.
  out = Route("--from 10.0,50.0 --to 112.29,29.985", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("no region map"), std::string::npos) << out;
}

}  // namespace
