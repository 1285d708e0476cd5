// The device's screen: one in-memory RGB565 picture whose size the host
// sets, the DCs that draw into it, and host access to its pixels and to PNG
// pictures of it or of any bitmap.
//
// Threads: any; the screen and its composed copy are guarded by the module's
// lock.
#pragma once

#include "platform/win_gdi_types.h"

// `window` null: a DC over the whole screen; else a DC at the window's place
// (win_paint.h). Both go with the painting (internal/window_dc.cpp).
PLATFORM_API HDC GetDC(HWND window);
// 1 when the DC came from GetDC and is now released, else 0. Releasing a
// DC of a window with WS_CLIPCHILDREN has its shown children under the DC's
// area painted again, so that they stay on top of what it drew.
PLATFORM_API int ReleaseDC(HWND window, HDC dc);

// The screen's width (SM_CXSCREEN) and height (SM_CYSCREEN); 0 for any other
// index.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
PLATFORM_API int GetSystemMetrics(int index);

// Host settings and access. A new size gives a new, black screen (default
// 800 x 480; 1 to 8192 pixels each way). DCs taken before keep the old one.
// In a session the size is the session's and cannot change.
PLATFORM_API BOOL Platform_SetScreenSize(LONG width, LONG height);
PLATFORM_API void Platform_ScreenSize(LONG* width, LONG* height);
// The screen's pixels, top-down RGB565, valid until the size changes. In a
// session (win_session.h): the device screen, every process's windows
// composed as they stand now (pictures of the screen DC likewise).
PLATFORM_API uint16_t* Platform_ScreenPixels(LONG* bytesPerRow);
// Writes an 8-bit RGB PNG of a bitmap, or of what a DC shows (its bitmap, or
// its part of the screen), to a host path. Pixels become colours as GetPixel
// reports them.
PLATFORM_API BOOL Platform_SavePng(HGDIOBJ dcOrBitmap, const char* hostPath);
