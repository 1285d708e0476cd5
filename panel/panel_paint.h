// Painting the panel over the map: the route markers, the bars of their
// roles, the buttons of page 0 and of the page shown with their images,
// strips, scale grades and focus frame, and the text of bars and buttons
// (with a bitmap-strip font when the skin has one, else the core's text).
//
// Threads: the host's window thread, like the rest of the panel
// (panel/panel.h), and the navigator's thread for a simulated drive's
// frames; a paint is guarded by PanelMain::painting (kit busy flag), so a
// paint asked for during a paint is skipped.
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

// Slot 6: counts the frame, event 7, paints, event 8. Returns 1.
int32_t Oprt_Paint(HDC dc, double scale);
// True on the thread whose paint is under way (a page's enter and leave
// commands run inside the paint): it must not wait for its own paint.
bool Oprt_PaintingHere();
// Slot 12.
int32_t Oprt_RedrawButtons(HDC dc);
// Slot 28: 1 when a button counted as drawn, -1 otherwise (and for a page
// outside 0..127).
int32_t Oprt_DrawPage(HDC dc, int32_t page);
// Slot 27: the button index, or -1 when it is not drawn.
int32_t Oprt_DrawButton(HDC dc, int32_t page, int32_t button);
// Slot 32.
int32_t Oprt_DrawScrolledImage(HDC dc, const RECT* rect, int32_t mode, int32_t speed,
                               const kit::DibHeader* image, HBITMAP bitmap, int32_t blend);
// Slots 8, 9, 10, 13.
int32_t Oprt_DrawNorthPointer(HDC dc);
int32_t Oprt_DrawStatBar(HDC dc);
int32_t Oprt_DrawStat2Bar(HDC dc);
int32_t Oprt_DrawDistBar(HDC dc);
// The current speed over the alert bar.
int32_t Oprt_DrawSpeedBars(HDC dc);

// The image a button is drawn with: 1, or -1 when it is not to be drawn.
int32_t Oprt_SelectButtonImage(int32_t page, int32_t button, const OprtButton* b,
                               const kit::DibHeader** image, HBITMAP* bitmap, RECT* rect);
int32_t Oprt_DrawFocusFrame(HDC dc, int32_t page, int32_t button);
int32_t Oprt_DrawStripButton(HDC dc, OprtButton* b, const kit::DibHeader* image, HBITMAP bitmap,
                             int32_t blend);
int32_t Oprt_DrawScaleGrade(HDC dc, const OprtButton* b);

// 8-bit text in the map code page into a rectangle: with the strip font
// when given, else the core's text at a pixel size and colour. Formats are
// DrawText flags (36 left, 37 centred, 38 right).
void Oprt_DrawText(HDC dc, BmpFont* font, const char* text, const RECT* rect, int32_t format,
                   int32_t size, COLORREF colour);
// "<prefix><name>Fnt" as a strip font, or null; freeing clears the slot.
BmpFont* Oprt_LoadFont(const char* name);
void Oprt_FreeFont(BmpFont** font);
void Oprt_LoadGlyphFonts();
void Oprt_FreeGlyphFonts();

// Route markers at the route points.
void Oprt_LoadRouteMarkers();
void Oprt_FreeRouteMarkers();
void Oprt_DrawRouteMarkers(HDC dc);
