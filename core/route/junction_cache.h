// The junction cache: the roads that leave a routing node, with their
// bearings, for the maneuver analysis and the junction-view plug-in (which
// reads the entries in place by field). 64 entries, the one unused longest
// replaced. The work record also holds the matching busy flag and the
// record each match candidate is built in.
//
// Threads: the caller's, under the engine's BusyState 4 (claimed with a
// bounded wait).
#pragma once

#include <cstdint>

#include "core/junction_records.h"
#include "core/map/layer_cursor.h"
#include "core/map/map_engine.h"
#include "core/route/road_match.h"

// The entries and their roads are in core/junction_records.h.
inline constexpr int32_t kJunctionEntries = 64;

struct JunctionWork {
  RoadMatch work;     // each match candidate is built here
  int32_t matchBusy;  // 1 while a candidate search runs
  int32_t ages[kJunctionEntries];
  JunctionCacheEntry entries[kJunctionEntries];
  JunctionCacheEntry* first;  // null until first used
  FeaturePolyline polyline;   // the matching's decoded polylines
  FeaturePolyline polyline2;
};

// The route engine's junction work (routeEngine->junctions); null when it
// cannot be had.
JunctionWork* JunctionWork_Create();
void JunctionWork_Destroy(JunctionWork* work);

// The entry of the node (link in the region of the map whose catalogue id
// is `mapId` at (x, y)) measured with `probe`, filled on a miss (one node
// asked with two probes takes two entries); null without a map, for a
// negative link, or when the node cannot be read. With `clear` every entry
// of `map` is freed and null returned.
JunctionCacheEntry* Junction_GetRoads(int32_t clear, MapEngine* engine, MapHandle map,
                                      int32_t mapId, int32_t link, float x, float y, int32_t probe);
// The bearing of a road leaving (nx, ny) toward the neighbour (tx, ty) along
// its polyline, measured as the maneuver analysis measures a route's arms:
// by its first vertex more than 2 units away (not beyond the neighbour) when
// that lies within `probe` units along, else by the point `probe` along. On
// a closed line (a ring drawn as one feature) `way` says which way round the
// neighbour lies: 1 forward, -1 backward, 0 the shorter way.
float Junction_RoadAngle(const kit::PointF* points, int32_t count, float nx, float ny, float tx,
                         float ty, float probe, int way = 0);
