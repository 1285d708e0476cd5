/*
 * Keeps window timers in the per-thread queues and turns a due one into a WM_TIMER message.
 * SetTimer and KillTimer change a queue's list under Lock(), while DueTimer and TimerDueBy read it
 * without locking themselves. Nothing is stored when a timer falls due: the message is built when
 * DueTimer is asked, and taking it sets the next due time.
 */
#include "platform/win_timer.h"

#include <algorithm>

#include "platform/internal/clock.h"
#include "platform/internal/timer_queue.h"
#include "platform/internal/window_table.h"
#include "platform/win_base.h"

namespace platform::win {

namespace {

constexpr UINT kLongestPeriod = 0x7FFFFFFF;
constexpr UINT_PTR kFirstThreadTimer = 1;

}  // namespace

// Of the timers already due the earliest wins, on a tie the first in the list. *wakeAt is only
// ever lowered, so the caller must give it a start value.
bool DueTimer(Queue& q, uint64_t now, HWND filter, bool take, MSG* msg, uint64_t* wakeAt) {
  Timer* next = nullptr;
  for (Timer& t : q.timers) {
    if (!PassesFilter(t.window, filter)) continue;
    if (t.due > now) *wakeAt = std::min(*wakeAt, t.due);
    else if (!next || t.due < next->due) next = &t;
  }
  if (!next) return false;
  *msg = MSG{next->window, WM_TIMER, next->id, reinterpret_cast<LPARAM>(next->proc),
             static_cast<DWORD>(now), PenPosition()};
  // Counting from now merges missed periods: due at 1000 with period 100 and taken at 1350, the
  // timer is next due at 1450.
  if (take) next->due = now + next->elapse;
  return true;
}

bool TimerDueBy(const Queue& q, uint64_t now, HWND filter, uint64_t by) {
  return std::any_of(q.timers.begin(), q.timers.end(), [&](const Timer& t) {
    return t.due <= now && t.due <= by && PassesFilter(t.window, filter);
  });
}

}  // namespace platform::win

using namespace platform::win;

PLATFORM_API UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  elapse = std::clamp(elapse, USER_TIMER_MINIMUM, platform::win::kLongestPeriod);
  UINT_PTR result;
  {
    std::lock_guard<std::mutex> g(Lock());
    Queue* q = QueueFor(window);
    if (!q) return 0;
    const uint64_t due = platform::clock::Now() + elapse;
    auto it = std::find_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) {
      return t.window == window && t.id == id && (window || id != 0);
    });
    if (it != q->timers.end()) {
      it->elapse = elapse;
      it->due = due;
      it->proc = proc;
    } else {
      if (!window) {
        // A free id among the thread's timers without a window.
        id = platform::win::kFirstThreadTimer;
        // With 1, 2 and 4 in use the new id is 3.
        while (std::any_of(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return !t.window && t.id == id; }))
          ++id;
      }
      q->timers.push_back(Timer{window, id, elapse, due, proc});
    }
    // A window's timer 0 stays stored under 0, but 1 is returned because 0 means failure.
    result = window && id == 0 ? 1 : id;
  }
  platform::clock::Notify();
  return result;
}

PLATFORM_API BOOL KillTimer(HWND window, UINT_PTR id) {
  std::lock_guard<std::mutex> g(Lock());
  Queue* q = QueueFor(window);
  if (!q) return FALSE;
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const Timer& t) { return t.window == window && t.id == id; });
  if (it == q->timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  q->timers.erase(it);
  return TRUE;
}
