// Route points of the RouteRecord: point i is the start of leg i, point
// (leg count) the destination; each is kept in degrees and in map units of
// the current region map.
//
// Threads: the caller's, which holds the navigation word (route_edit.h,
// the settings load and the follower's re-plan); no busy word of its own.
#pragma once

#include <cstdint>

#include "core/nav_records.h"

inline constexpr float kDefaultLon = 121.0f;  // where a missing or invalid position goes
inline constexpr float kDefaultLat = 31.0f;

// Writes route point i (0-6; others are ignored) and, when the current map
// is open, its map units.
void RoutePt_Store(NavContext* nav, int32_t i, float lon, float lat);
// The catalogue map index of route point i: the start map index for point
// 0, leg map index i for points 1 to 5; null for point 6 and out of range.
int32_t* RoutePt_MapIndex(RouteRecord* route, int32_t i);
