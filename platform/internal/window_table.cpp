/*
 * Holds the process's one table of windows, thread queues and input state, and answers questions
 * of geometry, visibility and hit testing over it. Windows refer to each other by handle, so each
 * walk up or down the tree goes through Find. Apart from ThreadEnded, which takes the lock itself,
 * the functions here expect the caller to hold Lock(). It is a plain mutex, so taking it again on
 * the same thread is not allowed. Pointers from Find and QueueOf are good only while it is held,
 * because Unlink and ThreadEnded erase the records.
 */
#include "platform/internal/window_table.h"

#include <algorithm>

#include "platform/internal/clock.h"
#include "platform/internal/session.h"
#include "platform/win_base.h"
#include "platform/win_screen.h"
#include "platform/win_thread.h"

namespace platform::win {
namespace {

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Offset(RECT r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// The windows of a thread that ends go with it, silently (its procedures
// can no longer run), and messages still waiting for it answer 0.
void ThreadEnded(DWORD thread) {
  {
    std::lock_guard<std::mutex> g(Lock());
    std::vector<HWND> mine;
    for (HWND top : TopLevel()) {
      std::vector<HWND> stack{top};
      while (!stack.empty()) {
        Window* w = Find(stack.back());
        stack.pop_back();
        // The search stops at a window of the thread, as Unlink takes everything below it too.
        // Other threads' windows are searched further, since a child may belong to a different
        // thread than its parent.
        if (w->thread == thread) mine.push_back(w->handle);
        else stack.insert(stack.end(), w->children.begin(), w->children.end());
      }
    }
    // Done after the walk, because Unlink edits the very lists the walk reads.
    for (HWND h : mine) Unlink(h);
    auto& queues = TheTable().queues;
    auto it = queues.find(thread);
    if (it != queues.end()) {
      // The result keeps its initial 0 unless one was already stored. The Notify below, made with
      // the lock released, lets waiting senders see the flag.
      for (auto& sent : it->second->sent) sent->done = true;
      queues.erase(it);
    }
  }
  clock::Notify();
}

struct QueueOwner {
  DWORD thread;
  ~QueueOwner() { ThreadEnded(thread); }
};

}  // namespace

Table& TheTable() {
  // Never deleted, so thread-exit cleanup that runs late in the process's life still finds the
  // table and its lock.
  static Table* table = new Table;
  return *table;
}

std::mutex& Lock() { return TheTable().lock; }

Window* Find(HWND window) {
  auto& t = TheTable();
  auto it = t.windows.find(reinterpret_cast<uintptr_t>(window));
  return it == t.windows.end() ? nullptr : it->second.get();
}

Queue* QueueOf(DWORD thread, bool create) {
  auto& queues = TheTable().queues;
  auto it = queues.find(thread);
  if (it != queues.end()) return it->second.get();
  // A queue is made only by its own thread, since the thread_local owner below cleans up when the
  // calling thread ends. Asking for another thread's queue gives null until that thread has made
  // one.
  if (!create || thread != GetCurrentThreadId()) return nullptr;
  thread_local QueueOwner owner{thread};  // removes the queue when the thread ends
  auto q = std::make_unique<Queue>();
  q->thread = thread;
  return queues.emplace(thread, std::move(q)).first->second.get();
}

Queue* QueueFor(HWND window) {
  DWORD thread = GetCurrentThreadId();
  if (window) {
    Window* w = Find(window);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    thread = w->thread;
  }
  return QueueOf(thread, true);
}

std::vector<HWND>& TopLevel() { return TheTable().topLevel; }

std::vector<HWND>& Siblings(const Window& w) {
  if (w.Child()) {
    // A child whose parent is no longer in the table falls back to the top-level list.
    if (Window* p = Find(w.parent)) return p->children;
  }
  return TopLevel();
}

RECT ScreenRect(const Window& w) {
  if (!w.Child()) return w.rect;
  Window* p = Find(w.parent);
  if (!p) return w.rect;
  // Adds up the origins along the parent chain: a child at (10, 20) in a top-level window at (100,
  // 200) lands at (110, 220).
  RECT parent = ScreenRect(*p);
  return Offset(w.rect, parent.left, parent.top);
}

bool Shown(const Window& w) {
  for (const Window* v = &w; v; v = v->Child() ? Find(v->parent) : nullptr)
    if (!(v->style & WS_VISIBLE)) return false;
  return true;
}

// Clips to the screen and each ancestor, but not to siblings or other windows lying on top. A
// hidden ancestor makes it empty.
RECT VisibleRect(const Window& w) {
  if (!Shown(w)) return RECT{0, 0, 0, 0};
  RECT r = Intersect(ScreenRect(w), ScreenBounds());
  for (const Window* v = w.Child() ? Find(w.parent) : nullptr; v;
       v = v->Child() ? Find(v->parent) : nullptr)
    r = Intersect(r, ScreenRect(*v));
  return r;
}

bool Within(const Window& w, HWND ancestor) {
  for (const Window* v = &w; v; v = v->Child() ? Find(v->parent) : nullptr)
    if (v->handle == ancestor) return true;
  return false;
}

void AddUpdate(Window& w, const RECT& client, bool erase) {
  RECT r = Intersect(client, RECT{0, 0, w.Width(), w.Height()});
  if (Empty(r)) return;
  // One rectangle is kept, so separate areas grow into their bounding box: {0, 0, 10, 10} and {50,
  // 50, 60, 60} give {0, 0, 60, 60}. A pending erase is never dropped by a later request without
  // one.
  if (w.dirty) {
    r = RECT{std::min(r.left, w.update.left), std::min(r.top, w.update.top),
             std::max(r.right, w.update.right), std::max(r.bottom, w.update.bottom)};
  }
  w.update = r;
  w.dirty = true;
  w.erase = w.erase || erase;
}

void Expose(const RECT& screen, HWND except) {
  if (Empty(screen)) return;
  for (auto& [key, w] : TheTable().windows) {
    // `except` shields its whole subtree, not just the window itself.
    if (w->destroying || (except && Within(*w, except))) continue;
    RECT hit = Intersect(VisibleRect(*w), screen);
    if (Empty(hit)) continue;
    RECT at = ScreenRect(*w);
    AddUpdate(*w, Offset(hit, -at.left, -at.top), true);
  }
}

RECT ScreenBounds() {
  LONG width = 0, height = 0;
  Platform_ScreenSize(&width, &height);
  return RECT{0, 0, width, height};
}

HWND HitTest(POINT p) {
  auto inside = [&](const Window& w) {
    RECT r = ScreenRect(w);
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
  };
  auto screen = ScreenBounds();
  if (p.x < screen.left || p.x >= screen.right || p.y < screen.top || p.y >= screen.bottom)
    return nullptr;
  for (HWND top : TopLevel()) {
    Window* w = Find(top);
    if (!(w->style & WS_VISIBLE) || !inside(*w)) continue;
    // A disabled top-level window still stops the point from reaching windows behind it, whereas a
    // disabled child below is passed over in favour of a sibling or the parent.
    if (w->style & WS_DISABLED) return nullptr;
    for (bool deeper = true; deeper;) {
      deeper = false;
      for (HWND c : w->children) {
        Window* child = Find(c);
        if ((child->style & WS_VISIBLE) && !(child->style & WS_DISABLED) && inside(*child)) {
          w = child;
          deeper = true;
          // Leaves the old window's child list, as w now names the child whose own children the
          // next pass searches.
          break;
        }
      }
    }
    return w->handle;
  }
  return nullptr;
}

void Unlink(HWND window) {
  auto& t = TheTable();
  auto it = t.windows.find(reinterpret_cast<uintptr_t>(window));
  if (it == t.windows.end()) return;
  // Keeps the record alive through the recursion and until the last use of w after the table lets
  // go of it.
  std::shared_ptr<Window> w = it->second;
  // A copy, because each child's Unlink removes it from w->children. Children go first, while Find
  // can still reach their parent through Siblings.
  std::vector<HWND> children = w->children;
  for (HWND c : children) Unlink(c);
  auto& siblings = Siblings(*w);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  // With `create` false, removing a window never makes a queue for its thread.
  if (Queue* q = QueueOf(w->thread, false)) {
    q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                   [window](const Timer& timer) { return timer.window == window; }),
                    q->timers.end());
    auto& posted = q->posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(),
                                [window](const MSG& m) { return m.hwnd == window; }),
                 posted.end());
  }
  if (t.input.capture == window) t.input.capture = nullptr;
  if (t.input.focus == window) t.input.focus = nullptr;
  if (!w->Child()) platform::session::Withdraw(window);
  w->cls->windows--;
  t.windows.erase(it);
}

bool PassesFilter(HWND window, HWND filter) {
  if (!filter) return true;
  if (filter == kThreadOnly) return window == nullptr;
  // Compared before any lookup, so a message for a window already gone still matches a filter on
  // that same handle.
  if (window == filter) return true;
  Window* w = window ? Find(window) : nullptr;
  return w && Within(*w, filter);
}

InputState& Input() { return TheTable().input; }

POINT PenPosition() { return Input().pen; }

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  // Rectangles that only touch count as empty: right edges 10 and 20 with left edges 0 and 10
  // leave no width, giving four zeros.
  return Empty(r) ? RECT{0, 0, 0, 0} : r;
}

}  // namespace platform::win
