// Skin images onto any DC. A DC with a DIB section selected takes the blit
// directly (colour key, blend or alpha plane); a window DC has none, so the
// part of the screen under the image is copied into a scratch 16-bit DIB,
// the image is blended there and the result copied back. The scratch DIB is
// the panel's own memory DC (PanelMain::scratch), kept for its whole life
// and grown as needed.
//
// Threads: the window thread (the panel's paint).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace kit {
struct DibHeader;
}  // namespace kit

struct PanelScratch;

// White is the key colour of every panel image.
void Panel_BlitImage(HDC dc, int32_t dx, int32_t dy, int32_t w, int32_t h,
                     const kit::DibHeader* image, HBITMAP bitmap, int32_t sx, int32_t sy,
                     int32_t blend);
// Runs `draw` on a DC with a DIB section that shows `rect` of `dc` at
// (0, 0): `dc` itself (the offset then the rectangle's corner, untouched)
// when it has one, else the scratch DIB, copied from and back to `dc`.
// `draw` gets the DC and the offset to add to coordinates of `dc`.
void Panel_ComposeOn(HDC dc, const RECT& rect, void (*draw)(HDC target, int32_t dx, int32_t dy, void* user),
                     void* user);
// A frame `thickness` pixels wide around a rectangle, on any DC.
void Panel_Frame(HDC dc, const RECT& rect, int32_t thickness, COLORREF colour);
void Panel_FreeScratch(PanelScratch* scratch);
