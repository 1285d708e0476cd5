// The session inside the platform library: what the window system, the
// screen and the input need of the other processes of one device (see
// win_session.h for the form): the shared block with its slots and window
// registry, the pictures of the screen, and the requests to a peer
// (internal/session.cpp). It lies below the window system: what it needs of
// the windows above it (a peer's request carried out here, messages served
// while a peer answers) it calls through the Services the platform's
// wiring installs (wiring.cpp).
//
// Threads: any; a receiver thread of its own serves the peers. Calls that
// take the window system's lock may be made with it held (lock order: the
// window system's lock, then the session block's); the calls that reach
// another process are made without it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win_window.h"

namespace platform::win {
struct Window;
}

namespace platform::session {

// What another process asks of a window of this one.
enum class Op : uint32_t { Post = 1, Send, Show, Invalidate, Alive, Pen };

// What the session calls of the window system above it. The platform's
// wiring installs it when the library loads, before any thread of the
// session runs; an entry that is null is skipped (a peer's request is
// refused, nothing is served while a peer answers).
struct Services {
  // Carries out a peer's request on this process's window, on the
  // receiver thread: the result, with *error (ERROR_SUCCESS on entry) as
  // the peer is to see it. Post, Send: the message and its parameters;
  // Show: the command in wParam; Invalidate: erase in wParam; Pen: the
  // message at the screen point (wParam, lParam). A Post is only checked
  // here (the window is there and takes the message from others); the
  // message is queued by postAfterAnswer.
  LRESULT (*serve)(Op op, UINT message, HWND window, WPARAM wParam, LPARAM lParam, DWORD* error);
  // Queues a message a peer posted, on the receiver thread once the peer
  // has its answer. Queued before the answer went back, a message that
  // ends this process (a program's end command) could end it before the
  // answer was written, and the peer would read a failure.
  BOOL (*postAfterAnswer)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Serves one message another thread of this process sent the calling
  // one, if any; called while the calling thread waits for a peer.
  bool (*serveSentToThisThread)();
};
void InstallServices(const Services& services);

// Services::serve as the window system carries it out (win_session.cpp).
LRESULT ServeRequest(Op op, UINT message, HWND window, WPARAM wParam, LPARAM lParam, DWORD* error);

// Host: makes a session at the screen's size with this process as its
// first member; FALSE with ERROR_ALREADY_EXISTS when one is joined.
BOOL Start(LONG width, LONG height);
// Host: leaves the session this process started (FALSE with
// ERROR_INVALID_PARAMETER when it started none): its windows leave the
// registry, its peers lose it and their pictures are let go. Its own
// picture stays mapped until DropLayer, once the screen has left it.
BOOL Leave();
void DropLayer();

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
// The word a session's shared-memory name holds before "<pid>.<n>".
inline constexpr char kNameWord[] = "RoavelSession.";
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

// Pen input: TRUE with *delivered set when another process takes this pen
// message (the window under the point, or the one that took the pen down,
// is theirs); the caller asks only while no window of its own has the
// capture. Without the lock.
bool RoutePen(UINT message, LONG x, LONG y, BOOL* delivered);

// The screen: this process's own picture lives in the session (null when
// not in one), and the device screen is every process's windows composed
// in their order on the screen.
// Made once, at the session's size (set in *width, *height, *stride).
uint8_t* LayerBytes(LONG* width, LONG* height, LONG* stride);
bool Compose(uint16_t* out, LONG width, LONG height, LONG stride);

}  // namespace platform::session
