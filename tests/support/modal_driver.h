// Drives a modal loop as a person would, from another thread: the window
// thread runs the loop (a dialog's, the message window's) on the virtual
// clock, the driver taps, presses keys and types, and after each step waits
// until the window thread has taken everything posted so far, drawn what it
// has to draw and is idle again (a marker message posted to a window of its
// own, then the thread's own queue caught up, then the clock's waiter count).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/win_types.h"

namespace test {

class ModalDriver {
 public:
  // Made on the window thread: switches the clock to virtual time (sleeps
  // move it at once) and makes the marker window.
  ModalDriver();
  ~ModalDriver();
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;

  // Runs `drive` on a driver thread (after the loop first went idle) while
  // `modal` runs here; returns what `modal` returned.
  int32_t Run(const std::function<int32_t()>& modal, const std::function<void()>& drive);

  // Driver side; each waits for the window thread to settle. A step the
  // window thread has not taken within minutes fails the test, and the
  // driver sends nothing after it.
  void Settle();
  void Tap(int x, int y);
  void DoubleTap(int x, int y);
  void Key(unsigned key);   // key down and up
  void Char(char16_t c);    // a typed character
  void Type(const std::u16string& text);
  // Lets `ms` milliseconds of virtual time pass (timers fall due), then settles.
  void Wait(uint32_t ms);

 private:
  HWND marker_;
  DWORD windowThread_ = 0;
  std::atomic<int64_t> posted_{0};
  std::atomic<bool> finished_{false};
  bool stalled_ = false;  // the driver thread's own
};

}  // namespace test
