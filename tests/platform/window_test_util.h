// Windows that record the messages they get, for the window system tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace wintest {

struct Seen {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Seen& o) const {
    return window == o.window && message == o.message && wParam == o.wParam && lParam == o.lParam;
  }
};

inline std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << s.window << " msg 0x" << std::hex << s.message << std::dec << " w "
            << s.wParam << " l " << s.lParam << "}";
}

// What the recorder windows got, from any thread.
class Log {
 public:
  static Log& Get() {
    static Log log;
    return log;
  }
  void Add(const Seen& s) {
    std::lock_guard<std::mutex> g(lock_);
    seen_.push_back(s);
  }
  // The messages of the given kinds, oldest first.
  std::vector<Seen> Of(std::vector<UINT> kinds) {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<Seen> out;
    for (const Seen& s : seen_)
      for (UINT k : kinds)
        if (s.message == k) out.push_back(s);
    return out;
  }
  void Clear() {
    std::lock_guard<std::mutex> g(lock_);
    seen_.clear();
  }

 private:
  std::mutex lock_;
  std::vector<Seen> seen_;
};

// A window's own answer to a message; `handled` false leaves the message to
// DefWindowProcW.
using Behaviour = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool* handled)>;

inline LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Log::Get().Add(Seen{window, message, wParam, lParam});
  if (auto* behaviour = reinterpret_cast<Behaviour*>(GetWindowLongW(window, GWL_USERDATA))) {
    bool handled = true;
    LRESULT r = (*behaviour)(window, message, wParam, lParam, &handled);
    if (handled) return r;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

inline const WCHAR* RecorderClass() {
  static ATOM atom = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = RecordingProc;
    c.cbWndExtra = 8;  // two cells
    c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    c.lpszClassName = u"Recorder";
    return RegisterClassW(&c);
  }();
  EXPECT_NE(atom, 0);
  return u"Recorder";
}

inline HWND Make(HWND parent, DWORD style, RECT r, const WCHAR* name = u"") {
  return CreateWindowExW(0, RecorderClass(), name, style, r.left, r.top, r.right - r.left,
                         r.bottom - r.top, parent, nullptr, nullptr, nullptr);
}

// Gives the window its behaviour (kept by the caller).
inline void Behave(HWND window, Behaviour* behaviour) {
  SetWindowLongW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(behaviour));
}

// Dispatches everything the thread has waiting (paints included).
inline int Drain() {
  MSG m;
  int n = 0;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
    ++n;
  }
  return n;
}

// Ends the process with a message when a test has not finished in time: a
// lock-up cannot be recovered from, only reported.
class Watchdog {
 public:
  explicit Watchdog(const char* what, int seconds = 30)
      : thread_([this, what, seconds] {
          std::unique_lock<std::mutex> g(lock_);
          if (!done_cv_.wait_for(g, std::chrono::seconds(seconds), [this] { return done_; })) {
            std::fprintf(stderr, "watchdog: %s did not finish in %d s\n", what, seconds);
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> g(lock_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex lock_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

// Puts the screen, the clock and the sound sink back after a test.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    Platform_SetScreenSize(320, 240);
    Log::Get().Clear();
  }
  void TearDown() override {
    Drain();
    Platform_UseRealClock();
    ReleaseCapture();
    SetFocus(nullptr);
    Platform_SetScreenSize(800, 480);
  }
};

}  // namespace wintest
