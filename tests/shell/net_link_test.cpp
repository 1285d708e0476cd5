// The network link end to end: the real link library (TCP on 127.0.0.1)
// bound by the shell as its GPS source "QX_NET_01", and socat as the
// partner program at the far end. The shell is started as a host starts it;
// the test runs the GPS poll steps itself (the worker's polls are held) so
// each step sees what the partner sent. Every exchange ends with a
// window-rectangle query whose answer proves the sentences before it were
// handled.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/gps_tail.h"
#include "outside/inet/inet_api.h"
#include "panel/oprt_api.h"
#include "platform/platform.h"
#include "shell/commands/commands.h"
#include "shell/context/nav_core.h"
#include "shell/gps/gps_link.h"
#include "shell/gps/net_link.h"
#include "shell/voice/voice.h"
#include "shell/worker/worker.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"
#include "tests/support/socat_partner.h"
#include "tools/lib/nmea_writer.h"

namespace {

using namespace shelltest;
namespace fs = std::filesystem;

constexpr char kRectQuery[] = "$GPOPRT_GET_NAVI_RECT,*AA\r\n";

std::string BinFolder() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

struct NetLink {
  uint16_t port = test::FreeLoopbackPort();
  Device device;
  std::unique_ptr<StaticShell> shell;
  std::unique_ptr<test::SocatPartner> partner;
  // The port name asks for every address: the link listens on loopback
  // all the same.
  // The port line names a companion button "RunCompanion" that starts
  // "companion.sh" of the install folder, as a host's may.
  explicit NetLink(std::vector<std::string> libraries = {kCore, kPanel}) : device(libraries) {
    fs::create_symlink(fs::path(BinFolder()) / "Roavel_Inet_A_Dll.so", device.Install("Roavel_Inet_A_Dll.so"));
    device.WriteConfig({{"SendOprtBtn_Net", {"1"}}}, tools::PortLine{"QX_NET_01", "0.0.0.0", port, {"RunCompanion", "Companion", "companion.sh"}});
    device.LinkMap(DemoCityPackage());
    shell = std::make_unique<StaticShell>();
    if (!ready()) return;
    NavCore_Store(c()->started, 0);
    shell->windows.RunFor(400);  // a poll under way ends
    link()->fill = 0;
    partner = std::make_unique<test::SocatPartner>(port);
  }
  ~NetLink() {
    partner.reset();
    shell.reset();
  }
  bool ready() const { return shell && shell->readyMs >= 0; }
  NavCoreContext* c() const { return shell->c; }
  GpsLinkState* link() const { return shell->c->gpsLink; }
  FriendTable* friends() const { return static_cast<FriendTable*>(c()->friends); }
  std::string RectReply() const {
    const RECT& r = c()->settings->window;
    return "$GPOPRT_GET_NAVI_RECT," + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ",*AA\r\n";
  }
  // Sends `bytes` and the rectangle query, polling until the query's answer
  // came; what came back before it (empty when the answer never came).
  // `check` runs after every poll.
  template <class F>
  std::string Exchange(const std::string& bytes, F&& check) {
    EXPECT_TRUE(partner->Send(bytes + kRectQuery));
    const std::string tail = RectReply();
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      int32_t fresh = 0;
      GpsLink_Poll(c(), &fresh);
      check();
      got += partner->Receive(2);
      if (got.size() >= tail.size() && got.compare(got.size() - tail.size(), tail.size(), tail) == 0)
        return got.substr(0, got.size() - tail.size());
    }
    ADD_FAILURE() << "no answer to the rectangle query; got \"" << got << "\"";
    return got;
  }
  std::string Exchange(const std::string& bytes) {
    return Exchange(bytes, [] {});
  }
  bool Ran(const std::string& line) const {
    for (const std::string& l : device.Log())
      if (l == line) return true;
    return false;
  }
  int Runs() const {
    int n = 0;
    for (const std::string& l : device.Log()) n += l.rfind("panel run", 0) == 0;
    return n;
  }
};

class NetworkLink : public testing::Test {
 protected:
  void SetUp() override {
    Platform_UseQuietClock(1);
    if (!test::HaveProgram("socat")) GTEST_SKIP() << "socat is not installed";
    net_ = std::make_unique<NetLink>();
    ASSERT_TRUE(net_->ready());
  }
  void TearDown() override {
    net_.reset();
    Platform_UseRealClock();
  }
  std::unique_ptr<NetLink> net_;
};

TEST_F(NetworkLink, ListensOnLoopbackOnlyWhateverThePortNameSays) {
  EXPECT_TRUE(test::ListensOnLoopback(net_->port));
  EXPECT_FALSE(test::ListensBeyondLoopback(net_->port));
  EXPECT_EQ(net_->Exchange(""), "");  // the partner is heard
  EXPECT_EQ(std::atomic_ref<int32_t>(static_cast<InetLinkTable*>(net_->c()->state->linkTable)->state).load(),
            kInetPartner);
}

TEST_F(NetworkLink, StopListSentencesAreAnsweredExactlyAndBadNumbersGetNothing) {
  struct Case {
    const char* name;
    const char* sentence;
    const char* reply;
  };
  const Case cases[] = {
      {"the list starts anew", "$GPSTOP_START,*00\r\n", "$GPRETSTOP_START,*00\r\n"},
      {"a stop is echoed with its position", "$GPSTOP_ADD,1,2,116.5,39.75,*00\r\n",
       "$GPRETSTOP_ADD_1,2,116.50000000,39.75000000,*00\r\n"},
      {"a longitude comes back as the float holds it", "$GPSTOP_ADD,1,3,116.1,39.75,*00\r\n",
       "$GPRETSTOP_ADD_1,3,116.09999847,39.75000000,*00\r\n"},
      {"the list ends", "$GPSTOP_END,*00\r\n", "$GPRETSTOP_END,*00\r\n"},
      {"a latitude without its comma is missing", "$GPSTOP_ADD,1,2,116.5,39.75*00\r\n", ""},
      {"a count past 32 bits is refused", "$GPSTOP_ADD,99999999999,2,116.5,39.75,*00\r\n", ""},
      {"a stop number at the bottom of 32 bits is refused", "$GPSTOP_ADD,1,-2147483648,116.5,39.75,*00\r\n", ""},
      {"a latitude past the float range is refused", "$GPSTOP_ADD,1,2,116.5,1e300,*00\r\n", ""},
      {"another word is consumed without a reply", "$GPSTOP_MOVE,1,*00\r\n", ""},
  };
  for (const Case& k : cases) EXPECT_EQ(net_->Exchange(k.sentence), k.reply) << k.name;
}

TEST_F(NetworkLink, PanelCommandsDriveThePageAndNeverStartAProgram) {
  OprtPageArea* pages = net_->c()->panel->shared->pageTable;
  std::snprintf(pages->pages[3].buttons[2].command, kOprtCommandSize, "ExecFile0\\Windows\\calc.exe");
  std::snprintf(pages->pages[4].buttons[1].command, kOprtCommandSize, "ZoomIn");
  EXPECT_EQ(net_->Exchange("$GPOPRT_SET_PAGE,5,*AA\r\n"), "");
  EXPECT_TRUE(net_->Ran("panel page 5 -1"));
  EXPECT_EQ(net_->c()->panel->shared->currentPage, 5);
  struct Case {
    const char* name;
    const char* sentence;
    int runs;
    const char* reply;  // a button pressed is echoed to the partner
  };
  const Case cases[] = {
      {"a named launch is refused", "$GPOPRT_EXECBTN,-1,-1,ExecFile0\\Windows\\calc.exe,*AA\r\n", 0, ""},
      {"the other launch commands likewise", "$GPOPRT_EXECBTN,-1,-1,ExecFile1calc.exe,*AA\r\n", 0, ""},
      {"and the launch at exit", "$GPOPRT_EXECBTN,-1,-1,ExecFile2calc.exe,*AA\r\n", 0, ""},
      {"a button whose own command launches is refused", "$GPOPRT_EXECBTN,3,2,Go,*AA\r\n", 0, ""},
      {"without the name field nothing runs", "$GPOPRT_EXECBTN,4,1*AA\r\n", 0, ""},
      {"an ordinary button runs", "$GPOPRT_EXECBTN,4,1,Go,*AA\r\n", 1, "$GP_OPRT_BTN,1,ZoomIn,,,*00\r\n"},
  };
  int runs = 0;
  for (const Case& k : cases) {
    EXPECT_EQ(net_->Exchange(k.sentence), k.reply) << k.name;
    runs += k.runs;
    EXPECT_EQ(net_->Runs(), runs) << k.name;
  }
  EXPECT_TRUE(net_->Ran("panel run 4 1 Go"));
  EXPECT_EQ(net_->c()->state->launch->state, kLaunchIdle);
}

// Lines of the file a program appends to, once it has `count` of them (10 s
// at most): what it has then.
int LinesOnceThereAre(const std::string& path, int count) {
  int lines = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    std::ifstream in(path);
    std::string line;
    lines = 0;
    while (std::getline(in, line)) ++lines;
    if (lines >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  return lines;
}

// The companion button the port line names starts its program by its name
// alone, so no text test can refuse it: whatever the button is called or
// holds, a command from the link starts nothing, while the same command
// run on the navigator's own starts the companion.
TEST_F(NetworkLink, NoButtonRunFromTheLinkStartsAProgramWhateverItIsCalled) {
  NetLink* net = net_.get();
  const std::string runs = net->device.Install("companion.log");
  {
    std::ofstream script(net->device.Install("companion.sh"));
    script << "#!/bin/sh\necho ran >> '" << runs << "'\n";
  }
  fs::permissions(net->device.Install("companion.sh"), fs::perms::owner_all);
  OprtPageArea* pages = net->c()->panel->shared->pageTable;
  std::snprintf(pages->pages[3].buttons[2].command, kOprtCommandSize, "RunCompanion");
  std::snprintf(pages->pages[3].buttons[3].command, kOprtCommandSize, "Camera_Start");
  struct Case {
    const char* name;
    const char* sentence;
    const char* reply;  // a button pressed is echoed to the partner
  };
  const Case cases[] = {
      {"the companion by its name", "$GPOPRT_EXECBTN,-1,-1,RunCompanion,*AA\r\n", ""},
      {"a button whose command is the companion", "$GPOPRT_EXECBTN,3,2,Go,*AA\r\n",
       "$GP_OPRT_BTN,1,RunCompanion,,,*00\r\n"},
      {"the camera by its name", "$GPOPRT_EXECBTN,-1,-1,Camera_Start,*AA\r\n", ""},
      {"a button whose command is the camera", "$GPOPRT_EXECBTN,3,3,Go,*AA\r\n",
       "$GP_OPRT_BTN,1,Camera_Start,,,*00\r\n"},
      {"a launch at exit", "$GPOPRT_EXECBTN,-1,-1,ExecFile2companion.sh,*AA\r\n", ""},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(net->Exchange(k.sentence), k.reply) << k.name;
    EXPECT_EQ(net->c()->state->launch->state, kLaunchIdle) << k.name;
    EXPECT_EQ(net->c()->state->startAtExit[0], 0) << k.name;
  }
  EXPECT_EQ(net->Runs(), 4) << "the link's presses reach the panel, which runs them";
  // The navigator's own run of the command starts the companion once: the
  // runs from the link, started before it, would have been there first.
  EXPECT_EQ(Cmd_Dispatch(net->c(), static_cast<int32_t>(Oprt_EventWord(3, 2)), "RunCompanion", nullptr), 1);
  EXPECT_EQ(LinesOnceThereAre(runs, 1), 1);
}

TEST_F(NetworkLink, TheThirtyThirdFriendDropsTheOldestAndARemovalKeepsTheOrder) {
  std::string bytes;
  for (int i = 1; i <= 33; ++i)
    bytes += "$GPFRD,1,car" + std::to_string(i) + ",Car " + std::to_string(i) + ",1,3,4,5,6,116.40,39.90,50,*00\r\n";
  EXPECT_EQ(net_->Exchange(bytes, [&] { EXPECT_LE(net_->link()->fill, kGpsBufferSize); }), "");
  FriendTable* t = net_->friends();
  ASSERT_EQ(t->count, kFriendEntries);
  EXPECT_STREQ(t->entries[0].name, "car2");
  EXPECT_STREQ(t->entries[31].name, "car33");
  EXPECT_STREQ(t->entries[31].text, "Car 33");
  EXPECT_EQ(t->entries[31].values16[1], 4);
  EXPECT_EQ(t->entries[31].values32[1], 6);
  EXPECT_NEAR(t->entries[31].lon, 116.40f, 0.01f);
  EXPECT_EQ(net_->Exchange("$GPFRD,0,car10,,,,,,,,,,*00\r\n"), "");
  ASSERT_EQ(t->count, kFriendEntries - 1);
  EXPECT_STREQ(t->entries[7].name, "car9");
  EXPECT_STREQ(t->entries[8].name, "car11");
}

TEST_F(NetworkLink, AFloodWithoutSentencesNeverPassesTheBuffer) {
  EXPECT_EQ(net_->Exchange(std::string(7000, 'x'), [&] { ASSERT_LE(net_->link()->fill, kGpsBufferSize); }), "");
  EXPECT_EQ(net_->Exchange("$GPSTOP_END,*00\r\n"), "$GPRETSTOP_END,*00\r\n");
}

TEST_F(NetworkLink, APartnerSendingOnlyJunkIsDroppedAndTheNextOneIsHeard) {
  const auto* table = static_cast<const InetLinkTable*>(net_->c()->state->linkTable);
  auto state = [&] { return std::atomic_ref<const int32_t>(table->state).load(); };
  ASSERT_TRUE(net_->partner->Send(std::string(100000, 'x')));
  bool connected = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end && !(connected && state() != kInetPartner)) {
    int32_t fresh = 0;
    GpsLink_Poll(net_->c(), &fresh);
    connected = connected || state() == kInetPartner;
  }
  EXPECT_TRUE(connected);
  EXPECT_EQ(state(), kInetListening);
  net_->partner = std::make_unique<test::SocatPartner>(net_->port);
  EXPECT_EQ(net_->Exchange("$GPSTOP_END,*00\r\n"), "$GPRETSTOP_END,*00\r\n");
}

// A partner of another talker than GP sends sentences all the same: a long
// stream of them keeps it connected.
TEST_F(NetworkLink, APartnerSendingOnlyOtherTalkersSentencesStays) {
  const auto* table = static_cast<const InetLinkTable*>(net_->c()->state->linkTable);
  auto state = [&] { return std::atomic_ref<const int32_t>(table->state).load(); };
  std::string stream;
  while (stream.size() < 100000) stream += "$GNTXT,01,01,02,a sentence of a combined receiver*00\r\n";
  ASSERT_TRUE(net_->partner->Send(stream));
  // Connected however late a loaded machine gets there (the ten seconds are
  // a bound for a failure), then three seconds of polls over the stream.
  auto poll = [&] {
    int32_t fresh = 0;
    GpsLink_Poll(net_->c(), &fresh);
  };
  bool connected = false, dropped = false;
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!connected && std::chrono::steady_clock::now() < bound) {
    poll();
    connected = state() == kInetPartner;
  }
  ASSERT_TRUE(connected);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < end) {
    poll();
    dropped = dropped || state() != kInetPartner;
  }
  EXPECT_FALSE(dropped);
  EXPECT_EQ(net_->Exchange("$GPSTOP_END,*00\r\n"), "$GPRETSTOP_END,*00\r\n");
}

// A connection of the test's own to the link's port.
struct RawPartner {
  int fd = -1;
  explicit RawPartner(uint16_t port) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) Close();
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  ~RawPartner() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // What has come back so far.
  std::string Received() {
    std::string got;
    char chunk[4096];
    for (ssize_t n; fd >= 0 && (n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) got.append(chunk, n);
    return got;
  }
};

// A partner that sent far faster than the link reads (the link reads one
// 2,000-byte buffer a 300 ms poll) and left: its backlog is skipped, the
// newest fix of it is taken, and a partner after it is answered at once,
// not minutes later. The worker's own polls run on the virtual clock.
TEST_F(NetworkLink, AFloodIsSkippedToItsNewestFixAndTheNextPartnerIsAnsweredWithinSeconds) {
  const auto* table = static_cast<const InetLinkTable*>(net_->c()->state->linkTable);
  auto state = [&] { return std::atomic_ref<const int32_t>(table->state).load(); };
  int32_t fresh = 0;
  net_->partner.reset();
  for (int i = 0; i < 3; ++i) GpsLink_Poll(net_->c(), &fresh);  // the partner that left is dropped
  // The flood: fixes moving north, as many as the connection takes unread.
  RawPartner flood(net_->port);
  ASSERT_GE(flood.fd, 0);
  for (int i = 0; i < 10 && state() != kInetPartner; ++i) GpsLink_Poll(net_->c(), &fresh);
  ASSERT_EQ(state(), kInetPartner);
  tools::NmeaFix fix;
  fix.lon = 112.3;
  fix.knots = 20;
  size_t bytes = 0;
  int sent = 0;
  for (; sent < 200000; ++sent) {
    fix.lat = 30.0 + sent * 1e-4;
    const std::string sentence = tools::Nmea_Rmc(fix);
    const ssize_t n = ::send(flood.fd, sentence.data(), sentence.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n <= 0) break;
    bytes += static_cast<size_t>(n);
    if (static_cast<size_t>(n) < sentence.size()) break;
  }
  ASSERT_GE(bytes, 100000u) << "a flood the link would take minutes to read";
  ::shutdown(flood.fd, SHUT_WR);
  flood.Close();
  RawPartner next(net_->port);
  ASSERT_GE(next.fd, 0);
  ASSERT_EQ(::send(next.fd, "$GPSTOP_END,*00\r\n", 17, MSG_NOSIGNAL), 17);
  // At most thirty polls of the worker: nine seconds, where reading the
  // flood through would take minutes. The polls run on the virtual clock,
  // but the kernel hands the flood's rest (what its connection still held as
  // it closed) over in real time, a window's worth each time the link has
  // read: each poll also waits a poll's real time, as on the device, or a
  // loaded machine's polls outrun the handing over and find backlog still
  // coming. (Ten polls were once too few under the thread checker at load
  // 13.)
  NavCore_Store(net_->c()->started, 1);
  std::string answer;
  for (int poll = 0; poll < 30 && answer.empty(); ++poll) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kGpsPollMs));
    net_->shell->windows.RunFor(kGpsPollMs);
    answer = next.Received();
  }
  NavCore_Store(net_->c()->started, 0);
  EXPECT_EQ(answer, "$GPRETSTOP_END,*00\r\n");
  // The newest fixes of the flood, not its oldest.
  EXPECT_GE(net_->c()->base->shared->gps->lat, 30.0 + (sent - 100) * 1e-4);
}

TEST_F(NetworkLink, SpeakingFromTheLinkWaitsForAnIdleVoiceSlot) {
  VoiceState* voice = net_->c()->voice;
  std::atomic_ref<int32_t>(voice->state).store(kVoiceSpeaking);
  EXPECT_EQ(net_->Exchange("$GPOPRT_PLAY_TTS,hello*AA\r\n"), "$GPOPRT_PLAY_TTS,0,*AA\r\n");
  const std::string stat = net_->Exchange("$GPOPRT_NAVI_STAT_A,*AA\r\n");
  EXPECT_EQ(stat.rfind("$GPOPRT_GET_NAVI_RECT,TTS=1,MONI=0,J=", 0), 0u) << stat;
  EXPECT_EQ(std::atomic_ref<int32_t>(voice->state).load(), kVoiceSpeaking);
  std::atomic_ref<int32_t>(voice->state).store(kVoiceIdle);
  EXPECT_EQ(net_->Exchange("$GPOPRT_PLAY_TTS,hello*AA\r\n"), "$GPOPRT_PLAY_TTS,1,*AA\r\n");
  EXPECT_EQ(std::atomic_ref<int32_t>(voice->state).load(), kVoiceIdle);
}

TEST_F(NetworkLink, PositionsFromTheLinkReachTheRecordWithoutAChecksum) {
  EXPECT_EQ(net_->Exchange("$GPRMC,120000.000,A,3000.000,N,11218.000,E,10.0,90.0,150426,,,A*00\r\n"), "");
  EXPECT_EQ(net_->c()->base->shared->gps->status, 'A');
  EXPECT_NEAR(net_->c()->base->shared->gps->lat, 30.0f, 0.001f);
}

TEST_F(NetworkLink, EveryTalkersFixSkyAndSatellitesUsedComeOverTheLink) {
  GpsRecord* gps = net_->c()->base->shared->gps;
  tools::NmeaFix fix;
  fix.lat = -33.5;
  fix.lon = 151.25;
  fix.knots = 0.26;  // 0.48 km/h
  // GLONASS satellites numbered from 1 by their own talker, a combined fix.
  EXPECT_EQ(net_->Exchange(tools::Nmea_Gsv({{3, 40, 100, 35}, {9, 20, 200, 30}}, {"GL"}) +
                           tools::Nmea_Gsv({{5, 60, 10, 41}}, {"GP"}) + tools::Nmea_Gga(fix, {"GN"}) +
                           tools::Nmea_Rmc(fix, {"GN"})),
            "");
  EXPECT_EQ(gps->status, 'A');
  EXPECT_NEAR(GpsRecord_ReceivedLat(*gps), -33.5, 1e-6);
  EXPECT_NEAR(GpsRecord_SpeedKmh(*gps), 0.48, 0.005);
  std::vector<int32_t> prns;
  for (const SatelliteInfo& sat : gps->satellites)
    if (sat.prn > 0) prns.push_back(sat.prn);
  std::sort(prns.begin(), prns.end());
  EXPECT_EQ(prns, (std::vector<int32_t>{5, 67, 73}));
  EXPECT_GT(gps->fixConfidence, 2) << "the satellites heard count, though the GSV parser answers 0";
  // The satellites used, per system.
  EXPECT_EQ(net_->Exchange(tools::Nmea_Gsa(3, {5}, {}, {"GN"}, 1) + tools::Nmea_Gsa(3, {9}, {}, {"GN"}, 2)), "");
  std::vector<int32_t> used;
  for (int32_t k = 0; k < kGpsSatelliteSlots; ++k)
    if (GpsRecord_SatelliteUsed(*gps, k)) used.push_back(gps->satellites[k].prn);
  std::sort(used.begin(), used.end());
  EXPECT_EQ(used, (std::vector<int32_t>{5, 73}));
  EXPECT_EQ(gps->label[kGpsTailFixMode], 3);
}

TEST_F(NetworkLink, NoticesGoOutOnlyToAConnectedPartner) {
  EXPECT_EQ(net_->Exchange(""), "");
  const char notice[] = "$GP_N_DEST,120,,,*00\r\n";
  EXPECT_EQ(NetLink_Notify(net_->c(), notice), static_cast<int32_t>(sizeof notice - 1));
  EXPECT_EQ(net_->partner->Receive(2000, sizeof notice - 1), notice);
  net_->c()->state->sendOprtBtnNet = 0;
  EXPECT_EQ(NetLink_Notify(net_->c(), notice), 0);
}

// The receive step against a link table that reports more than the room it
// had: the fill is never raised past the buffer.
std::string g_lie;
int32_t LyingReceive(char* buffer, const int32_t* fill) {
  std::memcpy(buffer + *fill, g_lie.data(), std::min<size_t>(g_lie.size(), 16));
  return 5000;
}

TEST(NetworkLinkReceive, AResultPastTheRoomIsAnErrorAndTheFillStays) {
  NavCoreState state{};
  NavCoreContext context{};
  context.state = &state;
  InetLinkTable table{};
  table.receive = LyingReceive;
  state.linkTable = &table;
  FriendTable* friends = FriendTable_Create(&context);
  std::vector<char> buffer(kGpsBufferSize + 1, 0);
  int32_t fill = 10, fresh = 0;
  EXPECT_EQ(GpsLink_LinkReceive(friends, &fresh, buffer.data(), &fill, kGpsBufferSize, nullptr), -1);
  EXPECT_EQ(fill, 10);
  state.linkTable = nullptr;
  EXPECT_EQ(GpsLink_LinkReceive(friends, &fresh, buffer.data(), &fill, kGpsBufferSize, nullptr), -1);
  FriendTable_Free(friends);
}

// A partner whose socat has ended (no one listened, or the link reset it)
// refuses what the test sends: the test fails on its own words, and the
// test program goes on to the next test.
TEST(NetworkLinkPartner, AWriteToAPartnerThatHasEndedIsRefusedAndTheProgramGoesOn) {
  test::SocatPartner partner(test::FreeLoopbackPort());
  if (!partner.ok()) GTEST_SKIP() << "socat is not installed (scripts/setup.sh installs it)";
  // socat gives up after its retries (about 2 s) and its output ends.
  EXPECT_EQ(partner.Receive(60000), "");
  // More than a pipe holds (64 KiB): 64 KiB once went whole into the pipe
  // after socat had ended, likely while a process another thread forked
  // still held a copy of its reading end (closed at that process's exec).
  EXPECT_FALSE(partner.Send(std::string(4 << 20, 'x')));
}

TEST(NetworkLinkFriends, NamesAndFieldsAreCheckedBeforeAnythingIsStored) {
  FriendTable* t = FriendTable_Create(nullptr);
  struct Case {
    const char* name;
    const char* fields;
    int32_t result;
    int32_t count;
  };
  const Case cases[] = {
      {"an absent name with operation 0 is refused", "0,ghost,", -1, 0},
      {"a name of 20 characters is refused", "1,abcdefghijabcdefghij,x,", -1, 0},
      {"an operation past a byte is refused", "300,car,x,", -1, 0},
      {"a field without its comma stops the update", "1,car,label", -2, 1},
      {"a whole entry is stored", "1,car,label,2,1,2,3,4,1.5,2.5,3.5,", 1, 1},
      {"an int32 value past 32 bits stops the update", "1,car,label,2,1,2,99999999999,4,1.5,2.5,3.5,", -2, 1},
      {"a present name with operation 0 leaves", "0,car,", 1, 0},
  };
  for (const Case& k : cases) {
    const std::string f = k.fields;
    EXPECT_EQ(GpsLink_FriendUpdate(t, f.c_str(), 0, static_cast<int32_t>(f.size())), k.result) << k.name;
    EXPECT_EQ(t->count, k.count) << k.name;
  }
  FriendTable_Free(t);
}

// A label longer than its field keeps the whole characters of the code page
// that fit in 19 bytes: never a lead byte without its trail, which the map
// would draw as a broken glyph.
TEST(NetworkLinkFriends, ALongLabelIsCutAfterItsLastWholeCharacter) {
  const std::string zhong = "\xD6\xD0";  // 中 in GBK
  const std::string bei = "\xE5\x8C\x97";  // 北 in UTF-8
  std::string tenGbk, sevenUtf8;
  for (int i = 0; i < 10; ++i) tenGbk += zhong;
  for (int i = 0; i < 7; ++i) sevenUtf8 += bei;
  struct Case {
    const char* what;
    UINT system;
    std::string label;
    std::string kept;
  } const cases[] = {
      {"ten GBK characters keep nine", 936, tenGbk, tenGbk.substr(0, 18)},
      {"one ASCII byte and ten GBK characters keep nine of them", 936, "a" + tenGbk, "a" + tenGbk.substr(0, 18)},
      {"seven UTF-8 characters keep six", 65001, sevenUtf8, sevenUtf8.substr(0, 18)},
      {"nineteen ASCII bytes stay whole", 936, std::string(19, 'x'), std::string(19, 'x')},
      {"twenty ASCII bytes keep nineteen", 936, std::string(20, 'x'), std::string(19, 'x')},
  };
  for (const Case& c : cases) {
    Platform_SetAnsiCodePage(c.system);
    FriendTable* t = FriendTable_Create(nullptr);
    const std::string f = "1,car," + c.label + ",1,0,0,0,0,116.4,39.9,0,";
    EXPECT_EQ(GpsLink_FriendUpdate(t, f.c_str(), 0, static_cast<int32_t>(f.size())), 1) << c.what;
    ASSERT_EQ(t->count, 1) << c.what;
    EXPECT_EQ(std::string(t->entries[0].text), c.kept) << c.what;
    FriendTable_Free(t);
  }
  Platform_SetAnsiCodePage(936);
}

}  // namespace

namespace {

TEST_F(NetworkLink, ATourPathIsUpperCasedAndReadAndAMissingOneIsForgotten) {
  SharedBlocks* shared = net_->c()->base->shared;
  const float lon = shared->view->centreLon + 0.01f, lat = shared->view->centreLat + 0.01f;
  {
    std::ofstream tour(net_->device.Install("route.tur"));
    tour << std::fixed << std::setprecision(6) << "MidP," << lon << "," << lat << ",\r\n";
  }
  EXPECT_EQ(net_->Exchange("$GPTOUR_START,\\Roavel\\route.tur,*00\r\n"), "");
  EXPECT_STREQ(shared->display->tripPath, "\\ROAVEL\\ROUTE.TUR");
  EXPECT_NEAR(shared->view->centreLon, lon, 1e-4);
  EXPECT_EQ(net_->Exchange("$GPTOUR_START,\\Roavel\\none.tur,*00\r\n"), "");
  EXPECT_STREQ(shared->display->tripPath, "");
  EXPECT_EQ(net_->Exchange("$GPTOUR_START,\\Roavel\\route.txt,*00\r\n"), "");
  EXPECT_STREQ(shared->display->tripPath, "");
  shared->track->shown = 1;
  EXPECT_EQ(net_->Exchange("$GPTRIP_END,*00\r\n"), "");
  EXPECT_EQ(shared->track->shown, 0);
}

TEST_F(NetworkLink, EveryButtonPressIsEchoedToThePartnerWithItsCommand) {
  EXPECT_EQ(net_->Exchange(""), "");  // the partner is heard
  OprtButton* button = net_->c()->panel->ops->Oprt_GetButton(5, 3);
  ASSERT_NE(button, nullptr);
  std::snprintf(button->command, sizeof button->command, "%s", "DoNothing^x");
  const intptr_t word = Oprt_EventWord(5, 3);
  Cmd_OnOperatorEvent(OPRTEV_PRESS, word, 0, 0, 0);
  Cmd_OnOperatorEvent(OPRTEV_AFTER_PRESS, word, 0, 0, 0);
  const std::string press = "$GP_OPRT_BTN,1,DoNothing^x,,,*00\r\n", after = "$GP_OPRT_BTN,2,DoNothing^x,,,*00\r\n";
  EXPECT_EQ(net_->partner->Receive(2000, press.size() + after.size()), press + after);
  // Without the setting, and for a button outside the pages, nothing goes out.
  net_->c()->state->sendOprtBtnNet = 0;
  Cmd_OnOperatorEvent(OPRTEV_PRESS, word, 0, 0, 0);
  net_->c()->state->sendOprtBtnNet = 1;
  Cmd_OnOperatorEvent(OPRTEV_PRESS, Oprt_EventWord(5, 48), 0, 0, 0);
  EXPECT_EQ(net_->Exchange(""), "");
}


// A centre or destination the partner sends off the globe (finite, so
// within the float range) is refused: the map stays where it is and no
// route point takes it; the same sentences with a place on the globe move
// the map and set the destination.
TEST_F(NetworkLink, CentresAndDestinationsOffTheGlobeAreRefused) {
  SharedBlocks* shared = net_->c()->base->shared;
  const float lon = shared->view->centreLon, lat = shared->view->centreLat;
  auto heldAnywhere = [&](float value) {
    for (const LonLatF& p : shared->route->routePoints)
      if (p.lon == value || p.lat == value) return true;
    return false;
  };
  struct Case {
    const char* name;
    const char* sentence;
    float wild;  // the value that must be found nowhere
  } const cases[] = {
      {"a centre past the longitudes", "$GPOPRT_SetMapCen,x,1e30,30,0,*AA\r\n", 1e30f},
      {"a centre past the latitudes", "$GPOPRT_SetMapCen,x,112.3,-91.5,0,*AA\r\n", -91.5f},
      {"a destination past the longitudes", "$GPOPRT_SET_DST,x,-181.25,30,far,*AA\r\n", -181.25f},
      {"a destination past the latitudes", "$GPOPRT_SET_DST,x,112.3,1e30,far,*AA\r\n", 1e30f},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(net_->Exchange(k.sentence), "") << k.name;
    EXPECT_EQ(shared->view->centreLon, lon) << k.name;
    EXPECT_EQ(shared->view->centreLat, lat) << k.name;
    EXPECT_FALSE(heldAnywhere(k.wild)) << k.name;
  }
  const float east = lon + 0.01f;
  char sentence[96];
  std::snprintf(sentence, sizeof sentence, "$GPOPRT_SetMapCen,x,%.6f,%.6f,0,*AA\r\n", east, lat);
  EXPECT_EQ(net_->Exchange(sentence), "");
  EXPECT_NEAR(shared->view->centreLon, east, 1e-4) << "a centre on the globe moves the map";
}

}  // namespace
