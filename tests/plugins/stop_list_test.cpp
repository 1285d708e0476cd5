// The stop-list editor against the tests' shell: a list taken from the
// navigator's route or the GPS position, places picked in dialogs, edits by
// name, the commit to the navigator, and the rows' states and drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugins/waypath/features.h"
#include "plugins/waypath/waypath.h"
#include "tests/plugins/waypath_rig.h"

namespace {

using waypathtest::Rig;
using waypathtest::RouteCall;
using waypathtest::Press;
using waypathtest::SetStop;


// A route of the start, four vias and the destination.
void RouteWithFourVias(Rig& rig) {
  // Slots not named here are left as the new rig has them; slot 1 is the destination and the vias
  // follow from slot 2. Via4 is the stop too many: start, four vias and end make six, and a list
  // holds five.
  RoutePointRecord* stops = rig.routeStops();
  SetStop(&stops[0], "Start", 1.50f, 42.50f);
  SetStop(&stops[1], "End", 1.60f, 42.60f);
  const char* vias[] = {"Via1", "Via2", "Via3", "Via4"};
  for (int32_t i = 0; i < 4; ++i) SetStop(&stops[2 + i], vias[i], 1.51f + 0.01f * i, 42.51f + 0.01f * i);
  rig.route()->legCount = 5;
}

// The list must not be null; a test whose list could be missing asserts that before it calls this.
std::vector<std::string> Names(const StopList* list) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < list->count; ++i) names.emplace_back(list->entries[i].name);
  return names;
}

TEST(WaypathEditor, ARouteOfFourViasGivesTheStartThreeViasAndTheDestination) {
  Rig rig;
  RouteWithFourVias(rig);
  Press("BusWPE_Edit_LJ");
  const StopList* list = rig.state()->current;
  ASSERT_NE(list, nullptr);
  // The via that does not fit is dropped, never the destination, which moves up to the last place.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Start", "Via1", "Via2", "Via3", "End"}));
  // Records without a map were completed from their position, both ways.
  EXPECT_EQ(list->entries[0].mapIndex, 0);
  EXPECT_STREQ(list->entries[0].region, "Andorra");
  EXPECT_FLOAT_EQ(list->entries[0].gridX, 1500.0f);
  // Taking the list also writes the completed map and region back into the navigator's own
  // records, not just into the list's entries.
  EXPECT_EQ(rig.routeStops()[0].mapIndex, 0);
  EXPECT_STREQ(rig.routeStops()[0].region, "Andorra");
}

TEST(WaypathEditor, OkCommitsTheStopsToTheNavigatorInSlotOrder) {
  Rig rig;
  RouteWithFourVias(rig);
  Press("BusWPE_Edit_LJ");
  Press("BusWPE_OK");
  // Call 142 comes first, with no position. Then 137 carries the start and 136 the destination,
  // ahead of the vias although the destination is last in the list.
  std::vector<RouteCall> expected = {{142, 0, 0}, {137, 1.50f, 42.50f}, {136, 1.60f, 42.60f}};
  // All vias go through the same code, 138, so their order of travel rests on the order of the
  // calls alone. The positions use the same expressions as the route helper, so the floats come
  // out alike.
  for (int32_t i = 0; i < 3; ++i) expected.push_back({138, 1.51f + 0.01f * i, 42.51f + 0.01f * i});
  EXPECT_EQ(rig.routeCalls, expected);
  // Index 5 held Via4. If it were left in place, the navigator would keep a via that the committed
  // list does not have.
  EXPECT_EQ(rig.routeStops()[2 + 3].name[0], '\0') << "the fourth via was cleared";
  EXPECT_EQ(rig.routeStops()[2 + 3].mapIndex, -1);
}

TEST(WaypathEditor, OkWithOneStopOrTheSecondListChangesNothingInTheCore) {
  Rig rig;
  // With no route set, the fix supplies the list's only stop.
  rig.gps()->status = 'A';
  rig.gps()->lon = 1.52f;
  rig.gps()->lat = 42.51f;
  Press("BusWPE_Edit_LJ");
  ASSERT_EQ(rig.state()->current->count, 1);
  EXPECT_STREQ(rig.state()->current->entries[0].name, "Carrer Major") << "named where the car is";
  // One stop cannot be both start and destination, so nothing may be sent.
  Press("BusWPE_OK");
  Press("BusWPE_Edit_XC");
  // Three stops would be enough to commit, so what holds this OK back is the choice of the second
  // list and not its length.
  rig.state()->current->count = 3;
  Press("BusWPE_OK");
  EXPECT_TRUE(rig.routeCalls.empty());
}

TEST(WaypathEditor, WithoutARouteTheGpsGivesOneStopNamedGpsOffTheCurrentMapOrNone) {
  struct Case {
    const char* what;
    char status;
    float lon;
    bool placeNames;
    int32_t count;
    const char* name;
  } cases[] = {
      {"a fix on another map", 'A', 120.0f, true, 1, "GPS"},
      {"a fix without the place-name service", 'A', 1.5f, false, 1, "GPS"},
      {"no fix", 'V', 1.5f, true, 0, ""},
  };
  for (const Case& k : cases) {
    // A new rig for each case, so that no list or fix is carried over from the case before.
    Rig rig;
    rig.withPlaceNames = k.placeNames;
    rig.gps()->status = k.status;
    rig.gps()->lon = k.lon;
    rig.gps()->lat = 42.5f;
    Press("BusWPE_Edit_LJ");
    ASSERT_EQ(rig.state()->current->count, k.count) << k.what;
    // With a count of 0 there is no entry to look at.
    if (k.count) { EXPECT_STREQ(rig.state()->current->entries[0].name, k.name) << k.what; }
  }
}

// The steps share one list, and each starts from what the last one left. Moving down from the last
// row and up from the first change nothing. Deleting the last stop takes the selection from 4 to
// 3, so it stays on a stop.
TEST(WaypathEditor, EditsByNameMoveTheSelectionWithTheStop) {
  Rig rig;
  RouteWithFourVias(rig);
  Press("BusWPE_Edit_LJ");
  StopList* list = rig.state()->current;
  struct Step {
    const char* press;
    std::vector<std::string> names;
    int32_t selected;
  } steps[] = {
      {"BusWPE_L01", {"Start", "Via1", "Via2", "Via3", "End"}, 1},
      {"BusWPE_LineDown", {"Start", "Via2", "Via1", "Via3", "End"}, 2},
      {"BusWPE_LineUp", {"Start", "Via1", "Via2", "Via3", "End"}, 1},
      {"BusWPE_LineSetDest", {"Start", "Via2", "Via3", "End", "Via1"}, 4},
      {"BusWPE_LineDown", {"Start", "Via2", "Via3", "End", "Via1"}, 4},
      {"BusWPE_LineDel", {"Start", "Via2", "Via3", "End"}, 3},
      {"BusWPE_L00", {"Start", "Via2", "Via3", "End"}, 0},
      {"BusWPE_LineUp", {"Start", "Via2", "Via3", "End"}, 0},
  };
  for (const Step& s : steps) {
    Press(s.press);
    EXPECT_EQ(Names(list), s.names) << s.press;
    EXPECT_EQ(list->selected, s.selected) << s.press;
  }
  EXPECT_EQ(rig.state()->rowMenuState, kRowMenuShown);
}

TEST(WaypathEditor, OutOfRangeEditsByNameChangeNothing) {
  Rig rig;
  RouteWithFourVias(rig);
  Press("BusWPE_Edit_LJ");
  StopList* list = rig.state()->current;
  const std::vector<std::string> before = Names(list);
  // With five stops, 5 is the first index past the end; the others lie further out on either side.
  for (int32_t selected : {5, 7, -1, 1000000}) {
    for (const char* edit : {"BusWPE_LineUp", "BusWPE_LineDown", "BusWPE_LineDel", "BusWPE_LineSetDest"}) {
      // Set again before each press, so every edit meets the bad index itself and not something an
      // earlier edit left.
      list->selected = selected;
      Press(edit);
      EXPECT_EQ(Names(list), before) << edit << " with selection " << selected;
      EXPECT_EQ(list->count, 5);
    }
  }
  Press("BusWPE_L07");
  // The value is left from the last round of the loop, which shows that the press did not touch
  // the selection at all.
  EXPECT_EQ(list->selected, 1000000) << "a row past the count is not selected";
  // A passive copy is never run.
  list->selected = 1;
  Press("VBusWPE_LineDel");
  EXPECT_EQ(Names(list), before);
}

TEST(WaypathEditor, APickedPlaceIsAppendedOnlyWhileAddingFromAPickDialog) {
  Rig rig;
  Press("BusWPE_Edit_XC");
  StopList* list = rig.state()->current;
  // A name longer than its field: the entry keeps what fits.
  std::memset(rig.display()->selection, 'N', sizeof rig.display()->selection);
  // The entry's region is found from this cursor position, while its name comes from the selection
  // text, filled here to the last byte with no terminator.
  rig.display()->cursorLon = 1.55f;
  rig.display()->cursorLat = 42.55f;
  // -1 means the closing was not taken by the editor, 1 that it was.
  EXPECT_EQ(Waypath_OnDialogClosed(1, 7), -1) << "not adding";
  Press("BusWPE_Add");
  EXPECT_EQ(Waypath_OnDialogClosed(1, 136), -1) << "a dialog outside the list";
  EXPECT_EQ(rig.state()->adding, 1);
  EXPECT_EQ(Waypath_OnDialogClosed(0, 7), 1) << "cancelled";
  // Cancelling a pick does not end the adding, so the next dialog accepted can still supply the
  // stop.
  EXPECT_EQ(rig.state()->adding, 1);
  EXPECT_EQ(Waypath_OnDialogClosed(1, 10006), 1);
  EXPECT_EQ(rig.state()->adding, 0);
  ASSERT_EQ(list->count, 1);
  // One byte of the field stays for the terminator.
  EXPECT_EQ(std::string(list->entries[0].name), std::string(kStopPlaceName - 1, 'N'));
  EXPECT_STREQ(list->entries[0].region, "Andorra");
  // The same place again is ignored; five stops at most.
  Press("BusWPE_Add");
  Waypath_OnDialogClosed(1, 7);
  EXPECT_EQ(list->count, 1);
  // The list already holds one stop. Longitudes 1.60 to 1.63 fill it to five, and the last two
  // picks find no room.
  for (int32_t i = 0; i < 6; ++i) {
    rig.display()->cursorLon = 1.6f + 0.01f * i;
    Press("BusWPE_Add");
    Waypath_OnDialogClosed(1, 7);
  }
  EXPECT_EQ(list->count, 5);
  EXPECT_EQ(list->selected, 4);
}

TEST(WaypathEditor, ButtonStatesFollowTheListAndRowsDrawTheirStop) {
  Rig rig;
  RouteWithFourVias(rig);
  Press("BusWPE_Edit_LJ");
  struct Case {
    const char* name;
    int32_t type;
  } cases[] = {
      {"BusWPE_Add", -1}, {"BusWPE_OK", 1}, {"BusWPE_LJ_Save", 1}, {"BusWPE_LJ_Import", 0},  // saving: the route has a destination; importing: left as it is
      {"BusWPE_PrevPage", -1}, {"BusWPE_L04_L40", 1}, {"BusWPE_L05_L40", -1},
      {"BusWPE_LineMenuShow2", 1},
  };
  // The type is set to 0 before each draw, so a 0 afterwards means the editor left the button
  // alone. Add is dead because the list is full, and row 5 because the last stop is row 4.
  for (const Case& k : cases) {
    OprtButton* b = rig.Button(10, k.name);
    b->type = 0;
    Waypath_OnDrawButtonHdc(nullptr, 1, b, b->command);
    EXPECT_EQ(b->type, k.type) << k.name;
  }
  // Row 2 drawn after the panel: its stop's name and region, right of a
  // 40-pixel icon column.
  rig.texts.clear();
  OprtButton* row = rig.Button(11, "BusWPE_L02_L40", RECT{10, 100, 410, 160});
  Waypath_OnDrawButtonHdc(nullptr, -1, row, row->command);
  ASSERT_EQ(rig.texts.size(), 1u);
  EXPECT_EQ(rig.texts[0].text, "Via2 [Andorra]");
  // Left is 10 + 40 for the icon column. The text also keeps 2 pixels from the top, 100 to 102,
  // and 4 from the right edge, 410 to 406.
  EXPECT_EQ(rig.texts[0].rect.left, 50);
  EXPECT_EQ(rig.texts[0].rect.top, 102);
  EXPECT_EQ(rig.texts[0].rect.right, 406);
  EXPECT_EQ(rig.texts[0].format, 36u);
}

TEST(WaypathEditor, TheRowMenuSlidesOneRowWithTheStopAndEndsNotBusy) {
  Rig rig;
  RouteWithFourVias(rig);
  Press("BusWPE_Edit_LJ");
  OprtButton* row1 = rig.Button(20, "BusWPE_L01", RECT{0, 60, 400, 120});
  OprtButton* bk = rig.Button(21, "BusWPE_LineBK", RECT{400, 0, 700, 40});
  Waypath_OnOprtEvent(1, rig.ButtonId(20), 0);
  Waypath_OnOprtEvent(2, rig.ButtonId(20), 0);
  Waypath_OnDrawButtonHdc(nullptr, 1, row1, row1->command);
  Waypath_OnDrawButtonHdc(nullptr, 1, bk, bk->command);
  // The row runs from 60 to 120, so its middle is 90; the menu is 40 high, which puts its top at
  // 90 - 20 = 70.
  EXPECT_EQ(bk->rect.top, 70) << "centred on the row";
  EXPECT_EQ(bk->enabled, 1);
  // Cleared here so that only the frames of the slide are counted.
  rig.paints = 0;
  OprtButton* down = rig.Button(22, "BusWPE_LineDown");
  Waypath_OnOprtEvent(1, rig.ButtonId(22), 0);
  Waypath_OnOprtEvent(2, rig.ButtonId(22), 0);
  // The row is 60 high, so each frame moves it 20 and the third completes the exchange.
  EXPECT_EQ(rig.paints, 3) << "a third of the row a frame";
  EXPECT_EQ(rig.state()->slideCode, 0);
  // The busy mark has to be gone once the slide is over, or the panel would go on treating the
  // plug-in as occupied.
  EXPECT_EQ(rig.panel()->pluginBusy, 0);
  (void)down;
}

}  // namespace
