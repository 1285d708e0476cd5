// Segment intersection and point in polygon, in single-precision map units
// (lines and crossings are computed in double precision).
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "kit/geom_point.h"

namespace kit {

// Result codes of Geom_IntersectSegments for segment A (x1, y1)-(x2, y2) and
// segment B (x3, y3)-(x4, y4).
enum SegmentCross : int32_t {
  kCrossOnBoth = 2,      // a single point on both (a crossing, or a shared end of collinear segments)
  kCrossOverlap = 1,     // collinear and overlapping; no point written
  kCrossParallel = -1,   // parallel, or collinear vertical lines apart
  kCrossDisjoint = -2,   // collinear without overlap
  kCrossOnNeither = -3,  // the lines cross outside both segments
  kCrossOnBOnly = -4,    // the crossing lies on B only
  kCrossOnAOnly = -5,    // the crossing lies on A only
};

// Returns one of the codes above; (x, y) receives the point for codes 2, -3,
// -4 and -5.
int32_t Geom_IntersectSegments(float x1, float y1, float x2, float y2, float x3, float y3,
                               float x4, float y4, float* x, float* y);

// 1 when (x, y) lies inside the closed polygon, else 0 (also for fewer than
// three points). An edge counts when it crosses the point's horizontal line
// left of the point, an end below the line and the other at or above it, in
// either direction (so a point level with a vertex is judged alike whichever
// way round the polygon runs).
int32_t Geom_PointInPolygon(float x, float y, const PointF* points, int32_t count);
// The same test, under the name a second caller uses.
inline int32_t Geom_PointInPolygon2(float x, float y, const PointF* points, int32_t count) {
  return Geom_PointInPolygon(x, y, points, count);
}

}  // namespace kit
