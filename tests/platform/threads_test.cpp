/*
 * Runs real threads through CreateThread and checks suspending, stopping by a flag, exit codes and
 * closed handles. The thread functions share a Worker with the test: the test side sets stop, and
 * the thread counts loops until it sees it. The Worker lives on the test's stack, so a thread must
 * be done with it before the test returns.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/platform.h"

namespace {

struct Worker {
  // A plain integer because Platform_StopThread takes its address; the threads read it through
  // atomic_ref.
  int32_t stop = 0;
  std::atomic<int> loops{0};
};

DWORD PollUntilStopped(void* p) {
  auto* w = static_cast<Worker*>(p);
  while (!std::atomic_ref<int32_t>(w->stop).load()) {
    w->loops++;
    Sleep(1);
  }
  return 42;
}

DWORD IgnoresTheFlagForAWhile(void* p) {
  // Far longer than the 10 ms the stopper is given, so the stop is late.
  Sleep(150);
  return PollUntilStopped(p);
}

TEST(Threads, SuspendedThreadRunsAfterResumeAndStopsByFlag) {
  Worker w;
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, PollUntilStopped, &w, CREATE_SUSPENDED, &id);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(id, 0u);
  Sleep(20);
  EXPECT_EQ(w.loops.load(), 0) << "a suspended thread does not run";
  EXPECT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_ABOVE_NORMAL));
  EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_ABOVE_NORMAL);
  // The result is the suspend count before the call: 1 for a thread created suspended.
  EXPECT_EQ(ResumeThread(h), 1u);
  while (w.loops.load() == 0) Sleep(1);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(h, 10), WAIT_TIMEOUT);
  EXPECT_TRUE(Platform_StopThread(h, &w.stop, 1000));
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(h));
}

TEST(Threads, ALateThreadIsReportedAndStillJoined) {
  Worker w;
  HANDLE h = CreateThread(nullptr, 0, IgnoresTheFlagForAWhile, &w, 0, nullptr);
  // FALSE reports the missed limit, yet the call returns only after the thread has ended, so w is
  // no longer in use.
  EXPECT_FALSE(Platform_StopThread(h, &w.stop, 10));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 42u) << "the stopper waited for the thread to end";
  CloseHandle(h);
}

TEST(Threads, ClosingTheHandleOfARunningThreadLetsItFinish) {
  static std::atomic<int> finished{0};
  Worker w;
  HANDLE h = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        PollUntilStopped(p);
        finished = 1;
        return 0;
      },
      &w, 0, nullptr);
  EXPECT_TRUE(CloseHandle(h));
  std::atomic_ref<int32_t>(w.stop).store(1);
  // The handle is closed and cannot be waited on, so the flag is polled. It is set after
  // PollUntilStopped returns, when the thread no longer needs w.
  for (int i = 0; i < 1000 && !finished; ++i) Sleep(1);
  EXPECT_EQ(finished.load(), 1);
  EXPECT_EQ(ResumeThread(h), 0xFFFFFFFFu);
}

TEST(Threads, TickCountAdvancesWithSleep) {
  DWORD a = GetTickCount();
  Sleep(30);
  // Unsigned subtraction stays right when the tick count wraps.
  EXPECT_GE(GetTickCount() - a, 29u);
}

}  // namespace
