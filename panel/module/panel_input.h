// Taps and keys from the shell: the buttons, the bars, a tap near the map
// cursor that opens the map-cursor page, "OnClickMap" commands and the
// arrow keys that pan the map.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); taps and keys pass the press guard (module/press.h).
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

// Slot 0: 1 when the panel took the tap (the shell then leaves the map alone).
int32_t Oprt_OnTap(int32_t keyFlags, int32_t x, int32_t y);
// Slot 14: key down and up. Returns 0.
int32_t Oprt_OnKey(const kit::MsgRecord* message);
// A tap (point) or a key on a visible bar presses it: 1 when one took it.
int32_t Oprt_BarAt(const POINT* point, const int32_t* key);
int32_t Oprt_PressBar(OprtBar* bar);
bool Oprt_BarContains(const OprtBar* bar, int32_t x, int32_t y);
// Every auto-press counter to 0.
void Oprt_UserActivity();
