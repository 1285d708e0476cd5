#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/platform/window_test_util.h"

namespace {

using wintest::Behaviour;
using wintest::Log;
using wintest::Make;
using wintest::Seen;

class Messages : public wintest::WindowTest {};

constexpr UINT kPing = WM_USER + 1;
constexpr UINT kAsk = WM_USER + 2;
constexpr UINT kStop = WM_APP + 1;

TEST_F(Messages, PostedMessagesComeInOrderBeforeQuitPaintAndTimers) {
  HWND w = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10});
  Platform_UseVirtualClock(FALSE);
  SetTimer(w, 9, 10, nullptr);
  Platform_AdvanceClock(10);
  PostMessageW(w, WM_USER, 1, 0);
  PostMessageW(nullptr, WM_USER, 2, 0);
  PostQuitMessage(3);
  PostMessageW(w, WM_USER, 4, 0);
  struct Expect {
    UINT message;
    WPARAM wParam;
    HWND window;
  } expected[] = {{WM_USER, 1, w}, {WM_USER, 2, nullptr}, {WM_USER, 4, w},
                  {WM_QUIT, 3, nullptr}, {WM_PAINT, 0, w}, {WM_TIMER, 9, w}};
  for (const Expect& e : expected) {
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, e.message);
    BOOL got = GetMessageW(&m, nullptr, 0, 0);
    EXPECT_EQ(got, e.message == WM_QUIT ? FALSE : TRUE);
    EXPECT_EQ(m.message, e.message);
    EXPECT_EQ(m.wParam, e.wParam);
    EXPECT_EQ(m.hwnd, e.window);
    DispatchMessageW(&m);
  }
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  KillTimer(w, 9);
  DestroyWindow(w);
}

// A window that asks for another paint from within each paint, as a dialog
// made invalid at every tick does when its paints take longer than the
// ticks: a timer that fell due waits for one paint of it, not for its
// repaints. A timer that fell due after the last paint still comes after
// the paint, as does one beside a window painted for the first time.
TEST_F(Messages, ATimerDueWaitsForOnePaintOfAWindowButNotForItsRepaints) {
  struct Case {
    const char* what;
    bool paintsAgain;          // the window invalid again from within its paint
    DWORD beforeFirstPaintMs;  // the clock moved before the first paint
    DWORD afterFirstPaintMs;   // and after it
    std::vector<UINT> taken;   // the first messages the thread takes
  } cases[] = {
      {"the timer fell due before the first paint", true, 10, 0, {WM_PAINT, WM_TIMER, WM_PAINT}},
      {"the timer fell due after the first paint", true, 0, 10, {WM_PAINT, WM_PAINT, WM_TIMER, WM_PAINT}},
      {"a window painted once", false, 10, 0, {WM_PAINT, WM_TIMER}},
  };
  Platform_UseVirtualClock(FALSE);
  for (const Case& c : cases) {
    HWND w = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10});
    Behaviour again = [&](HWND window, UINT message, WPARAM, LPARAM, bool* handled) -> LRESULT {
      if (message != WM_PAINT) return *handled = false;
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      if (c.paintsAgain) InvalidateRect(window, nullptr, FALSE);
      return 0;
    };
    wintest::Behave(w, &again);
    SetTimer(w, 9, 10, nullptr);
    Platform_AdvanceClock(c.beforeFirstPaintMs);
    std::vector<UINT> taken;
    for (size_t i = 0; i < c.taken.size(); ++i) {
      MSG m;
      if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) break;
      taken.push_back(m.message);
      DispatchMessageW(&m);
      if (i == 0) Platform_AdvanceClock(c.afterFirstPaintMs);
    }
    EXPECT_EQ(taken, c.taken) << c.what;
    KillTimer(w, 9);
    DestroyWindow(w);
    wintest::Drain();
  }
}

// A child its parent painted over is painted again before a due timer,
// even when the child was painted since the timer fell due, and before the
// parent, invalid again, is painted again: the picture the parent began is
// finished first.
TEST_F(Messages, AChildAParentPaintedOverIsPaintedBeforeADueTimer) {
  Platform_UseVirtualClock(FALSE);
  HWND parent = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 20, 20});
  HWND child = Make(parent, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10});
  Behaviour paints = [&](HWND window, UINT message, WPARAM, LPARAM, bool* handled) -> LRESULT {
    if (message != WM_PAINT) return *handled = false;
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    if (window == parent) InvalidateRect(child, nullptr, FALSE);  // drawn over it
    return 0;
  };
  wintest::Behave(parent, &paints);
  wintest::Behave(child, &paints);
  wintest::Drain();
  SetTimer(parent, 9, 10, nullptr);
  Platform_AdvanceClock(10);
  std::vector<Seen> taken;
  auto take = [&] {
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    taken.push_back(Seen{m.hwnd, m.message, 0, 0});
    DispatchMessageW(&m);
  };
  InvalidateRect(child, nullptr, FALSE);
  take();  // the child, painted with the timer due
  InvalidateRect(parent, nullptr, FALSE);
  take();  // the parent, over the child
  InvalidateRect(parent, nullptr, FALSE);  // and asking for another paint at once
  take();
  take();
  EXPECT_EQ(taken, (std::vector<Seen>{{child, WM_PAINT, 0, 0},
                                      {parent, WM_PAINT, 0, 0},
                                      {child, WM_PAINT, 0, 0},
                                      {parent, WM_TIMER, 0, 0}}));
  EXPECT_EQ(wintest::Drain(), 2) << "the parent's own paint, then the child's";
  KillTimer(parent, 9);
  DestroyWindow(parent);
}

// A child shown on a parent that clips its children, and that is made
// invalid again before each message (a dialog repainted at every tick of a
// loaded machine), gets its first paint before the parent's next one: it
// waited behind the parent's repaints for as long as the ticks came. Under
// a parent that does not clip its children the parent still paints first,
// as it paints over them without making them invalid.
TEST_F(Messages, AChildNeverPaintedUnderAClippingParentIsPaintedBeforeTheParentIsPaintedAgain) {
  struct Case {
    const char* what;
    DWORD parentStyle;
    std::vector<bool> childTaken;  // whether each message taken is the child's paint
  } cases[] = {
      {"a parent that clips its children", WS_CLIPCHILDREN, {true, false, false}},
      {"a parent that does not", 0, {false, false, false}},
  };
  for (const Case& c : cases) {
    HWND parent = Make(nullptr, WS_POPUP | WS_VISIBLE | c.parentStyle, RECT{0, 0, 20, 20});
    Behaviour paints = [&](HWND window, UINT message, WPARAM, LPARAM, bool* handled) -> LRESULT {
      if (message != WM_PAINT) return *handled = false;
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    };
    wintest::Behave(parent, &paints);
    wintest::Drain();
    HWND child = Make(parent, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10});
    wintest::Behave(child, &paints);
    std::vector<bool> taken;
    for (size_t tick = 0; tick < c.childTaken.size(); ++tick) {
      InvalidateRect(parent, nullptr, FALSE);  // the tick, before each message
      MSG m;
      ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << c.what;
      EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT)) << c.what;
      taken.push_back(m.hwnd == child);
      DispatchMessageW(&m);
    }
    EXPECT_EQ(taken, c.childTaken) << c.what;
    DestroyWindow(parent);
    wintest::Drain();
  }
}

TEST_F(Messages, FiltersPickByWindowAndRange) {
  HWND a = Make(nullptr, WS_POPUP, RECT{0, 0, 10, 10});
  HWND child = Make(a, WS_CHILD, RECT{0, 0, 5, 5});
  HWND b = Make(nullptr, WS_POPUP, RECT{0, 0, 10, 10});
  PostMessageW(b, WM_USER, 1, 0);
  PostMessageW(child, WM_USER + 5, 2, 0);
  PostMessageW(nullptr, WM_USER, 3, 0);
  PostMessageW(a, WM_USER, 4, 0);
  struct Case {
    HWND filter;
    UINT first, last;
    WPARAM taken;  // 0: nothing
  } cases[] = {
      {a, 0, 0, 2},                                       // the window and its children
      {reinterpret_cast<HWND>(intptr_t{-1}), 0, 0, 3},    // thread messages only
      {nullptr, WM_USER + 1, WM_USER + 9, 0},             // nothing left in the range
      {nullptr, WM_USER, WM_USER, 1},
      {b, 0, 0, 0},
      {nullptr, 0, 0, 4},
  };
  for (const Case& c : cases) {
    MSG m{};
    BOOL got = PeekMessageW(&m, c.filter, c.first, c.last, PM_REMOVE);
    EXPECT_EQ(got, c.taken ? TRUE : FALSE) << c.taken;
    if (got) {
      EXPECT_EQ(m.wParam, c.taken);
    }
  }
  DestroyWindow(a);
  DestroyWindow(b);
  MSG m;
  EXPECT_EQ(GetMessageW(&m, a, 0, 0), -1) << "a window that is gone";
  EXPECT_FALSE(PostMessageW(a, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Messages, TimerProceduresRunInsteadOfTheWindowProcedure) {
  static std::vector<UINT_PTR> fired;
  fired.clear();
  Platform_UseVirtualClock(FALSE);
  UINT_PTR id = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR id, DWORD) { fired.push_back(id); });
  ASSERT_NE(id, 0u);
  UINT_PTR other = SetTimer(nullptr, 0, 50, nullptr);
  EXPECT_NE(other, id);
  Platform_AdvanceClock(30);
  EXPECT_EQ(wintest::Drain(), 1);
  EXPECT_EQ(fired, (std::vector<UINT_PTR>{id}));
  EXPECT_TRUE(KillTimer(nullptr, id));
  EXPECT_FALSE(KillTimer(nullptr, id));
  EXPECT_TRUE(KillTimer(nullptr, other));
}

// A thread with one window, serving messages until told to stop.
struct Peer {
  std::promise<HWND> created;
  std::thread thread;
  DWORD id = 0;
  HWND window = nullptr;

  explicit Peer(Behaviour* behaviour) {
    auto ready = created.get_future();
    thread = std::thread([this, behaviour] {
      HWND w = Make(nullptr, WS_POPUP, RECT{0, 0, 10, 10});
      wintest::Behave(w, behaviour);
      created.set_value(w);
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
      DestroyWindow(w);
    });
    window = ready.get();
    id = GetWindowThreadProcessId(window, nullptr);
  }
  ~Peer() {
    PostThreadMessageW(id, WM_QUIT, 0, 0);
    thread.join();
  }
};

TEST_F(Messages, ASendToAnotherThreadWaitsForItsAnswerAndServesItsSendsBack) {
  wintest::Watchdog dog("nested cross-thread sends");
  HWND mine = Make(nullptr, WS_POPUP, RECT{0, 0, 10, 10});
  Behaviour answerAsk = [](HWND, UINT m, WPARAM w, LPARAM, bool* handled) -> LRESULT {
    *handled = m == kAsk;
    return static_cast<LRESULT>(w * 10);
  };
  wintest::Behave(mine, &answerAsk);
  std::atomic<DWORD> servedOn{0};
  Behaviour pingAsksBack = [&](HWND, UINT m, WPARAM w, LPARAM, bool* handled) -> LRESULT {
    *handled = m == kPing;
    if (!*handled) return 0;
    servedOn = GetCurrentThreadId();
    // While the first thread waits for this answer, it answers this.
    return SendMessageW(mine, kAsk, w, 0) + 1;
  };
  Peer peer(&pingAsksBack);
  EXPECT_NE(peer.id, GetCurrentThreadId());
  for (WPARAM i = 0; i < 50; ++i) EXPECT_EQ(SendMessageW(peer.window, kPing, i, 0), LRESULT(i * 10 + 1));
  EXPECT_EQ(servedOn.load(), peer.id) << "the window's own thread runs its procedure";
  DestroyWindow(mine);
}

TEST_F(Messages, TwoThreadsSendingToEachOtherAtOnceBothGetTheirAnswers) {
  wintest::Watchdog dog("crossing sends");
  HWND mine = Make(nullptr, WS_POPUP, RECT{0, 0, 10, 10});
  std::atomic<bool> theyAreDone{false};
  Behaviour answer = [&](HWND w, UINT m, WPARAM wp, LPARAM, bool* handled) -> LRESULT {
    *handled = m == kAsk || m == kStop;
    if (m == kStop) {
      theyAreDone = true;
      PostMessageW(w, WM_NULL, 0, 0);  // wakes the loop below
    }
    return static_cast<LRESULT>(wp * 2);
  };
  wintest::Behave(mine, &answer);
  std::promise<HWND> created;
  auto theirs = created.get_future();
  std::vector<LRESULT> theirAnswers;
  std::thread other([&] {
    HWND w = Make(nullptr, WS_POPUP, RECT{0, 0, 10, 10});
    wintest::Behave(w, &answer);
    created.set_value(w);
    // No loop yet: this thread serves the other's sends only while it waits.
    for (WPARAM i = 0; i < 200; ++i) theirAnswers.push_back(SendMessageW(mine, kAsk, i, 0));
    SendMessageW(mine, kStop, 0, 0);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    DestroyWindow(w);
  });
  HWND peer = theirs.get();
  for (WPARAM i = 0; i < 200; ++i) EXPECT_EQ(SendMessageW(peer, kAsk, i, 0), LRESULT(i * 2));
  MSG m;
  while (!theyAreDone && GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  PostThreadMessageW(GetWindowThreadProcessId(peer, nullptr), WM_QUIT, 0, 0);
  other.join();
  ASSERT_EQ(theirAnswers.size(), 200u);
  for (size_t i = 0; i < theirAnswers.size(); ++i) EXPECT_EQ(theirAnswers[i], LRESULT(i * 2));
  DestroyWindow(mine);
}

TEST_F(Messages, ASendToAThreadThatEndsAnswersZeroAndItsWindowsGo) {
  wintest::Watchdog dog("send to an ending thread");
  std::promise<HWND> created;
  auto ready = created.get_future();
  std::promise<void> release;
  auto released = release.get_future();
  std::thread other([&] {
    created.set_value(Make(nullptr, WS_POPUP, RECT{0, 0, 10, 10}));
    released.wait();  // never serves its queue
  });
  HWND theirs = ready.get();
  std::thread sender([&] { EXPECT_EQ(SendMessageW(theirs, kPing, 0, 0), 0); });
  ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000)) << "the sender waits";
  release.set_value();
  other.join();
  sender.join();
  EXPECT_FALSE(IsWindow(theirs));
  EXPECT_FALSE(PostThreadMessageW(0xFFFFFF, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST_F(Messages, PostThreadMessageReachesAThreadsLoop) {
  wintest::Watchdog dog("thread message");
  std::promise<DWORD> started;
  auto id = started.get_future();
  std::vector<WPARAM> got;
  std::thread loop([&] {
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
    started.set_value(GetCurrentThreadId());
    while (GetMessageW(&m, nullptr, 0, 0) > 0) got.push_back(m.wParam);
    got.push_back(1000 + m.wParam);
  });
  DWORD thread = id.get();
  for (WPARAM i = 1; i <= 3; ++i) EXPECT_TRUE(PostThreadMessageW(thread, WM_USER, i, 0));
  EXPECT_TRUE(PostThreadMessageW(thread, WM_QUIT, 7, 0));
  loop.join();
  EXPECT_EQ(got, (std::vector<WPARAM>{1, 2, 3, 1007}));
}

// A driver posting input waits for what a person would see: the message
// handled and the paint it caused drawn, while a timer keeps falling due.
TEST_F(Messages, TheCaughtUpLatchWaitsForPostedMessagesAndThePaintsTheyCause) {
  wintest::Watchdog dog("caught-up latch");
  std::atomic<int> handled{0}, painted{0};
  std::atomic<bool> busy{false};
  Behaviour behaviour = [&](HWND w, UINT m, WPARAM, LPARAM, bool* own) -> LRESULT {
    if (m == kPing) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      InvalidateRect(w, nullptr, FALSE);
      ++handled;
      return 0;
    }
    if (m == WM_PAINT && handled.load() > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ++painted;
    }
    if (m == kAsk) {
      busy = true;
      while (busy.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return 0;
    }
    *own = false;
    return 0;
  };
  std::promise<std::pair<DWORD, HWND>> made;
  auto ready = made.get_future();
  std::thread loop([&] {
    HWND w = Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10});
    wintest::Behave(w, &behaviour);
    SetTimer(w, 1, 1, nullptr);  // due again and again on the real clock
    made.set_value({GetCurrentThreadId(), w});
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    DestroyWindow(w);
  });
  const auto [thread, window] = ready.get();
  EXPECT_FALSE(Platform_AwaitThreadCaughtUp(GetCurrentThreadId() + 100000, 10)) << "a thread without a queue";
  PostMessageW(window, kPing, 0, 0);
  EXPECT_TRUE(Platform_AwaitThreadCaughtUp(thread, 60000));
  EXPECT_EQ(handled.load(), 1);
  EXPECT_EQ(painted.load(), 1) << "the paint the message caused is drawn before the latch opens";
  PostMessageW(window, kAsk, 0, 0);
  EXPECT_FALSE(Platform_AwaitThreadCaughtUp(thread, 50)) << "a thread still handling a message";
  busy = false;
  EXPECT_TRUE(Platform_AwaitThreadCaughtUp(thread, 60000));
  PostThreadMessageW(thread, WM_QUIT, 0, 0);
  loop.join();
}

}  // namespace
