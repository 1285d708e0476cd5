// The text of bars and buttons: 8-bit text in the map code page into a
// rectangle, with a bitmap-strip font of the skin when there is one, else
// the core's text at a pixel size and colour (through the scratch DIB on a
// window DC); and the strip fonts: a bar's "<name>Fnt" and the 36 glyph
// fonts "RoavelOprt_Bmp0" to "RoavelOprt_BmpZ" the clock and scale texts
// choose from.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h), inside the paint; no busy word of its own.
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

// Formats are DrawText flags (36 left, 37 centred, 38 right).
void Oprt_DrawText(HDC dc, BmpFont* font, const char* text, const RECT* rect, int32_t format,
                   int32_t size, COLORREF colour);
// The pixel size at which the core's text of `text` fits the width of
// `rect`: `size` when it fits (or cannot be measured), else the largest
// smaller size that fits, not below kOprtSmallestFitSize (where the text is
// drawn as it is and its end is cut).
inline constexpr int32_t kOprtSmallestFitSize = 12;
int32_t Oprt_FittingTextSize(HDC dc, const char* text, const RECT* rect, int32_t size);
// "<prefix><name>Fnt" as a strip font, or null; freeing clears the slot.
BmpFont* Oprt_LoadFont(const char* name);
void Oprt_FreeFont(BmpFont** font);
void Oprt_LoadGlyphFonts();
void Oprt_FreeGlyphFonts();
