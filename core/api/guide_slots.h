// The guidance slots of the base API table: clip-list playback (1), the
// maneuvers from a route step (2), the shown and the spoken distance (8,
// 84), the output volume behind slots 119 and 120, and the per-position
// speed-camera check of the current region map.
//
// Threads: slot 1 the shell's voice thread (it blocks while the clips
// play); the others the caller's, under the navigator's word where they
// touch the route.
#pragma once

#include <cstdint>

#include "core/nav_records.h"

// Slot 1. The voice folder is built on first use from the install folder and
// the skin and voice folder name (kept in the navigation settings); 1 played,
// 0 busy, no voice data or no folder.
int32_t Guide_VoicePlay(NavContext* nav, int32_t mode, const char* clips);
// Slot 2: fills the four maneuver records from `step` of the current leg and
// returns the step of the next maneuver (also in *nextStep); -1 without a
// route.
int32_t Guide_GetManeuverSlot(NavContext* nav, int32_t step, int32_t* nextStep);
// Slot 8: " 1.2km", kept in the voice player.
const char* Guide_FormatDistanceSlot(NavContext* nav, float metres);
// Slot 84: the clip list that says `metres`, kept in the voice player.
const char* Guide_SpokenDistanceSlot(NavContext* nav, int32_t metres);
// The volume of wave-output device 0: left in the low word, right in the high.
int32_t Guide_VolumeGet(NavContext* nav, int32_t* left, int32_t* right);
int32_t Guide_VolumeSet(NavContext* nav, const int32_t* left, const int32_t* right);
// The camera check at (x, y) in map units of the current map: loads the
// table of the current region when another is loaded, then checks it in its
// form. Returns the camera near the car or -1.
int32_t Guide_CameraCheck(NavContext* nav, float x, float y, float speedKmh, int32_t course);
