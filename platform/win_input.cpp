/*
 * Keeps the process-wide capture, focus, pen and shift state and turns injected pen and key events
 * into posted messages. An injected event picks its target window under the lock, is put on the
 * queue of that window's thread, and is followed by a clock notification once the lock is
 * released. Key messages become characters only when the receiving thread passes them to
 * TranslateMessage. Changes of capture and focus are sent directly to the windows concerned, not
 * queued.
 */
#include "platform/win_input.h"

#include "platform/internal/clock.h"
#include "platform/internal/pen_input.h"
#include "platform/internal/session.h"
#include "platform/internal/window_table.h"
#include "platform/win_base.h"
#include "platform/win_message.h"
#include "platform/win_thread.h"

namespace platform::win {
namespace {

bool PenMessage(UINT message) {
  return message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
         message == WM_LBUTTONDBLCLK;
}

// Lock held. Posts a message to a window's queue.
bool PostTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(window);
  Queue* q = w ? QueueOf(w->thread, false) : nullptr;
  if (!q) return false;
  // The message takes the pen position from the shared state, so a pen event has to update that
  // before posting.
  q->posted.push_back(MSG{window, message, wParam, lParam, static_cast<DWORD>(clock::Now()),
                          Input().pen});
  return true;
}

// The character a key types, 0 for none.
WPARAM CharOf(WPARAM key, bool shift) {
  if (key >= 'A' && key <= 'Z') return shift ? key : key - 'A' + 'a';
  if (key >= '0' && key <= '9') return key;
  switch (key) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return 0x08;
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
  }
  return 0;
}

}  // namespace
}  // namespace platform::win

using namespace platform::win;

PLATFORM_API HWND SetCapture(HWND window) {
  HWND old;
  {
    std::lock_guard<std::mutex> g(Lock());
    if (window && !Find(window)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    old = Input().capture;
    Input().capture = window;
  }
  // Sent after the lock is released, because a window procedure may call GetCapture or SetCapture,
  // which take the same non-recursive mutex. By then GetCapture already gives the new window.
  if (old && old != window) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return old;
}

PLATFORM_API BOOL ReleaseCapture(void) {
  HWND old;
  {
    std::lock_guard<std::mutex> g(Lock());
    old = Input().capture;
    Input().capture = nullptr;
  }
  if (old) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

PLATFORM_API HWND GetCapture(void) {
  std::lock_guard<std::mutex> g(Lock());
  return Input().capture;
}

PLATFORM_API HWND SetFocus(HWND window) {
  HWND old;
  {
    std::lock_guard<std::mutex> g(Lock());
    // Null skips the checks and simply takes the focus away.
    if (window) {
      Window* w = Find(window);
      if (!w || (w->style & WS_DISABLED)) {
        SetLastError(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    }
    old = Input().focus;
    // Setting the focus where it already is sends no messages.
    if (old == window) return old;
    Input().focus = window;
  }
  if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (window) SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

PLATFORM_API HWND GetFocus(void) {
  std::lock_guard<std::mutex> g(Lock());
  return Input().focus;
}

PLATFORM_API BOOL Platform_InjectPen(UINT message, LONG x, LONG y) {
  if (!PenMessage(message)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL delivered = FALSE;
  // While a window of ours holds the pen, it stays here.
  if (platform::session::Active() && !GetCapture() && platform::session::RoutePen(message, x, y, &delivered))
    return delivered;
  // Reached with the lock free, which InjectPenHere needs as it takes it itself.
  return InjectPenHere(message, x, y);
}

BOOL platform::win::InjectPenHere(UINT message, LONG x, LONG y, HWND holder) {
  if (!PenMessage(message)) return FALSE;
  {
    std::lock_guard<std::mutex> g(Lock());
    InputState& in = Input();
    // Position and button state are recorded even if no window takes the message in the end.
    in.pen = POINT{x, y};
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) in.penDown = true;
    if (message == WM_LBUTTONUP) in.penDown = false;
    // The capture wins, then a holder that still exists, then the window under the pen.
    HWND target = in.capture ? in.capture : holder && Find(holder) ? holder : HitTest(in.pen);
    Window* w = target ? Find(target) : nullptr;
    if (!w) return FALSE;
    RECT at = ScreenRect(*w);
    // Relative to the window's screen rectangle: with its corner at (100, 50), a pen at (130, 90)
    // gives (30, 40).
    LPARAM where = MAKELPARAM(x - at.left, y - at.top);
    // penDown was updated above, so a button-down message carries MK_LBUTTON and a button-up
    // message carries 0.
    if (!PostTo(target, message, in.penDown ? MK_LBUTTON : 0, where)) return FALSE;
  }
  platform::clock::Notify();
  return TRUE;
}

PLATFORM_API BOOL Platform_InjectKey(UINT message, WPARAM key) {
  if (message != WM_KEYDOWN && message != WM_KEYUP && message != WM_CHAR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> g(Lock());
    InputState& in = Input();
    // lParam: a repeat count of 1; a released key also has its previous and transition bits.
    LPARAM flags = message == WM_KEYUP ? static_cast<LPARAM>(0xC0000001u) : 1;
    if (!in.focus || !PostTo(in.focus, message, key, flags)) return FALSE;
  }
  platform::clock::Notify();
  return TRUE;
}

PLATFORM_API BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP)) return FALSE;
  {
    std::lock_guard<std::mutex> g(Lock());
    // Shift is tracked here and not at injection, so it matches the order in which keys are
    // translated: 'A' gives 'a', or 'A' after a translated VK_SHIFT press.
    if (msg->wParam == VK_SHIFT) Input().shift = msg->message == WM_KEYDOWN;
    if (msg->message != WM_KEYDOWN) return FALSE;
    WPARAM ch = CharOf(msg->wParam, Input().shift);
    Queue* q = QueueOf(GetCurrentThreadId(), true);
    if (!ch) return FALSE;
    // Put at the front so that the character comes before keys already waiting; at the back, it
    // would arrive after the next key's WM_KEYDOWN.
    q->posted.push_front(MSG{msg->hwnd, WM_CHAR, ch, msg->lParam, msg->time, msg->pt});
  }
  platform::clock::Notify();
  return TRUE;
}
