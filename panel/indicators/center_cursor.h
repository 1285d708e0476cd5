// The map-centre cursor: an animated strip of square frames
// ("Roavel_Map_Center_Cursor_A") drawn at the map cursor's point while a
// page is shown, one frame further on every paint; its hot key opens the
// map-cursor page 34.
//
// Threads: the window thread.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

void Oprt_LoadCenterCursor();
void Oprt_FreeCenterCursor();
// 2 drawn, 1 without image.
int32_t Oprt_DrawCenterCursor(HDC dc, int32_t x, int32_t y);
// The cursor at the map cursor's screen point (the display block's), as
// the paint of a shown page and slot 12 draw it: 2 drawn, 1 not.
int32_t Oprt_DrawCursorAtPoint(HDC dc);
// Slot 15: the same, drawn only while the map window exists and no
// simulation runs; -1 always.
int32_t Oprt_DrawMapCursor(intptr_t ignored, HDC dc);
// 1 when the key opened page 34.
int32_t Oprt_CursorKey(int32_t key);
