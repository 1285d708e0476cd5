// roavel_nav run as a person runs it, on an install folder of the demo
// city: headless with a script that zooms, drags across the border between
// the two region maps and saves screenshots; and in a desktop window under a
// virtual X display, where a screenshot of the display shows what the
// in-memory screen holds.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "host/nav_host.h"
#include "kit/le_bytes.h"
#include "platform/platform.h"
#include "tests/support/pty_pair.h"
#include "tests/support/spoken_wave.h"
#include "tests/support/test_support.h"
#include "tools/lib/install_writer.h"
#include "tools/lib/keyboard_layouts.h"
#include "tools/lib/pinyin_writer.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/route_list_skin_maker.h"
#include "tools/lib/satview_skin_maker.h"
#include "tools/lib/settings_writer.h"
#include "tools/lib/skin_maker.h"
#include "tools/lib/splash_skin.h"
#include "tools/lib/text_codes.h"
#include "tools/mapmake/demo_city.h"

namespace {

namespace fs = std::filesystem;

std::string BinFolder() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return fs::path(std::string(path, n > 0 ? static_cast<size_t>(n) : 0)).parent_path().string();
}

struct NavRun {
  int status = -1;
  std::string out;
};

NavRun Nav(const std::string& arguments, const std::string& environment = "") {
  NavRun r;
  // Each run's shared-memory names (the input method's state block among
  // them) apart from those of the runs other test programs make side by side.
  static int runs = 0;
  const std::string space = "ROAVEL_OBJECT_NAMESPACE=nav" + std::to_string(::getpid()) + "." + std::to_string(++runs) + ". ";
  // A navigator that does not end fails its test within minutes.
  const std::string command = space + "ASAN_OPTIONS=detect_leaks=0 " + environment + "timeout -k 20 300 '" + BinFolder() +
                              "/roavel_nav' " + arguments + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) r.out.append(buffer, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// An install folder of the demo city in a scratch folder, with the device
// root beside it: as roavel_democity --install writes it, or without the
// panel's skin.
struct Install {
  test::DeviceRoot scratch;
  std::string folder = scratch.Host("nav");
  explicit Install(bool skin = true) {
    fs::create_directories(folder + "/map");
    fs::create_symlink(ROAVEL_DEMO_PACKAGE, folder + "/map/ROAVEL_MAP_A_2.PKG");
    fs::create_symlink(fs::path(ROAVEL_DEMO_PACKAGE).parent_path() / "MapList.Dat",
                       folder + "/map/MapList.Dat");
    // The skins and the map font go to the language folder of code page
    // 936, region 86001, as roavel_democity --install puts them.
    fs::create_directories(folder + "/cn");
    fs::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder + "/cn/map.ft");
    fs::create_symlink("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", folder + "/cn/map.fta");
    if (skin) {
      fs::create_symlink(ROAVEL_PANEL_SKIN, folder + "/cn/ROAVEL_OPRT_A.PKG");
      fs::create_symlink(ROAVEL_DIALOG_SKIN, folder + "/cn/ROAVEL_MSG_A.PKG");
    }
    tools::WriteHostConfig(folder, tools::kHostProgram, {{"CodePage", {"936", "86001"}}}, {});
  }
  std::string Script(const std::string& text) const {
    const std::string path = scratch.Host("script.txt");
    test::WriteHostFile(path, text);
    return path;
  }
  std::string Shots() const { return scratch.Host("shots"); }
  // roavel_nav headless with a script, its shots in Shots().
  NavRun Play(const std::string& script, const std::string& environment = "") const {
    return Nav("--script '" + Script(script) + "' --shots '" + Shots() + "' '" + folder + "'", environment);
  }
};

// An RGB picture read with libpng.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool Read(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
  }
  // The dialogs' edit field is near white; the map's bars are dark.
  bool Light(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return p[0] > 220 && p[1] > 220 && p[2] > 220;
  }
  // Some light pixel inside a rectangle: a text drawn on a dark ground.
  bool LightIn(int left, int top, int right, int bottom) const {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (Light(x, y)) return true;
    return false;
  }
  bool SameIn(const Picture& other, int left, int top, int right, int bottom) const {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (At(x, y) != other.At(x, y)) return false;
    return true;
  }
  // RGB565 of a pixel, the screen's depth.
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3;
  }
};

const char kDemoScript[] =
    "wait 500\n"
    "shot west\n"
    "key PLUS\nwait 800\nkey PLUS\nwait 800\nkey PLUS\nwait 800\n"
    "drag 700 240 100 240 1000\nwait 500\n"
    "drag 700 240 100 240 1000\nwait 500\n"
    "drag 700 240 100 240 1000\nwait 1500\n"
    "shot east\n"
    "quit\n";

TEST(RoavelNav, AScriptDragsTheCityAcrossItsBorderAndSavesScreenshots) {
  Install install;
  const std::string shots = install.Shots();
  const NavRun r = install.Play(kDemoScript);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("first frame "), std::string::npos) << r.out;
  const size_t west = r.out.find("region map 00000002 西城区");
  const size_t east = r.out.find("region map 00000003 东城区");
  EXPECT_NE(west, std::string::npos) << r.out;
  EXPECT_NE(east, std::string::npos) << r.out;
  EXPECT_LT(west, east);
  EXPECT_NE(r.out.find("frames painted "), std::string::npos);
  Picture a, b;
  ASSERT_TRUE(a.Read(shots + "/west.png"));
  ASSERT_TRUE(b.Read(shots + "/east.png"));
  EXPECT_EQ((std::tuple{a.width, a.height}), (std::tuple{800, 480}));
  EXPECT_NE(a.rgb, b.rgb);
  // The navigator saved its state in the install folder as it ended.
  EXPECT_TRUE(fs::exists(install.folder + "/SysPara.prm"));
}

// scripts/select_map.nav: the select-map dialog opened from the panel,
// typed into, paged and chosen from; the navigator ends with it open.
TEST(RoavelNav, AScriptOpensADialogFromThePanelTypesPagesChoosesAndEndsWithItOpen) {
  Install install;
  const std::string shots = install.Shots();
  const NavRun r = install.Play(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/select_map.nav"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("shots 6"), std::string::npos) << r.out;
  Picture start, open, typed, page2, chosen, again;
  for (auto [picture, name] : {std::pair{&start, "start"}, {&open, "open"}, {&typed, "typed"},
                               {&page2, "page2"}, {&chosen, "chosen"}, {&again, "again"}})
    ASSERT_TRUE(picture->Read(shots + "/" + name + ".png")) << name << "\n" << r.out;
  // The edit field lies where the map shows its dark bar.
  EXPECT_FALSE(start.Light(270, 40));
  for (const Picture* dialog : {&open, &typed, &page2, &again}) EXPECT_TRUE(dialog->Light(270, 40));
  EXPECT_FALSE(chosen.Light(270, 40));
  // The result count above the page buttons ("5 / 12") is written.
  EXPECT_TRUE(page2.LightIn(590, 45, 690, 70));
  // Typing narrows the list, the page button turns it, the choice moves the map.
  EXPECT_TRUE(open.rgb != typed.rgb);
  EXPECT_TRUE(typed.rgb != page2.rgb);
  EXPECT_TRUE(start.rgb != chosen.rgb);
  // Opened again: the same list from its start, and the chosen place as
  // the current one in the label above the count.
  EXPECT_TRUE(open.SameIn(again, 0, 80, 480, 360));
  EXPECT_FALSE(open.SameIn(again, 590, 15, 690, 40));
}

// scripts/long_row.nav: the chain restaurant's two branches found on the
// whole map, then only the one in the district chosen in the select-map
// dialog, its row wider than its cell scrolling while it is selected.
TEST(RoavelNav, AChosenDistrictListsItsOwnBranchAndItsLongRowScrolls) {
  Install install;
  const std::string shots = install.Shots();
  const NavRun r = install.Play(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/long_row.nav"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("shots 3"), std::string::npos) << r.out;
  Picture both, branch, later;
  for (auto [picture, name] : {std::pair{&both, "1-both-branches"}, {&branch, "2-district-branch"},
                               {&later, "3-district-branch-later"}})
    ASSERT_TRUE(picture->Read(shots + "/" + name + ".png")) << name << "\n" << r.out;
  // The second row holds the other branch (light text on its dark face)
  // until the district is chosen.
  EXPECT_TRUE(both.LightIn(22, 160, 360, 210));
  EXPECT_FALSE(branch.LightIn(22, 160, 360, 210));
  // The chosen district is the label above the count.
  EXPECT_FALSE(both.SameIn(branch, 590, 15, 690, 40));
  // A moment later only the selected row's text has moved.
  EXPECT_FALSE(branch.SameIn(later, 22, 86, 470, 138));
  EXPECT_TRUE(branch.SameIn(later, 0, 150, 800, 480));
  EXPECT_TRUE(branch.SameIn(later, 480, 0, 800, 480));
}

// scripts/drive_panel.nav: a route set from the panel at the map cursor,
// planned and shown, simulated, held and stopped from the panel while it
// runs, then the map turned north up and back, 2D to 3D and day to night;
// each command leaves its line in the user's copy of the settings.
TEST(RoavelNav, AScriptPlansSimulatesAndStopsADriveAndSwitchesTheMapModes) {
  Install install;
  const std::string shots = install.Shots();
  const NavRun r = install.Play(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/drive_panel.nav"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("shots 12"), std::string::npos) << r.out;
  Picture start, route, simulating, later, held, stopped, north, heading, threeD;
  for (auto [picture, name] :
       {std::pair{&start, "1-start"}, {&route, "3-route"}, {&simulating, "4-simulating"},
        {&later, "5-still-simulating"}, {&held, "6-held-menu"}, {&stopped, "7-stopped"},
        {&north, "9-north-up"}, {&heading, "10-heading-up"}, {&threeD, "11-3d"}})
    ASSERT_TRUE(picture->Read(shots + "/" + name + ".png")) << name << "\n" << r.out;
  // The route is drawn; the simulated car moves; the held drive shows the
  // menu; stopped, the map page is back; each mode changes the picture.
  EXPECT_NE(start.rgb, route.rgb);
  EXPECT_NE(simulating.rgb, later.rgb);
  EXPECT_NE(held.rgb, stopped.rgb);
  EXPECT_NE(north.rgb, heading.rgb);
  EXPECT_NE(heading.rgb, threeD.rgb);
  const std::string settings = test::ReadHostFile(install.folder + "/cn/RoavelOprt_Cfg.Cfg");
  for (const char* line : {"DSTNAME,", "MapRotate,1,,,", "Show3D,1,,,", "DayNight,1,,,"})
    EXPECT_NE(settings.find(line), std::string::npos) << line << "\n" << settings;
}

// scripts/glance.nav: the map page's clock, and the volume tile of the
// settings page popping up the value window over the map until its ticks
// run out.
TEST(RoavelNav, AVolumePressPopsUpTheValueWindowOverTheMap) {
  Install install;
  const std::string shots = install.Shots();
  const NavRun r = install.Play(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/glance.nav"));
  EXPECT_EQ(r.status, 0) << r.out;
  Picture map, volume, closed;
  for (auto [picture, name] :
       {std::pair{&map, "1-map"}, {&volume, "3-map-with-volume"}, {&closed, "4-closed"}})
    ASSERT_TRUE(picture->Read(shots + "/" + name + ".png")) << name << "\n" << r.out;
  // The clock's digits, light on its dark button left of the north pointer.
  EXPECT_TRUE(map.LightIn(620, 20, 720, 52));
  // The window lies in the screen's middle, over the map's centre.
  EXPECT_FALSE(map.SameIn(volume, 230, 190, 570, 290));
  EXPECT_TRUE(map.SameIn(closed, 230, 190, 570, 290));
}

// The road search opened while the volume's value window still shows: the
// dialog's own message loop paints the window once and the navigator goes
// on (menu, settings, volume, Escape to the map, menu, search, road; 300 ms
// apart).
TEST(RoavelNav, TheRoadSearchOpensWhileTheVolumesValueWindowStillShows) {
  Install install;
  const std::string shots = install.Shots();
  const NavRun r = install.Play(
      "wait 1500\n"
      "key F1\nwait 300\n"
      "tap 140 345\nwait 300\n"
      "tap 400 150\nwait 300\n"
      "key ESCAPE\nwait 300\n"
      "key F1\nwait 300\n"
      "tap 141 150\nwait 300\n"
      "tap 141 117\nwait 1500\n"
      "shot road-open\n"
      "quit\n");
  EXPECT_EQ(r.status, 0) << r.out;
  Picture road;
  ASSERT_TRUE(road.Read(shots + "/road-open.png")) << r.out;
  // The dialog's edit field is light where the map shows its dark bar.
  EXPECT_TRUE(road.Light(270, 40)) << r.out;
}

// Quitting while the volume's value window shows frees every library's
// handle: the leak checker finds nothing left at the end.
TEST(RoavelNav, QuittingWhileTheValueWindowShowsLeavesNothingAllocated) {
  Install install;
  const NavRun r = install.Play(
      "wait 1500\n"
      "key F1\nwait 300\n"
      "tap 140 345\nwait 300\n"
      "tap 400 150\nwait 300\n"
      "quit\n",
      "ASAN_OPTIONS=detect_leaks=1 ");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("LeakSanitizer"), std::string::npos) << r.out;
}

// scripts/glance_drive.nav: a drive planned from the panel and simulated,
// in 2D and then in 3D. The simulated car's frames keep the map page's
// indicators: the next turn's tile beside its gauge, the speed and the
// distance and time to go in their dark bars; in 3D the sky stands over the
// map's top rows.
TEST(RoavelNav, ADrivesGlanceIndicatorsStayOverTheMovingMapIn2DAnd3D) {
  Install install;
  const std::string shots = install.Shots();
  const NavRun r = install.Play(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/glance_drive.nav"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("shots 6"), std::string::npos) << r.out;
  Picture route, driving, on, threeD, threeDOn;
  for (auto [picture, name] : {std::pair{&route, "1-route"}, {&driving, "2-driving"}, {&on, "3-driving-on"},
                               {&threeD, "5-driving-3d"}, {&threeDOn, "6-driving-3d-on"}})
    ASSERT_TRUE(picture->Read(shots + "/" + name + ".png")) << name << "\n" << r.out;
  // The share of a rectangle's pixels that a test holds.
  auto share = [](const Picture& p, int left, int top, int right, int bottom, auto test) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
        n += test(c[0], c[1], c[2]) ? 1 : 0;
      }
    return static_cast<double>(n) / ((right - left) * (bottom - top));
  };
  auto tileBlue = [](int red, int, int blue) { return blue > red + 40; };
  auto bluish = [](int red, int, int blue) { return blue > red; };
  auto dark = [](int red, int green, int blue) { return red + green + blue < 3 * 80; };
  for (const Picture* frame : {&driving, &on, &threeD, &threeDOn}) {
    // The next turn's tile under the GPS bar, a white arrow on blue.
    EXPECT_GT(share(*frame, 12, 80, 108, 170, tileBlue), 0.5);
    EXPECT_TRUE(frame->LightIn(30, 80, 90, 150));
    // The speed, and the distance and time to go, light on their dark bars.
    EXPECT_GT(share(*frame, 588, 420, 680, 466, dark), 0.5);
    EXPECT_TRUE(frame->LightIn(588, 420, 680, 466));
    EXPECT_TRUE(frame->LightIn(696, 420, 790, 466));
    EXPECT_TRUE(frame->LightIn(12, 356, 76, 404));
  }
  // The car drives on under them.
  EXPECT_FALSE(driving.SameIn(on, 150, 120, 700, 400));
  EXPECT_FALSE(threeD.SameIn(threeDOn, 150, 200, 700, 400));
  // In 2D the map reaches the top; in 3D the sky and skyline cover it.
  EXPECT_LT(share(driving, 150, 70, 700, 110, bluish), 0.2);
  EXPECT_GT(share(threeD, 150, 70, 700, 110, bluish), 0.6);
}

// A pixel as light as the dialogs' edit field.
bool LightPixel(uint8_t r, uint8_t g, uint8_t b) { return r > 220 && g > 220 && b > 220; }

// The share of a rectangle's pixels that a test holds.
template <typename Test>
double ShareIn(const Picture& p, int left, int top, int right, int bottom, Test test) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      n += test(c[0], c[1], c[2]) ? 1 : 0;
    }
  return static_cast<double>(n) / ((right - left) * (bottom - top));
}

// The pixels of a label drawn over the car (the no-signal mark "xx"): light
// pixels with the car arrow's pure blue close on their left and on their
// right. The arrow itself is blue to its dark rim, the map around it is
// light but not between blue, so a car without a label has none.
int LabelOverTheCar(const Picture& p) {
  auto at = [&](int x, int y) { return &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3]; };
  auto car = [&](int x, int y) {
    const uint8_t* c = at(x, y);
    return c[2] > 180 && c[0] < 60 && c[1] < 60;
  };
  auto carWithin = [&](int x, int y, int step) {
    for (int d = 1; d <= 3; ++d)
      if (car(x + step * d, y)) return true;
    return false;
  };
  int n = 0;
  for (int y = 300; y < 430; ++y)
    for (int x = 330; x < 470; ++x) {
      const uint8_t* c = at(x, y);
      n += c[0] > 150 && c[1] > 150 && carWithin(x, y, -1) && carWithin(x, y, 1);
    }
  return n;
}

// scripts/arrival_drive.nav: a simulated drive to the destination. Nearing
// it the next-turn tile shows the arrival (the skin's "UpRoad1": a straight
// arrow ending in the destination's white flag on a red disc), not a ramp's
// grey road; the simulated car carries no no-signal
// mark; at the destination the route page the drive was started from comes
// back, and over the map the tile still shows the arrival. The car moves on
// in every shot until it arrives.
TEST(RoavelNav, ASimulatedDriveArrivesUnderTheDestinationsFlagWithoutTheNoSignalMark) {
  Install install;
  const std::string shots = install.Shots();
  const NavRun r = install.Play(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/arrival_drive.nav"));
  EXPECT_EQ(r.status, 0) << r.out;
  constexpr int kDriveShots = 28;
  std::vector<Picture> drive(kDriveShots + 1);
  ASSERT_TRUE(drive[0].Read(shots + "/driving.png")) << r.out;
  for (int i = 1; i <= kDriveShots; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/drive-%02d.png", i);
    ASSERT_TRUE(drive[i].Read(shots + name)) << name << "\n" << r.out;
  }
  Picture arrived, atDestination;
  ASSERT_TRUE(arrived.Read(shots + "/arrived.png")) << r.out;
  ASSERT_TRUE(atDestination.Read(shots + "/at-destination.png")) << r.out;
  // The route page's tiles are blue where the map is light.
  auto tileBlue = [](int red, int, int blue) { return blue > red + 40; };
  auto routePage = [&](const Picture& p) { return ShareIn(p, 560, 80, 760, 220, tileBlue) > 0.5; };
  // The tile of the next turn: the arrival's red disc (a tenth of the tile's
  // upper part; no other picture of the tile has red), the ramp's grey road.
  auto red = [](int r, int g, int b) { return r > 170 && g < 90 && b < 90; };
  auto grey = [](int r, int g, int b) {
    return std::abs(r - 150) < 12 && std::abs(g - 156) < 12 && std::abs(b - 166) < 12;
  };
  auto arrival = [&](const Picture& p) {
    return ShareIn(p, 12, 80, 108, 160, red) > 0.06 && ShareIn(p, 12, 80, 108, 160, grey) < 0.01;
  };
  int page = -1;
  for (int i = 0; i <= kDriveShots && page < 0; ++i)
    if (routePage(drive[i])) page = i;
  EXPECT_TRUE(routePage(arrived)) << "the drive has arrived by its last shot";
  if (page < 0) page = kDriveShots + 1;
  ASSERT_GT(page, 1) << "the drive is seen before it arrives";
  EXPECT_TRUE(arrival(drive[page - 1])) << "the last shot before the arrival, drive-" << page - 1;
  for (int i = 0; i < page; ++i) EXPECT_EQ(LabelOverTheCar(drive[i]), 0) << "drive-" << i;
  // The car moves on every second up to the destination: no frame stands
  // still while the destination's prompts are said.
  for (int i = 1; i < page; ++i)
    EXPECT_FALSE(drive[i].SameIn(drive[i - 1], 0, 70, drive[i].width, 400)) << "drive-" << i << " stood still";
  EXPECT_FALSE(routePage(atDestination));
  EXPECT_TRUE(arrival(atDestination));
}

// Drive after drive, the navigator keeps no record of what it said (the
// sound sink's calls and stream, which only a WAV file asked for with
// --voice would need): two simulated drives of scripts/arrival_drive.nav's
// route, counted in a process of its own that runs the host as roavel_nav
// does.
TEST(RoavelNav, SimulatedDrivesOneAfterAnotherKeepNoRecordOfWhatWasSaid) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Install install;
  const std::string route = test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/arrival_drive.nav");
  std::string script = route.substr(0, route.find("shot route"));
  constexpr int kDrives = 2;
  for (int i = 0; i < kDrives; ++i)
    // Menu, Route, Simulate; the drive arrives and the route page comes
    // back; Back and Map.
    script += "key F1\nwait 600\ntap 399 150\nwait 600\ntap 657 150\nwait 60000\n"
              "tap 657 346\nwait 1000\ntap 657 346\nwait 1500\n";
  script += "quit\n";
  host::HostOptions options;
  options.installFolder = install.folder;
  options.programFolder = BinFolder();
  options.scriptPath = install.Script(script);
  options.shotsFolder = install.Shots();
  EXPECT_EXIT(
      {
        Platform_SetObjectNamespace(("drives" + std::to_string(::getpid()) + ".").c_str());
        const int result = host::Host_Run(options);
        const int calls = Platform_SoundCount();
        const DWORD samples = Platform_SoundSamples();
        std::fprintf(stderr, "after %d drives: %d calls and %u samples kept\n", kDrives, calls, samples);
        std::exit(result == 0 && calls == 0 && samples == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "after 2 drives: 0 calls and 0 samples kept");
}

// scripts/drive_menu.nav: the menu during a simulated drive. A tap on the
// map holds the drive and opens the menu; its Map mode tile opens the
// map-mode page (its place switches orange), whose 3D turns the map and
// whose Back leads to the menu again; Map shows the map, where the drive
// goes on; Search opens the search page (Go here orange, Recent blue); Stop
// drive ends the drive on the map.
TEST(RoavelNav, DuringASimulatedDriveTheMenusTilesOpenTheirPagesAndTheDriveGoesOnAfter) {
  Install install;
  const std::string shots = install.Shots();
  const NavRun r = install.Play(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/drive_menu.nav"));
  ASSERT_EQ(r.status, 0) << r.out;
  std::map<std::string, Picture> shot;
  for (const char* name : {"1-driving", "2-menu", "3-map-mode", "4-menu", "5-driving-3d", "6-driving-3d", "7-search",
                           "8-stopped"})
    ASSERT_TRUE(shot[name].Read(shots + "/" + name + ".png")) << name << "\n" << r.out;
  // The shots are kept for a person to look at.
  const std::string kept = std::string(ROAVEL_TEST_OUTPUT_DIR) + "/drive-menu";
  fs::remove_all(kept);
  fs::copy(shots, kept);
  auto orange = [](int red, int green, int blue) { return red > 200 && green > 120 && green < 180 && blue < 80; };
  auto tileBlue = [](int red, int, int blue) { return blue > red + 40; };
  auto light = [](int red, int green, int blue) { return red > 220 && green > 220 && blue > 200; };
  // The middle and right tiles of a nine-tile page's second row.
  auto middleOrange = [&](const Picture& p) { return ShareIn(p, 300, 210, 500, 260, orange) > 0.5; };
  auto rightOrange = [&](const Picture& p) { return ShareIn(p, 560, 210, 760, 260, orange) > 0.5; };
  auto menu = [&](const Picture& p) {
    return ShareIn(p, 560, 80, 760, 220, tileBlue) > 0.5 && !middleOrange(p) && !rightOrange(p);
  };
  auto map = [&](const Picture& p) { return ShareIn(p, 200, 120, 560, 400, light) > 0.2; };
  EXPECT_TRUE(map(shot["1-driving"]));
  EXPECT_TRUE(menu(shot["2-menu"]));
  EXPECT_TRUE(middleOrange(shot["3-map-mode"]) && rightOrange(shot["3-map-mode"])) << "the map-mode page";
  EXPECT_TRUE(menu(shot["4-menu"])) << "Back leads to the menu during the drive";
  EXPECT_TRUE(map(shot["5-driving-3d"]));
  EXPECT_FALSE(shot["5-driving-3d"].SameIn(shot["6-driving-3d"], 0, 70, 800, 400)) << "the drive goes on";
  EXPECT_TRUE(!middleOrange(shot["7-search"]) && rightOrange(shot["7-search"])) << "the search page";
  EXPECT_FALSE(menu(shot["8-stopped"]));
  EXPECT_FALSE(middleOrange(shot["8-stopped"]) || rightOrange(shot["8-stopped"]));
}

// scripts/three_d.nav: the map-mode page's 3D shows the engine's own
// perspective frame (roads that widen towards the driver and lean towards
// the vanishing point, buildings that rise as walls) under the sky; the
// flat map before it is flat. The shots are compared with roavel_render's
// frames of the same place, flat and 3D: the raised buildings' walls (the
// engine draws them bluish, the flat buildings grey) show in the engine's
// 3D frame and the navigator's 3D shot, and in neither flat picture.
constexpr float kViewLon = 112.25f, kViewLat = 30.005f;
constexpr int kViewMetres = 600;

// Pixels of raised buildings' walls in a rectangle.
int64_t WallPixels(const Picture& p, int left, int top, int right, int bottom) {
  int64_t n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      n += c[2] > c[0] + 12 && c[2] > c[1] + 8 && c[0] > 120;
    }
  return n;
}

// The main road of the view (its fill is cream, the day style's main road) on
// one row: its leftmost pixel and its width, 0 when the row has none.
struct RoadRun {
  int left = 0, width = 0;
};
RoadRun YellowRoad(const Picture& p, int y, int left, int right) {
  RoadRun run;
  for (int x = left; x < right; ++x) {
    const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
    if (c[0] > 236 && c[1] > 232 && c[2] + 30 < c[1]) {
      if (run.width == 0) run.left = x;
      ++run.width;
    }
  }
  return run;
}

TEST(RoavelNav, The3DMapIsTheEnginesPerspectiveFrameUnderTheSky) {
  Install install;
  tools::SettingsFile settings;
  settings.mapName = "00000002";
  settings.centreLon = kViewLon;
  settings.centreLat = kViewLat;
  settings.widthDegrees = kViewMetres / 111000.0f;
  settings.heightDegrees = settings.widthDegrees * 0.6f;
  settings.headingUp = 0;
  test::WriteHostFile(install.folder + "/SysPara.prm", tools::Settings_WriteFile(settings));
  const std::string shots = install.Shots();
  const NavRun r = install.Play(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/three_d.nav"));
  ASSERT_EQ(r.status, 0) << r.out;
  Picture flat, threeD;
  ASSERT_TRUE(flat.Read(shots + "/1-flat.png")) << r.out;
  ASSERT_TRUE(threeD.Read(shots + "/2-3d.png")) << r.out;
  auto render = [&](bool perspective, const char* name) {
    char lonLat[64];
    std::snprintf(lonLat, sizeof lonLat, "%.6f,%.6f", kViewLon, kViewLat);
    const std::string out = install.scratch.Host(name);
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 '" + BinFolder() + "/roavel_render' " +
                                (perspective ? "--3d " : "") + "--lonlat " + lonLat + " --width " +
                                std::to_string(kViewMetres) + " '" + install.folder + "/map' '" + out +
                                "' > /dev/null 2>&1";
    Picture p;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(p.Read(out)) << command;
    return p;
  };
  const Picture engineFlat = render(false, "engine-flat.png");
  const Picture engine3D = render(true, "engine-3d.png");
  // The four pictures are kept for a person to look at.
  const std::string kept = std::string(ROAVEL_TEST_OUTPUT_DIR) + "/three-d";
  fs::remove_all(kept);
  fs::create_directories(kept);
  for (const std::string& name : {shots + "/1-flat.png", shots + "/2-3d.png", install.scratch.Host("engine-flat.png"),
                                  install.scratch.Host("engine-3d.png")})
    fs::copy_file(name, kept + "/" + fs::path(name).filename().string());
  ASSERT_EQ(engine3D.width, 800);
  ASSERT_EQ(engineFlat.width, 800);
  // The walls: in the engine's 3D frame and not in its flat one; in the
  // navigator's 3D map (below the sky's fog, left of the zoom keys, above
  // the speed and the bottom bars) and not in its flat map.
  EXPECT_GT(WallPixels(engine3D, 0, 0, 800, 480), 2000);
  EXPECT_LT(WallPixels(engineFlat, 0, 0, 800, 480), 100);
  EXPECT_GT(WallPixels(threeD, 0, 190, 720, 350), 2000);
  EXPECT_LT(WallPixels(flat, 0, 190, 720, 350), 100);
  // The main road: in the flat pictures it runs straight up the screen; in
  // the 3D ones it leans away from the middle column towards the driver, as
  // lines do that meet at the vanishing point.
  auto spread = [](const Picture& p, int farRow, int nearRow, int right) {
    const RoadRun far = YellowRoad(p, farRow, 150, right), near = YellowRoad(p, nearRow, 150, right);
    EXPECT_GT(far.width, 0) << farRow;
    EXPECT_GT(near.width, 0) << nearRow;
    return std::abs(near.left - 400) - std::abs(far.left - 400);
  };
  EXPECT_LT(std::abs(spread(engineFlat, 150, 300, 800)), 15);
  EXPECT_LT(std::abs(spread(flat, 150, 300, 720)), 15);
  EXPECT_GT(spread(engine3D, 150, 400, 800), 40);
  EXPECT_GT(spread(threeD, 200, 400, 720), 40);
  // Above, the sky and its skyline stand where the engine's frame shows
  // the far ground.
  EXPECT_FALSE(threeD.SameIn(engine3D, 0, 0, 800, 100));
  // A drag on the 3D map moves it (the press centred it on the pressed
  // point) and leaves the map in sight, no menu over it; a tap opens the
  // menu, whose tiles cover the ground right of the middle.
  Picture dragged, tapped;
  ASSERT_TRUE(dragged.Read(shots + "/3-3d-dragged.png")) << r.out;
  ASSERT_TRUE(tapped.Read(shots + "/4-3d-tapped.png")) << r.out;
  auto light = [](int red, int green, int blue) { return red > 220 && green > 220 && blue > 210; };
  EXPECT_GT(ShareIn(threeD, 560, 300, 720, 400, light), 0.5);
  EXPECT_GT(ShareIn(dragged, 560, 300, 720, 400, light), 0.5) << "the map, not the menu, after the drag";
  EXPECT_FALSE(dragged.SameIn(threeD, 0, 100, 720, 400)) << "the drag's press moved the map";
  EXPECT_LT(ShareIn(tapped, 560, 300, 720, 400, light), 0.1) << "the menu after the tap";
}

// "Go here" before the navigator knows where the car is or where to start:
// no route comes of it, and the road-name bar at the top of the map says
// that a start is missing; once a start is set the word goes.
TEST(RoavelNav, GoHereWithoutPositionOrStartSaysThatAStartIsMissing) {
  Install install;
  const std::string shots = install.Shots();
  const NavRun r = install.Play(
      "wait 1500\nshot 1-map\n"
      // 菜单 Menu, 路线 Route, 设为目标 Go here
      "key F1\nwait 600\ntap 399 150\nwait 600\ntap 399 346\nwait 1500\nshot 2-go-here\n"
      // 菜单 Menu, 路线 Route, 设为起点 Start here
      "key F1\nwait 600\ntap 399 150\nwait 600\ntap 141 150\nwait 1500\nshot 3-start-here\n"
      "quit\n");
  ASSERT_EQ(r.status, 0) << r.out;
  Picture map, goHere, startHere;
  ASSERT_TRUE(map.Read(shots + "/1-map.png")) << r.out;
  ASSERT_TRUE(goHere.Read(shots + "/2-go-here.png")) << r.out;
  ASSERT_TRUE(startHere.Read(shots + "/3-start-here.png")) << r.out;
  // The road-name bar between the city and the clock.
  constexpr int kLeft = 262, kTop = 16, kRight = 540, kBottom = 58;
  EXPECT_FALSE(map.LightIn(kLeft, kTop, kRight, kBottom));
  EXPECT_TRUE(goHere.LightIn(kLeft, kTop, kRight, kBottom));
  EXPECT_FALSE(startHere.LightIn(kLeft, kTop, kRight, kBottom));
}

// scripts/junction_drive.nav: a drive planned from the panel and simulated.
// Once the car is near a maneuver, the junction view comes up over the map
// page at the right (the junction picture: the map around the junction, the
// arms over it with the road in and the road taken in the route colour and
// a green centre mark; the distance and the road to take below it) while the drive goes on under it; past the turn it
// goes away. Before the drive, with the car at the start, nothing shows.
// The junction picture's place in the demo skin, and what lies in it: the
// route colour (pure red) and the centre mark (pure green).
constexpr int kJunctionLeft = 440, kJunctionTop = 72, kJunctionRight = 720, kJunctionBottom = 312;
struct JunctionFound {
  int red = 0, green = 0, redAway = 0;  // redAway: red off the arm from the bottom
};
JunctionFound JunctionViewIn(const Picture& p) {
  JunctionFound f;
  int gx = 0, gy = 0;
  for (int y = kJunctionTop; y < kJunctionBottom; ++y)
    for (int x = kJunctionLeft; x < kJunctionRight; ++x) {
      const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      if (c[1] > 200 && c[0] < 40 && c[2] < 40) {
        ++f.green;
        gx += x;
        gy += y;
      }
    }
  if (f.green == 0) return f;
  gx /= f.green;
  gy /= f.green;
  for (int y = kJunctionTop; y < kJunctionBottom; ++y)
    for (int x = kJunctionLeft; x < kJunctionRight; ++x) {
      const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      if (c[0] > 200 && c[1] < 40 && c[2] < 40) {
        ++f.red;
        f.redAway += y < gy - 12 || std::abs(x - gx) > 12;
      }
    }
  return f;
}

TEST(RoavelNav, TheJunctionViewComesUpOverTheMapAsTheSimulatedCarNearsAManeuver) {
  Install install;
  const std::string shots = install.Shots();
  const NavRun r = install.Play(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/junction_drive.nav"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("shots 36"), std::string::npos) << r.out;
  // The step that shows the view restyled: the map under the arms in the
  // junction view's look, grey roads bordered yellow, the route red over
  // them, the green centre mark.
  Picture restyled;
  ASSERT_TRUE(restyled.Read(shots + "/junction-restyled.png")) << r.out;
  int grey = 0, yellowish = 0;
  for (int y = kJunctionTop; y < kJunctionBottom; ++y)
    for (int x = kJunctionLeft; x < kJunctionRight; ++x) {
      const uint8_t* c = &restyled.rgb[(static_cast<size_t>(y) * restyled.width + x) * 3];
      grey += std::abs(c[0] - 128) < 8 && std::abs(c[1] - 128) < 8 && std::abs(c[2] - 128) < 8;
      yellowish += c[0] > 200 && c[1] > 200 && c[2] < 150;
    }
  EXPECT_GT(grey, 100) << "the roads' grey fill (" << yellowish << " yellowish)";
  EXPECT_GT(yellowish, 40) << "their yellow borders";
  EXPECT_GT(JunctionViewIn(restyled).red, 300) << "the route";
  EXPECT_GT(JunctionViewIn(restyled).green, 0) << "the centre mark";
  constexpr int kLeft = kJunctionLeft, kTop = kJunctionTop, kRight = kJunctionRight, kBottom = kJunctionBottom;
  const auto look = JunctionViewIn;
  Picture route;
  ASSERT_TRUE(route.Read(shots + "/route.png")) << r.out;
  EXPECT_EQ(look(route).green, 0);
  constexpr int kShots = 34;
  std::vector<Picture> drive(kShots);
  int first = -1, gone = -1;
  for (int i = 0; i < kShots; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/drive-%02d.png", i + 1);
    ASSERT_TRUE(drive[i].Read(shots + name)) << name << "\n" << r.out;
    const JunctionFound f = look(drive[i]);
    if (f.green > 0 && first < 0) {
      first = i;
      // The arm the car comes by and the arm it takes, in the route colour.
      EXPECT_GT(f.red, 300) << name;
      EXPECT_GT(f.redAway, 50) << name;
      // Under the arms the map around the junction (its light ground and
      // roads), not the view's plain dark ground.
      int light = 0;
      for (int y = kTop; y < kBottom; ++y)
        for (int x = kLeft; x < kRight; ++x) light += drive[i].Light(x, y);
      EXPECT_GT(light, (kRight - kLeft) * (kBottom - kTop) / 2) << name;
      // The distance and the road's name, light on the view's dark ground.
      EXPECT_TRUE(drive[i].LightIn(kLeft, kBottom, kLeft + 112, kBottom + 48)) << name;
      EXPECT_TRUE(drive[i].LightIn(kLeft + 112, kBottom, kRight, kBottom + 48)) << name;
    }
    if (first >= 0 && gone < 0 && f.green == 0) gone = i;
  }
  ASSERT_GE(first, 0) << "the junction view never came up\n" << r.out;
  ASSERT_GE(gone, 0) << "the junction view never went away\n" << r.out;
  // The map page stays shown under the view (the menu button's face at the
  // foot) and the car drives on: the map moved between the two shots.
  EXPECT_TRUE(drive[first].LightIn(12, 420, 140, 466));
  EXPECT_FALSE(drive[first].SameIn(drive[gone], 150, 120, 450, 400));
}

// scripts/stop_drive.nav: a simulated drive stopped from the menu, once
// with the first turn over a kilometre ahead and once near it, under the
// junction view. Once the drive stops the next-turn tile and the junction
// view tell the turn from where the car stands, as far off as it is (the
// figure as wide as the one shown while driving: three characters, "1.2"
// km, "390" m), never a lone "0" m; far from the turn no junction view
// comes up, near it the view stays with its figure.
// The figure of a distance text: the columns its light pixels span, 0 when
// the rectangle has none.
int FigureWidth(const Picture& p, int left, int top, int right, int bottom) {
  int first = right, last = left - 1;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (p.Light(x, y)) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return last >= first ? last - first + 1 : 0;
}

TEST(RoavelNav, AStoppedSimulatedDriveShowsTheDistanceToTheNextTurnFromWhereTheCarStands) {
  Install install;
  const std::string shots = install.Shots();
  const NavRun r = install.Play(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/stop_drive.nav"));
  ASSERT_EQ(r.status, 0) << r.out;
  std::map<std::string, Picture> shot;
  for (const char* name : {"1-driving-far", "2-stopped-far", "3-driving-near", "4-stopped-near", "5-stopped-near-later"})
    ASSERT_TRUE(shot[name].Read(shots + "/" + name + ".png")) << name << "\n" << r.out;
  // The shots are kept for a person to look at.
  const std::string kept = std::string(ROAVEL_TEST_OUTPUT_DIR) + "/stop-drive";
  fs::remove_all(kept);
  fs::create_directories(kept);
  fs::copy(shots, kept);
  // The next-turn tile's figure, left of its unit; the junction view's
  // distance under its picture (figure and unit centred together).
  auto tileFigure = [](const Picture& p) { return FigureWidth(p, 20, 159, 80, 176); };
  auto junctionText = [](const Picture& p) {
    return FigureWidth(p, kJunctionLeft, kJunctionBottom, kJunctionLeft + 112, kJunctionBottom + 48);
  };
  // What a lone "0" and "0 m" span in those places.
  constexpr int kLoneDigit = 12, kZeroMetres = 34;
  const struct {
    const char* driving;
    const char* stopped;
    bool junctionView;
  } cases[] = {
      {"1-driving-far", "2-stopped-far", false},
      {"3-driving-near", "4-stopped-near", true},
      {"3-driving-near", "5-stopped-near-later", true},
  };
  for (const auto& c : cases) {
    const Picture& driving = shot[c.driving];
    const Picture& stopped = shot[c.stopped];
    EXPECT_GT(tileFigure(driving), kLoneDigit) << c.driving;
    EXPECT_GT(tileFigure(stopped), kLoneDigit) << c.stopped << ": the tile's figure is no lone digit";
    EXPECT_NEAR(tileFigure(stopped), tileFigure(driving), 3) << c.stopped;
    EXPECT_EQ(JunctionViewIn(stopped).green > 0, c.junctionView) << c.stopped;
    if (!c.junctionView) continue;
    EXPECT_GT(junctionText(stopped), kZeroMetres) << c.stopped << ": the junction view's distance is no 0 m";
    EXPECT_NEAR(junctionText(stopped), junctionText(driving), 3) << c.stopped;
  }
}

// The panel's tour of the demo skin as a driver takes it: the map page
// over the map, a tap on zoom in, the menu by its hot key, the map-mode
// page, a place switch, back to the map by Escape, the menu by its button.
const char kPanelScript[] =
    "wait 1000\nshot map\n"
    "tap 760 163\nwait 1000\nshot zoomed\n"
    "key F1\nwait 600\nshot menu\n"
    "tap 657 150\nwait 600\nshot map-mode\n"
    "tap 657 250\nwait 1000\nshot switched\n"
    "key ESCAPE\nwait 1000\nshot back\n"
    "tap 70 440\nwait 600\nshot menu-tapped\n"
    "quit\n";

// The share of a picture's pixels that are dark (the menu pages' backdrop),
// and how many pixels of a rectangle differ between two pictures.
double DarkShare(const Picture& p) {
  int64_t dark = 0;
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) dark += p.rgb[i] + p.rgb[i + 1] + p.rgb[i + 2] < 3 * 80;
  return static_cast<double>(dark) / (static_cast<double>(p.width) * p.height);
}

int64_t Differing(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
  int64_t n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

// The colour of a button face: blue (the day palette's face) or orange
// (pressed, or a switch that is on).
bool Blue(const Picture& p, int x, int y) {
  const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
  return c[2] > c[0] + 60;
}
bool Orange(const Picture& p, int x, int y) {
  const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
  return c[0] > c[2] + 120 && c[1] > c[2];
}

// The loading splash of the install folder's ROAVEL_LOAD_A.PKG, as
// roavel_democity --install writes it: over the whole screen as the
// navigator starts (the title, the bar with its first cell lit), and gone
// once the map shows.
TEST(RoavelNav, TheLoadingSplashShowsAsTheNavigatorStartsAndMakesWayForTheMap) {
  Install install;
  tools::LabelFace face;
  ASSERT_TRUE(face.Open(tools::SkinLabelFontPath())) << "no label font";
  tools::PkgWriter loading;
  tools::SkinOptions packed;
  packed.lz77 = true;
  tools::Splash_AddLayout(800, 480, face, packed, &loading);
  loading.Save(install.folder + "/ROAVEL_LOAD_A.PKG");
  const NavRun r = install.Play("splash 0-loading\nwait 1500\nshot 1-map\nquit\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_LT(r.out.find("0-loading.png"), r.out.find("first frame")) << r.out;
  Picture splash, map;
  ASSERT_TRUE(splash.Read(install.Shots() + "/0-loading.png")) << r.out;
  ASSERT_TRUE(map.Read(install.Shots() + "/1-map.png")) << r.out;
  const tools::SplashBar bar = tools::Splash_Bar(800, 480);
  const auto lit = [&](const Picture& p, int cell) {
    const uint8_t* c = &p.rgb[(static_cast<size_t>(bar.y + bar.cellHeight / 2) * p.width + bar.x +
                              cell * bar.pitch + bar.cellWidth / 2) * 3];
    return tools::Splash_LitPixel(c[0], c[1], c[2]);  // the bar's green, or the pulse over it
  };
  EXPECT_TRUE(lit(splash, 0)) << "the first cell lit from the start";
  EXPECT_FALSE(lit(splash, 9)) << "the last one not yet";
  // The title's light letters over the dark sky; the sky's top row.
  EXPECT_TRUE(splash.LightIn(300, 60, 500, 130)) << "the title";
  EXPECT_LT(splash.rgb[0] + splash.rgb[1], 80) << "the night-blue sky";
  EXPECT_GT(splash.rgb[2], 50) << "the night-blue sky";
  // The map takes the screen: neither the bar nor the title is left.
  EXPECT_FALSE(lit(map, 0));
  EXPECT_GT(Differing(splash, map, 0, 0, 800, 480), 800 * 480 / 2);
}

TEST(RoavelNav, ThePanelZoomsOpensItsMenuAndKeepsASwitchInTheUserSettings) {
  Install install;
  const std::string shots = install.Shots();
  const NavRun r = install.Play(kPanelScript);
  ASSERT_EQ(r.status, 0) << r.out;
  std::map<std::string, Picture> shot;
  for (const char* name : {"map", "zoomed", "menu", "map-mode", "switched", "back", "menu-tapped"})
    ASSERT_TRUE(shot[name].Read(shots + "/" + name + ".png")) << name << "\n" << r.out;
  // The map page: its buttons at the edges, the map in between.
  EXPECT_TRUE(Blue(shot["map"], 740, 140)) << "zoom in";
  EXPECT_TRUE(Blue(shot["map"], 75, 425)) << "the menu button";
  EXPECT_LT(DarkShare(shot["map"]), 0.3);
  // The city bar writes the region map's name with the map's TrueType face.
  int64_t ink = 0;
  for (int y = 10; y < 46; ++y)
    for (int x = 92; x < 234; ++x) {
      const uint8_t* c = &shot["map"].rgb[(static_cast<size_t>(y) * 800 + x) * 3];
      ink += c[0] > 200 && c[1] > 200 && c[2] > 200;
    }
  if (!tools::SkinLabelFontPath().empty()) { EXPECT_GT(ink, 40) << "the city's name"; }
  // A tap on zoom in: the scale bar and the map change.
  EXPECT_GT(Differing(shot["map"], shot["zoomed"], 152, 416, 276, 472), 20) << "the scale bar";
  EXPECT_GT(Differing(shot["map"], shot["zoomed"], 100, 80, 700, 400), 100000);
  // F1 opens the menu over the whole map; its map-mode tile opens that page.
  EXPECT_GT(DarkShare(shot["menu"]), 0.5);
  EXPECT_GT(Differing(shot["menu"], shot["map-mode"], 0, 0, 800, 480), 1000);
  // The fuel and parking switch is on (orange) and goes off (blue); the
  // user copy of the settings keeps it.
  EXPECT_TRUE(Orange(shot["map-mode"], 560, 250));
  EXPECT_TRUE(Blue(shot["switched"], 560, 250));
  const std::string user = test::ReadHostFile(install.folder + "/cn/RoavelOprt_Cfg.Cfg");
  EXPECT_NE(user.find("ShowTx3_4_5,0,,,"), std::string::npos) << user;
  // Escape goes back to the map as it was (only fuel and parking gone).
  EXPECT_LT(DarkShare(shot["back"]), 0.3);
  EXPECT_LT(Differing(shot["zoomed"], shot["back"], 0, 0, 800, 480), 800 * 480 / 50);
  // The menu button opens the menu too.
  EXPECT_GT(DarkShare(shot["menu-tapped"]), 0.5);

  // Started again, the navigator reads the switch back from the user copy.
  const NavRun again =
      install.Play("wait 1000\nkey F1\nwait 600\ntap 657 150\nwait 600\nshot map-mode-again\nquit\n");
  ASSERT_EQ(again.status, 0) << again.out;
  Picture mode;
  ASSERT_TRUE(mode.Read(shots + "/map-mode-again.png"));
  EXPECT_TRUE(Blue(mode, 560, 250));
  EXPECT_TRUE(Orange(mode, 140, 380)) << "food and shops stay on";
}

// Without its skin the panel's pages draw nothing, and the panel asks for
// page 1 and another paint from within each paint (as its Part has it): the
// navigator still ends, its clock moving on between those paints.
TEST(RoavelNav, APanelWithoutItsSkinDoesNotHoldTheNavigator) {
  Install install(false);
  const std::string shots = install.scratch.Host("shots");
  const NavRun r = Nav("--script '" + install.Script("wait 1000\nshot bare\nquit\n") + "' --shots '" +
                       shots + "' '" + install.folder + "'");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("first frame "), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(shots + "/bare.png")) << r.out;
}

TEST(RoavelNav, HelpUsageAndRefusedScripts) {
  const NavRun help = Nav("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: roavel_nav"), std::string::npos);
  // Every step a script may hold is listed, the real-time pause too.
  for (const char* step : {"tap X Y", "hold X Y MS", "text UTF8", "wait MS", "pause MS", "shot NAME", "quit"})
    EXPECT_NE(help.out.find(step), std::string::npos) << step << "\n" << help.out;
  EXPECT_EQ(Nav("").status, 2);
  EXPECT_EQ(Nav("--size 0x10 x").status, 2);
  Install install;
  const NavRun bad = Nav("--script '" + install.Script("tap 1\n") + "' '" + install.folder + "'");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("line 1: tap wants X Y"), std::string::npos) << bad.out;
  const NavRun missing = Nav("'" + install.scratch.Host("nowhere") + "'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("no install folder"), std::string::npos) << missing.out;
}

// Several navigators side by side, as --help and the README say: each its
// own install folder and device root, and each its own namespace of
// shared-memory names, so each has a GPS block of its own while both run.
TEST(RoavelNav, NavigatorsSideBySideEachHaveTheirOwnGpsBlockInTheirNamespace) {
  const NavRun help = Nav("--help");
  EXPECT_NE(help.out.find("Several navigators side by side"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("ROAVEL_OBJECT_NAMESPACE=NAME."), std::string::npos) << help.out;
  const std::string tag = std::to_string(::getpid());
  const std::string spaces[2] = {"sideA" + tag + ".", "sideB" + tag + "."};
  Install installs[2];
  for (const Install& install : installs)
    tools::WriteHostConfig(install.folder, tools::kHostProgram,
                           {{"CodePage", {"936", "86001"}}, {"ShareGpsData", {"1"}}}, {});
  std::atomic<int> ended{0};
  std::vector<std::thread> runs;
  NavRun results[2];
  for (int i = 0; i < 2; ++i)
    runs.emplace_back([&, i] {
      // The real clock, so that both are seen running at once.
      results[i] = Nav("--real-clock --script '" + installs[i].Script("wait 8000\nquit\n") + "' --shots '" +
                           installs[i].Shots() + "' '" + installs[i].folder + "'",
                       "ROAVEL_OBJECT_NAMESPACE=" + spaces[i] + " ");
      ended.fetch_add(1);
    });
  bool both = false;
  while (!both && ended.load() == 0) {
    both = fs::exists("/dev/shm/" + spaces[0] + "ShareGpsData") && fs::exists("/dev/shm/" + spaces[1] + "ShareGpsData");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (std::thread& t : runs) t.join();
  EXPECT_TRUE(both) << "both GPS blocks were there while both navigators ran";
  for (const NavRun& r : results) EXPECT_EQ(r.status, 0) << r.out;
}

// A folder that is no install folder (an empty one, or the build's demo
// folder) starts a navigator with no map: it says so and how to make one,
// and the help names the one command that does.
TEST(RoavelNav, AFolderThatIsNoInstallFolderIsToldWithTheCommandThatMakesOne) {
  EXPECT_NE(Nav("--help").out.find("scripts/install.sh DIR"), std::string::npos);
  Install install;
  const std::string empty = install.scratch.Host("empty");
  fs::create_directories(empty);
  const struct {
    std::string folder;
    bool told;
  } cases[] = {{empty, true}, {install.folder, false}};
  for (const auto& c : cases) {
    const NavRun run = Nav("--script '" + install.Script("wait 200\nquit\n") + "' '" + c.folder + "'");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("is no install folder") != std::string::npos, c.told) << c.folder << "\n" << run.out;
    if (c.told) { EXPECT_NE(run.out.find("scripts/install.sh DIR makes one"), std::string::npos) << run.out; }
  }
}

// The display's pixels through ImageMagick's import, as text.
Picture Display() {
  Picture d;
  const std::string file = fs::temp_directory_path() / ("roavel-display-" + std::to_string(::getpid()) + ".png");
  if (std::system(("import -window root " + file + " 2>/dev/null").c_str()) == 0) d.Read(file);
  fs::remove(file);
  return d;
}

// Without a display a test of the desktop window runs itself again under a
// virtual one (Debian xvfb): true when it did, its result then reported.
// A virtual display of its own for one test: Xvfb picks a free display
// number and writes it down the pipe (-displayfd), so tests started side
// by side never share one (xvfb-run -a guesses a number from the lock files
// and two runs starting together may both take it: one test's taps then
// went to the other's window).
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int ends[2];
    if (::pipe(ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ends[0]);
      const int quiet = ::open("/dev/null", O_WRONLY);
      if (quiet >= 0) {
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
      }
      const std::string fd = std::to_string(ends[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ends[1]);
    if (pid_ < 0) {
      ::close(ends[0]);
      return;
    }
    std::string number;
    char c;
    while (::read(ends[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ends[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  // ":N", or empty when Xvfb did not start.
  const std::string& name() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

bool RanUnderVirtualDisplay(const char* test) {
  if (std::getenv("DISPLAY")) return false;
  test::DeviceRoot logs;
  const std::string log = logs.Host("xvfb.txt");
  const VirtualDisplay display;
  EXPECT_FALSE(display.name().empty()) << "Xvfb did not start";
  if (display.name().empty()) return true;
  // The test runs whole in the child, whatever shard the runner gave this one.
  const int status = std::system(("env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS DISPLAY=" + display.name() + " '" +
                                  BinFolder() + "/host_tests' --gtest_filter=NavWindow." + test + " > '" + log +
                                  "' 2>&1")
                                     .c_str());
  // The child's report, each line indented so that no line of it reads as
  // this program's own summary.
  std::string report;
  std::istringstream lines(test::ReadHostFile(log));
  for (std::string line; std::getline(lines, line);) report += "  | " + line + "\n";
  EXPECT_EQ(status, 0) << report;
  EXPECT_NE(report.find("[  PASSED  ] 1 test"), std::string::npos) << report;
  return true;
}

TEST(NavWindow, TheDesktopWindowShowsTheScreenAfterAScriptedDrag) {
  if (!test::HaveProgram("import")) GTEST_SKIP() << "no ImageMagick";
  if (!std::getenv("DISPLAY") && !test::HaveProgram("Xvfb")) GTEST_SKIP() << "no display and no Xvfb (Debian xvfb)";
  if (RanUnderVirtualDisplay("TheDesktopWindowShowsTheScreenAfterAScriptedDrag")) return;
  Install install;
  const std::string shots = install.scratch.Host("shots");
  // The window stays for a while after the shot, unchanged, and then ends.
  const std::string script = install.Script(
      "wait 1500\ndrag 600 240 300 240 600\nwait 1500\nshot dragged\nwait 6000\nquit\n");
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 '" + BinFolder() + "/roavel_nav' --window --script '" +
                              script + "' --shots '" + shots + "' '" + install.folder + "' > '" +
                              install.scratch.Host("out.txt") + "' 2>&1";
  std::thread nav([&] { std::system(command.c_str()); });
  const auto start = std::chrono::steady_clock::now();
  while (!fs::exists(shots + "/dragged.png") &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const Picture display = Display();
  nav.join();
  Picture screen;
  ASSERT_TRUE(screen.Read(shots + "/dragged.png")) << test::ReadHostFile(install.scratch.Host("out.txt"));
  ASSERT_GE(display.width, screen.width);
  ASSERT_GE(display.height, screen.height);
  // Where the window lies on the display: every 37th pixel of the screen
  // matches there.
  auto matches = [&](int ox, int oy, int step) {
    for (int y = 0; y < screen.height; y += step)
      for (int x = 0; x < screen.width; x += step)
        if (display.At(ox + x, oy + y) != screen.At(x, y)) return false;
    return true;
  };
  int ox = -1, oy = -1;
  for (int y = 0; y + screen.height <= display.height && ox < 0; ++y)
    for (int x = 0; x + screen.width <= display.width; ++x)
      if (display.At(x, y) == screen.At(0, 0) && matches(x, y, 37)) {
        ox = x;
        oy = y;
        break;
      }
  ASSERT_GE(ox, 0) << "the screen's picture is on the display";
  // The map page's clock blinks its colon every second: its place (left of
  // the north pointer, top right) may differ between the shot and the look.
  auto clock = [&](int x, int y) { return x >= screen.width - 200 && x < screen.width - 64 && y < 72; };
  int differ = 0;
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x)
      differ += !clock(x, y) && display.At(ox + x, oy + y) != screen.At(x, y);
  EXPECT_EQ(differ, 0);
  const std::string out = test::ReadHostFile(install.scratch.Host("out.txt"));
  EXPECT_NE(out.find("first frame "), std::string::npos) << out;
}

// English speech chosen in the driver's saved settings (the speech language
// 1 with the female role 1001, the arrival time said), and the drive of
// scripts/drive_panel.nav up to its simulation: the route planned and its
// summary said. The script's steps so far; empty when the script lacks the
// simulation's shot.
std::string EnglishSpeechUpToTheSimulation(const Install& install) {
  test::WriteHostFile(install.folder + "/cn/RoavelOprt_Cfg.Cfg",
                      "With_TTS,1,\r\nTTS_LANGUAGE_ID,1,1001,\r\nISPlay_Dst_Time,1,\r\n");
  const std::string drive = test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/drive_panel.nav");
  const size_t simulating = drive.find("shot 4-simulating");
  return simulating == std::string::npos ? std::string() : drive.substr(0, simulating);
}

// The samples of a 16-bit mono WAV file as our sink writes it (the 44-byte
// header, then the data); empty when it is shorter.
std::string WavSamples(const std::string& path) {
  const std::string wav = test::ReadHostFile(path);
  return wav.size() > 44 ? wav.substr(44) : std::string();
}

// With the desktop window, what the navigator says plays on the sound device
// as it says it: SDL's disk driver stands in for the speakers, and the route
// summary heard there is the one the sink kept (--voice), sample for sample.
// --no-sound leaves the device shut.
TEST(NavWindow, InTheWindowThePromptsPlayOnTheSoundDeviceUnlessItIsTurnedOff) {
  if (!std::getenv("DISPLAY") && !test::HaveProgram("Xvfb")) GTEST_SKIP() << "no display and no Xvfb (Debian xvfb)";
  if (RanUnderVirtualDisplay("InTheWindowThePromptsPlayOnTheSoundDeviceUnlessItIsTurnedOff")) return;
  Install install;
  const std::string planned = EnglishSpeechUpToTheSimulation(install);
  ASSERT_FALSE(planned.empty());
  const std::string script = install.Script(planned + "wait 4000\nquit\n");
  const std::string voice = install.scratch.Host("voice.wav");
  const std::string speakers = install.scratch.Host("speakers.raw");
  const std::string silent = install.scratch.Host("silent.raw");
  const NavRun heard = Nav("--window --voice '" + voice + "' --script '" + script + "' --shots '" + install.Shots() +
                               "' '" + install.folder + "'",
                           "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + speakers + "' ");
  ASSERT_EQ(heard.status, 0) << heard.out;
  const std::string said = WavSamples(voice);
  const size_t first = said.find_first_not_of('\0');
  if (first == std::string::npos) GTEST_SKIP() << "nothing was said (no speech library built?)\n" << heard.out;
  // A tenth of a second of speech from its first sound on, at 22,050
  // samples of two bytes a second.
  constexpr size_t kTenthBytes = 2205 * 2;
  ASSERT_GE(said.size(), first / 2 * 2 + kTenthBytes) << heard.out;
  const std::string words = said.substr(first / 2 * 2, kTenthBytes);
  const std::string played = test::ReadHostFile(speakers);
  EXPECT_NE(played.find(words), std::string::npos)
      << played.size() << " bytes reached the speakers\n" << heard.out;
  const NavRun quiet = Nav("--window --no-sound --script '" + install.Script("wait 500\nquit\n") + "' '" +
                               install.folder + "'",
                           "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + silent + "' ");
  EXPECT_EQ(quiet.status, 0) << quiet.out;
  EXPECT_FALSE(fs::exists(silent)) << "the device was opened";
}

// The small windows' skins in the language folder, as roavel_democity
// --install writes them; false without a label font.
bool WriteWindowSkins(const Install& install) {
  tools::LabelFace face;
  if (!face.Open(tools::SkinLabelFontPath())) return false;
  tools::SkinFiles routeList, satview;
  if (!tools::MakeRouteListSkin({}, tools::DaySkinPalette(), face, {}, &routeList) ||
      !tools::MakeSatviewSkin({}, tools::DaySkinPalette(), face, {}, &satview))
    return false;
  for (const auto& [files, name] : {std::pair{&routeList, "ROAVEL_ROUTE_LIST_A.PKG"}, {&satview, "ROAVEL_SAT_VIEW_A.PKG"}}) {
    tools::PkgWriter pkg;
    pkg.SetHeaderText(name);
    for (const auto& [member, bytes] : files->members) pkg.Add(member, bytes);
    pkg.Save(install.folder + "/cn/" + name);
  }
  return true;
}

// The input method beside the navigator, as the demo installs it: the
// program, its keyboard layouts and a handwriting dictionary trained by
// roavel_hwrtrain. Empty, or what went wrong. Any install with a folder
// and a scratch root (the demo city's or a compiled extract's).
template <class AnyInstall>
std::string InstallInputMethod(const AnyInstall& install) {
  fs::copy_file(BinFolder() + "/MyRoavelIM", install.folder + "/MyRoavelIM.exe");
  tools::LabelFace face;
  if (!face.Open(tools::SkinLabelFontPath())) return "no label font";
  tools::PkgWriter keyboards;
  for (const tools::KeyboardLayout& l : tools::Keyboard_DemoLayouts("RoavelHwr.dic"))
    tools::Keyboard_AddLayout(l, face, &keyboards);
  keyboards.Save(install.folder + "/ROAVEL_LOAD_A.PKG");
  const std::string trained = install.scratch.Host("hwrtrain.txt");
  if (std::system(("'" + BinFolder() + "/roavel_hwrtrain' '" + install.folder + "/RoavelHwr.dic' > '" + trained +
                   "' 2>&1")
                      .c_str()) != 0)
    return test::ReadHostFile(trained);
  return {};
}

// The map page's clock blinks its colon every second and tells the real
// time: its place (left of the north pointer, top right) is left out.
bool OnClock(int x, int y) { return x >= 800 - 200 && x < 800 - 64 && y < 72; }

int64_t DifferingBesideTheClock(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return int64_t{a.width} * a.height + 1;
  int64_t n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) n += !OnClock(x, y) && a.At(x, y) != b.At(x, y);
  return n;
}

// A hold taken shows: more pixels than this change (a window opened).
constexpr int64_t kHoldTakenPixels = 2000;

// A person at the desktop window: roavel_nav --window driven by the mouse
// and the keyboard of the display (xdotool), each step looked at in the
// window and compared with the same step of the same walk played headless
// by a script.
struct DesktopNav {
  const Install& install;
  std::string window;  // the X window's id
  pid_t pid = -1;
  std::thread runner;
  std::string log;

  explicit DesktopNav(const Install& in) : install(in), log(in.scratch.Host("window-out.txt")) {}
  ~DesktopNav() { Stop(); }

  static std::string Run(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }
  bool Start() {
    const std::string pidFile = install.scratch.Host("window.pid");
    const std::string command = "sh -c 'echo $$ > \"" + pidFile + "\"; ASAN_OPTIONS=detect_leaks=0 exec \"" +
                                BinFolder() + "/roavel_nav\" --window \"" + install.folder + "\"' > '" + log +
                                "' 2>&1";
    runner = std::thread([command] { std::system(command.c_str()); });
    // The window, once the map's first frame is in it.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
      if (pid < 0 && fs::exists(pidFile)) pid = std::atoi(test::ReadHostFile(pidFile).c_str());
      if (test::ReadHostFile(log).find("first frame") != std::string::npos) {
        window = Run("xdotool search --name '^Roavel$' | head -1");
        if (!window.empty()) return pid > 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // Ends the navigator as Ctrl-C does; its exit status.
  void Stop() {
    if (pid > 0) ::kill(pid, SIGTERM);
    pid = -1;
    if (runner.joinable()) runner.join();
  }
  // The pen: the mouse pressed for a moment at a point of the window.
  void Tap(int x, int y) const {
    Run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
        " mousedown 1 sleep 0.1 mouseup 1");
  }
  // The pen held down at a point for a while, then lifted: at least `ms`,
  // and on until the window shows the hold taken (it changed: a menu or a
  // message window opened under the pen), at most a minute. A navigator
  // that a loaded machine starves would otherwise take the press and the
  // lift together, late, as a tap.
  void Hold(int x, int y, int ms) const {
    const Picture pressed = Look();
    Run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
        " mousedown 1 sleep " + std::to_string(ms / 1000.0));
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60) &&
           DifferingBesideTheClock(pressed, Look()) <= kHoldTakenPixels)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Run("xdotool mouseup 1");
  }
  // The pen pressed at one point, drawn to another in ten steps over about
  // `ms`, and lifted there.
  void Drag(int x1, int y1, int x2, int y2, int ms) const {
    std::string command = "xdotool mousemove --window " + window + " " + std::to_string(x1) + " " +
                          std::to_string(y1) + " mousedown 1";
    for (int i = 1; i <= 10; ++i)
      command += " sleep " + std::to_string(ms / 10000.0) + " mousemove --window " + window + " " +
                 std::to_string(x1 + (x2 - x1) * i / 10) + " " + std::to_string(y1 + (y2 - y1) * i / 10);
    Run(command + " mouseup 1");
  }
  void Type(const std::string& text) const {
    Run("xdotool mousemove --window " + window + " 400 240 type --delay 120 '" + text + "'");
  }
  // Written strokes, one after another: for each, the mouse pressed at its
  // first point, moved along the others ten pixels at a time, let go at
  // the last, as the script's strokes. One xdotool run draws them all, so
  // the pen is up between two strokes for a tenth of a second whatever
  // the machine's load (a run of its own for each stroke kept the pen up
  // longer than the pad waits for the next stroke of a character).
  void Strokes(const std::vector<std::string>& strokes) const {
    std::string command = "xdotool";
    for (const std::string& points : strokes) {
      std::vector<std::pair<int, int>> at;
      std::istringstream words(points);
      for (std::string p; words >> p;) at.emplace_back(std::stoi(p), std::stoi(p.substr(p.find(',') + 1)));
      if (at.empty()) continue;
      if (command != "xdotool") command += " sleep 0.1";
      command += " mousemove --window " + window + " " + std::to_string(at[0].first) + " " +
                 std::to_string(at[0].second) + " mousedown 1";
      for (size_t i = 1; i < at.size(); ++i) {
        const int dx = at[i].first - at[i - 1].first, dy = at[i].second - at[i - 1].second;
        const int steps = std::max(1, std::max(std::abs(dx), std::abs(dy)) / 10);
        for (int k = 1; k <= steps; ++k)
          command += " sleep 0.03 mousemove --window " + window + " " +
                     std::to_string(at[i - 1].first + dx * k / steps) + " " +
                     std::to_string(at[i - 1].second + dy * k / steps);
      }
      command += " mouseup 1";
    }
    if (command != "xdotool") Run(command);
  }
  // A key pressed for a moment, as a person presses it (the script's key
  // too is released a step later).
  void Key(const std::string& name) const {
    Run("xdotool mousemove --window " + window + " 400 240 keydown " + name + " sleep 0.1 keyup " + name);
  }
  Picture Look() const {
    Picture p;
    const std::string file = install.scratch.Host("look.png");
    if (std::system(("import -window " + window + " '" + file + "' 2>/dev/null").c_str()) == 0) p.Read(file);
    return p;
  }
};

// The window as it stands once it has stopped changing (at most 20 s).
// With `from`, it first waits (at most a minute) for the window to differ
// from it by more than `change` pixels: two equal looks of a navigator
// that a loaded machine has not yet let take the input are not the step's
// screen.
Picture Settled(const DesktopNav& nav, const Picture* from = nullptr, int64_t change = 0) {
  if (from) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60) &&
           DifferingBesideTheClock(*from, nav.Look()) <= change)
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  Picture last = nav.Look();
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Picture now = nav.Look();
    if (now.width > 0 && DifferingBesideTheClock(now, last) == 0) return now;
    last = std::move(now);
  }
  return last;
}

// One step of the walk: what the person does (taps, typed text and keys,
// each followed by a pause), the name of its shot, and how many pixels
// beside the clock may differ from the script's shot: none on the pages
// and dialogs; on the map a road's name may settle at another place along
// its road.
struct WalkStep {
  const char* shot;
  // "tap X Y", "hold X Y MS", "drag X1 Y1 X2 Y2 MS", "text T", "key NAME", "wait MS", "pause MS" (real time for
  // the input method in the script too), "stroke X,Y X,Y ..."
  std::vector<std::string> doing;
  int64_t tolerance = 64;
  // How many pixels at least change from the step before (a few letters
  // typed into a field change less than a new page).
  int64_t change = 2000;
  // What else holds once the window shows the step (the window's picture).
  std::function<void(const Picture&)> then{};
};

constexpr int kStepPauseMs = 1000;
constexpr int64_t kMapTolerance = 2400;  // half a percent
constexpr int64_t kTimeRowTolerance = 400;  // the satellite window's clock

std::string ScriptOf(const std::vector<WalkStep>& walk, bool inputMethod) {
  std::string script = "wait 1500\n";
  const std::string gap = std::to_string(kStepPauseMs);
  for (const WalkStep& step : walk) {
    for (const std::string& d : step.doing) {
      // The strokes of one character follow each other at once.
      if (d.rfind("stroke", 0) == 0) script += d + "\n";
      else script += d + (inputMethod ? "\npause " + gap : "") + "\nwait " + gap + "\n";
    }
    script += "wait 1500\nshot " + std::string(step.shot) + "\n";
  }
  return script + "quit\n";
}

void Act(const DesktopNav& nav, const std::string& doing) {
  std::istringstream words(doing);
  std::string verb, a, b;
  words >> verb >> a >> b;
  if (verb == "tap") nav.Tap(std::stoi(a), std::stoi(b));
  else if (verb == "hold") {
    std::string ms;
    words >> ms;
    nav.Hold(std::stoi(a), std::stoi(b), std::stoi(ms));
  }
  else if (verb == "drag") {
    std::string x2, y2, ms;
    words >> x2 >> y2 >> ms;
    nav.Drag(std::stoi(a), std::stoi(b), std::stoi(x2), std::stoi(y2), std::stoi(ms));
  }
  else if (verb == "text") nav.Type(a);
  else if (verb == "key") nav.Key(a == "ESCAPE" ? "Escape" : a);
  else if (verb == "wait" || verb == "pause") std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(a)));
  else ADD_FAILURE() << "no such doing: " << doing;
  std::this_thread::sleep_for(std::chrono::milliseconds(kStepPauseMs));
}

// Plays the walk headless as a script, then does it in the desktop window
// with the mouse and the keyboard and compares each step's pictures. With
// `inputMethod` each doing of the script is followed by real time for the
// input method (a program on the host's clock) as well.
void WalkTheWindowAsTheScript(const Install& install, const std::vector<WalkStep>& walk, bool inputMethod) {
  // Both runs' pictures of each step are kept for a person to look at.
  const std::string kept = std::string(ROAVEL_TEST_OUTPUT_DIR) + "/window-walk/" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(kept);
  fs::create_directories(kept);
  // The panel keeps the switches a walk turns (3D among them) in its user
  // file: the window's run starts from the file as it was before.
  const std::string userCfg = install.folder + "/cn/RoavelOprt_Cfg.Cfg";
  const bool hadCfg = fs::exists(userCfg);
  const std::string cfg = hadCfg ? test::ReadHostFile(userCfg) : "";
  const NavRun headless = install.Play(ScriptOf(walk, inputMethod));
  ASSERT_EQ(headless.status, 0) << headless.out;
  fs::remove(userCfg);
  if (hadCfg) test::WriteHostFile(userCfg, cfg);
  std::map<std::string, Picture> shot;
  for (const WalkStep& step : walk)
    ASSERT_TRUE(shot[step.shot].Read(install.Shots() + "/" + step.shot + ".png")) << step.shot;

  // The same walk in the window, from the settings the headless run found.
  for (const char* left : {"SysPara.prm", "RntAddr", "RntAddr.bak", "FriendMap"})
    fs::remove(install.folder + "/" + left);
  DesktopNav nav(install);
  ASSERT_TRUE(nav.Start()) << test::ReadHostFile(nav.log);
  Picture before = Settled(nav);
  for (const WalkStep& step : walk) {
    // The strokes of one character are written at once, as in the script.
    std::vector<std::string> strokes;
    for (const std::string& d : step.doing) {
      if (d.rfind("stroke ", 0) == 0) {
        strokes.push_back(d.substr(7));
        continue;
      }
      nav.Strokes(strokes);
      strokes.clear();
      Act(nav, d);
    }
    nav.Strokes(strokes);
    Picture seen = Settled(nav, &before, step.change);
    // A loaded machine can hold the window part-painted for longer than
    // the settling's pause (an edit field not yet drawn over the list once
    // held still for it): the window has 20 s more to show the script's
    // shot, and a real difference still fails once they are up.
    const auto unlikeSince = std::chrono::steady_clock::now();
    while (seen.width > 0 && DifferingBesideTheClock(shot[step.shot], seen) > step.tolerance &&
           std::chrono::steady_clock::now() - unlikeSince < std::chrono::seconds(20)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      seen = nav.Look();
    }
    ASSERT_EQ(seen.width, 800) << step.shot << "\n" << test::ReadHostFile(nav.log);
    const std::string window = kept + "/" + step.shot + "-window.png";
    fs::copy_file(install.scratch.Host("look.png"), window, fs::copy_options::overwrite_existing);
    fs::copy_file(install.Shots() + "/" + step.shot + ".png", kept + "/" + step.shot + "-script.png",
                  fs::copy_options::overwrite_existing);
    // The window moved on from the step before, and shows what the script's
    // shot of this step shows.
    EXPECT_GT(DifferingBesideTheClock(before, seen), step.change) << step.shot << ": the window did not change";
    EXPECT_LE(DifferingBesideTheClock(shot[step.shot], seen), step.tolerance)
        << step.shot << ": the window unlike the script's shot (" << window << ")";
    if (step.then) step.then(seen);
    before = seen;
  }
  nav.Stop();
  EXPECT_NE(test::ReadHostFile(nav.log).find("frames painted"), std::string::npos)
      << "the navigator ended as asked\n" << test::ReadHostFile(nav.log);
}

// Every screen of the road query, the route list, the nearby places, the
// house numbers, the select-map dialog and the satellite window opened
// with the mouse in the desktop window; the keyboard types
// the street's initials and Escape closes what is open. Each picture in the
// window is the picture the script's run of the same steps saved.
TEST(NavWindow, APersonOpensEachScreenWithTheMouseAndSeesWhatTheScriptSees) {
  if (!test::HaveProgram("import")) GTEST_SKIP() << "no ImageMagick";
  if (!test::HaveProgram("xdotool")) GTEST_SKIP() << "no xdotool (Debian xdotool)";
  if (!std::getenv("DISPLAY") && !test::HaveProgram("Xvfb")) GTEST_SKIP() << "no display and no Xvfb (Debian xvfb)";
  if (RanUnderVirtualDisplay("APersonOpensEachScreenWithTheMouseAndSeesWhatTheScriptSees")) return;
  Install install;
  ASSERT_TRUE(WriteWindowSkins(install)) << "no label font";
  test::WriteHostFile(install.folder + "/map/GB_PY_2.DAT",
                      tools::PinyinTableBytes(tools::ParseUnihanReadings(
                          "U+4E2D\tkMandarin\tzh\u014Dng\nU+5C71\tkMandarin\tsh\u0101n\n"
                          "U+5317\tkMandarin\tb\u011Bi\nU+8DEF\tkMandarin\tl\u00F9\n")));
  // 菜单 Menu (60 440); on its page 查找 Search (141 150), 路线 Route
  // (400 150), 设置 Settings (140 345). On the search page 道路 Road
  // (141 117), 附近 Nearby (657 117), 去这里
  // Go here (657 247), 门牌 House no. (141 377); on the route page 路线列表
  // Route list (400 150); on the settings page 选择地图 Maps (656 150). In
  // the dialogs 确定 OK (716 432): from the edit to the list, then its first
  // row. The GPS indicator (40 35) opens the satellite window. A dialog
  // opened from a page closes as Escape is pressed, and the page beneath it
  // as the key is let go when the dialog has gone by then (a matter of
  // timing in the window): Escape twice leaves the map either way.
  const std::vector<WalkStep> walk = {
      {"01-menu", {"tap 60 440"}},
      {"02-search", {"tap 141 150"}},
      {"03-road", {"tap 141 117"}},
      {"04-typed", {"text zsbl"}},
      {"05-chosen", {"tap 436 40", "tap 436 40"}},
      {"06-route", {"tap 657 247", "wait 3000"}, kMapTolerance},
      {"07-route-list", {"tap 60 440", "tap 400 150", "tap 400 150"}, kMapTolerance},
      {"08-map", {"key ESCAPE", "key ESCAPE"}, kMapTolerance},
      {"09-nearby", {"tap 60 440", "tap 141 150", "tap 657 117"}},
      {"10-house", {"key ESCAPE", "key ESCAPE", "tap 60 440", "tap 141 150", "tap 141 377"}},
      {"11-select-map", {"key ESCAPE", "key ESCAPE", "tap 60 440", "tap 140 345", "tap 656 150"}},
      {"12-satellites", {"key ESCAPE", "key ESCAPE", "tap 40 35"}, kTimeRowTolerance},
      {"13-map", {"key ESCAPE"}, kMapTolerance},
  };
  WalkTheWindowAsTheScript(install, walk, false);
}

// The 3D map under the mouse: turned 3D from the map-mode page, a drag on
// it (its press centres the map on the pressed point) leaves the map in
// sight with no menu over it, in the window as in the script; a click then
// opens the menu, as on the flat map.
TEST(NavWindow, APersonDragsThe3DMapWithTheMouseAndNoMenuOpens) {
  if (!test::HaveProgram("import")) GTEST_SKIP() << "no ImageMagick";
  if (!test::HaveProgram("xdotool")) GTEST_SKIP() << "no xdotool (Debian xdotool)";
  if (!std::getenv("DISPLAY") && !test::HaveProgram("Xvfb")) GTEST_SKIP() << "no display and no Xvfb (Debian xvfb)";
  if (RanUnderVirtualDisplay("APersonDragsThe3DMapWithTheMouseAndNoMenuOpens")) return;
  Install install;
  ASSERT_TRUE(WriteWindowSkins(install)) << "no label font";
  auto light = [](int red, int green, int blue) { return red > 220 && green > 220 && blue > 200; };
  // 菜单 Menu (60 440); 地图模式 Map mode (657 150); 三维 3D (399 117). The
  // 3D frames of the window and the script differ by more than flat ones:
  // the sky's clouds stand where the clock has moved them, and the labels
  // settle along their roads.
  constexpr int64_t k3DTolerance = 24000;  // six percent
  const std::vector<WalkStep> walk = {
      {"01-menu", {"tap 60 440"}},
      {"02-map-mode", {"tap 657 150"}},
      {"03-3d", {"tap 399 117", "key ESCAPE"}, k3DTolerance},
      {"04-dragged", {"drag 300 300 500 260 800"}, k3DTolerance, 2000,
       [&](const Picture& p) {
         EXPECT_GT(ShareIn(p, 560, 300, 720, 400, light), 0.5) << "the map, not the menu, after the drag";
       }},
      {"05-clicked", {"tap 400 300"}, kMapTolerance, 2000,
       [&](const Picture& p) { EXPECT_LT(ShareIn(p, 560, 300, 720, 400, light), 0.1) << "the menu after a click"; }},
  };
  WalkTheWindowAsTheScript(install, walk, false);
}

// The favourites as a driver handles them: the map's place saved under a
// typed name, listed among the favourites, and, held down with the pen,
// asked about in the message window over the list (delete, edit or all),
// whose delete button takes it away. The message window's own loop goes
// on with the virtual clock while the list beneath it waits to be painted.
TEST(RoavelNav, AFavouriteHeldDownIsDeletedThroughTheMessageWindow) {
  Install install;
  ASSERT_TRUE(WriteWindowSkins(install)) << "no label font";
  // 菜单 Menu, 查找 Search, 收藏此地 Save place; 确定 OK; 收藏 Favourites;
  // the first row held; the message window's 删除 Delete.
  const NavRun run = install.Play(
      "wait 1500\ntap 60 440\nwait 1000\ntap 141 150\nwait 1000\ntap 399 377\nwait 1500\n"
      "text home\nwait 1000\ntap 436 40\nwait 1000\ntap 141 247\nwait 1500\nshot listed\n"
      "hold 245 110 1500\nwait 1000\nshot asked\ntap 265 300\nwait 1000\nshot deleted\nquit\n");
  ASSERT_EQ(run.status, 0) << run.out;
  std::map<std::string, Picture> shot;
  for (const char* name : {"listed", "asked", "deleted"})
    ASSERT_TRUE(shot[name].Read(install.Shots() + "/" + std::string(name) + ".png")) << name;
  // The message window (170..630, 130..350): its frame and three buttons
  // over the list, nothing else changed.
  int64_t inside = 0, outside = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 800; ++x) {
      const bool in = x >= 170 && x < 630 && y >= 130 && y < 350;
      if (shot["listed"].At(x, y) != shot["asked"].At(x, y)) ++(in ? inside : outside);
    }
  EXPECT_GT(inside, 20000) << "the message window over the list";
  EXPECT_EQ(outside, 0);
  // Its buttons are drawn, each with its label on the window's dark ground.
  for (const int centre : {251, 400, 549})
    EXPECT_TRUE(shot["asked"].LightIn(centre - 60, 280, centre + 60, 320)) << "a button at " << centre;
  // Deleted: the list's first row lost its name, and the file its record.
  EXPECT_FALSE(shot["listed"].SameIn(shot["deleted"], 16, 82, 470, 140));
  EXPECT_EQ(test::ReadHostFile(install.folder + "/FriendMap").find("home"), std::string::npos);
}

// The favourites with the mouse in the desktop window: the place saved
// under a name typed into the dialog's name field, then the list of them
// with its (empty) name field above the rows, each picture as the script's
// run of the same steps. (The dialog paints itself at every tick while no
// keyboard shows, and its field paints itself again after it: the window
// showed the field gone when it was shown between the two.)
TEST(NavWindow, APersonSavesAFavouriteAndSeesItListedUnderTheNameField) {
  if (!test::HaveProgram("import")) GTEST_SKIP() << "no ImageMagick";
  if (!test::HaveProgram("xdotool")) GTEST_SKIP() << "no xdotool (Debian xdotool)";
  if (!std::getenv("DISPLAY") && !test::HaveProgram("Xvfb")) GTEST_SKIP() << "no display and no Xvfb (Debian xvfb)";
  if (RanUnderVirtualDisplay("APersonSavesAFavouriteAndSeesItListedUnderTheNameField")) return;
  Install install;
  ASSERT_TRUE(WriteWindowSkins(install)) << "no label font";
  // As the headless test above: 菜单 Menu, 查找 Search, 收藏此地 Save
  // place; the name typed; 确定 OK; 收藏 Favourites; Escape back to the
  // map.
  const std::vector<WalkStep> walk = {
      {"1-save-place", {"tap 60 440", "tap 141 150", "tap 399 377"}},
      {"2-named", {"text home"}, 64, 100},
      {"3-listed", {"tap 436 40", "tap 141 247"}},
      {"4-map", {"key ESCAPE", "key ESCAPE"}, kMapTolerance},
  };
  WalkTheWindowAsTheScript(install, walk, false);
  EXPECT_NE(test::ReadHostFile(install.folder + "/FriendMap").find("home"), std::string::npos);
}

// A favourite held down with the mouse: the pen pressed on the list's
// first row and kept there, the message window (delete, edit, all) opens
// over the list while the pen is still down, its Delete takes the row and
// the record, each picture as the script's run of the same steps. The
// navigator then ends with the list still shown.
TEST(NavWindow, APersonHoldsAFavouriteDownAndDeletesItThroughTheMessageWindow) {
  if (!test::HaveProgram("import")) GTEST_SKIP() << "no ImageMagick";
  if (!test::HaveProgram("xdotool")) GTEST_SKIP() << "no xdotool (Debian xdotool)";
  if (!std::getenv("DISPLAY") && !test::HaveProgram("Xvfb")) GTEST_SKIP() << "no display and no Xvfb (Debian xvfb)";
  if (RanUnderVirtualDisplay("APersonHoldsAFavouriteDownAndDeletesItThroughTheMessageWindow")) return;
  Install install;
  ASSERT_TRUE(WriteWindowSkins(install)) << "no label font";
  const std::string friends = install.folder + "/FriendMap";
  // As the headless test of the held favourite: 菜单 Menu, 查找 Search,
  // 收藏此地 Save place; the name typed; 确定 OK; 收藏 Favourites; the first
  // row held 1.5 s; the message window's 删除 Delete.
  const std::vector<WalkStep> walk = {
      {"1-save-place", {"tap 60 440", "tap 141 150", "tap 399 377"}},
      {"2-named", {"text home"}, 64, 100},
      {"3-listed", {"tap 436 40", "tap 141 247"}, 64, 2000,
       [&](const Picture&) {
         EXPECT_NE(test::ReadHostFile(friends).find("home"), std::string::npos) << "the place saved";
       }},
      {"4-asked", {"hold 245 110 1500"}, 64, 2000,
       [](const Picture& seen) {
         // The message window's three buttons, each with its label on the
         // window's dark ground.
         for (const int centre : {251, 400, 549})
           EXPECT_TRUE(seen.LightIn(centre - 60, 280, centre + 60, 320)) << "a button at " << centre;
       }},
      {"5-deleted", {"tap 265 300"}, 64, 2000,
       [&](const Picture&) {
         ASSERT_TRUE(fs::exists(friends));
         EXPECT_EQ(test::ReadHostFile(friends).find("home"), std::string::npos) << "the record deleted";
       }},
  };
  WalkTheWindowAsTheScript(install, walk, false);
}

// The road query's keyboard and handwriting pad are the input method's, a
// program of its own that draws into the navigator's screen: opened with
// the mouse, 写 turns the keyboard into the pad, and 中 written on it with
// the mouse, stroke by stroke, stands in the edit field with its
// candidates beside the pad, as in the script's run.
TEST(NavWindow, APersonWritesOnTheInputMethodsPadWithTheMouseAsTheScriptDoes) {
  if (!test::HaveProgram("import")) GTEST_SKIP() << "no ImageMagick";
  if (!test::HaveProgram("xdotool")) GTEST_SKIP() << "no xdotool (Debian xdotool)";
  if (!std::getenv("DISPLAY") && !test::HaveProgram("Xvfb")) GTEST_SKIP() << "no display and no Xvfb (Debian xvfb)";
  if (RanUnderVirtualDisplay("APersonWritesOnTheInputMethodsPadWithTheMouseAsTheScriptDoes")) return;
  Install install;
  const std::string inputMethod = InstallInputMethod(install);
  ASSERT_TRUE(inputMethod.empty()) << inputMethod;
  // As scripts/handwriting_search.nav: 菜单 Menu, 查找 Search, 道路 Road;
  // 写 (750 450) the pad; 中: 丨 then 𠃍 of the box, its bottom, the long
  // middle stroke.
  const std::vector<WalkStep> walk = {
      {"1-keyboard", {"tap 60 440", "tap 141 150", "tap 141 117", "pause 3000"}},
      {"2-pad", {"tap 750 450"}},
      {"3-written",
       {"stroke 546,217 546,297", "stroke 546,217 666,217 666,297", "stroke 546,293 666,293",
        "stroke 606,167 606,353", "pause 2000"}},
  };
  WalkTheWindowAsTheScript(install, walk, true);
}

// The list's side of the screen: the list's dark page with its light rows'
// texts, over the map's light ground.
int64_t DarkIn(const Picture& p, int x0, int y0, int x1, int y1) {
  int64_t n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      n += c[0] + c[1] + c[2] < 3 * 80;
    }
  return n;
}

// scripts/route_list.nav: a saved route planned again, the route list
// opened from the menu, paged and closed by its OK key, then the
// simulated drive started.
TEST(RoavelNav, TheRouteListScriptListsTheRouteAndThenDrivesIt) {
  Install install;
  ASSERT_TRUE(WriteWindowSkins(install)) << "no label font";
  // A route in the west map (catalogue entry 0), as the navigator saves one.
  tools::SettingsFile settings;
  settings.mapName = mapmake::kDemoWestMap;
  settings.centreLon = 112.25f;
  settings.centreLat = 30.005f;
  settings.widthDegrees = 0.12f;
  settings.heightDegrees = 0.16f;
  settings.legCount = 1;
  settings.points = {{mapmake::kDemoWestIndex, 112.25f, 30.005f}, {mapmake::kDemoWestIndex, 112.29f, 29.985f}};
  test::WriteHostFile(install.folder + "/SysPara.prm", tools::Settings_WriteFile(settings));
  const std::string shots = install.Shots();
  const NavRun r = install.Play(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/route_list.nav"));
  ASSERT_EQ(r.status, 0) << r.out;
  std::map<std::string, Picture> shot;
  for (const char* name : {"1-planned", "2-route-list", "3-next-page", "4-closed", "5-driving"})
    ASSERT_TRUE(shot[name].Read(shots + "/" + std::string(name) + ".png")) << name << "\n" << r.out;
  // The list covers the right half with its dark page and light row texts,
  // the map stays on the left; its next page holds other rows.
  EXPECT_GT(DarkIn(shot["2-route-list"], 400, 60, 800, 360), 400 * 300 * 8 / 10) << "the list's page";
  EXPECT_TRUE(shot["2-route-list"].LightIn(510, 120, 700, 240)) << "the rows' road names";
  EXPECT_LT(DarkIn(shot["2-route-list"], 0, 160, 200, 360), 200 * 200 / 2) << "the map on the left";
  EXPECT_GT(Differing(shot["2-route-list"], shot["3-next-page"], 400, 60, 800, 360), 1000);
  // Closed: the route page of the menu; then the drive moves the map.
  EXPECT_GT(Differing(shot["2-route-list"], shot["4-closed"], 400, 60, 800, 360), 10000);
  EXPECT_GT(Differing(shot["4-closed"], shot["5-driving"], 0, 0, 800, 480), 10000);
}

// roavel_democity --install --route saves the route as the navigator
// does, each point with the catalogue index of the region map that holds
// it. Before, the west map's point carried index 1, the east map's, and the
// east one's 2, the overview map's: the navigator planned the route from
// the west map in the east one, its ends put on that map's roads along the
// line between the maps, 4.8 km and 1 km from the points saved.
TEST(RoavelNav, TheDemoCitysSavedRouteNamesTheRegionMapOfEachPoint) {
  constexpr size_t kPointsAt = 80, kPointBytes = 12;  // the settings file's route points
  test::DeviceRoot scratch;
  const std::string folder = scratch.Host("nav");
  // From the west map into the east one (one install: each is a whole city).
  const test::CommandRun r = test::RunCommand("'" + BinFolder() + "/roavel_democity' --no-pinyin --install '" +
                                              folder + "' --route 112.25,30.005,112.33,29.995 2>&1");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string bytes = test::ReadHostFile(folder + "/SysPara.prm");
  ASSERT_GE(bytes.size(), kPointsAt + 2 * kPointBytes);
  auto index = [&](size_t point) {
    return kit::LoadLeI32(reinterpret_cast<const uint8_t*>(bytes.data()) + kPointsAt + point * kPointBytes);
  };
  EXPECT_EQ(index(0), mapmake::kDemoWestIndex) << "the start's map";
  EXPECT_EQ(index(1), mapmake::kDemoEastIndex) << "the destination's map";
  EXPECT_EQ(std::string(bytes.c_str()), mapmake::kDemoWestMap) << "the current map, the start's";
}

// scripts/home.nav: a home set from the menu's settings page shows on the
// map as its icon (the red cross of the day style's icon strip), where the
// map before it had none.
TEST(RoavelNav, TheHomeScriptSetsAHomeThatTheMapShows) {
  Install install;
  const std::string shots = install.Shots();
  const NavRun r = install.Play(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/home.nav"));
  ASSERT_EQ(r.status, 0) << r.out;
  std::map<std::string, Picture> shot;
  for (const char* name : {"1-map", "2-home"})
    ASSERT_TRUE(shot[name].Read(shots + "/" + std::string(name) + ".png")) << name << "\n" << r.out;
  // Strong red pixels on the map between the panel's bars.
  auto red = [](const Picture& p) {
    int n = 0;
    for (int y = 70; y < 410; ++y)
      for (int x = 90; x < 720; ++x) {
        const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
        n += c[0] > 200 && c[1] < 90 && c[2] < 90;
      }
    return n;
  };
  EXPECT_GT(red(shot["2-home"]), red(shot["1-map"]) + 40) << "the home's icon";
  EXPECT_LT(Differing(shot["1-map"], shot["2-home"], 90, 70, 720, 410), 2000) << "the same map around it";
}

// scripts/road_search.nav: the road query opened from the panel's search
// page, 中山北路 found from typed 中山北 and shown, made the destination
// with the route drawn, and found again from its initials zsbl (the pinyin
// table of the street's characters beside the map).
TEST(RoavelNav, TheRoadSearchScriptFindsTheStreetMakesItTheDestinationAndFindsItByItsInitials) {
  Install install;
  test::WriteHostFile(install.folder + "/map/GB_PY_2.DAT",
                      tools::PinyinTableBytes(tools::ParseUnihanReadings(
                          "U+4E2D\tkMandarin\tzh\u014Dng\nU+5C71\tkMandarin\tsh\u0101n\n"
                          "U+5317\tkMandarin\tb\u011Bi\nU+8DEF\tkMandarin\tl\u00F9\n")));
  const std::string shots = install.Shots();
  const NavRun r = install.Play(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/road_search.nav"));
  ASSERT_EQ(r.status, 0) << r.out;
  std::map<std::string, Picture> shot;
  for (const char* name : {"1-start", "2-road-open", "3-road-typed", "4-road-chosen", "5-route",
                           "6-initials-typed", "7-initials-chosen"})
    ASSERT_TRUE(shot[name].Read(shots + "/" + std::string(name) + ".png")) << name << "\n" << r.out;
  // The dialog's edit field is light where the map shows its dark bar.
  EXPECT_TRUE(shot["2-road-open"].Light(270, 40));
  EXPECT_GT(Differing(shot["2-road-open"], shot["3-road-typed"], 0, 80, 480, 470), 1000) << "the list narrowed";
  EXPECT_GT(Differing(shot["1-start"], shot["4-road-chosen"], 0, 0, 800, 480), 10000) << "the map moved";
  EXPECT_GT(Differing(shot["4-road-chosen"], shot["5-route"], 0, 0, 800, 480), 1000) << "the route drawn";
  // The typed and the initials' lists begin with the same street.
  EXPECT_TRUE(shot["3-road-typed"].SameIn(shot["6-initials-typed"], 20, 95, 300, 150));
}

// Pixels of a rectangle unlike its top left pixel: a list row's text on
// its plain ground.
int64_t InkIn(const Picture& p, int x0, int y0, int x1, int y1) {
  int64_t n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += p.At(x, y) != p.At(x0, y0);
  return n;
}

// The road query's result rows a driver can see in a shot: of the five
// rows of a page (64 pixels high every 72 from y 80, x 16 to 476), those
// from the top whose plate shows at its right end as the first (current)
// row's or the second's, with a name's ink on it; a keyboard over a row
// shows its own ground there.
int RowsInSight(const Picture& p) {
  constexpr int kTop = 80, kPitch = 72, kMiddle = 32;
  const uint32_t current = p.At(470, kTop + kMiddle), other = p.At(470, kTop + kPitch + kMiddle);
  int rows = 0;
  for (int r = 0; r < 5; ++r) {
    const int top = kTop + kPitch * r;
    const uint32_t at = p.At(470, top + kMiddle);
    const bool plate = (at == current || at == other) && p.At(460, top + 16) == at && p.At(460, top + 48) == at;
    if (!plate || InkIn(p, 24, top + 8, 300, top + 56) <= 50) break;
    ++rows;
  }
  return rows;
}

// scripts/handwriting_search.nav: the road query starts the input method
// (a program of its own from the install folder, as the demo installs it:
// the program, its keyboard layouts and a handwriting dictionary trained by
// roavel_hwrtrain); 中 and 山 written on its pad as pen strokes narrow the
// list, 中山北路 is chosen and made the destination.
TEST(RoavelNav, TheHandwritingScriptWritesTheStreetOnTheInputMethodsPadAndMakesItTheDestination) {
  Install install;
  const std::string inputMethod = InstallInputMethod(install);
  ASSERT_TRUE(inputMethod.empty()) << inputMethod;
  const NavRun r = install.Play(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/handwriting_search.nav"));
  ASSERT_EQ(r.status, 0) << r.out;
  std::map<std::string, Picture> shot;
  for (const char* name : {"1-keyboard", "2-pad", "3-written", "4-picked", "5-row", "6-chosen", "7-route"})
    ASSERT_TRUE(shot[name].Read(install.Shots() + "/" + std::string(name) + ".png")) << name << "\n" << r.out;
  // The pad replaced the keyboard; a written character stands in the edit
  // field, the candidates beside the pad, and the list narrowed.
  EXPECT_GT(Differing(shot["1-keyboard"], shot["2-pad"], 0, 240, 800, 480), 10000) << "the pad";
  // The pad painted whole where it moved to: its candidates' ground, empty
  // before a character is written, where the letters' last row lay.
  EXPECT_EQ(InkIn(shot["2-pad"], 488, 364, 793, 476), 0) << "the pad's whole window painted";
  EXPECT_GT(Differing(shot["2-pad"], shot["3-written"], 16, 12, 476, 68), 50) << "a character in the edit";
  EXPECT_GT(InkIn(shot["3-written"], 488, 364, 793, 476), 500) << "the candidates";
  EXPECT_GT(Differing(shot["2-pad"], shot["4-picked"], 16, 82, 476, 230), 1000) << "the list narrowed";
  EXPECT_GT(Differing(shot["4-picked"], shot["5-row"], 0, 240, 800, 480), 10000) << "the keyboard gone";
  // The letters leave the list's first three rows in sight; the pad, in the
  // column right of the list, its whole page of five, before and after
  // writing (the list narrowed to six streets still fills its first page).
  EXPECT_EQ(RowsInSight(shot["1-keyboard"]), 3) << "under the letters";
  for (const char* withPad : {"2-pad", "3-written", "4-picked"}) EXPECT_EQ(RowsInSight(shot[withPad]), 5) << withPad;
  EXPECT_GT(Differing(shot["5-row"], shot["6-chosen"], 0, 0, 800, 480), 10000) << "the search page";
  EXPECT_GT(Differing(shot["6-chosen"], shot["7-route"], 0, 0, 800, 480), 10000) << "the route's map";
  const std::string recent = test::ReadHostFile(install.folder + "/RntAddr");
  EXPECT_NE(recent.find(tools::GbkOf(u"中山北路")), std::string::npos) << "the street, a recent destination";
}

// Saving a place on a full install: the name dialog opens with the input
// method's letters, which lie over the dialog's OK and Cancel. A tap on
// the dialog above the keyboard puts the keyboard away, a tap on the name
// field brings it back, and once it is away again OK saves the place under
// the typed name.
TEST(RoavelNav, TheNameDialogsKeyboardGoesAwayAtATapAboveItSoThatOkSavesTheTypedName) {
  Install install;
  ASSERT_TRUE(WriteWindowSkins(install)) << "no label font";
  const std::string inputMethod = InstallInputMethod(install);
  ASSERT_TRUE(inputMethod.empty()) << inputMethod;
  // 菜单 Menu, 查找 Search, 收藏此地 Save place; the name typed; the
  // dialog's ground above the keyboard; the name field; the ground; 确定 OK.
  // The input method runs on the host's clock, not the script's: real
  // pauses let it show and hide its letters before each shot.
  const NavRun run = install.Play(
      "wait 1500\ntap 60 440\nwait 1000\ntap 141 150\nwait 1000\ntap 399 377\nwait 2500\npause 3000\n"
      "text home\nwait 1500\nshot named\ntap 400 200\npause 1000\nwait 1000\nshot away\n"
      "tap 200 40\npause 1500\nwait 1500\nshot back\ntap 400 200\npause 1000\nwait 1000\ntap 436 40\nwait 1500\n"
      "shot saved\nquit\n");
  ASSERT_EQ(run.status, 0) << run.out;
  std::map<std::string, Picture> shot;
  for (const char* name : {"named", "away", "back", "saved"})
    ASSERT_TRUE(shot[name].Read(install.Shots() + "/" + std::string(name) + ".png")) << name << "\n" << run.out;
  // The letters' keys (y 300..480) over the dialog's foot, gone at the
  // tap above them and back at the tap on the field.
  EXPECT_GT(Differing(shot["named"], shot["away"], 0, 300, 800, 480), 10000) << "the keyboard put away";
  EXPECT_LT(Differing(shot["named"], shot["back"], 0, 300, 800, 480), 1000) << "the keyboard back";
  EXPECT_GT(Differing(shot["away"], shot["saved"], 0, 0, 800, 480), 10000) << "the dialog closed";
  const std::string favourites = test::ReadHostFile(install.folder + "/FriendMap");
  EXPECT_NE(favourites.find("home"), std::string::npos) << "the place saved under the typed name";
}

// The Andorra extract of ../shared/data compiled by roavel_mapc in the
// single-byte code page of Western names, and an install folder for it in
// the language folder of that code page and a Spanish region.
struct AndorraInstall {
  test::DeviceRoot scratch;
  std::string folder = scratch.Host("nav");
  std::string compiled;  // roavel_mapc's report, or why it failed
  bool Make() {
    const std::string extract = std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf";
    fs::create_directories(folder + "/map");
    fs::create_directories(folder + "/es");
    const std::string report = scratch.Host("mapc.txt");
    const int status = std::system(("'" + BinFolder() + "/roavel_mapc' '" + extract + "' '" + folder +
                                    "/map/ROAVEL_MAP_A_2.PKG' --code-page 1252 > '" + report + "' 2>&1")
                                       .c_str());
    compiled = test::ReadHostFile(report);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    fs::create_symlink(ROAVEL_PANEL_SKIN, folder + "/es/ROAVEL_OPRT_A.PKG");
    fs::create_symlink(ROAVEL_DIALOG_SKIN, folder + "/es/ROAVEL_MSG_A.PKG");
    fs::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder + "/es/map.ft");
    fs::create_symlink("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", folder + "/es/map.fta");
    tools::WriteHostConfig(folder, tools::kHostProgram, {{"CodePage", {"1252", "34001"}}}, {});
    return true;
  }
  NavRun Play(const std::string& scriptFile, const std::string& shots) const {
    return Nav("--script '" + std::string(ROAVEL_SOURCE_DIR) + "/scripts/" + scriptFile + "' --shots '" +
               scratch.Host(shots) + "' '" + folder + "'");
  }
};

// scripts/andorra_search.nav and scripts/andorra_restart.nav on compiled
// Andorra, the input method installed as a whole install has it (its
// letters lie over the dialogs' OK): a street found by its name, a house
// number on it made the destination, the nearest fuel station saved as a
// favourite; after a restart the favourite and the recent destinations are
// still listed.
TEST(RoavelNav, TheAndorraScriptsFindAStreetAHouseAndFuelAndARestartKeepsTheFavouriteAndTheRecent) {
  if (!fs::exists(std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf")) GTEST_SKIP() << "no ../shared/data";
  AndorraInstall install;
  ASSERT_TRUE(install.Make()) << install.compiled;
  const std::string inputMethod = InstallInputMethod(install);
  ASSERT_TRUE(inputMethod.empty()) << inputMethod;
  const NavRun first = install.Play("andorra_search.nav", "shots");
  ASSERT_EQ(first.status, 0) << first.out;
  std::map<std::string, Picture> shot;
  for (const char* name : {"1-start", "2-road-typed", "3-road-chosen", "4-house-typed", "5-route",
                           "6-nearby-index", "7-nearby-fuel", "8-favourite-named", "9-favourite-saved"})
    ASSERT_TRUE(shot[name].Read(install.scratch.Host("shots/" + std::string(name) + ".png"))) << name << "\n" << first.out;
  // The street's one row (its pieces are one street), the house's one
  // number, the fuel stations' rows: the first row holds a text, the second
  // holds one only where the list has two rows.
  constexpr int kRowLeft = 30, kRowRight = 460, kFirstTop = 95, kFirstBottom = 130, kSecondTop = 167,
                kSecondBottom = 202;
  struct Rows {
    const char* shot;
    bool second;
  } const lists[] = {{"2-road-typed", false}, {"4-house-typed", false}, {"7-nearby-fuel", true}};
  for (const Rows& l : lists) {
    EXPECT_GT(InkIn(shot[l.shot], kRowLeft, kFirstTop, kRowRight, kFirstBottom), 50) << l.shot;
    EXPECT_EQ(InkIn(shot[l.shot], kRowLeft, kSecondTop, kRowRight, kSecondBottom) > 50, l.second) << l.shot;
  }
  EXPECT_GT(Differing(shot["3-road-chosen"], shot["5-route"], 0, 0, 800, 480), 10000) << "the route's map";
  // Kept in files: the favourite under the station's name (no distance
  // before it), the house and the street as recent destinations.
  const std::string favourites = test::ReadHostFile(install.folder + "/FriendMap");
  EXPECT_NE(favourites.find(std::string("bp\0", 3)), std::string::npos);
  EXPECT_EQ(favourites.find(" km"), std::string::npos);
  const std::string recent = test::ReadHostFile(install.folder + "/RntAddr");
  EXPECT_NE(recent.find("11, Avinguda Meritxell"), std::string::npos);

  const NavRun again = install.Play("andorra_restart.nav", "restart");
  ASSERT_EQ(again.status, 0) << again.out;
  for (const char* name : {"1-restarted", "2-favourites", "3-recent"})
    ASSERT_TRUE(shot[name].Read(install.scratch.Host("restart/" + std::string(name) + ".png"))) << name << "\n" << again.out;
  EXPECT_GT(InkIn(shot["2-favourites"], kRowLeft, kFirstTop, kRowRight, kFirstBottom), 50) << "the favourite";
  EXPECT_EQ(InkIn(shot["2-favourites"], kRowLeft, kSecondTop, kRowRight, kSecondBottom), 0) << "one favourite";
  EXPECT_GT(InkIn(shot["3-recent"], kRowLeft, kFirstTop, kRowRight, kFirstBottom), 50) << "the house";
  EXPECT_GT(InkIn(shot["3-recent"], kRowLeft, kSecondTop, kRowRight, kSecondBottom), 50) << "the street";
}

// scripts/junction_drive.nav on compiled Andorra: the route set at the map
// cursor runs through the old town's streets; as the car nears a turn the
// junction view comes up with the road in and the road taken in the route
// colour, and it goes away again past the turn.
TEST(RoavelNav, OnCompiledAndorraTheJunctionViewShowsAsTheSimulatedCarNearsATurn) {
  if (!fs::exists(std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf")) GTEST_SKIP() << "no ../shared/data";
  AndorraInstall install;
  ASSERT_TRUE(install.Make()) << install.compiled;
  // The script's drags start from the whole map (a fresh folder opens on
  // Andorra la Vella at street zoom): the view kept as the whole map's fit
  // leaves it, the centre of the region map's box and its span.
  tools::SettingsFile settings;
  settings.mapName = "00000002";
  settings.centreLon = 1.600594401359558f;
  settings.centreLat = 42.52642059326172f;
  settings.widthDegrees = 0.40447497367858887f;
  settings.heightDegrees = 0.5147863030433655f;
  test::WriteHostFile(install.folder + "/SysPara.prm", tools::Settings_WriteFile(settings));
  const NavRun r = install.Play("junction_drive.nav", "junction");
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string shots = install.scratch.Host("junction");
  Picture route;
  ASSERT_TRUE(route.Read(shots + "/route.png")) << r.out;
  EXPECT_EQ(JunctionViewIn(route).green, 0) << "no view before the drive";
  int episodes = 0;
  bool up = false;
  for (int i = 1; i <= 34; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/drive-%02d.png", i);
    Picture p;
    ASSERT_TRUE(p.Read(shots + name)) << name << "\n" << r.out;
    const JunctionFound f = JunctionViewIn(p);
    const bool now = f.green > 0;
    if (now) {
      EXPECT_GT(f.red, 300) << name << ": the road in and the road taken";
      EXPECT_GT(f.redAway, 50) << name << ": the road taken leaves the centre";
    }
    episodes += now && !up;
    up = now;
  }
  // How many of the route's turns a shot catches depends on the drive's
  // pace; at least one, with the view gone again before the drive ends.
  EXPECT_GE(episodes, 1) << r.out;
  EXPECT_FALSE(up) << "the view went away after the last turn\n" << r.out;
}

// scripts/satellites.nav: a real receiver's capture fed into the GPS port
// while the navigator runs, the satellite window opened from the panel.
TEST(RoavelNav, TheSatelliteScriptShowsAReplayedReceiversSatellites) {
  const std::string capture = std::string(ROAVEL_SHARED_DATA) + "/nmea/haicom-305N.log";
  if (!fs::exists(capture)) GTEST_SKIP() << "no ../shared/data";
  test::PtyPair pty;
  if (!pty.ok()) GTEST_SKIP() << "no socat";
  Install install;
  ASSERT_TRUE(WriteWindowSkins(install)) << "no label font";
  // The receiver: the capture's sentences (gpsd keeps them with LF alone; a
  // receiver ends them with CR LF), a few hundred bytes at a time, over and
  // over as a receiver keeps sending: the navigator clears the port when it
  // opens it, which a loaded machine may do only after one pass is over.
  // The port end is held open meanwhile, and read once the navigator has
  // gone, so that a write waiting for room ends.
  std::string bytes;
  {
    std::istringstream in(test::ReadHostFile(capture));
    for (std::string line; std::getline(in, line) && bytes.size() < 64 * 1024;) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("$", 0) == 0) bytes += line + "\r\n";
    }
  }
  const int hold = ::open(pty.port().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_FALSE(bytes.empty()) << capture;
  ASSERT_GE(hold, 0) << pty.port();
  std::atomic<bool> stop{false}, sent{false};
  std::thread receiver([&] {
    for (size_t at = 0; !stop;) {
      if (!pty.Send(bytes.substr(at, 256))) break;
      at += 256;
      if (at >= bytes.size()) at = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    sent = true;
  });
  const std::string shots = install.Shots();
  const NavRun r = Nav("--script '" + install.Script(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/satellites.nav")) +
                       "' --shots '" + shots + "' '" + install.folder + "'", "ROAVEL_COM1='" + pty.port() + "' ");
  stop = true;
  while (!sent) {
    char drained[4096];
    [[maybe_unused]] const ssize_t n = ::read(hold, drained, sizeof drained);  // nothing: EAGAIN
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  receiver.join();
  if (hold >= 0) ::close(hold);
  ASSERT_EQ(r.status, 0) << r.out;
  std::map<std::string, Picture> shot;
  for (const char* name : {"1-map", "2-satellites", "3-map-page", "4-closed"})
    ASSERT_TRUE(shot[name].Read(shots + "/" + std::string(name) + ".png")) << name << "\n" << r.out;
  // The window covers the screen; its signal bars (the skin's accent or
  // warning red) stand in the bars' field at the bottom left.
  EXPECT_GT(Differing(shot["1-map"], shot["2-satellites"], 0, 0, 800, 480), 800 * 480 / 2);
  int64_t red = 0;
  const Picture& s = shot["2-satellites"];
  for (int y = 250; y < 430; ++y)
    for (int x = 16; x < 384; ++x) {
      const uint8_t* c = &s.rgb[(static_cast<size_t>(y) * s.width + x) * 3];
      red += c[0] > 180 && c[1] < 140 && c[2] < 100;
    }
  EXPECT_GT(red, 200) << "signal bars of the capture's satellites";
  // The receiver's dilutions of precision (its GSA sentences), PDOP, HDOP
  // and VDOP, each a value at the right of its cell on the row under the date.
  for (int cell = 0; cell < 3; ++cell) {
    const int left = 400 + cell * 128;
    EXPECT_TRUE(s.LightIn(left + 64, 200, left + 120, 222)) << "the value of dilution cell " << cell;
    EXPECT_TRUE(s.LightIn(left + 4, 200, left + 56, 222)) << "the label of dilution cell " << cell;
  }
  EXPECT_GT(Differing(shot["2-satellites"], shot["3-map-page"], 0, 0, 800, 480), 10000);
  EXPECT_LT(Differing(shot["1-map"], shot["4-closed"], 0, 60, 800, 400), 800 * 340 / 2) << "the map again";
}

// The plug-ins' pages in a run, the bus manager loading Waypath and Tflow
// beside the navigator. The stop rows of the route editor: where a row's
// icon and text lie.
constexpr int kStopRowLeft = 24, kStopRowTop = 72, kStopRowPitch = 64, kStopRowHeight = 56;
int StopRowTop(int row) { return kStopRowTop + row * kStopRowPitch; }
// Some light text in a row's text area (right of the icon column).
bool RowHasText(const Picture& p, int row) {
  return p.LightIn(kStopRowLeft + 60, StopRowTop(row) + 8, kStopRowLeft + 300, StopRowTop(row) + kStopRowHeight - 8);
}
// The colour at the middle of a row's icon.
const uint8_t* IconAt(const Picture& p, int row) {
  return &p.rgb[(static_cast<size_t>(StopRowTop(row) + kStopRowHeight / 2) * p.width + kStopRowLeft + 28 - 12) * 3];
}
// The route line's blue.
int64_t RouteBlue(const Picture& p, int x0, int y0, int x1, int y1) {
  int64_t n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      n += c[2] > 200 && c[0] < 100 && c[1] > 90 && c[1] < 160;
    }
  return n;
}

// scripts/stops_editor.nav: three streets picked in the road query become
// the editor's rows (start, via, destination, each with its icon); the
// row menu moves one down; "Go" plans the route through them; the route
// saved as 上班, a stop deleted, and the saved route opened again.
TEST(RoavelNav, TheStopsEditorBuildsARouteOfThreeStreetsPickedInTheRoadQuery) {
  Install install;
  const std::string shots = install.Shots();
  const NavRun r = install.Play(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/stops_editor.nav"));
  ASSERT_EQ(r.status, 0) << r.out;
  std::map<std::string, Picture> shot;
  for (const char* name : {"1-start", "2-stops-empty", "3-one-stop", "4-three-stops", "5-row-menu",
                           "6-moved-down", "7-route", "8-route-whole", "9-save-dialog", "10-saved", "11-deleted",
                           "12-open-dialog", "13-imported"})
    ASSERT_TRUE(shot[name].Read(shots + "/" + name + ".png")) << name << "\n" << r.out;
  // Empty, no row has a text; after one pick the first row has, the
  // second not; after three, the first two rows read light on blue (the
  // third is the selected one, dark on orange) and the fourth is empty.
  EXPECT_FALSE(RowHasText(shot["2-stops-empty"], 0));
  EXPECT_TRUE(Orange(shot["3-one-stop"], kStopRowLeft + 400, StopRowTop(0) + 10)) << "the pick is selected";
  EXPECT_FALSE(RowHasText(shot["3-one-stop"], 1));
  const Picture& three = shot["4-three-stops"];
  EXPECT_TRUE(RowHasText(three, 0));
  EXPECT_TRUE(RowHasText(three, 1));
  EXPECT_TRUE(Orange(three, kStopRowLeft + 400, StopRowTop(2) + 10)) << "the last pick is selected";
  EXPECT_FALSE(RowHasText(three, 3));
  // The icons from the strip: the start's green disc, a via's blue one,
  // the destination's red one.
  const uint8_t* start = IconAt(three, 0);
  EXPECT_TRUE(start[1] > start[0] + 60 && start[1] > start[2] + 40) << int(start[0]) << "," << int(start[1]) << "," << int(start[2]);
  const uint8_t* via = IconAt(three, 1);
  EXPECT_GT(via[2], via[0] + 80) << int(via[0]) << "," << int(via[1]) << "," << int(via[2]);
  const uint8_t* destination = IconAt(three, 2);
  EXPECT_GT(destination[0], destination[2] + 80) << int(destination[0]) << "," << int(destination[1]) << "," << int(destination[2]);
  // A tap on the second row selects it and shows the row menu along it;
  // the menu's down arrow takes its stop one row down, and the menu with it.
  const int menuLeft = 492;
  EXPECT_GT(Differing(three, shot["5-row-menu"], menuLeft, StopRowTop(1), 792, StopRowTop(1) + kStopRowHeight), 2000);
  EXPECT_TRUE(Orange(shot["5-row-menu"], kStopRowLeft + 400, StopRowTop(1) + 10));
  EXPECT_TRUE(Orange(shot["6-moved-down"], kStopRowLeft + 400, StopRowTop(2) + 10));
  EXPECT_GT(Differing(shot["5-row-menu"], shot["6-moved-down"], menuLeft, StopRowTop(2), 792,
                      StopRowTop(2) + kStopRowHeight), 2000);
  EXPECT_GT(Differing(shot["5-row-menu"], shot["6-moved-down"], kStopRowLeft + 60, StopRowTop(1), kStopRowLeft + 300,
                      StopRowTop(1) + kStopRowHeight), 200) << "another street in the second row";
  // Go: the map with the route of three stops drawn, its distance and time
  // in the bars at the foot.
  EXPECT_EQ(RouteBlue(shot["1-start"], 0, 60, 720, 410), 0);
  EXPECT_GT(RouteBlue(shot["7-route"], 0, 60, 720, 410), 3000);
  EXPECT_GT(RouteBlue(shot["8-route-whole"], 0, 60, 720, 410), 300) << "a thinner line zoomed out";
  EXPECT_TRUE(shot["7-route"].LightIn(592, 424, 680, 466)) << "the distance";
  // Saved under the typed name in the user's "Waypath" folder; the dialog
  // listed the route's stops in its rows.
  EXPECT_TRUE(fs::exists(install.folder + "/Waypath/\u4E0A\u73ED.wpl"));
  EXPECT_GT(Differing(shot["9-save-dialog"], shot["12-open-dialog"], 16, 152, 476, 286), 2000)
      << "three rows of stops, one row of a saved route";
  // The first stop deleted leaves two rows; opening 上班 brings back three.
  EXPECT_FALSE(RowHasText(shot["11-deleted"], 2));
  EXPECT_TRUE(RowHasText(shot["13-imported"], 1));
  EXPECT_TRUE(RowHasText(shot["13-imported"], 2));
  EXPECT_TRUE(shot["6-moved-down"].SameIn(shot["13-imported"], kStopRowLeft + 10, StopRowTop(1) + 6, kStopRowLeft + 446,
                                          StopRowTop(1) + kStopRowHeight - 6))
      << "公园街, the via, in the second row again";
}

// The road page of the demo skin (33): its rows, 440 x 56 pixels and 64
// apart under its title, each with its road's name in white right of the
// icon square.
constexpr int kRoadRowLeft = 180, kRoadRowRight = 620, kRoadRowTop = 128, kRoadRowPitch = 64, kRoadRowHeight = 56;

// The light pixels of a rectangle (a name in white, or in the focus
// yellow, on a dark ground), as offsets from the corner of their bounding
// box.
std::vector<std::pair<int, int>> LightText(const Picture& p, int left, int top, int right, int bottom) {
  std::vector<std::pair<int, int>> at;
  int x0 = right, y0 = bottom;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      if (c[0] > 200 && c[1] > 180) {
        at.emplace_back(x, y);
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
      }
    }
  for (auto& [x, y] : at) x -= x0, y -= y0;
  std::sort(at.begin(), at.end());
  return at;
}

std::vector<std::pair<int, int>> RoadRowName(const Picture& p, int row) {
  const int top = kRoadRowTop + row * kRoadRowPitch;
  return LightText(p, kRoadRowLeft + kRoadRowHeight + 4, top + 8, kRoadRowRight - 12, top + kRoadRowHeight - 8);
}

// The share of two texts' white pixels they have in common, aligned at
// their corners: 1 for the same name in the same size.
double SameText(const std::vector<std::pair<int, int>>& a, const std::vector<std::pair<int, int>>& b) {
  if (a.empty() || b.empty()) return 0;
  std::vector<std::pair<int, int>> common;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
  return static_cast<double>(common.size()) / static_cast<double>(std::max(a.size(), b.size()));
}

// scripts/alternative_roads.nav: a route set from the panel on 人民大道 a
// few metres from its crossing with 广州中路 and simulated; the road bar
// tapped at once opens the road page over the map with the roads within
// 40 m of the car, each row with its name (two rows, two names, every run);
// the second row picked closes the page, the car is put on that road and
// the drive goes on.
TEST(RoavelNav, TheRoadBarListsTheRoadsNearTheSimulatedCarAndAPickClosesTheListAndDrivesOn) {
  Install install;
  const std::string shots = install.Shots();
  const NavRun r = install.Play(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/alternative_roads.nav"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("shots 4"), std::string::npos) << r.out;
  std::map<std::string, Picture> shot;
  for (const char* name : {"1-route", "2-roads-near-the-car", "3-on-the-chosen-road", "4-driving-on"})
    ASSERT_TRUE(shot[name].Read(shots + "/" + name + ".png")) << name << "\n" << r.out;
  const Picture& list = shot["2-roads-near-the-car"];
  // The page's ground and its title, white on dark, over the map.
  EXPECT_GT(DarkShare(list), DarkShare(shot["1-route"]) + 0.2);
  EXPECT_GT(LightText(list, kRoadRowLeft, kRoadRowTop - 56, kRoadRowRight, kRoadRowTop).size(), 200u) << "the title";
  // Two rows with a name each (the first in the focus colour, the second
  // in white), and two different names.
  const auto first = RoadRowName(list, 0), second = RoadRowName(list, 1);
  EXPECT_GT(first.size(), 40u) << "the first road's name";
  EXPECT_GT(second.size(), 40u) << "the second road's name";
  EXPECT_LT(SameText(first, second), 0.8) << "two roads, two names";
  EXPECT_TRUE(Blue(list, kRoadRowLeft + 100, kRoadRowTop + kRoadRowPitch + 5)) << "the second row's face";
  EXPECT_FALSE(Blue(list, kRoadRowLeft + 100, kRoadRowTop + 2 * kRoadRowPitch + 5)) << "rows without a road are hidden";
  // The pick closes the page: the map again where its rows were, the road
  // bar back at the top; the drive then goes on.
  const Picture& picked = shot["3-on-the-chosen-road"];
  EXPECT_LT(DarkShare(picked), DarkShare(list) - 0.2);
  EXPECT_TRUE(RoadRowName(picked, 1).empty() || SameText(RoadRowName(picked, 1), second) < 0.5);
  EXPECT_GT(Differing(picked, shot["4-driving-on"], 150, 120, 700, 400), 2000) << "the map moves with the car";
}

// Two of the overlay's default traffic colours, red (status 1) and blue
// (status 4), which the map draws nowhere so strong.
int64_t TrafficColoured(const Picture& p) {
  int64_t n = 0;
  for (int y = 70; y < 410; ++y)
    for (int x = 90; x < 720; ++x) {
      const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      const bool red = c[0] > 200 && c[1] < 120 && c[2] < 120;
      const bool blue = c[2] > 200 && c[0] < 170 && c[1] < 170;
      n += red || blue;
    }
  return n;
}

double Brightness(const Picture& p) {
  int64_t sum = 0;
  for (int y = 70; y < 410; ++y)
    for (int x = 90; x < 720; ++x) {
      const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      sum += c[0] + c[1] + c[2];
    }
  return static_cast<double>(sum) / (3.0 * 630 * 340);
}

// scripts/traffic.nav: the overlay's files of the demo city (each region
// map's roads with a state cycling through the statuses), the overlay on
// at the start, hidden from the traffic page, shown again, shown over a
// dimmed map.
TEST(RoavelNav, TheTrafficPageHidesAndShowsTheCitysRoadsInTheirTrafficColours) {
  Install install;
  const fs::path traffic = fs::path(ROAVEL_DEMO_PACKAGE).parent_path() / "Tflow";
  ASSERT_TRUE(fs::exists(traffic / "00000002.bi1")) << traffic;
  fs::copy(traffic, install.folder + "/Tflow", fs::copy_options::recursive);
  const std::string shots = install.Shots();
  const NavRun r = install.Play(test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/traffic.nav"));
  ASSERT_EQ(r.status, 0) << r.out;
  std::map<std::string, Picture> shot;
  for (const char* name : {"1-map", "2-traffic-page", "3-hidden", "4-traffic", "5-dimmed"})
    ASSERT_TRUE(shot[name].Read(shots + "/" + name + ".png")) << name << "\n" << r.out;
  const int64_t hidden = TrafficColoured(shot["3-hidden"]);
  EXPECT_LT(hidden, 200);
  EXPECT_GT(TrafficColoured(shot["1-map"]), hidden + 5000);
  EXPECT_GT(TrafficColoured(shot["4-traffic"]), hidden + 5000);
  EXPECT_GT(TrafficColoured(shot["5-dimmed"]), hidden + 5000);
  EXPECT_LT(Brightness(shot["5-dimmed"]), Brightness(shot["4-traffic"]) - 30) << "the map under the veil";
  // The traffic page's "Hide" tile is checked (orange) while the overlay shows.
  EXPECT_TRUE(Orange(shot["2-traffic-page"], 560, 80));
}

}  // namespace

namespace {

// The outside libraries' log of a run, one "<ms> <library>: <text>" a line:
// the texts of one library.
std::vector<std::string> LibraryLines(const std::string& log, const std::string& library) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(": ");
    const size_t space = line.find(' ');
    if (colon == std::string::npos || space == std::string::npos || space > colon) continue;
    if (line.substr(space + 1, colon - space - 1) == library) lines.push_back(line.substr(colon + 2));
  }
  return lines;
}

// English chosen in the driver's saved settings (the speech language 1 with
// the female role 1001): the speech library is told before it says anything,
// every prompt of the drive is worded in English and heard in espeak-ng's
// English voice with its female variant, the route summary too.
TEST(RoavelNav, EnglishChosenInTheSavedSettingsIsSpokenByTheEnglishVoiceFromTheFirstPrompt) {
  Install install;
  // The drive planned and simulated for a while.
  const std::string planned = EnglishSpeechUpToTheSimulation(install);
  ASSERT_FALSE(planned.empty());
  const std::string log = install.scratch.Host("outside.log");
  const NavRun r = install.Play(planned + "wait 8000\nshot spoken\nquit\n",
                                "ROAVEL_OUTSIDE_LOG='" + log + "' ");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> tts = LibraryLines(test::ReadHostFile(log), "MyRoavelTTS");
  if (tts.empty()) GTEST_SKIP() << "MyRoavelTTS is not built (libespeak-ng-dev missing)\n" << r.out;
  int language = -1, role = -1, spoken = 0, played = 0;
  std::string said;
  for (const std::string& line : tts) {
    if (line.rfind("language ", 0) == 0) language = std::atoi(line.c_str() + 9);
    if (line.rfind("role ", 0) == 0) role = std::atoi(line.c_str() + 5);
    if (line.rfind("speak ", 0) == 0) {
      ++spoken;
      said += "  " + line.substr(6) + "\n";
      EXPECT_EQ(language, 1) << "told English before: " << line;
      EXPECT_EQ(role, 1) << "told the female role before: " << line;
      // Worded in English: the words before a road's name (the demo
      // city's names are Chinese) are English ones.
      const std::string text = line.substr(6);
      size_t words = 0;
      while (words < text.size() && static_cast<unsigned char>(text[words]) < 0x80) ++words;
      EXPECT_NE(text.substr(0, words).find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << line;
      EXPECT_GE(words, 10u) << "worded in English: " << line;
    }
    if (line.rfind("play ", 0) == 0) {
      ++played;
      EXPECT_NE(line.find("voice en+f3"), std::string::npos) << line;
    }
  }
  std::printf("said in the drive:\n%s", said.c_str());
  EXPECT_NE(said.find("the distance to your destination is "), std::string::npos) << "the route summary in English";
  EXPECT_GT(spoken, 0) << r.out;
  EXPECT_GT(played, 0) << r.out;
}

// scripts/voice.nav, then a drive: the voice page the search page's title
// bar opens. Its voice search opens the road query by voice, which hears a
// name espeak-ng said in place of a microphone; its language tiles choose
// Mandarin, then English, each looking pressed while it is the one chosen
// and kept in the user's settings; the drive after it is spoken in English
// from its first prompt.
TEST(RoavelNav, TheVoicePagesTilesOpenTheVoiceRoadQueryAndChooseEnglishForTheNextDrive) {
  if (!fs::exists(BinFolder() + "/MyRoavelESR.so")) GTEST_SKIP() << "MyRoavelESR is not built (libpocketsphinx-dev missing)";
  if (!test::HaveProgram("espeak-ng") || !test::HaveProgram("sox")) GTEST_SKIP() << "espeak-ng or sox is not installed";
  Install install;
  const std::string said = install.scratch.Host("said.wav");
  ASSERT_TRUE(test::SpeakForRecogniser("Zhongshan Road", said));
  std::string script = test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/voice.nav");
  ASSERT_TRUE(script.ends_with("quit\n"));
  script.resize(script.size() - 5);
  // The drive of scripts/drive_panel.nav, planned and simulated for a while.
  const std::string drive = test::ReadHostFile(ROAVEL_SOURCE_DIR "/scripts/drive_panel.nav");
  const size_t start = drive.find("\ndrag "), simulating = drive.find("shot 4-simulating");
  ASSERT_TRUE(start != std::string::npos && simulating != std::string::npos);
  script += drive.substr(start + 1, simulating - start - 1) + "wait 8000\nshot 9-spoken\nquit\n";
  const std::string log = install.scratch.Host("outside.log");
  const NavRun r = install.Play(script, "ROAVEL_ESR_INPUT='" + said + "' ROAVEL_OUTSIDE_LOG='" + log + "' ");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string shots = install.Shots();
  std::map<std::string, Picture> shot;
  for (const char* name : {"2-search-page", "3-voice-page", "4-voice-search", "5-cancelled", "6-chinese",
                           "7-english", "8-map", "9-spoken"})
    ASSERT_TRUE(shot[name].Read(shots + "/" + name + ".png")) << name << "\n" << r.out;
  // The shots are kept for a person to look at.
  const std::string kept = std::string(ROAVEL_TEST_OUTPUT_DIR) + "/voice-page";
  fs::remove_all(kept);
  fs::create_directories(kept);
  fs::copy(shots, kept);
  // The search page keeps its tiles where they were; the voice page is
  // another page.
  EXPECT_TRUE(Blue(shot["2-search-page"], 40, 210) && Orange(shot["2-search-page"], 560, 210)) << "Favourites, Go here";
  EXPECT_GT(Differing(shot["2-search-page"], shot["3-voice-page"], 0, 0, 800, 480), 40000);
  // The road query by voice over it: the list's first row focused, Cancel
  // and OK beside the edit's place, and no edit field to type into (the
  // recording's meter stands in its place).
  const Picture& voice = shot["4-voice-search"];
  EXPECT_TRUE(Orange(voice, 240, 100)) << "the first row";
  EXPECT_TRUE(Blue(voice, 310, 20) && Blue(voice, 400, 20)) << "Cancel and OK";
  EXPECT_LT(ShareIn(voice, 16, 16, 476, 72, LightPixel), 0.1) << "an edit field";
  // Where the edit stands: the level bar while the recording runs, then the
  // name picked (the dialog tests check that the recogniser's own figures
  // are never drawn there; a picture cannot tell a name from figures).
  EXPECT_EQ(Differing(shot["3-voice-page"], shot["5-cancelled"], 0, 0, 800, 480), 0) << "Cancel leads back";
  // The language chosen looks pressed, the other not.
  EXPECT_TRUE(Orange(shot["6-chinese"], 310, 100) && Blue(shot["6-chinese"], 570, 100)) << "Mandarin";
  EXPECT_TRUE(Blue(shot["7-english"], 310, 100) && Orange(shot["7-english"], 570, 100)) << "English";
  // Kept in the user's copy of the panel's settings.
  const std::string settings = test::ReadHostFile(install.folder + "/cn/RoavelOprt_Cfg.Cfg");
  EXPECT_NE(settings.find("With_TTS,1,"), std::string::npos) << settings;
  EXPECT_NE(settings.find("TTS_LANGUAGE_ID,1,1000,"), std::string::npos) << settings;
  // The speech library told Mandarin, then English with the plain role,
  // before the drive's first prompt; every prompt worded in English and
  // said in espeak-ng's English voice.
  const std::vector<std::string> tts = LibraryLines(test::ReadHostFile(log), "MyRoavelTTS");
  if (tts.empty()) GTEST_SKIP() << "MyRoavelTTS is not built (libespeak-ng-dev missing)\n" << r.out;
  std::vector<int> languages;
  int role = -1, spoken = 0, played = 0;
  for (const std::string& line : tts) {
    if (line.rfind("language ", 0) == 0) languages.push_back(std::atoi(line.c_str() + 9));
    if (line.rfind("role ", 0) == 0) role = std::atoi(line.c_str() + 5);
    if (line.rfind("speak ", 0) == 0) {
      ++spoken;
      EXPECT_EQ(languages, (std::vector<int>{2, 1})) << line;
      EXPECT_EQ(role, 0) << line;
      const std::string text = line.substr(6);
      size_t words = 0;
      while (words < text.size() && static_cast<unsigned char>(text[words]) < 0x80) ++words;
      EXPECT_GE(words, 10u) << "worded in English: " << line;
    }
    if (line.rfind("play ", 0) == 0) {
      ++played;
      EXPECT_TRUE(line.ends_with("voice en")) << line;
    }
  }
  EXPECT_GT(spoken, 0) << r.out;
  EXPECT_GT(played, 0) << r.out;
}


// scripts/voice.nav on compiled Andorra, whose roads have Latin names: the
// voice search tile hears a road's name and lists the road; a sentence
// that is no road's name lists nothing.
TEST(RoavelNav, OnCompiledAndorraTheVoiceSearchTileListsTheRoadSaidAndNothingForASentence) {
  if (!fs::exists(std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf")) GTEST_SKIP() << "no ../shared/data";
  if (!fs::exists(BinFolder() + "/MyRoavelESR.so")) GTEST_SKIP() << "MyRoavelESR is not built (libpocketsphinx-dev missing)";
  if (!test::HaveProgram("espeak-ng") || !test::HaveProgram("sox")) GTEST_SKIP() << "espeak-ng or sox is not installed";
  AndorraInstall install;
  ASSERT_TRUE(install.Make()) << install.compiled;
  const struct {
    const char* said;
    bool listed;
  } cases[] = {{"Carrer Major", true}, {"play some music", false}};
  for (const auto& c : cases) {
    const std::string said = install.scratch.Host("said.wav"), shots = install.scratch.Host("voice");
    ASSERT_TRUE(test::SpeakForRecogniser(c.said, said));
    fs::remove_all(shots);
    const NavRun r = Nav("--script '" ROAVEL_SOURCE_DIR "/scripts/voice.nav' --shots '" + shots + "' '" +
                             install.folder + "'",
                         "ROAVEL_ESR_INPUT='" + said + "' ");
    ASSERT_EQ(r.status, 0) << r.out;
    Picture p;
    ASSERT_TRUE(p.Read(shots + "/4-voice-search.png")) << r.out;
    EXPECT_LT(ShareIn(p, 16, 16, 476, 72, LightPixel), 0.1) << c.said << ": an edit field";
    EXPECT_EQ(p.LightIn(16, 16, 240, 64), c.listed) << c.said << ": the name heard where the edit stands, or nothing";
    EXPECT_EQ(InkIn(p, 30, 95, 460, 130) > 50, c.listed) << c.said;
  }
}

}  // namespace
