// The session inside the platform library: what the window system, the
// screen and the input need of the other processes of one device (see
// win_session.h for the form).
//
// Threads: any. Calls that take the window system's lock may be made with
// it held (lock order: the window system's lock, then the session block's);
// the calls that reach another process are made without it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win_window.h"

namespace platform::win {
struct Window;
}

namespace platform::session {

// The span of window handles each process slot owns: a handle names the
// process it belongs to.
inline constexpr uintptr_t kFirstHandle = 0x20000000;
inline constexpr uintptr_t kSlotSpan = 0x01000000;
inline constexpr int kMaxProcesses = 16;

// Joins the session named by ROAVEL_SESSION when this process has not yet
// (once); true while this process is in a session.
bool Active();
// This process's slot (0 outside a session).
int Slot();
// The session's name for the children this process starts ("" outside one).
std::string Name();
// The first window handle of this process.
uintptr_t FirstHandle();
// The handle lies in another process's span of this session.
bool Foreign(HWND window);

// The window registry: top-level windows as others see them. Lock held.
void Publish(const win::Window& w);
void Raise(win::Window& w, bool toBottom);
void Withdraw(HWND window);

// A top-level window of another process, topmost first; null for none.
HWND FindForeign(const WCHAR* className, const WCHAR* windowName);
// Registry answers for a foreign top-level window: -1 unknown.
int ForeignVisible(HWND window);

// Operations on a window of another process. Without the lock.
BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL Show(HWND window, int command);
BOOL Invalidate(HWND window, BOOL erase);
BOOL Alive(HWND window);

// Pen input: TRUE with *handled set when another process takes this pen
// message (the window under the point, or the one that took the pen down,
// is theirs). Without the lock.
bool RoutePen(UINT message, LONG x, LONG y, BOOL* delivered);

// The screen: this process's own picture lives in the session (null when
// not in one), and the device screen is every process's windows composed
// in their order on the screen.
// Made once, at the session's size (set in *width, *height, *stride).
uint8_t* LayerBytes(LONG* width, LONG* height, LONG* stride);
bool Compose(uint16_t* out, LONG width, LONG height, LONG stride);

}  // namespace platform::session
