#include "platform/win_message.h"

#include <chrono>
#include <thread>

#include "platform/internal/clock.h"
#include "platform/internal/message_queue.h"
#include "platform/internal/session.h"
#include "platform/internal/timer_queue.h"
#include "platform/internal/window_table.h"
#include "platform/win_base.h"
#include "platform/win_thread.h"

namespace platform::win {
namespace {

bool InRange(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

MSG Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return MSG{window, message, wParam, lParam, static_cast<DWORD>(clock::Now()), PenPosition()};
}

// Lock held. The first shown window of the thread that `wanted` picks, in
// the order paints come: parents before their children, the bottom of the
// z-order first.
template <class Wanted>
HWND FirstShown(DWORD thread, HWND filter, Wanted wanted) {
  std::vector<HWND> stack(TopLevel().begin(), TopLevel().end());  // topmost first: popped last
  while (!stack.empty()) {
    Window* w = Find(stack.back());
    stack.pop_back();
    if (!(w->style & WS_VISIBLE)) continue;
    if (w->thread == thread && PassesFilter(w->handle, filter) && wanted(*w)) return w->handle;
    stack.insert(stack.end(), w->children.begin(), w->children.end());
  }
  return nullptr;
}

// Lock held. The first shown window of the thread with something to paint.
HWND PaintTarget(DWORD thread, HWND filter) {
  return FirstShown(thread, filter, [](const Window& w) { return w.dirty; });
}

// Lock held. Whether a parent (or one above it) painted over the window
// since its own last paint. A window never painted yet counts once its own
// parent has painted, if that parent clips its children (its next paint
// makes the child invalid again, so the child painted first is painted
// again after it); under any other parent the parent still paints first,
// as it would paint over the child without making it invalid.
bool PaintedOver(const Window& w) {
  if (w.paintOrder == 0) {
    const Window* parent = w.Child() ? Find(w.parent) : nullptr;
    return parent && (parent->style & WS_CLIPCHILDREN) && parent->paintOrder != 0;
  }
  for (const Window* a = w.Child() ? Find(w.parent) : nullptr; a; a = a->Child() ? Find(a->parent) : nullptr)
    if (a->paintOrder > w.paintOrder) return true;
  return false;
}

// Lock held. The first shown window of the thread a parent has painted
// over since its own last paint: it is painted before anything else that
// waits (the parent painted again, a due timer), so that the picture the
// parent began is whole. A child not painted yet counts too: under a
// parent made invalid at every tick it would otherwise wait behind the
// parent's repaints for good.
HWND PaintedOverTarget(DWORD thread, HWND filter) {
  return FirstShown(thread, filter, [](const Window& v) { return v.dirty && PaintedOver(v); });
}

uint64_t g_paintsTaken = 0;  // under the window table's lock

enum class Took { Nothing, Sent, Message };

// Lock held. The thread's next message in the order of win_message.h.
Took TakeNext(Queue& q, HWND filter, UINT first, UINT last, bool remove, uint64_t now, MSG* msg,
              std::shared_ptr<SentMessage>* sent, uint64_t* wakeAt) {
  q.caughtUp = false;
  if (!q.sent.empty()) {
    *sent = q.sent.front();
    q.sent.pop_front();
    return Took::Sent;
  }
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!InRange(it->message, first, last) || !PassesFilter(it->hwnd, filter)) continue;
    *msg = *it;
    if (remove) q.posted.erase(it);
    return Took::Message;
  }
  if (q.quit && InRange(WM_QUIT, first, last)) {
    *msg = Message(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
    if (remove) q.quit = false;
    return Took::Message;
  }
  const bool paints = InRange(WM_PAINT, first, last);
  const bool timers = InRange(WM_TIMER, first, last);
  if (paints) {
    HWND h = PaintedOverTarget(q.thread, filter);
    if (!h && (h = PaintTarget(q.thread, filter)) != nullptr && timers) {
      // A due timer waits for one paint of each window, not for its
      // repaints: a window painted with the timer due already, and invalid
      // again, lets the timer go first. (A window made invalid at every
      // tick, and painted slower than the ticks come, would otherwise hold
      // back every timer of its thread.)
      const Window* next = Find(h);
      if (next->paintOrder != 0 && TimerDueBy(q, now, filter, next->paintTakenAt) &&
          DueTimer(q, now, filter, remove, msg, wakeAt))
        return Took::Message;
    }
    if (h) {
      Window* w = Find(h);
      if (remove) {
        w->paintTakenAt = now;
        w->paintOrder = ++g_paintsTaken;
      }
      *msg = Message(h, WM_PAINT, 0, 0);
      return Took::Message;
    }
  }
  // Without a filter the walk above already found no window to paint.
  q.caughtUp = q.posted.empty() && !q.quit && ((paints && !filter) || !PaintTarget(q.thread, nullptr));
  if (timers && DueTimer(q, now, filter, remove, msg, wakeAt)) return Took::Message;
  return Took::Nothing;
}

WNDPROC ProcOf(HWND window) {
  std::lock_guard<std::mutex> g(Lock());
  Window* w = Find(window);
  return w ? w->proc : nullptr;
}

// Runs a message another thread sent this one and hands back the result.
void Serve(const std::shared_ptr<SentMessage>& sent) {
  LRESULT result;
  if (sent->call) {
    result = sent->call();
  } else {
    WNDPROC proc = ProcOf(sent->window);
    result = proc ? proc(sent->window, sent->message, sent->wParam, sent->lParam) : 0;
  }
  {
    std::lock_guard<std::mutex> g(Lock());
    sent->result = result;
    sent->done = true;
  }
  clock::Notify();
}

bool BadFilter(HWND filter) {
  if (!filter || filter == kThreadOnly) return false;
  std::lock_guard<std::mutex> g(Lock());
  return !Find(filter);
}

}  // namespace

bool CallOnWindowThread(HWND window, const std::function<LRESULT()>& call, LRESULT* result) {
  auto request = std::make_shared<SentMessage>();
  request->window = window;
  request->call = call;
  {
    std::lock_guard<std::mutex> g(Lock());
    Window* w = Find(window);
    Queue* q = w ? QueueOf(w->thread, false) : nullptr;
    if (!q) return false;
    q->sent.push_back(request);
  }
  clock::Notify();
  for (;;) {
    {
      std::lock_guard<std::mutex> g(Lock());
      if (request->done) {
        *result = request->result;
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool QueueOnWindowThread(HWND window, std::function<LRESULT()> call) {
  auto request = std::make_shared<SentMessage>();
  request->window = window;
  request->call = std::move(call);
  {
    std::lock_guard<std::mutex> g(Lock());
    Window* w = Find(window);
    Queue* q = w ? QueueOf(w->thread, false) : nullptr;
    if (!q) return false;
    q->sent.push_back(std::move(request));
  }
  clock::Notify();
  return true;
}

bool ServeSentToThisThread() {
  std::shared_ptr<SentMessage> sent;
  {
    std::lock_guard<std::mutex> g(Lock());
    Queue* q = QueueOf(GetCurrentThreadId(), false);
    if (!q || q->sent.empty()) return false;
    sent = q->sent.front();
    q->sent.pop_front();
  }
  Serve(sent);
  return true;
}

}  // namespace platform::win

using namespace platform::win;

PLATFORM_API BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (platform::session::Foreign(window)) return platform::session::Post(window, message, wParam, lParam);
  {
    std::lock_guard<std::mutex> g(Lock());
    Queue* q = QueueFor(window);
    if (!q) return FALSE;
    q->posted.push_back(Message(window, message, wParam, lParam));
  }
  platform::clock::Notify();
  return TRUE;
}

PLATFORM_API BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard<std::mutex> g(Lock());
    Queue* q = QueueOf(threadId, true);
    if (!q) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return FALSE;
    }
    q->posted.push_back(Message(nullptr, message, wParam, lParam));
  }
  platform::clock::Notify();
  return TRUE;
}

PLATFORM_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (platform::session::Foreign(window)) return platform::session::Send(window, message, wParam, lParam);
  const DWORD me = GetCurrentThreadId();
  std::shared_ptr<SentMessage> request;
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::mutex> g(Lock());
    Window* w = Find(window);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (w->thread == me) {
      proc = w->proc;
    } else {
      Queue* q = QueueOf(w->thread, false);
      if (!q) return 0;
      QueueOf(me, true);  // so that the other thread can send back
      request = std::make_shared<SentMessage>();
      *request = SentMessage{window, message, wParam, lParam, 0, false, {}};
      q->sent.push_back(request);
    }
  }
  if (!request) return proc ? proc(window, message, wParam, lParam) : 0;
  platform::clock::Notify();
  for (;;) {
    std::shared_ptr<SentMessage> incoming;
    bool answered = false;
    platform::clock::WaitFor(platform::clock::kNever, [&](uint64_t, uint64_t*) {
      std::lock_guard<std::mutex> g(Lock());
      if (request->done) return answered = true;
      Queue* mine = QueueOf(me, true);
      if (mine->sent.empty()) return false;
      incoming = mine->sent.front();
      mine->sent.pop_front();
      return true;
    });
    if (answered) {
      std::lock_guard<std::mutex> g(Lock());
      return request->result;
    }
    Serve(incoming);
  }
}

PLATFORM_API BOOL Platform_AwaitThreadCaughtUp(DWORD threadId, DWORD realTimeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
  for (;;) {
    {
      std::lock_guard<std::mutex> g(Lock());
      const Queue* q = QueueOf(threadId, false);
      if (!q) return FALSE;
      if (q->caughtUp && q->sent.empty() && q->posted.empty() && !q->quit && !PaintTarget(threadId, nullptr))
        return TRUE;
    }
    if (std::chrono::steady_clock::now() >= deadline) return FALSE;
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // real time: the latch waits for real
  }
}

PLATFORM_API BOOL GetMessageW(MSG* msg, HWND window, UINT first, UINT last) {
  if (!msg || BadFilter(window)) {
    SetLastError(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return -1;
  }
  // A loop that always finds a message never waits: it shows the window
  // thread's desktop window here as well.
  platform::clock::RunWaitHookIfDue();
  const DWORD me = GetCurrentThreadId();
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    platform::clock::WaitFor(platform::clock::kNever, [&](uint64_t now, uint64_t* wakeAt) {
      std::lock_guard<std::mutex> g(Lock());
      Queue* q = QueueOf(me, true);
      return TakeNext(*q, window, first, last, true, now, msg, &sent, wakeAt) != Took::Nothing;
    });
    if (sent) {
      Serve(sent);
      continue;
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
  }
}

PLATFORM_API BOOL PeekMessageW(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  if (!msg || BadFilter(window)) {
    SetLastError(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A loop that polls shows the window thread's desktop window as one that waits.
  platform::clock::RunWaitHookIfDue();
  const DWORD me = GetCurrentThreadId();
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    Took took;
    {
      std::lock_guard<std::mutex> g(Lock());
      Queue* q = QueueOf(me, true);
      uint64_t wakeAt = platform::clock::kNever;
      took = TakeNext(*q, window, first, last, (remove & PM_REMOVE) != 0, platform::clock::Now(), msg,
                      &sent, &wakeAt);
    }
    if (took != Took::Sent) return took == Took::Message ? TRUE : FALSE;
    Serve(sent);
  }
}

PLATFORM_API LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  WNDPROC proc;
  {
    std::lock_guard<std::mutex> g(Lock());
    Window* w = Find(msg->hwnd);
    if (!w || w->thread != GetCurrentThreadId()) {
      SetLastError(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    proc = w->proc;
  }
  return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

PLATFORM_API void PostQuitMessage(int exitCode) {
  {
    std::lock_guard<std::mutex> g(Lock());
    Queue* q = QueueOf(GetCurrentThreadId(), true);
    q->quit = true;
    q->quitCode = exitCode;
  }
  platform::clock::Notify();
}

PLATFORM_API LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam,
                                     LPARAM lParam) {
  return proc ? proc(window, message, wParam, lParam) : 0;
}
