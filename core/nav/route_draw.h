// The planned route drawn over the navigator's main view: the route line
// with the part already driven in its own colour and direction arrows on
// the part ahead, the start, waypoint and destination flags, and the guide
// line between the car and the destination; the whole route fitted into a
// rectangle for an overview picture (control request 23); the navigation
// map drawn under the navigation word (slot 22).
//
// Threads: the route and the overlay are drawn on the thread that draws the
// frame (a frame or paint hook) and read the route records without a lock;
// NavMap_Draw holds the navigation word (12) and waits for the engine's.
//
// Legs through other region maps that the cross-map stage has only
// estimated are detailed when a frame draws the route over their map.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"
#include "core/nav_records.h"
#include "core/view/map_view.h"
#include "platform/win_types.h"

inline constexpr float kCarOnRouteUnits = 100.0f;  // the car is placed on the route within this
inline constexpr int32_t kRouteLineMin = 8;        // map units
inline constexpr double kRouteWidthFlat = 8.0;
inline constexpr double kRouteWidthPerspective = 3.0;
inline constexpr int32_t kPassedWidth = 4;
inline constexpr int32_t kSketchWidthPerspective = 6;
inline constexpr int32_t kRoutePenWidth = 6;
inline constexpr COLORREF kFlagKey = 0x808000;
inline constexpr int32_t kGuideWidth = 5;
inline constexpr int32_t kGuideAlpha = 128;
inline constexpr COLORREF kGuideColour = 0xFF8080;
inline constexpr int32_t kOverviewMinPixels = 3;
inline constexpr int32_t kOverviewThinPixels = 6;

struct RouteDrawer {
  NavContext* nav;
  HDC memoryDC;  // the flag strip is selected into it for drawing
};

RouteDrawer* RouteDrawer_Create(NavContext* nav);
void RouteDrawer_Free(RouteDrawer* drawer);

// The route line's width in map units for a size factor (the view's scale,
// map units per pixel): 8, or the rounded value plus 1 once it exceeds 8;
// about eight pixels at any zoom, wider only when one map unit covers more
// than a pixel.
int32_t RouteDraw_LineWidth(double sizeFactor, bool perspective);
// Where icon k of a flag strip `width` wide and `height` high starts: 0 for
// the start, width - height for the destination, min(k h, width - 2h) for a
// waypoint, never below 0. -1 when the strip holds no whole icon.
int32_t RouteDraw_FlagSource(int32_t width, int32_t height, int32_t icon, bool destination);

// Draws the route (slot 9's first part). Returns 1.
int32_t RouteDraw_Route(NavContext* nav, HDC dc, double sizeFactor);
// The same as the navigator's service: `pair` is {5002, NavContext}.
int32_t RouteDraw_Service(const CallbackPair* pair, HDC dc, double scale);
// The destination guide line (nothing when hidden or unreachable). 1 drawn.
int32_t Nav_DrawDestinationLine(NavContext* nav, MapView* view, HDC dc);
// The overlay the map drawer calls for each frame of the navigation map.
intptr_t NavOverlay_Draw(MapView* view, HDC dc, double scale);
// A two-point line from `start` (screen) to the map point, its far end
// clipped to the buffer. 1 drawn, 0 not.
int32_t Nav_DrawGuideLine(int32_t width, int32_t alpha, COLORREF colour, NavContext* nav,
                          POINT start, float mapX, float mapY, HDC dc);
// Where the shell keeps its map cursor's screen point (the display
// block's), set by the composition root; null: none.
void RouteDraw_SetCursor(const POINT* cursor);
// Slot 22.
int32_t Nav_MapDraw(MapView* view, FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser);
// Control request 23.
void RouteDraw_Overview(NavContext* nav, RouteOverviewRequest* request);
