// Creation and destruction of the navigation context and its records.
//
// Threads: the thread that loads the core (creation) and the one that
// unloads it (destruction), while no worker runs; no busy word.
#pragma once

#include "core/nav_records.h"

// Creates the context for an engine and returns its holder cell; the
// engine's back pointer is set once the context is whole. Every allocation
// is checked: when one fails what was made is freed again and the result is
// null (the engine is left as it was).
NavContext** NavContext_Create(MapEngine* engine);
void NavContext_Destroy(NavContext* nav);
