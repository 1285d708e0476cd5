// Windows: one table for the whole process, with window classes and window
// procedures, parents, owners and z-order, show and enable state, positions,
// text and per-window data.
//
// A window belongs to the thread that created it and its procedure runs on
// that thread; messages from other threads wait until it serves them (see
// win_message.h). Windows have no frame or caption: the client area is the
// whole window. A child window (WS_CHILD) lies in its parent's client area
// and its position is relative to it; a top-level window's position is on
// the screen, and a top-level window created with a parent has that window
// as its owner, which GetParent reports for WS_POPUP windows and whose
// destruction takes it along.
#pragma once

#include "platform/win_types.h"

typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR;
typedef WORD ATOM;
typedef void* HMENU;
typedef void* HICON;
typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400u
#endif
#define ERROR_TLW_WITH_WSCHILD 1406u
#define ERROR_CANNOT_FIND_WND_CLASS 1407u
#define ERROR_CLASS_ALREADY_EXISTS 1410u
#define ERROR_CLASS_DOES_NOT_EXIST 1411u
#define ERROR_CLASS_HAS_WINDOWS 1412u

// Window styles.
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u

// Extended styles: a topmost window lies above every window that is not,
// in every process of the session (win_session.h).
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_NOACTIVATE 0x08000000u

// Class styles (kept, not used).
#define CS_VREDRAW 0x1u
#define CS_HREDRAW 0x2u
#define CS_DBLCLKS 0x8u
#define CS_GLOBALCLASS 0x4000u
#define CS_IME 0x10000u

#define CW_USEDEFAULT ((int)0x80000000)

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_SHOWNA 8

// GetWindowLongW and SetWindowLongW indexes; 0, 4, 8, ... are the class's
// window bytes (cbWndExtra), one pointer-sized cell for every 4 bytes.
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)

// SetWindowPos.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)(intptr_t)-1)
#define HWND_NOTOPMOST ((HWND)(intptr_t)-2)
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u

// GetWindow.
#define GW_HWNDFIRST 0u
#define GW_HWNDLAST 1u
#define GW_HWNDNEXT 2u
#define GW_HWNDPREV 3u
#define GW_OWNER 4u
#define GW_CHILD 5u

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;  // bytes of per-window data: one pointer-sized cell per 4 bytes
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // WM_ERASEBKGND's brush in DefWindowProcW, or null
  const WCHAR* lpszMenuName;
  const WCHAR* lpszClassName;
};

// What WM_CREATE's lParam points at.
struct CREATESTRUCTW {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  const WCHAR* lpszName;
  const WCHAR* lpszClass;
  DWORD dwExStyle;
};

// A class name may also be the atom RegisterClassW returned
// (MAKEINTATOM). Names are compared without case; a name is registered once
// in the process, whatever the instance.
#define MAKEINTATOM(a) ((const WCHAR*)(uintptr_t)(WORD)(a))
PLATFORM_API ATOM RegisterClassW(const WNDCLASSW* windowClass);
// Fails while windows of the class exist.
PLATFORM_API BOOL UnregisterClassW(const WCHAR* className, HINSTANCE instance);
// The class's attributes (its procedure, styles, window bytes, brush); the
// name given is handed back. The system's classes ("Edit") are always there.
PLATFORM_API BOOL GetClassInfoW(HINSTANCE instance, const WCHAR* className, WNDCLASSW* out);

// Sends WM_CREATE (lParam: the CREATESTRUCTW); a procedure answering -1
// destroys the window again and the call returns null. The new window is on
// top of its siblings; with WS_VISIBLE it is shown and waits for its first
// WM_PAINT. CW_USEDEFAULT places a top-level window at (0, 0) with the
// screen's size, a child at (0, 0) with no size. `menu` is a child's id.
PLATFORM_API HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* windowName,
                                  DWORD style, int x, int y, int width, int height, HWND parent,
                                  HMENU menu, HINSTANCE instance, void* param);
// IsWindow, ShowWindow, InvalidateRect, PostMessageW and SendMessageW also
// reach a window of another process of the session (win_session.h); the
// other calls take this process's windows only.
//
// Only on the window's own thread. Its owned windows go first; then
// WM_DESTROY goes to the window and then down to its children, and
// WM_NCDESTROY to the children before their parent, each handle becoming
// invalid after its WM_NCDESTROY. The area it covered is invalidated.
PLATFORM_API BOOL DestroyWindow(HWND window);
PLATFORM_API BOOL IsWindow(HWND window);

// Returns whether the window was visible before. Showing a window
// invalidates it and its children; hiding invalidates what it covered.
PLATFORM_API BOOL ShowWindow(HWND window, int command);
// ShowWindow without waiting for the window's thread: from another thread
// the command is queued and carried out (WM_SHOWWINDOW included) the next
// time that thread takes its messages; on the window's own thread it is
// ShowWindow. TRUE once done or queued. A thread that must not wait on the
// window thread, say while it holds a word that thread polls, shows and
// hides with this.
PLATFORM_API BOOL ShowWindowAsync(HWND window, int command);
// The window and all its parents are shown.
PLATFORM_API BOOL IsWindowVisible(HWND window);
PLATFORM_API BOOL IsWindowEnabled(HWND window);
// Sends WM_ENABLE when the state changes; returns whether it was disabled.
// A disabled window loses the focus.
PLATFORM_API BOOL EnableWindow(HWND window, BOOL enable);

// (0, 0, width, height).
PLATFORM_API BOOL GetClientRect(HWND window, RECT* rect);
// On the screen.
PLATFORM_API BOOL GetWindowRect(HWND window, RECT* rect);
PLATFORM_API BOOL ClientToScreen(HWND window, POINT* point);
PLATFORM_API BOOL ScreenToClient(HWND window, POINT* point);
// Moves and sizes (WM_MOVE, WM_SIZE when they change), and with `repaint`
// invalidates the old and the new place.
PLATFORM_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// `insertAfter`: HWND_TOP or HWND_TOPMOST (first among its siblings),
// HWND_BOTTOM (last), HWND_NOTOPMOST (first) or the sibling to go below.
PLATFORM_API BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                               UINT flags);
// The sibling, child or owner in z-order terms (first is the topmost).
PLATFORM_API HWND GetWindow(HWND window, UINT command);
// A child's parent, a popup's owner, else null.
PLATFORM_API HWND GetParent(HWND window);
// The deepest shown window at a screen point, topmost first; a disabled
// child gives the point to its parent, a disabled top-level window keeps it
// (null).
PLATFORM_API HWND WindowFromPoint(POINT point);
// The first top-level window, topmost first, of the class (null: any; names
// compared without the case of ASCII letters) whose text is the name (null:
// any; compared likewise); null when there is none. Windows of this process
// first, then those of the session's other processes (their class names
// and titles as far as their first 63 characters).
PLATFORM_API HWND FindWindowW(const WCHAR* className, const WCHAR* windowName);
// Puts the window's top-level window on top of the others and remembers it
// as the one the user works with.
PLATFORM_API BOOL SetForegroundWindow(HWND window);
PLATFORM_API HWND GetForegroundWindow(void);
// The thread that created the window (0 for none) and, optionally, the process.
PLATFORM_API DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);

// Pointer-sized values (see the GWL_ indexes); 0 with the last error set
// for a bad window or index. Setting GWL_WNDPROC subclasses the window.
PLATFORM_API LONG_PTR GetWindowLongW(HWND window, int index);
PLATFORM_API LONG_PTR SetWindowLongW(HWND window, int index, LONG_PTR value);

// The window's text, kept in the window table (WM_SETTEXT and WM_GETTEXT in
// DefWindowProcW read and write the same text). A null text sets an empty one.
PLATFORM_API BOOL SetWindowTextW(HWND window, const WCHAR* text);
// Copies at most maxCount - 1 characters and a zero; returns the characters
// copied (0 for a window without text, and on failure).
PLATFORM_API int GetWindowTextW(HWND window, WCHAR* buffer, int maxCount);
PLATFORM_API int GetWindowTextLengthW(HWND window);
