// The view drawing interface: what the other libraries draw over a map view
// (route lines, markers, labels, pictures) through the base API. Polylines,
// polygons and labels in map units go to the feature drawing of a view;
// bitmaps are blitted onto the view's screen surface or any other DC.
//
// Threads: the thread that calls the hook the drawing runs in (the render
// thread for layer and frame hooks, the presenting thread for paint hooks);
// one view is drawn from one thread at a time (they share its buffers).
#pragma once

#include <cstdint>

#include "core/nav_records.h"
#include "core/view/map_style.h"
#include "kit/draw_style.h"
#include "platform/win_types.h"

struct MapView;
namespace kit {
struct DibHeader;
}

// Polylines of more than this many points are drawn in runs of 4,001 points
// that share their end points.
inline constexpr int32_t kDrawRunStep = 4000;
inline constexpr COLORREF kLabelColour = 0x8080FF;

// Control requests 5 and 39. `a1` the text size, `a2` the line width in map
// units, `a3` the colour carried for the caller, `a4` the label value; `a5`
// null or a line style (RouteLineStyle) whose arrows are drawn along the
// line. 1 when anything was drawn.
int32_t MapView_DrawPolyline(const kit::DrawStyle* style, MapView* view, int32_t count,
                             const MapPointF* points, const char* name, intptr_t a1, float a2,
                             COLORREF a3, intptr_t a4, const RouteLineStyle* a5);
// Slot 23: width in map units, colour 0x00BBGGRR; a3 is the label value and
// a4 the line style as above.
int32_t MapView_DrawStyledPolyline(MapView* view, int32_t count, const MapPointF* points,
                                   const char* name, intptr_t a1, float width, COLORREF colour,
                                   intptr_t a3, intptr_t a4);
// Slot 27.
int32_t MapView_DrawLine(MapView* view, int32_t count, const MapPointF* points, const char* name,
                         intptr_t a1);
// Slot 28.
int32_t MapView_DrawPolygon(MapView* view, int32_t count, const MapPointF* points, int32_t mode);
// Slot 29.
int32_t MapView_DrawLabel(MapView* view, intptr_t ignored, float x, float y, const char* iconCode,
                          const char* name, int32_t pixelSize, int32_t kind);
// Slot 144. Onto the current view's screen surface (the mode mapped by the
// engine's draw mode) or any other DC. Returns 1.
int32_t MapView_BlitBitmap(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height,
                           const kit::DibHeader* header, HBITMAP bitmap, int32_t srcX,
                           int32_t srcY, DWORD rop, int32_t mode, COLORREF key);
// The mode a blit onto the current view's screen surface takes under the
// engine's draw mode.
int32_t MapView_BlitMode(int32_t drawMode, int32_t mode);
