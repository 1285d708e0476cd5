// Taps and keys from the shell: the buttons, the bars, a tap near the map
// cursor that opens the map-cursor page, "OnClickMap" commands, the arrow
// keys that pan the map, and the map cursor's point with the names found
// under it.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/panel.h); taps and keys pass the press guard (press.h).
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

// Slot 0: 1 when the panel took the tap (the shell then leaves the map alone).
int32_t Oprt_OnTap(int32_t keyFlags, int32_t x, int32_t y);
// Slot 14: key down and up. Returns 0.
int32_t Oprt_OnKey(const kit::MsgRecord* message);
// Slot 5: the map cursor's screen point; flag 1 also looks up the names
// there. 0 without the core's records.
int32_t Oprt_SetCursorPoint(int32_t flag, int32_t x, int32_t y);
// Up to five names of the points of interest, road and areas at a point.
void Oprt_LookUpCursorNames(int32_t x, int32_t y);
// Every auto-press counter to 0.
void Oprt_UserActivity();
