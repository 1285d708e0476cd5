// The window system inside the platform library: the window table, the
// classes, the per-thread queues with their timers, and the input state,
// all guarded by one lock.
//
// Threads: any thread. Window procedures are always called without the lock
// held, and a holder of the lock never waits or notifies the clock
// (internal/clock.h): it changes the table, lets go, then notifies.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win_message.h"
#include "platform/win_timer.h"

namespace platform::win {

struct WindowClass {
  std::u16string name;
  ATOM atom = 0;
  WNDCLASSW info{};  // the name fields are not kept
  int windows = 0;   // windows of the class alive
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;        // WS_CHILD windows
  HWND owner = nullptr;         // top-level windows created with a parent
  std::vector<HWND> children;   // z-order, topmost first
  RECT rect{};                  // in the parent's client area, or on the screen
  std::u16string text;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::vector<LONG_PTR> cells;  // the class's window bytes, one cell per 4
  DWORD thread = 0;
  bool destroying = false;
  int64_t zstamp = 0;                  // raise order among the session's windows
  std::vector<UINT> acceptFromOthers;  // messages taken from other processes
  // What is to be painted, client coordinates.
  bool dirty = false;
  RECT update{};
  bool erase = false;

  bool Child() const { return (style & WS_CHILD) != 0; }
  LONG Width() const { return rect.right - rect.left; }
  LONG Height() const { return rect.bottom - rect.top; }
};

struct SentMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
  std::function<LRESULT()> call;  // run in place of the window procedure
};

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT elapse;
  uint64_t due;  // on the process clock
  TIMERPROC proc;
};

struct Queue {
  DWORD thread = 0;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  // The thread's last look for a message found nothing sent, posted or to
  // paint (a timer may have been due): what it was given before is handled.
  bool caughtUp = false;
};

// The one lock of the window system.
std::mutex& Lock();

// Everything below is called with the lock held.
Window* Find(HWND window);
// The thread's queue; `create` makes it (and arranges its removal when the
// thread ends).
Queue* QueueOf(DWORD thread, bool create);
// The queue of the window's thread, or the calling thread's for a null
// window; null with ERROR_INVALID_WINDOW_HANDLE set for a bad window.
Queue* QueueFor(HWND window);
// Top-level windows, topmost first.
std::vector<HWND>& TopLevel();
// The window's siblings (its parent's children, or the top-level windows).
std::vector<HWND>& Siblings(const Window& w);
// The window on the screen.
RECT ScreenRect(const Window& w);
// The window and all its parents are shown.
bool Shown(const Window& w);
// The part of the screen the window may draw on: its screen rectangle within
// its parents' and the screen's; empty when it is not shown.
RECT VisibleRect(const Window& w);
// `w` is `ancestor` or lies inside it.
bool Within(const Window& w, HWND ancestor);
// Adds a client rectangle (clipped to the window) to what is to be painted.
void AddUpdate(Window& w, const RECT& client, bool erase);
// Invalidates, with erasing, every shown window (outside `except`'s family)
// under a part of the screen a window has left.
void Expose(const RECT& screen, HWND except);
// The screen's size.
RECT ScreenBounds();

// Takes a window and whatever children it still has out of the table,
// without messages: its timers, posted messages, capture and focus go too.
void Unlink(HWND window);
// A message of `window` passes a retrieval filter (null: any; (HWND)-1:
// none; else the window and its children).
bool PassesFilter(HWND window, HWND filter);

// Timers (win_timer.cpp): the next due WM_TIMER of the queue for a message
// filter, taken (rescheduled) when `take`; else lowers *wakeAt to the next due time.
bool DueTimer(Queue& q, uint64_t now, HWND filter, bool take, MSG* msg, uint64_t* wakeAt);
void DropTimersOf(Queue& q, HWND window);

// Messages (win_message.cpp), for the session's receiver: runs `call` on
// the window's thread as a sent message is run, waiting (on the real
// clock, never the process clock) until it is done; false for a bad window
// or when its thread ends first. Without the lock.
bool CallOnWindowThread(HWND window, const std::function<LRESULT()>& call, LRESULT* result);
// Queues `call` for the window's thread, which runs it as a sent message
// the next time it takes messages; nobody waits for it. False for a bad
// window or a thread without a queue. Without the lock.
bool QueueOnWindowThread(HWND window, std::function<LRESULT()> call);
// Serves one message sent to the calling thread, if any. Without the lock.
bool ServeSentToThisThread();

// Input (win_input.cpp): a pen message for this process's windows only
// (see Platform_InjectPen); `holder`, when not null, takes it in place of
// the window under the point unless a window has the capture. Without the lock.
BOOL InjectPenHere(UINT message, LONG x, LONG y, HWND holder = nullptr);
// Forgets a window leaving the table.
void ForgetInput(HWND window);
// The pen's last position on the screen.
POINT PenPosition();
// The deepest shown window taking the pen at a screen point (see WindowFromPoint).
HWND HitTest(POINT screen);

}  // namespace platform::win
