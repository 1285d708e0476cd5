// The alternative roads: the road bar's command opens the road page with the
// roads near the car (those within 40 m), the page's buttons show their
// names, a pick holds the car on that road (or re-plans from it with a
// route) and closes the list, and while the list is open it takes every
// command.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/road_match_record.h"
#include "kit/draw_surface.h"
#include "panel/base/panel.h"
#include "panel/commands/alternative_roads.h"
#include "panel/commands/dispatcher.h"
#include "panel/module/panel_paint.h"
#include "panel/pages/page_change.h"
#include "panel/pages/page_table.h"
#include "tests/panel/panel_rig.h"
#include "tools/lib/bmp_writer.h"
#include "tools/lib/skin_text.h"

namespace {

using paneltest::PanelRig;
using paneltest::Seen;

// Drives the road list through dispatcher commands against a fake engine. SetCandidates prepares
// what the engine will answer and resets the records; Rig then gives a panel whose api table
// points at the fakes. A command such as Repeat_ChangOnRoad makes the panel ask FakeMatchGps for
// candidates, and a pick ends in FakeHold or FakeReplan, which note the road's id. The tests read
// those notes, the current page and Oprt_RoadListOpen. The fakes work on globals, so SetCandidates
// must run before the first command of each case.
constexpr int32_t kRoads = 33;
constexpr int32_t kBack = 4;  // "ChangeOnRoad_Back"

// The engine's candidates: names, distances from the car, valid ids.
struct Candidate {
  const char* name;
  float metres;
  bool valid;
};

// The matches hold raw pointers into g_names and g_lengths, so these three vectors belong together
// and are only changed by SetCandidates.
std::vector<RoadMatch> g_matches;
std::vector<std::string> g_names;
std::vector<uint8_t> g_lengths;
std::vector<kit::ObjId> g_held, g_replanned, g_detailed;
int32_t g_asked = 0;

void SetCandidates(const std::vector<Candidate>& list) {
  g_matches.assign(list.size(), RoadMatch{});
  g_names.clear();
  g_lengths.clear();
  // Names and lengths are filled completely before any pointer to them is taken, because a growing
  // vector moves its elements and would leave the matches pointing at old memory.
  for (const Candidate& c : list) g_names.emplace_back(c.name);
  for (const Candidate& c : list) g_lengths.push_back(static_cast<uint8_t>(std::strlen(c.name)));
  for (size_t i = 0; i < list.size(); ++i) {
    RoadMatch& m = g_matches[i];
    // The id carries the candidate's index: road 2 becomes 0x64000102, so a recorded id tells
    // which road was picked. An invalid candidate gets 0xFF000000 instead.
    m.roadId = list[i].valid ? 0x64000100u + static_cast<uint32_t>(i) : 0xFF000000u;
    m.distance = list[i].metres;
    m.cursor.feature.nameLength = &g_lengths[i];
    m.cursor.feature.name = g_names[i].data();
  }
  g_held.clear();
  g_replanned.clear();
  g_detailed.clear();
  g_asked = 0;
}

// Hands out the test's own array without a copy, and null with a count of 0 when there are no
// candidates. The call counter lets tests prove that the engine was left alone.
RoadMatch* FakeMatchGps(MapView*, int32_t* count) {
  ++g_asked;
  *count = static_cast<int32_t>(g_matches.size());
  return g_matches.empty() ? nullptr : g_matches.data();
}
// The comma expression notes the id and then returns 1, the answer for success; the two fakes
// below work the same way.
int32_t FakeHold(MapView*, RoadMatch* m) { return g_held.push_back(m->roadId), 1; }
int32_t FakeReplan(MapView*, RoadMatch* m) { return g_replanned.push_back(m->roadId), 1; }
int32_t FakeDetails(MapView*, RoadMatch* m) { return g_detailed.push_back(m->roadId), 1; }

// A panel whose road page holds four road buttons and a way back, over a
// map page with the road bar.
struct Rig {
  // The order in the constructor matters: the page's files are added before WriteSkin, the skin is
  // written and the fakes are in place before Load, and only then is the map page, -1, shown as
  // the starting point.
  PanelRig rig;
  explicit Rig(bool withPage = true) {
    if (withPage) {
      tools::PageFile page;
      for (const char* c : {"ChangeOnRoad_0", "ChangeOnRoad_1", "ChangeOnRoad_2", "ChangeOnRoad_3",
                            "ChangeOnRoad_Back"})
        page.buttons.push_back({c, 1, kRoads, 0, 0, ""});
      rig.skin.Add("RoavelOprt33.T", tools::PageFileText(page));
      tools::PageDescription d;
      d.values = {20, 0, 0, 0, 0, 0};
      for (int32_t j = 0; j < 5; ++j) d.buttons.push_back({40, 40 + 70 * j, std::nullopt});
      rig.skin.Add("RoavelBtn_33_U.R", tools::PageDescriptionText(d));
      for (int32_t j = 0; j < 5; ++j) {
        char name[32];
        std::snprintf(name, sizeof name, "RoavelBtn_33_%02d_U.B", j);
        rig.skin.Add(name, tools::Bmp_WriteSolid8(400, 60, 0x00406080));
      }
    }
    rig.WriteSkin();
    BaseApiTable* api = rig.api();
    api->Api_MatchGps = FakeMatchGps;
    api->Api_HoldMatch = FakeHold;
    api->Api_ReplanFromHere = FakeReplan;
    api->Api_MatchDetails = FakeDetails;
    rig.Load();
    Oprt_GoToPage(-1, 0);
  }
  int32_t page() { return rig.shared()->currentPage; }
};

// Covers both sides of the limit: 40.0 m is still in and 40.5 m is out. The last entry is near,
// yet it follows one that is too far and is not listed either, so the list ends at the first road
// beyond the limit and three roads remain.
const std::vector<Candidate> kThreeNear = {
    {"Avinguda Meritxell", 3.0f, true}, {"Carrer Major", 12.0f, true}, {"Pont de Paris", 40.0f, true},
    {"Far Road", 40.5f, true}, {"Closer but after", 5.0f, true}};

TEST(AlternativeRoads, TheRoadBarOpensTheRoadPageWithTheRoadsWithinFortyMetres) {
  Rig r;
  SetCandidates(kThreeNear);
  EXPECT_EQ(Oprt_Dispatch("Repeat_ChangOnRoad", nullptr), 1);
  EXPECT_EQ(g_asked, 1);
  EXPECT_EQ(r.page(), kRoads);
  EXPECT_TRUE(Oprt_RoadListOpen());
  // roads 1 and 2 get their details; road 0 is the one the car is on
  EXPECT_EQ(g_detailed, (std::vector<kit::ObjId>{0x64000101u, 0x64000102u}));
  // Buttons 0 to 2 have a road and get type 1; the fourth has none and gets type 0.
  for (int32_t j = 0; j < 4; ++j)
    EXPECT_EQ(Panel_Button(kRoads, j)->type, j < 3 ? 1 : 0) << "road button " << j;
  EXPECT_EQ(r.rig.shared()->focusedButton, 0);
}

TEST(AlternativeRoads, TheRoadButtonsShowTheRoadNamesRightOfTheirIcon) {
  Rig r;
  SetCandidates(kThreeNear);
  Oprt_Dispatch("Repeat_ChangOnRoad", nullptr);
  void* bits = nullptr;
  HBITMAP bitmap = kit::Gfx_CreateDib565(800, 480, &bits);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  const struct {
    int32_t button;
    const char* text;  // "" none
  } cases[] = {{0, "Avinguda Meritxell"}, {1, "Carrer Major"}, {2, "Pont de Paris"}, {3, ""}, {kBack, ""}};
  for (const auto& c : cases) {
    // Emptied for each button, so that the single text call expected below can only come from this
    // one.
    Seen().textCalls.clear();
    Oprt_DrawButton(dc, kRoads, c.button);
    if (!c.text[0]) {
      EXPECT_TRUE(Seen().textCalls.empty()) << "button " << c.button;
      continue;
    }
    ASSERT_EQ(Seen().textCalls.size(), 1u) << "button " << c.button;
    const paneltest::TextCall& t = Seen().textCalls[0];
    EXPECT_EQ(t.text, c.text);
    const RECT& b = Panel_Button(kRoads, c.button)->rect;
    // The text starts one button height in from the left, less 6, which leaves a square for the
    // icon: a button 60 high has its text 54 from its left edge.
    EXPECT_EQ(t.rect.left, b.left + (b.bottom - b.top) - 6);
    EXPECT_EQ(t.rect.top, b.top + 2);
    EXPECT_EQ(t.rect.right, b.right - 4);
    EXPECT_EQ(t.format, 37u);
    EXPECT_EQ(t.size, 20);
  }
  // The bitmap is still selected into the device context, so the context has to go first; GDI does
  // not delete a bitmap that is in use.
  DeleteDC(dc);
  DeleteObject(bitmap);
}

TEST(AlternativeRoads, APickHoldsTheCarOnThatRoadAndClosesTheList) {
  Rig r;
  SetCandidates(kThreeNear);
  // Set to a running value so that the 0 checked after the pick must come from the pick.
  r.rig.core()->settings->simulation = 2;
  Oprt_Dispatch("Repeat_ChangOnRoad", nullptr);
  EXPECT_EQ(Oprt_Dispatch("ChangeOnRoad_1", nullptr), 1);
  EXPECT_EQ(g_held, std::vector<kit::ObjId>{0x64000101u});
  EXPECT_TRUE(g_replanned.empty());
  EXPECT_EQ(r.rig.core()->settings->simulation, 0) << "no route result: the simulation stops";
  EXPECT_FALSE(Oprt_RoadListOpen());
  EXPECT_EQ(r.page(), -1) << "back to the map page";
}

TEST(AlternativeRoads, WithARouteAPickPlansAgainFromThatRoad) {
  Rig r;
  SetCandidates(kThreeNear);
  RouteResult result{};
  // A leg and a current result together make up the route here; the test before has neither and
  // ends in a hold instead of a new plan.
  r.rig.core()->route->legCount = 1;
  r.rig.core()->route->currentResult = &result;
  NavSettings* n = r.rig.core()->settings;
  n->simulation = 2;
  Oprt_Dispatch("Repeat_ChangOnRoad", nullptr);
  // Cleared after the list has opened, so the 1 found at the end was set by the pick and the
  // closing, not left from before.
  n->followFlag = 0;
  EXPECT_EQ(Oprt_Dispatch("ChangeOnRoad_2", nullptr), 1);
  EXPECT_EQ(g_replanned, std::vector<kit::ObjId>{0x64000102u});
  EXPECT_TRUE(g_held.empty());
  EXPECT_EQ(n->simulation, 2) << "the drive goes on along the new route";
  EXPECT_EQ(n->followFlag, 1) << "closing the list during a drive lets the start follow the car again";
}

// The four picks are the back button, the fourth button with only three roads listed, an index far
// past the end, and a listed road whose id is invalid. Each gets a fresh rig, since the pick
// before has closed its list.
TEST(AlternativeRoads, BackOutOfRangeAndInvalidRoadsOnlyCloseTheList) {
  for (const char* pick : {"ChangeOnRoad_Back", "ChangeOnRoad_3", "ChangeOnRoad_9", "ChangeOnRoad_1"}) {
    Rig r;
    std::vector<Candidate> list = kThreeNear;
    list[1].valid = false;  // road 1's id is invalid
    SetCandidates(list);
    Oprt_Dispatch("Repeat_ChangOnRoad", nullptr);
    ASSERT_TRUE(Oprt_RoadListOpen()) << pick;
    EXPECT_EQ(Oprt_Dispatch(pick, nullptr), 1) << pick;
    EXPECT_TRUE(g_held.empty() && g_replanned.empty()) << pick;
    EXPECT_FALSE(Oprt_RoadListOpen()) << pick;
    EXPECT_EQ(r.page(), -1) << pick;
  }
}

// A road button's command that comes while no list is open (a stray key,
// a skin that puts the buttons on another page) does nothing: the close
// that ends every pick is no toggle that would open the list instead.
TEST(AlternativeRoads, APickWithNoListOpenNeitherMovesTheCarNorOpensTheList) {
  // The candidates are there to be had, so an untouched g_asked shows that the pick stopped before
  // any lookup.
  for (const char* pick : {"ChangeOnRoad_1", "ChangeOnRoad_Back"}) {
    Rig r;
    SetCandidates(kThreeNear);
    EXPECT_EQ(Oprt_Dispatch(pick, nullptr), 1) << pick;
    EXPECT_EQ(g_asked, 0) << pick << ": the engine is not asked for the roads";
    EXPECT_TRUE(g_held.empty() && g_replanned.empty()) << pick;
    EXPECT_FALSE(Oprt_RoadListOpen()) << pick;
    EXPECT_EQ(r.page(), -1) << pick;
  }
}

// A list needs at least two roads within reach, as the first is the one the car is on. In the
// third case the road at 41 m drops out and leaves one.
TEST(AlternativeRoads, OneRoadOrNoneLeavesThePageShownBefore) {
  for (const std::vector<Candidate>& list :
       {std::vector<Candidate>{}, std::vector<Candidate>{{"Only", 2.0f, true}},
        std::vector<Candidate>{{"Near", 2.0f, true}, {"Too far", 41.0f, true}}}) {
    Rig r;
    SetCandidates(list);
    EXPECT_EQ(Oprt_Dispatch("Repeat_ChangOnRoad", nullptr), 1);
    EXPECT_FALSE(Oprt_RoadListOpen());
    EXPECT_EQ(r.page(), -1);
  }
}

TEST(AlternativeRoads, TheRoadBarAgainClosesTheListAndTheOpenListTakesEveryCommand) {
  Rig r;
  SetCandidates(kThreeNear);
  Oprt_Dispatch("Repeat_ChangOnRoad", nullptr);
  // Hour12 serves as an unrelated command: it is answered with 1, as handled, but the open list
  // swallows it and the setting keeps this value.
  const int32_t hour12 = r.rig.shared()->hour12;
  EXPECT_EQ(Oprt_Dispatch("Hour12", nullptr), 1);
  EXPECT_EQ(r.rig.shared()->hour12, hour12) << "the clock format stays";
  EXPECT_EQ(Oprt_Dispatch("Repeat_ChangOnRoad", nullptr), 1);
  EXPECT_FALSE(Oprt_RoadListOpen());
  EXPECT_EQ(r.page(), -1);
  EXPECT_EQ(g_asked, 1) << "closing asks nothing of the engine";
}

// Whether the list is open is kept apart from the page shown: the rig leaves out the road page's
// files, the page stays -1, and a pick still finds road 2.
TEST(AlternativeRoads, WithoutARoadPageTheListStillOpensAndTakesCommands) {
  Rig r(false);
  SetCandidates(kThreeNear);
  Oprt_Dispatch("Repeat_ChangOnRoad", nullptr);
  EXPECT_TRUE(Oprt_RoadListOpen());
  EXPECT_EQ(r.page(), -1) << "no road page to show";
  EXPECT_EQ(Oprt_Dispatch("ChangeOnRoad_2", nullptr), 1);
  EXPECT_EQ(g_held, std::vector<kit::ObjId>{0x64000102u});
}

}  // namespace
