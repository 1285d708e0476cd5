// The plane geometry in metres for a map view (distances and walks along
// polylines in the map units of the view's main map, converted to and from
// metres), and the engine-level forms of the turn angle, the point on a
// polyline and the segment crossing. kit::kNoDistance passes through the
// conversions unchanged.
//
// Threads: any; pure functions of what they are given and of the view's
// main map, whose records do not change while it is open.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"
#include "kit/geom_point.h"
#include "kit/geom_polyline.h"

// kit::Geom_ProjectOnPolyline with the distance in metres; kNoDistance with
// nothing written for fewer than two points or a view without a map.
float Geo_DistToPolylineMetres(MapView* view, const kit::PointF* points, int32_t count, float x,
                               float y, kit::PointF* foot, int32_t* segment);

// kit::Geom_PointOnPolyline; the first argument is not used.
int32_t Geo_FindPointOnPolyline(void* ignored, const kit::PointF* points, int32_t count, float x,
                                float y, kit::PointF* foot, int32_t* index, float tolerance,
                                float* distance);

// kit::Geom_WalkForward and kit::Geom_WalkBack over `metres`; returns the
// metres walked. 0 with nothing written for a view without a map.
float Geo_WalkForwardMetres(MapView* view, const kit::PointF* points, int32_t count, float x,
                            float y, float metres, kit::PointF* foot, int32_t* segment,
                            kit::PointF* point, int32_t* lastSegment);
float Geo_WalkBackMetres(MapView* view, const kit::PointF* points, int32_t count, float x, float y,
                         float metres, kit::PointF* foot, int32_t* segment, kit::PointF* point,
                         int32_t* lastSegment);

// kit::Geom_AlongDistance in metres; kNoDistance (segments written as 0) for
// fewer than two points, kNoDistance with nothing written for a view without
// a map.
float Geo_AlongDistanceMetres(MapView* view, const kit::PointF* points, int32_t count, float x1,
                              float y1, int32_t* segment1, float x2, float y2, int32_t* segment2);

// The turn at b of a -> b -> c (kit::Geom_TurnAngle), returned to the caller
// rather than kept in the engine; the engine is not used.
kit::TurnAngle Geo_TurnAngle(MapEngine* engine, float ax, float ay, float bx, float by, float cx,
                             float cy);

// kit::Geom_IntersectSegments; the first argument is not used.
int32_t Geo_IntersectSegments(void* ignored, float x1, float y1, float x2, float y2, float x3,
                              float y3, float x4, float y4, float* x, float* y);
