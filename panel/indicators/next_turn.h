// The next-turn indicator: while a route is followed and the map page shows,
// the next maneuver as an icon of its turn class (or of its ramp or
// roundabout exit) with the distance to it and a distance gauge, and a
// smaller icon for the maneuver after it. Four icon sets: "_S" the empty
// icon without route, "_M" the next maneuver, "_L" for classes the medium
// set lacks (the panel's junction view), "_N" the maneuver after it. A tap
// or hot key on the icon runs its command through the dispatcher the
// panel's services hold.
//
// Threads: the window thread (paint, taps, keys).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

// Slot 11: the next maneuver, then the following; its value when below 0.
int32_t Oprt_DrawNextTurn(HDC dc);
int32_t Oprt_DrawTurnNext(HDC dc);
int32_t Oprt_DrawTurnFollowing(HDC dc);
void Oprt_LoadTurnSets();
void Oprt_FreeTurnSets();
// 1 when the tap or key was taken.
int32_t Oprt_TurnIconTap(int32_t x, int32_t y);
int32_t Oprt_TurnIconKey(int32_t key);
// The distance text and unit of `km` ("m", "km", or "ft", "mi" when
// `imperial`).
int32_t Oprt_FormatTurnDistance(float km, bool imperial, char* text, size_t textSize, char* unit,
                                size_t unitSize);
// The direction sector 1 to 8 of a roundabout exit `degrees` from the entry.
int32_t Oprt_TurnSector(float degrees);
