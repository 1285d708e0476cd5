// The render thread of a map view and the presentation of its frames.
//
// A render request (MapView_RequestRender) is served by the view's own
// thread, started by the first accepted request: it recentres the view when
// asked, sets up the frame (view_frame.h), draws it into the back buffer in
// layer order (render_frame.h), calls the caller's frame hook and optionally
// commits the frame and invalidates the view's window, whose thread then
// gets WM_PAINT. Presenting copies the committed frame to the screen surface
// and on to the window's DC.
//
// Words: a request claims the engine's BusyState (1) and the map's (1) and
// sets `requestPending`; the thread releases them (-1, -1, 0) when it has
// served the request, and also when it stops with a request still pending.
// Requests are refused once the view's stop flag is set and while the
// engine's table-load, route-planning or keyword-search counters are raised.
// The thread backs off once for such a counter (or the engine's sleep value)
// before it serves a pending request. Only one frame is drawn at a time in
// the process; lowering the requested draw level cuts a frame short between
// layers.
#pragma once

#include <cstdint>

#include "core/view/map_view.h"
#include "platform/win_types.h"

// States of `requestPending` (readers test it for non-zero).
inline constexpr int32_t kRequestIdle = 0;
inline constexpr int32_t kRequestPending = 1;
inline constexpr int32_t kRequestServing = 2;
inline constexpr int32_t kRequestWithdrawn = 3;

// 1 accepted, 0 refused (no effect). `recentrePoint` (window pixels) or
// null; `throttle`: negative off, 0 on with limit 16000, positive on with
// that limit (at least 16000), exactly 1 also skips the post passes of a
// styled frame. Without `returnAtOnce` waits (30 ms polls) until the request
// is served.
int32_t MapView_RequestRender(MapView* view, const POINT* recentrePoint, FrameHookFn frameHook,
                              PaintHookFn spareHook, void* hookUser, int32_t presentAfter,
                              int32_t* outRequestId, int32_t returnAtOnce, int32_t throttle);
// Whether the last request the thread served drew its frame (1), or found
// no usable frame geometry (0: a scale or rotation that is not a number,
// no map extent): the frame was left undrawn.
int32_t MapView_LastFrameDrawn(const MapView* view);
// The thread function; its argument is the address of the view's control
// block (`render`).
DWORD MapView_RenderThread(void* controlBlock);
// The code a frame holds the engine's BusyState word with while it draws
// (map opening, selection and planning wait for it).
inline constexpr int32_t kEngineBusyRender = 1;
// Frame setup, the route stage, activation of the view's map and the
// frame. With `routeStage` (the render thread's frames) and the cross-map
// cost data ready, the estimated legs of a route across maps are detailed
// in every open map: the frame's own under its word 1, an idle one under
// kMapBusyRouting (set back to idle after), one busy otherwise left for a
// later frame. 1 drawn, 0 when the frame geometry could not be set up or
// the view's style was refused (its member cut short or another member in
// its place): nothing is drawn then.
int32_t MapView_RenderFrame(MapView* view, int32_t routeStage, int32_t left, int32_t top,
                            int32_t right, int32_t bottom);
// Copies the back buffer to the presentation surface and `requested` to
// `applied` (with `newSource` as the applied present source when given).
// 1, or 0 when the commit lock is taken.
int32_t MapView_CommitFrame(MapView* view, const POINT* newSource);
// Copies (srcX, srcY) of `sourceDC` (the presentation DC when null) to
// (x, y) of the screen surface. 1, or -1 when the present lock is taken.
int32_t MapView_Present(MapView* view, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t srcX, int32_t srcY, HDC sourceDC);
// Calls the paint hooks on the screen surface and copies it to the target
// DC. 1, -1 without a map.
int32_t MapView_PaintToTarget(MapView* view, intptr_t ignored, PaintHookFn paintHook,
                              void* hookUser, ViewPaintHookFn viewPaintHook);
// A whole redraw in the caller's thread of control: the routing regions of
// the map in the other road slot of the fast-map record released (when the
// engine's word and that map are free), then request, wait, present,
// paint. 1, or 0 without view, map or screen surface, or while another
// redraw of the view runs.
int32_t MapView_RedrawNow(MapView* view, FrameHookFn frameHook, PaintHookFn paintHook,
                          void* hookUser, ViewPaintHookFn viewPaintHook);
// Slot 22.
int32_t NavMap_Draw(MapView* view, FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser);
// Control request 36: one roads-only frame in the caller's thread. 1 drawn,
// 0 without a view or map (or without a usable frame geometry).
int32_t MapView_RenderSync(MapView* view);
// The client rectangle frames of the view are drawn for: its window's
// (GetClientRect), or the screen surface's size when the view has no window
// or the call fails.
RECT MapView_ClientRect(const MapView* view);
