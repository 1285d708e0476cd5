// The per-fix update: each GPS fix logs the track, places the car, follows
// the route (or matches the roads without one), keeps the view on the car
// (recentred and turned with the course when the car leaves the middle of
// the screen or the zoom follows the speed) and reports NavEvent 11; while
// the view does not follow the car it may open the neighbouring region map
// ahead of a border crossing.
//
// Until a fix has put the car on one of the installed maps, fixes outside
// every one of them (a receiver's first fix far away, a capture recorded
// elsewhere) leave the view where the start put it, on the saved view or
// the main place, instead of following the car onto an empty screen. Once
// the car has been on a map the view follows it anywhere, off the maps'
// edge too.
//
// Threads: the shell's GPS processing through slot 67, which claims the
// navigator's word 13 and returns at once when either word is busy, so a
// fix never waits behind planning or a map switch.
#pragma once

#include <cstdint>

#include "core/nav_records.h"

inline constexpr int32_t kFixRedrawPixels = 10;
inline constexpr int32_t kFixRedrawPixelsPanel = 50;  // while the guidance panel is up

// Slot 67: Nav_OnGpsFix and the overspeed check under word 13, when the
// navigator and the engine are idle.
void Nav_FollowGps(NavContext* nav);
// The per-fix update (the caller holds word 13).
void Nav_OnGpsFix(NavContext* nav);
// Whether a position lies on an installed map: in the current map's box, or
// in the box of a catalogue entry (map units of the current map). True when
// no map is open to say.
bool Nav_OnInstalledMap(NavContext* nav, float lon, float lat);
// The car's position in map units of the current map: the simulated car's
// while a simulated drive runs along a leg, else the fix's.
MapPointF Nav_CarPosition(NavContext* nav);
