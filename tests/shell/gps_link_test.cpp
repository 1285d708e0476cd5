// The GPS link over real serial lines: a pseudo-terminal pair (socat) plays
// the receiver at the far end of "COM5:". The shell is started as a host
// starts it; then the test runs the poll steps itself (the worker's own
// polls are held by clearing the started flag) so each step sees exactly
// the bytes the test sent. Captures of real receivers (../shared/data/nmea)
// go through the port at the physical rate of each baud and the fixes the
// core is handed are held against gpsd's decoding (gpsdecode) of the same
// bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/gps_tail.h"
#include "core/gps_wire.h"
#include "panel/oprt_api.h"
#include "shell/context/share_gps.h"
#include "shell/gps/gps_datum.h"
#include "shell/gps/gps_link.h"
#include "shell/gps/gps_port.h"
#include "shell/gps/nmea_scanner.h"
#include "shell/voice/voice.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"
#include "tests/support/json_fields.h"
#include "tests/support/pty_pair.h"
#include "tools/lib/nmea_writer.h"

namespace {

using namespace shelltest;

constexpr int kPortNumber = 5;
constexpr char kNoSignalChinese[] = "\xCE\xDE\xD0\xC5\xBA\xC5";  // 无信号

// "$body*hh\r\n" with the checksum of the body.
std::string Sentence(const std::string& body, bool rightSum = true) {
  uint8_t sum = 0;
  for (char ch : body) sum ^= static_cast<uint8_t>(ch);
  if (!rightSum) sum ^= 0x5A;
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

std::string Rmc(int second, const char* lat = "3000.000", const char* lon = "11218.000") {
  char body[128];
  std::snprintf(body, sizeof body, "GPRMC,1200%02d.000,A,%s,N,%s,E,10.0,90.0,150426,,,A", second, lat, lon);
  return Sentence(body);
}

std::string NamePair(const BaseApiRecord* base) {
  char current[256] = {}, next[256] = {};
  base->api->Api_GetNamePair(base->engine, current, next);
  return current;
}

// A started shell whose worker leaves the GPS poll to the test.
struct Link {
  Device device;
  std::unique_ptr<StaticShell> shell;
  test::PtyPair* pty = nullptr;
  Link(const tools::PortLine& port, const std::vector<std::string>& libraries = {kCore},
       HostGpsReaderFn reader = nullptr, test::PtyPair* pair = nullptr,
       const std::vector<tools::CfgKey>& keys = {})
      : device(libraries), pty(pair) {
    if (pair) Platform_SetCommPort(kPortNumber, pair->port().c_str());
    device.WriteConfig(keys, port);
    device.LinkMap(DemoCityPackage());
    shell = std::make_unique<StaticShell>(reader);
    if (!ready()) return;
    NavCore_Store(c()->started, 0);
    shell->windows.RunFor(400);  // a poll under way ends
    GpsLinkState* l = link();
    l->emptyPolls = 0;
    l->fill = 0;
  }
  ~Link() {
    shell.reset();
    Platform_SetCommPort(kPortNumber, nullptr);
  }
  bool ready() const { return shell && shell->readyMs >= 0; }
  NavCoreContext* c() const { return shell->c; }
  GpsLinkState* link() const { return shell->c->gpsLink; }
  GpsRecord* gps() const { return shell->shared()->gps; }
  int32_t Poll() {
    int32_t fresh = -1;
    EXPECT_EQ(GpsLink_Poll(c(), &fresh), 1);
    return fresh;
  }
  // Sends bytes down the line and waits (really: they cross socat, however
  // late a loaded machine gets them there; the bound is for a failure) until
  // `waiting` bytes wait at the port.
  void Send(const std::string& bytes, size_t waiting) {
    ASSERT_TRUE(pty->Send(bytes));
    HANDLE port = reinterpret_cast<HANDLE>(c()->settings->portHandle);
    COMSTAT st{};
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < bound) {
      DWORD errors;
      ASSERT_TRUE(ClearCommError(port, &errors, &st));
      if (st.cbInQue >= waiting) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAIL() << "only " << st.cbInQue << " of " << waiting << " bytes arrived";
  }
};

tools::PortLine SerialLine(int baud, const std::string& port = "COM5:") {
  return tools::PortLine{"QX_GPS_01", port, baud, {}};
}

class GpsLink : public testing::Test {
 protected:
  void SetUp() override {
    Platform_UseQuietClock(1);
    if (!pty_.ok()) GTEST_SKIP() << "socat is not installed";
  }
  void TearDown() override { Platform_UseRealClock(); }
  test::PtyPair pty_;
};

TEST_F(GpsLink, SentencesAreCutOutWholeAcrossReadsAndOnlyWithTheirChecksumRight) {
  Link l(SerialLine(4800), {kCore}, nullptr, &pty_);
  ASSERT_TRUE(l.ready());
  ASSERT_NE(l.c()->settings->portHandle, -1) << "the port opens at start";
  struct Case {
    const char* what;
    std::string bytes;
    int32_t fresh;
    int second;  // of the record's time after the poll
  } cases[] = {
      {"two sentences in one read", Rmc(1) + Rmc(2), 1, 2},
      {"the first half of a sentence", Rmc(3).substr(0, 30), 0, 2},
      {"its second half", Rmc(3).substr(30), 1, 3},
      {"a wrong checksum", Sentence("GPRMC,120009.000,A,3000.000,N,11218.000,E,10.0,90.0,150426,,,A", false), 0, 3},
      {"a GSA, which is not used", Sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"), 0, 3},
      {"garbage, then a sentence", std::string(40, 'x') + Rmc(4), 1, 4},
  };
  size_t before = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    l.Send(k.bytes, k.bytes.size() < kGpsPolledMinimum ? 0 : k.bytes.size());
    EXPECT_EQ(l.Poll(), k.fresh);
    EXPECT_EQ(l.gps()->utcTime.wSecond, k.second);
    before += k.bytes.size();
  }
  EXPECT_EQ(l.link()->bytesRead, static_cast<int64_t>(before));
  // Garbage past 256 bytes without a sentence end is thrown away.
  l.Send(std::string(300, 'y'), 300);
  l.Poll();
  EXPECT_EQ(l.link()->fill, 0);
}

TEST_F(GpsLink, LinesEndedByLfOrCrAloneAndEveryTalkerBringTheirFixes) {
  Link l(SerialLine(4800), {kCore}, nullptr, &pty_);
  ASSERT_TRUE(l.ready());
  struct Case {
    const char* what;
    tools::NmeaStyle style;
  } cases[] = {
      {"GPS, CR LF", {"GP", "\r\n"}},      {"GPS, LF alone", {"GP", "\n"}},
      {"GPS, CR alone", {"GP", "\r"}},      {"combined, LF alone", {"GN", "\n"}},
      {"GLONASS", {"GL", "\n"}},            {"Galileo", {"GA", "\n"}},
      {"BeiDou", {"GB", "\n"}},             {"BeiDou, the older talker", {"BD", "\r\n"}},
  };
  int second = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    tools::NmeaFix fix;
    fix.hour = 12, fix.second = ++second;
    fix.lat = 30.5 + second * 0.001, fix.lon = 112.25, fix.knots = 10;
    const std::string bytes = tools::Nmea_Gga(fix, k.style) + tools::Nmea_Rmc(fix, k.style);
    const int64_t before = l.link()->sentences;
    l.Send(bytes, bytes.size());
    EXPECT_EQ(l.Poll(), 1);
    EXPECT_EQ(l.link()->sentences - before, 2) << "both sentences reach the parsers";
    EXPECT_EQ(l.gps()->utcTime.wSecond, second);
    EXPECT_EQ(l.gps()->status, 'A');
    EXPECT_NEAR(l.gps()->lat, fix.lat, 1e-5);
  }
}

TEST_F(GpsLink, TwoAndAHalfThousandWaitingBytesLoseNothing) {
  Link l(SerialLine(115200), {kCore}, nullptr, &pty_);
  ASSERT_TRUE(l.ready());
  std::string bytes;
  int sentences = 0;
  while (bytes.size() < 2500) bytes += Rmc(sentences++ % 60);
  l.Send(bytes, bytes.size());
  const int64_t dispatched = l.link()->sentences;
  EXPECT_EQ(l.Poll(), 1);
  EXPECT_EQ(l.link()->sentences - dispatched, sentences) << bytes.size() << " bytes";
  EXPECT_EQ(l.gps()->utcTime.wSecond, (sentences - 1) % 60) << "the last fix is the record's";
  EXPECT_EQ(l.link()->fill, 4) << "the last checksum and line end wait";
}

TEST_F(GpsLink, ThirteenQuietPollsShowNoSignalAndThirtySevenReopenThePort) {
  Link l(SerialLine(4800), {kCore}, nullptr, &pty_);
  ASSERT_TRUE(l.ready());
  l.Send(Rmc(5), Rmc(5).size());
  ASSERT_EQ(l.Poll(), 1);
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(l.Poll(), 0);
  EXPECT_NE(NamePair(l.shell->base()), kNoSignalChinese);
  EXPECT_EQ(l.Poll(), 0);  // the 13th
  EXPECT_EQ(NamePair(l.shell->base()), kNoSignalChinese) << "code page 936";
  EXPECT_STREQ(l.gps()->label, "xx");
  EXPECT_EQ(l.gps()->satellitesUsed, -1);
  for (int i = 14; i <= 36; ++i) l.Poll();
  EXPECT_NE(l.c()->settings->portHandle, -1);
  l.Poll();  // the 37th closes
  EXPECT_EQ(l.c()->settings->portHandle, -1);
  l.Poll();  // the 38th opens again
  EXPECT_NE(l.c()->settings->portHandle, -1);
  l.Send(Rmc(6), Rmc(6).size());
  EXPECT_EQ(l.Poll(), 1) << "the reopened port reads";
  EXPECT_STRNE(l.gps()->label, "xx");
}

// The shell and the core keep one no-signal marker: the car's label. A
// car followed on a planned route has its maneuver said on request (slot
// 128). When the receiver falls silent for more than 12 polls the shell
// declares no signal, writing "xx" into the label while the status byte
// still says 'A': the maneuver is not said then, and nothing reaches the
// voice. One poll with new data makes it said again.
TEST_F(GpsLink, AfterANoSignalDeclarationTheManeuverIsNotSaidUntilDataComesAgain) {
  // With the panel: the shell says what the navigator announces only then.
  Link l(SerialLine(4800), {kCore, kPanel}, nullptr, &pty_);
  ASSERT_TRUE(l.ready());
  const BaseApiRecord* base = l.shell->base();
  const BaseApiTable* api = base->api;
  SharedBlocks* shared = l.shell->shared();
  RouteRecord* route = shared->route;
  MapView* view = shared->view->mainView;
  ASSERT_NE(api->Api_SetStart(view, 112.27f, 30.0f), 0);
  ASSERT_NE(api->Api_SetDestination(view, 112.33f, 30.005f), 0);
  l.shell->windows.RunUntil([&] { return route->legCount > 0; }, 10000);
  const RouteResult* leg = route->currentResult;
  ASSERT_NE(leg, nullptr);
  ASSERT_GE(leg->pointCount, 2);
  // A fix a little way along the route's first segment, heading along it.
  const MapPointF a = leg->points[0], b = leg->points[1];
  float lon = 0, lat = 0;
  ASSERT_NE(api->Map_MapToLonLat(shared->catalog->currentMap, a.x + (b.x - a.x) * 0.3f,
                                 a.y + (b.y - a.y) * 0.3f, &lon, &lat),
            0);
  tools::NmeaFix fix;
  fix.hour = 12;
  fix.lat = lat;
  fix.lon = lon;
  fix.knots = 20;
  fix.courseDeg = std::fmod(std::atan2(b.x - a.x, b.y - a.y) * 180.0 / 3.141592653589793 + 360.0, 360.0);
  const std::string rmc = tools::Nmea_Rmc(fix);
  // The panel shows the map alone (no page): the shell follows the car.
  // The worker's own polls are held, so the test hands each fix on to the
  // navigator as the poll would (slot 67).
  NavCore_Store(l.c()->panel->shared->currentPage, -1);
  auto pollWithData = [&] {
    l.Send(rmc, rmc.size());
    EXPECT_EQ(l.Poll(), 1);
    api->Nav_FollowGps(base->nav);
  };
  VoiceState* voice = l.c()->voice;
  // Slot 128's answer, and whether the voice got a request from it.
  auto announce = [&](int32_t* said) {
    l.shell->windows.RunUntil([&] { return NavCore_Load(voice->state) == kVoiceIdle; }, 2000);
    const int32_t played = NavCore_Load(voice->played);
    const int32_t answer = api->Voice_AnnounceNow(base->nav);
    l.shell->windows.RunUntil([&] { return NavCore_Load(voice->played) != played; }, 1000);
    l.shell->windows.RunUntil([&] { return NavCore_Load(voice->state) == kVoiceIdle; }, 2000);
    *said = NavCore_Load(voice->played) - played;
    return answer;
  };
  pollWithData();
  ASSERT_EQ(l.gps()->status, 'A');
  int32_t said = 0;
  ASSERT_EQ(announce(&said), 1) << "the car follows the route on a fix";
  EXPECT_EQ(said, 1) << "the maneuver reaches the voice";

  for (int i = 1; i <= 12; ++i) EXPECT_EQ(l.Poll(), 0);
  EXPECT_EQ(announce(&said), 1) << "twelve quiet polls are no lost signal yet";
  EXPECT_EQ(l.Poll(), 0);  // the 13th
  ASSERT_STREQ(l.gps()->label, "xx") << "no signal declared";
  EXPECT_EQ(l.gps()->status, 'A') << "the status byte keeps the last fix's";
  EXPECT_EQ(announce(&said), 0);
  EXPECT_EQ(said, 0) << "no announcement is posted";

  pollWithData();
  EXPECT_STRNE(l.gps()->label, "xx");
  EXPECT_EQ(announce(&said), 1) << "data came again";
  EXPECT_EQ(said, 1);
}

TEST_F(GpsLink, InfraredModeThatThePortCannotTakeFailsTheOpen) {
  Link l(SerialLine(4800, "IrCOM5:"), {kCore}, nullptr, &pty_);
  ASSERT_TRUE(l.ready());
  EXPECT_EQ(l.c()->settings->portHandle, -1);
  EXPECT_EQ(GpsLink_OpenPort(l.c()->settings), 0);
  // "BusGPS" opens nothing and reads nothing.
  std::strcpy(l.c()->settings->portName, "BusGPS");
  EXPECT_EQ(GpsLink_OpenPort(l.c()->settings), 0);
  EXPECT_EQ(l.Poll(), 0);
  EXPECT_EQ(GpsLink_SirfStart(l.c()->settings), 0);
}

TEST_F(GpsLink, TheReaderThreadPortTakesAFastLineWhole) {
  // The reader thread blocks on the port, not on the clock: it runs on the
  // real clock, opened once the shell is up.
  Link l(SerialLine(115200, "BusGPS"), {kCore}, nullptr, &pty_);
  ASSERT_TRUE(l.ready());
  Platform_UseRealClock();
  ShellSettings* s = l.c()->settings;
  std::strcpy(s->portName, "JLCOM5:");
  ASSERT_EQ(GpsLink_OpenPort(s), 1);
  ASSERT_NE(l.link()->readerThread, nullptr);
  // Six thousand bytes: more than the reader's 4,096 at once.
  std::string bytes;
  int sentences = 0;
  while (bytes.size() < 6000) bytes += Rmc(sentences++ % 60);
  HANDLE reader = l.link()->readerThread;
  ASSERT_TRUE(pty_.Send(bytes));
  const int64_t dispatched = l.link()->sentences;
  // Really: the reader thread takes the bytes as they cross socat, and each
  // poll comes once it has taken some, as the worker's poll a second finds
  // them. Polls without new bytes would count as a quiet line, and the 37th
  // closes the port and drops what the reader holds: a machine too loaded
  // to run socat and the reader for a while must not look like a receiver
  // gone silent. The minute is a bound for a failure, not a pace.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (l.link()->sentences - dispatched < sentences && std::chrono::steady_clock::now() < until) {
    if (NavCore_Load(l.link()->readerFill) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    l.Poll();
  }
  EXPECT_EQ(l.link()->sentences - dispatched, sentences);
  EXPECT_EQ(l.link()->readerThread, reader) << "the port stayed open";
  EXPECT_EQ(l.gps()->utcTime.wSecond, (sentences - 1) % 60);
  EXPECT_EQ(GpsLink_ClosePort(s), 1);
  EXPECT_EQ(l.link()->readerThread, nullptr);
  EXPECT_EQ(s->portHandle, -1);
}

// gpsd's fixes of a capture: time of day in milliseconds -> the positions
// it reported for that time (a GGA and an RMC of one time may differ in
// their last digits).
std::map<int, std::vector<std::pair<double, double>>> GpsdFixes(const std::string& capture) {
  std::map<int, std::vector<std::pair<double, double>>> fixes;
  std::istringstream out(test::CommandOutput("gpsdecode < " + capture));
  for (std::string line; std::getline(out, line);) {
    std::string time;
    double lat, lon, mode;
    if (line.find("\"class\":\"TPV\"") == std::string::npos || !test::JsonText(line, "time", &time) ||
        !test::JsonNumber(line, "mode", &mode) || mode < 2 || !test::JsonNumber(line, "lat", &lat) ||
        !test::JsonNumber(line, "lon", &lon) || time.size() < 19)
      continue;
    const double s = std::stoi(time.substr(11, 2)) * 3600 + std::stoi(time.substr(14, 2)) * 60 +
                     std::strtod(time.c_str() + 17, nullptr);
    fixes[static_cast<int>(std::lround(s * 1000))].push_back({lat, lon});
  }
  return fixes;
}

// The record keeps a received position to 2^-24 degrees (its float and its
// fine part); gpsd prints 1e-9: a centimetre apart at most.
constexpr double kPositionTolerance = 1e-7;

class GpsLinkCaptures : public GpsLink, public testing::WithParamInterface<int> {};

TEST_P(GpsLinkCaptures, RealReceiversThroughThePortGiveGpsdsFixes) {
  if (!test::HaveProgram("gpsdecode")) GTEST_SKIP() << "gpsd-clients is not installed";
  const std::filesystem::path folder = std::filesystem::path(ROAVEL_SHARED_DATA) / "nmea";
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "../shared/data is absent";
  const int baud = GetParam();
  Link l(SerialLine(baud), {kCore}, nullptr, &pty_);
  ASSERT_TRUE(l.ready());
  const std::string stty = pty_.SttyOfPort();
  for (const std::string& word : {"speed " + std::to_string(baud) + " baud", std::string("cs8"),
                                 std::string("-parenb"), std::string("-cstopb"), std::string("-icanon"),
                                 std::string("-echo"), std::string("-opost")})
    EXPECT_NE(stty.find(word), std::string::npos) << word << " in " << stty;
  // A poll's worth of the line at its physical rate (10 bits a byte).
  const size_t perPoll = static_cast<size_t>(baud) / 10 * 300 / 1000;
  int checked = 0, captures = 0;
  int64_t bytes = 0, sentences = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".log") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const auto gpsd = GpsdFixes(entry.path().string());
    // The sentences with their own line ends: most receivers end lines
    // with LF alone, some with CR LF.
    std::ifstream in(entry.path(), std::ios::binary);
    std::string line, text;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] != '$') continue;
      text += line + "\n";
    }
    // Line ends after the last sentence, so that the last poll finds the
    // eleven bytes a polled port waits for.
    text += std::string(16, '\n');
    const int64_t before = l.link()->sentences;
    // gpsd reports an epoch once the next one begins, so the capture's last
    // fix may have no report: a fix unlike gpsd's is a fault only when a
    // later one agreed.
    size_t lastAgreed = 0;
    int fixes = 0, agreed = 0;  // of this capture
    std::vector<std::pair<size_t, std::string>> disagreed;
    for (size_t at = 0; at < text.size(); at += perPoll) {
      const std::string chunk = text.substr(at, perPoll);
      l.Send(chunk, chunk.size());
      const int32_t fresh = l.Poll();
      const GpsRecord* g = l.gps();
      if (!fresh || g->status != 'A') continue;
      const SYSTEMTIME& t = g->utcTime;
      ++fixes;
      const auto it = gpsd.find((t.wHour * 3600 + t.wMinute * 60 + t.wSecond) * 1000 + t.wMilliseconds);
      if (it == gpsd.end()) continue;
      bool near = false;
      for (const auto& [lat, lon] : it->second)
        near |= std::fabs(GpsRecord_ReceivedLat(*g) - lat) <= kPositionTolerance &&
                std::fabs(GpsRecord_ReceivedLon(*g) - lon) <= kPositionTolerance;
      if (near) {
        ++checked;
        ++agreed;
        lastAgreed = at + 1;
      } else {
        disagreed.push_back({at + 1, std::to_string(g->lat) + ", " + std::to_string(g->lon)});
      }
    }
    for (const auto& [when, what] : disagreed) EXPECT_GT(when, lastAgreed) << "record " << what;
    // Every sentence of the capture ("$", then "*hh" and its line end; a
    // line a receiver garbled with a second '$' is one sentence from that
    // '$') reached the scanner: nothing was lost on the way.
    int expected = 0;
    for (size_t i = 0, start = std::string::npos; i + 3 < text.size(); ++i) {
      if (text[i] == '$') start = i;
      if (text[i] == '*' && (text[i + 3] == '\r' || text[i + 3] == '\n')) {
        expected += start != std::string::npos && i + 3 - start >= 7;
        start = std::string::npos;
      }
    }
    EXPECT_EQ(l.link()->sentences - before, expected);
    EXPECT_GT(fixes, 0) << "every capture's receiver had a fix";
    std::printf("%6d baud %-36s %3d polls with a fix, %3d of them equal to gpsd's\n", baud,
                entry.path().filename().c_str(), fixes, agreed);
    bytes += static_cast<int64_t>(text.size());
    sentences += l.link()->sentences - before;
    ++captures;
    l.link()->fill = 0;
  }
  EXPECT_GT(checked, 20) << "fixes held against gpsd";
  std::printf("%d baud: %d captures, %lld bytes and %lld sentences at %zu bytes a poll; %d fixes equal to gpsd's\n",
              baud, captures, static_cast<long long>(bytes), static_cast<long long>(sentences), perPoll, checked);
}

INSTANTIATE_TEST_SUITE_P(Bauds, GpsLinkCaptures, testing::Values(4800, 38400, 115200));

// A host reader that plays a receiver whose fix comes and goes.
char g_status = 'V';
uint8_t Reader(GpsRecord* gps, const char*, int32_t) {
  gps->status = g_status;
  gps->lon = 112.3f;
  gps->lat = 30.0f;
  gps->speed = 42;
  return 1;
}

class GpsFixClips : public testing::Test {
 protected:
  void SetUp() override { Platform_UseQuietClock(1); }
  void TearDown() override { Platform_UseRealClock(); }
};

TEST_F(GpsFixClips, GainedAtTheFifthValidPollLostAtTheFifthWithoutAndAFlickerStartsOver) {
  struct Case {
    const char* statuses;
    const char* clips;  // per poll: '.' none, 'A' Gps_A, 'V' Gps_V
  } cases[] = {
      {"AAAAAA", "....A."},
      {"AVAAAAAA", "......A."},
      {"AAAAAVVVVV", "....A....V"},
      {"VVVVVV", "......"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.statuses);
    g_status = 'V';
    Link l(SerialLine(4800), {kCore, kPanel}, &Reader);
    ASSERT_TRUE(l.ready());
    ASSERT_NE(l.c()->panel, nullptr);
    OprtShared* panel = l.c()->panel->shared;
    panel->gpsFixSound = 1;
    std::strcpy(panel->userFolder, "\\Roavel\\");
    VoiceState* v = l.c()->voice;
    std::string heard;
    for (const char* s = k.statuses; *s; ++s) {
      g_status = *s;
      const int32_t played = NavCore_Load(v->played);
      EXPECT_EQ(l.Poll(), 1);
      l.shell->windows.RunUntil([&] { return NavCore_Load(v->state) == kVoiceIdle; }, 2000);
      if (NavCore_Load(v->played) == played) {
        heard += '.';
        continue;
      }
      const std::string said = v->lastPlayed;
      heard += said.find("Gps_A.wav") != std::string::npos ? 'A' : said.find("Gps_V.wav") != std::string::npos ? 'V' : '?';
      EXPECT_EQ(said.rfind("####\\Roavel\\", 0), 0u) << said;
    }
    EXPECT_EQ(heard, k.clips);
    EXPECT_STREQ(l.gps()->label, " 42") << "the speed text";
  }
}

TEST(GpsWeek, WeekAndTimeOfWeekAgreeWithPythonsCalendar) {
  const SYSTEMTIME times[] = {
      {1980, 1, 0, 6, 0, 0, 0, 0},    {1980, 1, 0, 13, 0, 0, 1, 0},   {1999, 8, 0, 21, 23, 59, 47, 0},
      {2000, 2, 0, 29, 12, 0, 0, 0},  {2007, 4, 0, 8, 9, 52, 55, 0},  {2019, 4, 0, 6, 23, 59, 59, 0},
      {2024, 12, 0, 31, 18, 30, 5, 0}, {2026, 12, 0, 15, 12, 25, 2, 0},
  };
  std::string script = "import datetime\ne=datetime.datetime(1980,1,6)\n";
  for (const SYSTEMTIME& t : times) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "s=int((datetime.datetime(%d,%d,%d,%d,%d,%d)-e).total_seconds());print(s//604800,s%%604800)\n",
                  t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    script += line;
  }
  if (!test::HaveProgram("python3")) GTEST_SKIP() << "no python3";
  std::istringstream python(test::CommandOutput("python3 -c '" + script + "'"));
  for (const SYSTEMTIME& t : times) {
    int week = -1, tow = -1, theirWeek = -2, theirTow = -2;
    python >> theirWeek >> theirTow;
    EXPECT_EQ(GpsLink_WeekTow(&t, &tow, &week), 1);
    EXPECT_EQ(week, theirWeek) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
    EXPECT_EQ(tow, theirTow) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
  }
  // No date yet (a receiver before its first fix), or one before the epoch.
  const SYSTEMTIME empty{}, early{1980, 1, 0, 5, 0, 0, 0, 0};
  int week = 7, tow = 7;
  EXPECT_EQ(GpsLink_WeekTow(&empty, &tow, &week), 0);
  EXPECT_EQ(GpsLink_WeekTow(&early, &tow, &week), 0);
  EXPECT_EQ(week, 7);
}

TEST(GpsWeek, TheSirfStartSentenceCarriesItsChecksum) {
  char s[kSirfSentenceSize + 8];
  const int32_t n = GpsLink_SirfSentence(s, sizeof s, 42.50694, 1.52183, 388800, 2401);
  ASSERT_GT(n, 0);
  const std::string sentence(s, static_cast<size_t>(n));
  EXPECT_EQ(sentence.rfind("$PSRF104,42.50694,1.52183,0,96000,388800,2401,12,1*", 0), 0u) << sentence;
  if (!test::HaveProgram("python3")) GTEST_SKIP() << "no python3";
  const std::string body = sentence.substr(1, sentence.find('*') - 1);
  const std::string theirs = test::CommandOutput(
      "python3 -c 'import functools,sys;print(\"%02X\" % functools.reduce(lambda a,c:a^ord(c),sys.argv[1],0))' '" +
      body + "'");
  EXPECT_EQ(sentence.substr(sentence.find('*') + 1), theirs.substr(0, 2) + "\r\n");
  EXPECT_EQ(GpsLink_SirfSentence(s, 20, 42.5, 1.5, 0, 0), 0) << "too small a buffer";
}

TEST_F(GpsLink, TheStartSentenceGoesDownTheLine) {
  Link l(SerialLine(4800), {kCore}, nullptr, &pty_);
  ASSERT_TRUE(l.ready());
  l.gps()->utcTime = SYSTEMTIME{};  // no date yet: the system's
  ASSERT_EQ(GpsLink_SirfStart(l.c()->settings), 1);
  const std::string got = pty_.Receive(2000, 40);
  EXPECT_EQ(got.rfind("$PSRF104,", 0), 0u) << got;
  EXPECT_NE(got.find(",0,96000,"), std::string::npos) << got;
}

// The host's datum function: shifts by fixed units; refuses mode 0 when
// told to; counts its calls by mode.
int g_calls[2];
bool g_refuseSetUp = false;
SYSTEMTIME g_seen;
int32_t Datum(int32_t mode, int32_t x, int32_t y, int32_t, uint32_t t0, uint32_t t1, uint32_t t2,
              uint32_t t3, int32_t* outX, int32_t* outY) {
  ++g_calls[mode & 1];
  g_seen = SYSTEMTIME{static_cast<WORD>(t0), static_cast<WORD>(t0 >> 16), static_cast<WORD>(t1),
                      static_cast<WORD>(t1 >> 16), static_cast<WORD>(t2), static_cast<WORD>(t2 >> 16),
                      static_cast<WORD>(t3), static_cast<WORD>(t3 >> 16)};
  if (mode == 0 && g_refuseSetUp) return 1;
  *outX = x + 3686;  // about a millidegree
  *outY = y - 3686;
  return 0;
}

TEST_F(GpsFixClips, TheDatumStepConvertsThroughTheHostAndLeavesTheSecondDatumsFixAlone) {
  Link l(SerialLine(4800), {kCore}, &Reader);
  ASSERT_TRUE(l.ready());
  NavCoreState* state = l.c()->state;
  GpsRecord* gps = l.gps();
  gps->status = 'A';
  gps->utcTime = SYSTEMTIME{2005, 3, 0, 1, 10, 0, 0, 0};
  struct Case {
    const char* what;
    HostDatumFn datum;
    int32_t coorPW;
    intptr_t secondDatum;
    bool written;
    float dLon, dLat;
  } cases[] = {
      {"no datum function", nullptr, 1, 0, true, 0, 0},
      {"converted", &Datum, 1, 0, true, 0.001f, -0.001f},
      {"CoorPW 0", &Datum, 0, 0, true, 0, 0},
      {"CoorPW 2 without the second datum's flag", &Datum, 2, 0, true, 0, 0},
      {"CoorPW 2 with the second datum: left to whoever serves it", &Datum, 2, 1, false, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    state->datumCaller = k.datum;
    state->coorPW = k.coorPW;
    state->wgtomaxwell = k.secondDatum;
    float lon = -999, lat = -999, alt = -999;
    EXPECT_EQ(GpsLink_ConvertDatum(l.c(), 1.5f, 42.5f, 1200.0f, &lon, &lat, &alt), k.written);
    EXPECT_NEAR(lon, k.written ? 1.5f + k.dLon : -999.0f, 2e-6);
    EXPECT_NEAR(lat, k.written ? 42.5f + k.dLat : -999.0f, 2e-6);
    EXPECT_EQ(alt, k.written ? 1200.0f : -999.0f);
  }
  // The poll writes the car's altitude with its position, and leaves all
  // three to the second datum.
  g_status = 'A';
  state->coorPW = 1;
  state->wgtomaxwell = 0;
  state->datumCaller = nullptr;
  gps->carAltitude = 0;
  gps->altitude = 321.5f;
  EXPECT_EQ(l.Poll(), 1);
  EXPECT_EQ(gps->carAltitude, 321.5f);
  EXPECT_EQ(gps->carLat, 30.0f);
  state->coorPW = 2;
  state->wgtomaxwell = 1;
  gps->carLat = 7.0f;
  gps->carAltitude = 8.0f;
  EXPECT_EQ(l.Poll(), 1);
  EXPECT_EQ(gps->carLat, 7.0f) << "the test offsets are not added to a fix left alone";
  EXPECT_EQ(gps->carAltitude, 8.0f);
  state->coorPW = 1;
  state->wgtomaxwell = 0;
  g_status = 'V';
  state->datumCaller = &Datum;
  EXPECT_EQ(g_calls[0], 1) << "the set-up call once";
  EXPECT_EQ(g_seen.wYear, 2010) << "a fix dated 2005 goes as 2010-10";
  EXPECT_EQ(g_seen.wMonth, 10);
  // A host that refuses its set-up gets mode 0 again each time.
  l.link()->datumFirstCall = 0;
  g_refuseSetUp = true;
  g_calls[0] = g_calls[1] = 0;
  state->datumCaller = &Datum;
  state->coorPW = 1;
  float lon, lat;
  GpsLink_ConvertDatum(l.c(), 1.5f, 42.5f, 0, &lon, &lat, nullptr);
  EXPECT_EQ(g_calls[0], 2);
  EXPECT_EQ(g_calls[1], 0);
  state->datumCaller = nullptr;
}

TEST_F(GpsLink, ASatelliteTheReceiversWholeSetLeavesOutLeavesTheTableAtThatPoll) {
  Link l(SerialLine(9600), {kCore}, nullptr, &pty_);
  ASSERT_TRUE(l.ready());
  const auto prns = [&] {
    std::set<int32_t> out;
    for (const SatelliteInfo& s : l.gps()->satellites)
      if (s.prn) out.insert(s.prn);
    EXPECT_EQ(l.gps()->satellitesInView, static_cast<int32_t>(out.size()));
    return out;
  };
  std::vector<tools::NmeaSatellite> gps = {{3, 40, 10, 35}, {8, 20, 100, 30}, {11, 60, 200, 41},
                                           {17, 15, 300, 25}, {22, 70, 50, 44}};
  const std::vector<tools::NmeaSatellite> glonass = {{71, 30, 30, 28}, {80, 50, 80, 33}};
  const auto send = [&](const std::string& bytes) {
    l.Send(bytes + std::string(11, '\n'), bytes.size() + 11);
    l.Poll();
  };
  send(tools::Nmea_Gsv(gps, {"GP", "\n"}) + tools::Nmea_Gsv(glonass, {"GL", "\n"}));
  EXPECT_EQ(prns(), (std::set<int32_t>{3, 8, 11, 17, 22, 71, 80}));
  gps[1].snr = -1;             // no longer heard
  gps.erase(gps.begin() + 3);  // left out of the set
  send(tools::Nmea_Gsv(gps, {"GP", "\n"}));
  EXPECT_EQ(prns(), (std::set<int32_t>{3, 11, 22, 71, 80})) << "gone at once, GLONASS kept";
  // Half a set changes nothing until the set is whole.
  gps.push_back({30, 10, 10, 20});
  const std::string set = tools::Nmea_Gsv(gps, {"GP", "\n"});
  send(set.substr(0, set.find('\n') + 1));
  EXPECT_EQ(prns(), (std::set<int32_t>{3, 11, 22, 71, 80}));
  send(set.substr(set.find('\n') + 1));
  EXPECT_EQ(prns(), (std::set<int32_t>{3, 11, 22, 30, 71, 80}));
}

// At 4,800 baud a receiver's satellites often come a poll after the
// position of their epoch (here the satellites of each epoch in a poll of
// their own, with the GSA that tells which the fix uses): the shared block
// other programs read follows the record's sky at every poll, not only at
// the polls that bring a fix.
TEST_F(GpsLink, TheSharedBlockTakesTheSkyThatComesAPollAfterItsPosition) {
  const std::string space = "gpssky" + std::to_string(::getpid()) + ".";
  ASSERT_TRUE(Platform_SetObjectNamespace(space.c_str()));
  struct Namespace {
    ~Namespace() { Platform_SetObjectNamespace(""); }
  } restore;
  Link l(SerialLine(4800), {kCore}, nullptr, &pty_, {{"ShareGpsData", {"1"}}});
  ASSERT_TRUE(l.ready());
  const auto* block = static_cast<const uint8_t*>(l.c()->state->shareView);
  ASSERT_NE(block, nullptr);
  const auto send = [&](const std::string& bytes) {
    l.Send(bytes, bytes.size());
    return l.Poll();
  };
  for (int epoch = 0; epoch < 4; ++epoch) {
    SCOPED_TRACE("epoch " + std::to_string(epoch));
    tools::NmeaFix fix;
    fix.second = epoch;
    fix.lat = 30.0 + epoch * 1e-4;
    fix.lon = 112.3;
    EXPECT_EQ(send(tools::Nmea_Rmc(fix) + tools::Nmea_Gga(fix)), 1);
    // Each epoch hears other satellites, with other strengths, and uses
    // other ones.
    std::vector<tools::NmeaSatellite> sky;
    std::vector<int> used;
    for (int k = 0; k < 5 + epoch; ++k) {
      sky.push_back({2 + 3 * k + epoch, 20 + 5 * k, 40 * k, 30 + k + epoch});
      if (k % 2 == epoch % 2) used.push_back(sky.back().prn);
    }
    send(tools::Nmea_Gsv(sky) + tools::Nmea_Gsa(3, used, {}));
    const GpsRecord& gps = *l.gps();
    ASSERT_EQ(gps.satellitesInView, static_cast<int32_t>(sky.size()));
    GpsRecord shared{};
    GpsRecord_ReadWire(block + kShareGpsRecordAt, &shared);
    EXPECT_EQ(shared.satellitesInView, gps.satellitesInView);
    for (int32_t s = 0; s < 36; ++s) {
      EXPECT_EQ(shared.satellites[s].prn, gps.satellites[s].prn) << "slot " << s;
      EXPECT_EQ(shared.satellites[s].snr, gps.satellites[s].snr) << "slot " << s;
      EXPECT_EQ(GpsRecord_SatelliteUsed(shared, s), GpsRecord_SatelliteUsed(gps, s)) << "slot " << s;
    }
    EXPECT_EQ(shared.fixConfidence, gps.fixConfidence);
    EXPECT_NEAR(shared.lat, fix.lat, 1e-5) << "the position of the epoch stays";
  }
}

TEST(GpsSatellites, AgesPrnsAndCountsStayWithinTheTable) {
  auto link = std::unique_ptr<GpsLinkState, decltype(&GpsLink_Free)>(GpsLink_Create(), GpsLink_Free);
  GpsRecord gps{}, scratch{};
  const auto reported = [&](std::vector<int32_t> prns, int32_t count) {
    scratch = GpsRecord{};
    for (size_t i = 0; i < prns.size() && i < 36; ++i) scratch.satellites[i] = SatelliteInfo{prns[i], 30, 90, 40.0f};
    scratch.satellitesInView = count;
  };
  reported({5, 12, 30}, 3);
  GpsLink_AgeSatellites(link.get(), &gps, scratch);
  EXPECT_EQ(gps.satellitesInView, 3);
  // PRN 0 and negative numbers are no satellites; the same PRN keeps its
  // slot; a whole sky leaves out 5 and 30, which go.
  reported({0, -4, 12, 7}, 4);
  GpsLink_AgeSatellites(link.get(), &gps, scratch);
  EXPECT_EQ(gps.satellitesInView, 2);
  EXPECT_EQ(gps.satellites[1].prn, 12);
  for (const SatelliteInfo& s : gps.satellites) EXPECT_GE(s.prn, 0);
  // A scan without a whole sky removes nothing.
  GpsLink_ClearScratch(&scratch);
  GpsLink_AgeSatellites(link.get(), &gps, scratch);
  EXPECT_EQ(gps.satellitesInView, 2);
  // A count past the table reads no further than its 36 entries.
  std::vector<int32_t> many;
  for (int32_t p = 1; p <= 36; ++p) many.push_back(100 + p);
  reported(many, 1000);
  GpsLink_AgeSatellites(link.get(), &gps, scratch);
  EXPECT_EQ(gps.satellitesInView, 36);
  // Satellites unheard for 600 polls leave; 20 polls without any empty the table.
  reported({101}, 1);
  for (int i = 0; i < 601; ++i) GpsLink_AgeSatellites(link.get(), &gps, scratch);
  EXPECT_EQ(gps.satellitesInView, 1);
  reported({}, 0);
  for (int i = 0; i < 21; ++i) GpsLink_AgeSatellites(link.get(), &gps, scratch);
  EXPECT_EQ(gps.satellitesInView, 0);
  EXPECT_EQ(gps.satellites[0].prn, 0);
}

}  // namespace
