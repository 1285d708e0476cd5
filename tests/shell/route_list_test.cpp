// The route list on the demo city as the shell opens it: a planned route
// as rows with their turn icons, the map anchored on the list's centre
// mark, paging that centres the map on a row, a road marked to avoid, and
// a key closing the list with the guidance record as it was. The steps run
// from a timer inside the list's own loop, on the quiet virtual clock. The
// list's pages are compared with golden pictures (tests/shell/golden).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "shell/commands/commands.h"
#include "shell/links/route_list.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"
#include "tests/support/golden_picture.h"
#include "tools/lib/pkg_writer.h"
#include "tools/lib/route_list_skin_maker.h"
#include "windows/route_list/route_list_window.h"

namespace {

using namespace shelltest;
namespace fs = std::filesystem;

constexpr UINT_PTR kStepTimer = 0x7157;
constexpr UINT kStepMs = 400;

// Steps run one a timer tick on the window thread, inside whatever loop
// runs there, each with the other threads held (the core's worker plans
// the route a step reads).
struct Steps {
  std::vector<std::function<void()>> steps;
  size_t next = 0;
  HWND window = nullptr;
  static inline Steps* current = nullptr;
  static LRESULT Procedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && current && current->next < current->steps.size()) {
      HostWindows::Hold();
      auto step = current->steps[current->next++];
      step();
      return 0;
    }
    return DefWindowProcW(w, message, wParam, lParam);
  }
  explicit Steps(std::vector<std::function<void()>> s) : steps(std::move(s)) {
    current = this;
    WNDCLASSW wc{};
    wc.lpfnWndProc = Procedure;
    wc.lpszClassName = u"RouteListSteps";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, u"RouteListSteps", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetTimer(window, kStepTimer, kStepMs, nullptr);
  }
  ~Steps() {
    KillTimer(window, kStepTimer);
    DestroyWindow(window);
    current = nullptr;
  }
};

LPARAM Point(int x, int y) { return static_cast<LPARAM>((y << 16) | (x & 0xFFFF)); }

void Tap(HWND window, int x, int y) {
  PostMessageW(window, WM_LBUTTONDOWN, 1, Point(x, y));
  PostMessageW(window, WM_LBUTTONUP, 0, Point(x, y));
}

void SaveScreen(HWND map, const char* name) {
#ifdef ROAVEL_TEST_OUTPUT_DIR
  fs::create_directories(ROAVEL_TEST_OUTPUT_DIR "/route_list");
  HDC dc = GetDC(map);
  Platform_SavePng(dc, (std::string(ROAVEL_TEST_OUTPUT_DIR "/route_list/") + name + ".png").c_str());
  ReleaseDC(map, dc);
#else
  (void)map;
  (void)name;
#endif
}

// The list window as it shows now, compared with its golden.
void ExpectListAsGolden(HWND list, const char* name) {
  RECT client{};
  GetClientRect(list, &client);
  HDC dc = GetDC(list);
  EXPECT_EQ(test::CompareWithGolden(dc, client, test::GoldenPath("shell", name)), "");
  ReleaseDC(list, dc);
}

void WriteSkin(const Device& d) {
  tools::LabelFace face;
  ASSERT_TRUE(face.Open(tools::SkinLabelFontPath()));
  tools::SkinFiles files;
  ASSERT_TRUE(tools::MakeRouteListSkin({}, tools::DaySkinPalette(), face, {}, &files));
  tools::PkgWriter pkg;
  pkg.SetHeaderText("route list");
  for (const auto& [name, bytes] : files.members) pkg.Add(name, bytes);
  fs::create_directories(d.Install("cn"));
  pkg.Save(d.Install("cn/ROAVEL_ROUTE_LIST_A.PKG"));
  // The navigator's text engine draws the road names with the language
  // folder's TrueType font.
  fs::copy_file(tools::SkinLabelFontPath(), d.Install("cn/map.ft"));
}

// The shell binds the list's library at its start, before its worker runs,
// and frees it after the worker has ended: the tests reach the list through
// the handle the shell keeps.
RouteListHandle* BoundList(const StaticShell& s) { return static_cast<RouteListHandle*>(s.c->routeList); }

TEST(RouteListOnTheDemoCity, ThePlannedRouteAsRowsWithTurnIconsARoadAvoidedByReplanningAndPaging) {
  constexpr int kAvoidedRow = 1;
  Platform_UseQuietClock(1);
  {
    Device d({kCore});
    d.LinkBuilt(kRouteList);
    d.WriteConfig({{"CodePage", {"936", "86001"}}});
    d.LinkMap(DemoCityPackage());
    WriteSkin(d);
    StaticShell s;
    ASSERT_GE(s.readyMs, 0);
    BaseApiRecord* base = s.c->base;
    const BaseApiTable* api = base->api;
    SharedBlocks* shared = base->shared;
    MapView* view = shared->view->mainView;
    RouteRecord* route = shared->route;
    ASSERT_NE(api->Api_SetStart(view, 112.27f, 30.0f), 0);
    ASSERT_NE(api->Api_SetDestination(view, 112.33f, 29.99f), 0);
    s.windows.RunUntil([&] { return route->legCount > 0 && route->legs[0].stepCount > 2; }, 20000);
    s.windows.RunUntil([&] { return route->legCount > 0 && route->legs[0].stepCount > 2; }, 20000);
    ASSERT_GT(route->legCount, 0);
    ASSERT_GT(route->legs[0].stepCount, 2) << route->legs[0].length;
    s.windows.RunFor(500);
    RouteListHandle* h = BoundList(s);
    ASSERT_NE(h, nullptr);
    RouteListState* list = h->state;
    ManeuverEntry before[4];
    std::memcpy(before, shared->maneuvers, sizeof before);
    const int32_t legBefore = route->currentLeg;
    const RouteResult* resultBefore = route->currentResult;
    HWND map = s.windows.map();
    std::string failures;
    int32_t pageRows = 0, rowCount = 0;
    kit::ObjId avoided = 0;
    std::string avoidedName;
    Steps steps({
        [&] {
          // Open: rows of the route, the map anchored on the centre mark.
          rowCount = list->rowCount;
          pageRows = list->layout.rowsPerPage;
          EXPECT_GT(rowCount, 2);
          EXPECT_EQ(pageRows, tools::RouteListSkinRows({}));
          EXPECT_EQ(shared->view->anchor.x, h->window->centreX);
          EXPECT_EQ(h->window->centreX, 200);
          InvalidateRect(map, nullptr, FALSE);
        },
        [&] {
          SaveScreen(map, "page0");
          // Its first page: the start row with the start icon, the roads
          // after it with their turn icons, each road once.
          ExpectListAsGolden(h->window->window, "route-list-page0.png");
          // Rows: consecutive rows of a leg start on roads of other names;
          // their lengths add up to the listed steps'.
          float rows = 0, stepsLength = 0;
          int32_t listedSteps = 0;
          for (int32_t i = 0; i < rowCount; ++i) rows += list->rows[i].length;
          for (int32_t j = 0; j < route->legCount; ++j)
            for (int32_t k = 0; k + 1 < route->legs[j].stepCount; ++k)
              if (route->legs[j].steps[k].length >= 1.0f) {
                stepsLength += route->legs[j].steps[k].length;
                ++listedSteps;
              }
          EXPECT_NEAR(rows, stepsLength, 0.5f);
          EXPECT_LT(rowCount - 1, listedSteps) << "some steps of one road merged into one row";
          for (int32_t i = 1; i + 1 < rowCount; ++i) {
            const RouteListRow& a = list->rows[i - 1];
            const RouteListRow& b = list->rows[i];
            if (a.leg == b.leg) {
              EXPECT_STRNE(route->legs[a.leg].steps[a.step].roadName, route->legs[b.leg].steps[b.step].roadName)
                  << "rows " << i - 1 << " and " << i << " merge";
            }
          }
          // Every row shown of a middle step has its icon, computed while painting.
          for (int32_t k = 0; k < pageRows && k < rowCount; ++k) {
            const RouteListRow& r = list->rows[k];
            if (r.step > 0 && r.step + 1 < route->legs[r.leg].stepCount) {
              EXPECT_GE(r.icon, 0) << "row " << k;
              EXPECT_LT(r.icon, kRouteListIcons) << "row " << k;
            }
          }
          EXPECT_EQ(std::memcmp(before, shared->maneuvers, sizeof before), 0) << "the maneuver entries as they were";
          EXPECT_EQ(route->currentLeg, legBefore);
          EXPECT_EQ(route->currentResult, resultBefore);
          // Mark the second row's road to avoid: the avenue the route
          // follows through the city's centre, round which the new plan
          // takes a route of two pages.
          const RECT& mark = list->layout.slots[kAvoidedRow].mark;
          Tap(h->window->window, (mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2);
        },
        [&] {
          const RouteListRow& row = list->rows[kAvoidedRow];
          EXPECT_EQ(row.avoid, 1);
          avoided = route->legs[row.leg].steps[row.step].roadId1;
          avoidedName = route->legs[row.leg].steps[row.step].roadName;
          InvalidateRect(map, nullptr, FALSE);
        },
        [&] {
          SaveScreen(map, "marked");
          ExpectListAsGolden(h->window->window, "route-list-marked.png");
          const RECT& reroute = list->layout.buttons[kButtonReRoute].rect;
          Tap(h->window->window, (reroute.left + reroute.right) / 2, (reroute.top + reroute.bottom) / 2);
        },
        [&] {
          // The re-planned route leaves the road; its rows are rebuilt.
          ASSERT_GT(route->legCount, 0);
          int32_t steps = 0;
          for (int32_t j = 0; j < route->legCount; ++j)
            for (int32_t k = 0; k < route->legs[j].stepCount; ++k, ++steps)
              EXPECT_NE(route->legs[j].steps[k].roadId1, avoided) << "step " << k << " still on " << avoidedName;
          EXPECT_GT(steps, 2);
          rowCount = list->rowCount;
          EXPECT_GT(rowCount, 2);
          EXPECT_EQ(list->layout.page, 0);
          InvalidateRect(map, nullptr, FALSE);
        },
        [&] {
          SaveScreen(map, "replanned");
          const RECT& next = list->layout.buttons[kButtonNextPage].rect;
          Tap(h->window->window, (next.left + next.right) / 2, (next.top + next.bottom) / 2);
        },
        [&] {
          ASSERT_GT(rowCount, pageRows) << "a route of two pages";
          EXPECT_EQ(list->layout.page, 1);
          EXPECT_EQ(list->layout.selected, 0);
          const RouteListRow& first = list->rows[pageRows];
          EXPECT_FLOAT_EQ(shared->view->centreX, first.x) << "the map centred on the page's first row";
          EXPECT_FLOAT_EQ(shared->view->centreY, first.y);
          InvalidateRect(map, nullptr, FALSE);
        },
        [&] {
          SaveScreen(map, "page1");
          ExpectListAsGolden(h->window->window, "route-list-page1.png");
          PostMessageW(map, WM_KEYDOWN, VK_ESCAPE, 0);  // the OK button's key
          PostMessageW(map, WM_KEYUP, VK_ESCAPE, 0);
        },
    });
    const int32_t result = Cmd_Dispatch(s.c, 3 << 16, "Route List", nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(steps.next, steps.steps.size()) << "every step ran inside the list's loop";
    EXPECT_EQ(h->window->window, nullptr) << "closed";
    EXPECT_EQ(list->package, nullptr);
    EXPECT_EQ(list->layout.background.bitmap, nullptr) << "the images freed";
  }
  Platform_UseRealClock();
}

// The list changes the route it shows (roads avoided, a new plan), so it is
// not opened while a simulated drive runs over that route: the panel greys
// its button then, and the shell leaves the command to the panel.
TEST(RouteListOnTheDemoCity, DuringASimulatedDriveTheListStaysClosedAndOpensAfterIt) {
  Platform_UseQuietClock(1);
  {
    Device d({kCore});
    d.LinkBuilt(kRouteList);
    d.WriteConfig({{"CodePage", {"936", "86001"}}});
    d.LinkMap(DemoCityPackage());
    WriteSkin(d);
    StaticShell s;
    ASSERT_GE(s.readyMs, 0);
    RouteListHandle* h = BoundList(s);
    ASSERT_NE(h, nullptr);
    HWND map = s.windows.map();
    struct Case {
      const char* name;
      int32_t simulation;
      int32_t result;
      bool opened;
    };
    const Case cases[] = {
        {"a simulated drive keeps it closed", kSimRunning, -1, false},
        {"a held simulation too", kSimHeld, -1, false},
        {"after the drive it opens", kSimOff, 1, true},
    };
    for (const Case& k : cases) {
      std::atomic_ref<int32_t>(s.c->base->shared->settings->simulation).store(k.simulation);
      bool opened = false;
      Steps steps({
          [&] {
            opened = h->window->window != nullptr;
            PostMessageW(map, WM_KEYDOWN, VK_ESCAPE, 0);  // the OK button's key
            PostMessageW(map, WM_KEYUP, VK_ESCAPE, 0);
          },
      });
      EXPECT_EQ(Cmd_Dispatch(s.c, 3 << 16, "Route List", nullptr), k.result) << k.name;
      EXPECT_EQ(opened, k.opened) << k.name;
      EXPECT_EQ(h->window->window, nullptr) << k.name;
    }
  }
  Platform_UseRealClock();
}

TEST(RouteListOnTheDemoCity, WithoutItsLayoutTheListDoesNotOpen) {
  Platform_UseQuietClock(1);
  {
    Device d({kCore});
    d.LinkBuilt(kRouteList);
    d.WriteConfig({{"CodePage", {"936", "86001"}}});
    d.LinkMap(DemoCityPackage());
    StaticShell s;
    ASSERT_GE(s.readyMs, 0);
    RouteListHandle* h = BoundList(s);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(NavCore_OpenRouteList(s.c), -1);
    EXPECT_EQ(h->window->window, nullptr);
    EXPECT_FALSE(IsWindow(h->state->window));
  }
  Platform_UseRealClock();
}

}  // namespace
