// View commands through the navigator (slot 34's work): key repeats, zooms
// left to the worker, zooms that re-select the region map, and everything
// else handed to the view commands at once.
#include <gtest/gtest.h>

#include <atomic>

#include "core/map/view_request.h"
#include "core/nav/nav_busy.h"
#include "core/nav/view_command.h"
#include "core/view/map_view.h"
#include "tests/core/nav/nav_test_support.h"

namespace {

using navtest::RecordingCalls;

// The fixture sends view commands through the navigator and checks what reaches a set of recording
// services, which log calls as text such as "operate 6 2 0 0". In these tests a command answers 0
// when refused, 1 when it is dropped or left as a pending request, and 7 when it was carried out
// at once. The navigator's thread state, with its cycle counter and command flag, carries over
// from one command to the next, so the order of calls within a test matters.
class ViewCommands : public testing::Test {
 protected:
  void SetUp() override {
    navtest::InstallRecordingServices();
    view_ = MapView_Create(n_.engine(), 64, 48, 0, 0);
  }
  void TearDown() override { MapView_Free(view_); }
  int32_t Command(int32_t command, int32_t a, int32_t b = 0, int32_t c = 0) {
    return Nav_ViewCommand(n_.nav(), view_, command, a, b, c, nullptr, nullptr, nullptr);
  }
  int32_t Counter() { return n_.nav()->thread->cycleCounter; }

  navtest::Navigator n_;
  MapView* view_ = nullptr;
};

TEST_F(ViewCommands, AKeyRepeatWithin160MillisecondsIsDroppedAndPushesTheNextOneBack) {
  // 100 is below 160, so the repeat is dropped and the counter becomes 100 + 240 = 340. That is
  // past the limit, so the next repeat runs and sets it back to 0.
  n_.nav()->thread->cycleCounter = 100;
  EXPECT_EQ(Command(kViewPanLeft, 2), 1);
  EXPECT_EQ(Counter(), 340) << "dropped: 240 ms added";
  EXPECT_TRUE(RecordingCalls().Log().empty());
  EXPECT_EQ(Command(kViewPanLeft, 2), 7) << "the next repeat is acted on";
  EXPECT_EQ(Counter(), 0);
  EXPECT_EQ(RecordingCalls().Count("operate 6 2 0 0"), 1);
  // The counter is shared between commands: a different command code is dropped too, as the
  // counter has just been set to 0.
  EXPECT_EQ(Command(kViewPanLeft + 1, 2), 1) << "at once again: dropped";
  EXPECT_EQ(Command(kViewPanLeft, 1), 7) << "a first press is never dropped";
}

TEST_F(ViewCommands, AZoomWithoutSpanIsLeftToTheWorkerAndOthersRunAtOnce) {
  EXPECT_EQ(Command(kViewZoomOut, 9), 1);
  EXPECT_TRUE(RecordingCalls().Log().empty());
  ViewRequest pending{};
  ASSERT_TRUE(ViewRequest_Read(n_.engine(), &pending));
  EXPECT_EQ(pending.view, view_);
  EXPECT_EQ(pending.type, kViewZoomOut);
  EXPECT_EQ(pending.a, 9);
  // Leaving a zoom to the worker changes the draw level, while the zoom with a span below must not
  // touch it. It is set to 1 in between to tell the two apart.
  EXPECT_EQ(MapView_DrawLevel(view_), -6);

  MapView_SetDrawLevel(view_, 1);
  EXPECT_EQ(Command(kViewZoomIn, 2, 5, 6), 7) << "a zoom with a span runs now";
  EXPECT_EQ(RecordingCalls().Count("operate 4 2 5 6"), 1);
  EXPECT_EQ(MapView_DrawLevel(view_), 1) << "and lets the frame go on";
  EXPECT_EQ(Command(kViewFitMap, 0), 7);
  EXPECT_EQ(RecordingCalls().Count("operate 10 0 0 0"), 1);
}

TEST_F(ViewCommands, OneCommandAtATimeAndNoneWithoutAView) {
  n_.nav()->thread->viewCommand = 1;
  EXPECT_EQ(Command(kViewFitMap, 0), 0);
  n_.nav()->thread->viewCommand = 0;
  EXPECT_EQ(Nav_ViewCommand(n_.nav(), nullptr, kViewFitMap, 0, 0, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(RecordingCalls().Log().empty());
  // That this runs also shows that the call without a view did not leave the flag set.
  EXPECT_EQ(Command(kViewFitMap, 0), 7);
  EXPECT_EQ(n_.nav()->thread->viewCommand, 0) << "the flag is let go";
}

TEST_F(ViewCommands, AZoomAtTheCentreFirstSelectsTheRegionMapUnderIt) {
  MapCatalog* catalog = n_.engine()->catalog;
  // Differs from the region found at the point, 5, so a new map has to be selected.
  catalog->currentIndex = 2;
  RecordingCalls().regionAtPoint = 5;
  EXPECT_EQ(Command(kViewZoomInAt, 0), 1);
  EXPECT_EQ(catalog->currentIndex, 5);
  EXPECT_EQ(RecordingCalls().Log(), (std::vector<std::string>{"find", "reload 5"}));
  ASSERT_EQ(n_.Events().size(), 2u);
  EXPECT_EQ(n_.Events()[0].code, NAVEV_MAP_RESELECT_BEGIN);
  EXPECT_EQ(n_.Events()[1].code, NAVEV_MAP_RESELECT_END);
  EXPECT_EQ(n_.nav()->route->mapSwitchCounter, -100);
  ViewRequest pending{};
  ASSERT_TRUE(ViewRequest_Read(n_.engine(), &pending));
  EXPECT_EQ(pending.type, kViewZoomIn) << "stored as a plain zoom";

  // The current map is 5 from the step above. Finding 7 would normally switch, but a held
  // navigation word or a simulated drive prevents it. The zoom itself is still accepted and
  // answers 1 in each case.
  struct Case {
    const char* what;
    int32_t found;
    int32_t navWord;
    int32_t simulation;
  } unchanged[] = {
      {"the same map", 5, 0, 0},
      {"no map there", -1, 0, 0},
      {"the navigator is busy", 7, 13, 0},
      {"a simulated drive runs", 7, 0, 1},
  };
  for (const Case& c : unchanged) {
    // Clears the recorded calls, so regionAtPoint is set after it.
    RecordingCalls().Clear();
    n_.ClearEvents();
    RecordingCalls().regionAtPoint = c.found;
    n_.nav()->busy = c.navWord;
    n_.nav()->settings->simulation = c.simulation;
    EXPECT_EQ(Command(kViewZoomOutAt, 0), 1) << c.what;
    EXPECT_EQ(catalog->currentIndex, 5) << c.what;
    EXPECT_TRUE(n_.Events().empty()) << c.what;
  }
}

TEST_F(ViewCommands, APendingPanIsClampedToSixPixelsAndRunsWithTheOverlay) {
  // The distances are -20 and 3: the first is cut to -6 with its sign kept, the second is within
  // six and passes unchanged.
  ViewRequest_Publish(n_.engine(), ViewRequest{view_, kViewPanDown, 1, -20, 3, 0, 0, 0});
  EXPECT_EQ(Nav_RunPendingPan(n_.nav()), 1);
  EXPECT_EQ(RecordingCalls().Log(), (std::vector<std::string>{"operate 9 1 -6 3"}));
  ViewRequest_Publish(n_.engine(), ViewRequest{view_, kViewPanDown, 2, 0, 0, 0, 0, 0});
  EXPECT_EQ(Nav_RunPendingPan(n_.nav()), 0) << "only repeats (a = 1) are run";
  // Only pans were published here, so the zoom and held-pointer runners have nothing to do.
  EXPECT_EQ(Nav_RunPendingZoom(n_.nav()), 0);
  EXPECT_EQ(Nav_RunHeldPointer(n_.nav()), 0);
}

}  // namespace
