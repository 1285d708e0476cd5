/*
 * Runs Win32-style threads on std::thread, with waits measured on the process clock. A handle
 * refers to a ThreadObject, while the thread itself holds only the shared ThreadState, through
 * which the two sides exchange suspend count, end and exit code under the state's lock. A new
 * thread waits until its suspend count is 0, runs the start routine, publishes its result and then
 * tells the clock, which wakes those waiting on it.
 */
#include "platform/win_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/internal/clock.h"
#include "platform/internal/kernel_object.h"
#include "platform/win_base.h"

namespace platform {
namespace {

// Ids start at 1 because a t_id of 0 means that the thread has none yet.
std::atomic<DWORD> g_nextId{1};
thread_local DWORD t_id = 0;

// Shared by the handle's object and the running thread, so it lives until both have let go of it.
struct ThreadState {
  std::mutex lock;
  std::condition_variable changed;
  DWORD suspendCount = 0;
  bool done = false;
  DWORD exitCode = STILL_ACTIVE;
  int priority = THREAD_PRIORITY_NORMAL;
  DWORD id = 0;
};

struct ThreadObject : KernelObject {
  ThreadObject() : KernelObject(ObjectKind::Thread), state(std::make_shared<ThreadState>()) {}
  ~ThreadObject() override {
    // A std::thread destroyed while joinable ends the process, so it must be joined or detached
    // here. Once `done` is set only the last clock calls remain, and the join is short.
    if (!thread.joinable()) return;
    bool done;
    {
      std::lock_guard<std::mutex> g(state->lock);
      done = state->done;
    }
    if (done) thread.join();
    else thread.detach();  // the last handle went away; the thread runs on
  }
  // On the process clock, so that a bounded wait runs out in virtual time too.
  bool Wait(DWORD ms) override {
    // The condition is looked at again on a clock::Notify, which is why the thread's end must be
    // followed by one.
    return clock::WaitFor(clock::DeadlineAfter(ms), [this](uint64_t, uint64_t*) {
      std::lock_guard<std::mutex> g(state->lock);
      return state->done;
    });
  }
  std::shared_ptr<ThreadState> state;
  std::thread thread;
};

std::shared_ptr<ThreadObject> ThreadOf(HANDLE h) {
  return Lookup<ThreadObject>(h, ObjectKind::Thread);
}

}  // namespace

}  // namespace platform

using platform::ThreadState;

PLATFORM_API HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, void* param,
                                 DWORD flags, DWORD* threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto obj = std::make_shared<platform::ThreadObject>();
  std::shared_ptr<ThreadState> st = obj->state;
  st->id = platform::g_nextId.fetch_add(1);
  st->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
  // Counted by the creator before the thread exists, so the count includes it when CreateThread
  // returns and ThreadEnds cannot come first. A suspended thread counts as running too.
  platform::clock::ThreadStarts();
  // Captures the state and not the object; holding the object would keep the destructor from
  // running while the thread lives.
  obj->thread = std::thread([st, start, param] {
    platform::t_id = st->id;
    {
      std::unique_lock<std::mutex> g(st->lock);
      st->changed.wait(g, [&] { return st->suspendCount == 0; });
    }
    DWORD code = start(param);
    {
      std::lock_guard<std::mutex> g(st->lock);
      st->exitCode = code;
      st->done = true;
      st->changed.notify_all();
    }
    // Those waiting on this thread look again while it still counts as
    // running, so the quiet clock cannot move before they have seen it end.
    platform::clock::Notify();
    platform::clock::ThreadEnds();
    platform::clock::Notify();
  });
  if (threadId) *threadId = st->id;
  return platform::RegisterObject(obj);
}

PLATFORM_API DWORD ResumeThread(HANDLE thread) {
  auto t = platform::ThreadOf(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0xFFFFFFFFu;
  }
  std::lock_guard<std::mutex> g(t->state->lock);
  DWORD before = t->state->suspendCount;
  // Only the step from 1 to 0 releases the thread. A count already at 0 stays there and 0 is
  // returned.
  if (before > 0 && --t->state->suspendCount == 0) t->state->changed.notify_all();
  return before;
}

PLATFORM_API BOOL SetThreadPriority(HANDLE thread, int priority) {
  auto t = platform::ThreadOf(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(t->state->lock);
  t->state->priority = priority;
  return TRUE;
}

PLATFORM_API int GetThreadPriority(HANDLE thread) {
  auto t = platform::ThreadOf(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    // Lies outside the named priorities, so it cannot be taken for one of them.
    return 0x7FFFFFFF;
  }
  std::lock_guard<std::mutex> g(t->state->lock);
  return t->state->priority;
}

PLATFORM_API BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  auto t = platform::ThreadOf(thread);
  if (!t || !exitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The code and `done` are set under this lock together. A start routine that itself returns 259
  // looks as if it were still running.
  std::lock_guard<std::mutex> g(t->state->lock);
  *exitCode = t->state->exitCode;
  return TRUE;
}

PLATFORM_API int Platform_RunningThreadCount(void) { return platform::clock::RunningThreads(); }

PLATFORM_API DWORD GetCurrentThreadId(void) {
  // Threads not made by CreateThread get their id on their first call and keep it.
  if (platform::t_id == 0) platform::t_id = platform::g_nextId.fetch_add(1);
  return platform::t_id;
}

PLATFORM_API BOOL Platform_StopThread(HANDLE thread, int32_t* stopFlag, DWORD waitMs) {
  auto t = platform::ThreadOf(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Stored before the Notify, so a sleeper that wakes finds the flag set. A null flag only waits.
  if (stopFlag) std::atomic_ref<int32_t>(*stopFlag).store(1);
  platform::clock::Notify();  // a thread in Platform_SleepUnlessSet on the flag wakes now
  if (t->Wait(waitMs)) return TRUE;
  std::fprintf(stderr, "thread %u did not stop within %u ms; waiting for it\n", t->state->id,
               waitMs);
  // Has no time limit, so on FALSE too the thread has ended and its data may be released. The
  // thread must have been resumed, and must not be the caller.
  t->Wait(INFINITE);
  return FALSE;
}
