/*
 * Carries out what other processes of the session ask of this one's windows, and lets the host
 * start, end and name the session. ServeRequest returns the result of one request; when it
 * refuses, it returns 0 and puts the reason in *error, which it otherwise leaves alone. Sends and
 * shows run on the window's own thread. Starting and ending a session also swap the screen's
 * bitmap, so the order of their steps matters.
 */
#include "platform/win_session.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/internal/message_queue.h"
#include "platform/internal/pen_input.h"
#include "platform/internal/screen.h"
#include "platform/internal/session.h"
#include "platform/internal/window_table.h"
#include "platform/session_tag.h"
#include "platform/win_base.h"
#include "platform/win_input.h"
#include "platform/win_paint.h"
#include "platform/win_screen.h"

namespace platform::session {
namespace {

std::mutex g_penLock;
HWND g_penHolder = nullptr;  // our window that took the pen down from another process; guarded by g_penLock

// Whether the window takes the message from another process. Window lock held.
bool Accepts(const win::Window& w, UINT message) {
  return std::find(w.acceptFromOthers.begin(), w.acceptFromOthers.end(), message) !=
         w.acceptFromOthers.end();
}

}  // namespace

LRESULT ServeRequest(Op op, UINT message, HWND h, WPARAM wParam, LPARAM lParam, DWORD* error) {
  auto refuse = [&](DWORD code) -> LRESULT {
    *error = code;
    return 0;
  };
  switch (op) {
    case Op::Post:
    case Op::Send: {
      {
        // The lock ends with this block: the window's thread may need it while handling the
        // message, as ChangeWindowMessageFilterEx does, and waiting for that thread with the lock
        // held could block both.
        std::lock_guard<std::mutex> g(win::Lock());
        win::Window* w = win::Find(h);
        if (!w) return refuse(ERROR_INVALID_WINDOW_HANDLE);
        if (!Accepts(*w, message)) return refuse(ERROR_ACCESS_DENIED);
      }
      if (op == Op::Post) return TRUE;  // queued once answered (Services::postAfterAnswer)
      LRESULT result = 0;
      if (!win::CallOnWindowThread(h, [&] { return SendMessageW(h, message, wParam, lParam); }, &result))
        return refuse(ERROR_INVALID_WINDOW_HANDLE);
      return result;
    }
    case Op::Show: {
      LRESULT was = 0;
      if (!win::CallOnWindowThread(h, [&] { return ShowWindow(h, static_cast<int>(wParam)); }, &was))
        return refuse(ERROR_INVALID_WINDOW_HANDLE);
      return was;
    }
    case Op::Invalidate:
      return InvalidateRect(h, nullptr, wParam ? TRUE : FALSE);
    case Op::Alive:
      return IsWindow(h);
    // The point travels as x in wParam and y in lParam; the signed cast of the unsigned wParam
    // keeps a negative x, so -5 arrives as -5.
    case Op::Pen: {
      // The window that takes the pen down keeps it until it lifts, as the
      // process that sent it keeps sending it here.
      const POINT at{static_cast<LONG>(static_cast<int64_t>(wParam)), static_cast<LONG>(lParam)};
      HWND holder;
      {
        std::lock_guard<std::mutex> g(g_penLock);
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) g_penHolder = WindowFromPoint(at);
        // Copied before the release clears g_penHolder, so the lifting message still goes to the
        // window that took the pen down.
        holder = g_penHolder;
        if (message == WM_LBUTTONUP) g_penHolder = nullptr;
      }
      return win::InjectPenHere(message, at.x, at.y, holder);
    }
  }
  return refuse(ERROR_INVALID_PARAMETER);
}

}  // namespace platform::session

PLATFORM_API BOOL Platform_StartSession(void) {
  LONG width = 0, height = 0;
  Platform_ScreenSize(&width, &height);
  if (!platform::session::Start(width, height)) return FALSE;
  // The screen becomes this process's picture in the session.
  platform::gdi::ScreenJoinsSession();
  return TRUE;
}

PLATFORM_API BOOL Platform_InSession(void) { return platform::session::Active() ? TRUE : FALSE; }

PLATFORM_API BOOL ChangeWindowMessageFilterEx(HWND window, UINT message, DWORD action, void*) {
  if (action > MSGFLT_DISALLOW) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(platform::win::Lock());
  platform::win::Window* w = platform::win::Find(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto& allowed = w->acceptFromOthers;
  if (action == MSGFLT_RESET) allowed.clear();
  // Erased before it is added, so a message is listed once at most: allowing A with {A, B} gives
  // {B, A}. After a reset the list is empty and this does nothing.
  allowed.erase(std::remove(allowed.begin(), allowed.end(), message), allowed.end());
  if (action == MSGFLT_ALLOW) allowed.push_back(message);
  return TRUE;
}

// When Leave gives FALSE, the screen and the layer are not touched. DropLayer comes after the
// swap, since Screen() would otherwise hand out bits of a layer already dropped.
PLATFORM_API BOOL Platform_EndSession(void) {
  if (!platform::session::Leave()) return FALSE;
  // The screen's picture lives in the session's layer until it leaves.
  platform::gdi::ScreenLeavesSession();
  platform::session::DropLayer();
  return TRUE;
}

PLATFORM_API int Platform_SessionTag(WCHAR* out, int chars) {
  // The session's shared-memory name ends in "RoavelSession.<pid>.<n>".
  const std::string name = platform::session::Name();
  const std::string marker = platform::session::kNameWord;
  // The last match counts, as the namespace before the marker could hold the same word.
  const size_t at = name.rfind(marker);
  if (!out || at == std::string::npos) return 0;
  const std::string tag = name.substr(at + marker.size());
  // The tag is never cut: 6 characters need chars to be at least 7, for the closing zero, else the
  // result is 0 and out is untouched.
  if (tag.empty() || chars <= 0 || tag.size() >= static_cast<size_t>(chars)) return 0;
  for (size_t i = 0; i < tag.size(); ++i) out[i] = static_cast<WCHAR>(static_cast<unsigned char>(tag[i]));
  out[tag.size()] = 0;
  return static_cast<int>(tag.size());
}
