// The panel's command families as a table of command text to effect: the
// core calls made, the user-copy line written, the button renamed or
// checked; then the route records, the settings values that name files or
// folders, and the simulated drive started and stopped from the panel.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "panel/base/panel.h"
#include "panel/commands/command_families.h"
#include "panel/commands/dispatcher.h"
#include "panel/module/press.h"
#include "panel/pages/page_change.h"
#include "panel/view/map_mode.h"
#include "tests/panel/panel_rig.h"
#include "tools/lib/skin_text.h"

namespace {

using paneltest::PanelRig;

// The log is global because the fakes are plain functions put into the core's tables and have no
// object to keep state in. Entries stay in call order, so a test can check both what was called
// and in which sequence. Rig empties it, and tests empty it again before the step they measure.
std::vector<std::string> g_calls;

void Call(const std::string& text) { g_calls.push_back(text); }

// The coordinates are dropped: the tests check that a start was set and when, not where. The 1
// that this and the other route fakes return is their fixed answer.
int32_t FakeSetStart(MapView*, float, float) {
  Call("start");
  return 1;
}
int32_t FakeSetWaypoint(MapView*, float, float) {
  Call("waypoint");
  return 1;
}
int32_t FakeClearRoute(MapView*) {
  Call("clear");
  return 1;
}
int32_t FakeFitRoute(MapView*) {
  Call("fit");
  return 1;
}
int32_t FakeReplanAll(MapView*) {
  Call("replan");
  return 1;
}
// The argument becomes part of the entry, so starting ("simulate 1") and stopping ("simulate 0")
// can be told apart in the log.
int32_t FakeSimulate(MapView*, int32_t on) {
  Call("simulate " + std::to_string(on));
  return 1;
}
int32_t FakeTrackRecord(NavContext*, int32_t on) {
  Call("track " + std::to_string(on));
  return 1;
}
int32_t FakeSetCodePage(int32_t codePage, int32_t region) {
  Call("codepage " + std::to_string(codePage) + " " + std::to_string(region));
  return 1;
}
// Key and line are joined with a bar, so a single entry proves both: key "CodePage" with line
// "CodePage,1250,420001,,,," is logged as "host CodePage|CodePage,1250,420001,,,,".
int32_t FakeWriteHost(const char* key, const char* line) {
  Call(std::string("host ") + key + "|" + line);
  return 1;
}
// Writes a folder name with its trailing backslash into the caller's buffer, which needs room for
// five bytes at most ("eng\" and the terminator). Region 420001 gives "cz\", and any other region
// gives "eng\".
int32_t FakeLanguageFolder(int32_t, int32_t region, char* out) {
  std::strcpy(out, region == 420001 ? "cz\\" : "eng\\");
  return 1;
}
// Answers a service code with the address of a function, passed back as an integer. Only 32853 is
// known here; any other code gets 0, so no other service is on offer to the panel in these tests.
intptr_t FakeService(int32_t code, intptr_t) {
  return code == 32853 ? reinterpret_cast<intptr_t>(&FakeLanguageFolder) : 0;
}

// Reads the file anew at each call, so the text is what the panel has written up to that moment.
std::string UserCopy(const PanelRig& rig) { return test::ReadHostFile(rig.Host("User/Skin/RoavelOprt_Cfg.Cfg")); }

// A loaded panel over the rig's records, with the route and simulation
// slots recording their calls.
struct Rig {
  PanelRig rig;
  // The order matters. The skin callback must add its members before WriteSkin puts the package on
  // disk, and the core slots are filled before Load so that the panel loads with the fakes already
  // in place. A null callback leaves the rig's own skin content.
  explicit Rig(const std::function<void(PanelRig&)>& skin = nullptr) {
    g_calls.clear();
    if (skin) skin(rig);
    rig.WriteSkin();
    BaseApiTable* api = rig.api();
    api->Api_SetStart = FakeSetStart;
    api->Api_SetWaypoint = FakeSetWaypoint;
    api->Api_ClearRoute = FakeClearRoute;
    api->Api_FitRoute = FakeFitRoute;
    api->Api_ReplanAll = FakeReplanAll;
    api->Api_Simulate = FakeSimulate;
    api->Track_Record = FakeTrackRecord;
    rig.Load();
    // These three slots are filled only once Load has returned, so nothing the panel does while
    // loading reaches their fakes.
    rig.shared()->setCodePage = FakeSetCodePage;
    rig.shared()->writeHostCfgKey = FakeWriteHost;
    rig.shared()->serviceQuery = FakeService;
    // Loading may itself go through the fakes; emptying the log here means a test sees only calls
    // made after construction.
    g_calls.clear();
  }
  NavViewState* view() { return rig.core()->view; }
};

// One row of the effect table. A null function or an empty string means that the row does not
// check or prepare that part, so a row states only what it is about.
struct EffectCase {
  const char* name;
  std::function<void(Rig&)> before;
  const char* command;
  const char* call;   // a call the core got, or ""
  const char* line;   // a line of the user copy afterwards, or ""
  std::function<bool(Rig&)> after;
};

// Compares whole entries, so arguments count: "track 1" is not found when only "track 0" was
// logged.
bool Has(const std::vector<std::string>& v, const std::string& s) {
  for (const std::string& x : v)
    if (x == s) return true;
  return false;
}

// Runs each command through the dispatcher with no button, so the effects come from the text
// alone.
TEST(PanelFamilies, CommandTextToItsEffect) {
  // Slot and stop numbers are single characters counted from '0', which carries them past 9: 'G'
  // is 71 - 48 = 23, hence Vari_Page_23, and ':' is 58 - 48 = 10, hence stop 10. In the style
  // number the last digit is day or night and the thousands are the layer type, so LayerType_3
  // turns 1001 into 3001. A variable slot command names two pages: with "3_5_9", slot 3 goes from
  // 9 to 5 and from 5 to 9.
  const EffectCase cases[] = {
      {"heading up switches to north up", [](Rig& r) { r.view()->headingUp = 1; }, "Keep Straight", "",
       "MapRotate,0,,,", [](Rig& r) { return r.view()->headingUp == 0; }},
      {"north up switches to heading up", nullptr, "Keep North_A", "", "MapRotate,1,,,",
       [](Rig& r) { return r.view()->headingUp == 1; }},
      {"the 2D button goes to 3D", nullptr, "2D Map", "", "Show3D,1,,,",
       [](Rig& r) { return r.view()->perspectiveValue == 1 && r.view()->headingUp == 1; }},
      {"the 3D button goes to 2D", [](Rig& r) { Oprt_Set3D(1); }, "3D Map", "", "Show3D,0,,,",
       [](Rig& r) { return r.view()->perspectiveValue == 0; }},
      {"DayNight toggles to night", nullptr, "DayNight", "", "DayNight,1,,,",
       [](Rig& r) { return r.view()->styleNumber % 10 == 1; }},
      {"Day2 always gives day", [](Rig& r) { r.view()->styleNumber = 1; }, "Day2", "", "DayNight,0,,,",
       [](Rig& r) { return r.view()->styleNumber % 10 == 0; }},
      {"the day button gives night", nullptr, "Day", "", "DayNight,1,,,",
       [](Rig& r) { return r.view()->styleNumber % 10 == 1; }},
      {"the night button gives day", [](Rig& r) { r.view()->styleNumber = 1; }, "Night", "", "DayNight,0,,,",
       [](Rig& r) { return r.view()->styleNumber % 10 == 0; }},
      {"a layer type keeps the day digit", [](Rig& r) { r.view()->styleNumber = 1001; }, "LayerType_3", "",
       "LayerType,3,,,", [](Rig& r) { return r.view()->styleNumber == 3001; }},
      {"automatic zoom turns its wait ticks positive",
       [](Rig& r) { r.rig.core()->settings->autoZoomWait = -20; }, "Auto Zoom", "", "AutoZoom_Wait_Times,20,,,",
       [](Rig& r) { return r.rig.core()->settings->autoZoom == 1; }},
      {"no automatic night is saved as -1.0", nullptr, "NightTimeStart_N", "", "NightTimeStart,-1.0,,,",
       nullptr},
      {"Zoom_32 gives one metre a pixel", nullptr, "Zoom_32", "", "",
       [](Rig& r) { return r.view()->visibleWidthUnits == 800.0f; }},
      {"metric whatever the units", [](Rig& r) { r.view()->unitMode = 1; }, "Metrology_System_MTR", "",
       "Metrology_System,0,,,", [](Rig& r) { return r.view()->unitMode == 0; }},
      {"the button sound goes silent", nullptr, "OprtBtnSnd", "", "OprtBtnSnd,-1,,,",
       [](Rig& r) { return r.rig.shared()->buttonSound == -1; }},
      {"a start page slot", nullptr, "Start_Page_Cfg_2_7", "", "Start_Page_2,7,0,,",
       [](Rig& r) { return r.rig.shared()->startPages[2] == 7; }},
      {"a variable page slot toggles away from the second page",
       [](Rig& r) { r.rig.shared()->variablePages[3] = 9; }, "Vari_Page_Cfg_3_5_9", "", "Vari_Page_3,5,0,",
       [](Rig& r) { return r.rig.shared()->variablePages[3] == 5; }},
      {"and back to it", [](Rig& r) { r.rig.shared()->variablePages[3] = 5; }, "Vari_Page_Cfg_3_5_9", "",
       "Vari_Page_3,9,0,", [](Rig& r) { return r.rig.shared()->variablePages[3] == 9; }},
      {"slot G is the 24th", nullptr, "Vari_Page_Cfg_G_4", "", "Vari_Page_23,4,0,",
       [](Rig& r) { return r.rig.shared()->variablePages[23] == 4; }},
      {"the route line type", nullptr, "RouteLineType_2", "", "RouteLineType,2,,,",
       [](Rig& r) { return r.rig.shared()->routeLineType == 2; }},
      {"a speed warning toggles", [](Rig& r) { r.rig.shared()->onOverSpeed = 1; }, "OnOverSpeed", "",
       "OnOverSpeed,0,,,", nullptr},
      {"mute", nullptr, "Mute", "", "CloseSnd,1,,,,,",
       [](Rig& r) { return r.rig.core()->settings->soundOff == 1; }},
      {"the whole route is shown", nullptr, "Route Map", "fit", "", nullptr},
      {"Route Map with a tail does not fit", nullptr, "Route Map_Stay", "", "",
       [](Rig&) { return !Has(g_calls, "fit"); }},
      {"reroute needs legs", [](Rig& r) { r.rig.core()->route->legCount = 1; }, "Reroute", "replan", "", nullptr},
      {"track recording starts", nullptr, "Start Trace", "track 1", "", nullptr},
      {"QMidP_: picks stop 10", nullptr, "QMidP_:", "", "",
       [](Rig& r) { return r.rig.shared()->pageTable->tail.query.selector == 10; }},
      {"QStartP picks the start", nullptr, "QStartP", "", "",
       [](Rig& r) { return r.rig.shared()->pageTable->tail.query.selector == -1; }},
      {"Czech with the copy prefix", nullptr, "C_Czech", "codepage 1250 420001", "",
       [](Rig&) { return Has(g_calls, "host CodePage|CodePage,1250,420001,,,,"); }},
  };
  for (const EffectCase& k : cases) {
    // A new panel for each row: settings, view and user copy start afresh, so the rows do not
    // depend on their order.
    Rig r;
    if (k.before) k.before(r);
    // The preparation may call the panel itself, as the Oprt_Set3D row does; its calls must not be
    // taken for the command's.
    g_calls.clear();
    EXPECT_GE(Oprt_Dispatch(k.command, nullptr), 1) << k.name;
    if (k.call[0]) { EXPECT_TRUE(Has(g_calls, k.call)) << k.name; }
    // The line end is part of the search, so the line must stop where the row says:
    // "MapRotate,0,,," with a further comma after it would not match.
    if (k.line[0]) { EXPECT_NE(UserCopy(r.rig).find(std::string(k.line) + "\r\n"), std::string::npos)
        << k.name << "\n" << UserCopy(r.rig);
    }
    if (k.after) { EXPECT_TRUE(k.after(r)) << k.name; }
  }
  // The language in use already: not taken, nothing changes.
  Rig r;
  // Code page and variant are set to the very pair that "C_Czech" asks for in the table above,
  // 1250 and 420001. The language family is then called directly, and its 0 means that it did not
  // take the command.
  r.rig.core()->draw->codePage = 1250;
  r.rig.core()->draw->codePageVariant = 420001;
  EXPECT_EQ(Oprt_LanguageRun("Czech", nullptr), 0);
  EXPECT_TRUE(g_calls.empty());
}

constexpr char kRouteListGbk[] = "\xC2\xB7\xCF\xDF\xD0\xC5\xCF\xA2";  // the list's Chinese name

// A planned route (one leg of five points), with or without a simulated
// drive over it.
std::function<void(Rig&)> RoutedCase(int32_t simulating) {
  // The flag is captured by value because the returned function runs long after RoutedCase has
  // ended; a reference to the parameter would dangle.
  return [simulating](Rig& r) {
    r.rig.core()->settings->simulation = simulating;
    r.rig.core()->route->legCount = 1;
    r.rig.core()->route->legs[0].pointCount = 5;
  };
}

// One row of the button state table. A row whose button keeps its text repeats the command in the
// renamed field, so the text is checked in every row.
struct StateCase {
  const char* name;
  std::function<void(Rig&)> before;
  const char* command;
  const char* renamed;  // the command text afterwards
  // In the rows below, -1 marks a button that is unavailable and 1 one that can be pressed.
  int32_t type;
  int32_t checked;
};

// Refreshes a single button outside any page, so the result depends only on the panel's state and
// the command text.
TEST(PanelFamilies, ButtonsShowTheStateTheyAreIn) {
  const StateCase cases[] = {
      {"north up renames Keep Straight", nullptr, "Keep Straight", "Keep North", 1, 0},
      {"heading up keeps it checked", [](Rig& r) { r.view()->headingUp = 1; }, "Keep Straight", "Keep Straight",
       1, 1},
      {"3D turns with the car", [](Rig& r) { Oprt_Set3D(1); }, "Keep North", "Keep Straight", 1, 1},
      {"2D Map in 2D is not this family's", nullptr, "2D Map", "2D Map", 1, 0},
      {"2D Map in 3D shows 3D", [](Rig& r) { Oprt_Set3D(1); }, "2D Map", "3D Map", 1, 1},
      {"night renames Day", [](Rig& r) { r.view()->styleNumber = 1; }, "Day", "Night", 1, 1},
      {"no route: simulation unavailable", nullptr, "Simulation", "Simulation", -1, 0},
      {"a simulation renames it", [](Rig& r) {
         r.rig.core()->settings->simulation = 1;
         r.rig.core()->route->legCount = 1;
         r.rig.core()->route->legs[0].pointCount = 5;
       }, "Simulation", "Stop Simulation", 1, 0},
      {"not simulating renames Stop Simulation", nullptr, "Stop Simulation", "Simulation", -1, 0},
      {"a planned route can be listed", RoutedCase(0), "Route List", "Route List", 1, 0},
      {"but not during a simulated drive", RoutedCase(1), "Route List", "Route List", -1, 0},
      {"nor by its Chinese name", RoutedCase(1), kRouteListGbk, kRouteListGbk, -1, 0},
      {"nor deleted then", RoutedCase(1), "Del Route", "Del Route", -1, 0},
      {"no route, no list", nullptr, "Route List", "Route List", -1, 0},
      {"stop trace while not recording", nullptr, "Stop Trace_A", "Start Trace_A", 1, 0},
      {"a start page slot that is set", [](Rig& r) { r.rig.shared()->startPages[1] = 4; }, "START_Page_Cfg_1_4",
       "START_Page_Cfg_1_4", -1, 0},
      {"imperial units", [](Rig& r) { r.view()->unitMode = 1; }, "Metrology_System_BRT", "Metrology_System_BRT", 1,
       1},
      {"muted shows Mute", [](Rig& r) { r.rig.core()->settings->soundOff = 1; }, "Speak", "Mute", 1, 1},
  };
  for (const StateCase& k : cases) {
    Rig r;
    if (k.before) k.before(r);
    // Zeroed, so the checked mark starts at 0 and a 1 afterwards was set by the refresh.
    OprtButton button{};
    std::strcpy(button.command, k.command);
    // Starts as a live button: an expected -1 therefore has to be written by the refresh, while an
    // expected 1 may simply have been left alone.
    button.type = 1;
    // The text passed in is the button's own buffer, the same one the refresh rewrites when it
    // renames the button. "Keep Straight" may thus already read "Keep North" on return.
    Oprt_RefreshState(button.command, &button, 0);
    EXPECT_STREQ(button.command, k.renamed) << k.name;
    EXPECT_EQ(button.type, k.type) << k.name;
    EXPECT_EQ(button.checked, k.checked) << k.name;
  }
}

// One panel is carried through the whole sequence: destination set, route cleared, destination
// refused, records planned again. Each step relies on the records the step before left behind, so
// the blocks cannot be reordered.
TEST(PanelFamilies, RouteRecordsAfterADestinationAndAClearedRoute) {
  Rig r;
  DisplayBlock* d = r.rig.core()->display;
  // "Destination" takes its place from the cursor and its name from the selection text. The line
  // break in the name is deliberate: the record keeps it, but in the saved line it would split the
  // value in two, so there it becomes "PlacaMajor".
  d->cursorLon = 1.52f;
  d->cursorLat = 42.51f;
  std::strcpy(reinterpret_cast<char*>(d->selection), "Placa\r\nMajor");
  OprtPageTail& tail = r.rig.shared()->pageTable->tail;
  EXPECT_EQ(Oprt_Dispatch("Destination", nullptr), 1);
  EXPECT_STREQ(tail.routePoints[1].name, "Placa\r\nMajor");
  EXPECT_FLOAT_EQ(tail.routePoints[1].lon, 1.52f);
  EXPECT_EQ(tail.routePoints[1].mapIndex, 0);
  EXPECT_STREQ(tail.routePoints[0].name, "GPS") << "the start follows the route's start";
  // The saved name is one clean value of its line.
  EXPECT_NE(UserCopy(r.rig).find("DSTNAME,PlacaMajor,,,,,\r\n"), std::string::npos) << UserCopy(r.rig);
  // A stop is filled in by hand so that the clearing below has more than the destination to empty.
  std::strcpy(tail.routePoints[4].name, "Stop 3");
  tail.routePoints[4].mapIndex = 0;
  EXPECT_EQ(Oprt_Dispatch("Cancel Route", nullptr), 1);
  EXPECT_TRUE(Has(g_calls, "clear"));
  // Starts at 1 because record 0 is the start, which survives a cancelled route. An emptied record
  // has map index -1 and an empty name.
  for (int32_t i = 1; i < kOprtRoutePoints; ++i) {
    EXPECT_EQ(tail.routePoints[i].mapIndex, -1) << i;
    EXPECT_STREQ(tail.routePoints[i].name, "") << i;
  }
  EXPECT_STREQ(tail.routePoints[0].name, "GPS");
  // A refused destination keeps the records and still saves the name.
  paneltest::Seen().destinationAnswer = 0;
  std::strcpy(reinterpret_cast<char*>(d->selection), "Elsewhere");
  // The command still counts as handled when the core refuses the destination, so the return value
  // does not tell whether a destination was set.
  EXPECT_EQ(Oprt_Dispatch("Destination", nullptr), 1);
  // Still empty from the cancelled route above: a refusal must not put the new name into the
  // record.
  EXPECT_STREQ(tail.routePoints[1].name, "");
  EXPECT_NE(UserCopy(r.rig).find("DSTNAME,Elsewhere,,,,,\r\n"), std::string::npos);
  // Stops are refused across maps; re-planning from the records sets them.
  std::strcpy(tail.routePoints[3].name, "Stop 2");
  tail.query.selector = 0;
  g_calls.clear();
  // With no request pending this does nothing, even though a stop is waiting in the records.
  Oprt_ReplanFromRecords(true);
  EXPECT_TRUE(g_calls.empty()) << "not requested";
  tail.replanRequest = 2;
  Oprt_ReplanFromRecords(true);
  // The log was still empty after the first call, so the list is the second call's work alone: the
  // old route is cleared before the start and the one named stop are set. Rig installs no
  // recording fake for the destination, so a call to that slot would not appear here.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"clear", "start", "waypoint"}));
  // "QMidP_0" and "QMidP_;" are not stop numbers.
  EXPECT_EQ(Oprt_QueryRun("QMidP_0", nullptr), 0);
  EXPECT_EQ(Oprt_QueryRun("QMidP_;", nullptr), 0);
}

// The wait picture's bar carries "Cancel_Cal_Route": the shell runs it by
// name when the bar is tapped, and the route family gives the route up as
// "Cancel Route" does, the stops and destination records with it.
TEST(PanelFamilies, TheWaitBarsCommandGivesUpTheRouteBeingCalculated) {
  Rig r;
  OprtPageTail& tail = r.rig.shared()->pageTable->tail;
  std::strcpy(tail.routePoints[1].name, "Destination");
  tail.routePoints[1].mapIndex = 0;
  std::strcpy(tail.routePoints[2].name, "Stop 1");
  tail.routePoints[2].mapIndex = 0;
  std::strcpy(tail.routePoints[0].name, "GPS");
  // Page and button are both -1, so there is no button on a page behind the press and the command
  // is found by its text.
  EXPECT_EQ(Oprt_RunButton(-1, -1, "Cancel_Cal_Route"), 1) << "handled by name";
  EXPECT_TRUE(Has(g_calls, "clear")) << "the core's route cleared";
  for (int32_t i = 1; i < kOprtRoutePoints; ++i) {
    EXPECT_EQ(tail.routePoints[i].mapIndex, -1) << i;
    EXPECT_STREQ(tail.routePoints[i].name, "") << i;
  }
  EXPECT_STREQ(tail.routePoints[0].name, "GPS") << "the start stays";
  // On a page, the button is live while there is a route to give up.
  const struct {
    const char* name;
    int32_t legs;
    int32_t type;
  } cases[] = {{"no route, nothing to cancel", 0, -1}, {"a route can be cancelled", 1, 1}};
  for (const auto& k : cases) {
    r.rig.core()->route->legCount = k.legs;
    // Unlike the state table, the type starts at 0 here, so both expected values, -1 and 1, have
    // to be written by the refresh.
    OprtButton button{};
    std::strcpy(button.command, "Cancel_Cal_Route");
    Oprt_RefreshState(button.command, &button, 0);
    EXPECT_EQ(button.type, k.type) << k.name;
    EXPECT_STREQ(button.command, "Cancel_Cal_Route") << k.name;
  }
}

TEST(PanelFamilies, SettingsNamesThatBecomePathsAreOneBoundedName) {
  Rig r;
  std::filesystem::create_directories(r.rig.Host("User/Skin"));
  // Gives the panel a user copy to carry along; the skin and language changes below are checked by
  // finding this file in the new folder.
  test::WriteHostFile(r.rig.Host("User/Skin/RoavelOprt_Cfg.Cfg"), "// Roavel \r\nT_diff,8,,,\r\n");
  // Each name breaks the rule in its own way: a parent folder, a path behind the copy prefix, a
  // slash, no name at all, and a colon as in a drive letter.
  const char* refused[] = {"Oprt_Ext_Name_Cfg_..", "C_Oprt_Ext_Name_Cfg_..\\Skin", "Oprt_Ext_Name_Cfg_a/b",
                           "Oprt_Ext_Name_Cfg_", "Oprt_Ext_Name_Cfg_C:x"};
  for (const char* name : refused) {
    g_calls.clear();
    // A refused name still returns 1: the family has taken the command, and only the empty log
    // shows that nothing was done with it.
    EXPECT_EQ(Oprt_Dispatch(name, nullptr), 1) << name;
    EXPECT_TRUE(g_calls.empty()) << name << ": no skin change";
  }
  // A copy is needed: the setting is changed in place, so comparing it through a kept pointer
  // would compare it with itself.
  char voice[128];
  std::strcpy(voice, r.rig.core()->settings->voiceFolder);
  for (const char* name : {"Announcer_..", "Announcer_a\\b", "Announcer_../../x"}) {
    EXPECT_EQ(Oprt_Dispatch(name, nullptr), 1) << name;
    EXPECT_STREQ(r.rig.core()->settings->voiceFolder, voice) << name;
  }
  // A plain skin folder name: the user copy goes along and the skin reloads.
  std::filesystem::create_directories(r.rig.Host("User/Night"));
  g_calls.clear();
  // The "C_" prefix is what asks for the user copy to be taken along; the rest of the command is
  // the same skin change as without it.
  EXPECT_EQ(Oprt_Dispatch("C_Oprt_Ext_Name_Cfg_Night", nullptr), 1);
  EXPECT_TRUE(std::filesystem::exists(r.rig.Host("User/Night/RoavelOprt_Cfg.Cfg")));
  EXPECT_TRUE(Has(g_calls, "codepage 0 0")) << "the code page in use, so the skin reloads";
  // "C_Czech" takes the user copy into the language folder the shell names.
  std::filesystem::create_directories(r.rig.Host("User/cz"));
  // The target folder comes from the fake service: region 420001 is answered with "cz\", which is
  // why the copy is looked for under User/cz.
  EXPECT_EQ(Oprt_Dispatch("C_Czech", nullptr), 1);
  EXPECT_TRUE(std::filesystem::exists(r.rig.Host("User/cz/RoavelOprt_Cfg.Cfg")));
  // An announcer with a plain name sets its voice folder.
  EXPECT_EQ(Oprt_Dispatch("Announcer_Anna", nullptr), 1);
  // Only the end of the path is looked for, with its backslash, since the setting must name a
  // folder that file names can be added to.
  EXPECT_NE(std::string(r.rig.core()->settings->voiceFolder).find("Anna\\"), std::string::npos);
}

// The log is never emptied during this test, so later checks also see the calls of earlier steps.
TEST(PanelFamilies, TheSimulatedDriveStartsAndStopsFromThePanel) {
  Rig r([](PanelRig& rig) {
    tools::PageFile five;
    five.buttons.push_back({"Simulation", 1, 1, 0, 0, ""});
    rig.skin.Add("RoavelOprt05.T", tools::PageFileText(five));
  });
  RouteRecord* route = r.rig.core()->route;
  // A leg with points is needed first: without a route the Simulation button is unavailable, as
  // the state table shows.
  route->legCount = 1;
  route->legs[0].pointCount = 10;
  // The page shown when the drive starts is remembered and returned to after the stop, so the test
  // has to be on a known page other than the first.
  Oprt_GoToPage(5, 0);
  EXPECT_EQ(Oprt_Dispatch("Simulation", nullptr), 1);
  EXPECT_TRUE(Has(g_calls, "simulate 1"));
  EXPECT_EQ(r.rig.shared()->pageBeforeSimulation, 5);
  r.rig.core()->settings->simulation = 1;  // the navigator runs it
  // While it runs the panel answers: the speed steps, then the stop.
  r.rig.core()->settings->simSpeedStep = 64;
  // 64 is the top of the range: increasing from there changes nothing, and a direct 70 is ignored
  // instead of being cut to 64. Both are still handled and return 1; 12 lies within the range and
  // is taken.
  EXPECT_EQ(Oprt_Dispatch("MoniSpeed_Increase", nullptr), 1);
  EXPECT_EQ(r.rig.core()->settings->simSpeedStep, 64);
  EXPECT_EQ(Oprt_Dispatch("MoniSpeed_70", nullptr), 1);
  EXPECT_EQ(r.rig.core()->settings->simSpeedStep, 64);
  EXPECT_EQ(Oprt_Dispatch("MoniSpeed_12", nullptr), 1);
  EXPECT_EQ(r.rig.core()->settings->simSpeedStep, 12);
  EXPECT_EQ(Oprt_Dispatch("Simulation", nullptr), 1);  // not started twice: the page toggles
  // Skips the first entry, which is the start made above, and looks for a second one. This holds
  // only while that start is the first call logged, so an extra recorded call before it would make
  // the check fail.
  EXPECT_FALSE(Has(std::vector<std::string>(g_calls.begin() + 1, g_calls.end()), "simulate 1"));
  EXPECT_EQ(Oprt_Dispatch("Stop Simulation", nullptr), 1);
  EXPECT_TRUE(Has(g_calls, "simulate 0"));
  EXPECT_EQ(r.rig.shared()->currentPage, 5) << "back to the page shown before";
}

// The word in the command decides the direction: "Adjust GPS" sets the snap to 0 and "Real GPS"
// sets it to 1. The button then takes the other word, so pressing it again undoes the first press.
TEST(PanelFamilies, AdjustAndRealGpsSwitchTheCarBetweenTheRouteAndTheFixAndTradeNames) {
  Rig r([](PanelRig& rig) {
    tools::PageFile five;
    five.buttons.push_back({"Adjust GPS^x", 1, 5, 0, 0, ""});
    five.buttons.push_back({"\xBE\xC0\xD5\xFD\xCE\xF3\xB2\xEE", 1, 5, 1, 0, ""});  // 纠正误差
    rig.skin.Add("RoavelOprt05.T", tools::PageFileText(five));
  });
  RouteRecord* route = r.rig.core()->route;
  route->snapToRoute = 1;
  // Pointers to the panel's own buttons, numbered in the order they were added to page 5. A press
  // rewrites the command in place, so passing the button's command again sends the new word.
  OprtButton* english = Panel_Button(5, 0);
  OprtButton* gbk = Panel_Button(5, 1);
  EXPECT_EQ(Oprt_Dispatch(english->command, english), 1);
  EXPECT_EQ(route->snapToRoute, 0) << "the car shows where the GPS puts it";
  EXPECT_STREQ(english->command, "Real GPS^x") << "the rest of the command stays";
  EXPECT_EQ(Oprt_Dispatch(english->command, english), 1);
  EXPECT_EQ(route->snapToRoute, 1);
  EXPECT_STREQ(english->command, "Adjust GPS^x");
  // The snap is back at 1 after two presses of the first button, so this press must turn it off
  // again, this time by the other spelling.
  EXPECT_EQ(Oprt_Dispatch(gbk->command, gbk), 1);
  EXPECT_EQ(route->snapToRoute, 0);
  EXPECT_STREQ(gbk->command, "\xCA\xB5\xBC\xCA\xCE\xF3\xB2\xEE");  // 实际误差
  // By name, without a button: only the word.
  EXPECT_EQ(Oprt_Dispatch("Real GPS", nullptr), 1);
  EXPECT_EQ(route->snapToRoute, 1);
}

}  // namespace
