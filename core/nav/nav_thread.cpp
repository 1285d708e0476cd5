/*
 * Runs the worker's life through two copies of one handle: joinHandle serves the starter and the
 * stopper, while the other is cleared by the worker as it leaves. The stop flag ends both its loop
 * and its sleep.
 */
#include "core/nav/nav_thread.h"

#include <atomic>

#include "platform/platform.h"

namespace {

// Ten polls of 100 ms, then the stopper reports the worker and waits on.
constexpr DWORD kStopWaitMs = 1000;

std::atomic_ref<HANDLE> Handle(HANDLE& h) { return std::atomic_ref<HANDLE>(h); }

}  // namespace

bool NavThread_Start(NavContext* nav, NavThreadMain main) {
  NavThreadRecord* t = nav->thread;
  if (Handle(t->joinHandle).load()) return false;
  std::atomic_ref<int32_t>(t->stopFlag).store(0);
  // Created suspended so that both handles are stored before the worker can run and clear its own.
  HANDLE thread = CreateThread(nullptr, 0, main, nav, CREATE_SUSPENDED, nullptr);
  if (!thread) return false;
  SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL);
  Handle(t->joinHandle).store(thread);
  Handle(t->thread).store(thread);
  ResumeThread(thread);
  return true;
}

void NavThread_Stop(NavContext* nav) {
  NavThreadRecord* t = nav->thread;
  // The exchange gives the handle to one stopper; a second caller gets null and returns, so it is
  // closed once.
  HANDLE thread = Handle(t->joinHandle).exchange(nullptr);
  if (!thread) return;
  Platform_StopThread(thread, &t->stopFlag, kStopWaitMs);
  CloseHandle(thread);  // the thread has ended: this joins it
  Handle(t->thread).store(nullptr);
}

bool NavThread_Stopping(NavContext* nav) {
  return std::atomic_ref<int32_t>(nav->thread->stopFlag).load() != 0;
}

bool NavThread_Sleep(NavContext* nav, DWORD ms) {
  return !Platform_SleepUnlessSet(&nav->thread->stopFlag, ms);
}

void NavThread_Leave(NavContext* nav) { Handle(nav->thread->thread).store(nullptr); }
