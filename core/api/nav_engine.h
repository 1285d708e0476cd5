// The engine and its navigator together, as the core library's load makes
// them and its exit frees them.
#pragma once

#include "core/nav_records.h"

// The engine (MapEngine_New) and its navigation context; null, with nothing
// left allocated, when either cannot be made.
NavContext* NavEngine_Create();
// Stops the navigator's worker, then frees the engine and the context.
void NavEngine_Destroy(NavContext* nav);
// The engine of the loaded core (set by NavEngine_Create), or null: the
// engine of the base API slots that are handed a null engine.
MapEngine* NavEngine_Current();
