/*
 * Makes, empties and frees the buffer a route is assembled in, and joins one result into another.
 * The buffer owns the point and step arrays, and its `result` merely points at them.
 * Route_AppendSteps keeps two numberings in line, since each step names its first point by index
 * in the shared point array.
 */
#include "core/route/route_result.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/map/layer_cursor.h"
#include "core/map/map_context.h"
#include "kit/zeroed.h"

RouteResultBuffer* RouteResult_Create(MapEngine* engine) {
  auto* b = kit::Zeroed<RouteResultBuffer>();
  if (!b) return nullptr;
  b->points = kit::Zeroed<MapPointF>(kResultPoints);
  b->steps = kit::Zeroed<RouteStep>(kResultSteps);
  b->polyline = kit::Zeroed<FeaturePolyline>();
  // The struct starts zeroed, so Destroy can free a half-made buffer: the missing arrays are null,
  // which std::free accepts.
  if (!b->points || !b->steps || !b->polyline) {
    RouteResult_Destroy(b);
    return nullptr;
  }
  b->engine = engine;
  b->result.points = b->points;
  b->result.steps = b->steps;
  b->allowanceSeconds = kStepAllowanceSeconds;
  return b;
}

void RouteResult_Destroy(RouteResultBuffer* buffer) {
  if (!buffer) return;
  std::free(buffer->points);
  std::free(buffer->steps);
  std::free(buffer->polyline);
  std::free(buffer);
}

// Length -1 marks "no route"; the arrays stay attached for reuse.
void RouteResult_Clear(RouteResult* result) {
  result->straightDistance = 0;
  result->length = -1.0f;
  result->time = 0;
  result->pointCount = 0;
  result->stepCount = 0;
}

// Inserts src before step `index` of dst, or at the end when the index is out of range. A refusal
// returns -1 and leaves dst unchanged. dst's arrays must have room for kLegSteps and kLegPoints,
// and src must not share them.
AppendCounts Route_AppendSteps(const MapContext* map, RouteResult* dst, int32_t index,
                               const RouteResult* src) {
  if (!dst || !src) return {-1, dst ? dst->pointCount : 0};
  const int32_t srcSteps = std::max(src->stepCount, 0);
  const int32_t srcPoints = std::max(src->pointCount, 0);
  const bool empty = dst->pointCount <= 0;
  const int32_t dstSteps = empty ? 0 : std::max(dst->stepCount, 0);
  const int32_t dstPoints = empty ? 0 : dst->pointCount;
  if ((srcSteps && !src->steps) || (srcPoints && !src->points) ||
      static_cast<int64_t>(dstSteps) + srcSteps > kLegSteps ||
      static_cast<int64_t>(dstPoints) + srcPoints > kLegPoints || !dst->steps || !dst->points)
    return {-1, dst->pointCount};
  // Starts the sums from 0, as a cleared leg's length of -1 would make a 500 long piece count 499.
  if (empty) {
    dst->stepCount = 0;
    dst->straightDistance = 0;
    dst->length = 0;
    dst->time = 0;
    dst->pointCount = 0;
  }
  int32_t at;  // where the points go
  if (index < 0 || index >= dstSteps) {
    index = dstSteps;
    at = dstPoints;
  } else {
    at = std::clamp(dst->steps[index].firstPoint, 0, dstPoints);
  }
  dst->straightDistance += src->straightDistance;
  dst->length += src->length;
  dst->time += src->time;

  RouteStep* steps = dst->steps;
  std::memmove(steps + index + srcSteps, steps + index,
               sizeof(RouteStep) * static_cast<size_t>(dstSteps - index));
  if (srcSteps) std::memcpy(steps + index, src->steps, sizeof(RouteStep) * static_cast<size_t>(srcSteps));
  const int16_t mapId = map ? static_cast<int16_t>(map->catalogIndex) : static_cast<int16_t>(-1);
  // With dst steps starting at points 0 and 4 of 9, inserting one step of 3 points at index 1
  // gives at = 4: the new step starts at 4, the old second one moves to 7, and 12 points result.
  for (int32_t i = index; i < index + srcSteps; ++i) {
    steps[i].firstPoint += at;
    steps[i].mapId = mapId;
  }
  for (int32_t i = index + srcSteps; i < dstSteps + srcSteps; ++i) steps[i].firstPoint += srcPoints;

  MapPointF* points = dst->points;
  std::memmove(points + at + srcPoints, points + at,
               sizeof(MapPointF) * static_cast<size_t>(dstPoints - at));
  if (srcPoints) std::memcpy(points + at, src->points, sizeof(MapPointF) * static_cast<size_t>(srcPoints));
  dst->stepCount = dstSteps + srcSteps;
  dst->pointCount = dstPoints + srcPoints;
  return {srcPoints, dst->pointCount};
}
