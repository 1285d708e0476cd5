// The paint path: the paint export's gates (ready, the panel's skip word,
// the simulation), the map paint with the region map following the view
// centre (a switch is withheld for two paints and made on the third, at
// once while a panel page is open, and the new map's name is spoken), and
// the two callbacks the core calls while a frame is drawn: A after the
// frame is drawn into the back buffer, B after it is presented (the host's
// paint function, the panel's speech buttons and its paint).
//
// Threads: the host's window thread; the map paint guards itself with a
// busy flag (a second call answers -1). Callback A runs on the render
// thread, B on the window thread inside the paint.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct NavCoreContext;
struct MapCursorFrame;
struct DisplayBlock;
struct NavViewState;

inline constexpr int32_t kPaintDone = 1;
inline constexpr int32_t kPaintNotReady = -1;
inline constexpr int32_t kPaintNoSwitch = -2;
inline constexpr int32_t kPaintDeferred = -3;
inline constexpr int32_t kSwitchAfter = 3;       // counter value at which the map switches
inline constexpr int32_t kSwitchStepOnPage = 6;  // counter growth while a panel page is shown
inline constexpr DWORD kSimulationPollMs = 100;
inline constexpr int32_t kSimulationWaits = 20;  // at most 2 s for a simulation to pause
inline constexpr DWORD kBlendPollMs = 30;
inline constexpr int32_t kBlendWaits = 100;      // at most 3 s for the panel's blend to end

// OnPaint_SmartRoavelDll: the gates, then the map paint. The result of the
// map paint, or 0 when a gate held it.
int32_t NavCore_OnPaint(NavCoreContext* context, HWND window, HDC dc);
// The map paint: 1 painted, -1 not ready, -2 switch not possible, -3 deferred.
int32_t NavCore_PaintMap(NavCoreContext* context, HWND window, HDC dc);
// A redrawing paint's map cursor: back at the view centre and its screen
// anchor, unless the pen put it elsewhere and the frame has since changed
// only by its anchor (a page opened by the tap moves the car point): then
// it keeps its place on the map and its screen point moves with the map.
void NavCore_PlaceCursor(MapCursorFrame* last, DisplayBlock* display, const NavViewState* view);
// Draw callback A (the frame's back buffer and scale).
intptr_t NavCore_OnDrawMap(void* pair, HDC dc, double scale);
// Paint callback B (the presented screen and scale).
intptr_t NavCore_OnPaintOverlay(void* pair, HDC dc, double scale);
// Clears the follow flag and waits, at most kSimulationWaits steps of
// 100 ms, while the simulation runs; the wait's end is the caller's cue
// either way.
void NavCore_PauseSimulation(NavCoreContext* context);
