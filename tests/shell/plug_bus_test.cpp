// The plug-in host: the test bus manager "PlugBus" bound at start records
// the bus codes, sets its hooks through the service function and counts
// their calls; every service code answers as its table says.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "outside/plug_bus/plug_bus_api.h"
#include "panel/oprt_api.h"
#include "shell/map_drag.h"
#include "shell/plug_bus_host.h"
#include "shell/service_query.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"

namespace {

using namespace shelltest;

class PlugBusHost : public testing::Test {
 protected:
  void SetUp() override { Platform_UseQuietClock(1); }
  void TearDown() override { Platform_UseRealClock(); }
};

std::string BusLog(HMODULE bus) {
  auto log = reinterpret_cast<PlugBusLogFn>(GetProcAddress(bus, "PlugBus_Log"));
  char text[8192] = "";
  if (log) log(text, sizeof text);
  return text;
}

int HookCalls(HMODULE bus, BusHookSlot slot) {
  auto calls = reinterpret_cast<PlugBusHookCallsFn>(GetProcAddress(bus, "PlugBus_HookCalls"));
  return calls ? calls(slot) : -1;
}

TEST_F(PlugBusHost, TheBusSeesItsCodesAtStartAndAtQuitAndItsHooksAreCalled) {
  Device d({kCore, kPanel, "PlugBus"});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  HMODULE bus = nullptr;
  {
    StaticShell s;
    ASSERT_GE(s.readyMs, 0);
    bus = LoadLibraryW(u"PlugBus");  // the shell's, one more use
    ASSERT_NE(bus, nullptr);
    ASSERT_NE(PlugBus_Table(s.c), nullptr);
    const std::string log = BusLog(bus);
    EXPECT_EQ(log.rfind("4097\n4098\nstart\n", 0), 0u) << log;
    EXPECT_NE(log.find("4099\n4100\n4101\n4102\n4103\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("4104"), std::string::npos);
    // Every hook the bus set was stored: the setters answered 0.
    EXPECT_EQ(log.find("-> 1"), std::string::npos) << log;
    // The hooks run where the shell calls them.
    s.windows.RunFor(1000);
    EXPECT_GT(HookCalls(bus, kHookWorkerTick), 10);
    EXPECT_GT(HookCalls(bus, kHookPaintBefore), 0);
    EXPECT_GT(HookCalls(bus, kHookPaintAfter), 0);
    EXPECT_GT(HookCalls(bus, kHookGpsFix), 0) << "every poll";
    EXPECT_GT(HookCalls(bus, kHookDrawMap) + HookCalls(bus, kHookPaintOverlay), 0);
    const int mouse = HookCalls(bus, kHookMouse), convert = HookCalls(bus, kHookConvertFix);
    NavCore_OnPointer(s.c, kPointerDown, 0, 400, 300);
    NavCore_OnPointer(s.c, kPointerUp, 0, 400, 300);
    EXPECT_EQ(HookCalls(bus, kHookMouse) - mouse, 4) << "before and after, down and up";
    float lon = 0, lat = 0;
    Svc_ConvertFix(1.5f, 42.5f, 0, &lon, &lat, nullptr);
    EXPECT_EQ(HookCalls(bus, kHookConvertFix) - convert, 2) << "before and after";
    EXPECT_EQ(lon, 1.5f);
    // Closed: no hook is called again and a setter stores nothing.
    const int32_t ticks = HookCalls(bus, kHookWorkerTick);
    ASSERT_EQ(PlugBus_Close(s.c), 1);
    EXPECT_EQ(PlugBus_Table(s.c), nullptr);
    s.windows.RunFor(300);
    EXPECT_EQ(HookCalls(bus, kHookWorkerTick), ticks);
    EXPECT_EQ(NavCore_ServiceQuery(SVC_HOOK_MOUSE, 1), 0);
    EXPECT_NE(s.c->bus->table.slots[kHookMouse], reinterpret_cast<void*>(1));
    // Bound again for the quit.
    ASSERT_EQ(PlugBus_Load(s.c), 1);
  }
  const std::string log = BusLog(bus);
  EXPECT_EQ(log.substr(log.size() - 5), "4104\n") << "the bus is told it closes at quit";
  FreeLibrary(bus);
}

TEST_F(PlugBusHost, WithoutTheBusEveryHookIsSkipped) {
  Device d({kCore, kPanel});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  EXPECT_EQ(PlugBus_Table(s.c), nullptr);
  EXPECT_EQ(PlugBus_Load(s.c), 0);
  EXPECT_EQ(PlugBus_Close(s.c), 0);
  EXPECT_EQ(NavCore_ServiceQuery(SVC_HOOK_GPS_FIX, 1), 0);
  s.windows.RunFor(600);  // polls and paints without a bus
}

int32_t ExportForTest() { return 7; }

TEST_F(PlugBusHost, EveryServiceCodeAnswersAsItsTableSays) {
  Device d({kCore, kPanel});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  const SharedBlocks* shared = s.shared();
  OprtShared* panel = s.c->panel->shared;
  struct Case {
    int32_t code;
    intptr_t expected;
  } records[] = {
      {SVC_BASE_RECORD, reinterpret_cast<intptr_t>(s.base())},
      {SVC_MAP_VIEW, reinterpret_cast<intptr_t>(shared->view->mainView)},
      {SVC_MAP_WINDOW, reinterpret_cast<intptr_t>(s.windows.map())},
      {SVC_CURRENT_MAP_HANDLE, reinterpret_cast<intptr_t>(shared->catalog->currentMap)},
      {SVC_MAP_FOLDER, reinterpret_cast<intptr_t>(shared->catalog->mapDir)},
      {SVC_SKIN_FOLDER, reinterpret_cast<intptr_t>(shared->draw->skinFolder)},
      {SVC_SELECTION_RECORD, reinterpret_cast<intptr_t>(shared->display->selection)},
      {SVC_PANEL_RECORD, reinterpret_cast<intptr_t>(panel)},
      {SVC_USER_FOLDER, reinterpret_cast<intptr_t>(panel->userFolder)},
      {SVC_CURRENT_PLACE, reinterpret_cast<intptr_t>(&s.c->state->currentQuery)},
      {SVC_BASE_CONTROL, reinterpret_cast<intptr_t>(s.base()->api->BaseApi_Control)},
      {SVC_PANEL_GOTO_PAGE, reinterpret_cast<intptr_t>(s.c->panel->ops->Oprt_GoToPage)},
      {SVC_PANEL_RUN_BUTTON, reinterpret_cast<intptr_t>(s.c->panel->ops->Oprt_RunButton)},
      {SVC_PANEL_PAINT, reinterpret_cast<intptr_t>(s.c->panel->ops->Oprt_Paint)},
      {SVC_IDENTITY, reinterpret_cast<intptr_t>(&Svc_Identity)},
      {SVC_SPEAK, reinterpret_cast<intptr_t>(&Svc_Speak)},
      {SVC_CONVERT_FIX, reinterpret_cast<intptr_t>(&Svc_ConvertFix)},
      {SVC_GET_CURRENT_BUTTON, reinterpret_cast<intptr_t>(&Svc_GetCurrentButton)},
      // No meaning: 0.
      {32768, 0}, {32779, 0}, {32781, 0}, {32783, 0}, {32844, 0}, {32847, 0}, {32857, 0},
  };
  for (const Case& k : records) EXPECT_EQ(NavCore_ServiceQuery(k.code, 0), k.expected) << k.code;
  auto identity = reinterpret_cast<intptr_t (*)(intptr_t)>(NavCore_ServiceQuery(SVC_IDENTITY, 0));
  EXPECT_EQ(identity(12345), 12345);
  // The host's exports, from the table the library installs.
  ShellExportTable exports{};
  exports.mapCount = reinterpret_cast<void*>(&ExportForTest);
  NavCore_SetExportTable(&exports);
  EXPECT_EQ(NavCore_ServiceQuery(SVC_GET_MAP_COUNT, 0), reinterpret_cast<intptr_t>(&ExportForTest));
  NavCore_SetExportTable(nullptr);
  EXPECT_EQ(NavCore_ServiceQuery(SVC_GET_MAP_COUNT, 0), 0);
  // Page and button numbers out of the table are replaced in place.
  int32_t page = 200;
  EXPECT_EQ(NavCore_ServiceQuery(SVC_PAGE_RECORD, reinterpret_cast<intptr_t>(&page)),
            reinterpret_cast<intptr_t>(&panel->pageTable->pages[32]));
  EXPECT_EQ(page, 32);
  int32_t pageButton[2] = {5, 60};
  EXPECT_EQ(NavCore_ServiceQuery(SVC_BUTTON_RECORD, reinterpret_cast<intptr_t>(pageButton)),
            reinterpret_cast<intptr_t>(&panel->pageTable->pages[5].buttons[0]));
  EXPECT_EQ(pageButton[1], 0);
  EXPECT_EQ(NavCore_ServiceQuery(SVC_PAGE_RECORD, 0), 0);
  // The current button.
  int32_t p = -9, b = -9;
  EXPECT_EQ(Svc_GetCurrentButton(&p, &b), 1);
  EXPECT_EQ(p, panel->currentPage);
  EXPECT_EQ(Svc_GetCurrentButton(nullptr, nullptr), 1);
  // Actions.
  NavCore_Store(shared->view->redrawFlag, 0);
  EXPECT_EQ(NavCore_ServiceQuery(SVC_INVALIDATE_MAP, 0), 0);
  EXPECT_EQ(NavCore_Load(shared->view->redrawFlag), 0);
  EXPECT_EQ(NavCore_ServiceQuery(SVC_REDRAW_MAP, 0), 0);
  EXPECT_EQ(NavCore_Load(shared->view->redrawFlag), 1);
  EXPECT_EQ(NavCore_ServiceQuery(SVC_VIEW_APPLIED_PARAMS, 0), 0);
  void* applied = nullptr;
  NavCore_ServiceQuery(SVC_VIEW_APPLIED_PARAMS, reinterpret_cast<intptr_t>(&applied));
  EXPECT_NE(applied, nullptr);
  // The port and its baud: only what fits, never a null.
  ShellSettings* settings = s.c->settings;
  const std::string before = settings->portName;
  NavCore_Store(settings->portChanged, 0);
  NavCore_ServiceQuery(SVC_SET_GPS_PORT, 0);
  NavCore_ServiceQuery(SVC_SET_GPS_PORT, reinterpret_cast<intptr_t>("COM1:a-name-longer-than-the-field"));
  NavCore_ServiceQuery(SVC_SET_GPS_BAUD, 0);
  const int32_t negative = -4800;
  NavCore_ServiceQuery(SVC_SET_GPS_BAUD, reinterpret_cast<intptr_t>(&negative));
  EXPECT_EQ(std::string(settings->portName), before);
  EXPECT_EQ(NavCore_Load(settings->portChanged), 0);
  NavCore_ServiceQuery(SVC_SET_GPS_PORT, reinterpret_cast<intptr_t>("JLCOM3:"));
  const int32_t baud = 38400;
  NavCore_ServiceQuery(SVC_SET_GPS_BAUD, reinterpret_cast<intptr_t>(&baud));
  EXPECT_STREQ(settings->portName, "JLCOM3:");
  EXPECT_EQ(settings->baudRate, 38400);
  EXPECT_EQ(NavCore_Load(settings->portChanged), 1);
  NavCore_Store(settings->portChanged, 0);
}

}  // namespace
