// Window timers: WM_TIMER delivered by the message loop of the window's
// thread (of the calling thread for a timer without a window) when the
// timer falls due on the process clock. A timer that falls due several times
// before the loop looks gives one WM_TIMER; the next is due one period after
// it was taken.
#pragma once

#include "platform/win_window.h"

#define USER_TIMER_MINIMUM 10u

typedef void (*TIMERPROC)(HWND window, UINT message, UINT_PTR id, DWORD time);

// A period below USER_TIMER_MINIMUM counts as that. Setting the id of a
// running timer restarts it. Returns the id (a new one for a timer without
// a window, whose id argument names a running timer to restart or is 0);
// 0 on failure.
PLATFORM_API UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
PLATFORM_API BOOL KillTimer(HWND window, UINT_PTR id);
