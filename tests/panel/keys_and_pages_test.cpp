// Keys, focus, automatic presses, the map-cursor page, page commands and
// the state chain of the buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "kit/draw_surface.h"
#include "kit/list_ctl.h"
#include "panel/base/panel.h"
#include "panel/base/panel_cursor.h"
#include "panel/base/panel_main.h"
#include "panel/commands/dispatcher.h"
#include "panel/module/auto_press.h"
#include "panel/module/focus.h"
#include "panel/module/hit_test.h"
#include "panel/module/panel_input.h"
#include "panel/pages/page_change.h"
#include "panel/pages/page_table.h"
#include "tests/panel/panel_rig.h"
#include "tools/lib/skin_text.h"

namespace {

using paneltest::PanelRig;
using paneltest::Seen;
using tools::PageFile;

// A page of buttons placed by their descriptions.
void AddPage(PanelRig& rig, int32_t number, const std::vector<tools::PageFileButton>& buttons,
             const std::vector<RECT>& places, std::vector<tools::Field> keys = {}) {
  PageFile page;
  page.buttons = buttons;
  char name[32];
  std::snprintf(name, sizeof name, "RoavelOprt%02d.T", number);
  rig.skin.Add(name, tools::PageFileText(page));
  tools::PageDescription d;
  d.values = {16, 0, 600};
  for (const tools::Field& k : keys) d.values.push_back(k);
  for (const RECT& r : places) d.buttons.push_back({r.left, r.top, std::nullopt});
  std::snprintf(name, sizeof name, "RoavelBtn_%02d_U.R", number);
  rig.skin.Add(name, tools::PageDescriptionText(d));
}

kit::MsgRecord Key(UINT message, int32_t code) { return kit::MsgRecord{nullptr, message, static_cast<WPARAM>(code), 0}; }

TEST(PanelFocus, ArrowKeysMoveTheFocusByWhereButtonsLie) {
  PanelRig rig;
  //  0 1
  //  2 3      (button 4 is off to the far right, level with row 1)
  AddPage(rig, 5,
          {{"A", 1, 5, 0, 0, ""}, {"B", 1, 5, 1, 0, ""}, {"C", 1, 5, 2, 0, ""}, {"D", 1, 5, 3, 0, ""},
           {"E", 1, 5, 4, 0, ""}},
          {{0, 0}, {100, 0}, {0, 100}, {100, 100}, {600, 10}}, {38, 40, 13, 37, 39});
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  ASSERT_EQ(Oprt_LoadPageImages(5), 1);  // the places of the page description
  for (int j = 0; j < 5; ++j) {  // 60 x 60 buttons
    OprtButton* b = Panel_Button(5, j);
    b->rect.right = b->rect.left + 60;
    b->rect.bottom = b->rect.top + 60;
  }
  Oprt_GoToPage(5, 0);
  EXPECT_EQ(Oprt_FocusMove(kFocusRight), 1);
  EXPECT_EQ(rig.shared()->focusedButton, 1);
  EXPECT_EQ(Oprt_FocusMove(kFocusDown), 1);
  EXPECT_EQ(rig.shared()->focusedButton, 3);
  EXPECT_EQ(Oprt_FocusMove(kFocusLeft), 1);
  EXPECT_EQ(rig.shared()->focusedButton, 2);
  EXPECT_EQ(Oprt_FocusMove(kFocusLeft), 0);
  EXPECT_EQ(rig.shared()->focusedButton, 2);
  rig.shared()->focusedButton = 1;
  EXPECT_EQ(Oprt_FocusMove(kFocusRight), 1);
  EXPECT_EQ(rig.shared()->focusedButton, 4);
  // The page's keys: up and down move by place (left and right keys are set).
  rig.shared()->focusedButton = 0;
  const kit::MsgRecord down = Key(WM_KEYDOWN, 40);
  EXPECT_EQ(Oprt_PageKey(&down, Panel_Page(5)), 1);
  EXPECT_EQ(rig.shared()->focusedButton, 2);
}

TEST(PanelFocus, TheLastButtonNeverTakesTheFocus) {
  PanelRig rig;
  std::vector<tools::PageFileButton> buttons(48, tools::PageFileButton{"X", 1, 5, 0, 0, ""});
  std::vector<RECT> places(48, RECT{0, 0, 0, 0});
  AddPage(rig, 5, buttons, places);
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  Oprt_GoToPage(5, 46);
  EXPECT_EQ(rig.shared()->focusedButton, 46);
  EXPECT_EQ(Oprt_FocusNext(), 0);
  EXPECT_EQ(rig.shared()->focusedButton, 46);
  EXPECT_EQ(Oprt_FocusPrevious(), 1);
  EXPECT_EQ(rig.shared()->focusedButton, 45);
}

TEST(PanelKeys, HotKeysPressAndTheArrowKeyUpOnTheMapOpensPageOne) {
  PanelRig rig;
  AddPage(rig, 32, {{"Zoom In", 1, 32, 0, 0x21, ""}}, {{700, 100}});
  AddPage(rig, 1, {{"Home", 1, 1, 0, 0, ""}}, {{0, 0}});
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  Oprt_CheckPage();
  Seen().viewCalls.clear();
  const kit::MsgRecord pageUp = Key(WM_KEYDOWN, 0x21);
  rig.ops()->Oprt_OnKey(&pageUp);
  ASSERT_FALSE(Seen().viewCalls.empty());
  EXPECT_EQ(Seen().viewCalls.back().command, 104);
  const kit::MsgRecord left = Key(WM_KEYDOWN, 37);
  rig.ops()->Oprt_OnKey(&left);
  EXPECT_EQ(Seen().viewCalls.back().command, 6);
  EXPECT_EQ(Seen().viewCalls.back().a, 1);
  const kit::MsgRecord up = Key(WM_KEYUP, 37);
  rig.ops()->Oprt_OnKey(&up);
  EXPECT_EQ(Seen().viewCalls.back().a, 2);
  EXPECT_EQ(rig.shared()->currentPage, 1);
}

TEST(PanelAutoPress, APagePressesItsButtonAfterEachPeriodOfQuiet) {
  PanelRig rig;
  PageFile page;
  page.autoPeriod = 3;
  page.autoPage = 32;
  page.autoButton = 0;
  page.buttons.push_back({"Repeat_Navi_Snd", 1, 32, 0, 0, ""});
  rig.skin.Add("RoavelOprt32.T", tools::PageFileText(page));
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  Oprt_CheckPage();
  for (int i = 0; i < 4; ++i) Oprt_AutoPress();
  EXPECT_EQ(Seen().announcements, 1);  // counter 3 fires
  Oprt_ResetAutoPress();
  for (int i = 0; i < 3; ++i) Oprt_AutoPress();
  EXPECT_EQ(Seen().announcements, 1);
  Oprt_AutoPress();
  EXPECT_EQ(Seen().announcements, 2);
}

TEST(PanelTaps, ATapNearTheMapCursorOpensTheCursorPage) {
  struct Case {
    int32_t dx;
    int32_t page;
  } cases[] = {{-19, 34}, {-20, 5}, {19, 34}, {0, 34}};
  for (const Case& c : cases) {
    PanelRig rig;
    AddPage(rig, 5, {{"Stay", 1, 5, 0, 0, ""}}, {{700, 400}});
    AddPage(rig, 34, {{"Cursor", 1, kOprtBackFromCursor, 0, 0, ""}}, {{0, 0}});
    rig.WriteSkin();
    ASSERT_TRUE(rig.Load());
    Oprt_GoToPage(5, 0);
    rig.core()->display->cursorScreen = POINT{300, 200};
    rig.ops()->Oprt_OnTap(0, 300 + c.dx, 200);
    EXPECT_EQ(rig.shared()->currentPage, c.page) << c.dx;
    if (c.page == 34) {
      // Its button goes back to the page it was opened from.
      rig.ops()->Oprt_RunButton(34, 0, nullptr);
      EXPECT_EQ(rig.shared()->currentPage, 5);
    }
  }
}

// The shell is asked first: before a press runs its command (an answer
// above 0 keeps it from running, and the after-press call still follows),
// and for each live button a tap is tested on (1 presses the button
// wherever the tap lies, other answers above 0 only report it as hit);
// the taps here lie away from the button.
TEST(PanelTaps, TheShellsHooksTakePressesAndHitTestsFirst) {
  const struct {
    const char* what;
    intptr_t pressAnswer, hitAnswer;
    LONG x;
    int32_t taken, said;
    std::vector<int32_t> codes;
  } cases[] = {
      {"the shell presses the button", 0, 1, 400, 1, 1, {OPRTEV_HIT_TEST, OPRTEV_PRESS, OPRTEV_AFTER_PRESS}},
      {"the shell presses it and takes the press", 1, 1, 400, 1, 0,
       {OPRTEV_HIT_TEST, OPRTEV_PRESS, OPRTEV_AFTER_PRESS}},
      {"the shell reports a hit", 0, 2, 400, 1, 0, {OPRTEV_HIT_TEST}},
      {"no answer and no button there", 0, 0, 400, 0, 0, {OPRTEV_HIT_TEST}},
  };
  for (const auto& c : cases) {
    PanelRig rig;
    AddPage(rig, 5, {{"Repeat_Navi_Snd", 1, 5, 0, 0, ""}}, {{100, 100}});
    rig.WriteSkin();
    ASSERT_TRUE(rig.Load());
    Oprt_GoToPage(5, 0);
    rig.HookEvents();
    Seen().events.clear();
    Seen().eventAnswer[OPRTEV_PRESS] = c.pressAnswer;
    Seen().eventAnswer[OPRTEV_HIT_TEST] = c.hitAnswer;
    EXPECT_EQ(Oprt_TapButtons(c.x, 130), c.taken) << c.what;
    EXPECT_EQ(Seen().announcements, c.said) << c.what;
    std::vector<int32_t> codes;
    for (const auto& [code, a] : Seen().events)
      if (code == OPRTEV_HIT_TEST || code == OPRTEV_PRESS || code == OPRTEV_AFTER_PRESS) codes.push_back(code);
    // The hit test asks once a live button: the page's, then page 0's.
    if (!codes.empty() && codes.front() == OPRTEV_HIT_TEST)
      while (codes.size() > 1 && codes[1] == OPRTEV_HIT_TEST) codes.erase(codes.begin() + 1);
    EXPECT_EQ(codes, c.codes) << c.what;
  }
}

// A bar takes taps only where the paint draws it: the status bar by its
// rule, the second status bar always.
TEST(PanelTaps, TheStatusBarTakesTapsOnlyWhileItsRuleShowsIt) {
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  void* bits = nullptr;
  HBITMAP picture = kit::Gfx_CreateDib565(8, 8, &bits);
  ASSERT_NE(picture, nullptr);
  OprtBar bar{};
  std::strcpy(bar.command, "Repeat_Navi_Snd");
  bar.page = 0;
  bar.rect = RECT{0, 0, 100, 40};
  bar.bitmap = picture;
  RouteResult result{};
  const struct {
    const char* what;
    int32_t role;
    int32_t rule;
    bool route;
    int32_t taken;
  } cases[] = {{"rule 0: always", BAR_STATUS, 0, false, 1},
               {"rule 1 without a route", BAR_STATUS, 1, false, 0},
               {"rule 1 with a route near its maneuver", BAR_STATUS, 1, true, 1},
               {"rule 2: never", BAR_STATUS, 2, true, 0},
               {"the second status bar under rule 2", BAR_STATUS2, 2, false, 1}};
  PanelMain* main = Panel()->main;
  for (const auto& c : cases) {
    for (OprtBar*& role : main->barList) role = nullptr;
    main->barList[c.role] = &bar;
    rig.shared()->statBarRule = c.rule;
    RouteRecord* route = rig.core()->route;
    route->legCount = c.route ? 1 : 0;
    route->currentResult = c.route ? &result : nullptr;
    rig.core()->maneuvers[0].maneuverDistance = 100.0f;
    rig.core()->maneuvers[0].spokenDistances[0] = 500.0f;
    const int32_t before = Seen().announcements;
    const POINT at{50, 20};
    EXPECT_EQ(Oprt_BarAt(&at, nullptr), c.taken) << c.what;
    EXPECT_EQ(Seen().announcements - before, c.taken) << c.what;
  }
  for (OprtBar*& role : main->barList) role = nullptr;
  DeleteObject(picture);
}

TEST(PanelPages, EnterAndLeaveCommandsRunButSlotCodesSkipThem) {
  PanelRig rig;
  AddPage(rig, 5, {{"OnLeavePageKey Move Map", 1, 5, 0, 0, ""}, {"Stay", 1, 5, 0, 0, ""}}, {{0, 0}, {0, 0}});
  AddPage(rig, 6, {{"OnEnterPageKey Move Mouse", 1, 6, 0, 0, ""}, {"Go", 1, 6, 0, 0, ""}}, {{0, 0}, {0, 0}});
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  Oprt_GoToPage(5, 0);
  rig.shared()->keyMode = 0;
  Oprt_GoToPage(6, 0);
  EXPECT_EQ(rig.shared()->keyMode, 1);  // leave ran (2), then enter (1)
  rig.shared()->keyMode = 0;
  rig.shared()->variablePages[3] = 5;
  Oprt_GoToPage(kOprtVariableSlotCode + 3, 0);
  EXPECT_EQ(rig.shared()->currentPage, 5);
  EXPECT_EQ(rig.shared()->keyMode, 0);
}

TEST(PanelPages, DefRemoveButtonsDisableAtLoadAndStateButtonsFollowTheRoute) {
  PanelRig rig;
  AddPage(rig, 7,
          {{"DefRemoveBtn-1-2", 1, 7, 0, 0, ""}, {"A", 1, 7, 1, 0, ""}, {"B", 1, 7, 2, 0, ""},
           {"StateBtn_1", 1, 9, 0, 0, ""}, {"Key Move Map", 1, 7, 0, 0, ""}},
          {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  EXPECT_EQ(Panel_Button(7, 1)->enabled, -1);
  EXPECT_EQ(Panel_Button(7, 2)->enabled, -1);
  OprtButton* state = Panel_Button(7, 3);
  Oprt_RefreshState(state->command, state, 3);
  EXPECT_EQ(state->type, -1);
  RouteResult result{};
  rig.core()->route->legCount = 1;
  rig.core()->route->currentResult = &result;
  Oprt_RefreshState(state->command, state, 3);
  EXPECT_EQ(state->type, 1);
  OprtButton* keys = Panel_Button(7, 4);
  rig.shared()->keyMode = 2;
  Oprt_RefreshState(keys->command, keys, 4);
  EXPECT_STREQ(keys->command, "Key Move Mouse");
  EXPECT_EQ(keys->checked, 1);
}

}  // namespace

namespace {

// The shell's navigation events arrive on the core's threads: a page change
// asked for there waits for the window thread's next timer tick or paint.
TEST(PanelPages, PageChangesFromAnotherThreadAreAppliedOnTheWindowThread) {
  PanelRig rig;
  AddPage(rig, 5, {{"Stay", 1, 5, 0, 0, ""}}, {{0, 0}});
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  Oprt_CheckPage();
  int32_t returned = 0;
  std::thread navigation([&] { returned = rig.ops()->Oprt_GoToPage(5, 0); });
  navigation.join();
  EXPECT_EQ(returned, 5);
  EXPECT_EQ(rig.shared()->currentPage, -1);
  rig.ops()->Oprt_OnTimer();
  EXPECT_EQ(rig.shared()->currentPage, 5);
  rig.ops()->Oprt_OnTimer();  // applied once
  EXPECT_EQ(rig.shared()->currentPage, 5);
}

// The shell's first run initialises the panel on its worker thread: the
// thread of the map window still changes pages at once, and only the other
// threads' changes wait for its next tick.
TEST(PanelPages, TheMapWindowsThreadChangesPagesWhereverThePanelWasInitialised) {
  PanelRig rig;
  AddPage(rig, 5, {{"Stay", 1, 5, 0, 0, ""}}, {{0, 0}});
  AddPage(rig, 6, {{"Stay", 1, 6, 0, 0, ""}}, {{0, 0}});
  rig.WriteSkin();
  WNDCLASSW c{};
  c.lpfnWndProc = DefWindowProcW;
  c.lpszClassName = u"PanelTestMap";
  ASSERT_NE(RegisterClassW(&c), 0);
  HWND map = CreateWindowExW(0, u"PanelTestMap", u"", WS_POPUP, 0, 0, 800, 480, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(map, nullptr);
  rig.core()->view->mapWindow = map;
  // Loaded on another thread too: the map window's thread decides.
  std::thread loader([&] {
    rig.Load(false);
    rig.ops()->Oprt_Init();
  });
  loader.join();
  ASSERT_NE(rig.ops(), nullptr);
  Oprt_CheckPage();
  rig.ops()->Oprt_GoToPage(5, 0);
  EXPECT_EQ(rig.shared()->currentPage, 5);
  std::thread navigation([&] { rig.ops()->Oprt_GoToPage(6, 0); });
  navigation.join();
  EXPECT_EQ(rig.shared()->currentPage, 5);
  rig.ops()->Oprt_OnTimer();
  EXPECT_EQ(rig.shared()->currentPage, 6);
  rig.core()->view->mapWindow = nullptr;
  rig.Unload();
  DestroyWindow(map);
  UnregisterClassW(u"PanelTestMap", nullptr);
}

}  // namespace
