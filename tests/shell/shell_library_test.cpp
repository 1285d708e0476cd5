// SmartRoavelDll bound by its file name as a host binds it, on the real
// core, in scratch install folders that hold the libraries a case wants
// (the panel, dialog and window libraries as stand-ins that log what they
// are asked): the start in the Part's order to a first frame, the exit in
// the reverse order leaving no thread, a missing core, missing panel and
// dialogs, unloads that fail, the shared GPS block read by another process,
// and the routing of paint, pointer, key and timer events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/msgdlg_api.h"
#include "panel/oprt_api.h"
#include "platform/platform.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/support/shell_rig.h"

namespace {

using namespace shelltest;

constexpr DWORD kReadyLimitMs = 5000;

// The lines of the log that begin with `prefix`.
std::vector<std::string> Lines(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : log)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

std::string Box(int i) {
  WCHAR text[256] = {};
  Platform_GetMessageBox(i, text, 256, nullptr, 0, nullptr);
  std::string ascii;
  for (const WCHAR* p = text; *p; ++p) ascii += static_cast<char>(*p);
  return ascii;
}

// The lines of a device's log written since it was made, that begin with a
// prefix.
struct LogSince {
  const Device& device;
  size_t from = device.Log().size();
  std::vector<std::string> operator()(const std::string& prefix) const {
    std::vector<std::string> log = device.Log();
    return Lines(std::vector<std::string>(log.begin() + static_cast<long>(from), log.end()), prefix);
  }
};

// The shell started on a device up to its first frame.
struct Running {
  HostWindows windows;
  ShellLibrary shell;
  int64_t readyMs = -1;
  explicit Running(HostGpsReaderFn reader = nullptr) {
    windows.PaintWith(shell.onPaint);
    const DWORD start = GetTickCount();
    if (shell.init(u"Roavel", reader) != 1) return;
    shell.initGisView(windows.main(), windows.map(), windows.guide(), u"\\Roavel\\", 936, 86001, 0);
    if (windows.RunUntil([&] { return windows.paintsDone() > 0; }, kReadyLimitMs) >= 0)
      readyMs = GetTickCount() - start;
  }
};

class ShellLibraryTest : public testing::Test {
 protected:
  void SetUp() override { Platform_UseQuietClock(1); }
  void TearDown() override {
    Platform_FailFreeLibrary(0);
    Platform_UseRealClock();
  }
};

TEST_F(ShellLibraryTest, BindsInOrderPaintsWithinASecondAndUnbindsInReverseLeavingNoThread) {
  Device d({kCore, kShell, kPanel, kDialogs, kSatview, kRouteList, kInet});
  d.WriteConfig({{"CodePage", {"936", "86001"}}});
  d.LinkMap(DemoCityPackage());
  {
    Running r;
    ASSERT_EQ(r.shell.exports, 28);
    ASSERT_GE(r.readyMs, 0) << "no frame";
    EXPECT_LE(r.readyMs, 1000) << "virtual milliseconds from the start to the first frame";
    const std::vector<std::string> loads = Lines(d.Log(), "load ");
    EXPECT_EQ(loads, (std::vector<std::string>{"load Oprt", "load MsgDlg", "load Satview", "load RouteList"}));
    // The code page set at the first run made the panel load its skin.
    EXPECT_EQ(Lines(d.Log(), "panel init").size(), 1u);
    // The first run opened the panel's start page (no route: page 1, button 1).
    const std::vector<std::string> pages = Lines(d.Log(), "panel page ");
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.front(), "panel page 1 1");
    EXPECT_EQ(r.shell.exit(), 1);
  }
  const std::vector<std::string> exits = Lines(d.Log(), "exit ");
  EXPECT_EQ(exits, (std::vector<std::string>{
                       "exit RouteList panel loaded core loaded",
                       "exit Satview panel loaded core loaded",
                       "exit MsgDlg panel loaded core loaded",  // the dialogs hold the panel's record
                       "exit Oprt",
                   }));
  EXPECT_EQ(RunningThreads(), 0) << "the shell's worker and voice thread and the core's threads joined";
  EXPECT_EQ(GetModuleHandleW(u"RoavelBaseDll"), nullptr) << "the core unloaded";
}

TEST_F(ShellLibraryTest, AMissingCoreIsReportedAndEveryExportAnswersZero) {
  Device d({kShell, kPanel});
  d.WriteConfig({});
  HostWindows w;
  ShellLibrary s;
  ASSERT_NE(s.module, nullptr);
  EXPECT_EQ(s.init(u"Roavel", nullptr), 0);
  ASSERT_EQ(Platform_MessageBoxCount(), 1);
  EXPECT_EQ(Box(0), "Load Base Fail " + std::to_string(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(s.initGisView(w.main(), w.map(), w.guide(), nullptr, 936, 86001, 0), 0);
  EXPECT_EQ(s.onPaint(w.map(), nullptr), 0);
  EXPECT_EQ(s.onTimer(), 0);
  EXPECT_EQ(s.onButtonDown(1, 10, 10), 0);
  EXPECT_EQ(s.onKey(WM_KEYDOWN, VK_LEFT, 0), 0);
  EXPECT_EQ(s.mapCount(), 0);
  EXPECT_EQ(s.currentMapBase(), nullptr);
  EXPECT_EQ(s.setCenter(112.0f, 30.0f), 0);
  EXPECT_EQ(s.openAsCurrent(0), 0);
  EXPECT_EQ(s.preTranslateM(), 1);
  EXPECT_EQ(s.preTranslateC(), 1);
  EXPECT_EQ(s.exit(), 0);
  EXPECT_TRUE(Lines(d.Log(), "load Oprt").empty()) << "nothing is bound after the core";
}

TEST_F(ShellLibraryTest, WithoutPanelAndDialogsTheMapStillPaintsAndDrags) {
  Device d({kCore, kShell});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  Running r;
  ASSERT_GE(r.readyMs, 0);
  ShellLibrary& s = r.shell;
  float x0 = 0, y0 = 0, left = 0, right = 0, ignored = 0;
  ASSERT_EQ(s.screenToMap(400, 240, &x0, &y0), 1);
  s.screenToMap(0, 240, &left, &ignored);
  s.screenToMap(800, 240, &right, &ignored);
  const float unitsPerPixel = (right - left) / 800;
  s.onButtonDown(1, 500, 240);
  const int painted = r.windows.paintsDone();
  for (int x = 480; x >= 300; x -= 20) {
    s.onMouseMove(1, x, 240);
    InvalidateRect(r.windows.map(), nullptr, FALSE);
    r.windows.RunFor(30);  // paints asked for meanwhile wait for the pen
  }
  EXPECT_EQ(r.windows.paintsDone(), painted);
  s.onButtonUp(0, 300, 240);
  r.windows.RunFor(500);
  float x1 = 0, y1 = 0;
  ASSERT_EQ(s.screenToMap(400, 240, &x1, &y1), 1);
  EXPECT_NEAR(x1 - x0, 200 * unitsPerPixel, 2 * unitsPerPixel)
      << "dragged 200 pixels west, the view looks as far further east";
  EXPECT_NEAR(y1, y0, std::abs(x1 - x0) * 0.05f);
  EXPECT_EQ(s.onKey(WM_KEYDOWN, VK_LEFT, 0), 2);
  EXPECT_EQ(s.onKey(WM_CHAR, 'a', 0), -1);
  EXPECT_EQ(s.onTimer(), 1);
  EXPECT_EQ(s.exit(), 1);
  EXPECT_EQ(RunningThreads(), 0);
}

TEST_F(ShellLibraryTest, UnloadsThatFailAreRetriedABoundedNumberOfTimesWithTheirMessages) {
  struct Case {
    int failures;
    size_t boxes;
  } cases[] = {{3, 3}, {100, 10}};
  for (const Case& c : cases) {
    Device d({kCore, kShell});
    d.WriteConfig({});
    d.LinkMap(DemoCityPackage());
    Running r;
    ASSERT_GE(r.readyMs, 0);
    Platform_ClearMessageBoxes();
    Platform_FailFreeLibrary(c.failures);
    const DWORD before = GetTickCount();
    EXPECT_EQ(r.shell.exit(), 1);
    const DWORD took = GetTickCount() - before;
    Platform_FailFreeLibrary(0);
    ASSERT_EQ(static_cast<size_t>(Platform_MessageBoxCount()), c.boxes) << c.failures;
    for (size_t i = 0; i < c.boxes; ++i)
      EXPECT_EQ(Box(static_cast<int>(i)).rfind("Free RoavelBase Fail 170, handle: ", 0), 0u);
    EXPECT_LE(took, 10 * 100 + 2500u) << "ten tries 100 ms apart, and the rest of the exit";
    EXPECT_EQ(RunningThreads(), 0);
  }
}

TEST_F(ShellLibraryTest, APanelThatWillNotUnloadIsRetriedWithItsOwnMessage) {
  Device d({kCore, kPanel, kShell});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  Running r;
  ASSERT_GE(r.readyMs, 0);
  Platform_ClearMessageBoxes();
  Platform_FailFreeLibrary(2);
  EXPECT_EQ(r.shell.exit(), 1);
  Platform_FailFreeLibrary(0);
  ASSERT_EQ(Platform_MessageBoxCount(), 2);
  EXPECT_EQ(Box(0), "Free OprA Fail 170");
  EXPECT_EQ(Box(1), "Free OprA Fail 170");
  EXPECT_EQ(RunningThreads(), 0);
}

// A host GPS reader of a car standing in the city with a fix.
uint8_t StandingCar(GpsRecord* gps, const char* port, int32_t baud) {
  if (std::strcmp(port, "COM1:") != 0 || baud != 4800) return 0;
  gps->lon = 112.3125f;
  gps->lat = 30.015625f;
  gps->speed = 42;
  gps->status = 'A';
  return 1;
}

TEST_F(ShellLibraryTest, AnotherProcessReadsTheSharedGpsBlock) {
  if (!test::HaveProgram("python3")) GTEST_SKIP() << "no python3";
  const std::string space = "shelltest" + std::to_string(::getpid()) + ".";
  ASSERT_TRUE(Platform_SetObjectNamespace(space.c_str()));
  Device d({kCore, kShell});
  d.WriteConfig({{"ShareGpsData", {"1"}}});
  d.LinkMap(DemoCityPackage());
  Running r(StandingCar);
  ASSERT_GE(r.readyMs, 0);
  r.windows.RunFor(700);  // two GPS polls
  const std::string read = test::CommandOutput(
      "python3 -c \"import mmap,os,struct; f=os.open('/dev/shm/" + space +
      "ShareGpsData', os.O_RDONLY); m=mmap.mmap(f, 0, prot=mmap.PROT_READ); "
      "print(len(m), m[:19].decode(), m[19], *struct.unpack_from('<ff', m, 32+24), "
      "struct.unpack_from('<h', m, 32+56)[0], chr(m[32+58]))\"");
  EXPECT_EQ(read, "1024 ShareGpsData_Ver1.0 0 112.3125 30.015625 42 A");
  EXPECT_EQ(r.shell.exit(), 1);
  EXPECT_FALSE(std::filesystem::exists("/dev/shm/" + space + "ShareGpsData")) << "gone with the shell";
  Platform_SetObjectNamespace("");
}

TEST_F(ShellLibraryTest, PaintPointerKeyAndTimerEventsReachThePanelFirst) {
  Device d({kCore, kShell, kPanel});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  Running r;
  ASSERT_GE(r.readyMs, 0);
  ShellLibrary& s = r.shell;
  HMODULE panel = LoadLibraryW(u"RoavelOprt_A_Dll");
  ASSERT_NE(panel, nullptr);
  auto shared = reinterpret_cast<OprtShared* (*)()>(GetProcAddress(panel, "FakePanel_Shared"))();
  const LogSince since{d};
  // A paint lets the panel check its page and paint over the map.
  InvalidateRect(r.windows.map(), nullptr, FALSE);
  r.windows.RunFor(50);
  EXPECT_FALSE(since("panel check").empty());
  EXPECT_FALSE(since("panel paint scaled").empty());
  // A tap on a panel button: taken, no drag.
  float x0, y0, x1, y1;
  s.screenToMap(400, 240, &x0, &y0);
  s.onButtonDown(1, 400, 20);
  s.onMouseMove(1, 200, 20);
  s.onButtonUp(0, 200, 20);
  r.windows.RunFor(300);
  s.screenToMap(400, 240, &x1, &y1);
  EXPECT_EQ(x1, x0);
  EXPECT_EQ(since("panel tap 1 400 20").size(), 1u);
  // A click on the map: offered to the panel, then its cursor point.
  s.onButtonDown(1, 300, 300);
  s.onButtonUp(0, 300, 300);
  r.windows.RunFor(300);
  EXPECT_EQ(since("panel cursor 1 300 300").size(), 1u);
  // A key-up without its key-down reaches the panel as a key-down.
  EXPECT_EQ(s.onKey(WM_KEYUP, VK_LEFT, 0), 2);
  EXPECT_EQ(since("panel key 256 37").size(), 1u);
  // The timer: the panel's, but not while a drag is under way.
  const size_t timers = since("panel timer").size();
  EXPECT_EQ(s.onTimer(), 1);
  EXPECT_EQ(since("panel timer").size(), timers + 1);
  s.onButtonDown(1, 300, 300);
  EXPECT_EQ(s.onTimer(), 1);
  EXPECT_EQ(since("panel timer").size(), timers + 1);
  s.onButtonUp(0, 300, 300);
  // While the panel asks to skip, the paint does nothing.
  std::atomic_ref<int32_t>(shared->skipPaint).store(1);
  EXPECT_EQ(s.onPaint(r.windows.map(), nullptr), 0);
  std::atomic_ref<int32_t>(shared->skipPaint).store(0);
  FreeLibrary(panel);
  EXPECT_EQ(s.exit(), 1);
}

// The dialogs' stand-in: the shell writes the query engine into its host
// record, the panel's commands open dialogs by their codes (GBK synonyms
// too, "Last Step" with the resume flag, none while a simulation runs), and
// while a dialog is open the worker runs the dialog's timer step instead of
// its own and the paint, key and panel timer paths leave the map alone.
TEST_F(ShellLibraryTest, PanelCommandsOpenDialogsByCodeAndAnOpenDialogHoldsTheMapPaths) {
  Device d({kCore, kShell, kPanel, kDialogs});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  Running r;
  ASSERT_GE(r.readyMs, 0);
  ShellLibrary& s = r.shell;
  HMODULE panel = LoadLibraryW(u"RoavelOprt_A_Dll");
  HMODULE dialogs = LoadLibraryW(u"RoavelMsgDlg_A_Dll");
  ASSERT_TRUE(panel && dialogs);
  OprtShared* shared = reinterpret_cast<OprtShared* (*)()>(GetProcAddress(panel, "FakePanel_Shared"))();
  MsgDlgHostContext* host =
      reinterpret_cast<MsgDlgHostContext* (*)()>(GetProcAddress(dialogs, "FakeDialogs_Host"))();
  ASSERT_TRUE(host->mapListOpen && host->mapListClose && host->mapListSelect && host->mapListEnumerate &&
              host->mapListFindCode && host->speak);
  EXPECT_EQ(host->currentMap, shared->queryCursor);
  ASSERT_NE(shared->eventHook, nullptr);
  const LogSince since{d};
  struct Case {
    const char* command;
    intptr_t result;
    const char* opened;  // the log line of the dialog opened, or none
  };
  const Case cases[] = {
      {"Select Map", 1, "domodal 281 resume 0"},
      {"\xB5\xD8\xCD\xBC\xD1\xA1\xD4\xF1", 1, "domodal 281 resume 0"},  // 地图选择
      {"Address Book#1", 1, "domodal 136 resume 0"},
      {"QZipCode", 1, "domodal 2706 resume 0"},
      {"Query RNT", 1, "domodal 4 resume 0"},
      {"Last Step", 1, "domodal 0 resume 1"},
      {"Zoom In", -1, nullptr},
      {"Select Mapping", 1, "domodal 281 resume 0"},  // a name that contains it
  };
  for (const Case& c : cases) {
    const size_t opened = since("domodal").size();
    host->resumeFlag = 0;
    EXPECT_EQ(shared->eventHook(OPRTEV_COMMAND, reinterpret_cast<intptr_t>(c.command), 0, 0, 0), c.result)
        << c.command;
    const std::vector<std::string> lines = since("domodal");
    if (c.opened) {
      ASSERT_EQ(lines.size(), opened + 1) << c.command;
      EXPECT_EQ(lines.back(), c.opened);
    } else {
      EXPECT_EQ(lines.size(), opened) << c.command;
    }
  }
  EXPECT_EQ(since("panel jump 1").size(), 1u) << "the jump list of a command that was taken";
  // A closed dialog whose go-to-map button chose page 7, button 2 (its value
  // + 10000): the panel goes there; without one it stays.
  host->resultItem = 10007;
  host->resultData = 2;
  shared->eventHook(OPRTEV_COMMAND, reinterpret_cast<intptr_t>("Select Map"), 0, 0, 0);
  EXPECT_EQ(since("panel page 7 2").size(), 1u);
  const size_t pages = since("panel page").size();
  host->resultItem = 0;
  shared->eventHook(OPRTEV_COMMAND, reinterpret_cast<intptr_t>("Select Map"), 0, 0, 0);
  EXPECT_EQ(since("panel page").size(), pages);
  // While a simulation runs every command goes to the panel.
  BaseApiRecord* base = reinterpret_cast<BaseApiRecord* (*)()>(GetProcAddress(panel, "FakePanel_Base"))();
  std::atomic_ref<int32_t> simulation(base->shared->settings->simulation);
  simulation.store(kSimRunning);
  EXPECT_EQ(shared->eventHook(OPRTEV_COMMAND, reinterpret_cast<intptr_t>("Select Map"), 0, 0, 0), -1);
  simulation.store(kSimOff);
  // An open dialog: the worker's step is the dialog's; the map is left alone.
  std::atomic_ref<HWND>(host->dialogWindow).store(r.windows.map());
  const size_t timers = since("dialog timer").size();
  r.windows.RunFor(300);
  EXPECT_GT(since("dialog timer").size(), timers);
  EXPECT_EQ(s.onPaint(r.windows.map(), nullptr), -1) << "the map is not painted under the dialog";
  const size_t panelTimers = since("panel timer").size();
  EXPECT_EQ(s.onTimer(), 1);
  EXPECT_EQ(since("panel timer").size(), panelTimers);
  EXPECT_EQ(s.onKey(WM_KEYDOWN, VK_LEFT, 0), 1);
  EXPECT_TRUE(since("panel key").empty());
  std::atomic_ref<HWND>(host->dialogWindow).store(nullptr);
  r.windows.RunFor(300);
  const size_t after = since("dialog timer").size();
  r.windows.RunFor(300);
  EXPECT_EQ(since("dialog timer").size(), after) << "no step once the dialog closed";
  FreeLibrary(dialogs);
  FreeLibrary(panel);
  EXPECT_EQ(s.exit(), 1);
}

}  // namespace

namespace {

int32_t HalfDatum(int32_t mode, int32_t x, int32_t y, int32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                  int32_t* outX, int32_t* outY) {
  *outX = x / 2 + mode;
  *outY = y / 2;
  return 0;
}

TEST_F(ShellLibraryTest, TheMapExportsAndTheWindowAndDatumSetters) {
  Device d({kCore, kShell});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  Running r;
  ASSERT_GE(r.readyMs, 0);
  ShellLibrary& s = r.shell;
  // The catalogue: three maps (west, east and the overview).
  EXPECT_EQ(s.mapCount(), 3);
  GisBase all[8] = {};
  EXPECT_EQ(s.allMapBase(all, 8), 3);
  EXPECT_EQ(s.allMapBase(all, 2), 2);
  EXPECT_EQ(s.allMapBase(all, 0), 0);
  EXPECT_STREQ(all[0].name, "00000002");
  // Making a map current: past the end or negative is refused; the current
  // one is taken at once.
  EXPECT_EQ(s.openAsCurrent(-1), 0);
  EXPECT_EQ(s.openAsCurrent(3), 0);
  const GisBase* current = s.currentMapBase();
  ASSERT_NE(current, nullptr);
  const std::string before = current->name;
  EXPECT_EQ(s.openAsCurrent(0), 1);
  EXPECT_EQ(std::string(s.currentMapBase()->name), "00000002");
  EXPECT_EQ(s.openAsCurrent(1), 1);
  EXPECT_EQ(std::string(s.currentMapBase()->name), "00000003");
  // Show modes: 0 hides the navigator, 1 shows it, 2 changes nothing of it.
  EXPECT_EQ(s.showRoavel(0), 0);
  EXPECT_FALSE(IsWindowVisible(r.windows.main()));
  EXPECT_EQ(s.showRoavel(2), 2);
  EXPECT_FALSE(IsWindowVisible(r.windows.main()));
  EXPECT_EQ(s.showRoavel(1), 1);
  EXPECT_TRUE(IsWindowVisible(r.windows.main()));
  // The datum caller passes its ten words on unchanged.
  HostDatumFn caller = s.setWgToChina(HalfDatum);
  ASSERT_NE(caller, nullptr);
  int32_t x = 0, y = 0;
  EXPECT_EQ(caller(1, 100, 40, 0, 0, 0, 0, 0, &x, &y), 0);
  EXPECT_EQ((std::pair{x, y}), (std::pair{51, 20}));
  EXPECT_EQ(s.setWgToMaxwell(1), 1);
  EXPECT_EQ(s.setCodePage(936, 86001), 936) << "the core's answer: the code page set";
  EXPECT_EQ(s.loadPlugBus(), 0) << "no bus manager yet";
  EXPECT_EQ(s.exit(), 1);
}

}  // namespace
