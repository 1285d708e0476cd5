// The window system inside the platform library: the window table, the
// classes, the per-thread queues with their timers, and the input state
// (internal/window_records.h), all guarded by one lock, with what is done
// on the records alone: finding windows, their places on the screen, what
// is to be painted, filters, unlinking a window or a thread that ends
// (internal/window_table.cpp). The calls that make up the window system
// are layered above it: timers, then the message queue, then input and
// window DCs, then windows and painting (see the README's layout).
//
// Threads: any thread. Window procedures are always called without the lock
// held, and a holder of the lock never waits or notifies the clock
// (internal/clock.h): it changes the table, lets go, then notifies.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/internal/window_records.h"

namespace platform::win {

// A retrieval filter that takes only the messages without a window.
inline const HWND kThreadOnly = reinterpret_cast<HWND>(intptr_t{-1});

// Everything the lock guards. Never destroyed: threads may still use
// windows while the process exits.
struct Table {
  static constexpr ATOM kFirstAtom = 0xC000;

  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
  std::vector<HWND> topLevel;  // topmost first
  std::vector<std::shared_ptr<WindowClass>> classes;
  uintptr_t nextHandle = 0;  // from the process's span (internal/session.h), apart from kernel and GDI handles
  ATOM nextAtom = kFirstAtom;
  std::unordered_map<DWORD, std::unique_ptr<Queue>> queues;  // by thread
  InputState input;
};

Table& TheTable();

// The one lock of the window system.
std::mutex& Lock();

// Everything below is called with the lock held.
Window* Find(HWND window);
// The thread's queue; `create` makes it (and arranges its removal when the
// thread ends: its windows go with it, silently, and messages still
// waiting for it answer 0).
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
// The deepest shown window taking the pen at a screen point (see WindowFromPoint).
HWND HitTest(POINT screen);

// Takes a window and whatever children it still has out of the table,
// without messages: its timers, posted messages, capture and focus go too.
void Unlink(HWND window);
// A message of `window` passes a retrieval filter (null: any; kThreadOnly:
// none; else the window and its children).
bool PassesFilter(HWND window, HWND filter);

// The input state.
InputState& Input();
// The pen's last position on the screen.
POINT PenPosition();

// The common part of two rectangles, all zero when they do not meet. Any
// thread, with or without the lock.
RECT Intersect(const RECT& a, const RECT& b);

}  // namespace platform::win
