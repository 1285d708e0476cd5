// The settings file "SysPara.prm": files made by the writer of the format
// are read field by field, cut short or holding bad values; a save writes
// what the writer writes for the same state, byte for byte, through a
// temporary file; the start marker guards a start that did not finish.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "core/nav/settings_file.h"
#include "core/nav/start_marker.h"
#include "tests/core/nav/nav_test_support.h"
#include "tools/lib/settings_writer.h"

namespace {

using tools::SettingsFile;
using tools::SettingsRoutePoint;

// Gives each test a navigator of its own, with the settings file and the start marker in the same
// host folder. Tests write file bytes and load them, or set the records and save, then compare the
// other side.
class Settings : public testing::Test {
 protected:
  void SetUp() override {
    // Installed again for each test, so the null services that OneSaveByteForByte installs do not
    // carry over to the next test of this fixture.
    navtest::InstallRecordingServices();
    // Map indexes in a route are checked against the catalogue, and a save takes the map name from
    // it, so the entries must exist before either runs.
    navtest::NameCatalogue(n_.engine()->catalog);
  }
  NavContext* nav() { return n_.nav(); }
  std::string SettingsPath() { return n_.Host("SysPara.prm"); }
  std::string MarkerPath() { return n_.Host("RecentTest"); }
  void Write(const std::string& bytes) { test::WriteHostFile(SettingsPath(), bytes); }
  // Loads, then deletes the marker the load made (so the next load reads).
  int32_t Load(char* name = nullptr) {
    // Stands in when the caller does not want the name, so Settings_Load has a buffer of full size
    // to write to.
    char own[kSettingsNameBytes];
    const int32_t r = Settings_Load(nav(), 1, name ? name : own);
    std::filesystem::remove(MarkerPath());
    return r;
  }

  navtest::Navigator n_;
};

// A file with a two-leg route, as a saved one would be.
SettingsFile TwoLegs() {
  // The view values and the route type differ from the defaults (121, 31, 1, 1 and type 2), so a
  // restored field cannot be mistaken for one left at its default.
  SettingsFile f;
  f.mapName = "Region A";
  f.centreLon = 1.52f;
  f.centreLat = 42.5f;
  f.widthDegrees = 0.05f;
  f.heightDegrees = 0.03f;
  f.routeType = 1;
  f.panelUser = 1;
  f.panelAutomatic = 1;
  f.legCount = 2;
  // Each entry is map index, longitude, latitude. Two legs need three points: start, one between,
  // destination.
  f.points = {{1, 1.50f, 42.50f}, {2, 1.55f, 42.52f}, {2, 1.60f, 42.55f}};
  return f;
}

TEST_F(Settings, AWholeFileRestoresTheViewTheFlagsAndTheRouteAsOneLeg) {
  Write(tools::Settings_WriteFile(TwoLegs()));
  char name[kSettingsNameBytes];
  ASSERT_EQ(Load(name), 1);
  EXPECT_STREQ(name, "Region A");
  const NavViewState* v = nav()->view;
  EXPECT_EQ(v->centreLon, 1.52f);
  EXPECT_EQ(v->centreLat, 42.5f);
  EXPECT_EQ(v->visibleWidthDeg, 0.05f);
  EXPECT_EQ(v->visibleHeight, 0.03f);
  const RouteRecord* r = nav()->route;
  EXPECT_EQ(r->routeType, 1);
  EXPECT_EQ(nav()->guidePanel->userWanted, 1);
  EXPECT_EQ(nav()->guidePanel->automatic, 1);
  // Three route points come back as one leg from the start to the destination.
  EXPECT_EQ(r->legCount, 1);
  EXPECT_EQ(r->startMapIndex, 1);
  EXPECT_EQ(r->routePoints[0].lon, 1.50f);
  // The middle point at 1.55 is dropped, and the file's third point moves up to route point 1.
  EXPECT_EQ(r->routePoints[1].lon, 1.60f);
  EXPECT_EQ(r->routePoints[1].lat, 42.55f);
  EXPECT_EQ(r->legMapIndex[1], 2);
  EXPECT_EQ(r->planDestMapIndex, 2);
}

TEST_F(Settings, AFileCutShortKeepsTheDefaultsOfEveryFieldItDoesNotHoldWhole) {
  const std::string whole = tools::Settings_WriteFile(TwoLegs());
  // size is the number of bytes kept. The name takes bytes 0-11, longitude 12-15, latitude 16-19,
  // width 20-23, route type 56-59, the user's panel flag 60-63, leg count 76-79, three points of
  // 12 bytes 80-115 and the zoom switch 116-119. A field counts only when its last byte is there:
  // 15 bytes lose the longitude, 16 keep it.
  struct Cut {
    size_t size;
    bool name;
    float lon, lat, width;
    int32_t routeType, panelUser, legs;
  } cuts[] = {
      {0, false, 121.0f, 31.0f, 1.0f, 2, 0, 0},
      {11, false, 121.0f, 31.0f, 1.0f, 2, 0, 0},  // the name is not whole
      {12, true, 121.0f, 31.0f, 1.0f, 2, 0, 0},   // only the name
      {15, true, 121.0f, 31.0f, 1.0f, 2, 0, 0},   // three bytes of the longitude
      {16, true, 1.52f, 31.0f, 1.0f, 2, 0, 0},
      {23, true, 1.52f, 42.5f, 1.0f, 2, 0, 0},
      {59, true, 1.52f, 42.5f, 0.05f, 2, 0, 0},   // the route type cut
      {60, true, 1.52f, 42.5f, 0.05f, 1, 0, 0},
      {64, true, 1.52f, 42.5f, 0.05f, 1, 1, 0},
      {79, true, 1.52f, 42.5f, 0.05f, 1, 1, 0},   // the leg count cut
      {80, true, 1.52f, 42.5f, 0.05f, 1, 1, 0},   // legs but no route points: no route
      {115, true, 1.52f, 42.5f, 0.05f, 1, 1, 0},  // the destination cut: no route
      {116, true, 1.52f, 42.5f, 0.05f, 1, 1, 1},  // without the zoom switch
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.size);
    // The navigator is shared by all the cuts, so a flag restored by one case is put back before
    // the next.
    nav()->guidePanel->userWanted = 0;
    // No case expects 9, so a load that left the leg count alone would show up even where the
    // route is dropped.
    nav()->route->legCount = 9;
    Write(whole.substr(0, c.size));
    char name[kSettingsNameBytes];
    // Even a file of 0 bytes counts as read: the load returns 1 and the fields keep their
    // defaults.
    ASSERT_EQ(Load(name), 1);
    EXPECT_STREQ(name, c.name ? "Region A" : "");
    EXPECT_EQ(nav()->view->centreLon, c.lon);
    EXPECT_EQ(nav()->view->centreLat, c.lat);
    EXPECT_EQ(nav()->view->visibleWidthDeg, c.width);
    EXPECT_EQ(nav()->route->routeType, c.routeType);
    EXPECT_EQ(nav()->guidePanel->userWanted, c.panelUser);
    EXPECT_EQ(nav()->route->legCount, c.legs);
  }
}

TEST_F(Settings, BadValuesFallBackOneByOneAndBadRouteDataDropsOnlyTheRoute) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // change spoils one part of a good file, and the other columns show that the rest still loads.
  // The limits themselves are refused, such as longitude 180 or latitude -90. A bad middle point
  // drops the route too, although a good one is not kept after loading.
  struct Case {
    const char* what;
    void (*change)(SettingsFile*);
    float lon, lat, width, height;
    int32_t routeType, legs;
  } cases[] = {
      {"a whole file", [](SettingsFile*) {}, 1.52f, 42.5f, 0.05f, 0.03f, 1, 1},
      {"longitude 180", [](SettingsFile* f) { f->centreLon = 180.0f; }, 121.0f, 42.5f, 0.05f, 0.03f, 1, 1},
      {"latitude -90", [](SettingsFile* f) { f->centreLat = -90.0f; }, 1.52f, 31.0f, 0.05f, 0.03f, 1, 1},
      {"a width below 0.00001",
       [](SettingsFile* f) { f->widthDegrees = 0.000009f; }, 1.52f, 42.5f, 1.0f, 0.03f, 1, 1},
      {"a width of 360", [](SettingsFile* f) { f->widthDegrees = 360.0f; }, 1.52f, 42.5f, 1.0f, 0.03f, 1, 1},
      {"a height of 180", [](SettingsFile* f) { f->heightDegrees = 180.0f; }, 1.52f, 42.5f, 0.05f, 1.0f, 1, 1},
      {"route type 0", [](SettingsFile* f) { f->routeType = 0; }, 1.52f, 42.5f, 0.05f, 0.03f, 2, 1},
      {"route type 6", [](SettingsFile* f) { f->routeType = 6; }, 1.52f, 42.5f, 0.05f, 0.03f, 2, 1},
      {"leg count 6",
       [](SettingsFile* f) {
         f->legCount = 6;
         // Six legs need seven points, so the file agrees with its own count and only the count is
         // out of range.
         f->points.resize(7, SettingsRoutePoint{1, 1.5f, 42.5f});
       },
       1.52f, 42.5f, 0.05f, 0.03f, 1, 0},
      {"leg count -1", [](SettingsFile* f) { f->legCount = -1; }, 1.52f, 42.5f, 0.05f, 0.03f, 1, 0},
      {"a route point at latitude 90",
       [](SettingsFile* f) { f->points[1].lat = 90.0f; }, 1.52f, 42.5f, 0.05f, 0.03f, 1, 0},
      {"a route point at longitude -180",
       [](SettingsFile* f) { f->points[2].lon = -180.0f; }, 1.52f, 42.5f, 0.05f, 0.03f, 1, 0},
      {"a negative map index", [](SettingsFile* f) { f->points[0].mapIndex = -1; }, 1.52f, 42.5f, 0.05f, 0.03f, 1, 0},
      {"a map index past the catalogue",
       [](SettingsFile* f) { f->points[2].mapIndex = 3; }, 1.52f, 42.5f, 0.05f, 0.03f, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsFile f = TwoLegs();
    c.change(&f);
    Write(tools::Settings_WriteFile(f));
    ASSERT_EQ(Load(), 1);
    EXPECT_EQ(nav()->view->centreLon, c.lon);
    EXPECT_EQ(nav()->view->centreLat, c.lat);
    EXPECT_EQ(nav()->view->visibleWidthDeg, c.width);
    EXPECT_EQ(nav()->view->visibleHeight, c.height);
    EXPECT_EQ(nav()->route->routeType, c.routeType);
    EXPECT_EQ(nav()->route->legCount, c.legs);
  }
  SettingsFile f = TwoLegs();
  // Comparisons such as < and >= are false for a NaN, so a check that only asks whether a value is
  // too large or too small would let it through.
  f.centreLon = nan;
  f.points[1].lon = nan;
  Write(tools::Settings_WriteFile(f));
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(nav()->view->centreLon, 121.0f) << "not a number";
  EXPECT_EQ(nav()->route->legCount, 0);
}

TEST_F(Settings, AMapNameWithoutItsZeroIsEndedAtItsTwelfthByte) {
  SettingsFile f = TwoLegs();
  f.mapName = "ABCDEFGHIJKL";  // twelve characters, no zero
  Write(tools::Settings_WriteFile(f));
  // Four bytes longer than the load may fill; the 'x' at index 12 shows whether it wrote beyond
  // its twelve. The zero goes to index 11, which costs the name its "L".
  char name[kSettingsNameBytes + 4];
  std::memset(name, 'x', sizeof name);
  ASSERT_EQ(Load(name), 1);
  EXPECT_STREQ(name, "ABCDEFGHIJK");
  EXPECT_EQ(name[kSettingsNameBytes], 'x') << "nothing written past the twelve bytes";
}

TEST_F(Settings, AFileLongerThanTheLargestSettingsIsReadOnlyThatFar) {
  std::string bytes = tools::Settings_WriteFile(TwoLegs());
  // The 120 bytes of real settings stay in front and only filler follows, so the fields must load
  // as from the plain file.
  bytes.resize(1 << 20, '\x7f');
  Write(bytes);
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(nav()->route->legCount, 1);
  EXPECT_EQ(nav()->view->centreLon, 1.52f);
}

TEST_F(Settings, AStartMarkerLeftFromTheLastStartDeletesTheSettings) {
  Write(tools::Settings_WriteFile(TwoLegs()));
  // An empty file is enough: it is the marker's presence that counts, not its content.
  test::WriteHostFile(MarkerPath(), "");
  // Neither the default 2 nor the file's 1, so finding 2 afterwards shows that the defaults were
  // set even though the load returned 0.
  nav()->route->routeType = 5;
  char name[kSettingsNameBytes];
  // Called directly, because the fixture's Load() removes the marker afterwards and this test
  // checks it.
  EXPECT_EQ(Settings_Load(nav(), 1, name), 0);
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
  EXPECT_STREQ(name, "");
  EXPECT_EQ(nav()->route->routeType, 2) << "the defaults stay";
  EXPECT_EQ(nav()->view->centreLon, 121.0f);

  std::filesystem::remove(MarkerPath());
  EXPECT_EQ(Settings_Load(nav(), 1, name), 0) << "no file";
  EXPECT_FALSE(std::filesystem::exists(MarkerPath())) << "and no marker made";
  Write(tools::Settings_WriteFile(TwoLegs()));
  EXPECT_EQ(Settings_Load(nav(), 1, name), 1);
  EXPECT_EQ(test::ReadHostFile(MarkerPath()), std::string(32, '\0')) << "a read makes the marker";
}

// The state TwoLegs() describes, set in the navigator's records.
void SetTwoLegs(NavContext* nav) {
  // Entry 1 is the one named "Region A". These values must stay in step with TwoLegs(), or the
  // byte comparisons of the save tests fail.
  nav->engine->catalog->currentIndex = 1;
  NavViewState* v = nav->view;
  v->centreLon = 1.52f;
  v->centreLat = 42.5f;
  v->visibleWidthDeg = 0.05f;
  v->visibleHeight = 0.03f;
  RouteRecord* r = nav->route;
  r->routeType = 1;
  nav->guidePanel->userWanted = 1;
  nav->guidePanel->automatic = 1;
  r->legCount = 2;
  // The map indexes of the three saved points come from three places: the start from
  // startMapIndex, the middle point from legMapIndex[1] and the destination from planDestMapIndex.
  r->startMapIndex = 1;
  r->legMapIndex[1] = 2;
  r->planDestMapIndex = 2;
  r->routePoints[0] = {1.50f, 42.50f};
  r->routePoints[1] = {1.55f, 42.52f};
  r->routePoints[2] = {1.60f, 42.55f};
}

TEST_F(Settings, ASaveWritesWhatTheWriterOfTheFormatWritesAndClearsTheZoomSwitch) {
  SetTwoLegs(nav());
  nav()->settings->autoZoom = 1;
  ASSERT_EQ(Settings_Save(nav(), 1), 1);
  SettingsFile want = TwoLegs();
  want.volumeLeft = 60;  // from the volume module
  want.volumeRight = 70;
  want.autoZoom = 1;
  EXPECT_EQ(test::ReadHostFile(SettingsPath()), tools::Settings_WriteFile(want));
  // The switch is cleared only after it is written: the first file holds 1 and the record 0.
  // Clearing it before the write would lose the 1.
  EXPECT_EQ(nav()->settings->autoZoom, 0);
  ASSERT_EQ(Settings_Save(nav(), 1), 1);
  want.autoZoom = 0;
  EXPECT_EQ(test::ReadHostFile(SettingsPath()), tools::Settings_WriteFile(want))
      << "the second save writes the switch cleared";
  EXPECT_FALSE(std::filesystem::exists(SettingsPath() + ".tmp"));
}

// The golden bytes: the floats as Python's struct.pack("<f") gives them.
TEST_F(Settings, OneSaveByteForByte) {
  SetTwoLegs(nav());
  nav()->view->rotationBase = 0.5f;
  NavServices_Install(nullptr);  // no volume module: -1, -1
  ASSERT_EQ(Settings_Save(nav(), 1), 1);
  const std::string bytes = test::ReadHostFile(SettingsPath());
  std::string hex;
  // The bytes must be unsigned: as a negative char, a value such as 0xc2 would make b >> 4 a
  // negative index into kDigits.
  for (unsigned char b : bytes) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  // These bytes do not come from tools::Settings_WriteFile, so they also catch an error that the
  // save and that writer share. Numbers are stored low byte first: 0.5 is 0x3f000000 and appears
  // as "0000003f".
  EXPECT_EQ(hex,
            "526567696f6e204100000000"  // "Region A"
            "5c8fc23f" "00002a42"      // 1.52, 42.5
            "cdcc4c3d" "8fc2f53c"      // 0.05, 0.03
            "0000000000000000000000000000000000000000"
            "0000003f" "01000000"      // rotation base 0.5, heading up
            "01000000" "01000000" "01000000"  // route type, panel user, automatic
            "ffffffff" "ffffffff"      // volume unknown
            "02000000"                 // two legs
            "01000000" "0000c03f" "00002a42"  // 1, 1.5, 42.5
            "02000000" "6666c63f" "7b142a42"  // 2, 1.55, 42.52
            "02000000" "cdcccc3f" "33332a42"  // 2, 1.6, 42.55
            "00000000");               // automatic zoom
}

TEST_F(Settings, SavingWithoutACurrentMapWritesAnEmptyName) {
  SetTwoLegs(nav());
  nav()->engine->catalog->currentIndex = -1;
  ASSERT_EQ(Settings_Save(nav(), 1), 1);
  EXPECT_EQ(test::ReadHostFile(SettingsPath()).substr(0, 12), std::string(12, '\0'));
  nav()->engine->catalog->currentIndex = 1;
  nav()->route->legCount = 0;
  ASSERT_EQ(Settings_Save(nav(), 1), 1);
  // 80 bytes up to and including the leg count, plus 4 for the zoom switch. With no legs not even
  // the start point is written, so the number of points is legs + 1 only when there are legs.
  EXPECT_EQ(test::ReadHostFile(SettingsPath()).size(), 84u) << "no route points";
}

TEST_F(Settings, ARouteOfSixLegsIsSavedWithoutWritingPastTheLegMapIndexes) {
  SetTwoLegs(nav());
  RouteRecord* r = nav()->route;
  r->legCount = 6;
  // Fills all seven points, since six legs use every one; the distinct longitudes make an
  // overwritten point visible.
  for (int i = 0; i < kRoutePoints; ++i) r->routePoints[i] = {1.0f + i, 40.0f};
  r->planDestMapIndex = 2;
  ASSERT_EQ(Settings_Save(nav(), 1), 1);
  EXPECT_EQ(r->routePoints[0].lon, 1.0f) << "the destination has no leg map index of its own";
  const std::string bytes = test::ReadHostFile(SettingsPath());
  // 80 bytes, seven points of 12 bytes and the 4-byte zoom switch make 168, the largest file a
  // save makes.
  ASSERT_EQ(bytes.size(), static_cast<size_t>(kSettingsMaxBytes));
  // The destination is point 6, so its record starts at 80 + 72 = 152 with the map index. The
  // explicit length 4 keeps the zero bytes, which would otherwise end the string after \x02.
  EXPECT_EQ(bytes.substr(80 + 12 * 6, 4), std::string("\x02\0\0\0", 4)) << "its map index";
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(nav()->route->legCount, 0) << "six legs are more than a saved route holds";
}

TEST_F(Settings, AFailedSaveKeepsTheOldSettingsWhole) {
  Write(tools::Settings_WriteFile(TwoLegs()));
  std::filesystem::create_directory(SettingsPath() + ".tmp");  // no temporary file can be made
  SetTwoLegs(nav());
  // Unlike the 1.52 in the old file, so a save that reached the settings file would change its
  // bytes.
  nav()->view->centreLon = 7.0f;
  EXPECT_EQ(Settings_Save(nav(), 1), 0);
  EXPECT_EQ(test::ReadHostFile(SettingsPath()), tools::Settings_WriteFile(TwoLegs()));
  std::filesystem::remove(SettingsPath() + ".tmp");
}

TEST_F(Settings, TheFolderIsTheStartMarkerFolderOrWindowsAndAlwaysFitsItsPath) {
  std::filesystem::create_directory(n_.Host("Windows"));
  SetTwoLegs(nav());
  // With 0 as the second argument the file goes to the Windows folder; with 1 it goes to the start
  // marker folder.
  ASSERT_EQ(Settings_Save(nav(), 0), 1);
  EXPECT_TRUE(std::filesystem::exists(n_.Host("Windows/SysPara.prm")));
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));

  // A folder text that fills its 64 bytes, without its zero (and without a
  // separator, so the name follows its last letter).
  MapCatalog* c = nav()->engine->catalog;
  // One backslash and 63 letters fill the field with no room for a zero, so the length must be
  // limited to 64 when the path is built; reading on to a zero would run past the field.
  c->startMarkerDir[0] = '\\';
  std::memset(c->startMarkerDir + 1, 'a', sizeof c->startMarkerDir - 1);
  EXPECT_EQ(Settings_Save(nav(), 1), 1) << "the 64 bytes are the folder";
  EXPECT_TRUE(std::filesystem::exists(n_.Host(std::string(63, 'a') + "SysPara.prm")));
  std::memset(c->startMarkerDir, 0, sizeof c->startMarkerDir);
  EXPECT_EQ(Settings_Save(nav(), 1), 0) << "no folder set: nothing written";
  EXPECT_EQ(Settings_Load(nav(), 1, nullptr), 0);
}

}  // namespace
