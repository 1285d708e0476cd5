// The navigation worker on the virtual clock: its cycle's period, the start
// marker's countdown, the deferred commands it runs, the simulated drive's
// steps, its start-up and its stop. The clock stands still unless a test
// advances it, so a cycle runs exactly when its sleep has been used up.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/api/nav_engine.h"
#include "core/map/draw_state.h"
#include "core/map/view_request.h"
#include "core/nav/nav_busy.h"
#include "core/nav/nav_thread.h"
#include "core/nav/nav_worker.h"
#include "core/nav/start_marker.h"
#include "core/nav/view_command.h"
#include "core/view/map_view.h"
#include "platform/platform.h"
#include "tests/core/map/map_test_support.h"
#include "tests/core/nav/nav_test_support.h"
#include "tools/lib/map_package_writer.h"

namespace {

using navtest::Navigator;
using navtest::RecordingCalls;

constexpr DWORD kLatchMs = 20000;  // real time a test waits for the worker at most

// The worker's loop alone, without its start-up.
DWORD LoopOnly(void* nav) {
  NavThread_Loop(static_cast<NavContext*>(nav));
  return 0;
}

class Worker : public testing::Test {
 protected:
  void SetUp() override {
    Platform_UseVirtualClock(FALSE);
    navtest::InstallRecordingServices();
    StartMarker_ResetCountdown();
    nav_ = std::make_unique<Navigator>();
  }
  void TearDown() override {
    nav_.reset();  // stops the worker on the standing clock
    Platform_UseRealClock();
  }
  NavContext* nav() { return nav_->nav(); }
  void MarkReady() { std::atomic_ref<int32_t>(nav()->engine->catalog->ready).store(1); }
  // Starts the loop and waits until its first cycle sleeps.
  void Start(NavThreadMain main = LoopOnly) {
    ASSERT_TRUE(NavThread_Start(nav(), main));
    ASSERT_TRUE(Platform_AwaitClockWaiters(1, kLatchMs));
  }
  // Moves the clock on and waits until the worker sleeps again.
  void Advance(DWORD ms) {
    Platform_AdvanceClock(ms);
    ASSERT_TRUE(Platform_AwaitClockWaiters(1, kLatchMs));
  }
  int32_t Countdown() { return StartMarker_Countdown(); }
  // Stops and joins the worker (before what it reads is freed).
  void Stop() { NavThread_Stop(nav()); }

  std::unique_ptr<Navigator> nav_;
};

struct PeriodCase {
  const char* what;
  void (*set)(NavContext* nav);
  int32_t sleepMs;  // the period plus 10
};

TEST_F(Worker, EachCycleSleepsItsPeriodPlusTenMilliseconds) {
  const PeriodCase cases[] = {
      {"an idle navigator: 100 ms", [](NavContext*) {}, 110},
      {"route planning runs: 1,000 ms", [](NavContext* n) { n->engine->planningThrottle = 1; }, 1010},
      {"tables load: 1,000 ms", [](NavContext* n) { n->engine->loadingThrottle = 2; }, 1010},
      {"a keyword search runs: 1,000 ms", [](NavContext* n) { n->engine->searchThrottle = 1; }, 1010},
      {"the simulated drive runs: 10 ms", [](NavContext* n) { n->settings->simulation = 1; }, 20},
      {"a glide is on: 10 ms",
       [](NavContext* n) { ViewRequest_Pending(n->engine)->a = kPointerGlide; }, 20},
      {"planning wins over the simulated drive",
       [](NavContext* n) {
         n->settings->simulation = 1;
         n->engine->planningThrottle = 1;
       },
       1010},
      {"the engine's own period", [](NavContext* n) { n->engine->workerPeriod = 250; }, 260},
      {"a negative period counts as none", [](NavContext* n) { n->engine->workerPeriod = -5; }, 110},
  };
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(c.what);
    nav_ = std::make_unique<Navigator>();
    StartMarker_ResetCountdown();
    MarkReady();
    c.set(nav());
    Start();
    EXPECT_EQ(Countdown(), 30) << "one cycle ran at the start";
    Advance(c.sleepMs - 1);
    EXPECT_EQ(Countdown(), 30) << "the sleep is not over";
    Advance(1);
    EXPECT_EQ(Countdown(), 60) << "the next cycle ran";
    nav_.reset();
  }
  nav_ = std::make_unique<Navigator>();
}

TEST_F(Worker, TheStartMarkerGoesAfterThirtyFiveCycles) {
  const std::string marker = nav_->Host("RecentTest");
  test::WriteHostFile(marker, std::string(32, '\0'));
  MarkReady();
  Start();
  for (int cycle = 2; cycle <= 34; ++cycle) Advance(110);
  EXPECT_TRUE(std::filesystem::exists(marker)) << "34 cycles";
  EXPECT_EQ(Countdown(), 1020);
  Advance(110);
  EXPECT_FALSE(std::filesystem::exists(marker)) << "the 35th cycle deletes it";
  EXPECT_EQ(Countdown(), -1);
  Advance(110);
  EXPECT_EQ(Countdown(), -1) << "and the countdown stays stopped";
}

TEST_F(Worker, TheFirstCycleSelectsTheMapUnderTheRegionCodeWhenTheWordIsFree) {
  NavBusy_Enter(nav(), kNavBusyClearRoute, 10);  // another operation holds the word
  Start();
  for (int i = 0; i < 3; ++i) Advance(100);
  EXPECT_EQ(std::atomic_ref<int32_t>(nav()->engine->catalog->ready).load(), 0)
      << "the worker waits for the word";
  NavBusy_Leave(nav(), kNavBusyClearRoute);
  Advance(100);  // it claims the word, selects, and sleeps 100 ms more
  EXPECT_EQ(std::atomic_ref<int32_t>(nav()->engine->catalog->ready).load(), 1);
  EXPECT_EQ(NavBusy_Read(nav()), -kNavBusyRegionMap);
}

TEST_F(Worker, ADeferredZoomIsAppliedWithinOneCycleAndOnlyOnce) {
  MapView* view = MapView_Create(nav()->engine, 64, 48, 0, 0);
  ASSERT_NE(view, nullptr);
  MarkReady();
  Start();
  EXPECT_EQ(Nav_ViewCommand(nav(), view, kViewZoomIn, 3, 0, 0, nullptr, nullptr, nullptr), 1)
      << "left to the worker";
  EXPECT_EQ(RecordingCalls().Count("zoom 4 3 0 0 1 0"), 0);
  EXPECT_EQ(MapView_DrawLevel(view), -6) << "the frame in progress is stopped";
  Advance(110);
  EXPECT_EQ(RecordingCalls().Count("zoom 4 3 0 0 1 0"), 1) << "the next cycle zooms";
  EXPECT_EQ(ViewRequest_Pending(nav()->engine)->type, kViewRequestNone);
  EXPECT_EQ(NavBusy_Read(nav()), -kNavBusyPendingZoom);
  Advance(110);
  Advance(110);
  EXPECT_EQ(RecordingCalls().Count("zoom 4 3 0 0 1 0"), 1) << "a zoom runs once";
  Stop();
  MapView_Free(view);
}

TEST_F(Worker, AHeldPointerBecomesAGlideAfterHalfASecondAndThenStepsEveryCycle) {
  MapView* view = MapView_Create(nav()->engine, 64, 48, 0, 0);
  std::vector<maptest::MapEvent> events;
  maptest::RecordMapEvents(nav()->engine, &events);
  MarkReady();
  Start();
  ViewRequest_Publish(nav()->engine,
                      ViewRequest{view, kViewPointer, kPointerHeld, 20, 30, 0, 0, 0});
  Advance(110);  // the cycle starts and waits 500 ms
  EXPECT_TRUE(events.empty());
  Advance(500);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, 2);
  EXPECT_EQ(events[0].phase, 1);
  EXPECT_EQ(ViewRequest_Pending(nav()->engine)->a, kPointerGlide);
  Advance(110);
  Advance(20);
  EXPECT_EQ(RecordingCalls().Count("operate 1 12 20 30"), 2) << "a glide step every 10 ms cycle";
  Stop();
  MapView_Free(view);
}

TEST_F(Worker, KeyPansRepeatAndTurnFastAfterFourHundredMilliseconds) {
  MapView* view = MapView_Create(nav()->engine, 64, 48, 0, 0);
  MarkReady();
  ViewRequest_Publish(nav()->engine,
                      ViewRequest{view, kViewPanLeft, 1, 50, -9, 0, 0, 0});
  Start();
  EXPECT_EQ(RecordingCalls().Count("operate 6 1 6 -6"), 1) << "offsets held to 6 pixels";
  for (int i = 0; i < 3; ++i) Advance(110);
  EXPECT_EQ(RecordingCalls().Count("operate 6 1 6 -6"), 4);
  Advance(110);  // the counter passes 400: the pan turns fast
  EXPECT_EQ(RecordingCalls().Count("operate 6 2 6 -6"), 1);
  EXPECT_EQ(ViewRequest_Pending(nav()->engine)->a, 2);
  Stop();
  MapView_Free(view);
}

TEST_F(Worker, TheSimulatedDriveStepsWhileItRunsAndHoldsWithoutTheFollowFlag) {
  MapView* view = MapView_Create(nav()->engine, 64, 48, 0, 0);
  MapContext* map = nullptr;
  MapContext** cell = &map;  // any map handle: the worker only asks that one is there
  nav()->view->mainView = view;
  nav()->engine->catalog->currentMap = cell;
  nav()->route->currentResult = &nav()->route->legs[0];
  nav()->settings->followFlag = 1;
  nav()->settings->simulation = 1;
  MarkReady();
  Start();
  Advance(20);
  EXPECT_EQ(RecordingCalls().Count("step"), 2);
  RecordingCalls().simWordAfterStep = 0;  // the drive arrives
  Advance(20);
  EXPECT_EQ(RecordingCalls().Count("follow reset"), 1);
  Advance(110);
  EXPECT_EQ(RecordingCalls().Count("step"), 3) << "no steps once it ended";

  std::atomic_ref<int32_t>(nav()->settings->followFlag).store(0);
  std::atomic_ref<int32_t>(nav()->settings->simulation).store(1);
  Advance(110);
  EXPECT_EQ(RecordingCalls().Count("place 1"), 1) << "the car is placed at the car point";
  EXPECT_EQ(std::atomic_ref<int32_t>(nav()->settings->simulation).load(), 2) << "and held there";
  std::atomic_ref<int32_t>(nav()->settings->followFlag).store(1);
  Advance(110);
  EXPECT_EQ(RecordingCalls().Count("resume"), 1) << "the follow flag resumes the drive";
  Stop();
  nav()->view->mainView = nullptr;
  nav()->engine->catalog->currentMap = nullptr;
  MapView_Free(view);
}

TEST_F(Worker, OnTheVirtualClockASimulatedDriveKeepsItsCycleWhateverTheStepAsks) {
  // On the host's clock the worker waits the step's time at the speed
  // shown (Sim_PaceMs); a scripted drive on the virtual clock is the
  // time-lapse its scripts are written for.
  MapView* view = MapView_Create(nav()->engine, 64, 48, 0, 0);
  MapContext* map = nullptr;
  MapContext** cell = &map;
  nav()->view->mainView = view;
  nav()->engine->catalog->currentMap = cell;
  nav()->route->currentResult = &nav()->route->legs[0];
  nav()->settings->followFlag = 1;
  nav()->settings->simulation = 1;
  RecordingCalls().simPaceMs = 500;  // 5 m at 36 km/h
  MarkReady();
  Start();
  Advance(20);
  Advance(20);
  EXPECT_EQ(RecordingCalls().Count("step"), 3);
  Stop();
  RecordingCalls().simPaceMs = 0;
  nav()->view->mainView = nullptr;
  nav()->engine->catalog->currentMap = nullptr;
  MapView_Free(view);
}

TEST_F(Worker, AnIdleNavigatorKeepsItsCycleCounterAtZero) {
  MarkReady();
  Start();
  Advance(110);
  EXPECT_EQ(std::atomic_ref<int32_t>(nav()->thread->cycleCounter).load(), 0);
}

TEST_F(Worker, StartUpPreparesTheCrossMapDataThenOpensNothingWithoutABaseMapEntry) {
  nav()->route->firstOpenedMapIndex = 77;
  RecordingCalls().costsReady = 0;
  Start(NavEngine_WorkerThread);  // sleeping its first 100 ms
  Advance(100);
  EXPECT_EQ(RecordingCalls().Count("costs 2"), 1);
  MarkReady();
  Advance(100);  // then the loop's first cycle
  EXPECT_EQ(RecordingCalls().Count("neighbours"), 0) << "the cost data is not ready";
  EXPECT_EQ(nav()->route->firstOpenedMapIndex, 77) << "no catalogue entry: nothing opened";
  EXPECT_EQ(nav()->route->firstOpenedMap, nullptr);
  EXPECT_EQ(Countdown(), 30);
}

TEST_F(Worker, StartUpOpensTheBaseMapOfTheCatalogueAsTheFirstOpenedMap) {
  const tools::MapPackage package = maptest::SmallPackage();
  tools::SaveMapPackage(package, nav_->Host(tools::kMapPackageFile));
  std::strcpy(nav()->engine->dataDir, "\\");
  std::strcpy(nav()->engine->catalog->mapDir, "\\");
  DrawState_Defaults(nav()->engine->draw);  // the base map "00000001"
  maptest::FillCatalog(nav()->engine->catalog, package.maps);
  Start(NavEngine_WorkerThread);
  Advance(100);
  Advance(100);
  EXPECT_EQ(RecordingCalls().Count("neighbours"), 1);
  EXPECT_EQ(nav()->route->firstOpenedMapIndex, 0) << "\"00000001\" is entry 0";
  ASSERT_NE(nav()->route->firstOpenedMap, nullptr);
  EXPECT_EQ(std::string(Map_GetName(static_cast<MapHandle>(nav()->route->firstOpenedMap))),
            "00000001");
  EXPECT_EQ(NavBusy_Read(nav()), -kNavBusyRegionMap) << "opened under the region code";
}

TEST_F(Worker, StartUpBuildsTheNeighbourTableOnlyWhenNoMapIsBeingOpened) {
  // The panel's thread holds the region word while it opens a map (slot
  // 20): the table, which reads the engine's package, waits until it ends.
  MarkReady();
  NavBusy_Enter(nav(), kNavBusyRegionMap, 10);
  Start(NavEngine_WorkerThread);
  Advance(100);
  Advance(100);
  Advance(100);
  EXPECT_EQ(RecordingCalls().Count("neighbours"), 0) << "built while a map was being opened";
  NavBusy_Leave(nav(), kNavBusyRegionMap);
  Advance(100);
  EXPECT_EQ(RecordingCalls().Count("neighbours"), 1);
}

TEST_F(Worker, StoppingARunningWorkerNeedsNoClockAndFreesNothingItStillReads) {
  MarkReady();
  Start();
  Advance(110);
  const DWORD before = GetTickCount();
  // The sleep ends on the stop flag; the worker leaves its loop and is
  // joined before the engine and the context are freed (the sanitizers
  // see any read of them after).
  nav_.reset();
  EXPECT_EQ(GetTickCount(), before) << "no time had to pass";
  EXPECT_EQ(Platform_ClockWaiters(), 0) << "nothing is left waiting";
}

TEST_F(Worker, StoppingAWorkerThatWaitsForTheNavigationWordEndsItsWait) {
  NavBusy_Enter(nav(), kNavBusyClearRoute, 10);
  Start();  // the first cycle polls the word every 100 ms
  EXPECT_EQ(std::atomic_ref<int32_t>(nav()->engine->catalog->ready).load(), 0);
  NavContext* n = nav();
  NavThread_Stop(n);
  EXPECT_EQ(std::atomic_ref<HANDLE>(n->thread->thread).load(), nullptr) << "it left its loop";
  EXPECT_EQ(NavBusy_Read(n), kNavBusyClearRoute) << "and never claimed the word";
  NavBusy_Leave(n, kNavBusyClearRoute);
}

}  // namespace
