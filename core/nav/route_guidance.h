// The guidance of the followed route: what route following asks of the
// maneuver analysis and the prompt schedule, on the navigator's records.
// The maneuvers ahead are filled from the step the car entered (the
// follower's next maneuver step moves to the first of them); on each
// position on the route the distance to that maneuver, the distance left
// and the prompts due are worked out from where the car stands on the
// current leg; a new maneuver starts its announcements afresh.
//
// Threads: the navigation worker (the per-fix update and the simulated
// drive), under the navigator's word 13 as route following holds it.
#pragma once

#include <cstdint>

#include "core/nav_records.h"

// The guidance records of the navigator: the prompt tables, the voice
// player, the maneuver module, the volume record and the camera state
// (nav->promptTables, voice, maneuver, volume, camera); false when memory
// runs out (what was made stays for
// Guidance_Free).
bool Guidance_Create(NavContext* nav);
void Guidance_Free(NavContext* nav);

// The four maneuver records from `step` on; the follower's next maneuver
// step becomes the first maneuver's step.
void Guidance_FillManeuvers(NavContext* nav, int32_t step);
// Slot 2: the four maneuver records filled from `step` on as route
// following fills them (the junctions of the current map, no region-map
// selection); the step of the first maneuver, also to *next (-1 without a
// leg to guide along). The follower's last step becomes -1, so that the
// next position fills them afresh for where the car is.
int32_t Guidance_ManeuversAt(NavContext* nav, int32_t step, int32_t* next);
// The junction view's maneuver helpers on the current leg, as the maneuver
// analysis measures them: the turn (0-360, 180 straight on) and the
// approach and departure bearings at the junction ending `step` from the
// leg's polyline; and a straight-on class at that junction refined by the
// junction cache's arms into keeping left, right or to the middle (other
// classes stay). Nothing without a leg to guide along or a step on it.
void Guidance_JunctionGeometry(NavContext* nav, int32_t step, float probe, float* turn,
                               float* approach, float* departure);
void Guidance_JunctionArms(NavContext* nav, int32_t step, int32_t* turnClass, float turn,
                           float approach, int32_t kindBefore, int32_t kindAfter);
// The distances of the route record (to the next maneuver, and the length
// and time left of the leg) and the prompts due for the car point on the
// followed segment. At a step change (`stepChanged` 1) only the distances:
// the follower resets the announcement stage after it, so a prompt said
// here would be said again at the next position.
void Guidance_Update(NavContext* nav, int32_t stepChanged);
// The next maneuver is announced from its far distance on again.
void Guidance_ResetAnnouncements(NavContext* nav);
// Slot 128: the first maneuver said now (its phrase built, NAVEV_ANNOUNCE
// posted) while a step is followed, the fix is valid or the car simulated,
// and the car is on the route. 1 when announced.
int32_t Guidance_AnnounceNow(NavContext* nav);
