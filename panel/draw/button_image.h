// A button's look: the image it is drawn with (disabled, focused, checked,
// normal, else the page's or the common image), only while a corner of it
// lies in the map view; and the focus frame drawn round the focused button
// of a page with focus keys when it has no focus image of its own.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h), inside the paint; no busy word of its own.
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

// The image a button is drawn with: 1, or -1 when it is not to be drawn.
int32_t Oprt_SelectButtonImage(int32_t page, int32_t button, const OprtButton* b,
                               const kit::DibHeader** image, HBITMAP* bitmap, RECT* rect);
int32_t Oprt_DrawFocusFrame(HDC dc, int32_t page, int32_t button);
