// Route following: each new car position is put on the current route (the
// route segment it is on, the current step, a change of the next maneuver)
// or, without a route, on the roads. Off the route, misses are counted and
// reported; the fifth counted miss in a row (then every fourth) drops the
// route and marks it for a new plan, made from the road the car was matched
// to on a later fix.
//
// Threads: the navigation worker under the navigator's word 13 (the per-fix
// update), or the window thread through slot 68, which claims word 13 with
// a bounded wait. Road matching is guarded by matchBusy as well.
#pragma once

#include <cstdint>

#include "core/nav_records.h"

struct MapContext;
struct RoadMatch;

inline constexpr float kRouteSearchFactor = 4.0f;  // x the match distance
inline constexpr float kMissFactor = 1.2f;         // x the match distance
inline constexpr int32_t kMissesPerDrop = 4;
inline constexpr float kReplanMinSpeed = 10.0f;    // km/h
inline constexpr int32_t kMapCodeCloseCheck = 30000;
inline constexpr DWORD kFollowBusyPollMs = 30;
inline constexpr DWORD kFollowBusyWaitMs = 2000;

struct FollowState {
  NavContext* nav;
  int32_t onRoute;           // 1 after a position on the route (and a reset)
  int32_t lastSegment;       // -1 when the last search found none
  int32_t lastStep;          // -1 after a reset
  int32_t missCount;         // -1 when none
  int32_t replanned;         // 1 after a re-plan from the matched road
  int32_t matchBusy;
  int32_t nextManeuverStep;
  float stepRoadFactor;      // -1.0 at creation
  int32_t carOnMap;          // 1 once a fix since the start put the car on an installed map
};

FollowState* Follow_Create(NavContext* nav);
void Follow_Destroy(FollowState* follow);
FollowState* Follow_Of(NavContext* nav);

// The current region map (null when none is open) and its catalogue code
// (its extent; 0 without a current entry).
MapContext* Follow_CurrentMap(NavContext* nav);
int32_t Follow_CurrentMapCode(const NavContext* nav);
// The last point of step k: where step k + 1 begins (the route's last point
// for the last step).
int32_t Follow_StepLastPoint(const RouteResult& r, int32_t k);

// Slot 68: the current fix applied to the car position (0; nothing while
// word 13 is held or the words stay busy).
int32_t Follow_UpdateCarPosition(NavContext* nav);
int32_t Follow_ApplyFix(NavContext* nav);
// One position on the route (map units; replaced by the snapped point when
// the car is snapped to the route).
void Follow_OnPosition(NavContext* nav, MapPointF* point);
// A fix without a route: matched to the roads, and a pending re-plan made
// from the road.
void Follow_MatchRoadsPerFix(NavContext* nav);
// The matched route segment (-1 none), the best distance in metres and the
// foot point on it.
int32_t Follow_MatchRoute(NavContext* nav, float* best, float x, float y, MapPointF* snapped);
RoadMatch* Follow_MatchRoads(NavContext* nav, MapView* view, float x, float y, float radius,
                             float speed, float heading, int32_t* count);
int32_t Follow_NearestLeg(NavContext* nav, float x, float y, float radius);
int32_t Follow_ReplanFromMatch(NavContext* nav, RoadMatch* match);
void Follow_Reset(NavContext* nav);

// The per-fix update of the worker: the GPS record's car position in map
// units of the current map becomes the car point, then the route is
// followed (a route with points) or the roads matched. Under word 13.
void Follow_PerFix(NavContext* nav);
