// The plug-in host: the test bus manager "PlugBus" bound at start records
// the bus codes, sets its hooks through the service function and counts
// their calls; every service code answers as its table says; the button,
// dialog and map-click hooks are called where the shell meets them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "outside/plug_bus/plug_bus_api.h"
#include "panel/oprt_api.h"
#include "shell/commands/commands.h"
#include "shell/context/drag_mode.h"
#include "shell/display/display.h"
#include "shell/events/map_drag.h"
#include "shell/links/plug_bus_host.h"
#include "shell/query/query_engine.h"
#include "shell/worker/service_query.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"

namespace {

using namespace shelltest;

// Checks the plug-in host from both sides: what a loaded bus library records, and what the shell
// does with each hook's answer. Each test lists the device's modules, writes its config and links
// the demo map before it starts the shell, and goes no further unless readyMs is at least 0. The
// first test reads the counters and log that the bus library exports. The last two instead point
// bus->bound at the host's own table, set plain functions as hooks and compare the lines these
// append to g_hooks and g_mouse. Both store null in bus->bound again while the shell is still
// alive.
class PlugBusHost : public testing::Test {
 protected:
  // Runs before the test body, so the quiet clock is already in force when the device and the
  // shell are constructed.
  void SetUp() override { Platform_UseQuietClock(1); }
  // gtest runs this even when an ASSERT has left the test body early, so the quiet clock does not
  // carry over into the next test.
  void TearDown() override { Platform_UseRealClock(); }
};

// Looks the export up by name at each call. A bus without "PlugBus_Log" gives an empty string, so
// the checks that expect a line in the log fail instead of calling a null pointer.
std::string BusLog(HMODULE bus) {
  auto log = reinterpret_cast<PlugBusLogFn>(GetProcAddress(bus, "PlugBus_Log"));
  // The buffer starts as an empty string, so the return below has a terminator to stop at even
  // when the log function was not found. The size goes along with the pointer as the limit for the
  // callee.
  char text[8192] = "";
  if (log) log(text, sizeof text);
  return text;
}

// A missing export answers -1, which cannot be mistaken for a hook that was never called (0). The
// checks for more than 0 calls then fail, and so do the differences, since -1 minus -1 is 0 and
// not the expected 4 or 2.
int HookCalls(HMODULE bus, BusHookSlot slot) {
  auto calls = reinterpret_cast<PlugBusHookCallsFn>(GetProcAddress(bus, "PlugBus_HookCalls"));
  return calls ? calls(slot) : -1;
}

// The shell lives in an inner block, so its destructor has run by the time the log is read for the
// second time. The module handle is declared outside that block because it is needed on both sides
// of it.
TEST_F(PlugBusHost, TheBusSeesItsCodesAtStartAndAtQuitAndItsHooksAreCalled) {
  Device d({kCore, kPanel, "PlugBus", "Waypath"});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  HMODULE bus = nullptr;
  {
    StaticShell s;
    ASSERT_GE(s.readyMs, 0);
    // The extra reference keeps the library mapped after the shell has released its own. Without
    // it the BusLog call after the block could look up an export in an unloaded module. The
    // FreeLibrary at the end balances it.
    bus = LoadLibraryW(u"PlugBus");  // the shell's, one more use
    ASSERT_NE(bus, nullptr);
    ASSERT_NE(PlugBus_Table(s.c), nullptr);
    const std::string log = BusLog(bus);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test: the
    // two codes and "start" must be the first three lines, in this order.
    EXPECT_EQ(log.rfind("4097\n4098\nstart\n", 0), 0u) << log;
    // The plug-in in the install folder is bound, then initialised.
    EXPECT_NE(log.find("Waypath 4097\nWaypath Init_Bus\n"), std::string::npos) << log;
    // One search string for five lines: the codes must stand directly after one another and in
    // rising order. Another line logged between them would fail the check.
    EXPECT_NE(log.find("4099\n4100\n4101\n4102\n4103\n"), std::string::npos) << log;
    // Not closing: no line of the code (a fix's position, also in the
    // log, may hold its digits).
    EXPECT_EQ(("\n" + log).find("\n4104\n"), std::string::npos) << log;
    // Every hook the bus set was stored: the setters answered 0.
    EXPECT_EQ(log.find("-> 1"), std::string::npos) << log;
    // The hooks run where the shell calls them.
    s.windows.RunFor(1000);
    // The counters are running totals since the bus was loaded, so after a simulated second only a
    // lower bound is checked, not an exact number.
    EXPECT_GT(HookCalls(bus, kHookWorkerTick), 10);
    EXPECT_GT(HookCalls(bus, kHookPaintBefore), 0);
    EXPECT_GT(HookCalls(bus, kHookPaintAfter), 0);
    EXPECT_GT(HookCalls(bus, kHookGpsFix), 0) << "every poll";
    // Either of the two drawing hooks may account for the calls; only their sum has to be above
    // zero.
    EXPECT_GT(HookCalls(bus, kHookDrawMap) + HookCalls(bus, kHookPaintOverlay), 0);
    // Taken after the run and just before the calls below, so that the differences count only what
    // those calls cause.
    const int mouse = HookCalls(bus, kHookMouse), convert = HookCalls(bus, kHookConvertFix);
    NavCore_OnPointer(s.c, kPointerDown, 0, 400, 300);
    NavCore_OnPointer(s.c, kPointerUp, 0, 400, 300);
    EXPECT_EQ(HookCalls(bus, kHookMouse) - mouse, 4) << "before and after, down and up";
    float lon = 0, lat = 0;
    // 1.5 and 42.5 are exact in binary floating point, so the longitude can be compared with plain
    // equality below: with this bus's hook set it comes through unchanged.
    Svc_ConvertFix(1.5f, 42.5f, 0, &lon, &lat, nullptr);
    EXPECT_EQ(HookCalls(bus, kHookConvertFix) - convert, 2) << "before and after";
    EXPECT_EQ(lon, 1.5f);
    // Closed: no hook is called again and a setter stores nothing.
    const int32_t ticks = HookCalls(bus, kHookWorkerTick);
    // Closing takes the table away at once. The tick count read just before must then stand still
    // through 300 ms of running, a time in which an open bus would be expected to tick again.
    ASSERT_EQ(PlugBus_Close(s.c), 1);
    EXPECT_EQ(PlugBus_Table(s.c), nullptr);
    s.windows.RunFor(300);
    EXPECT_EQ(HookCalls(bus, kHookWorkerTick), ticks);
    // The value 1 is a marker and no callable address. The setter answers 0 here just as it does
    // after storing a hook, so the answer alone proves nothing and the slot itself has to be
    // looked at.
    EXPECT_EQ(NavCore_ServiceQuery(SVC_HOOK_MOUSE, 1), 0);
    // Read from the host's own table, because PlugBus_Table answers null while the bus is closed.
    EXPECT_NE(s.c->bus->table.slots[kHookMouse], reinterpret_cast<void*>(1));
    // Bound again for the quit.
    ASSERT_EQ(PlugBus_Load(s.c), 1);
  }
  const std::string log = BusLog(bus);
  EXPECT_NE(log.find("4104\nWaypath Close_Bus\n"), std::string::npos) << "the bus is told it closes at quit";
  // Gives back the reference taken by LoadLibraryW above; the handle must not be used after this.
  FreeLibrary(bus);
}

// Load and close both answer 0 here, where the test above gets 1 from each with a bus present. The
// setter also answers 0, so a caller cannot tell from its result whether a hook was stored.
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

// Serves only as an address to put into the export table and to compare with the answer; the test
// never calls it.
int32_t ExportForTest() { return 7; }

// Goes from the codes that only answer a pointer to those that take an argument, and ends with
// those that change the shell's state. The panel must be on the device, because many expected
// values are read from its shared record and its operations table.
TEST_F(PlugBusHost, EveryServiceCodeAnswersAsItsTableSays) {
  Device d({kCore, kPanel});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  const SharedBlocks* shared = s.shared();
  OprtShared* panel = s.c->panel->shared;
  // Expected values are held as intptr_t, so that record addresses, function addresses and plain
  // zeros fit in one table and are compared in the same way.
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
      {SVC_PLACE_NAME_AT, reinterpret_cast<intptr_t>(&Svc_PlaceNameAt)},
      {SVC_GET_CURRENT_BUTTON, reinterpret_cast<intptr_t>(&Svc_GetCurrentButton)},
      {SVC_GET_BUTTON_FIELDS, reinterpret_cast<intptr_t>(&Svc_GetButtonFields)},
      {SVC_OPEN_QUERY_DIALOG, reinterpret_cast<intptr_t>(&Svc_OpenQueryDialog)},
      {SVC_DRAW_TEXT, reinterpret_cast<intptr_t>(&Svc_DrawText)},
      {SVC_QUERY_OPEN, reinterpret_cast<intptr_t>(&Query_Open)},
      {SVC_QUERY_CLOSE, reinterpret_cast<intptr_t>(&Query_Close)},
      {SVC_QUERY_LOCATE, reinterpret_cast<intptr_t>(&Query_LocateCurrent)},
      {SVC_QUERY_RUN, reinterpret_cast<intptr_t>(&Query_Run)},
      {SVC_QUERY_SEEK, reinterpret_cast<intptr_t>(&Query_SeekIndex)},
      {SVC_LANGUAGE_FOLDER, reinterpret_cast<intptr_t>(&NavCore_LanguageFolder)},
      // The dialog library is not bound here.
      {SVC_DIALOG_HOST, 0}, {SVC_DIALOG_WINDOW, 0}, {SVC_DIALOG_LIBRARY, 0},
      // No meaning: 0.
      {32768, 0}, {32779, 0}, {32781, 0}, {32783, 0}, {32844, 0}, {32847, 0}, {32857, 0},
  };
  // The code is printed on failure, since the loop would otherwise not show which entry answered
  // wrongly.
  for (const Case& k : records) EXPECT_EQ(NavCore_ServiceQuery(k.code, 0), k.expected) << k.code;
  // Calls through the returned value as a plug-in would. The compiler cannot check such a cast, so
  // the signature written here has to match the function's own.
  auto identity = reinterpret_cast<intptr_t (*)(intptr_t)>(NavCore_ServiceQuery(SVC_IDENTITY, 0));
  EXPECT_EQ(identity(12345), 12345);
  // The host's exports, from the table the library installs.
  ShellExportTable exports{};
  // The other entries stay null through the value initialisation; only the one asked for below is
  // filled.
  exports.mapCount = reinterpret_cast<void*>(&ExportForTest);
  NavCore_SetExportTable(&exports);
  EXPECT_EQ(NavCore_ServiceQuery(SVC_GET_MAP_COUNT, 0), reinterpret_cast<intptr_t>(&ExportForTest));
  // Takes the table out again while the local `exports` still exists. From then on the code
  // answers 0, the same as for a code without a meaning.
  NavCore_SetExportTable(nullptr);
  EXPECT_EQ(NavCore_ServiceQuery(SVC_GET_MAP_COUNT, 0), 0);
  // Page and button numbers out of the table are replaced in place.
  int32_t page = 200;
  // The argument is the address of the number, because the service writes the corrected value
  // back: 200 becomes 32, and the record returned is that of page 32.
  EXPECT_EQ(NavCore_ServiceQuery(SVC_PAGE_RECORD, reinterpret_cast<intptr_t>(&page)),
            reinterpret_cast<intptr_t>(&panel->pageTable->pages[32]));
  EXPECT_EQ(page, 32);
  // The pair is page, then button. Page 5 is in range and is used as it stands, while button 60 is
  // replaced by 0, so the answer is the first button of page 5.
  int32_t pageButton[2] = {5, 60};
  EXPECT_EQ(NavCore_ServiceQuery(SVC_BUTTON_RECORD, reinterpret_cast<intptr_t>(pageButton)),
            reinterpret_cast<intptr_t>(&panel->pageTable->pages[5].buttons[0]));
  EXPECT_EQ(pageButton[1], 0);
  // A null argument answers 0; there is no number to read or to correct.
  EXPECT_EQ(NavCore_ServiceQuery(SVC_PAGE_RECORD, 0), 0);
  // The current button.
  int32_t p = -9, b = -9;
  EXPECT_EQ(Svc_GetCurrentButton(&p, &b), 1);
  EXPECT_EQ(p, panel->currentPage);
  // Both output pointers are optional, and leaving them out does not change the answer.
  EXPECT_EQ(Svc_GetCurrentButton(nullptr, nullptr), 1);
  // A button's fields: looked up into an empty cell, read from a filled one.
  OprtButton* cell = nullptr;
  char* command = nullptr;
  int32_t *type = nullptr, *target = nullptr, *checked = nullptr;
  // Unlike the record codes above, this function refuses a page out of range instead of replacing
  // it: page 200 answers 0.
  EXPECT_EQ(Svc_GetButtonFields(&cell, 200, 0, &command, &type, nullptr, nullptr, nullptr, nullptr), 0);
  // Button 48 on page 1 is refused in the same way, and after both refusals the caller's cell is
  // still null, so it can be used for the next lookup.
  EXPECT_EQ(Svc_GetButtonFields(&cell, 1, 48, &command, &type, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(cell, nullptr);
  // A successful lookup fills the cell and each output pointer that was given; the two null ones
  // are skipped.
  ASSERT_EQ(Svc_GetButtonFields(&cell, 1, 0, &command, &type, &target, nullptr, nullptr, &checked), 1);
  ASSERT_EQ(cell, s.c->panel->ops->Oprt_GetButton(1, 0));
  // Both sides are char pointers, so EXPECT_EQ compares addresses and not text. The function hands
  // out pointers into the panel's own button, and a write through them changes that button.
  EXPECT_EQ(command, cell->command);
  EXPECT_EQ(type, &cell->type);
  EXPECT_EQ(target, &cell->targetPage);
  EXPECT_EQ(checked, &cell->checked);
  OprtButton other{};
  OprtButton* given = &other;
  // Page 200 and button 99 would be refused in a lookup, yet the answer is 1, because the numbers
  // are not consulted once the cell is filled.
  EXPECT_EQ(Svc_GetButtonFields(&given, 200, 99, &command, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(command, other.command) << "a filled cell is used as it is";
  // Without the dialog library the plug-in's search dialog is not there.
  EXPECT_EQ(Svc_OpenQueryDialog(nullptr, "Layout", 0, nullptr), -1);
  // The service function reaches the panel too, with the button draw hook.
  EXPECT_EQ(panel->serviceQuery, &NavCore_ServiceQuery);
  EXPECT_EQ(panel->buttonDrawHook, &PlugBus_DrawButtonHook);
  // Actions.
  NavCore_Store(shared->view->redrawFlag, 0);
  // Invalidating leaves redrawFlag at 0, while the redraw code after it sets the flag to 1. The
  // order matters: asked the other way round, the flag would already be 1 here.
  EXPECT_EQ(NavCore_ServiceQuery(SVC_INVALIDATE_MAP, 0), 0);
  EXPECT_EQ(NavCore_Load(shared->view->redrawFlag), 0);
  EXPECT_EQ(NavCore_ServiceQuery(SVC_REDRAW_MAP, 0), 0);
  EXPECT_EQ(NavCore_Load(shared->view->redrawFlag), 1);
  // Without an address to write to the answer is 0; with one, the code stores a pointer there, as
  // the next call shows.
  EXPECT_EQ(NavCore_ServiceQuery(SVC_VIEW_APPLIED_PARAMS, 0), 0);
  void* applied = nullptr;
  NavCore_ServiceQuery(SVC_VIEW_APPLIED_PARAMS, reinterpret_cast<intptr_t>(&applied));
  EXPECT_NE(applied, nullptr);
  // The port and its baud: only what fits, never a null.
  ShellSettings* settings = s.c->settings;
  // A copy, because the setting is a field that the service changes in place; a pointer to it
  // would compare equal to itself.
  const std::string before = settings->portName;
  // Cleared first, so that a 1 further down can come only from a value the service accepted.
  NavCore_Store(settings->portChanged, 0);
  NavCore_ServiceQuery(SVC_SET_GPS_PORT, 0);
  // A name too long for the field is refused whole and not cut to fit: the old name is still there
  // afterwards.
  NavCore_ServiceQuery(SVC_SET_GPS_PORT, reinterpret_cast<intptr_t>("COM1:a-name-longer-than-the-field"));
  NavCore_ServiceQuery(SVC_SET_GPS_BAUD, 0);
  const int32_t negative = -4800;
  // The baud goes by address, like the port name, so null can be told from a number. The negative
  // value leaves portChanged at 0.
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

TEST_F(PlugBusHost, ThePlaceNameServiceNamesTheOneOrTwoRoadsNearestAPoint) {
  Device d({kCore, kPanel});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  // The service function hands out an integer, so the argument list is restated here. It must
  // agree with Svc_PlaceNameAt, or the floats arrive wrong without any compile error.
  auto placeName = reinterpret_cast<int32_t (*)(int32_t, float, float, int32_t, void*)>(
      NavCore_ServiceQuery(SVC_PLACE_NAME_AT, 0));
  ASSERT_NE(placeName, nullptr);
  // The demo city's centre: the crossing of 中山中大道 and 人民大道 (GBK).
  const std::string zhongshan = "\xD6\xD0\xC9\xBD", renmin = "\xC8\xCB\xC3\xF1";
  constexpr float kLon = 112.30f, kLat = 30.00f;
  struct Case {
    const char* what;
    int32_t mode;
    float lon, lat;
    int32_t count;
    int32_t answer;
    int32_t filled;  // records written
  } cases[] = {
      {"one record at the centre", -200, kLon, kLat, 1, 1, 1},
      {"two records: both roads of the crossing", -200, kLon, kLat, 2, 2, 2},
      {"more than two: two", -200, kLon, kLat, 3, 2, 2},
      {"no record asked", -200, kLon, kLat, 0, 0, 0},
      {"another mode", 0, kLon, kLat, 1, 0, 0},
      {"far from every road", -200, 10.0f, 10.0f, 1, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // One record more than the service ever fills here, so a call that asks for three and gets two
    // shows whether the third was left alone.
    RoutePointRecord records[3];
    // A filler other than zero makes both faults visible: a name without its terminator runs on
    // into the filler, and a record written by mistake no longer begins with 'A'.
    std::memset(records, 0x41, sizeof records);  // 'A' everywhere
    EXPECT_EQ(placeName(k.mode, k.lon, k.lat, k.count, records), k.answer);
    for (int32_t i = 0; i < 3; ++i) {
      const RoutePointRecord& r = records[i];
      if (i >= k.filled) {
        EXPECT_EQ(r.region[0], 'A') << "record " << i << " untouched";
        continue;
      }
      // strnlen stops at the field's end, so a name without a terminator gets the full field size,
      // which the next line rejects, instead of reading on into the fields behind it.
      const std::string name(r.region, strnlen(r.region, sizeof r.region));
      ASSERT_LT(name.size(), sizeof r.region) << "terminated within its field";
      EXPECT_TRUE(name.rfind(zhongshan, 0) == 0 || name.rfind(renmin, 0) == 0) << name;
      // The point comes back exactly as asked for, not moved to the nearest spot on the road,
      // hence the plain equality.
      EXPECT_EQ(r.lon, k.lon);
      EXPECT_EQ(r.lat, k.lat);
      EXPECT_EQ(r.name[0], 'A') << "the point's own name is the caller's";
    }
    if (k.filled == 2) {
      EXPECT_NE(std::string(records[0].region, 4), std::string(records[1].region, 4)) << "two roads, not one twice";
    }
  }
  // A null record array answers 0 even though one record is asked for at a point where one would
  // be found.
  EXPECT_EQ(placeName(-200, kLon, kLat, 1, nullptr), 0);
}

// The hooks other parts of the shell call: their arguments, what their
// results do, and the defaults when a slot is empty.
std::vector<std::string> g_hooks;
// push_back returns void, so the comma is what gives the function its result: the line is recorded
// first, then 0 is returned. The hooks below use the same form.
intptr_t StateHook(void*, char* command) { return g_hooks.push_back(std::string("state ") + command), 0; }
intptr_t DrawHook(HDC, int32_t phase, void*, char* command) {
  return g_hooks.push_back("draw " + std::to_string(phase) + " " + command), 0;
}
// Returns 0 although the release event is expected to answer 1, which shows that 0 from this hook
// counts as handled, unlike the -1 given for an empty slot.
intptr_t ReleaseHook(int32_t, intptr_t, char* command, void*) { return g_hooks.push_back(std::string("release ") + command), 0; }
// Records only x from the point, enough to show that the pointer arrived intact. The 7 differs
// from the default of -1, so the event's answer can be traced to this hook.
intptr_t BusButtonHook(void*, void* point, intptr_t, intptr_t) {
  const POINT* p = static_cast<const POINT*>(point);
  return g_hooks.push_back("hit " + std::to_string(p->x)), 7;
}
intptr_t MapClickHook(int32_t flags, int32_t x, int32_t y) {
  return g_hooks.push_back("click " + std::to_string(flags) + " " + std::to_string(x) + " " + std::to_string(y)), 0;
}
// Returns 0 on purpose of the check below: the shell's answer is 1 all the same, so this hook's
// result is not passed on.
intptr_t DialogEndHook(intptr_t result, int32_t code) {
  return g_hooks.push_back("end " + std::to_string(result) + " " + std::to_string(code)), 0;
}
intptr_t DialogDrawHook(int32_t event, HDC, void*, intptr_t, intptr_t) {
  return g_hooks.push_back("dialog draw " + std::to_string(event)), 3;
}

// The defaults are checked first, while the slots are still empty, and only then are the hooks
// set. From there on the order of the calls matters, because the whole log is compared in one
// piece at the end.
TEST_F(PlugBusHost, ButtonDialogAndMapClickHooksAreCalledWhereTheShellMeetsThem) {
  Device d({kCore, kPanel});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  ::PlugBusHost* bus = s.c->bus;
  OprtButton button{};
  std::snprintf(button.command, sizeof button.command, "BusWP_Test");
  POINT point{12, 34};
  // Empty slots: the defaults.
  std::atomic_ref<BusHookTable*>(bus->bound).store(&bus->table);
  EXPECT_EQ(PlugBus_DrawButtonHook(nullptr, 1, &button), 0);
  EXPECT_EQ(PlugBus_BusButton(s.c, &button, &point, 0, 0), -1);
  EXPECT_EQ(PlugBus_ButtonRelease(s.c, 1, 0, button.command, &button), -1);
  EXPECT_EQ(PlugBus_DialogDrawHook(1, nullptr, nullptr, 0, 0), -1);
  // Nothing may have been recorded so far, which also gives the final comparison an empty log to
  // start from.
  EXPECT_TRUE(g_hooks.empty());
  PlugBus_SetHook(s.c, kHookButtonState, reinterpret_cast<void*>(&StateHook));
  PlugBus_SetHook(s.c, kHookButtonDraw, reinterpret_cast<void*>(&DrawHook));
  PlugBus_SetHook(s.c, kHookButtonRelease, reinterpret_cast<void*>(&ReleaseHook));
  PlugBus_SetHook(s.c, kHookBusButton, reinterpret_cast<void*>(&BusButtonHook));
  PlugBus_SetHook(s.c, kHookMapClick, reinterpret_cast<void*>(&MapClickHook));
  PlugBus_SetHook(s.c, kHookDialogEnd, reinterpret_cast<void*>(&DialogEndHook));
  PlugBus_SetHook(s.c, kHookDialogDraw, reinterpret_cast<void*>(&DialogDrawHook));
  // The panel's button drawing: the state hook only in phase 1, before the draw hook.
  EXPECT_EQ(PlugBus_DrawButtonHook(nullptr, 1, &button), 0);
  // Phase -1 adds only a draw line, whereas phase 1 added a state line and then a draw line: three
  // entries for the two calls.
  EXPECT_EQ(PlugBus_DrawButtonHook(nullptr, -1, &button), 0);
  // The panel's hit test and a release, as operator events 9 and 2.
  EXPECT_EQ(Cmd_OnOperatorEvent(OPRTEV_HIT_TEST, reinterpret_cast<intptr_t>(&button),
                                reinterpret_cast<intptr_t>(&point), 0, 0),
            7);
  // The release event names its button by page and number packed in one word, so a button of the
  // panel is needed here and the local one will not do. Its command is what the log must show.
  OprtButton* first = s.c->panel->ops->Oprt_GetButton(1, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Cmd_OnOperatorEvent(OPRTEV_AFTER_PRESS, Oprt_EventWord(1, 0), 0, 0, 0), 1) << "the plug-in takes it";
  // The dialog library's hooks.
  EXPECT_EQ(PlugBus_DialogEndHook(1, 2807), 1) << "a dialog end always answers 1";
  EXPECT_EQ(PlugBus_DialogDrawHook(4, nullptr, nullptr, 0, 0), 3);
  // A click released on the map (not a drag).
  NavCore_OnPointer(s.c, kPointerDown, 1, 300, 200);
  // Released at the same spot where it was pressed, so it counts as a click. The hook then gets 1,
  // 300 and 200, the values passed to the pointer call.
  NavCore_OnPointer(s.c, kPointerUp, 1, 300, 200);
  // Comparing the complete list also catches a hook called once too often or in the wrong order,
  // which single searches would miss.
  EXPECT_EQ(g_hooks, (std::vector<std::string>{"state BusWP_Test", "draw 1 BusWP_Test", "draw -1 BusWP_Test",
                                                "hit 12", std::string("release ") + first->command, "end 1 2807",
                                                "dialog draw 4", "click 1 300 200"}));
  // Unbinds the table before the shell's destructor runs, as no bus was loaded that would do it.
  std::atomic_ref<BusHookTable*>(bus->bound).store(nullptr);
}

// The pointer hook: before the shell (a result above 0 keeps the event from
// the map), and after it in every case, its answer the export's.
std::vector<std::string> g_mouse;
// Kept at file level because a plain function pointer carries no state of its own; each case sets
// both values before its events.
intptr_t g_mouseBefore = 0, g_mouseAfter = 0;
// Phase 0 is the call before the shell and any other phase the one after it, so each event adds
// two lines and can be given two different answers.
intptr_t MouseHook(int32_t phase, int32_t kind, int32_t, int32_t, int32_t) {
  g_mouse.push_back(std::to_string(phase) + " " + std::to_string(kind));
  return phase == 0 ? g_mouseBefore : g_mouseAfter;
}

TEST_F(PlugBusHost, TheMouseHookHearsEveryEventAfterTheShellEvenOneItTookBefore) {
  Device d({kCore});
  d.WriteConfig({});
  d.LinkMap(DemoCityPackage());
  StaticShell s;
  ASSERT_GE(s.readyMs, 0);
  ::PlugBusHost* bus = s.c->bus;
  std::atomic_ref<BusHookTable*>(bus->bound).store(&bus->table);
  PlugBus_SetHook(s.c, kHookMouse, reinterpret_cast<void*>(&MouseHook));
  struct Case {
    const char* what;
    // The first case uses 1 and 5 so that the two answers can be told apart: the export must
    // return 5, the later one.
    intptr_t before, after;
    int32_t answer;
    int32_t dragAfterDown;
  } cases[] = {
      {"a hook that takes the press keeps it from the map, hears it after and answers", 1, 5, 5, kDragNone},
      {"one that lets it pass: the map drags, and its answer after is the export's", 0, 0, 0, kDragMap},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    g_mouse.clear();
    g_mouseBefore = k.before;
    g_mouseAfter = k.after;
    // Press and release give the same answer, since the hook's results depend only on the phase
    // and not on the kind of event.
    EXPECT_EQ(NavCore_OnPointer(s.c, kPointerDown, 1, 400, 300), k.answer);
    // Has to be read between press and release, while the drag that the press began is still going
    // on.
    EXPECT_EQ(DragMode_Now(s.c), k.dragAfterDown);
    EXPECT_EQ(NavCore_OnPointer(s.c, kPointerUp, 1, 400, 300), k.answer);
    // Both cases expect the same list: the press before and after, then the release before and
    // after. Taking the event in phase 0 does not save the hook its second call.
    EXPECT_EQ(g_mouse, (std::vector<std::string>{"0 0", "1 0", "0 2", "1 2"}));
  }
  // While the click guard is set (the wait picture just shown) a press is
  // not taken at all.
  g_mouse.clear();
  NavCore_Store(s.c->state->clickGuard, 1);
  EXPECT_EQ(NavCore_OnPointer(s.c, kPointerDown, 1, 400, 300), 0);
  // The answer 0 would not be enough by itself, since the last case left both hook results at 0.
  // The empty log is what shows that the hook was not called.
  EXPECT_TRUE(g_mouse.empty());
  EXPECT_EQ(DragMode_Now(s.c), kDragNone);
  NavCore_Store(s.c->state->clickGuard, 0);
  std::atomic_ref<BusHookTable*>(bus->bound).store(nullptr);
}

}  // namespace
