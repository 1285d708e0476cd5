// The map cursor's screen point (DisplayBlock::cursorScreen) and the names
// found under it: up to five names of the points of interest, the road and
// the areas there, with the cursor's longitude and latitude.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); a look-up already under way (PanelState::lookingUp)
// makes another return at once.
#pragma once

#include <cstdint>

// Slot 5: the map cursor's screen point; flag 1 also looks up the names
// there. 0 without the core's records.
int32_t Oprt_SetCursorPoint(int32_t flag, int32_t x, int32_t y);
// Up to five names of the points of interest, road and areas at a point.
void Oprt_LookUpCursorNames(int32_t x, int32_t y);
