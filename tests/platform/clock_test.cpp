/*
 * Checks the platform's replaceable clock through what depends on it: sleeps, bounded waits,
 * window timers, message loops and the wait hook. In the manual mode time stands still until a
 * test advances it; in the automatic mode a sleep moves it at once, and the quiet clock moves when
 * the threads all wait. Tests with a second thread first wait until that thread is waiting on the
 * clock, then advance to 1 ms before the deadline, then by the last one. That order matters: an
 * advance made before the thread waits would not count towards its wait. Results cross threads in
 * atomics that start at values no finished wait gives.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/wait_hook.h"
#include "tests/platform/window_test_util.h"

namespace {

using wintest::Make;

class VirtualClock : public wintest::WindowTest {};

TEST_F(VirtualClock, SleepEndsWhenTheClockIsAdvancedPastIt) {
  wintest::Watchdog dog("virtual sleep");
  Platform_UseVirtualClock(FALSE);
  ASSERT_TRUE(Platform_ClockIsVirtual());
  const DWORD start = GetTickCount();
  std::atomic<int> woke{0};
  std::atomic<DWORD> wokeAt{0};
  // Records the clock before it sets woke, so a woke of 1 means wokeAt holds its value.
  std::thread sleeper([&] {
    Sleep(30);
    wokeAt = GetTickCount();
    woke = 1;
  });
  // Without this the advance could come before Sleep has begun, and the 30 ms would then count
  // from the later time.
  ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000));
  EXPECT_EQ(GetTickCount(), start) << "virtual time stands still";
  ASSERT_TRUE(Platform_AdvanceClock(29));
  EXPECT_EQ(Platform_ClockWaiters(), 1) << "29 ms are not enough";
  EXPECT_EQ(woke.load(), 0);
  // 29 + 1 = 30 ms reach the deadline exactly. The count of waiters is checked before the join, so
  // the advance must return with the sleeper already out of its wait.
  ASSERT_TRUE(Platform_AdvanceClock(1));
  EXPECT_EQ(Platform_ClockWaiters(), 0) << "the sleeper has left its wait";
  sleeper.join();
  EXPECT_EQ(wokeAt.load() - start, 30u);

  Platform_UseRealClock();
  // The real clock cannot be pushed: the call fails.
  EXPECT_FALSE(Platform_AdvanceClock(5));
  EXPECT_GE(GetTickCount(), start + 30) << "back on the host's clock, never going back";
}

// The sleeps run on the test's own thread with nobody to advance the clock, so they can end only
// because each one moves it: 100 sleeps of 100 ms make 10000.
TEST_F(VirtualClock, AutoModeLetsASleepMoveTheClockAtOnce) {
  Platform_UseVirtualClock(TRUE);
  const DWORD start = GetTickCount();
  for (int i = 0; i < 100; ++i) Sleep(100);
  EXPECT_EQ(GetTickCount() - start, 10000u) << "ten seconds of sleeps, no real waiting";
}

TEST_F(VirtualClock, ABoundedThreadWaitRunsOutInVirtualTime) {
  wintest::Watchdog dog("virtual thread wait");
  Platform_UseVirtualClock(FALSE);
  // The worker blocks on a standard future, not on the platform's clock. It is not counted among
  // the clock's waiters, so the count of 1 awaited below is the waiter's.
  std::promise<void> release;
  auto released = release.get_future().share();
  HANDLE worker = CreateThread(
      nullptr, 0, [](void* p) -> DWORD {
        static_cast<std::shared_future<void>*>(p)->wait();
        return 5;
      },
      &released, 0, nullptr);
  ASSERT_NE(worker, nullptr);
  // A value that is no wait result, so that "not returned yet" can be told from WAIT_TIMEOUT.
  std::atomic<DWORD> result{0xDEAD};
  std::thread waiter([&] { result = WaitForSingleObject(worker, 50); });
  ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000));
  Platform_AdvanceClock(49);
  EXPECT_EQ(result.load(), 0xDEADu);
  Platform_AdvanceClock(1);
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_TIMEOUT);
  // The timed-out wait has left the thread running; it is let go here and must then end an
  // unbounded wait.
  release.set_value();
  EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0) << "an ending thread ends a wait";
  CloseHandle(worker);
}

TEST_F(VirtualClock, ASleepOnAFlagEndsWhenTheFlagIsSetOrTheTimeRunsOut) {
  wintest::Watchdog dog("sleep on a flag");
  Platform_UseVirtualClock(FALSE);
  int32_t flag = 0;
  // The -1 stands for "still asleep", next to FALSE for time run out and TRUE for the flag.
  std::atomic<BOOL> result{-1};
  std::thread sleeper([&] { result = Platform_SleepUnlessSet(&flag, 100); });
  ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000));
  Platform_AdvanceClock(99);
  EXPECT_EQ(result.load(), -1);
  Platform_AdvanceClock(1);
  sleeper.join();
  EXPECT_EQ(result.load(), FALSE) << "the time ran out";

  const DWORD start = GetTickCount();
  std::thread stopped([&] { result = Platform_SleepUnlessSet(&flag, 100000); });
  ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000));
  // The flag is a plain int32_t that the sleeper reads at the same time, hence the atomic store.
  // The notify comes after it, so that the woken sleeper finds the flag set; the clock stands
  // still and would not end the wait.
  std::atomic_ref<int32_t>(flag).store(1);
  Platform_NotifyClock();
  stopped.join();
  EXPECT_EQ(result.load(), TRUE);
  EXPECT_EQ(GetTickCount(), start) << "woken by the flag, not by time";
  EXPECT_TRUE(Platform_SleepUnlessSet(&flag, 100000)) << "a set flag does not sleep";
}

TEST_F(VirtualClock, StoppingAThreadWakesItsSleepOnTheStopFlag) {
  wintest::Watchdog dog("stop a sleeping thread");
  Platform_UseVirtualClock(FALSE);
  // Static, so that the thread function can reach it without a capture, which a plain function
  // pointer does not allow. It is set to 0 by hand because it outlives one run of the test.
  static int32_t stop;
  stop = 0;
  HANDLE worker = CreateThread(
      nullptr, 0, [](void*) -> DWORD {
        // FALSE means a full second went by, and the loop sleeps again; only a set flag leads to
        // the return of 7.
        while (!Platform_SleepUnlessSet(&stop, 1000)) {
        }
        return 7;
      },
      nullptr, 0, nullptr);
  ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000));
  // Nothing else in the test sets the flag or moves the clock, so the thread's end shows that the
  // call does both the setting and the waking.
  EXPECT_TRUE(Platform_StopThread(worker, &stop, 100)) << "no clock advance needed";
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(worker, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(worker);
}

TEST_F(VirtualClock, TimersFireAsTheClockIsAdvanced) {
  Platform_UseVirtualClock(FALSE);
  HWND w = Make(nullptr, WS_POPUP, RECT{0, 0, 10, 10});
  ASSERT_EQ(SetTimer(w, 7, 100, nullptr), 7u);
  ASSERT_EQ(SetTimer(w, 8, 3, nullptr), 8u) << "periods below the minimum count as 10 ms";
  // Takes every WM_TIMER now waiting, in order, and gives their ids. Taking them matters to the
  // later steps, since a timer's next due time counts from when its message was taken.
  auto fired = [&] {
    std::vector<WPARAM> ids;
    MSG m;
    while (PeekMessageW(&m, w, WM_TIMER, WM_TIMER, PM_REMOVE)) ids.push_back(m.wParam);
    return ids;
  };
  // The steps bring the clock to 9, 10, 99, 100, 110 and 360 ms. Timer 8, taken at 99, is due at
  // 109 and so comes at 110. At 360 it has been due since 120 and timer 7 since 200, hence the
  // order 8, 7.
  struct Step {
    DWORD advance;
    std::vector<WPARAM> fired;
  } steps[] = {
      {9, {}},
      {1, {8}},
      {89, {8}},      // timer 8 fell due eight times: one WM_TIMER
      {1, {7}},       // 8 is due again 10 ms after it was taken
      {10, {8}},
      {250, {8, 7}},  // the one due first comes first
  };
  for (const Step& s : steps) {
    Platform_AdvanceClock(s.advance);
    EXPECT_EQ(fired(), s.fired) << "after " << s.advance;
  }
  // Restarting a timer sets its period from now; a killed timer stays quiet.
  ASSERT_EQ(SetTimer(w, 7, 40, nullptr), 7u);
  ASSERT_TRUE(KillTimer(w, 8));
  // One millisecond short of the new period of 40. With timer 8 killed nothing else may turn up.
  Platform_AdvanceClock(39);
  EXPECT_EQ(fired(), std::vector<WPARAM>{});
  Platform_AdvanceClock(1);
  EXPECT_EQ(fired(), std::vector<WPARAM>{7});
  DestroyWindow(w);
  EXPECT_FALSE(KillTimer(w, 7)) << "the window's timers went with it";
}

TEST_F(VirtualClock, AMessageLoopSleepsUntilItsTimerFallsDue) {
  wintest::Watchdog dog("timer loop");
  Platform_UseVirtualClock(FALSE);
  std::atomic<int> ticks{0};
  std::promise<HWND> created;
  auto window = created.get_future();
  std::thread loop([&] {
    // The window is made on the loop's thread because a window's messages go to the thread that
    // created it. The promise hands it over after the timer is set.
    HWND w = Make(nullptr, WS_POPUP, RECT{0, 0, 10, 10});
    SetTimer(w, 1, 30, nullptr);
    created.set_value(w);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0)
      if (m.message == WM_TIMER) ++ticks;
    DestroyWindow(w);
  });
  HWND w = window.get();
  // Waiting for the idle loop before each advance also makes sure that the tick before has been
  // counted, so ticks is exactly i - 1 here.
  for (int i = 1; i <= 5; ++i) {
    ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000)) << "the loop is idle";
    EXPECT_EQ(ticks.load(), i - 1);
    Platform_AdvanceClock(30);
  }
  ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000));
  EXPECT_EQ(ticks.load(), 5);
  // GetMessageW returns 0 for WM_QUIT, which ends the loop. It is posted to the window, as
  // PostQuitMessage would reach only the calling thread's queue.
  PostMessageW(w, WM_QUIT, 0, 0);
  loop.join();
}

}  // namespace

namespace {

// A thread that does one pass per period and notes the time of each, until its stop flag is set.
// The thread works on the object through a pointer, so the object must outlive it.
struct Pacer {
  int32_t stop = 0;
  std::atomic<int> passes{0};
  DWORD period;
  std::vector<DWORD> at;  // the clock at each pass; read after the join
  explicit Pacer(DWORD p) : period(p) {}
  static DWORD Run(void* self) {
    auto* p = static_cast<Pacer*>(self);
    while (!Platform_SleepUnlessSet(&p->stop, p->period)) {
      p->at.push_back(GetTickCount());
      p->passes.fetch_add(1);
    }
    return 0;
  }
};

TEST_F(VirtualClock, TheQuietClockMovesOnlyWhenEveryThreadWaitsAndThenToTheNextWakeUp) {
  wintest::Watchdog dog("quiet clock");
  Platform_UseQuietClock(1);  // this thread waits on the clock too
  const DWORD start = GetTickCount();
  Pacer fast(30), slow(100);
  HANDLE a = CreateThread(nullptr, 0, Pacer::Run, &fast, 0, nullptr);
  HANDLE b = CreateThread(nullptr, 0, Pacer::Run, &slow, 0, nullptr);
  // A virtual second and a little, no real one: this thread wakes alone, at
  // no pacer's wake-up (whichever of two threads due at once runs first is
  // not told).
  Sleep(1010);
  EXPECT_EQ(GetTickCount() - start, 1010u);
  // Both threads are stopped before their records are read, as the vectors have no lock.
  Platform_StopThread(a, &fast.stop, 100);
  Platform_StopThread(b, &slow.stop, 100);
  CloseHandle(a);
  CloseHandle(b);
  Platform_UseRealClock();
  // In 1010 ms the 30 ms pacer wakes 33 times, the last at 990, and the 100 ms one 10 times, the
  // last at 1000. Their next wake-ups, 1020 and 1100, lie beyond the sleep.
  EXPECT_EQ(fast.passes.load(), 33);
  EXPECT_EQ(slow.passes.load(), 10);
  // Each pass falls exactly on its multiple of 30: the slower pacer's wake-ups neither delay nor
  // hurry the faster one.
  for (size_t i = 0; i < fast.at.size(); ++i) EXPECT_EQ(fast.at[i] - start, 30u * (i + 1));
}

TEST_F(VirtualClock, AThreadAtWorkHoldsTheQuietClockAndTheLatchTellsWhenAllWait) {
  wintest::Watchdog dog("quiet latch");
  Platform_UseVirtualClock(FALSE);
  std::atomic<int> release{0};
  // Until it is released the thread spins without waiting on the clock, so it counts as at work
  // and the latch must time out.
  HANDLE busy = CreateThread(
      nullptr, 0,
      [](void* r) -> DWORD {
        while (!static_cast<std::atomic<int>*>(r)->load()) std::this_thread::yield();
        Sleep(50);
        return 0;
      },
      &release, 0, nullptr);
  EXPECT_FALSE(Platform_AwaitQuiet(0, 50)) << "a thread at work";
  release = 1;
  EXPECT_TRUE(Platform_AwaitQuiet(0, 60000)) << "it sleeps now";
  // The clock is still in manual mode here, so the sleep has its whole 50 ms ahead of it when the
  // quiet clock takes over.
  const DWORD before = GetTickCount();
  Platform_UseQuietClock(0);
  EXPECT_EQ(WaitForSingleObject(busy, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(GetTickCount() - before, 50u);
  CloseHandle(busy);
  Platform_UseRealClock();
}


// A host's wait hook (the desktop window's pump): it runs on its own thread
// every period that thread waits, in a sleep as in an idle message loop,
// and what it posts (the window's input) reaches the loop that waits; a
// wait inside the hook and another thread's waits leave it alone.
struct HookRecord {
  std::atomic<int> runs{0};
  std::atomic<int> nested{0};  // runs that began inside a run
  std::atomic<bool> inside{false};
  // The number of the run that is to post a message. Runs count from 1, so 0 means none does.
  std::atomic<int> postAtRun{0};
  HWND window = nullptr;
};
// Global because the hook is a function without an argument.
HookRecord g_hook;

// The exchange returns the old value, so a run that starts before another has cleared the mark
// counts as nested. The mark is cleared after the sleep, which keeps the wait inside the hook
// covered.
void RecordingHook() {
  if (g_hook.inside.exchange(true)) ++g_hook.nested;
  const int run = ++g_hook.runs;
  if (run == g_hook.postAtRun.load()) PostMessageW(g_hook.window, WM_APP + 7, run, 0);
  Sleep(25);  // longer than the period: a wait inside the hook
  g_hook.inside = false;
}

TEST_F(VirtualClock, TheWaitHookRunsWhileItsThreadWaitsAndWhatItPostsEndsTheWait) {
  wintest::Watchdog dog("wait hook");
  Platform_UseQuietClock(1);
  g_hook.window = Make(nullptr, WS_POPUP, {0, 0, 10, 10});
  Platform_SetWaitHook(RecordingHook, 10);
  // This thread's long wait overlaps the sleep and the loop below; it must not add runs of the
  // hook.
  HANDLE other = CreateThread(
      nullptr, 0, [](void*) -> DWORD {
        Sleep(400);
        return 0;
      },
      nullptr, 0, nullptr);
  const DWORD start = GetTickCount();
  Sleep(200);
  const int inSleep = g_hook.runs.load();
  // Each run lasts its own 25 ms sleep, more than the period: the next one
  // follows at once, eight in the 200 ms.
  EXPECT_GE(inSleep, 7);
  EXPECT_LE(inSleep, 9);
  EXPECT_GE(GetTickCount() - start, 200u);
  // An idle loop: nothing comes but what the hook posts.
  g_hook.postAtRun = inSleep + 3;
  // GetMessageW has to block until the third run from here posts. The run's number travels in
  // wParam, which shows whose message ended the wait.
  MSG msg{};
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 7));
  EXPECT_EQ(static_cast<int>(msg.wParam), inSleep + 3);
  Platform_SetWaitHook(nullptr, 0);
  // Taken after the hook is removed; the two waits that follow must leave the count as it is.
  const int removed = g_hook.runs.load();
  EXPECT_EQ(WaitForSingleObject(other, INFINITE), WAIT_OBJECT_0);
  Sleep(100);
  EXPECT_EQ(g_hook.runs.load(), removed) << "neither the other thread nor a removed hook";
  EXPECT_EQ(g_hook.nested.load(), 0);
  CloseHandle(other);
  DestroyWindow(g_hook.window);
  Platform_UseRealClock();
}

// A loop busy with messages never waits, and still runs the hook once each
// period of the clock.
std::atomic<int> g_busyRuns{0};
void CountingHook() { ++g_busyRuns; }

TEST_F(VirtualClock, ALoopThatAlwaysFindsAMessageRunsTheHookOnceAPeriod) {
  Platform_UseVirtualClock(FALSE);
  HWND window = Make(nullptr, WS_POPUP, {0, 0, 10, 10});
  Platform_SetWaitHook(CountingHook, 10);
  g_busyRuns = 0;
  // Posts first and fetches after, so GetMessageW finds a message at once and does not wait. An
  // ASSERT in here leaves the lambda only, not the test.
  auto take = [&] {
    ASSERT_TRUE(PostMessageW(window, WM_APP + 8, 0, 0));
    MSG msg{};
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 8));
  };
  take();
  EXPECT_EQ(g_busyRuns.load(), 1) << "due at once";
  take();
  take();
  EXPECT_EQ(g_busyRuns.load(), 1) << "within its period";
  // One whole period of 10 ms; until now the clock has stood still, which is why the second and
  // third message brought no run.
  ASSERT_TRUE(Platform_AdvanceClock(10));
  take();
  EXPECT_EQ(g_busyRuns.load(), 2);
  Platform_SetWaitHook(nullptr, 0);
  DestroyWindow(window);
}

}  // namespace
