// The worker and the shutdown on the real core: the TrueType engine freed
// only once no frame draws with it (and left alone when a frame never ends),
// waits on a running simulation that end, the quit request refused while a
// simulation runs, a program started at exit, programs the worker starts and
// watches, and the worker's repaint and GPS pacing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "kit/busy.h"
#include "kit/font_engine.h"
#include "shell/context/frame_hold.h"
#include "shell/events/map_drag.h"
#include "shell/events/quit_request.h"
#include "shell/links/plug_bus_host.h"
#include "shell/voice/voice.h"
#include "shell/worker/worker.h"
#include "tests/shell/frame_in_progress.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"

namespace {

using namespace shelltest;
namespace fs = std::filesystem;

constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Shutdown : public testing::Test {
 protected:
  void SetUp() override { Platform_UseQuietClock(1); }
  void TearDown() override { Platform_UseRealClock(); }
};

// A frame in progress that sees the font engine throughout.
bool EngineThere(MapEngine* engine) {
  return std::atomic_ref<kit::FontEngine*>(engine->draw->fontEngine).load() != nullptr;
}

// The navigator on the demo city with the core's TrueType engine open on
// DejaVu Sans, as the shell keeps it in the drawing state.
struct WithFont {
  Device d{{kCore}};
  std::unique_ptr<StaticShell> s;
  kit::FontEngine* font = nullptr;
  WithFont() {
    d.WriteConfig({});
    d.LinkMap(DemoCityPackage());
    s = std::make_unique<StaticShell>();
    if (s->readyMs < 0) return;
    fs::create_symlink(kDejaVu, d.root() + "/map.ft");
    typedef kit::FontEngine* (*OpenFn)(const char*);
    OpenFn open = nullptr;
    s->base()->api->BaseApi_Control(49, nullptr, nullptr, &open, 0);
    font = open ? open("\\map.ft") : nullptr;
    // In place of the engine the first run opened on the language folder.
    kit::FontEngine* first = std::atomic_ref<kit::FontEngine*>(s->shared()->draw->fontEngine).exchange(font);
    typedef void (*CloseFn)(kit::FontEngine*);
    CloseFn close = nullptr;
    s->base()->api->BaseApi_Control(48, nullptr, nullptr, &close, 0);
    if (close && first) close(first);
  }
};

TEST_F(Shutdown, TheFontEngineIsFreedOnlyOnceNoFrameDrawsWithIt) {
  if (!fs::exists(kDejaVu)) GTEST_SKIP() << "no DejaVu fonts (Debian fonts-dejavu-core)";
  WithFont w;
  ASSERT_NE(w.font, nullptr);
  const DWORD before = GetTickCount();
  {
    MapEngine* engine = w.s->c->base->engine;
    FrameInProgress frame(engine, 600, [engine] { return EngineThere(engine); });
    EXPECT_EQ(w.s->Exit(), 1);
    EXPECT_TRUE(frame.allRight()) << "the engine stayed while the frame drew";
  }
  EXPECT_GE(GetTickCount() - before, 600u) << "the exit waited for the frame";
}

TEST_F(Shutdown, AFrameThatNeverEndsLeavesTheFontEngineAlone) {
  if (!fs::exists(kDejaVu)) GTEST_SKIP() << "no DejaVu fonts (Debian fonts-dejavu-core)";
  WithFont w;
  ASSERT_NE(w.font, nullptr);
  NavCoreContext* c = w.s->c;
  {
    MapEngine* engine = c->base->engine;
    FrameInProgress frame(engine, 5000, [engine] { return EngineThere(engine); });
    EXPECT_FALSE(NavCore_HoldFrames(c)) << "2 s of waiting, then it gives up";
    EXPECT_EQ(w.s->Exit(), 1);  // the rest of the exit waits for the engine's word
    EXPECT_TRUE(frame.allRight());
  }
  kit::Font_Close(w.font);  // not freed under the frame: the test frees it
}

TEST_F(Shutdown, WaitsForARunningSimulationAreBounded) {
  Device d({kCore, kPanel});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  // A route across the city, and its simulated drive.
  const BaseApiTable* api = s.base()->api;
  MapView* view = s.shared()->view->mainView;
  ASSERT_NE(api->Api_SetStart(view, 112.27f, 30.0f), 0);
  ASSERT_NE(api->Api_SetDestination(view, 112.33f, 30.005f), 0);
  ASSERT_GE(s.windows.RunUntil([&] { return s.shared()->route->legCount > 0; }, 10000), 0);
  ASSERT_EQ(api->Api_Simulate(view, 1), 1);
  NavSettings* settings = s.shared()->settings;
  ASSERT_EQ(NavCore_Load(settings->simulation), kSimRunning);
  // The simulation cannot step while the navigator's word is held (a long
  // planning, say): its word stays 1. A wait on it ends after 2 s.
  NavContext* nav = s.base()->nav;
  kit::BusyState_Enter(&nav->busy, 99, 10);
  DWORD before = GetTickCount();
  NavCore_PauseSimulation(s.c);
  EXPECT_EQ(GetTickCount() - before, static_cast<DWORD>(kSimulationWaits * kSimulationPollMs));
  EXPECT_EQ(NavCore_Load(settings->simulation), kSimRunning);
  EXPECT_EQ(NavCore_Load(settings->followFlag), 0);
  // The same for a press on the map; no drag starts.
  before = GetTickCount();
  MapDrag_Down(s.c->drag, 1, 400, 300);
  EXPECT_EQ(GetTickCount() - before, static_cast<DWORD>(kSimulationWaits * kSimulationPollMs));
  EXPECT_EQ(NavCore_Load(s.c->panel->shared->dragMode), kDragNone);
  MapDrag_Up(s.c->drag, 0, 400, 300);
  // While it runs the quit request is refused.
  EXPECT_EQ(NavCore_RequestQuit(), 0);
  EXPECT_FALSE(s.windows.quitAsked());
  kit::BusyState_Leave(&nav->busy, 99);
  ASSERT_EQ(api->Api_Simulate(view, 0), 1);
  EXPECT_EQ(NavCore_RequestQuit(), 1);
  EXPECT_TRUE(s.windows.quitAsked());
}

void Script(const Device& d, const std::string& name, const std::string& body) {
  const std::string path = d.root() + "/" + name;
  test::WriteHostFile(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

TEST_F(Shutdown, AProgramToStartAtExitMakesTheWorkerAskToQuitAndStartsAtShutdown) {
  Device d({kCore});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  Script(d, "After", "echo started > \"$ROAVEL_DEVICE_ROOT/after.txt\"\n");
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  std::u16string path = u"\\After.exe";
  std::copy(path.begin(), path.end(), NavCore_StartAtExitPath(s.c));
  NavCore_StartAtExitPath(s.c)[path.size()] = 0;
  ASSERT_GE(s.windows.RunUntil([&] { return s.windows.quitAsked(); }, 2000), 0);
  EXPECT_GE(s.windows.RunUntil(
                [&] { return !std::atomic_ref<HANDLE>(s.c->state->workerThread).load(); }, 1000),
            0)
      << "the worker ended by itself";
  EXPECT_EQ(s.Exit(), 1);
  // The program runs on the host's clock; its shell makes the file before it
  // writes the line, so the line is waited for, not the file (30 s at most).
  const std::string after = d.root() + "/after.txt";
  for (int i = 0; i < 3000 && !(fs::exists(after) && test::ReadHostFile(after) == "started\n"); ++i) ::usleep(10000);
  EXPECT_EQ(test::ReadHostFile(after), "started\n");
}

TEST_F(Shutdown, TheWorkerStartsAProgramWatchesItAndShowsTheNavigatorAgain) {
  const struct {
    int32_t topmost;
    bool shownAfter;
  } cases[] = {{0, true}, {-4, false}};
  for (const auto& k : cases) {
    Device d({kCore});
    d.WriteConfig({{"TOPMOST", {std::to_string(k.topmost)}}});
    d.LinkMap(DemoCityPackage());
    Script(d, "Tool", "echo ran >> \"$ROAVEL_DEVICE_ROOT/tool.txt\"\n");
    StaticShell s;
    ASSERT_GE(s.readyMs, 0);
    ShowWindow(s.windows.main(), SW_HIDE);
    LaunchRequest* launch = s.c->state->launch;
    std::strcpy(launch->path, "\\Tool.exe");
    NavCore_Store(launch->state, kLaunchStart);
    // The child runs in real time: look until it has ended and been seen to.
    const auto start = std::chrono::steady_clock::now();
    while (NavCore_Load(launch->state) != kLaunchIdle &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
      s.windows.RunFor(30);
    EXPECT_EQ(NavCore_Load(launch->state), kLaunchIdle);
    EXPECT_EQ(launch->process, nullptr);
    EXPECT_EQ(test::ReadHostFile(d.root() + "/tool.txt"), "ran\n") << "started once";
    EXPECT_EQ(IsWindowVisible(s.windows.main()) != FALSE, k.shownAfter) << "TOPMOST " << k.topmost;
  }
}

TEST_F(Shutdown, AWatchedProgramIsEndedOnceWhenAsked) {
  Device d({kCore});
  d.WriteConfig({{"TOPMOST", {"-4"}}});
  d.LinkMap(DemoCityPackage());
  Script(d, "Long", "exec sleep 60\n");
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  LaunchRequest* launch = s.c->state->launch;
  std::strcpy(launch->path, "\\Long");
  NavCore_Store(launch->state, kLaunchStart);
  ASSERT_GE(s.windows.RunUntil([&] { return NavCore_Load(launch->state) == kLaunchWatched; }, 2000), 0);
  s.windows.RunFor(300);
  ASSERT_NE(launch->process, nullptr);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(launch->process, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  HANDLE process = launch->process;
  NavCore_Store(launch->state, kLaunchTerminate);
  ASSERT_GE(s.windows.RunUntil([&] { return NavCore_Load(launch->state) == kLaunchIdle; }, 2000), 0);
  EXPECT_EQ(launch->process, nullptr);
  EXPECT_FALSE(GetExitCodeProcess(process, &code)) << "its handle let go";
}

std::atomic<int> g_polls{0};
uint8_t PollCounter(GpsRecord*, const char*, int32_t) {
  g_polls.fetch_add(1);
  return 0;
}

TEST_F(Shutdown, TheWorkerRepaintsEvery90MsAndPollsTheGpsEvery300Ms) {
  Device d({kCore});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s(PollCounter);
  ASSERT_GE(s.readyMs, 0);
  // Paints that cost nothing: every repaint request becomes one paint.
  s.windows.PaintWith([](HWND, HDC) -> int32_t { return 1; });
  // Past the core's first frames: while the core loads a layer the worker
  // naps 500 ms, and whether it looks then depends on the host's speed.
  s.windows.RunFor(1500);
  const int paints = s.windows.paintsDone();
  const int polls = g_polls.load();
  s.windows.RunFor(2700);
  EXPECT_NEAR(s.windows.paintsDone() - paints, 30, 3) << "every 90 ms, and a few asked for by the core";
  EXPECT_NEAR(g_polls.load() - polls, 9, 1);
}

std::atomic<int> g_ticks{0};
intptr_t TickCounter(int32_t) {
  g_ticks.fetch_add(1);
  return 0;
}

TEST_F(Shutdown, ThePluginsTickGoesOnWhileASimulationRunsAndOnlyThePollWaits) {
  Device d({kCore});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s(PollCounter);
  ASSERT_GE(s.readyMs, 0);
  ::PlugBusHost* bus = s.c->bus;
  std::atomic_ref<BusHookTable*>(bus->bound).store(&bus->table);
  PlugBus_SetHook(s.c, kHookWorkerTick, reinterpret_cast<void*>(&TickCounter));
  s.windows.RunFor(1500);
  // A running simulation: the worker naps 500 ms a pass and neither polls
  // nor repaints, but the plug-ins' tick still comes each pass.
  // (A route across the city, and its simulated drive.)
  const BaseApiTable* api = s.base()->api;
  MapView* view = s.shared()->view->mainView;
  ASSERT_NE(api->Api_SetStart(view, 112.27f, 30.0f), 0);
  ASSERT_NE(api->Api_SetDestination(view, 112.33f, 30.005f), 0);
  ASSERT_GE(s.windows.RunUntil([&] { return s.shared()->route->legCount > 0; }, 10000), 0);
  int32_t& simulation = s.shared()->settings->simulation;
  ASSERT_EQ(api->Api_Simulate(view, 1), 1);
  ASSERT_EQ(NavCore_Load(simulation), kSimRunning);
  s.windows.RunFor(600);
  int ticks = g_ticks.load();
  const int polls = g_polls.load();
  s.windows.RunFor(2000);
  EXPECT_NEAR(g_ticks.load() - ticks, 4, 1) << "one a pass of 500 ms";
  EXPECT_EQ(NavCore_Load(simulation), kSimRunning) << "still driving";
  EXPECT_EQ(g_polls.load(), polls);
  api->Api_Simulate(view, 0);
  s.windows.RunFor(600);
  ticks = g_ticks.load();
  s.windows.RunFor(900);
  EXPECT_GT(g_ticks.load() - ticks, 20) << "one a pass of 30 ms";
  EXPECT_GT(g_polls.load(), polls);
  std::atomic_ref<BusHookTable*>(bus->bound).store(nullptr);
}

}  // namespace
