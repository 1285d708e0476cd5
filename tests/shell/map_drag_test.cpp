// The pen on the map with the panel's stand-in: a tap on the map while no
// page is shown opens the panel's page, a drag moves the map and opens
// nothing, in the flat map and in 3D alike (in 3D the press centres the map
// on the pressed point and the view answers every up as it does a click).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/oprt_api.h"
#include "shell/events/map_drag.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/shell/static_shell.h"

namespace {

using namespace shelltest;

size_t PageChanges(const Device& d) {
  size_t n = 0;
  for (const std::string& line : d.Log()) n += line.rfind("panel page ", 0) == 0;
  return n;
}

TEST(MapDrag, ATapOpensThePageAndADragDoesNotInTheFlatMapAndIn3D) {
  Platform_UseQuietClock(1);
  {
    Device d({kCore, kPanel});
    d.WriteConfig({});
    d.LinkMap(DemoCityPackage());
    StaticShell s;
    ASSERT_GE(s.readyMs, 0);
    NavViewState* view = s.shared()->view;
    OprtShared* panel = s.c->panel->shared;
    struct Case {
      const char* what;
      int32_t threeD;
      int32_t toX, toY;  // where the pen goes up, from a press at (300, 300)
      bool opensPage;
    } cases[] = {
        {"a tap on the flat map", 0, 300, 300, true},
        {"a drag on the flat map", 0, 500, 260, false},
        {"a tap in 3D", 1, 300, 300, true},
        {"a drag in 3D", 1, 500, 260, false},
        {"a drag in 3D that only goes down the screen", 1, 300, 400, false},
        {"a pen that wobbles within its slop in 3D", 1, 300 + kClickSlop, 300 - kClickSlop, true},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(k.what);
      view->perspectiveValue = k.threeD;
      if (view->perspective) *view->perspective = k.threeD;
      s.windows.RunFor(300);
      NavCore_Store(panel->currentPage, -1);  // the map alone, page 1 put away
      const size_t before = PageChanges(d);
      NavCore_OnPointer(s.c, kPointerDown, 1, 300, 300);
      NavCore_OnPointer(s.c, kPointerMove, 1, (300 + k.toX) / 2, (300 + k.toY) / 2);
      NavCore_OnPointer(s.c, kPointerMove, 1, k.toX, k.toY);
      NavCore_OnPointer(s.c, kPointerUp, 1, k.toX, k.toY);
      s.windows.RunFor(300);
      EXPECT_EQ(PageChanges(d) - before, k.opensPage ? 1u : 0u);
      if (k.opensPage) {
        EXPECT_EQ(NavCore_Load(panel->currentPage), 1);
      }
    }
    view->perspectiveValue = 0;
    if (view->perspective) *view->perspective = 0;
  }
  Platform_UseRealClock();
}

}  // namespace
