// The engine and its navigator together, as the core library's load makes
// them and its exit frees them; the navigator's start (slot 33) and its
// worker thread's start-up.
//
// Threads: the thread that loads and unloads the core; the worker's start
// takes the navigator's word (region map code) with a bounded wait.
#pragma once

#include <cstdint>

#include "core/nav_records.h"
#include "platform/win_types.h"

// The engine (MapEngine_New) and its navigation context; null, with nothing
// left allocated, when either cannot be made.
NavContext* NavEngine_Create();
// Deletes the start marker, stops the navigator's worker (and joins it),
// destroys the main view, then frees the engine and the context.
void NavEngine_Destroy(NavContext* nav);
// The engine of the loaded core (set by NavEngine_Create), or null: the
// engine of the base API slots that are handed a null engine.
MapEngine* NavEngine_Current();

// Slot 33: creates the main view, loads the region catalogue and the
// settings (restoring the saved view and route points, with the start
// marker), selects the saved region map (catalogue entry 0 when there is
// none or it is not in the catalogue) and starts the worker thread.
// Returns 1.
int32_t NavEngine_Start(NavContext* nav);
// The worker thread: after 100 ms the cross-map cost data and then the
// neighbour-border table are prepared, the base region map is opened (when
// the catalogue has an entry of its name) as the first opened map under
// navigation code 8, and the worker's loop runs until it is stopped.
DWORD NavEngine_WorkerThread(void* nav);
