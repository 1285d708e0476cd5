// The one-command install of a map of Western names: a small extract of a
// town with German names (ö, ü, ß) written as OpenStreetMap XML, made into an
// install folder by scripts/install.sh as the README's first section says,
// and roavel_nav started on it headless. The folder is English (the language
// folder eng\ with skins labelled in English alone, the English voice, code
// page 1252), the navigator draws the names through the package's own code
// page table as roavel_render does, and the demo city's traffic files, left
// in the folder, are not drawn over the town.
//
// A name is checked by drawing the town twice, once named "Mönchhöfen" and
// once "Monchhofen": read as Latin-1 the two labels differ by the dots of
// the umlauts alone; read as a double-byte code page "ön" would be one
// Chinese character and the labels would differ in their width and shape.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/lib/keyboard_layouts.h"

namespace {

namespace fs = std::filesystem;

using test::CommandRun;

std::string BinFolder() { return test::ProgramFolder(); }

CommandRun Command(const std::string& command) { return test::RunCommand(command); }

// The environment of every program run here: sanitizer leak reports off
// (the programs end through exit paths that keep their last blocks), and
// shared-memory names of this run's own.
std::string Environment() {
  static std::atomic<int> runs{0};
  return "ASAN_OPTIONS=detect_leaks=0 ROAVEL_OBJECT_NAMESPACE=western" + std::to_string(::getpid()) + "." +
         std::to_string(++runs) + ". ";
}

std::string Tag(const std::string& k, const std::string& v) { return "<tag k=\"" + k + "\" v=\"" + v + "\"/>"; }

// A town of 12 x 12 nodes about 90 m apart around (9.50, 50.50): its place
// node in the middle, streets along every second row and column, named in
// German, and two blocks of houses. With `farVillage`, a country road
// leaves the town eastwards for 0.3 degrees (about 21 km) to a village, so
// that the middle of the extract's box lies in empty country far from the
// town.
std::string TownExtract(const std::string& townName, bool farVillage = false) {
  std::ostringstream x;
  x.precision(10);
  x << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n";
  const auto id = [](int row, int column) { return 1 + row * 12 + column; };
  for (int row = 0; row < 12; ++row)
    for (int column = 0; column < 12; ++column)
      x << "<node id=\"" << id(row, column) << "\" version=\"1\" lat=\"" << 50.50 + row * 0.0008 << "\" lon=\""
        << 9.50 + column * 0.00125 << "\"/>\n";
  x << "<node id=\"500\" version=\"1\" lat=\"" << 50.50 + 5.5 * 0.0008 << "\" lon=\"" << 9.50 + 5.5 * 0.00125
    << "\">" << Tag("place", "town") << Tag("name", townName) << Tag("population", "12000") << "</node>\n";
  if (farVillage) {
    // The road's nodes 601 to 630 east of the town's edge, the village at its end.
    for (int i = 1; i <= 30; ++i)
      x << "<node id=\"" << 600 + i << "\" version=\"1\" lat=\"" << 50.5040 << "\" lon=\"" << 9.51375 + i * 0.01
        << "\"/>\n";
    x << "<node id=\"700\" version=\"1\" lat=\"" << 50.5045 << "\" lon=\"" << 9.81375 << "\">" << Tag("place", "village")
      << Tag("name", "Fernhausen") << "</node>\n";
    x << "<way id=\"900\" version=\"1\"><nd ref=\"" << id(5, 11) << "\"/>";
    for (int i = 1; i <= 30; ++i) x << "<nd ref=\"" << 600 + i << "\"/>";
    x << Tag("highway", "secondary") << Tag("name", "Landstraße") << "</way>\n";
  }
  const char* const rows[] = {"Königstraße", "Mühlenweg", "Schloßgasse", "Brückenstraße", "Gärtnerweg", "Hauptstraße"};
  const char* const columns[] = {"Lindenallee", "Kirchgasse", "Römerstraße", "Bahnhofstraße", "Fischergasse", "Talweg"};
  int way = 1000;
  for (int i = 0; i < 6; ++i) {
    x << "<way id=\"" << ++way << "\" version=\"1\">";
    for (int column = 0; column < 12; ++column) x << "<nd ref=\"" << id(2 * i, column) << "\"/>";
    x << Tag("highway", i == 3 ? "primary" : "residential") << Tag("name", rows[i]) << "</way>\n";
    x << "<way id=\"" << ++way << "\" version=\"1\">";
    for (int row = 0; row < 12; ++row) x << "<nd ref=\"" << id(row, 2 * i + 1) << "\"/>";
    x << Tag("highway", "residential") << Tag("name", columns[i]) << "</way>\n";
  }
  for (int block : {0, 4}) {
    const int r = 3 + block / 4, c = 4 + block;
    x << "<way id=\"" << ++way << "\" version=\"1\"><nd ref=\"" << id(r, c) << "\"/><nd ref=\"" << id(r, c + 1)
      << "\"/><nd ref=\"" << id(r + 1, c + 1) << "\"/><nd ref=\"" << id(r + 1, c) << "\"/><nd ref=\"" << id(r, c)
      << "\"/>" << Tag("building", "yes") << "</way>\n";
  }
  x << "</osm>\n";
  return x.str();
}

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
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Pixels that differ between two pictures of one size (all of them when
// the sizes differ), outside a rectangle left out (the navigator's clock
// tile, which shows the minute each run took its shot in).
int64_t Differing(const Picture& a, const Picture& b, int skipLeft = 0, int skipTop = 0, int skipRight = 0,
                  int skipBottom = 0) {
  if (a.width != b.width || a.height != b.height) return int64_t{a.width} * a.height + 1;
  int64_t n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (!(x >= skipLeft && x < skipRight && y >= skipTop && y < skipBottom))
        n += std::memcmp(a.At(x, y), b.At(x, y), 3) != 0;
  return n;
}

// Pixels that differ between two pictures of one size inside a rectangle.
int64_t DifferingIn(const Picture& a, const Picture& b, int left, int top, int right, int bottom) {
  if (a.width != b.width || a.height != b.height) return int64_t{a.width} * a.height + 1;
  int64_t n = 0;
  for (int y = top; y < bottom && y < a.height; ++y)
    for (int x = left; x < right && x < a.width; ++x) n += std::memcmp(a.At(x, y), b.At(x, y), 3) != 0;
  return n;
}

// The light pixels where the handwriting pad's writing area lies (the
// column right of the dialogs' list, under its page buttons).
int64_t PadAreaLight(const Picture& p) {
  int64_t n = 0;
  for (int y = 170; y < 350 && y < p.height; ++y)
    for (int x = 500; x < 710 && x < p.width; ++x) n += p.At(x, y)[0] > 230 && p.At(x, y)[1] > 230 && p.At(x, y)[2] > 230;
  return n;
}

// Pixels of the skin's blue (the dialogs' keys and rows) inside a
// rectangle; the input method's keys are grey.
int64_t SkinBlueIn(const Picture& p, int left, int top, int right, int bottom) {
  int64_t n = 0;
  for (int y = top; y < bottom && y < p.height; ++y)
    for (int x = left; x < right && x < p.width; ++x) {
      const uint8_t* c = p.At(x, y);
      n += c[2] > 100 && c[2] > c[0] + 60;
    }
  return n;
}

// The traffic colours of the demo city's overlay (red and blue lines).
int64_t TrafficColoured(const Picture& p) {
  int64_t n = 0;
  for (int y = 70; y < 410 && y < p.height; ++y)
    for (int x = 90; x < 720 && x < p.width; ++x) {
      const uint8_t* c = p.At(x, y);
      n += (c[0] > 200 && c[1] < 120 && c[2] < 120) || (c[2] > 200 && c[0] < 170 && c[1] < 170);
    }
  return n;
}

// An extract's text and the code page its names are compiled in.
struct Extract {
  std::string text;
  std::string codePage = "1252";
};

// scripts/install.sh run on an extract into `folder` (without the
// handwriting's stroke data: learning it whole takes long under the
// sanitizers, and the install says last that the pad is a toy).
CommandRun RunInstall(const std::string& extract, const std::string& codePage, const std::string& folder,
                      const std::string& noStrokeData) {
  return Command(Environment() + "BIN='" + BinFolder() + "' HANZI_DATA='" + noStrokeData + "' '" ROAVEL_SOURCE_DIR
                 "/scripts/install.sh' '" + folder + "' '" + extract + "' " + codePage);
}

// The folder where the shards of one run of the test command keep the
// fixtures they share (scripts/run-tests.sh names it afresh for each run),
// or none when a test program runs on its own.
std::string SharedFixtures() {
  const char* folder = std::getenv("ROAVEL_SHARED_FIXTURES");
  return folder ? folder : "";
}

// FNV-1a of a text: the name of a shared install is its extract's and its
// code page's.
uint64_t Fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// An install of an extract made once in the shared folder `shared` (the
// first caller makes it while the others wait on its lock) and copied into
// `folder`: install.sh's report as it made it.
CommandRun SharedInstall(const std::string& shared, const Extract& e, const std::string& folder) {
  char name[32];
  std::snprintf(name, sizeof name, "western-%016llx",
                static_cast<unsigned long long>(Fnv1a(e.codePage + "\n" + e.text)));
  const std::string made = shared + "/" + name;
  fs::create_directories(shared);
  const int lock = ::open((made + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    CommandRun failed;
    failed.out = made + ".lock: " + std::strerror(errno);
    if (lock >= 0) ::close(lock);
    return failed;
  }
  if (!fs::exists(made + "/status")) {
    fs::remove_all(made);
    fs::create_directories(made);
    test::WriteHostFile(made + "/town.osm", e.text);
    const CommandRun run = RunInstall(made + "/town.osm", e.codePage, made + "/nav", made + "/no-stroke-data");
    test::WriteHostFile(made + "/out.txt", run.out);
    test::WriteHostFile(made + "/status", std::to_string(run.status));
  }
  CommandRun installed;
  installed.status = std::atoi(test::ReadHostFile(made + "/status").c_str());
  installed.out = test::ReadHostFile(made + "/out.txt");
  if (installed.status == 0) fs::copy(made + "/nav", folder, fs::copy_options::recursive);
  ::close(lock);
  return installed;
}

// One install: the extract written, scripts/install.sh run on it. In a run
// of the test command an extract is installed once (an install takes about
// a minute under the sanitizers, and several tests install the same town):
// the first test to need it makes it in the shared folder while the others
// wait, and each test copies it into a folder of its own, which the
// navigator then writes its settings into.
struct WesternInstall {
  test::DeviceRoot scratch;
  std::string folder = scratch.Host("nav");
  CommandRun installed;
  explicit WesternInstall(const std::string& townName, bool farVillage = false)
      : WesternInstall(Extract{TownExtract(townName, farVillage)}) {}
  explicit WesternInstall(const Extract& e) {
    if (const std::string shared = SharedFixtures(); !shared.empty()) {
      installed = SharedInstall(shared, e, folder);
      return;
    }
    const std::string extract = scratch.Host("town.osm");
    test::WriteHostFile(extract, e.text);
    installed = RunInstall(extract, e.codePage, folder, scratch.Host("no-stroke-data"));
  }
  // roavel_nav headless with a script; its shots under `shots`.
  CommandRun Play(const std::string& script, const std::string& shots) const {
    const std::string path = scratch.Host(shots + ".nav");
    test::WriteHostFile(path, script);
    return Command(Environment() + "timeout -k 20 300 '" + BinFolder() + "/roavel_nav' --script '" + path +
                   "' --shots '" + scratch.Host(shots) + "' '" + folder + "'");
  }
  // roavel_render of the install's map around the town.
  CommandRun Render(const std::string& png) const {
    return Command(Environment() + "'" + BinFolder() + "/roavel_render' --lonlat 9.506875,50.5044 --width 1500 '" +
                   folder + "/map' '" + scratch.Host(png) + "'");
  }
  std::string Shot(const std::string& shots, const std::string& name) const {
    return scratch.Host(shots + "/" + name + ".png");
  }
};

// The select-map dialog of the English folder as a driver meets it: the
// panel's menu, its settings page and the maps button open it with the
// letters' keyboard over the screen's bottom; its "123" key brings the
// number pad at the right instead, which leaves the quick keys under the
// list in sight; they type the hyphen and an accented capital. The input
// method runs on the host's clock, not the script's: the pauses let it show
// the letters before "123" is tapped, and the number pad after it (without
// them, under a loaded machine's sanitizer tree, the letters came up over
// the quick keys after they were tapped).
const char kSelectMap[] =
    "wait 4000\n"
    "tap 60 440\nwait 800\n"
    "tap 140 345\nwait 800\n"
    "tap 656 150\nwait 2500\n"
    "pause 3000\nwait 500\n"
    "tap 650 450\nwait 1500\n"
    "pause 1500\nwait 300\n"
    "shot 1-select-map\n"
    "tap 46 404\npause 400\nwait 800\n"
    "shot 2-hyphen\n"
    "tap 112 404\npause 400\nwait 800\n"
    "shot 3-accent\n"
    "quit\n";

const char kFirstFrames[] =
    "wait 6000\n"
    "shot 1-first\n"
    "key F1\nwait 800\n"
    "shot 2-menu\n"
    "quit\n";

TEST(WesternInstall, OneCommandMakesAnEnglishFolderWhoseNamesDrawByTheMapsOwnCodePage) {
  if (!test::HaveProgram("espeak-ng")) GTEST_SKIP() << "no espeak-ng: install.sh leaves the voice out";
  // The two installs side by side (each takes minutes under the sanitizers).
  std::unique_ptr<WesternInstall> plainInstall;
  std::thread other([&] { plainInstall = std::make_unique<WesternInstall>("Monchhofen"); });
  WesternInstall umlauts("Mönchhöfen");
  other.join();
  const WesternInstall& plain = *plainInstall;
  ASSERT_EQ(umlauts.installed.status, 0) << umlauts.installed.out;
  ASSERT_EQ(plain.installed.status, 0) << plain.installed.out;
  const std::string& f = umlauts.folder;
  // The English language folder with its skins and voice, the map's code
  // page in the configuration; nothing of the Chinese folder.
  for (const char* file : {"eng/ROAVEL_OPRT_A.PKG", "eng/ROAVEL_MSG_A.PKG", "eng/ROAVEL_SND.PKG", "eng/map.ft",
                           "map/ROAVEL_MAP_A_2.PKG", "map/MapList.Dat", "MyRoavelIM.exe", "RoavelWakeUp.exe",
                           "RoavelHwr.dic", "ROAVEL_LOAD_A.PKG"})
    EXPECT_TRUE(fs::exists(f + "/" + file)) << file << "\n" << umlauts.installed.out;
  EXPECT_FALSE(fs::exists(f + "/cn")) << "the Chinese language folder";
  EXPECT_FALSE(fs::exists(f + "/Tflow")) << "the demo city's traffic";
  EXPECT_NE(test::ReadHostFile(f + "/roavel_nav.cfg").find("CodePage,1252,44001,"), std::string::npos);
  EXPECT_NE(umlauts.installed.out.find("voice (en)"), std::string::npos) << umlauts.installed.out;
  // The handwriting pad writes the Latin letters of the map's names (the
  // dictionary learns them from our own drawings, stroke data or not): no
  // toy of twenty Chinese characters is told of.
  const std::string out = umlauts.installed.out;
  EXPECT_NE(out.find("handwriting of Latin letters and digits"), std::string::npos) << out;
  EXPECT_EQ(out.find("TOY"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(f + "/RoavelHwr.dic.LICENCE.txt"));
  // The layout texts lie in the loading package as written: the pad asks
  // the recogniser for letters and digits, and the letters and the number
  // pad each have a key to it.
  const std::string loading = test::ReadHostFile(f + "/ROAVEL_LOAD_A.PKG");
  EXPECT_NE(loading.find("Pen_Charset_ALC,33,"), std::string::npos);
  EXPECT_EQ(loading.find("Pen_Charset_ALC,3,"), std::string::npos) << "a pad of Chinese characters";
  size_t padKeys = 0;
  for (size_t at = loading.find("ABC123,Hw,"); at != std::string::npos; at = loading.find("ABC123,Hw,", at + 1)) ++padKeys;
  EXPECT_EQ(padKeys, 2u);

  // The demo city's traffic files left in the folder as another install
  // would leave them: their links do not fit the town and are not drawn.
  const CommandRun traffic = Command(Environment() + "'" + BinFolder() + "/roavel_democity' --no-pinyin --traffic '" + f +
                              "/Tflow' '" + umlauts.scratch.Host("demo.pkg") + "'");
  ASSERT_EQ(traffic.status, 0) << traffic.out;

  const CommandRun first = umlauts.Play(kFirstFrames, "shots");
  ASSERT_EQ(first.status, 0) << first.out;
  const CommandRun second = plain.Play(kFirstFrames, "shots");
  ASSERT_EQ(second.status, 0) << second.out;
  Picture town, townPlain, menu;
  ASSERT_TRUE(town.Read(umlauts.Shot("shots", "1-first"))) << first.out;
  ASSERT_TRUE(townPlain.Read(plain.Shot("shots", "1-first"))) << second.out;
  ASSERT_TRUE(menu.Read(umlauts.Shot("shots", "2-menu"))) << first.out;
  EXPECT_LT(TrafficColoured(town), 200) << "the demo city's traffic over the town";
  // The town's label is drawn (the two names differ somewhere), and only
  // by the umlauts' dots: "ö" is one Latin glyph.
  const int64_t navigator = Differing(town, townPlain, 600, 0, 730, 70);
  EXPECT_GT(navigator, 0) << "the town's label in the first frame";
  EXPECT_LT(navigator, 120) << "Mönchhöfen and Monchhofen differ by more than dots";

  // roavel_render draws the same names the same way: its two pictures
  // differ by the dots as well.
  ASSERT_EQ(umlauts.Render("render.png").status, 0);
  ASSERT_EQ(plain.Render("render.png").status, 0);
  Picture rendered, renderedPlain;
  ASSERT_TRUE(rendered.Read(umlauts.scratch.Host("render.png")));
  ASSERT_TRUE(renderedPlain.Read(plain.scratch.Host("render.png")));
  const int64_t render = Differing(rendered, renderedPlain);
  EXPECT_GT(render, 0);
  EXPECT_LT(render, 120);
  std::printf("pixels that differ between Mönchhöfen and Monchhofen: navigator %lld, roavel_render %lld\n",
              static_cast<long long>(navigator), static_cast<long long>(render));

  // The select-map dialog's quick keys type into its edit field (near
  // white at the top left): the hyphen, then an accented capital.
  const CommandRun dialog = umlauts.Play(kSelectMap, "select");
  ASSERT_EQ(dialog.status, 0) << dialog.out;
  Picture opened, hyphen, accent;
  ASSERT_TRUE(opened.Read(umlauts.Shot("select", "1-select-map"))) << dialog.out;
  ASSERT_TRUE(hyphen.Read(umlauts.Shot("select", "2-hyphen"))) << dialog.out;
  ASSERT_TRUE(accent.Read(umlauts.Shot("select", "3-accent"))) << dialog.out;
  EXPECT_GT(Differing(town, opened), 800 * 480 / 2) << "the dialog over the map";
  // The quick keys' row in sight as they were tapped: the skin's blue keys,
  // not the keyboard's grey ones (the input method is a program of its own
  // and shows its pads in its own time).
  EXPECT_GT(SkinBlueIn(accent, 16, 372, 476, 436), 10000) << "the quick keys' row in sight";
  EXPECT_GT(DifferingIn(opened, hyphen, 16, 12, 476, 68), 0) << "the hyphen typed";
  EXPECT_GT(DifferingIn(hyphen, accent, 16, 12, 476, 68), 0) << "the accented capital typed after it";

  // The pictures kept for a look.
  const fs::path kept = fs::path(ROAVEL_TEST_OUTPUT_DIR) / "western-install";
  fs::create_directories(kept);
  for (const auto& [from, to] : {std::pair{umlauts.Shot("select", "1-select-map"), "select-map.png"},
                                 {umlauts.Shot("select", "2-hyphen"), "select-map-hyphen.png"},
                                 {umlauts.Shot("select", "3-accent"), "select-map-typed.png"},
                                 {umlauts.Shot("shots", "1-first"), "first-frame.png"},
                                 {plain.Shot("shots", "1-first"), "first-frame-plain.png"},
                                 {umlauts.Shot("shots", "2-menu"), "menu.png"},
                                 {umlauts.scratch.Host("render.png"), "render.png"}})
    fs::copy_file(from, kept / to, fs::copy_options::overwrite_existing);
}

// The road query of the English install, as a driver meets it: the input
// method's letters, their Write key (where the Chinese install has 写)
// turning them into the handwriting pad, and an L written on the pad (a
// stroke down, one across) standing in the edit field as a letter.
TEST(WesternInstall, TheEnglishKeyboardsWriteKeyOpensAPadThatWritesLatinLetters) {
  WesternInstall install("Monchhofen");
  ASSERT_EQ(install.installed.status, 0) << install.installed.out;
  // 菜单 Menu, 查找 Search, 道路 Road; the program runs on the host's clock
  // (under a loaded machine's sanitizer tree a second was seen too short for
  // the input method to draw the whole pad: it is given four).
  const char kScript[] =
      "wait 6000\n"
      "tap 60 440\nwait 800\ntap 141 150\nwait 800\ntap 141 117\nwait 1500\n"
      "pause 3000\nwait 500\nshot 1-keyboard\n"
      "tap 750 450\npause 4000\nwait 300\nshot 2-pad\n"
      "stroke 560,190 560,330\nstroke 560,330 660,330\npause 4000\nwait 300\nshot 3-written\n"
      "quit\n";
  const CommandRun run = install.Play(kScript, "keys");
  ASSERT_EQ(run.status, 0) << run.out;
  Picture keyboard, pad, written;
  ASSERT_TRUE(keyboard.Read(install.Shot("keys", "1-keyboard"))) << run.out;
  ASSERT_TRUE(pad.Read(install.Shot("keys", "2-pad"))) << run.out;
  ASSERT_TRUE(written.Read(install.Shot("keys", "3-written"))) << run.out;
  // The pad replaced the letters: its light writing area in the column
  // right of the list.
  EXPECT_GT(DifferingIn(keyboard, pad, 0, 240, 800, 480), 10000) << "the pad";
  EXPECT_GT(PadAreaLight(pad), 30000) << "the pad's writing area";
  // The letter written stands in the edit field.
  EXPECT_GT(DifferingIn(pad, written, 16, 12, 476, 68), 50) << "a letter in the edit field";
  const fs::path kept = fs::path(ROAVEL_TEST_OUTPUT_DIR) / "western-install";
  fs::create_directories(kept);
  for (const char* name : {"1-keyboard", "2-pad", "3-written"})
    fs::copy_file(install.Shot("keys", name), kept / (std::string("keys-") + name + ".png"),
                  fs::copy_options::overwrite_existing);
}

// The view the navigator kept at its end ("SysPara.prm" in the install
// folder): centre longitude and latitude, width in degrees.
struct SavedView {
  float lon = 0, lat = 0, width = 0;
  bool Read(const std::string& path) {
    const std::string b = test::ReadHostFile(path);
    if (b.size() < 24) return false;
    std::memcpy(&lon, b.data() + 12, 4);
    std::memcpy(&lat, b.data() + 16, 4);
    std::memcpy(&width, b.data() + 20, 4);
    return true;
  }
};

// A small map of Cyrillic names (code page 1251): the town Городок, where
// a fresh folder opens, with three streets, and 3.5 km east along
// Берёзовая дорога the village Берёзовка.
constexpr double kVillageLon = 37.658, kVillageLat = 55.703;

Extract CyrillicExtract() {
  std::ostringstream x;
  x.precision(10);
  x << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n";
  const auto id = [](int row, int column) { return 1 + row * 6 + column; };
  for (int row = 0; row < 6; ++row)
    for (int column = 0; column < 6; ++column)
      x << "<node id=\"" << id(row, column) << "\" version=\"1\" lat=\"" << 55.70 + row * 0.001 << "\" lon=\""
        << 37.60 + column * 0.0016 << "\"/>\n";
  x << "<node id=\"100\" version=\"1\" lat=\"55.7025\" lon=\"37.604\">" << Tag("place", "town")
    << Tag("name", "Городок") << Tag("population", "12000") << "</node>\n";
  for (int i = 1; i <= 10; ++i)
    x << "<node id=\"" << 200 + i << "\" version=\"1\" lat=\"55.7025\" lon=\"" << 37.608 + i * 0.005 << "\"/>\n";
  x << "<node id=\"300\" version=\"1\" lat=\"" << kVillageLat << "\" lon=\"" << kVillageLon << "\">"
    << Tag("place", "village") << Tag("name", "Берёзовка") << Tag("population", "300") << "</node>\n";
  const char* const streets[] = {"Садовая улица", "Улица Ленина", "Лесная улица"};
  for (int i = 0; i < 3; ++i) {
    x << "<way id=\"" << 1000 + i << "\" version=\"1\">";
    for (int column = 0; column < 6; ++column) x << "<nd ref=\"" << id(2 * i, column) << "\"/>";
    x << Tag("highway", "residential") << Tag("name", streets[i]) << "</way>\n";
  }
  x << "<way id=\"1100\" version=\"1\"><nd ref=\"" << id(2, 5) << "\"/>";
  for (int i = 1; i <= 10; ++i) x << "<nd ref=\"" << 200 + i << "\"/>";
  x << Tag("highway", "secondary") << Tag("name", "Берёзовая дорога") << "</way>\n</osm>\n";
  return Extract{x.str(), "1251"};
}

// A tap on the key of a letter, or of a switch key by its label, of a
// Cyrillic install's layout, as a script step.
std::string TapKey(const std::string& layout, const std::u16string& letter, const std::string& label = "") {
  for (const tools::KeyboardLayout& l : tools::Keyboard_DemoLayouts(
           "RoavelHwr.dic", tools::KeyboardHandwriting::kNone, tools::KeyboardLetters::kCyrillic)) {
    if (l.name != layout) continue;
    for (const auto& row : l.rows)
      for (const tools::KeyboardKey& k : row)
        if ((!letter.empty() && k.code == letter[0]) || (!label.empty() && k.label == label))
          return "tap " + std::to_string(l.x + (k.left + k.right) / 2) + " " +
                 std::to_string(l.y + (k.top + k.bottom) / 2) + "\n";
  }
  ADD_FAILURE() << "no such key in " << layout;
  return "";
}

// The light pixels of a result row's text (the list's rows are dark blue).
int64_t LightIn(const Picture& p, int left, int top, int right, int bottom) {
  int64_t n = 0;
  for (int y = top; y < bottom && y < p.height; ++y)
    for (int x = left; x < right && x < p.width; ++x)
      n += p.At(x, y)[0] > 200 && p.At(x, y)[1] > 200 && p.At(x, y)[2] > 200;
  return n;
}

// A map of Cyrillic names, a script the handwriting dictionary cannot
// write: the install leaves the pad, its key and the dictionary out and
// says so; in the road query the digits' key brings a number pad without
// a writing area.
TEST(WesternInstall, AMapOfAScriptTheDictionaryCannotWriteGetsNoHandwritingKey) {
  const WesternInstall install(CyrillicExtract());
  ASSERT_EQ(install.installed.status, 0) << install.installed.out;
  const std::string& folder = install.folder;
  EXPECT_NE(install.installed.out.find("left out: the handwriting pad and its key"), std::string::npos)
      << install.installed.out;
  EXPECT_EQ(install.installed.out.find("TOY"), std::string::npos) << install.installed.out;
  EXPECT_FALSE(fs::exists(folder + "/RoavelHwr.dic")) << "a dictionary nothing reads";
  const std::string loading = test::ReadHostFile(folder + "/ROAVEL_LOAD_A.PKG");
  EXPECT_EQ(loading.find("ABC123,Hw,"), std::string::npos) << "a key to the pad";
  EXPECT_EQ(loading.find("RoavelKBHw"), std::string::npos) << "the pad's layout";
  EXPECT_NE(loading.find("RoavelKBNum"), std::string::npos) << "the number pad stays";

  const CommandRun run = install.Play("wait 6000\n"
                                      "tap 60 440\nwait 800\ntap 141 150\nwait 800\ntap 141 117\nwait 1500\n"
                                      "pause 3000\nwait 500\nshot 1-keyboard\n" +
                                          TapKey("RoavelKB", u"", "123") + "pause 1000\nwait 300\nshot 2-digits\nquit\n",
                                      "keys");
  ASSERT_EQ(run.status, 0) << run.out;
  Picture keyboard, digits;
  ASSERT_TRUE(keyboard.Read(install.Shot("keys", "1-keyboard"))) << run.out;
  ASSERT_TRUE(digits.Read(install.Shot("keys", "2-digits"))) << run.out;
  EXPECT_GT(DifferingIn(keyboard, digits, 0, 240, 800, 480), 10000) << "the number pad";
  EXPECT_LT(PadAreaLight(digits), 1000) << "a writing area";
  const fs::path kept = fs::path(ROAVEL_TEST_OUTPUT_DIR) / "western-install";
  fs::create_directories(kept);
  fs::copy_file(install.Shot("keys", "1-keyboard"), kept / "cyrillic-keyboard.png", fs::copy_options::overwrite_existing);
  fs::copy_file(install.Shot("keys", "2-digits"), kept / "cyrillic-digits.png", fs::copy_options::overwrite_existing);
}

// The select-map dialog of a map of Cyrillic names as its driver meets it:
// the keyboard opens on the Cyrillic letters, its abc key brings the Latin
// letters and their абв key the Cyrillic ones again; "берёз" tapped on its
// keys leaves Берёзовка alone in the list (the dialog compares in the
// map's code page, case folded), and chosen it moves the map there from
// Городок, where the folder opened.
TEST(WesternInstall, ACyrillicMapsKeyboardTypesItsLettersAndTheTypedNameFindsThePlace) {
  const WesternInstall install(CyrillicExtract());
  ASSERT_EQ(install.installed.status, 0) << install.installed.out;
  EXPECT_NE(test::ReadHostFile(install.folder + "/roavel_nav.cfg").find("CodePage,1251,44001,"), std::string::npos);
  EXPECT_NE(test::ReadHostFile(install.folder + "/ROAVEL_LOAD_A.PKG").find("RoavelKBLat"), std::string::npos)
      << "the Latin letters beside the Cyrillic ones";

  std::string script =
      "wait 6000\n"
      // Menu, Settings, Maps: the select-map dialog with the keyboard.
      "tap 60 440\nwait 800\ntap 140 345\nwait 800\ntap 656 150\nwait 2500\n"
      "pause 3000\nwait 500\nshot 1-cyrillic\n" +
      TapKey("RoavelKB", u"", "abc") + "pause 1000\nwait 300\nshot 2-latin\n" +
      TapKey("RoavelKBLat", u"", "абв") + "pause 1000\nwait 300\nshot 3-cyrillic-again\n";
  for (const char16_t* letter : {u"б", u"е", u"р", u"ё", u"з"})
    script += TapKey("RoavelKB", letter) + "pause 500\nwait 300\n";
  // The typed name's row, OK, and the map.
  script += "pause 800\nwait 1500\nshot 4-typed\n"
            "tap 245 113\npause 1000\nwait 600\ntap 436 40\npause 1000\nwait 1500\n"
            "key ESCAPE\nwait 1500\nshot 5-chosen\nquit\n";
  const CommandRun run = install.Play(script, "select");
  ASSERT_EQ(run.status, 0) << run.out;
  Picture cyrillic, latin, again, typed;
  ASSERT_TRUE(cyrillic.Read(install.Shot("select", "1-cyrillic"))) << run.out;
  ASSERT_TRUE(latin.Read(install.Shot("select", "2-latin"))) << run.out;
  ASSERT_TRUE(again.Read(install.Shot("select", "3-cyrillic-again"))) << run.out;
  ASSERT_TRUE(typed.Read(install.Shot("select", "4-typed"))) << run.out;
  // The keyboard's letters turned Latin and back.
  EXPECT_GT(DifferingIn(cyrillic, latin, 0, 300, 800, 480), 10000) << "the Latin letters";
  EXPECT_LT(DifferingIn(cyrillic, again, 0, 300, 800, 480), 200) << "the Cyrillic letters again";
  // Both places listed before (by name: Берёзовка selected in the first
  // row, Городок in light letters in the second); after the typing the
  // name in the edit field and the first row alone.
  EXPECT_GT(LightIn(cyrillic, 22, 160, 470, 208), 50) << "Городок in the second row";
  EXPECT_GT(DifferingIn(again, typed, 16, 12, 476, 68), 200) << "the typed name";
  EXPECT_EQ(DifferingIn(again, typed, 16, 80, 476, 144), 0) << "Берёзовка in the first row";
  EXPECT_EQ(LightIn(typed, 22, 160, 470, 208), 0) << "the second row, which does not match";
  // Chosen, it is where the navigator's view stands as it ends.
  SavedView view;
  ASSERT_TRUE(view.Read(install.folder + "/SysPara.prm"));
  EXPECT_NEAR(view.lon, kVillageLon, 0.0005) << "the map on Берёзовка";
  EXPECT_NEAR(view.lat, kVillageLat, 0.0005);

  const fs::path kept = fs::path(ROAVEL_TEST_OUTPUT_DIR) / "western-install";
  fs::create_directories(kept);
  for (const char* name : {"1-cyrillic", "2-latin", "3-cyrillic-again", "4-typed", "5-chosen"})
    fs::copy_file(install.Shot("select", name), kept / (std::string("cyrillic-select-") + name + ".png"),
                  fs::copy_options::overwrite_existing);
}

// The town's place node (TownExtract).
constexpr float kTownLon = 9.506875f, kTownLat = 50.5044f;

TEST(WesternInstall, AFreshInstallStartsOnTheMainPlaceAtStreetZoomWithItsWholeNameInTheCityBar) {
  if (!test::HaveProgram("espeak-ng")) GTEST_SKIP() << "no espeak-ng: install.sh leaves the voice out";
  // Two towns of twenty letters that differ in their last one, each with
  // a road to a village 21 km away: the box's middle is empty country.
  std::unique_ptr<WesternInstall> otherInstall;
  std::thread other([&] { otherInstall = std::make_unique<WesternInstall>("Königsbrück-Oberwalt", true); });
  WesternInstall town("Königsbrück-Oberwald", true);
  other.join();
  const WesternInstall& townT = *otherInstall;
  ASSERT_EQ(town.installed.status, 0) << town.installed.out;
  ASSERT_EQ(townT.installed.status, 0) << townT.installed.out;
  ASSERT_FALSE(fs::exists(town.folder + "/SysPara.prm")) << "a fresh folder keeps no view";

  const char kFirst[] = "wait 6000\nshot 1-first\nquit\n";
  const CommandRun first = town.Play(kFirst, "start");
  ASSERT_EQ(first.status, 0) << first.out;
  const CommandRun second = townT.Play(kFirst, "start");
  ASSERT_EQ(second.status, 0) << second.out;

  // The first view, as the navigator kept it: on the town (not the box's
  // middle, 0.15 degrees east), a street's width across and not the
  // extract's 21 km.
  SavedView view;
  ASSERT_TRUE(view.Read(town.folder + "/SysPara.prm"));
  EXPECT_NEAR(view.lon, kTownLon, 0.0005f);
  EXPECT_NEAR(view.lat, kTownLat, 0.0005f);
  EXPECT_GT(view.width, 0.0f);
  EXPECT_LT(view.width, 0.02f) << "wider than a street zoom";

  Picture a, b;
  ASSERT_TRUE(a.Read(town.Shot("start", "1-first"))) << first.out;
  ASSERT_TRUE(b.Read(townT.Shot("start", "1-first"))) << second.out;
  // The town's label near the middle of the map: the two frames differ
  // there, by its last letter.
  EXPECT_GT(DifferingIn(a, b, 200, 120, 600, 360), 0) << "the town's label in the middle of the first frame";
  // The city bar (88 to 238 across, 8 to 48 down) shows the whole name:
  // its last letter is drawn, so the two bars differ in their right half.
  EXPECT_GT(DifferingIn(a, b, 163, 8, 238, 48), 0) << "the city bar cuts the name before its last letter";

  const fs::path kept = fs::path(ROAVEL_TEST_OUTPUT_DIR) / "western-install";
  fs::create_directories(kept);
  fs::copy_file(town.Shot("start", "1-first"), kept / "start-on-main-place.png", fs::copy_options::overwrite_existing);
}

// A view saved off every map (the GPS took the car out of the extract
// before the navigator ended): the next start does not show the empty
// country there but the main place, as a fresh folder does.
TEST(WesternInstall, AViewSavedOffEveryMapStartsOnTheMainPlaceAgain) {
  WesternInstall town("Monchhofen");
  ASSERT_EQ(town.installed.status, 0) << town.installed.out;
  const char kFirst[] = "wait 6000\nshot 1-first\nquit\n";
  const CommandRun fresh = town.Play(kFirst, "fresh");
  ASSERT_EQ(fresh.status, 0) << fresh.out;
  // The kept view moved 2 degrees east and north of the town, far off the
  // extract's box.
  const std::string path = town.folder + "/SysPara.prm";
  std::string saved = test::ReadHostFile(path);
  SavedView view;
  ASSERT_TRUE(view.Read(path));
  const float off[2] = {view.lon + 2.0f, view.lat + 2.0f};
  std::memcpy(saved.data() + 12, off, sizeof off);
  test::WriteHostFile(path, saved);
  const CommandRun again = town.Play(kFirst, "again");
  ASSERT_EQ(again.status, 0) << again.out;
  Picture first, restarted;
  ASSERT_TRUE(first.Read(town.Shot("fresh", "1-first"))) << fresh.out;
  ASSERT_TRUE(restarted.Read(town.Shot("again", "1-first"))) << again.out;
  // The same frame as the fresh start's, but for the clock's tile.
  EXPECT_LT(Differing(first, restarted, 600, 0, 730, 70), 200) << "the start did not go back to the main place";
  SavedView kept;
  ASSERT_TRUE(kept.Read(path));
  EXPECT_NEAR(kept.lon, kTownLon, 0.0005f) << "kept on the town at the end";
  EXPECT_NEAR(kept.lat, kTownLat, 0.0005f);
  const fs::path shots = fs::path(ROAVEL_TEST_OUTPUT_DIR) / "western-install";
  fs::create_directories(shots);
  fs::copy_file(town.Shot("again", "1-first"), shots / "start-after-view-off-every-map.png",
                fs::copy_options::overwrite_existing);
}

// The centre of a key of a layout text in the loading package, as a script
// step: the key line beginning with `line` ("252," for the letter ü,
// "ABC123,Acc," for a switch key), the layout's window at (0, 300) where
// the letters and their accents lie. Empty when there is no such key.
std::string TapLine(const std::string& loading, const std::string& line) {
  const size_t at = loading.find("\n" + line);
  if (at == std::string::npos) return "";
  std::istringstream fields(loading.substr(at + 1 + line.size(), 64));
  std::string skip;
  int rect[4] = {};
  if (line.rfind("ABC123,", 0) == 0)
    for (int i = 0; i < 3; ++i) std::getline(fields, skip, ',');  // two skipped fields and the code
  for (int& v : rect) {
    std::string field;
    if (!std::getline(fields, field, ',')) return "";
    v = std::atoi(field.c_str());
  }
  return "tap " + std::to_string((rect[0] + rect[2]) / 2) + " " + std::to_string(300 + (rect[1] + rect[3]) / 2) +
         "\n";
}

// The light pixels of the dialogs' result count (the label under the map's
// name at the top right).
int64_t CountLabelLight(const Picture& p) {
  int64_t n = 0;
  for (int y = 44; y < 72 && y < p.height; ++y)
    for (int x = 488; x < 788 && x < p.width; ++x)
      n += p.At(x, y)[0] > 200 && p.At(x, y)[1] > 200 && p.At(x, y)[2] > 200;
  return n;
}

// The road query of a town of German names as its driver meets it: the
// letters' keyboard has a key, labelled with the names' most used accented
// letters, to a page of them (made by the install from the compiled
// names). "muh" finds nothing, and the dialog says "0 results" rather than
// showing a blank list; "müh", its ü tapped on that page, finds Mühlenweg
// alone. The edit, Cancel and OK stand above the keyboard all the while.
TEST(WesternInstall, TheNamesAccentedLettersAreAKeyAwayAndANameOfNoneSaysZeroResults) {
  WesternInstall install("Monchhofen");
  ASSERT_EQ(install.installed.status, 0) << install.installed.out;
  const std::string loading = test::ReadHostFile(install.folder + "/ROAVEL_LOAD_A.PKG");
  EXPECT_NE(loading.find("RoavelKBAcc.T"), std::string::npos) << "the page of accented letters";
  // The streets' letters: ä, ö, ü and ß, each a key of the page.
  for (const char* code : {"228,", "246,", "252,", "223,"})
    EXPECT_NE(TapLine(loading, code), "") << "the letter " << code;
  const std::string toAccents = TapLine(loading, "ABC123,Acc,");
  ASSERT_NE(toAccents, "") << "the key to the accents";
  const auto key = [](char16_t letter) {
    for (const tools::KeyboardLayout& l : tools::Keyboard_DemoLayouts(
             "RoavelHwr.dic", tools::KeyboardHandwriting::kLatin, tools::KeyboardLetters::kLatin, u"\u00fc"))
      for (const auto& row : l.rows)
        for (const tools::KeyboardKey& k : row)
          if (l.name == "RoavelKB" && k.kind == tools::KeyboardKey::kPlain && k.code == letter)
            return "tap " + std::to_string(l.x + (k.left + k.right) / 2) + " " +
                   std::to_string(l.y + (k.top + k.bottom) / 2) + "\npause 400\nwait 300\n";
    return std::string();
  };
  std::string script =
      "wait 6000\n"
      "tap 60 440\nwait 800\ntap 141 150\nwait 800\ntap 141 117\nwait 1500\n"
      "pause 3000\nwait 500\nshot 1-keyboard\n" +
      key(u'm') + key(u'u') + key(u'h') + "pause 800\nwait 1500\nshot 2-none\n" + key(8) + key(8) + toAccents +
      "pause 1000\nwait 300\nshot 3-accents\n" + TapLine(loading, "252,") + "pause 400\nwait 300\n" +
      TapLine(loading, "ABC123,,") + "pause 1000\nwait 300\n" + key(u'h') + "pause 800\nwait 1500\nshot 4-found\nquit\n";
  const CommandRun run = install.Play(script, "accents");
  ASSERT_EQ(run.status, 0) << run.out;
  Picture keyboard, none, accents, found;
  ASSERT_TRUE(keyboard.Read(install.Shot("accents", "1-keyboard"))) << run.out;
  ASSERT_TRUE(none.Read(install.Shot("accents", "2-none"))) << run.out;
  ASSERT_TRUE(accents.Read(install.Shot("accents", "3-accents"))) << run.out;
  ASSERT_TRUE(found.Read(install.Shot("accents", "4-found"))) << run.out;
  EXPECT_GT(DifferingIn(keyboard, accents, 0, 300, 800, 480), 10000) << "the page of accents";
  // "muh": the count says there is nothing.
  EXPECT_GT(CountLabelLight(none), 50) << "the count of no results";
  // "müh": Mühlenweg in the first row, no second.
  EXPECT_GT(DifferingIn(none, found, 22, 88, 470, 136), 200) << "Mühlenweg in the first row";
  EXPECT_EQ(LightIn(found, 22, 160, 470, 208), 0) << "a second row";
  // The edit with Cancel and OK beside it, above the keyboard: the skin's
  // blue keys in their place.
  EXPECT_GT(SkinBlueIn(found, 300, 8, 476, 72), 4000) << "Cancel and OK";
  const fs::path kept = fs::path(ROAVEL_TEST_OUTPUT_DIR) / "western-install";
  fs::create_directories(kept);
  for (const char* name : {"1-keyboard", "2-none", "3-accents", "4-found"})
    fs::copy_file(install.Shot("accents", name), kept / (std::string("accents-") + name + ".png"),
                  fs::copy_options::overwrite_existing);
}

}  // namespace
