// The two drawing slots whose indicators have no images in the skins yet:
// the next-turn indicator and the map-centre cursor. Without their images
// they draw nothing and say so.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Slot 11: -1, nothing drawn (the skin has no turn icons).
int32_t Oprt_DrawNextTurn(HDC dc);
// Slot 15: -1, nothing drawn (the skin has no cursor images).
int32_t Oprt_DrawMapCursor(intptr_t ignored, HDC dc);
