// The navigation worker's thread: started once by the navigator's start,
// stopped by its stop flag. No thread is ever killed: the stopper sets the
// flag (which also ends the worker's sleep at once), waits for the worker
// with a bounded wait, reports a worker that did not stop in it and goes on
// waiting, then joins it. The worker clears the record's thread handle
// when it leaves its loop; the starter keeps its own copy for the join.
#pragma once

#include "core/nav_records.h"
#include "platform/win_types.h"

typedef DWORD (*NavThreadMain)(void* nav);

// Starts `main` with the context on a new thread of priority above normal,
// its handle stored in the thread record before it runs. False when a
// worker was started already (and not stopped) or no thread can be had.
bool NavThread_Start(NavContext* nav, NavThreadMain main);
// Stops and joins the worker, if one was started; returns once it has
// ended.
void NavThread_Stop(NavContext* nav);
// Whether the worker is asked to stop.
bool NavThread_Stopping(NavContext* nav);
// The worker's sleep: false, at once, when it is asked to stop.
bool NavThread_Sleep(NavContext* nav, DWORD ms);
// The worker leaving its loop: clears the record's thread handle.
void NavThread_Leave(NavContext* nav);
