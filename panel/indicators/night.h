// The automatic night: with a fix, no simulation and a night start and end
// set, every 21st paint looks at the GPS time in the panel's time zone and
// switches the map to its night or day colours when that changes.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); no busy word of its own.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// 1 when a UTC time is within the night from `start` to `end` (hours of the
// local day, the night may run past midnight) in a zone of `zoneHours`
// (fractional and negative zones counted in minutes of the day).
int32_t Oprt_NightAt(const SYSTEMTIME& utc, float zoneHours, float start, float end);
// Per paint.
void Oprt_NightCheck();
