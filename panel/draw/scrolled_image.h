// A skin image into a rectangle, still or moving: a strip of frames shown
// one frame further every paint (mode 0), or scrolled sideways (1, 3) or
// upright (2, 4) two pixels a step, wrapping round; the step follows the
// paint counter, slowed by the image's speed.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h), inside the paint; no busy word of its own.
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

// Slot 32.
int32_t Oprt_DrawScrolledImage(HDC dc, const RECT* rect, int32_t mode, int32_t speed,
                               const kit::DibHeader* image, HBITMAP bitmap, int32_t blend);
