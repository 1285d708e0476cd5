// The shell's reaction to the core's navigation events (codes 1 to 26):
// the destination, maneuver, off-route, speed and camera prompts, the
// road-name line under the map, the panel's page changes, the region map
// spoken on re-selection, the settings saved when a route is planned or
// finished, the plug-ins' paint hooks around simulation frames, and the
// events relayed to the route list while its window is open.
//
// Threads: the core's navigation and planning threads (and the thread that
// asked for a route); the counters kept between events are atomic words of
// the context's state (planProgress, warnPoint, overSpeedFixes). Prompts are
// posted or queued (Prompt_Queue), never waited for: these threads are the
// drive's own.
#pragma once

#include <cstdint>

#include "core/base_api.h"

struct NavCoreContext;

// Alert kinds (event 17, and 2 for the speed check of every matched fix).
enum NavAlertKind : int32_t {
  kAlertOverSpeed = 1,
  kAlertSpeedCheck = 2,
  kAlertSpeedCamera = 101,
  kAlertViolationCamera = 102,
};
// An event the core does not post that the route list still takes.
inline constexpr int32_t kNaviEventRouteList = 2;
// Fixes over the limit before the first warning, and between warnings.
inline constexpr int32_t kOverSpeedFirst = 3;
inline constexpr int32_t kOverSpeedEvery = 60;
// Speed limits at or below this are not enforced.
inline constexpr int32_t kSpeedLimitMin = 10;

// The shell's handling of one event: 0 without the panel, else 1.
int32_t Guide_OnNaviEvent(NavCoreContext* context, int32_t code, intptr_t a, intptr_t b);
// The destination ahead (side 1 right, 3 left; distance in metres).
void Guide_AnnounceLegEnd(NavCoreContext* context, int32_t side, int32_t distance);
// A speed or camera alert (kind, value: the limit in the high 16 bits, a
// sub-kind in the low byte).
void Guide_OnAlert(NavCoreContext* context, int32_t kind, intptr_t value);
// The road-name line of a matched fix.
void Guide_OnRoadMatch(NavCoreContext* context);
// The route calculation's progress, 0 to 100 (0 while none runs).
int32_t Guide_PlanProgress(const NavCoreContext* context);
