// Painting the panel over the map: the route markers, the bars of their
// roles, the buttons of page 0 and of the page shown with their images,
// strips, scale grades and focus frame. The drawing itself (images, text,
// named bars) is draw/'s; the indicators paint their own parts.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h), and the navigator's thread for a simulated drive's
// frames; a paint is guarded by PanelMain::painting (kit busy flag), so a
// paint asked for during a paint is skipped, and PanelMain::paintingThread
// names the thread that holds it.
#pragma once

#include <cstdint>

#include "panel/oprt_api.h"

// Slot 6: counts the frame, event 7, paints, event 8. Returns 1.
int32_t Oprt_Paint(HDC dc, double scale);
// The buttons of page 0 and of the page shown, as the paint draws them.
int32_t Oprt_RedrawButtons(HDC dc);
// Slot 12: while a page is shown, the map-centre cursor first; then the
// buttons.
int32_t Oprt_RedrawCursorAndButtons(HDC dc);
// Whether the status bar is drawn by its rule (key Show_StatBar_NoRouteLine):
// 0 always, 1 only with a route, its next maneuver within its first spoken
// distance and a second road name, any other value never. A bar that is
// not drawn takes no taps either.
bool Oprt_StatusBarShown();
// Slot 28: 1 when a button counted as drawn, -1 otherwise (and for a page
// outside 0..127).
int32_t Oprt_DrawPage(HDC dc, int32_t page);
// Slot 27: the button index, or -1 when it is not drawn.
int32_t Oprt_DrawButton(HDC dc, int32_t page, int32_t button);
// Slots 8, 9, 10, 13.
int32_t Oprt_DrawNorthPointer(HDC dc);
int32_t Oprt_DrawStatBar(HDC dc);
int32_t Oprt_DrawStat2Bar(HDC dc);
int32_t Oprt_DrawDistBar(HDC dc);
// The current speed over the alert bar.
int32_t Oprt_DrawSpeedBars(HDC dc);

int32_t Oprt_DrawStripButton(HDC dc, OprtButton* b, const kit::DibHeader* image, HBITMAP bitmap,
                             int32_t blend);
int32_t Oprt_DrawScaleGrade(HDC dc, const OprtButton* b);

// Route markers at the route points.
void Oprt_LoadRouteMarkers();
void Oprt_FreeRouteMarkers();
void Oprt_DrawRouteMarkers(HDC dc);
