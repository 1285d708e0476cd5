// The window system's records: classes, windows, the per-thread queues
// with their sent messages and timers, and the input state. The window
// table (internal/window_table.h) holds them under its one lock; the
// session's registry reads a window's record to publish it.
//
// Threads: any, with the window table's lock held.
#pragma once

#include <deque>
#include <functional>
#include <memory>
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
  // When the thread last took a WM_PAINT of the window (GetMessageW, or
  // PeekMessageW with PM_REMOVE): on the process clock, and in the order
  // of all paints taken (0: never).
  uint64_t paintTakenAt = 0;
  uint64_t paintOrder = 0;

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

// The pen and the keyboard: one of each on the device, so capture and
// focus are the process's, not a thread's.
struct InputState {
  HWND capture = nullptr;
  HWND focus = nullptr;
  POINT pen{0, 0};
  bool penDown = false;
  bool shift = false;  // as the message loops saw the shift key go
};

}  // namespace platform::win
