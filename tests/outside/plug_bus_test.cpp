// The bus manager PlugBus with its plug-ins loaded from a scratch install
// folder: Waypath as built and a recording plug-in installed as "Junc"
// ("Tflow" absent). The shell's side is a service function of the test's
// own that records the hook setters.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "outside/plug_bus/plug_bus_api.h"
#include "panel/oprt_api.h"
#include "platform/platform.h"
#include "plugins/bus/bus_api.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Drives a bus manager from the shell's side: the fixture builds an install folder of symlinks,
// loads PlugBus from it and talks to it through one entry function that takes a code and an
// argument. Start hands over ServiceForTest, which the bus calls for the panel record and to set
// its hooks; those land in the map behind g_hooks. The tests then call hooks directly and compare
// their answers, the bus's log and the recorder's own log. The service is a plain function pointer
// with no context argument, so it reaches the fixture through these two globals, which SetUp must
// fill before Start.
OprtShared* g_panel = nullptr;
std::map<int32_t, intptr_t>* g_hooks = nullptr;

// The service codes whose argument is a hook to keep. There are 20 of them; a code that is not
// listed here leaves no trace in the map, so a new hook must be added for the tests to see it.
constexpr int32_t kSetterCodes[] = {
    SVC_HOOK_BUTTON_STATE,    SVC_HOOK_GPS_FIX,          SVC_HOOK_MAP_CLICK,         SVC_HOOK_WORKER_TICK,
    SVC_HOOK_TIMER_TICK,      SVC_HOOK_BUTTON_DRAW,      SVC_HOOK_DIALOG_END,        SVC_HOOK_GIS_EVENT,
    SVC_HOOK_NAVI_EVENT,      SVC_HOOK_OPERATOR_EVENT,   SVC_HOOK_GIS_EVENT_BEFORE,  SVC_HOOK_GIS_EVENT_AFTER,
    SVC_HOOK_NAVI_EVENT_BEFORE, SVC_HOOK_NAVI_EVENT_AFTER, SVC_HOOK_CONVERT_FIX,     SVC_HOOK_BUS_BUTTON,
    SVC_HOOK_PAINT_BEFORE,    SVC_HOOK_PAINT_AFTER,      SVC_HOOK_DIALOG_DRAW,       SVC_HOOK_MOUSE,
};

// A setter's argument is stored under its code, so a later call with the same code replaces the
// earlier hook. Setters and unknown codes answer 0.
intptr_t ServiceForTest(int32_t code, intptr_t argument) {
  if (code == SVC_PANEL_RECORD) return reinterpret_cast<intptr_t>(g_panel);
  for (int32_t setter : kSetterCodes)
    if (code == setter && g_hooks) (*g_hooks)[code] = argument;
  if (code == SVC_GET_MAP_COUNT) return 4242;  // one of the pointers a plug-in keeps
  return 0;
}

typedef int (*RecorderLogFn)(char*, int);
typedef int (*RecorderTicksFn)();
typedef intptr_t (*RecorderKeptFn)(int32_t);

class PlugBusManager : public testing::Test {
 protected:
  // The install folder has to be set before LoadLibraryW, because the library is asked for by bare
  // name and found there.
  void SetUp() override {
    install_ = root_.Host("Roavel");
    fs::create_directories(install_);
    fs::create_symlink(fs::path(ROAVEL_BIN_DIR) / "PlugBus.so", fs::path(install_) / "PlugBus.so");
    fs::create_symlink(fs::path(ROAVEL_BIN_DIR) / "Waypath.so", fs::path(install_) / "Waypath.so");
    fs::create_symlink(ROAVEL_BUS_RECORDER, fs::path(install_) / "Junc.so");
    ASSERT_TRUE(Platform_SetInstallFolder(install_.c_str()));
    panel_ = std::make_unique<OprtShared>();
    g_panel = panel_.get();
    g_hooks = &hooks_;
    bus_ = LoadLibraryW(u"PlugBus");
    ASSERT_NE(bus_, nullptr);
    reinterpret_cast<PlugBusClearFn>(GetProcAddress(bus_, "PlugBus_Clear"))();
    // The export is a variable that holds the entry function, not the function itself, so the
    // address found is dereferenced once.
    entry_ = *reinterpret_cast<BusEntryFn*>(GetProcAddress(bus_, "SmartRoavel_Call_Bus_Func"));
  }
  // The bus is unloaded while the panel record still exists; the record itself goes later, with
  // the fixture's members.
  void TearDown() override {
    if (bus_) FreeLibrary(bus_);
    g_panel = nullptr;
    g_hooks = nullptr;
    Platform_UseRealClock();
    Platform_SetInstallFolder(ROAVEL_BIN_DIR);
  }
  std::string Log() const {
    char text[8192] = "";
    reinterpret_cast<PlugBusLogFn>(GetProcAddress(bus_, "PlugBus_Log"))(text, sizeof text);
    return text;
  }
  // Binds and starts the bus as the shell does.
  void Start() {
    // The service function goes in first, since starting already needs it. kBusStart only returns
    // the start function, which is then called separately.
    entry_(kBusService, reinterpret_cast<intptr_t>(&ServiceForTest));
    auto start = reinterpret_cast<BusStartFn>(entry_(kBusStart, 0));
    ASSERT_NE(start, nullptr);
    start();
  }
  // Asks the bus for one of its own relays by code. The caller names the function type, and
  // nothing checks that it fits the code.
  template <class F>
  F Hook(int32_t code) {
    return reinterpret_cast<F>(entry_(code, 0));
  }

  test::DeviceRoot root_;
  std::string install_;
  std::unique_ptr<OprtShared> panel_;
  std::map<int32_t, intptr_t> hooks_;
  HMODULE bus_ = nullptr;
  BusEntryFn entry_ = nullptr;
};

TEST_F(PlugBusManager, BindsEachPlugInBeforeItsInitSetsTheHooksAndClosesThemLast) {
  Start();
  entry_(kBusClosing, 0);
  const std::string log = Log();
  const std::vector<std::string> order = {"4097\n",           "4098\n",          "start\n",
                                          "load Waypath (19 slots)", "load Junc (7 slots)", "Tflow missing\n",
                                          "Waypath 4097\n",   "Junc 4097\n",     "Waypath Init_Bus\n",
                                          "Junc Init_Bus\n",  "set 32803 -> 0\n", "set 32856 -> 0\n",
                                          "4104\n",           "Waypath Close_Bus\n", "Junc Close_Bus\n"};
  size_t at = 0;
  // Each search begins where the last match ended, so the lines must come in this order, but other
  // lines may stand between them.
  for (const std::string& line : order) {
    const size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "'" << line << "' after " << at << " in\n" << log;
    at = found + line.size();
  }
  // Every slot with a plug-in side has its relay; the dialog's draw hook has none.
  EXPECT_EQ(hooks_.size(), 19u);
  // Of the 20 setter codes this is the one left out, which gives the 19 above.
  EXPECT_EQ(hooks_.count(SVC_HOOK_DIALOG_DRAW), 0u);
}

TEST_F(PlugBusManager, APlugInIsBoundToTheServiceFunctionBeforeItsInitAndKeepsWhatItReturned) {
  Start();
  // The bus has this library loaded already, so this yields the same module and the log read here
  // is the one the bus's calls wrote. The extra reference also keeps it loaded after the bus
  // closes, so its log can be read once more.
  HMODULE recorder = LoadLibraryW(u"Junc");
  ASSERT_NE(recorder, nullptr);
  char text[1024] = "";
  reinterpret_cast<RecorderLogFn>(GetProcAddress(recorder, "BusRecorder_Log"))(text, sizeof text);
  EXPECT_STREQ(text, "call 4097\ninit bound\n");
  auto kept = reinterpret_cast<RecorderKeptFn>(GetProcAddress(recorder, "BusRecorder_Kept"));
  EXPECT_EQ(kept(SVC_GET_MAP_COUNT), 4242);
  // ServiceForTest falls through to 0 for this code.
  EXPECT_EQ(kept(SVC_SPEAK), 0) << "a null answer is kept as it is";
  entry_(kBusClosing, 0);
  reinterpret_cast<RecorderLogFn>(GetProcAddress(recorder, "BusRecorder_Log"))(text, sizeof text);
  EXPECT_STREQ(text, "call 4097\ninit bound\nclose\n");
  FreeLibrary(recorder);
}

// A plug-in whose slot word is 0 is passed over, and the relay answers -1 when no plug-in is left
// to ask. Only the press of "BusRec_Go" finds a taker and gets 0.
TEST_F(PlugBusManager, ASlotWordOfZeroIsAMissingSlot) {
  Start();
  auto press = Hook<HookButtonFn>(kBusButtonPress);
  auto release = Hook<HookButtonFn>(kBusButtonRelease);
  char mine[] = "BusRec_Go", other[] = "BusWP_E_OK";
  struct Case {
    const char* what;
    HookButtonFn hook;
    char* name;
    intptr_t expected;
  } cases[] = {
      {"a press the recorder takes", press, mine, 0},
      {"a press nobody takes (Waypath's word is 0)", press, other, -1},
      {"a release: both words are 0", release, mine, -1},
  };
  for (const Case& k : cases) EXPECT_EQ(k.hook(1, 0, k.name, nullptr), k.expected) << k.what;
  entry_(kBusClosing, 0);
  // The relay was fetched before closing and must stay callable afterwards, because a shell may
  // still hold the pointer.
  EXPECT_EQ(press(1, 0, mine, nullptr), -1) << "closed: no plug-in is called";
}

TEST_F(PlugBusManager, OnBusThreadAdvancesFromItsOwnThreadOnlyWhileAPlugInIsBusy) {
  // The clock is switched before Start so that the bus's thread lives on the test's clock from its
  // first wait.
  Platform_UseVirtualClock(FALSE);
  Start();
  HMODULE recorder = LoadLibraryW(u"Junc");
  auto ticks = reinterpret_cast<RecorderTicksFn>(GetProcAddress(recorder, "BusRecorder_Ticks"));
  auto roavel = reinterpret_cast<RecorderTicksFn>(GetProcAddress(recorder, "BusRecorder_RoavelTicks"));
  // Moves time in steps of 10 ms and lets the threads settle after each one, so run(300) is 30
  // small steps rather than one jump that could swallow several passes.
  auto run = [](DWORD ms) {
    for (DWORD t = 0; t < ms; t += 10) {
      Platform_AdvanceClock(10);
      Platform_AwaitQuiet(0, 60000);
    }
  };
  run(300);
  EXPECT_EQ(ticks(), 0) << "not busy: the shell's worker ticks the clock";
  EXPECT_GE(roavel(), 9) << "OnRoavel_Thread every pass";
  // The bus's thread may read this field while the test writes it, hence the atomic access to a
  // plain int32_t.
  std::atomic_ref<int32_t>(g_panel->pluginBusy).store(1);
  run(300);
  EXPECT_GE(ticks(), 9) << "busy, the worker paused: the manager ticks";
  std::atomic_ref<int32_t>(g_panel->pluginBusy).store(0);
  // Taken after the flag is cleared and before time moves again, so a single further tick from the
  // bus's thread would show.
  const int before = ticks();
  run(300);
  EXPECT_EQ(ticks(), before);
  // The worker's own ticks reach the plug-ins' OnBus_Thread.
  reinterpret_cast<HookWorkerTickFn>(hooks_[SVC_HOOK_WORKER_TICK])(30);
  // One call of the hook gives exactly one tick, with no clock movement involved.
  EXPECT_EQ(ticks(), before + 1);
  entry_(kBusClosing, 0);
  FreeLibrary(recorder);
}

TEST_F(PlugBusManager, AnOverrideIsTheLargestAnswerAndASecond4097BindsAgain) {
  Start();
  HMODULE recorder = LoadLibraryW(u"Junc");
  auto navi = reinterpret_cast<HookNaviEventFn>(hooks_[SVC_HOOK_NAVI_EVENT]);
  ASSERT_NE(navi, nullptr);
  // The recorder answers 1 and Waypath 0, and the larger one comes back.
  EXPECT_EQ(navi(7, 0, 0), 1) << "the recorder replaces the shell's handling of event 7";
  EXPECT_EQ(navi(8, 0, 0), 0) << "Waypath and the recorder answer 0";
  entry_(kBusService, reinterpret_cast<intptr_t>(&ServiceForTest));
  char text[1024] = "";
  reinterpret_cast<RecorderLogFn>(GetProcAddress(recorder, "BusRecorder_Log"))(text, sizeof text);
  // Binding again repeats the 4097 call to the plug-in but not its init, so there is no second
  // "init bound" line.
  EXPECT_STREQ(text, "call 4097\ninit bound\ncall 4097\n");
  entry_(kBusClosing, 0);
  FreeLibrary(recorder);
}

}  // namespace
