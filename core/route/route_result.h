// Route results: the route engine's own result buffer, into which one
// search assembles its piece (4,096 points, 2,049 steps), and the insertion
// of a piece into a leg of the RouteRecord (2,049 steps and 12,288 points a
// leg). The records themselves (RouteResult, RouteStep) are shared with the
// other libraries through nav_records.h.
//
// Threads: the planning thread, under the engine's BusyState.
#pragma once

#include <cstdint>

#include "core/nav_records.h"

struct FeaturePolyline;
struct MapContext;
struct MapEngine;

inline constexpr int32_t kResultPoints = 4096;
inline constexpr int32_t kResultSteps = 2049;
inline constexpr int32_t kStepAllowanceSeconds = 8;

struct RouteResultBuffer {
  MapEngine* engine;
  MapPointF* points;  // kResultPoints
  RouteStep* steps;   // kResultSteps
  RouteResult result;  // points and steps point at the two buffers
  int32_t allowanceSeconds;
  // Beyond the device's record: the road polyline of the step assembled, and
  // a mark that a region's piece of the last planning was only found with
  // its turn restrictions dropped (set while planning, cleared at its start).
  FeaturePolyline* polyline;
  int32_t turnsDropped;
  // A mark that a traced path of the last planning was longer than a piece
  // holds and was cut at its start (its route then begins short of the
  // start by design).
  int32_t cutAtStart;
  const char* failure;  // why the last planning found no route, or null
  // Ends of the last route put on a road other than their nearest, since no
  // route joined the nearest one with the other end: kMovedStart,
  // kMovedDestination.
  int32_t movedEnds;
};
inline constexpr int32_t kMovedStart = 1;
inline constexpr int32_t kMovedDestination = 2;

// The buffer with its two arrays, the result zeroed and pointed at them, the
// allowance 8 seconds; null (nothing left allocated) when memory runs out.
RouteResultBuffer* RouteResult_Create(MapEngine* engine);
// Frees both arrays and the record; null is accepted.
void RouteResult_Destroy(RouteResultBuffer* buffer);

// A result with no route: length -1.0, no points, no steps.
void RouteResult_Clear(RouteResult* result);

struct AppendCounts {
  int32_t sourcePoints;  // -1 when the insertion was refused
  int32_t points;        // the destination's point count after it
};

// Inserts every step and point of `src` into `dst` before step `index` (at
// the end when index is negative or not below dst's step count; the points
// then go after dst's last point, otherwise at the first point of step
// `index`). Totals grow by src's; copied steps get the map's catalogue index
// as map id (-1 without a map) and their first point indexes moved to where
// their points went; dst's later steps move by src's point count. An
// insertion that would pass a leg's blocks (kLegSteps steps, kLegPoints
// points) is refused and leaves dst unchanged.
AppendCounts Route_AppendSteps(const MapContext* map, RouteResult* dst, int32_t index,
                               const RouteResult* src);
