// Shutting down, the composition root's last part: the shutdown of
// Exit_SmartRoavelDll (after the host heard the quit request,
// shell/events/quit_request.h): the threads stopped and joined, the
// settings saved, the program to start at exit started, the fonts freed
// once no frame is in progress, and every library unbound in the reverse
// order of its binding (the dialogs, which hold the panel's record, before
// the panel; the core last); then the records and the context freed.
//
// Threads: the host's window thread.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct NavCoreContext;

inline constexpr int32_t kStartAtExitTries = 3;
inline constexpr DWORD kShutdownPauseMs = 200;

// The shutdown sequence; returns 40001.
int32_t NavCore_Shutdown(NavCoreContext** holder);
// Exit_SmartRoavelDll: the input-method program closed, the fonts freed,
// the shutdown, the records and the context freed; 1.
int32_t NavCore_Exit(NavCoreContext* context);
