// The navigator's window shown, hidden and placed, with the device's
// taskbar windows ("HHTaskBar", "DesktopExplorerWindow" titled "桌面" or
// "DeskTop") hidden while it is on top; and the programs it starts (the
// companion program of the GPS port line, a button's program), children of
// this process only.
//
// Threads: the host's window thread and the worker (program launches).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct ShellSettings;

// Mode 1 shows the main window at the settings' rectangle in the z-order
// TOPMOST gives (0 top, -1/-2/-4 not topmost, -3 bottom, else topmost) and
// brings it to the foreground; 0 hides it; -1 places it not topmost; any
// other mode leaves it. Returns the mode.
int32_t NavCore_ShowWindow(ShellSettings* settings, int32_t mode);
// Starts a program (8-bit path; one without a backslash is taken in
// `folder`); when a window of that title exists already it is brought up
// instead (the navigator hidden) and 0 returned. The process handle, or 0.
HANDLE NavCore_LaunchProgram(ShellSettings* settings, const char* title, const char* folder,
                             const char* path);
