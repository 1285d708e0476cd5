#include "tests/support/modal_driver.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace test {

namespace {

constexpr UINT kMarker = WM_APP + 0x3A1;
// Real time a step may take to be handled, and a loop to end after the
// last step: bounds for a failure, not a pace. A search under the thread
// checker on a machine loaded several times over takes minutes. A step not
// handled by then fails the test and the driver sends nothing more: input
// sent before the loop has taken the step before it lands in a state the
// test never meant (a Return still queued behind a long search, then an
// Escape sent because the dialog still showed, turned the chosen row into a
// cancel).
constexpr int kEndSeconds = 600;
constexpr int kSettleSeconds = 600;
std::atomic<int64_t> g_seen{0};

LRESULT MarkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMarker) {
    g_seen.store(static_cast<int64_t>(wParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

const WCHAR* MarkerClass() {
  static const bool registered = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = MarkerProc;
    c.lpszClassName = u"RoavelTestMarker";
    return RegisterClassW(&c) != 0;
  }();
  (void)registered;
  return u"RoavelTestMarker";
}

}  // namespace

ModalDriver::ModalDriver() {
  Platform_UseVirtualClock(TRUE);
  marker_ = CreateWindowExW(0, MarkerClass(), u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (!marker_) throw std::runtime_error("no marker window");
  g_seen.store(0);
}

ModalDriver::~ModalDriver() {
  DestroyWindow(marker_);
  Platform_UseRealClock();
}

int32_t ModalDriver::Run(const std::function<int32_t()>& modal, const std::function<void()>& drive) {
  finished_ = false;
  stalled_ = false;
  windowThread_ = GetCurrentThreadId();
  std::thread driver([&] {
    // The loop goes idle, or ends at once (a run that shows nothing).
    const auto idleBy = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!finished_ && !Platform_AwaitClockWaiters(1, 50) && std::chrono::steady_clock::now() < idleBy) {
    }
    Settle();
    drive();
    // A loop the steps did not end would wait for ever: it fails instead
    // (at once after a step that was not handled: the test has failed).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(stalled_ ? 0 : kEndSeconds);
    while (!finished_ && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!finished_ && stalled_) {
      PostThreadMessageW(windowThread_, WM_QUIT, 0, 0);
    } else if (!finished_) {
      ADD_FAILURE() << "the modal loop did not end " << kEndSeconds << " s after the driver's last step";
      PostThreadMessageW(windowThread_, WM_QUIT, 0, 0);
    }
  });
  const int32_t result = modal();
  finished_ = true;
  driver.join();
  return result;
}

void ModalDriver::Settle() {
  if (stalled_) return;
  const int64_t n = ++posted_;
  PostMessageW(marker_, kMarker, static_cast<WPARAM>(n), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSettleSeconds);
  auto stall = [&] {
    stalled_ = true;
    ADD_FAILURE() << "a step of the driver was not handled within " << kSettleSeconds
                  << " s: the steps after it are not sent";
  };
  while (g_seen.load() < n) {
    if (finished_) return;  // the loop has ended
    if (std::chrono::steady_clock::now() > deadline) return stall();
    std::this_thread::yield();
  }
  // Posted messages come before paints: the marker taken is not yet the
  // screen drawn.
  while (!finished_ && !Platform_AwaitThreadCaughtUp(windowThread_, 50)) {
    if (std::chrono::steady_clock::now() > deadline) return stall();
  }
  while (!finished_ && !Platform_AwaitClockWaiters(1, 50)) {
  }
}

void ModalDriver::Tap(int x, int y) {
  if (stalled_) return;
  Platform_InjectPen(WM_LBUTTONDOWN, x, y);
  Platform_InjectPen(WM_LBUTTONUP, x, y);
  Settle();
}

void ModalDriver::DoubleTap(int x, int y) {
  if (stalled_) return;
  Platform_InjectPen(WM_LBUTTONDOWN, x, y);
  Platform_InjectPen(WM_LBUTTONUP, x, y);
  Platform_InjectPen(WM_LBUTTONDBLCLK, x, y);
  Platform_InjectPen(WM_LBUTTONUP, x, y);
  Settle();
}

void ModalDriver::Key(unsigned key) {
  if (stalled_) return;
  Platform_InjectKey(WM_KEYDOWN, key);
  Platform_InjectKey(WM_KEYUP, key);
  Settle();
}

void ModalDriver::Char(char16_t c) {
  if (stalled_) return;
  Platform_InjectKey(WM_CHAR, c);
  Settle();
}

void ModalDriver::Type(const std::u16string& text) {
  for (char16_t c : text) Char(c);
}

void ModalDriver::Wait(uint32_t ms) {
  if (stalled_) return;
  Platform_AdvanceClock(ms);
  Settle();
}

}  // namespace test
