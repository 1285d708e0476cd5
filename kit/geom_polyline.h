// Where a point lies on a polyline, walking a distance along it, the signed
// distance between two points measured along it, and the turn angle at a
// vertex. Single-precision map units; feet of perpendiculars are found in
// double precision and rounded to float.
//
// A point found exactly on the end vertex of a segment is reported with that
// vertex's index (segment + 1), so an index may equal count - 1; every
// function here accepts such an index and never reads past the last point.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "kit/geom_point.h"

namespace kit {

// Euclidean distance: the sum of squares in single precision, the root in
// double precision.
float Geom_Distance(float x1, float y1, float x2, float y2);

// Finds the point on the polyline within `tolerance`: the nearest foot of a
// segment whose bounding box widened by the tolerance holds the point; a
// point equal to a vertex ends the search with distance 0. Returns 1 found, 0
// not (also for fewer than two points). `foot` and `index` are written when
// found; `distance`, when given, receives the best distance (the tolerance
// when nothing was found).
int32_t Geom_PointOnPolyline(const PointF* points, int32_t count, float x, float y, PointF* foot,
                             int32_t* index, float tolerance, float* distance);

// The nearest foot over all segments (the earlier segment on a tie) and its
// segment; returns the distance, kNoDistance (nothing written) for fewer than
// two points.
float Geom_ProjectOnPolyline(const PointF* points, int32_t count, float x, float y, PointF* foot,
                             int32_t* segment);

// Walks `length` forward from the point's foot. `point` is where the walk
// ends and `lastSegment` the segment it ends on; returns the length walked,
// less than asked when the end of the polyline stops the walk. Fewer than two
// points walk nothing from (x, y).
float Geom_WalkForward(const PointF* points, int32_t count, float x, float y, float length,
                       PointF* foot, int32_t* segment, PointF* point, int32_t* lastSegment);
// The same toward the start of the polyline.
float Geom_WalkBack(const PointF* points, int32_t count, float x, float y, float length,
                    PointF* foot, int32_t* segment, PointF* point, int32_t* lastSegment);

// Distance along the polyline from the first point's foot to the second's,
// negative when the second comes first; kNoDistance for fewer than two
// points (segments written as 0).
float Geom_AlongDistance(const PointF* points, int32_t count, float x1, float y1,
                         int32_t* segment1, float x2, float y2, int32_t* segment2);

// As Geom_AlongDistance with the points found by Geom_PointOnPolyline within
// their tolerances: the feet and, when pointers are given, the point-to-line
// distances are reported, and the two indices are written in ascending order.
// Returns 1, or 0 when either point is not on the polyline.
int32_t Geom_AlongDistanceTolerant(float* along, const PointF* points, int32_t count, float x1,
                                   float y1, PointF* foot1, float tolerance1, float* distance1,
                                   int32_t* index1, float x2, float y2, PointF* foot2,
                                   float tolerance2, float* distance2, int32_t* index2);

// The turn at vertex b of a -> b -> c: the direction angles atan2(a - b) and
// atan2(c - b) and their difference, raised by two pi when negative (pi is
// straight on). A value per call: concurrent callers never share it.
struct TurnAngle {
  double turn;
  double toA;  // direction angle of a - b
  double toC;  // direction angle of c - b
};
TurnAngle Geom_TurnAngle(float ax, float ay, float bx, float by, float cx, float cy);

// The point `units` along the polyline from vertex i toward its end (dir 1)
// or start (dir -1), stopping at the polyline's end.
PointF Geom_WalkFromVertex(const PointF* points, int32_t count, int32_t i, float units, int dir);

// The point a road leaving vertex `from` toward its end (dir 1) or start
// (dir -1) is measured by: its first vertex more than `near` units from
// vertex `from`, not beyond vertex `limit`, when that lies within `probe`
// units along the polyline; else the point `probe` units along (stopping at
// the polyline's end). Measured so, a road that bends soon after a junction
// is taken in the direction it leaves, not along a chord of the bend.
PointF Geom_ArmPoint(const PointF* points, int32_t count, int32_t from, int dir, int32_t limit,
                     float probe, float near);

}  // namespace kit
