// Starting the shell: the start sequence behind InitSmartRoavel_Dll (the
// libraries bound in their order, the shell's callbacks written into the
// panel, the configuration read, the companion program and the worker
// started) and the view setup behind InitSmartRoavel_Dll_GisView (the
// windows and folders, the voice thread, the map engine started with the
// shell's event callbacks).
//
// Threads: the host's window thread.
#pragma once

#include <cstdint>

#include "shell/shell_api.h"

struct NavCoreContext;

inline constexpr DWORD kStartPauseMs = 100;

// Returns 1.
int32_t NavCore_Start(NavCoreContext** holder, const WCHAR* startText, HostGpsReaderFn reader);
// Returns 1.
int32_t NavCore_SetupView(NavCoreContext** holder, HWND mainWindow, HWND mapWindow,
                          HWND guideWindow, const WCHAR* installFolder, int32_t codePage,
                          int32_t region, int32_t mode);
