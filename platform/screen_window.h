// The in-memory screen shown in a real desktop window through SDL2, when the
// host asks for it: the window shows the screen's pixels, and its mouse and
// keys become the pen and key messages a host would inject (a press, a drag
// and a release of the left button; arrow keys, Return, Escape, Space,
// Backspace, Tab, Page Up and Page Down, characters as WM_CHAR in UTF-16).
//
// Threads: the host's window thread. SDL wants its window and events on the
// thread that made them, so the host pumps the window from that thread
// wherever it waits (Platform_PumpScreenWindow as its wait hook,
// Platform_SetWaitHook in win_clock.h): a dialog's own loop keeps the
// window drawn and its input coming as the host's loop does.
#pragma once

#include "platform/win_types.h"

// Opens the window at the screen's size (scaled by `zoom`, 1 to 4). FALSE
// with the reason in Platform_ScreenWindowError when there is no display.
PLATFORM_API BOOL Platform_OpenScreenWindow(const char* title);
PLATFORM_API BOOL Platform_OpenScreenWindowZoomed(const char* title, int zoom);
// Shows the screen as it stands and turns the window's pending mouse and
// key events into pen and key messages. FALSE once the window was closed
// by its user (or was never open).
PLATFORM_API BOOL Platform_PumpScreenWindow(void);
PLATFORM_API void Platform_CloseScreenWindow(void);
PLATFORM_API BOOL Platform_ScreenWindowOpen(void);
PLATFORM_API const char* Platform_ScreenWindowError(void);
// The pen and key messages the window has injected so far.
PLATFORM_API int Platform_ScreenWindowInputCount(void);
