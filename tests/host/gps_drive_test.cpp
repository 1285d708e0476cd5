// roavel_nav driven by a real GPS track through a real serial line: the
// extract of Andorra (../shared/data/osm) compiled by roavel_mapc, the
// track (../shared/data/gps) turned into NMEA by gpsbabel (a fix a second,
// RMC, VTG and GSA: gpsbabel knows no satellites, and its GGA's "0 in use"
// rightly reads as no fix) and played in real time through a pseudo-terminal pair (socat) into the
// navigator's "COM1:", with a route from the track's start to its end kept
// in the settings as a restart restores it. The navigator runs headless on
// the real clock; the test bus manager and the text-to-speech library log
// the fixes, the navigation events and what was said, and what was said
// lands in voice.wav. The loading splash shows as it starts. The test ends
// the navigator (SIGINT, as at a terminal) once the log shows it done with
// the drive, not at a time that assumes a machine quick enough.
//
// Skipped when the data, gpsbabel or socat is missing.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_pair.h"
#include "tests/support/test_support.h"
#include "tools/lib/install_writer.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/settings_writer.h"
#include "tools/lib/skin_maker.h"
#include "tools/lib/splash_skin.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = ROAVEL_SHARED_DATA;
const std::string kExtract = kData + "/osm/andorra.osm.pbf";
const std::string kTrack = kData + "/gps/andorra_for_map_matching.gpx";
// The track's ends (its first and last points).
constexpr float kStartLon = 1.532909f, kStartLat = 42.623636f;
constexpr float kEndLon = 1.540148f, kEndLat = 42.621798f;
// A second of the track is played in this much real time.
constexpr int kFixMs = 500;

std::string BinFolder() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return fs::path(std::string(path, n > 0 ? static_cast<size_t>(n) : 0)).parent_path().string();
}

int Command(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The track's sentences grouped by their second (each group starts with its RMC).
std::vector<std::string> FixGroups(const std::string& nmea) {
  std::vector<std::string> groups;
  std::istringstream in(nmea);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != '$') continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("$GPRMC,", 0) == 0 || groups.empty()) groups.emplace_back();
    groups.back() += line + "\r\n";
  }
  return groups;
}

// One line of the outside libraries' log: "<ms> <library>: <text>".
struct LogLine {
  double ms = 0;
  std::string library, text;
};

std::vector<LogLine> ReadLog(const std::string& path) {
  std::vector<LogLine> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    LogLine l;
    const size_t space = line.find(' '), colon = line.find(": ");
    if (space == std::string::npos || colon == std::string::npos || colon < space) continue;
    l.ms = std::atof(line.substr(0, space).c_str());
    l.library = line.substr(space + 1, colon - space - 1);
    l.text = line.substr(colon + 2);
    lines.push_back(l);
  }
  return lines;
}

// The time of day of a group's RMC as the bus log writes it ("12:01:40").
std::string FixTime(const std::string& group) {
  const size_t comma = group.find(',');
  if (comma == std::string::npos || group.size() < comma + 7) return {};
  const std::string t = group.substr(comma + 1, 6);
  return t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 2);
}

// The navigator is done with the drive: the fix of `lastTime` taken, the
// arrival told (event 14 at 0 m) and every text begun played.
bool DriveDone(const std::vector<LogLine>& lines, const std::string& lastTime) {
  bool last = false, arrived = false, toldArrival = false;
  int spoken = 0, played = 0;
  for (const LogLine& l : lines) {
    if (l.library == "PlugBus" && l.text.rfind("fix ", 0) == 0 && l.text.find(" " + lastTime + " ") != std::string::npos)
      last = true;
    if (l.library == "PlugBus" && l.text == "navi 14 0 0") arrived = true;
    if (l.library != "MyRoavelTTS") continue;
    if (l.text.rfind("speak ", 0) == 0) ++spoken;
    if (l.text.rfind("play ", 0) == 0) {
      ++played;
      toldArrival = toldArrival || arrived;
    }
  }
  return last && toldArrival && spoken == played;
}

// The process a `timeout` runs (its pid in `pidText`), or 0.
pid_t ChildOf(const std::string& pidText) {
  const std::string pid = pidText.substr(0, pidText.find_first_of(" \n"));
  std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
  long child = 0;
  return children >> child ? static_cast<pid_t>(child) : 0;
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
};

// Pixels of the map's middle that differ between two screens.
int Differing(const Picture& a, const Picture& b) {
  int n = 0;
  for (int y = 100; y < 380; ++y)
    for (int x = 150; x < 650; ++x) {
      const size_t i = (static_cast<size_t>(y) * a.width + x) * 3;
      n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    }
  return n;
}

TEST(RoavelNavGps, TheRealTrackThroughASerialLineDrivesTheCarAlongTheRoute) {
  if (!fs::exists(kExtract) || !fs::exists(kTrack)) GTEST_SKIP() << kData << " is missing";
  if (!test::HaveProgram("gpsbabel")) GTEST_SKIP() << "no gpsbabel";
  test::PtyPair line;
  if (!line.ok()) GTEST_SKIP() << "no socat";
  test::DeviceRoot scratch;
  const std::string folder = scratch.Host("nav"), shots = scratch.Host("shots");
  fs::create_directories(folder + "/map");
  fs::create_directories(folder + "/cn");
  ASSERT_EQ(Command("'" + BinFolder() + "/roavel_mapc' '" + kExtract + "' '" + folder +
                "/map/ROAVEL_MAP_A_2.PKG' > '" + scratch.Host("mapc.txt") + "' 2>&1"),
            0)
      << test::ReadHostFile(scratch.Host("mapc.txt"));
  fs::create_symlink(ROAVEL_PANEL_SKIN, folder + "/cn/ROAVEL_OPRT_A.PKG");
  fs::create_symlink(ROAVEL_DIALOG_SKIN, folder + "/cn/ROAVEL_MSG_A.PKG");
  fs::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder + "/cn/map.ft");
  fs::create_symlink("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", folder + "/cn/map.fta");
  tools::PortLine port;
  port.port = "COM1:";
  port.baudRate = 4800;
  tools::WriteHostConfig(folder, tools::kHostProgram, {{"CodePage", {"936", "86001"}}, {"ShareGpsData", {"1"}}},
                         port);
  // The driver's own settings: prompts spoken by text-to-speech, in English.
  test::WriteHostFile(folder + "/cn/RoavelOprt_Cfg.Cfg", "With_TTS,1,\r\nTTS_LANGUAGE_ID,1,1000,\r\n");
  // The route from the track's start to its end, as the navigator keeps it
  // across a restart. Its points carry catalogue indexes: a package lists its
  // region maps first and the overview last, so the one region map is 0.
  tools::SettingsFile settings;
  settings.centreLon = kStartLon;
  settings.centreLat = kStartLat;
  settings.widthDegrees = settings.heightDegrees = 0.01f;
  settings.mapName = "00000002";
  settings.panelUser = 1;  // the guidance panel shown: the first plan takes it down from the worker
  settings.legCount = 1;
  settings.points = {{0, kStartLon, kStartLat}, {0, kEndLon, kEndLat}};
  test::WriteHostFile(folder + "/SysPara.prm", tools::Settings_WriteFile(settings));

  const std::string nmeaPath = scratch.Host("track.nmea");
  ASSERT_EQ(Command("gpsbabel -i gpx -f '" + kTrack +
                "' -x track,faketime=f20240101120000+5 -x track,fix=3d -x interpolate,time=1"
                " -x track,course,speed -o nmea,gpgga=0 -F '" + nmeaPath + "'"),
            0);
  const std::vector<std::string> fixes = FixGroups(test::ReadHostFile(nmeaPath));
  ASSERT_GT(fixes.size(), 90u);

  // The loading package: the splash shown while the navigator starts.
  tools::LabelFace face;
  ASSERT_TRUE(face.Open(tools::SkinLabelFontPath())) << "no label font";
  tools::PkgWriter loading;
  tools::Splash_AddLayout(800, 480, face, {}, &loading);
  loading.Save(folder + "/ROAVEL_LOAD_A.PKG");

  const std::string log = scratch.Host("outside.log"), voice = scratch.Host("voice.wav");
  test::WriteHostFile(scratch.Host("drive.nav"),
                      "splash loading\nwait 3000\nshot start\nwait 20000\nshot on-the-way\nwait 20000\nshot further\n"
                      "wait 15000\nshot end\nwait 600000\n");
  // The navigator's shared-memory names ("ShareGpsData" among them) in a
  // namespace of this run's own, apart from any navigator running beside it.
  const std::string command = "ROAVEL_OBJECT_NAMESPACE=gpsdrive" + std::to_string(::getpid()) +
                              ". ASAN_OPTIONS=detect_leaks=0 ROAVEL_COM1='" + line.port() +
                              "' ROAVEL_OUTSIDE_LOG='" + log + "' timeout -k 20 400 '" + BinFolder() +
                              "/roavel_nav' --real-clock --voice '" + voice + "' --script '" +
                              scratch.Host("drive.nav") + "' --shots '" + shots + "' '" + folder + "' 2>&1 & echo $! > '" +
                              scratch.Host("timeout.pid") + "'; wait $!";
  FILE* nav = popen(command.c_str(), "r");
  ASSERT_NE(nav, nullptr);
  std::mutex outLock;
  std::string out;
  std::atomic<bool> started{false};
  std::thread reader([&] {
    char buffer[512];
    for (ssize_t n; (n = ::read(fileno(nav), buffer, sizeof buffer)) > 0;) {
      std::lock_guard<std::mutex> g(outLock);
      out.append(buffer, static_cast<size_t>(n));
      if (out.find("first frame") != std::string::npos) started = true;
    }
    started = true;
  });
  // The receiver starts talking once the navigator shows its first frame
  // (its port is open by then): a fix a kFixMs, as the line's baud allows.
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto begin = std::chrono::steady_clock::now();
  int sent = 0;
  for (const std::string& fix : fixes) {
    std::this_thread::sleep_until(begin + std::chrono::milliseconds(kFixMs) * sent);
    if (!line.Send(fix)) break;
    ++sent;
  }
  // The drive ends when the navigator is done with it, however late a
  // loaded machine gets there: once it has taken the last fix, told the
  // arrival and played every text it began to say, and its script has
  // taken the last shot, it is asked to end as a person ends it (the script
  // would go on for ten minutes). The two
  // minutes are a bound for a failure, not a pace.
  const std::string lastTime = FixTime(fixes.back());
  const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < bound &&
         !(DriveDone(ReadLog(log), lastTime) && fs::exists(shots + "/end.png")))
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const pid_t navigator = ChildOf(test::ReadHostFile(scratch.Host("timeout.pid")));
  ASSERT_GT(navigator, 0) << out;
  ::kill(navigator, SIGINT);
  reader.join();
  const int status = pclose(nav);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;

  int fixesValid = 0, matched = 0, announced = 0, spoken = 0, played = 0, panelDown = 0;
  double firstMatchMs = 0;
  std::vector<double> latencies;
  double eventMs = -1;
  std::string said;
  for (const LogLine& l : ReadLog(log)) {
    if (l.library == "PlugBus" && l.text.rfind("fix A ", 0) == 0) ++fixesValid;
    if (l.library == "PlugBus" && l.text.rfind("navi 19 ", 0) == 0 && !matched++) firstMatchMs = l.ms;
    if (l.library == "PlugBus" && l.text.rfind("navi 7 ", 0) == 0) ++panelDown;
    if (l.library == "PlugBus" && (l.text.rfind("navi 16 ", 0) == 0 || l.text.rfind("navi 14 ", 0) == 0 ||
                                   l.text.rfind("navi 15 ", 0) == 0)) {
      ++announced;
      if (eventMs < 0) eventMs = l.ms;
    }
    if (l.library == "MyRoavelTTS" && l.text.rfind("speak ", 0) == 0) {
      ++spoken;
      said += "  " + l.text.substr(6) + "\n";
    }
    if (l.library == "MyRoavelTTS" && l.text.rfind("play ", 0) == 0) {
      ++played;
      if (eventMs >= 0) latencies.push_back(l.ms - eventMs);
      eventMs = -1;
    }
  }
  std::sort(latencies.begin(), latencies.end());
  std::printf("fixes sent %d, received valid %d, matched to a road %d; navigation prompts %d, "
              "texts spoken %d (played %d)\n",
              sent, fixesValid, matched, announced, spoken, played);
  if (!latencies.empty())
    std::printf("event to first sample: min %.0f ms, median %.0f ms, max %.0f ms (%zu prompts)\n",
                latencies.front(), latencies[latencies.size() / 2], latencies.back(), latencies.size());
  std::printf("said:\n%s%s\n", said.c_str(), out.c_str());
  (void)firstMatchMs;

  // Every fix played reached the navigator, and the car was put on the
  // roads. A fix that finds the engine busy drawing a frame is passed over
  // (slot 67 returns at once), so fewer are matched on a loaded machine:
  // alone here 92 of 101, with sixteen test programs on four cores 11 of
  // 101. The bound tells a matcher that works from one that puts nothing
  // on a road, not how busy the machine is.
  EXPECT_GE(fixesValid, sent * 9 / 10) << out;
  EXPECT_GE(matched, sent / 20) << out;
  EXPECT_GE(panelDown, 1) << "the plan took the guidance panel down";
  // The route is guided aloud: a prompt said by espeak-ng, heard in voice.wav.
  EXPECT_GE(spoken, 1) << out;
  ASSERT_TRUE(fs::exists(voice)) << out;
  EXPECT_GT(fs::file_size(voice), 44u + 22050u * 2u) << "more than a second said";
  // The splash showed as the navigator started: its first cell lit.
  Picture splash;
  ASSERT_TRUE(splash.Read(shots + "/loading.png")) << out;
  const tools::SplashBar bar = tools::Splash_Bar(800, 480);
  const uint8_t* cell = &splash.rgb[(static_cast<size_t>(bar.y + bar.cellHeight / 2) * splash.width + bar.x +
                                     bar.cellWidth / 2) * 3];
  EXPECT_TRUE(tools::Splash_LitPixel(cell[0], cell[1], cell[2]))
      << "the splash's first cell, green or pulsing: " << int{cell[0]} << "," << int{cell[1]} << "," << int{cell[2]};
  // The map follows the car.
  Picture start, end;
  ASSERT_TRUE(start.Read(shots + "/start.png")) << out;
  ASSERT_TRUE(end.Read(shots + "/end.png")) << out;
  EXPECT_GT(Differing(start, end), 20000);
  if (const char* keep = std::getenv("ROAVEL_KEEP_DRIVE"); keep && *keep) {
    fs::create_directories(keep);
    for (const auto& e : fs::directory_iterator(shots)) fs::copy_file(e.path(), fs::path(keep) / e.path().filename(), fs::copy_options::overwrite_existing);
    fs::copy_file(voice, fs::path(keep) / "voice.wav", fs::copy_options::overwrite_existing);
    fs::copy_file(log, fs::path(keep) / "outside.log", fs::copy_options::overwrite_existing);
  }
}

}  // namespace
