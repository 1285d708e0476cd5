// roavel_nav run as a person runs it, on an install folder of the demo
// city: headless with a script that zooms, drags across the border between
// the two region maps and saves screenshots; and in a desktop window under a
// virtual X display, where a screenshot of the display shows what the
// in-memory screen holds.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/lib/install_writer.h"
#include "tools/lib/skin_maker.h"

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

NavRun Nav(const std::string& arguments) {
  NavRun r;
  // A navigator that does not end fails its test within minutes.
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 timeout -k 20 300 '" + BinFolder() +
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
  NavRun Play(const std::string& script) const {
    return Nav("--script '" + Script(script) + "' --shots '" + Shots() + "' '" + folder + "'");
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
  EXPECT_FALSE(start.Light(400, 40));
  for (const Picture* dialog : {&open, &typed, &page2, &again}) EXPECT_TRUE(dialog->Light(400, 40));
  EXPECT_FALSE(chosen.Light(400, 40));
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
  if (!tools::SkinLabelFontPath().empty()) EXPECT_GT(ink, 40) << "the city's name";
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

// The display's pixels through ImageMagick's import, as text.
Picture Display() {
  Picture d;
  const std::string file = fs::temp_directory_path() / ("roavel-display-" + std::to_string(::getpid()) + ".png");
  if (std::system(("import -window root " + file + " 2>/dev/null").c_str()) == 0) d.Read(file);
  fs::remove(file);
  return d;
}

TEST(NavWindow, TheDesktopWindowShowsTheScreenAfterAScriptedDrag) {
  if (!test::HaveProgram("import")) GTEST_SKIP() << "no ImageMagick";
  if (!std::getenv("DISPLAY")) {
    // Without a display the test runs itself again under a virtual one.
    if (!test::HaveProgram("xvfb-run")) GTEST_SKIP() << "no display and no xvfb-run (Debian xvfb)";
    test::DeviceRoot logs;
    const std::string log = logs.Host("xvfb.txt");
    // The test runs whole in the child, whatever shard the runner gave this one.
    const int status = std::system(("env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS xvfb-run -a -s '-screen 0 1024x768x24' '" + BinFolder() +
                                    "/host_tests' --gtest_filter=NavWindow.* > '" + log + "' 2>&1")
                                       .c_str());
    // The child's report, each line indented so that no line of it reads as
    // this program's own summary.
    std::string report;
    std::istringstream lines(test::ReadHostFile(log));
    for (std::string line; std::getline(lines, line);) report += "  | " + line + "\n";
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("[  PASSED  ] 1 test"), std::string::npos) << report;
    return;
  }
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
  int differ = 0;
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x) differ += display.At(ox + x, oy + y) != screen.At(x, y);
  EXPECT_EQ(differ, 0);
  const std::string out = test::ReadHostFile(install.scratch.Host("out.txt"));
  EXPECT_NE(out.find("first frame "), std::string::npos) << out;
}

}  // namespace
