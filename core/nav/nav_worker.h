// The navigation worker's loop (run by the worker thread after its start-up,
// api/nav_engine.h): each cycle it advances the cycle counter and the start
// marker's countdown, then does the first of: select the current map into
// the main view when the catalogue is not ready yet, run a pending zoom,
// repeat a key pan, turn a held pointer into a glide or step the glide;
// otherwise it steps the simulated drive. Then it sleeps the cycle's period
// plus 10 ms, or less when it is asked to stop.
//
// Period: 1,000 ms while route planning, table loading or a keyword search
// runs (the engine's throttle words); 10 ms while the simulated drive runs
// or a glide is on; else the engine's worker period (100 ms when not set).
#pragma once

#include <cstdint>

#include "core/nav_records.h"

inline constexpr int32_t kWorkerSlowMs = 1000;
inline constexpr int32_t kWorkerFastMs = 10;
inline constexpr int32_t kWorkerDefaultMs = 100;
inline constexpr int32_t kWorkerSleepExtraMs = 10;

// Runs cycles until the stop flag is set (tested before the first cycle
// and after each), then clears the thread record's handle.
void NavThread_Loop(NavContext* nav);
// The period of the next cycle in ms.
int32_t NavThread_Period(NavContext* nav);
// While the catalogue is not ready: selects the current map into the main
// view under navigation code 8, then marks the catalogue ready. 1 when it
// ran.
int32_t Nav_RefreshMap(NavContext* nav);
