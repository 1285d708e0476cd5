// Starting the shell, the composition root's wiring: the start sequence
// behind InitSmartRoavel_Dll (the seams of the layers below installed in
// the context, the libraries bound in their order, the shell's callbacks
// written into the panel and the dialog library, the configuration read,
// the companion program and the worker started) and the view setup behind
// InitSmartRoavel_Dll_GisView (the windows and folders, the voice thread,
// the map engine started with the shell's event callbacks). The context
// itself is made first (shell/context_records.h).
//
// Threads: the host's window thread.
#pragma once

#include <cstdint>

#include "shell/shell_api.h"

struct NavCoreContext;

inline constexpr DWORD kStartPauseMs = 100;

// Writes the shell's callbacks into the bound dialog library's host record,
// binds the query engine to the core and makes the state's current place
// the one the engine locates; without the library only the engine is bound.
void Dialog_HandCallbacks(NavCoreContext* context);
// Unbinds the query engine (before the core goes).
void Dialog_Unbind(NavCoreContext* context);
// Returns 1.
int32_t NavCore_Start(NavCoreContext** holder, const WCHAR* startText, HostGpsReaderFn reader);
// Returns 1.
int32_t NavCore_SetupView(NavCoreContext** holder, HWND mainWindow, HWND mapWindow,
                          HWND guideWindow, const WCHAR* installFolder, int32_t codePage,
                          int32_t region, int32_t mode);
