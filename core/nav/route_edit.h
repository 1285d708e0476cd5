// Editing the route: the start, the destination, a pass-through point or a
// numbered route point set, the pass-through points reordered, the route
// fitted into the view, cleared, simulated or planned again, and points
// matched to roads. Each operation runs under the navigation word (codes 1
// to 7 and 13), claimed with a bounded wait after both words are idle, and
// refuses (0) rather than queue while the simulated drive runs.
//
// Threads: the caller's (the window thread through the base API).
#pragma once

#include <cstdint>

#include "core/nav_records.h"

// Two positions closer than this in both degrees are the same point.
inline constexpr double kSamePointDegrees = 0.00001;
inline constexpr float kFitMargin = 1.5f;
// A route's bounds narrower than this are widened to it before fitting, so
// the view never zooms to a width of 0.
inline constexpr float kMinFitSpanMetres = 100.0f;
inline constexpr DWORD kEditWaitMs = 5000;  // longest wait for the words

bool RoutePt_Same(LonLatF a, LonLatF b);

int32_t RoutePt_SetDestination(NavContext* nav, float lon, float lat, int32_t planFromCar);
int32_t RoutePt_SetStart(NavContext* nav, float lon, float lat);
int32_t RoutePt_MoveWaypoint(NavContext* nav, float lon, float lat);
int32_t RoutePt_SetIndex(NavContext* nav, int32_t count, int32_t index, float lon, float lat);
int32_t RoutePt_OptimiseOrder(NavContext* nav);
// `rect` (left, top, right, bottom) in pixels, null: the view state's.
int32_t NavRoute_FitView(NavContext* nav, const RECT* rect);
int32_t NavRoute_Clear(NavContext* nav);
int32_t NavRoute_Simulate(NavContext* nav, int32_t on);
int32_t NavRoute_PlanAllLegs(NavContext* nav);

RoadMatch* Nav_MatchPoint(NavContext* nav, MapView* view, float x, float y, float distance,
                          float speed, int32_t* count);
RoadMatch* Nav_MatchGps(NavContext* nav, MapView* view, int32_t* count);
int32_t Nav_HoldMatch(NavContext* nav, RoadMatch* match);
int32_t Nav_ReplanFromMatch(NavContext* nav, RoadMatch* match);
int32_t Nav_MatchDetails(NavContext* nav, RoadMatch* match);
