// Outlined (haloed) text: a dot-matrix font draws the text on a white
// scratch bitmap, an outline pass rings it, and the result is copied with
// white as the transparent key.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "kit/dot_font.h"

namespace kit {

// Every pixel of the 16-bit section in rows max(y, 0)..min(y + h, height) - 1
// and columns max(x, 0)..min(x + w, bytes per row / 2) - 1 that has the key
// colour turns those of its four neighbours that do not have it into the
// outline colour (left and up may lie outside the rectangle, right and down
// stay inside it). Row by row, left to right.
void Gfx_OutlineKeyColour(const DIBSECTION* section, int32_t x, int32_t y, int32_t w, int32_t h,
                          COLORREF key, COLORREF outline);

// Draws the text through the font's hook into the scratch bitmap (which
// must hold the rectangle's size plus one row and column), outlines it and
// copies it to the rectangle's top-left corner of the target. A white text
// or outline colour vanishes. Returns the copy's result, 0 without a font
// hook or for an empty rectangle.
int32_t Gfx_DrawHaloText(const DIBSECTION* target, const char* text, const WCHAR* wide,
                         const RECT* rect, uint32_t flags, DotFont* font, HBITMAP scratch,
                         const DIBSECTION* scratchSection, COLORREF textColour, COLORREF outlineColour);

}  // namespace kit
