// Sessions: the processes of one device. On the device the input-method
// program is a process of its own beside the navigator; here, the host
// starts a session and every program it starts (and theirs) joins it.
//
// The form:
//  - One shared-memory block per session, "/<namespace>RoavelSession.<pid>.<n>"
//    of the starting host (mode 0600), with a robust process-shared lock:
//    the session's screen size, a table of up to 16 processes (slots) and
//    the registry of their top-level windows (class, title, place, shown,
//    enabled, topmost and a raise stamp for the order on the screen).
//  - Window handles are unique across the session: each slot owns a span
//    of handles (0x20000000 + slot x 0x01000000), so a handle names the
//    process that owns it.
//  - Each process serves the others on a Unix stream socket of the abstract
//    namespace, named after the session and its slot; a peer of another
//    user is refused (SO_PEERCRED). FindWindowW looks at the other
//    processes' windows after its own; PostMessageW, SendMessageW,
//    ShowWindow, InvalidateRect and IsWindow reach a window of another
//    process through its socket, and what they run runs on the window's
//    own thread. Only number arguments cross: a message whose parameters
//    are pointers means nothing in another process, so a window takes
//    from other processes only the messages it allowed with
//    ChangeWindowMessageFilterEx (none by default; a window's WM_CREATE may
//    allow them before any other process can find it).
//  - The screen: every process draws into its own picture of the screen,
//    kept in the session ("<session>.screen.<slot>"); the device screen is
//    those pictures composed window by window in the windows' order on the
//    screen (topmost windows first, then the most recently raised), over
//    the starting host's picture. Platform_ScreenPixels and pictures of the
//    screen DC show the device screen.
//  - Pen input injected in one process goes to the process whose window is
//    under the point (or, while the pen is down, to the one that took it
//    down), where it reaches the capture, else the window that took the pen
//    down while it is down, else the window under the point.
//  - Named mappings and named mutexes are POSIX shared-memory objects under
//    the same namespace (win_mapping.h), shared by every process of the
//    host's user.
// Outside a session nothing of this exists and a process is alone.
#pragma once

#include "platform/win_types.h"

// Host: starts a session with this process as its first member, at the
// screen's size as it stands (the size is fixed from then on). The
// programs it starts join. FALSE when one is already joined.
PLATFORM_API BOOL Platform_StartSession(void);
// TRUE while this process is in a session.
PLATFORM_API BOOL Platform_InSession(void);
// Host and tests: leaves the session this process started (its programs
// lose their peer) and gives the process a screen of its own again, black.
// FALSE when it started none.
PLATFORM_API BOOL Platform_EndSession(void);

// Which messages a window takes from other processes.
#define MSGFLT_RESET 0u
#define MSGFLT_ALLOW 1u
#define MSGFLT_DISALLOW 2u
// `message` is allowed or disallowed for the window (MSGFLT_RESET: all of
// its allowances go); `changeInfo` is not used.
PLATFORM_API BOOL ChangeWindowMessageFilterEx(HWND window, UINT message, DWORD action,
                                              void* changeInfo);

// A named mutex, as far as a single instance needs one: the handle holds
// the name; ERROR_ALREADY_EXISTS tells that another handle (of any process
// of the user) held it already. Unnamed mutexes are not supported.
PLATFORM_API HANDLE CreateMutexW(void* security, BOOL initialOwner, const WCHAR* name);
