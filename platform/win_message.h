// Messages: one queue per thread, created when the thread first uses a
// message call or creates a window, and gone when the thread ends (a message
// sent to it then answers 0).
//
// A thread takes its messages in this order: messages other threads sent it
// (served at once, inside GetMessageW, PeekMessageW and its own waiting
// SendMessageW), posted messages (pen and keys included) in posting order,
// WM_QUIT after PostQuitMessage, WM_PAINT for a shown window of the thread
// with something to paint (parents before children, bottom of the z-order
// first), then WM_TIMER for a timer that fell due. A window a parent has
// painted over since its own last paint (or, never painted yet, under a
// parent that has painted and clips its children) is painted first of all
// paints. A
// due timer waits for one paint of each window but not for its repaints: a
// window whose paint was taken while the timer was due already, and that
// is invalid again, is painted after the timer.
#pragma once

#include "platform/win_window.h"

#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_ENABLE 0x000Au
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_GETTEXTLENGTH 0x000Eu
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_QUIT 0x0012u
#define WM_ERASEBKGND 0x0014u
#define WM_SHOWWINDOW 0x0018u
#define WM_NCDESTROY 0x0082u
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
#define WM_COMMAND 0x0111u
#define WM_TIMER 0x0113u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_CAPTURECHANGED 0x0215u
#define WM_USER 0x0400u
#define WM_APP 0x8000u

#define PM_NOREMOVE 0x0u
#define PM_REMOVE 0x1u

#define SIZE_RESTORED 0

#define ERROR_INVALID_THREAD_ID 1444u

#define MAKELPARAM(low, high) ((LPARAM)(DWORD)(((WORD)(low)) | (((DWORD)(WORD)(high)) << 16)))
#define LOWORD(v) ((WORD)((uintptr_t)(v)&0xFFFF))
#define HIWORD(v) ((WORD)(((uintptr_t)(v) >> 16) & 0xFFFF))
// Signed pen coordinates of a mouse message's lParam.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;  // GetTickCount when it was posted
  POINT pt;    // the pen's last screen position then
};

// To a window (null: the calling thread's queue, with no window). A window
// of another process of the session takes the message when it allowed it
// (win_session.h); FALSE with ERROR_ACCESS_DENIED when it did not.
PLATFORM_API BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Fails with ERROR_INVALID_THREAD_ID when the thread has no queue yet.
PLATFORM_API BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure and returns its result. For a window of
// another thread the call waits until that thread serves it, serving the
// messages other threads send to this one meanwhile, so that two threads
// sending to each other never lock up. 0 for a bad window or when the
// window's thread ends first. A window of another process answers as a
// posted message is taken (win_session.h), its procedure run on its thread,
// while this thread serves what its own process sends it.
PLATFORM_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The next message for `window` (and its children; null: any of the thread,
// (HWND)-1: those without a window) within [first, last] (both 0: any).
// Waits when there is none. Returns 0 for WM_QUIT, -1 for a bad window.
PLATFORM_API BOOL GetMessageW(MSG* msg, HWND window, UINT first, UINT last);
// As GetMessageW without waiting: FALSE when there is nothing. PM_NOREMOVE
// leaves the message in place (a WM_PAINT stays until the window is
// painted either way).
PLATFORM_API BOOL PeekMessageW(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
// Posts WM_CHAR, next in the queue, for a WM_KEYDOWN of a key that types a
// character (letters, digits, space, enter, backspace, tab, escape); letters
// are capitals while the shift key is down, as the key messages translated
// so far tell.
PLATFORM_API BOOL TranslateMessage(const MSG* msg);
// Calls the procedure of the message's window (a WM_TIMER with a timer
// procedure in lParam calls that instead); 0 for messages without a window.
PLATFORM_API LRESULT DispatchMessageW(const MSG* msg);
// The thread's next GetMessageW, once its posted messages are taken, answers WM_QUIT.
PLATFORM_API void PostQuitMessage(int exitCode);
PLATFORM_API LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam,
                                     LPARAM lParam);
// What a window procedure does with the messages it leaves: WM_PAINT
// validates (BeginPaint, EndPaint), WM_ERASEBKGND fills with the class's
// brush (1) or leaves it (0), WM_CLOSE destroys the window, WM_SETTEXT,
// WM_GETTEXT and WM_GETTEXTLENGTH work on its text; others answer 0.
PLATFORM_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A latch for tests and hosts: waits, really and at most `realTimeoutMs`,
// until the thread has looked for a message and found nothing sent, posted
// or to paint, and nothing came since: what it was given before is handled
// and its windows are drawn (its timers go on). A driver that posts input
// waits so as a person waits for the screen. FALSE on time-out or for a
// thread without a queue.
PLATFORM_API BOOL Platform_AwaitThreadCaughtUp(DWORD threadId, DWORD realTimeoutMs);
