// The alternative roads: when the car is matched to the wrong one of roads
// that run close together (a service road beside a motorway, a bridge over
// a street), the driver taps the road bar, sees the roads near the car on
// the road page (33), and picks the one they are on; following then holds
// the car on it, and re-plans from it when a route is set.
//
// Threads: the host's window thread, under the press guard, like the
// dispatcher that runs it; the list is the panel's PanelRoads record. The
// matching itself waits for the navigator's busy word (core).
#pragma once

#include <cstdint>

// Opens the list of roads near the car (and the road page), or closes it
// when it is open. Returns 1.
int32_t Oprt_AlternativeRoads();
// "ChangeOnRoad_n": puts the car on road n of the open list (re-planning
// when a route is set) and closes the list; "ChangeOnRoad_Back" only
// closes it. Returns 1 for such a name, 0 for any other.
int32_t Oprt_ChangeOnRoad(const char* name);
// 1 while the list is open.
bool Oprt_RoadListOpen();
