// Input: pen and keys, the capture and the focus. The device has one pen
// and one keyboard, so capture and focus are the process's, not a thread's.
// A host or a test injects input; each message is posted to the window that
// takes it, on that window's thread.
#pragma once

#include "platform/win_window.h"

#define MK_LBUTTON 0x0001u

#define VK_BACK 0x08u
#define VK_TAB 0x09u
#define VK_RETURN 0x0Du
#define VK_SHIFT 0x10u
#define VK_ESCAPE 0x1Bu
#define VK_SPACE 0x20u
#define VK_PRIOR 0x21u
#define VK_NEXT 0x22u
#define VK_LEFT 0x25u
#define VK_UP 0x26u
#define VK_RIGHT 0x27u
#define VK_DOWN 0x28u
#define VK_ADD 0x6Bu
#define VK_SUBTRACT 0x6Du
#define VK_F1 0x70u  // VK_F1 .. VK_F1 + 11: F1 .. F12
#define VK_OEM_PLUS 0xBBu
#define VK_OEM_MINUS 0xBDu

// Returns the window that had the capture. The window with the capture
// takes every pen message; WM_CAPTURECHANGED (lParam: the new one) tells
// the one losing it.
PLATFORM_API HWND SetCapture(HWND window);
PLATFORM_API BOOL ReleaseCapture(void);
PLATFORM_API HWND GetCapture(void);
// Returns the window that had the focus, null when the window is bad or
// disabled. WM_KILLFOCUS (wParam: the new one) and WM_SETFOCUS (wParam: the
// old one) are sent.
PLATFORM_API HWND SetFocus(HWND window);
PLATFORM_API HWND GetFocus(void);

// A pen message (WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP,
// WM_LBUTTONDBLCLK) at a screen point, posted to the capture window or else
// to the window under the point (WindowFromPoint), with client coordinates
// in lParam and MK_LBUTTON in wParam while the pen is down. FALSE when no
// window takes it.
PLATFORM_API BOOL Platform_InjectPen(UINT message, LONG x, LONG y);
// A key message (WM_KEYDOWN, WM_KEYUP with a virtual key, WM_CHAR with a
// character) posted to the focus window. FALSE when no window has the focus.
PLATFORM_API BOOL Platform_InjectKey(UINT message, WPARAM key);
