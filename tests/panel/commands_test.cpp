// The command language and the dispatcher: splitting command texts, enable
// lists, jump lists, the fixed commands and a held simulation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "common/rect_fields.h"
#include "panel/base/command_split.h"
#include "panel/base/panel.h"
#include "panel/commands/command_lists.h"
#include "panel/commands/dispatcher.h"
#include "panel/indicators/bar_set.h"
#include "panel/module/panel_init.h"
#include "panel/module/press.h"
#include "panel/pages/enable_list.h"
#include "panel/pages/page_change.h"
#include "tests/panel/panel_rig.h"
#include "tools/lib/skin_text.h"

namespace {

using paneltest::PanelRig;
using paneltest::Seen;

struct SplitCase {
  const char* text;
  const char* name;
  const char* enable;
  const char* jump;
  const char* effect;
  const char* freePart;
  const char* animation;
};

const SplitCase kSplits[] = {
    {"Zoom In#1|12+4-5", "Zoom In", "+4-5", "#1|12", "", "", ""},
    {"Go|-34", "Go|-34", "", "", "", "", ""},
    {"Map!!2_0_0_100_50_", "Map", "", "", "!!2_0_0_100_50_", "", ""},
    {"-3", "", "-3", "", "", "", ""},
    {"Name@free!fx#0|3+1^anim%_A0_120_T90", "Name", "+1", "#0|3", "!fx", "@free", "^anim"},
    {"Plain", "Plain", "", "", "", "", ""},
};

// A bar's scroll tail "%_A<mode>_<length>_T<speed>": lengths beyond the
// integer range are held at its edge, and the edge they move is held to
// the skin range.
struct ScrollCase {
  const char* command;
  RECT rect;
  int32_t length;
  RECT scrolled;
};

const ScrollCase kScrolls[] = {
    {"Bar%_A0_120_T90", {10, 20, 0, 0}, 120, {10, 20, 130, 0}},
    {"Bar%_A0_2147483647", {10, 20, 0, 0}, 2147483647, {10, 20, kSkinCoordMax, 0}},
    {"Bar%_A2_2147483647", {10, 20, 0, 0}, 2147483647, {10, 20, 0, kSkinCoordMax}},
    {"Bar%_A0_99999999999", {-10, 0, 0, 0}, 2147483647, {-10, 0, kSkinCoordMax, 0}},
    {"Bar%_A0_-99999999999", {10, 0, 0, 0}, -2147483647 - 1, {10, 0, -kSkinCoordMax, 0}},
    {"Bar%_A0_-99999999999", {-10, 0, 0, 0}, -2147483647 - 1, {-10, 0, -kSkinCoordMax, 0}},
    {"Bar%_A0_32000", {2000, 0, 0, 0}, 32000, {2000, 0, kSkinCoordMax, 0}},
};

TEST(PanelCommandSplit, ScrollLengthsBeyondTheRangeAreHeldAtItsEdge) {
  for (const ScrollCase& c : kScrolls) {
    int32_t mode = -1, length = -1, speed = -1;
    ASSERT_TRUE(Oprt_ScrollTail(c.command, &mode, &length, &speed)) << c.command;
    EXPECT_EQ(length, c.length) << c.command;
    RECT r = c.rect;
    Oprt_ApplyScrollLength(&r, mode, length);
    EXPECT_EQ(r.right, c.scrolled.right) << c.command;
    EXPECT_EQ(r.bottom, c.scrolled.bottom) << c.command;
  }
}

TEST(PanelCommandSplit, TextsCutIntoTheirParts) {
  PanelRig rig;
  ASSERT_TRUE(rig.Load(false));
  for (const SplitCase& c : kSplits) {
    CommandParts parts;
    std::memset(&parts, 0x5A, sizeof parts);
    Oprt_SplitCommand(c.text, &parts);
    EXPECT_STREQ(parts.name, c.name) << c.text;
    EXPECT_STREQ(parts.enable, c.enable) << c.text;
    EXPECT_STREQ(parts.jump, c.jump) << c.text;
    EXPECT_STREQ(parts.effect, c.effect) << c.text;
    EXPECT_STREQ(parts.freePart, c.freePart) << c.text;
    EXPECT_STREQ(parts.animation, c.animation) << c.text;
    EXPECT_EQ(parts.unused[7], 0) << c.text;
  }
  // A text longer than 95 characters is cut; an effect of more than 63 too.
  const std::string longText = "N!" + std::string(200, 'e');
  CommandParts parts;
  Oprt_SplitCommand(longText.c_str(), &parts);
  EXPECT_EQ(std::strlen(parts.effect), 94u);
  EXPECT_EQ(std::strlen(rig.shared()->effectText), 63u);
}

struct EnableCase {
  const char* list;
  int32_t button;
  int32_t enabled;  // the button's word after the list
};

TEST(PanelEnableList, NumbersSwitchButtonsAndBars) {
  const EnableCase cases[] = {
      {"-3", 3, -1}, {"+3", 3, 1},  {"3-", 0, -1}, {"+3-12", 12, -1},
      {"+3-12", 3, 1}, {"x-", 0, -1}, {"-99999999999999999999", 0, 1},
  };
  for (const EnableCase& c : cases) {
    PanelRig rig;
    rig.WriteSkin();
    ASSERT_TRUE(rig.Load());
    rig.shared()->blendFloor = 7;
    Oprt_ApplyEnableList(c.list, 5, 0);
    EXPECT_EQ(Panel_Button(5, c.button)->enabled, c.enabled) << c.list;
    EXPECT_EQ(rig.shared()->blendFloor, 0) << c.list;
  }
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  Oprt_ApplyEnableList("-605+600", 5, 0);
  EXPECT_EQ(Bars_Flag(5), -1);
  EXPECT_EQ(Bars_Flag(0), 1);
  Oprt_ApplyEnableList("-7", 0, 0);  // page 0 stands for the map page
  EXPECT_EQ(Panel_Button(32, 7)->enabled, -1);
}

struct JumpCase {
  const char* list;
  bool route;
  int32_t simulation;
  int32_t jumped;
  int32_t page;  // current page after (starting from 2)
};

TEST(PanelJumpList, TheRightmostConditionThatHoldsChoosesThePage) {
  const JumpCase cases[] = {
      {"#0|5#1|7", true, 0, 1, 7},  {"#0|5#1|7", false, 0, 1, 5}, {"#2|9", false, 0, 0, 2},
      {"#2|9", false, 1, 1, 9},     {"|5|6", true, 0, 0, 2},      {"#1", true, 0, 1, 100000},
      {"", true, 0, 0, 2},          {"#7|3", true, 0, 0, 2},
  };
  for (const JumpCase& c : cases) {
    PanelRig rig;
    rig.WriteSkin();
    ASSERT_TRUE(rig.Load());
    RouteResult result{};
    if (c.route) {
      rig.core()->route->legCount = 1;
      rig.core()->route->currentResult = &result;
    }
    rig.core()->settings->simulation = c.simulation;
    rig.shared()->currentPage = 2;
    char list[96];
    std::strcpy(list, c.list);
    EXPECT_EQ(Oprt_JumpByCondition(list), c.jumped) << c.list;
    EXPECT_EQ(rig.shared()->currentPage, c.page) << c.list;
  }
}

TEST(PanelDispatch, FixedCommandsListsAndUnknownNames) {
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  // The enable list acts on the page shown when the command runs.
  rig.shared()->currentPage = 3;
  Panel_Button(3, 4)->enabled = -1;
  Panel_Button(2, 4)->enabled = -1;
  Seen().viewCalls.clear();
  EXPECT_EQ(Oprt_Dispatch("Zoom In+4", nullptr), 1);
  ASSERT_FALSE(Seen().viewCalls.empty());
  EXPECT_EQ(Seen().viewCalls.back().command, 104);
  EXPECT_EQ(Panel_Button(3, 4)->enabled, 1) << "button 4 of the page shown is enabled";
  EXPECT_EQ(Panel_Button(2, 4)->enabled, -1) << "another page's button stays";
  EXPECT_EQ(Oprt_Dispatch("Something unknown-4", nullptr), -1);
  EXPECT_EQ(Panel_Button(3, 4)->enabled, -1) << "the lists apply when nothing matched";
  Seen().viewCalls.clear();
  EXPECT_EQ(Oprt_Dispatch("MoveMap_5", nullptr), 1);
  EXPECT_TRUE(Seen().viewCalls.empty());
  EXPECT_EQ(Oprt_Dispatch("Repeat_Navi_Snd", nullptr), 1);
  EXPECT_EQ(Seen().announcements, 1);
  EXPECT_EQ(Oprt_Dispatch("Something unknown", nullptr), -1);
  EXPECT_EQ(Oprt_Dispatch("DoNothing#0|3", nullptr), 2);
  EXPECT_EQ(rig.shared()->currentPage, 3);
  RouteResult result{};
  rig.core()->route->legCount = 1;
  rig.core()->route->currentResult = &result;
  EXPECT_EQ(Oprt_Dispatch("Unknown#1|7", nullptr), 2);
  EXPECT_EQ(rig.shared()->currentPage, 7);
  EXPECT_EQ(Oprt_Dispatch("Key Move Map", nullptr), 1);
  EXPECT_EQ(rig.shared()->keyMode, 2);
  // "Zoom In Area" begins as "Zoom In" does, yet picks an area to zoom into.
  Seen().viewCalls.clear();
  rig.shared()->dragMode = 0;
  EXPECT_EQ(Oprt_Dispatch("Zoom In Area", nullptr), 1);
  EXPECT_EQ(rig.shared()->dragMode, 2);
  EXPECT_TRUE(Seen().viewCalls.empty()) << "no zoom step";
}

TEST(PanelDispatch, RunButtonAsksTheShellFirst) {
  PanelRig rig;
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  rig.HookEvents();
  EXPECT_EQ(Oprt_RunButton(-1, -1, ""), 0);
  EXPECT_TRUE(Seen().events.empty());
  Seen().eventAnswer[OPRTEV_COMMAND] = 1;
  EXPECT_EQ(Oprt_RunButton(-1, -1, "Repeat_Navi_Snd"), 1);
  EXPECT_EQ(Seen().announcements, 0);
  ASSERT_EQ(Seen().events.size(), 2u);
  EXPECT_EQ(Seen().events[1].first, OPRTEV_AFTER_COMMAND);
}

// While a simulation runs in mode 1, a command no family takes toggles the
// page and keeps the start point from following the car: once at once and
// then on each timer tick until the mode changes, never by waiting on the
// window thread.
TEST(PanelDispatch, AHeldSimulationActsOnceAndThenOnEachTimerTick) {
  PanelRig rig;
  tools::PageFile one;
  one.buttons.push_back({"Home", 1, 1, 0, 0, ""});
  rig.skin.Add("RoavelOprt01.T", tools::PageFileText(one));
  rig.WriteSkin();
  ASSERT_TRUE(rig.Load());
  NavSettings* n = rig.core()->settings;
  n->simulation = 1;
  n->followFlag = 1;
  Oprt_GoToPage(1, 0);
  EXPECT_EQ(Oprt_Dispatch("No family's name", nullptr), 1);  // returns without waiting
  EXPECT_EQ(n->followFlag, 0);
  EXPECT_EQ(rig.shared()->currentPage, -1);
  n->followFlag = 1;  // the navigator sets it again
  Oprt_OnTimer();
  EXPECT_EQ(n->followFlag, 0);
  n->simulation = 0;  // the mode changed
  n->followFlag = 1;
  Oprt_OnTimer();
  EXPECT_EQ(n->followFlag, 1);
  n->simulation = 2;
  n->followFlag = 0;
  EXPECT_EQ(Oprt_Dispatch("Anything", nullptr), 1);
  EXPECT_EQ(n->followFlag, 1);
  EXPECT_EQ(rig.shared()->currentPage, 1);
}

}  // namespace
