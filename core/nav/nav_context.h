// Creation and destruction of the navigation context and its records.
#pragma once

#include "core/nav_records.h"

// Creates the context for an engine (the engine's back pointer is set) and
// returns its holder cell.
NavContext** NavContext_Create(MapEngine* engine);
void NavContext_Destroy(NavContext* nav);

// Stops the navigator's worker thread by its stop flag, if it runs.
void NavThread_Stop(NavContext* nav);

// Engine and navigator together, as the core library's load creates them.
NavContext* NavEngine_Create();
void NavEngine_Destroy(NavContext* nav);
// The engine of the loaded core (set by NavEngine_Create), or null.
MapEngine* NavEngine_Current();
