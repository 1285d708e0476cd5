// The map's presentation: day and night colours, the 3D flag, and the
// map-layer switches of the map-mode commands.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); no busy word of its own.
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

// The "ShowTx" layer switches of the map-mode family: run one (1 when
// handled), and its checked state (1 when the name is one).
int32_t Oprt_ShowTxRun(const char* name);
int32_t Oprt_ShowTxState(const char* name, int32_t* checked);

// Sets the day (0) or night (1) digit of the view mode: the styles reload
// and the map is drawn again. Returns 1.
int32_t Oprt_SetDayNightDigit(int32_t digit);
// Slot 23, the outside caller's entry: only while the outside day/night
// control is on (1); otherwise -1 and nothing changes.
int32_t Oprt_SetDayNight(int32_t digit);
// The view's 3D flag.
void Oprt_Set3D(int32_t flag);
