// The route list's own parts on records of the tests' own: its layout text,
// the rows of a route (merged roads, short steps, the destination row, the
// row limit, counts past the record's arrays), the paging rule, the turn
// icon's use of the live route (under the navigator's word, the guidance
// record put back), the busy flag a rebuild takes, and a layout without
// rows.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "kit/busy.h"
#include "platform/platform.h"
#include "windows/route_list/route_list_window.h"

namespace {

// Layout with two usable rows of 400 x 60, at y 50 and y 110. The second puts extra fields before
// its A, and the third has no A, so the rectangle is found by that marker and not by its position.
// Rectangles are given as left, top, width and height: DistRect's 300 and 92 end at 392.
constexpr char kLayout[] =
    "200,210,220,\r\n"
    "A_Window,400,0,400,480,\r\n"
    "DistTxtColor,10,20,30,\r\n"
    "RoadTxtColor,40,50,60,\r\n"
    "SelRoadTxtColor,70,80,90,\r\n"
    "Font,Sans,22,11,400,\r\n"
    "Map_Cen,200,240,\r\n"
    "Line_0,0,0,0,0,A,0,50,400,60,\r\n"
    "Line_1,0,0,0,0,x,y,A,0,110,400,60,\r\n"
    "Line_2,0,0,0,0,no row here,\r\n"
    "MarkRect,8,10,52,40,\r\n"
    "ZWRect,64,8,48,44,\r\n"
    "RoadRect,120,0,176,60,\r\n"
    "DistRect,300,0,92,60,\r\n"
    "List_Next_Page,RouteListBtnDown,34,1,0,80,400,70,64,\r\n"
    "Zoom_In,,107,0,1,16,16,64,64,\r\n";

// The constant is copied into a string because the parser is handed a writable buffer. Colours
// carry red in the low byte, so 40,50,60 reads back as 0x003C3228.
TEST(RouteListLayout, TheLayoutTextAndItsKeys) {
  RouteListLayout l{};
  RouteListLayout_Reset(&l, 18);
  std::string text = kLayout;
  RouteListLayout_Parse(&l, text.data());
  EXPECT_EQ(l.roadColour, 0x003C3228u) << "RoadTxtColor over the first line's colour";
  EXPECT_EQ(l.distanceColour, 0x001E140Au);
  EXPECT_EQ(l.selectedColour, 0x005A5046u);
  EXPECT_EQ(l.textHeight, 22);
  EXPECT_EQ(l.window.left, 400);
  EXPECT_EQ(l.window.bottom, 480);
  EXPECT_EQ(l.centre.x, 200);
  EXPECT_EQ(l.centre.y, 240);
  EXPECT_EQ(l.rowsPerPage, 2) << "a Line_ line without an A field adds no row";
  EXPECT_EQ(l.slots[1].row.top, 110);
  EXPECT_EQ(l.slots[1].mark.left, 8);
  EXPECT_EQ(l.slots[1].mark.top, 120) << "inner rectangles offset by the row's origin";
  EXPECT_EQ(l.slots[1].distance.right, 392);
  const RouteListButton& next = l.buttons[kButtonNextPage];
  EXPECT_STREQ(next.image, "RouteListBtnDown");
  EXPECT_EQ(next.key, 34);
  EXPECT_EQ(next.onList, 1);
  EXPECT_EQ(next.rect.right, 150);
  const RouteListButton& zoom = l.buttons[kButtonZoomIn];
  EXPECT_STREQ(zoom.image, "");
  EXPECT_EQ(zoom.onList, 0);
  EXPECT_EQ(zoom.drawMode, 1);
  struct Hit {
    int x, y, part;
  };
  // The points are tried on the second row, whose parts span x 8 to 60, 64 to 112, 120 to 296 and
  // 300 to 392. The last point lies in the gap before the distance and also above the row's top of
  // 110, so it hits no part.
  for (const Hit& h : {Hit{10, 120, 0}, Hit{70, 120, 1}, Hit{200, 120, 2}, Hit{350, 120, 3}, Hit{299, 60, -1}})
    EXPECT_EQ(RouteListLayout_PartAt(l.slots[1], h.x, h.y), h.part) << h.x << "," << h.y;
}

// Forty row lines are offered, each 10 lower than the one before. The rows past the limit are
// dropped without disturbing those already stored, so slot 31 keeps its own top, 31 * 10 = 310.
TEST(RouteListLayout, ThirtyTwoRowsAtMostAndHugeRectanglesSaturate) {
  std::string text = "1,2,3,\r\n";
  for (int i = 0; i < 40; ++i) text += "Line_,0,0,0,0,A,0," + std::to_string(i * 10) + ",100,10,\r\n";
  text += "MarkRect,2147483000,2147483000,10,10,\r\n";
  RouteListLayout l{};
  RouteListLayout_Reset(&l, 18);
  RouteListLayout_Parse(&l, text.data());
  EXPECT_EQ(l.rowsPerPage, kRouteListSlots);
  EXPECT_EQ(l.slots[31].row.top, 310);
  EXPECT_GT(l.slots[31].mark.top, 0) << "held at the 32-bit range, never wrapped";
}

// A route record of the tests' own.
struct Route {
  // Owns the record. The rig and the legs hold plain pointers into it, so it has to stay in place
  // while they are in use.
  std::unique_ptr<RouteRecord> record = std::make_unique<RouteRecord>();
  Route() { std::memset(record.get(), 0, sizeof(RouteRecord)); }
  // Leg j with steps of these names and lengths (the last the arrival).
  void Leg(int j, const std::vector<std::pair<const char*, float>>& steps) {
    // Steps and points live in the record's own arrays, and the leg merely points at row j of
    // them. Nothing here checks j or the number of steps, so a test must keep both within those
    // arrays, with room for one point more than there are steps.
    RouteRecord& r = *record;
    RouteResult& leg = r.legs[j];
    leg.steps = r.steps[j];
    leg.points = r.points[j];
    leg.stepCount = static_cast<int32_t>(steps.size());
    leg.pointCount = leg.stepCount + 1;
    // Point i of leg j is (100j + i, 10i), so a coordinate tells which leg and point it came from:
    // x 104 is point 4 of leg 1.
    for (int32_t i = 0; i < leg.pointCount; ++i) leg.points[i] = {100.0f * j + i, 10.0f * i};
    for (int32_t i = 0; i < leg.stepCount; ++i) {
      RouteStep& s = leg.steps[i];
      // Copies at most one byte less than the field holds; the zeroed record supplies the
      // terminator when a name is cut.
      std::strncpy(s.roadName, steps[i].first, sizeof s.roadName - 1);
      s.length = steps[i].second;
      s.firstPoint = i;
      s.mapId = static_cast<int16_t>(j);
      s.roadId1 = static_cast<kit::ObjId>(1000 * j + i);
    }
    // Taking the larger count lets legs be filled in either order; an index skipped in between
    // would count as a leg without steps.
    r.legCount = std::max(r.legCount, j + 1);
  }
};

TEST(RouteListRows, RoadsMergeShortStepsAreSkippedAndTheDestinationEnds) {
  Route route;
  route.Leg(0, {{"A", 100}, {"A", 50}, {"B", 0.5f}, {"A", 25}, {"B", 40}, {"", 30}, {"C", 0}});
  route.Leg(1, {{"B", 10}, {"D", 20}, {"D", 5}, {"E", 0}});
  RouteListRow rows[kRouteListRows];
  const int32_t n = RouteList_FillRows(*route.record, rows, kRouteListRows);
  struct Want {
    int leg, step;
    float length;
    int icon;
  };
  // The run adds up as 100 + 50 + 25 = 175; the skipped 0.5 is not added to it.
  const Want want[] = {{0, 0, 175, 0},   // A + A + A: the half-metre B neither starts a row nor ends the run
                       {0, 4, 40, -1},   // B
                       {0, 5, 30, -1},   // the unnamed road
                       {1, 0, 10, 0},    // a new leg starts a row, though B again
                       {1, 1, 25, -1},   // D + D (the arrival E is not listed)
                       {1, 3, 0, -1}};   // the destination: the last step of the last leg
  ASSERT_EQ(n, 6);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(rows[i].leg, want[i].leg) << i;
    EXPECT_EQ(rows[i].step, want[i].step) << i;
    EXPECT_FLOAT_EQ(rows[i].length, want[i].length) << i;
    EXPECT_EQ(rows[i].icon, want[i].icon) << i;
    EXPECT_EQ(rows[i].avoid, 0);
  }
  // Step 0 runs from point 0 to point 1, hence x 1. The second leg has four steps and so five
  // points, and its last, point 4, gives the destination x 104.
  EXPECT_FLOAT_EQ(rows[0].x, 1.0f) << "the last point of the row's first step";
  EXPECT_FLOAT_EQ(rows[5].x, 104.0f) << "the destination: the leg's last point";
}

TEST(RouteListRows, ALongRouteListsItsFirstRowsAndCorruptCountsStayInTheRecord) {
  Route route;
  std::vector<std::pair<const char*, float>> steps;
  // Static because the step list keeps pointers to the names. Each name differs, so no two steps
  // merge and row i must be step i, which the check on the last row relies on.
  static char names[1200][8];
  for (int i = 0; i < 1200; ++i) {
    std::snprintf(names[i], sizeof names[i], "R%d", i);
    steps.push_back({names[i], 12.0f});
  }
  route.Leg(0, steps);
  RouteListRow rows[kRouteListRows];
  EXPECT_EQ(RouteList_FillRows(*route.record, rows, kRouteListRows), kRouteListRows);
  EXPECT_EQ(rows[kRouteListRows - 1].step, kRouteListRows - 1);
  // Counts and point indexes past the arrays: read within them.
  RouteResult& leg = route.record->legs[0];
  leg.stepCount = 1 << 30;
  leg.pointCount = 1 << 30;
  // A step ends at the point where the next one begins, so the bad index in step 3 shows up in row
  // 2: its x would be 3, and becomes 0 once the index is held to the first point.
  leg.steps[3].firstPoint = -77;
  leg.steps[5].firstPoint = 1 << 30;
  route.record->legCount = 99;
  EXPECT_EQ(RouteList_FillRows(*route.record, rows, kRouteListRows), kRouteListRows);
  EXPECT_FLOAT_EQ(rows[2].x, 0.0f) << "a point index below the array: its first point";
}

// Pages count from 0, and the cases fit (page + 1) * perPage < rows: 11 rows by 5 on page 1 gives
// 10 < 11, while 10 rows give 10 < 10 and stop. With 0 per page that comparison would hold on each
// page, so the answer there has to be no.
TEST(RouteListRows, TheNextPageRule) {
  struct Case {
    int rows, perPage, page;
    bool next;
  };
  for (const Case& c : {Case{10, 5, 0, true}, Case{10, 5, 1, false}, Case{11, 5, 1, true}, Case{0, 5, 0, false},
                        Case{10, 0, 0, false}, Case{512, 1, 510, true}})
    EXPECT_EQ(RouteList_HasNextPage(c.rows, c.perPage, c.page), c.next) << c.rows << "/" << c.perPage << " on " << c.page;
}

// A state over records of the tests' own, with the slots the list calls.
struct Rig {
  Route route;
  BaseApiTable api{};
  SharedBlocks shared{};
  BaseApiRecord base{};
  NavContext nav{};
  MapEngine engine{};
  NavViewState view{};
  DrawState draw{};
  MapCatalog catalog{};
  ManeuverEntry maneuvers[4]{};
  RouteListHandle* handle = nullptr;
  static inline Rig* current = nullptr;
  // Static because the slots are plain function pointers and their lambdas can't capture the rig.
  // Two rigs alive at once would share these values.
  static inline int calls = 0;
  static inline int busyDuringCall = 0;
  static inline int legDuringCall = -1;

  Rig() {
    current = this;
    calls = 0;
    // The navigator and the shared block get the same route and maneuver storage, so a change made
    // through one is seen through the other. The wiring has to be complete before the list is
    // loaded on it.
    nav.engine = &engine;
    nav.route = route.record.get();
    nav.maneuvers = maneuvers;
    shared.route = route.record.get();
    shared.view = &view;
    shared.draw = &draw;
    shared.catalog = &catalog;
    shared.maneuvers = maneuvers;
    base.nav = &nav;
    base.engine = &engine;
    base.shared = &shared;
    base.api = &api;
    // Stands in for the guidance call. It notes the busy word and leg it ran under, then spoils
    // all four maneuver entries and the next road name, so a caller that fails to restore them is
    // caught. The 4 must match the size of the rig's array.
    api.Guide_GetManeuver = [](NavContext* n, int32_t step, int32_t* next) -> int32_t {
      ++calls;
      busyDuringCall = n->busy;
      legDuringCall = n->route->currentLeg;
      std::memset(n->maneuvers, 0x5A, sizeof(ManeuverEntry) * 4);
      n->maneuvers[0].routeStep = step;
      n->maneuvers[0].turnClass = 3;
      std::strcpy(n->route->nextRoadName, "overwritten");
      *next = step;
      return step;
    };
    api.Win_PatBlt = [](HWND, int32_t, int32_t, int32_t, int32_t, intptr_t, DWORD) {};
    handle = RouteList_Load(&base, nullptr);
  }
  // The list is released in the destructor's body, while the records it points to still exist.
  ~Rig() {
    RouteList_Exit(handle);
    current = nullptr;
  }
  RouteListState* state() const { return handle->state; }
};

TEST(RouteListTurnIcon, ItHoldsTheNavigatorsWordAndPutsTheGuidanceRecordBack) {
  Rig rig;
  rig.route.Leg(0, {{"A", 100}, {"B", 50}, {"C", 0}});
  rig.route.Leg(1, {{"D", 100}, {"E", 50}, {"F", 0}});
  RouteRecord& r = *rig.route.record;
  r.currentLeg = 0;
  r.currentResult = &r.legs[0];
  std::strcpy(r.nextRoadName, "B");
  rig.maneuvers[0].routeStep = 1;
  rig.maneuvers[0].turnClass = 1;
  ManeuverEntry before[4];
  std::memcpy(before, rig.maneuvers, sizeof before);
  // A negative word means free, left so by an earlier holder, and a positive one means held. The
  // call may therefore enter, and on leaving it stores its own code negated.
  rig.nav.busy = -13;
  RouteListRow row{50, 0, 0, 1, 1, 1, 0, kRouteListIconUnknown, 0};
  ASSERT_TRUE(RouteList_TurnIcon(&rig.base, &row));
  EXPECT_EQ(row.icon, 3) << "the first entry's turn class, its step being the row's";
  EXPECT_EQ(Rig::busyDuringCall, kRouteListNavCode) << "slot 2 ran under the navigator's word";
  EXPECT_EQ(Rig::legDuringCall, 1) << "on the row's leg";
  EXPECT_EQ(rig.nav.busy, -kRouteListNavCode);
  EXPECT_EQ(r.currentLeg, 0);
  EXPECT_EQ(r.currentResult, &r.legs[0]);
  EXPECT_EQ(std::memcmp(before, rig.maneuvers, sizeof before), 0) << "the maneuver entries others read, back";
  EXPECT_STREQ(r.nextRoadName, "B");

  struct Held {
    int32_t navWord;
    int32_t engineWord;
  };
  // Either word alone is enough to refuse: first the navigator's is held, then the engine's while
  // the navigator's is free.
  for (const Held& h : {Held{13, 0}, Held{-1, 1}}) {
    rig.nav.busy = h.navWord;
    rig.engine.busy = h.engineWord;
    Rig::calls = 0;
    RouteListRow waiting{50, 0, 0, 1, 1, 1, 0, kRouteListIconUnknown, 0};
    EXPECT_FALSE(RouteList_TurnIcon(&rig.base, &waiting));
    EXPECT_EQ(waiting.icon, kRouteListIconUnknown) << "computed on a later paint";
    EXPECT_EQ(Rig::calls, 0);
    EXPECT_EQ(rig.nav.busy, h.navWord) << "the holder's word untouched";
  }
}

// The rebuild runs on a second thread because it blocks until the flag is released. The test holds
// the flag itself, in place of a paint.
TEST(RouteListBusy, ARebuildWaitsWhileAPaintHoldsTheBusyFlag) {
  Platform_UseVirtualClock(TRUE);
  Rig rig;
  rig.route.Leg(0, {{"A", 100}, {"B", 50}, {"C", 0}});
  RouteListState* s = rig.state();
  ASSERT_TRUE(kit::Busy_TryEnter(&s->busy)) << "a paint holds the flag";
  std::atomic<bool> done{false};
  std::thread events([&] {
    RouteList_OnEvent(rig.handle, kRouteListEventRefill, 0, 0);
    done = true;
  });
  for (int i = 0; i < 50 && !done; ++i) Sleep(10);
  EXPECT_FALSE(done) << "the rebuild waits while the paint runs";
  EXPECT_EQ(s->rowCount, 0);
  EXPECT_EQ(rig.handle->window->refilling, 0);
  // The flag must be released before the join; the other way round, both threads would wait for
  // each other.
  kit::Busy_Leave(&s->busy);
  events.join();
  // A, B and the destination C, which is listed despite its length of 0.
  EXPECT_EQ(s->rowCount, 3);
  EXPECT_EQ(s->busy, 0);
  // Other event types do nothing.
  s->rowCount = 0;
  EXPECT_EQ(RouteList_OnEvent(rig.handle, 4, 0, 0), 1);
  EXPECT_EQ(s->rowCount, 0);
  Platform_UseVirtualClock(FALSE);
}

TEST(RouteListPaging, ALayoutWithoutRowsPagesNowhere) {
  Rig rig;
  rig.route.Leg(0, {{"A", 100}, {"B", 50}, {"C", 0}});
  RouteListState* s = rig.state();
  RouteListLayout_Reset(&s->layout, 18);
  std::string text = "1,2,3,\r\nA,0,0,100,100,\r\n";
  RouteListLayout_Parse(&s->layout, text.data());
  // With no button action set, the tap further down can reach nothing but the list's own handling
  // of rows and pages.
  for (int b = 0; b < kRouteListButtons; ++b) s->layout.buttons[b].action = nullptr;
  RouteList_Fill(s);
  ASSERT_EQ(s->layout.rowsPerPage, 0);
  // The list does have rows, so it is the page size of 0, and not an empty route, that leaves
  // nothing to select or turn to.
  ASSERT_EQ(s->rowCount, 3);
  RouteList_SelectRow(s, 0);
  EXPECT_EQ(rig.view.redrawFlag, 0) << "no row on the page to select";
  RouteList_OnClick(s, 10, 10);
  EXPECT_EQ(s->layout.page, 0);
  EXPECT_EQ(s->busy, 0);
}

}  // namespace
