#include "platform/win_clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/internal/clock.h"
#include "platform/wait_hook.h"
#include "platform/win_base.h"

namespace platform::clock {
namespace {

using Steady = std::chrono::steady_clock;

// A thread blocked on the clock. Each has its own condition variable, so
// that moving the time wakes only the waiters it has reached: with a
// thread polling every few milliseconds, a wake-up of every waiter at each
// step cost the others a needless look apiece, and the quiet clock a turn
// with each of them (a paint of the navigator made 80 switches of threads).
struct Waiter {
  uint64_t deadline = kNever;  // when it must look again
  std::condition_variable wake;  // the time reached its deadline or a condition changed
};

// Never destroyed: threads may still wait while the process exits.
struct Clock {
  const Steady::time_point start = Steady::now();
  std::mutex lock;
  std::condition_variable settled;  // a waiter came, went or took a new deadline
  std::vector<Waiter*> waiters;     // guarded by lock
  std::atomic<bool> isVirtual{false};
  std::atomic<bool> autoAdvance{false};
  std::atomic<uint64_t> virtualNow{0};
  std::atomic<int64_t> realOffset{0};  // added to the host's milliseconds
  // The quiet mode: a driver moves virtual time on whenever every thread is
  // blocked on the clock.
  bool driving = false;       // guarded by lock
  int hostThreads = 0;        // guarded by lock
  std::thread driver;         // started and joined under the driverLock
  std::mutex driverLock;

  uint64_t RealElapsed() const {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count());
  }
  Steady::time_point RealPointOf(uint64_t time) const {
    int64_t host = static_cast<int64_t>(time) - realOffset.load();
    return start + std::chrono::milliseconds(std::max<int64_t>(host, 0));
  }
  // Under lock: every thread is blocked on the clock, its wake-up ahead.
  bool Quiet() const {
    return static_cast<int>(waiters.size()) >= RunningThreads() + hostThreads && Settled();
  }
  // Under lock: every waiter looks again.
  void WakeAll() {
    for (Waiter* w : waiters) w->wake.notify_one();
  }
  // Under lock, after virtual time moved on: the waiters it has reached look
  // again. One whose wake-up is still ahead would find nothing to do: a
  // condition that changes is announced by Notify, which wakes them all.
  void WakeDue() {
    const uint64_t now = virtualNow.load();
    for (Waiter* w : waiters)
      if (w->deadline <= now) w->wake.notify_one();
  }
  // Under lock: the earliest wake-up of a waiter, kNever for none.
  uint64_t NextWake() const {
    uint64_t next = kNever;
    for (const Waiter* w : waiters) next = std::min(next, w->deadline);
    return next;
  }
  // Under lock: no waiter still stands at or before the virtual time.
  bool Settled() const {
    uint64_t now = virtualNow.load();
    return std::all_of(waiters.begin(), waiters.end(),
                       [now](const Waiter* w) { return w->deadline > now; });
  }
};

Clock& TheClock() {
  static Clock* clock = new Clock;
  return *clock;
}

std::atomic<int> g_running{0};

// The one thread's wait hook (Platform_SetWaitHook).
constexpr uint64_t kNeverRan = ~uint64_t{0};
struct WaitHook {
  std::atomic<PLATFORM_WAIT_HOOK> hook{nullptr};
  std::atomic<std::thread::id> thread{};
  std::atomic<uint64_t> periodMs{1};
  std::atomic<uint64_t> lastRun{kNeverRan};  // on the process clock
};

WaitHook g_waitHook;
thread_local bool t_inWaitHook = false;

bool HookedHere() {
  return !t_inWaitHook && g_waitHook.hook.load() && g_waitHook.thread.load() == std::this_thread::get_id();
}

// A hook just installed is due at once, however young the clock is.
uint64_t HookDue() {
  const uint64_t last = g_waitHook.lastRun.load();
  return last == kNeverRan ? 0 : last + g_waitHook.periodMs.load();
}

void RunHook() {
  PLATFORM_WAIT_HOOK hook = g_waitHook.hook.load();
  if (!hook) return;
  g_waitHook.lastRun.store(Now());
  t_inWaitHook = true;
  hook();
  t_inWaitHook = false;
}

}  // namespace

void RunWaitHookIfDue() {
  if (HookedHere() && Now() >= HookDue()) RunHook();
}

int RunningThreads() { return g_running.load(); }

void ThreadStarts() { g_running.fetch_add(1); }

void ThreadEnds() { g_running.fetch_sub(1); }

uint64_t Now() {
  Clock& c = TheClock();
  if (c.isVirtual.load()) return c.virtualNow.load();
  return static_cast<uint64_t>(static_cast<int64_t>(c.RealElapsed()) + c.realOffset.load());
}

uint64_t DeadlineAfter(DWORD milliseconds) {
  return milliseconds == INFINITE ? kNever : Now() + milliseconds;
}

bool Wait(uint64_t deadline, ReadyFn ready, void* context) {
  Clock& c = TheClock();
  std::unique_lock<std::mutex> g(c.lock);
  Waiter self;
  c.waiters.push_back(&self);
  const bool hooked = HookedHere();
  bool result = false;
  for (;;) {
    uint64_t now = Now();
    uint64_t wakeAt = deadline;
    if (ready && ready(context, now, &wakeAt)) {
      result = true;
      break;
    }
    if (now >= deadline) break;
    if (hooked) {
      const uint64_t due = HookDue();
      if (now >= due) {
        // At work meanwhile, not waiting: the quiet clock waits for it.
        c.waiters.erase(std::find(c.waiters.begin(), c.waiters.end(), &self));
        c.settled.notify_all();
        g.unlock();
        RunHook();
        g.lock();
        c.waiters.push_back(&self);
        continue;
      }
      wakeAt = std::min(wakeAt, due);
    }
    self.deadline = std::max(std::min(wakeAt, deadline), now + 1);
    c.settled.notify_all();
    if (c.isVirtual.load() || self.deadline == kNever) self.wake.wait(g);
    else self.wake.wait_until(g, c.RealPointOf(self.deadline));
  }
  c.waiters.erase(std::find(c.waiters.begin(), c.waiters.end(), &self));
  c.settled.notify_all();
  return result;
}

void Notify() {
  Clock& c = TheClock();
  // Taking the lock orders this after any waiter's last look. Every waiter
  // must look again before the quiet clock may move: a thread whose condition
  // just came true is not idle although it still stands among the waiters.
  {
    std::lock_guard<std::mutex> g(c.lock);
    for (Waiter* w : c.waiters) w->deadline = 0;
    c.WakeAll();
  }
  c.settled.notify_all();
}

void SleepFor(DWORD milliseconds) {
  Clock& c = TheClock();
  if (HookedHere() && milliseconds > 0 && !(c.isVirtual.load() && c.autoAdvance.load())) {
    Wait(DeadlineAfter(milliseconds), nullptr, nullptr);
    return;
  }
  if (!c.isVirtual.load()) {
    if (milliseconds == 0) std::this_thread::yield();
    else std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  if (c.autoAdvance.load()) {
    std::lock_guard<std::mutex> g(c.lock);
    uint64_t end = c.virtualNow.load() + milliseconds;
    c.virtualNow.store(end);
    c.WakeDue();
    return;
  }
  Wait(DeadlineAfter(milliseconds), nullptr, nullptr);
}

}  // namespace platform::clock

using platform::clock::TheClock;

PLATFORM_API void Sleep(DWORD milliseconds) { platform::clock::SleepFor(milliseconds); }

PLATFORM_API DWORD GetTickCount(void) { return static_cast<DWORD>(platform::clock::Now()); }

namespace {

// The quiet clock's driver: waits until every thread is idle on the clock,
// then moves time to the earliest wake-up.
void Drive() {
  auto& c = TheClock();
  std::unique_lock<std::mutex> g(c.lock);
  while (c.driving) {
    c.settled.wait(g, [&] { return !c.driving || (c.Quiet() && c.NextWake() != platform::clock::kNever); });
    if (!c.driving) break;
    c.virtualNow.store(std::max(c.virtualNow.load(), c.NextWake()));
    c.WakeDue();
    // Until the woken threads have taken their turn.
    c.settled.wait(g, [&] { return !c.driving || c.Settled(); });
  }
}

void StopDriver() {
  auto& c = TheClock();
  std::lock_guard<std::mutex> d(c.driverLock);
  {
    std::lock_guard<std::mutex> g(c.lock);
    c.driving = false;
  }
  c.settled.notify_all();
  if (c.driver.joinable()) c.driver.join();
}

}  // namespace

PLATFORM_API void Platform_UseQuietClock(int hostThreads) {
  auto& c = TheClock();
  StopDriver();
  Platform_UseVirtualClock(FALSE);
  std::lock_guard<std::mutex> d(c.driverLock);
  {
    std::lock_guard<std::mutex> g(c.lock);
    c.driving = true;
    c.hostThreads = hostThreads > 0 ? hostThreads : 0;
  }
  c.driver = std::thread(Drive);
}

PLATFORM_API void Platform_UseVirtualClock(BOOL autoAdvance) {
  auto& c = TheClock();
  StopDriver();
  {
    std::lock_guard<std::mutex> g(c.lock);
    if (!c.isVirtual.load()) {
      c.virtualNow.store(platform::clock::Now());
      c.isVirtual.store(true);
    }
    c.autoAdvance.store(autoAdvance != FALSE);
    c.WakeAll();
  }
}

PLATFORM_API void Platform_UseRealClock(void) {
  auto& c = TheClock();
  StopDriver();
  {
    std::lock_guard<std::mutex> g(c.lock);
    if (c.isVirtual.load()) {
      c.realOffset.store(static_cast<int64_t>(c.virtualNow.load()) -
                         static_cast<int64_t>(c.RealElapsed()));
      c.isVirtual.store(false);
      c.autoAdvance.store(false);
    }
    c.WakeAll();
  }
}

PLATFORM_API BOOL Platform_ClockIsVirtual(void) { return TheClock().isVirtual.load() ? TRUE : FALSE; }

PLATFORM_API BOOL Platform_AdvanceClock(DWORD milliseconds) {
  auto& c = TheClock();
  std::unique_lock<std::mutex> g(c.lock);
  if (!c.isVirtual.load()) return FALSE;
  c.virtualNow.store(c.virtualNow.load() + milliseconds);
  c.WakeDue();
  c.settled.wait(g, [&] { return c.Settled(); });
  return TRUE;
}

PLATFORM_API int Platform_ClockWaiters(void) {
  auto& c = TheClock();
  std::lock_guard<std::mutex> g(c.lock);
  return static_cast<int>(c.waiters.size());
}

PLATFORM_API BOOL Platform_AwaitClockWaiters(int count, DWORD realTimeoutMs) {
  auto& c = TheClock();
  std::unique_lock<std::mutex> g(c.lock);
  bool reached = c.settled.wait_for(g, std::chrono::milliseconds(realTimeoutMs), [&] {
    return static_cast<int>(c.waiters.size()) >= count;
  });
  return reached ? TRUE : FALSE;
}

PLATFORM_API BOOL Platform_AwaitQuiet(int hostThreads, DWORD realTimeoutMs) {
  auto& c = TheClock();
  std::unique_lock<std::mutex> g(c.lock);
  bool reached = c.settled.wait_for(g, std::chrono::milliseconds(realTimeoutMs), [&] {
    return static_cast<int>(c.waiters.size()) >= platform::clock::RunningThreads() + hostThreads &&
           c.Settled();
  });
  return reached ? TRUE : FALSE;
}

PLATFORM_API BOOL Platform_SleepUnlessSet(const int32_t* flag, DWORD milliseconds) {
  auto set = [flag] { return std::atomic_ref<int32_t>(*const_cast<int32_t*>(flag)).load() != 0; };
  if (!flag) {
    platform::clock::SleepFor(milliseconds);
    return FALSE;
  }
  if (set()) return TRUE;
  auto& c = TheClock();
  if (milliseconds == INFINITE || !c.isVirtual.load() || !c.autoAdvance.load()) {
    return platform::clock::WaitFor(platform::clock::DeadlineAfter(milliseconds),
                                    [&](uint64_t, uint64_t*) { return set(); })
               ? TRUE
               : FALSE;
  }
  platform::clock::SleepFor(milliseconds);
  return set() ? TRUE : FALSE;
}

PLATFORM_API void Platform_NotifyClock(void) { platform::clock::Notify(); }

PLATFORM_API void Platform_SetWaitHook(PLATFORM_WAIT_HOOK hook, DWORD periodMs) {
  auto& h = platform::clock::g_waitHook;
  h.hook.store(nullptr);
  if (!hook) return;
  h.thread.store(std::this_thread::get_id());
  h.periodMs.store(periodMs > 0 ? periodMs : 1);
  h.lastRun.store(platform::clock::kNeverRan);
  h.hook.store(hook);
}
