// The route calculation driver: plans the RouteRecord's current leg. It
// makes sure the start and destination region maps are open, points the
// legs at their blocks, calls the route engine's leg planner with fallbacks
// (the route type, then type 2, then without the car's road match, then
// both), records the region map of each leg and reports begin (NavEvent 8),
// progress (22) and end (9) to the shell; 8 and 9 always come in pairs.
//
// Threads: the caller's, inside the caller's navigation word (codes 1 to 6
// and 13); the planner takes the engine's word 2.
#pragma once

#include <cstdint>

#include "core/nav_records.h"

// The route calculation record (NavContext entry 24): the context.
struct RouteCalc {
  NavContext* nav;
};

RouteCalc* RouteCalc_Create(NavContext* nav);
void RouteCalc_Free(RouteCalc* calc);

// Plans the current leg from the match (null: from the plain route point).
// The outcome is the current leg pointer (null: no route).
void NavRoute_PlanLeg(NavContext* nav, const RoadMatch* match);
// Slot 58.
void Api_PlanLeg(NavContext* nav);
// Makes the start and destination maps open (the route record's map
// handles), reusing what is open, after closing the maps the new route
// leaves: the current region map when it is neither end (the current map
// is cleared with it), then the old destination's and the old start's map
// when each is neither. An end whose index the switch does not open (the
// first opened map, or no entry) is planned in the current map, which then
// counts as that end. Returns 1.
int32_t NavRoute_SelectMaps(NavContext* nav);
// Slot 114 (1 when it ran: with legs and the bounds marked dirty).
int32_t NavRoute_UpdateBounds(NavContext* nav);
int32_t Api_UpdateRouteBounds(NavContext* nav, intptr_t ignored);
void NavRoute_WidenBounds(NavContext* nav, const MapPointF* points, int32_t count);

// Stores the planning progress and posts NavEvent 22 (percent, 0) to the
// navigator being planned for.
void RouteCalc_Progress(int32_t percent);
// The planning progress, 0 while no planning runs.
int32_t RouteCalc_CurrentProgress();
// The name callback handed to the planner: returns its first argument.
intptr_t RouteCalc_Identity(const char* name, float x, float y, intptr_t a, intptr_t b);
