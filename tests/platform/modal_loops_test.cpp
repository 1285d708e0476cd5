// Nested modal loops as the navigator runs them on its window thread: the
// host's loop, a dialog's loop inside it, a message window's inside that and
// one more, each ending on a destroy message posted to its window; a quit
// ends the innermost loop, which closes its window and posts the quit again
// for the loop around it. Timers of the host's map window keep coming
// through whichever loop runs, and another thread's loop is not touched.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/platform/window_test_util.h"

namespace {

using wintest::Behaviour;
using wintest::Make;

class ModalLoops : public wintest::WindowTest {};

constexpr UINT kOpenInner = WM_APP + 10;
constexpr UINT kQuitHere = WM_APP + 11;

struct Exit {
  int depth;
  bool quit;
};

struct Nest {
  std::vector<HWND> windows;  // by depth, 1 to 4
  std::vector<Exit> exits;
  std::atomic<int> timerTicks{0};
  std::atomic<int> deepest{0};
  std::atomic<int> exitCount{0};
  std::vector<Behaviour> behaviours;
};

// One modal loop over its window: until a quit or a destroy message posted
// to the window. Then the window is closed normally, and a quit is passed on.
void RunModal(Nest* nest, int depth) {
  HWND window = Make(depth == 1 ? nullptr : nest->windows[depth - 2],
                     depth == 1 ? WS_POPUP | WS_VISIBLE : WS_CHILD | WS_VISIBLE,
                     RECT{0, 0, 50, 50});
  nest->windows[depth - 1] = window;
  wintest::Behave(window, &nest->behaviours[depth - 1]);
  nest->deepest = std::max(nest->deepest.load(), depth);
  MSG m;
  bool quit = false;
  int code = 0;
  for (;;) {
    const BOOL got = GetMessageW(&m, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      code = static_cast<int>(m.wParam);
      break;
    }
    if (m.message == WM_DESTROY && m.hwnd == window) break;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  nest->exits.push_back({depth, quit});
  DestroyWindow(window);
  ++nest->exitCount;  // after the window has gone: the driver checks it on this count
  if (quit) PostQuitMessage(code);
}

TEST_F(ModalLoops, FourNestedLoopsEndByPostedDestroyAndPassAQuitOutward) {
  wintest::Watchdog watchdog("four nested modal loops");
  Platform_UseVirtualClock(FALSE);
  Nest nest;
  nest.windows.assign(4, nullptr);
  HWND host = nullptr;
  // The host's map window ticks every 100 ms whatever loop runs.
  Behaviour hostBehaviour = [&](HWND, UINT message, WPARAM, LPARAM, bool* handled) -> LRESULT {
    if (message == WM_TIMER) ++nest.timerTicks;
    else *handled = false;
    return 0;
  };
  for (int depth = 1; depth <= 4; ++depth) {
    nest.behaviours.push_back([&nest, depth](HWND, UINT message, WPARAM, LPARAM, bool* handled) -> LRESULT {
      if (message == kOpenInner && depth < 4) RunModal(&nest, depth + 1);
      else if (message == kQuitHere) PostQuitMessage(7);
      else *handled = false;
      return 0;
    });
  }
  std::atomic<DWORD> windowThread{0};
  std::atomic<bool> finished{false};
  std::thread ui([&] {
    windowThread = GetCurrentThreadId();
    host = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    wintest::Behave(host, &hostBehaviour);
    SetTimer(host, 1, 100, nullptr);
    RunModal(&nest, 1);  // the host's own loop
    KillTimer(host, 1);
    DestroyWindow(host);
    finished = true;
  });
  // The driver opens the loops one inside the other and lets time pass in each.
  auto idle = [] { ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000)); };
  for (int depth = 1; depth <= 3; ++depth) {
    idle();
    while (nest.deepest < depth) std::this_thread::yield();
    const int before = nest.timerTicks;
    Platform_AdvanceClock(100);
    idle();
    while (nest.timerTicks == before) std::this_thread::yield();
    PostMessageW(nest.windows[depth - 1], kOpenInner, 0, 0);
  }
  idle();
  while (nest.deepest < 4) std::this_thread::yield();
  // The innermost ends by its posted destroy; its window goes.
  HWND fourth = nest.windows[3];
  PostMessageW(fourth, WM_DESTROY, 0, 0);
  idle();
  while (nest.exitCount == 0) std::this_thread::yield();
  EXPECT_FALSE(IsWindow(fourth));
  EXPECT_TRUE(IsWindow(nest.windows[2]));
  // A quit inside the third loop ends it and every loop around it.
  const int ticksBefore = nest.timerTicks;
  Platform_AdvanceClock(100);
  idle();
  while (nest.timerTicks == ticksBefore) std::this_thread::yield();
  PostMessageW(nest.windows[2], kQuitHere, 0, 0);
  ui.join();
  ASSERT_TRUE(finished);
  ASSERT_EQ(nest.exits.size(), 4u);
  const int order[] = {4, 3, 2, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(nest.exits[i].depth, order[i]);
    EXPECT_EQ(nest.exits[i].quit, i > 0);
  }
  for (HWND w : nest.windows) EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(IsWindow(host));
  EXPECT_EQ(nest.timerTicks, 4);  // one tick in each of the loops 1 to 3, one after the fourth ended
}

TEST_F(ModalLoops, AQuitOnOneThreadLeavesAnotherThreadsLoopAndTimersAlone) {
  wintest::Watchdog watchdog("two threads' loops");
  Platform_UseVirtualClock(FALSE);
  std::atomic<int> otherTicks{0};
  std::atomic<HWND> otherWindow{nullptr};
  Behaviour ticking = [&](HWND, UINT message, WPARAM, LPARAM, bool* handled) -> LRESULT {
    if (message == WM_TIMER) ++otherTicks;
    else *handled = false;
    return 0;
  };
  std::thread other([&] {
    HWND w = Make(nullptr, WS_POPUP, RECT{0, 0, 10, 10});
    wintest::Behave(w, &ticking);
    SetTimer(w, 2, 50, nullptr);
    otherWindow = w;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
    KillTimer(w, 2);
    DestroyWindow(w);
  });
  while (!otherWindow) std::this_thread::yield();
  std::thread quitter([] {
    PostQuitMessage(1);
    MSG m;
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
  });
  quitter.join();
  ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000));
  Platform_AdvanceClock(50);
  while (otherTicks == 0) std::this_thread::yield();
  EXPECT_TRUE(IsWindow(otherWindow));
  PostMessageW(otherWindow, WM_QUIT, 0, 0);  // a posted quit ends that loop
  other.join();
  EXPECT_EQ(otherTicks, 1);
}

}  // namespace
