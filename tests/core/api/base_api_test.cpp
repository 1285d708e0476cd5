/*
 * Loads the base API and checks the record it returns: how its engine, navigator and shared blocks
 * point at one another, which table slots hold functions, and how loading and exiting behave. The
 * loaded record is process-wide, since BaseApi_Record and NavEngine_Current return it and its
 * engine until BaseApi_Exit clears both. Each successful load is therefore paired with an exit
 * before the next test loads again. The fixture does this for most tests; those about failing
 * loads and about the worker thread load and exit by themselves, because the exit is part of what
 * they check.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>

#include "core/api/nav_engine.h"
#include "core/base_api.h"
#include "core/nav/nav_thread.h"
#include "platform/platform.h"
#include "tests/support/failing_allocations.h"

namespace {

// Loads the core's records for one test and exits afterwards.
class LoadedCore : public ::testing::Test {
 protected:
  void SetUp() override { record_ = BaseApi_Load(); }
  void TearDown() override {
    if (record_) BaseApi_Exit();
  }
  BaseApiRecord* record_ = nullptr;
};

TEST_F(LoadedCore, RecordsAreLinkedAsTheLoaderExpects) {
  // The checks below dereference the record, so a failed load has to end the test here.
  ASSERT_NE(record_, nullptr);
  EXPECT_EQ(BaseApi_Record(), record_);
  EXPECT_EQ(record_->module, nullptr) << "the loader writes the module handle";
  ASSERT_NE(record_->nav, nullptr);
  EXPECT_EQ(record_->engine, record_->nav->engine);
  EXPECT_EQ(record_->engine->nav, record_->nav);
  EXPECT_EQ(NavEngine_Current(), record_->engine);
  // The holder is a cell that contains the navigator's address, hence the extra dereference.
  EXPECT_EQ(*record_->nav->holder, record_->nav);
  EXPECT_EQ(record_->nav->viewOwner->id, 1000);
  EXPECT_EQ(record_->nav->viewOwner->context, record_->nav);
  EXPECT_EQ(record_->nav->car->route, record_->nav->route);
  EXPECT_EQ(record_->nav->car->stepWord, -1);
  EXPECT_EQ(record_->engine->draw->drawMode, 2);
  EXPECT_EQ(record_->engine->handle->engine, record_->engine);

  // The shared blocks must hold the very addresses the navigator and engine use. A copy with equal
  // contents would fail these comparisons.
  const SharedBlocks* s = record_->shared;
  const NavContext* n = record_->nav;
  EXPECT_EQ(s->route, n->route);
  EXPECT_EQ(s->view, n->view);
  EXPECT_EQ(s->maneuvers, n->maneuvers);
  EXPECT_EQ(s->settings, n->settings);
  EXPECT_EQ(s->gps, n->gps);
  EXPECT_EQ(s->guidePanel, n->guidePanel);
  EXPECT_EQ(s->track, n->track);
  EXPECT_EQ(s->draw, record_->engine->draw);
  EXPECT_EQ(s->catalog, record_->engine->catalog);
  // The held match and the mode are fields inside the navigator and engine records, so the shared
  // entry is the address of the field itself.
  EXPECT_EQ(s->heldMatch, &record_->nav->heldMatch);
  EXPECT_EQ(s->engineMode, &record_->engine->mode);
  EXPECT_NE(s->display, nullptr);
  EXPECT_NE(s->pointList, nullptr);
  EXPECT_EQ(s->module, nullptr);
}

// The callback returns false for a load that failed and true for one that went through. After a
// failure both process-wide pointers must be null, or later callers would reach a half-built
// record.
TEST(BaseApiLoad, ALoadThatRunsOutOfMemoryFailsWholeAndLeavesNothing) {
  const int failed = test::FailEachAllocation([] {
    BaseApiRecord* record = BaseApi_Load();
    if (!record) {
      EXPECT_EQ(BaseApi_Record(), nullptr);
      EXPECT_EQ(NavEngine_Current(), nullptr);
      return false;
    }
    EXPECT_EQ(BaseApi_Record(), record);
    // No fixture cleans up here, so the successful load has to be ended inside the callback.
    BaseApi_Exit();
    return true;
  });
  // The record, the engine's and the navigator's records, the tables and
  // the shared blocks of the record.
  EXPECT_GE(failed, 30);
}

TEST_F(LoadedCore, WritesThroughEitherPathAreSeenThroughTheOther) {
  record_->shared->route->legCount = 3;
  EXPECT_EQ(record_->nav->route->legCount, 3);
  record_->nav->gps->status = 'A';
  EXPECT_EQ(record_->shared->gps->status, 'A');
  *record_->shared->engineMode = 1;
  EXPECT_EQ(record_->engine->mode, 1);
  // Element 3 is used instead of the first, so the two paths must agree on the array's layout as
  // well as its start.
  record_->shared->maneuvers[3].turnClass = 5;
  EXPECT_EQ(record_->nav->maneuvers[3].turnClass, 5);
}

TEST_F(LoadedCore, OwnSlotsAnswerAndOthersWaitForTheirModules) {
  const BaseApiTable* t = record_->api;
  EXPECT_EQ(t->Api_Echo4(0x12345678), 0x12345678);
  EXPECT_EQ(t->Api_Echo6(-7), -7);
  EXPECT_EQ(t->Api_ReturnOne47(), 1);
  EXPECT_EQ(t->Api_ReturnOne113(), 1);
  EXPECT_EQ(t->Api_ReturnOne135(), 1);
  EXPECT_EQ(t->Api_ReturnMinusOne108(), -1);
  EXPECT_EQ(t->reserved79, nullptr);
  EXPECT_EQ(t->reserved80, nullptr);
  // The navigator's slots.
  for (const void* slot :
       {reinterpret_cast<const void*>(t->Nav_DrawRouteOverlay),
        reinterpret_cast<const void*>(t->Api_RotateMainView),
        reinterpret_cast<const void*>(t->NavEngine_Start),
        reinterpret_cast<const void*>(t->Api_ViewCommand),
        reinterpret_cast<const void*>(t->Api_ShowGuidePanel),
        reinterpret_cast<const void*>(t->Track_Load), reinterpret_cast<const void*>(t->Settings_Save),
        reinterpret_cast<const void*>(t->Api_SelectLeg),
        reinterpret_cast<const void*>(t->Nav_SetHeadingUp),
        reinterpret_cast<const void*>(t->Track_Record), reinterpret_cast<const void*>(t->Api_GetVolume),
        reinterpret_cast<const void*>(t->Api_SetVolume),
        reinterpret_cast<const void*>(t->Api_ClearHeldMatch),
        reinterpret_cast<const void*>(t->Api_RotateSecondView),
        reinterpret_cast<const void*>(t->BaseApi_Control)})
    EXPECT_NE(slot, nullptr);
  // The extension table's route along points answers since route planning landed.
  EXPECT_NE(record_->ext->Route_AlongPoints, nullptr);
}

// The table is a fixed interface between the libraries: every slot holds a
// function except the two the table keeps reserved, which stay empty.
TEST_F(LoadedCore, EverySlotButTheReservedOnesHoldsAFunction) {
  ASSERT_NE(record_, nullptr);
  const BaseApiTable* t = record_->api;
  // Copying the table into an array lets slots be visited by number. This relies on the table
  // being kBaseApiSlots entries, each the size of a pointer.
  void* slots[kBaseApiSlots];
  std::memcpy(slots, t, sizeof slots);
  constexpr size_t kReserved[] = {offsetof(BaseApiTable, reserved79) / sizeof(void*),
                                  offsetof(BaseApiTable, reserved80) / sizeof(void*)};
  // A slot's number is its byte offset divided by the pointer size, so with 8-byte pointers offset
  // 632 is slot 79. Adding or removing a slot ahead of these two stops the build here.
  static_assert(kReserved[0] == 79 && kReserved[1] == 80);
  int filled = 0;
  for (size_t slot = 0; slot < kBaseApiSlots; ++slot) {
    const bool reserved = slot == kReserved[0] || slot == kReserved[1];
    // Comparing the two conditions catches both an ordinary slot left empty and a reserved slot
    // that was filled.
    EXPECT_EQ(slots[slot] != nullptr, !reserved) << "slot " << slot << (reserved ? " (reserved)" : "");
    filled += slots[slot] != nullptr;
  }
  EXPECT_EQ(filled, kBaseApiSlots - 2);
}

// The worker thread increments the counter while the test thread polls it, so it has to be atomic.
std::atomic<int> g_probeLoops{0};

// Stands in for the navigator's worker: it reads engine records until it
// sees its stop flag, so freeing them before it stops would be caught.
DWORD ProbeWorker(void* p) {
  auto* nav = static_cast<NavContext*>(p);
  while (!NavThread_Stopping(nav)) {
    // The value is not used, and volatile keeps the compiler from dropping the read of the
    // engine's records.
    volatile int32_t code = nav->engine->draw->codePage;
    (void)code;
    g_probeLoops++;
    Sleep(5);
  }
  // Leaving comes after the last read of the records, because from then on the worker no longer
  // needs them.
  NavThread_Leave(nav);
  return 0;
}

TEST(BaseApiExit, StopsTheWorkerBeforeTheEngineIsFreed) {
  BaseApiRecord* record = BaseApi_Load();
  // The counter may hold loops from an earlier test. Starting from zero, the wait below ends only
  // when this worker has read the records at least once, so the exit meets a running worker.
  g_probeLoops = 0;
  ASSERT_TRUE(NavThread_Start(record->nav, ProbeWorker));
  while (g_probeLoops == 0) Sleep(1);
  EXPECT_EQ(BaseApi_Exit(), 1);
  EXPECT_EQ(BaseApi_Record(), nullptr);
  EXPECT_EQ(NavEngine_Current(), nullptr);
  EXPECT_EQ(BaseApi_Exit(), 1) << "a second exit finds nothing to free";
}

TEST(BaseApiExit, TheShellCanStopTheWorkerFirstAndTheExitStillEndsCleanly) {
  BaseApiRecord* record = BaseApi_Load();
  ASSERT_NE(record->ext->NavEngine_StopWorker, nullptr);
  g_probeLoops = 0;
  ASSERT_TRUE(NavThread_Start(record->nav, ProbeWorker));
  while (g_probeLoops == 0) Sleep(1);
  record->ext->NavEngine_StopWorker(record->nav);
  // The count is taken after the stop has returned, so a worker still looping could raise it
  // before the comparison below.
  const int loops = g_probeLoops;
  EXPECT_EQ(record->nav->thread->thread, nullptr) << "the worker has left its loop";
  record->ext->NavEngine_StopWorker(record->nav);  // a second stop finds nothing
  EXPECT_EQ(g_probeLoops, loops) << "no loop runs after the stop returns";
  EXPECT_EQ(BaseApi_Exit(), 1);
  EXPECT_EQ(BaseApi_Record(), nullptr);
}

TEST_F(LoadedCore, NavigatorSlotsReachTheNavigatorThroughTheirFirstArgument) {
  const BaseApiTable* t = record_->api;
  EXPECT_EQ(t->Api_ViewCommand(nullptr, 10, 0, 0, 0, nullptr, nullptr, nullptr), 1)
      << "a null view";
  // The volume is the wave-output device's: left in the low word, right in the high.
  int32_t left = 0x1234, right = 0x8000;
  EXPECT_EQ(t->Api_SetVolume(nullptr, &left, &right), 1);
  // Clearing both values first means the numbers checked next must come from the device and not
  // from the earlier call.
  left = right = 0;
  EXPECT_EQ(t->Api_GetVolume(nullptr, &left, &right), 1);
  EXPECT_EQ(left, 0x1234);
  EXPECT_EQ(right, 0x8000);
  DWORD device = 0;
  waveOutGetVolume(nullptr, &device);
  EXPECT_EQ(device, 0x80001234u);
  // 0xFFFF is full volume for a channel, so the test does not leave the device at the uneven
  // levels set above.
  left = right = 0xFFFF;
  t->Api_SetVolume(nullptr, &left, &right);
  EXPECT_EQ(t->Api_ClearHeldMatch(record_->nav), 1);
  EXPECT_EQ(t->Api_ClearHeldMatch(nullptr), 1);
  t->Api_RotateMainView(record_->nav, 0.5f);
  // The slot is given the navigator and the angle is read through the shared blocks; both lead to
  // the same view record.
  EXPECT_EQ(record_->shared->view->rotationValue, 0.5f);
}

}  // namespace
