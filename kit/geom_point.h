// The point of the plane geometry and the projection: two floats in map
// units. A polyline is an array of points with an i32 count; segment i runs
// from point i to point i + 1.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

namespace kit {

struct PointF {
  float x;
  float y;
};
static_assert(sizeof(PointF) == 8);

// Stands for no distance: no polyline, nothing found.
inline constexpr float kNoDistance = 1e38f;

}  // namespace kit
