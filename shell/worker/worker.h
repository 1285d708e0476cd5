// The shell's worker thread: after the view setup it runs the first run
// (the navigation engine started, code page and region set, the panel's
// draw callbacks and start page, the favourites list, the navigator window
// shown), then a 30 ms loop that polls the GPS every 300 ms, starts and
// watches programs, and paces repaints (every 90 ms while the map window is
// shown, every 900 ms while it is hidden), standing aside while the panel
// blends or skips paints, the core plans or loads, a simulation runs or a
// plug-in is busy.
//
// Threads: the worker; it ends on its stop flag (NavCore_StopThreads waits
// at most ten polls of 100 ms, then joins it) or by itself when a program is
// to start at exit. Every sleep ends early on the stop flag.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct NavCoreContext;

inline constexpr DWORD kWorkerPassMs = 30;
inline constexpr DWORD kWorkerReadyPollMs = 20;
inline constexpr DWORD kWorkerBusyMs = 500;
inline constexpr DWORD kWorkerPluginMs = 200;
inline constexpr int32_t kGpsPollMs = 300;
inline constexpr int32_t kRepaintShownMs = 90;
inline constexpr int32_t kRepaintHiddenMs = 900;
inline constexpr int32_t kWorkerCounterWrap = 300000;
inline constexpr int32_t kStopPolls = 10;
inline constexpr DWORD kStopPollMs = 100;
inline constexpr DWORD kLaunchWatchMs = 200;

// Starts the worker at normal priority.
bool NavCore_StartWorker(NavCoreContext* context);
DWORD NavCore_Worker(void* context);
void NavCore_FirstRun(NavCoreContext** holder);
void NavCore_FirstRunSetup(NavCoreContext** holder);
// Stops the worker and the voice thread: each gets its stop flag and at most
// ten polls of 100 ms, then is joined (a thread that ended by itself is only
// joined).
void NavCore_StopThreads(NavCoreContext* context);
