// What an open dialog or an open route list holds back. While either is
// open the worker neither polls the GPS, nor flashes the value-window
// library's windows, nor asks for repaints of the map, and it does all
// three again once it has closed; with the route list open, paint callback
// B hands the frame to the list and leaves the plug-ins' overlay hook and
// the panel out. The splash library and the route list are probes of the
// test's own, handed to the shell before it starts.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "dialogs/msgdlg_api.h"
#include "outside/plug_bus/plug_bus_api.h"
#include "shell/events/map_paint.h"
#include "shell/links/dialog_link.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"
#include "windows/route_list/route_list_api.h"
#include "windows/show_value/show_value_api.h"

namespace {

using namespace shelltest;

// The host's GPS reader: every poll of the worker reads it once.
std::atomic<int> g_polls{0};
uint8_t CountingReader(GpsRecord*, const char*, int32_t) {
  g_polls.fetch_add(1);
  return 0;
}

// The value-window library's stand-in: it makes no window (no splash) and
// counts the worker's flashes.
std::atomic<int> g_flashes{0};
int32_t NoWindow(ShowValueHandle*, ShowValueParams*) { return -1; }
int32_t Closed(ShowValueHandle*, ShowValueParams*) { return 1; }
int32_t NoValue(ShowValueParams*, float, int32_t, const char*) { return 1; }
int32_t CountFlash(intptr_t) {
  g_flashes.fetch_add(1);
  return 1;
}
ShowValueOps g_splashOps{NoWindow, Closed, NoValue, CountFlash};
ShowValueHandle g_splash{nullptr, &g_splashOps, nullptr};

// The route list's stand-in: open while its window word holds a window; it
// counts the frames handed to it.
std::atomic<int> g_listOverlays{0};
int32_t CountOverlay(RouteListHandle*, HDC, double) {
  g_listOverlays.fetch_add(1);
  return 1;
}
RouteListOps g_listOps{nullptr, nullptr, CountOverlay, nullptr};
RouteListWindow g_listWindow{};
RouteListHandle g_list{&g_listWindow, &g_listOps, nullptr, nullptr};

void SetListOpen(HWND window) { std::atomic_ref<HWND>(g_listWindow.window).store(window); }

// Every WM_PAINT the map window gets, whatever the shell answers.
int g_mapPaints = 0;
int32_t CountingPaint(HWND window, HDC dc) {
  ++g_mapPaints;
  return StaticPaint(window, dc);
}

void HandProbes(NavCoreContext* c) {
  c->splash = &g_splash;
  c->routeList = &g_list;
}

class HeldPaths : public testing::Test {
 protected:
  void SetUp() override {
    Platform_UseQuietClock(1);
    g_polls = 0;
    g_flashes = 0;
    g_listOverlays = 0;
    g_mapPaints = 0;
    g_listWindow = RouteListWindow{};
  }
  void TearDown() override { Platform_UseRealClock(); }
};

struct Worked {
  int polls, flashes, paints;
};

Worked Now() { return {g_polls.load(), g_flashes.load(), g_mapPaints}; }

// What the worker did over `ms` of the clock, after a pass under way ended.
Worked Over(StaticShell& s, DWORD ms) {
  s.windows.RunFor(60);
  const Worked before = Now();
  s.windows.RunFor(ms);
  const Worked after = Now();
  return {after.polls - before.polls, after.flashes - before.flashes, after.paints - before.paints};
}

// Whether the worker polls and flashes twice and asks for five repaints
// within a few seconds of the clock (a poll and a flash every 300 ms of
// its passes, a repaint every 90 ms; its passes wait while the engine
// loads tables).
bool Works(StaticShell& s) {
  const Worked before = Now();
  return s.windows.RunUntil([&] {
    const Worked now = Now();
    return now.polls - before.polls >= 2 && now.flashes - before.flashes >= 2 && now.paints - before.paints >= 5;
  }, 5000) >= 0;
}

TEST_F(HeldPaths, AnOpenDialogOrRouteListStopsTheGpsPollTheSplashFlashAndTheRepaints) {
  Device d({kCore, kDialogs});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s(CountingReader, HandProbes);
  ASSERT_GE(s.readyMs, 0);
  s.windows.PaintWith(CountingPaint);
  MsgDlgHostContext* host = Dialog_Host(s.c);
  ASSERT_NE(host, nullptr);
  auto dialogTimers = [&] {
    int n = 0;
    for (const std::string& line : d.Log()) n += line == "dialog timer";
    return n;
  };
  EXPECT_TRUE(Works(s)) << "nothing open";
  struct Case {
    const char* what;
    HWND* word;   // the window word that says it is open
    bool dialog;  // the dialog's timer step runs in the worker's place
  } const cases[] = {{"a dialog open", &host->dialogWindow, true},
                     {"the route list open", &g_listWindow.window, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const int timers = dialogTimers();
    std::atomic_ref<HWND>(*k.word).store(s.windows.guide());
    // Long enough for five polls and flashes and many repaints were it free.
    const Worked held = Over(s, 1500);
    EXPECT_EQ(held.polls, 0);
    EXPECT_EQ(held.flashes, 0);
    EXPECT_EQ(held.paints, 0);
    EXPECT_EQ(dialogTimers() > timers, k.dialog) << "the dialog's step";
    std::atomic_ref<HWND>(*k.word).store(nullptr);
    EXPECT_TRUE(Works(s)) << "closed again";
  }
  EXPECT_EQ(s.Exit(), 1);
}

// With the route list open the frame is the list's: paint callback B hands
// it over and neither the plug-ins' overlay hook nor the panel paints on
// it; closed, both paint and the list is not asked.
TEST_F(HeldPaths, WithTheRouteListOpenPaintCallbackBSkipsThePluginHookAndThePanel) {
  Device d({kCore, kPanel, "PlugBus"});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s(nullptr, HandProbes);
  ASSERT_GE(s.readyMs, 0);
  HMODULE bus = GetModuleHandleW(u"PlugBus");
  ASSERT_NE(bus, nullptr);
  auto hookCalls = reinterpret_cast<PlugBusHookCallsFn>(GetProcAddress(bus, "PlugBus_HookCalls"));
  ASSERT_NE(hookCalls, nullptr);
  auto panelPaints = [&] {
    int n = 0;
    for (const std::string& line : d.Log()) n += line.rfind("panel paint", 0) == 0;
    return n;
  };
  HWND map = s.windows.map();
  struct Case {
    const char* what;
    bool open;
    int hooks, panel, list;  // calls by one frame
  } const cases[] = {{"the route list open", true, 0, 0, 1}, {"closed", false, 1, 1, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetListOpen(k.open ? s.windows.guide() : nullptr);
    const int hooks = hookCalls(kHookPaintOverlay), panel = panelPaints(), list = g_listOverlays.load();
    HDC dc = GetDC(map);
    EXPECT_EQ(NavCore_OnPaintOverlay(&s.c->state->callbackPair, dc, 2.0), 1);
    ReleaseDC(map, dc);
    EXPECT_EQ(hookCalls(kHookPaintOverlay) - hooks, k.hooks) << "the plug-ins' overlay hook";
    EXPECT_EQ(panelPaints() - panel, k.panel) << "the panel's paint";
    EXPECT_EQ(g_listOverlays.load() - list, k.list) << "the route list's overlay";
  }
  EXPECT_EQ(s.Exit(), 1);
}

}  // namespace
