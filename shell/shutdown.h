// Quitting and shutting down: the quit request the shell sends the host
// (WM_COMMAND 40001), and the shutdown of Exit_SmartRoavelDll: the threads
// stopped and joined, the settings saved, the program to start at exit
// started, the fonts freed once no frame is in progress, and every library
// unbound in the reverse order of its binding (the dialogs, which hold the
// panel's record, before the panel; the core last).
//
// Threads: the host's window thread (the worker asks for a quit as it ends).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct NavCoreContext;

inline constexpr int32_t kFontSwapWaits = 200;  // 10 ms waits for the frame in progress
inline constexpr DWORD kFontSwapPollMs = 10;
inline constexpr int32_t kEngineBusyShell = 40;  // the shell's code in the engine's busy word
inline constexpr int32_t kStartAtExitTries = 3;
inline constexpr DWORD kShutdownPauseMs = 200;

// Refused (0) while a simulation runs; otherwise removes the font resource
// the shell registered and sends WM_COMMAND 40001 to the main window (or the
// map window); 1.
int32_t NavCore_RequestQuit();
// The shutdown sequence; returns 40001.
int32_t NavCore_Shutdown(NavCoreContext** holder);
// Exit_SmartRoavelDll: the input-method program closed, the fonts freed,
// the shutdown, the records and the context freed; 1.
int32_t NavCore_Exit(NavCoreContext* context);
// Takes the engine's busy word (no frame is drawn while the shell holds it),
// waiting at most kFontSwapWaits x 10 ms; false when a frame never ended.
bool NavCore_HoldFrames(NavCoreContext* context);
void NavCore_ReleaseFrames(NavCoreContext* context);
