// SetWindowTextW and GetWindowTextW. There is no window table yet: the text
// of each window handle is kept in a small table of its own, which the
// window table takes over when windows exist. Any handle but null is taken.
#pragma once

#include "platform/win_types.h"

#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400u
#endif

// A null text sets an empty one.
PLATFORM_API BOOL SetWindowTextW(HWND window, const WCHAR* text);
// Copies at most maxCount - 1 characters and a zero; returns the characters
// copied (0 for a window without text, and on failure).
PLATFORM_API int GetWindowTextW(HWND window, WCHAR* buffer, int maxCount);
