/*
 * Lets a caller that holds a map view run the kit's plane geometry with lengths in metres. The
 * points stay in map units; a length given in metres is turned into map units before the kit
 * routine runs, and its result is turned back afterwards with the same map context. The turn
 * angle, point search and segment crossing return no converted length and go straight to the kit.
 * Nothing is kept between calls.
 */
#include "core/view/view_geometry.h"

#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/view/map_view.h"
#include "kit/geom_segments.h"

namespace {

const MapContext* MainMap(const MapView* view) {
  return view ? MapHandle_Context(view->mapCell) : nullptr;
}

// The exact comparison comes before the scaling, because a scaled kNoDistance would no longer
// equal the value callers test for.
float ToMetres(const MapContext* map, float units) {
  return units == kit::kNoDistance ? units : Geo_UnitsToMetres(map, units);
}

using WalkFn = float (*)(const kit::PointF*, int32_t, float, float, float, kit::PointF*, int32_t*,
                         kit::PointF*, int32_t*);

// Shared body of the two walks; the direction is chosen by the kit function passed as `walk`.
// Unlike the distance functions it gives 0 without a map, which reads as no metres walked.
float WalkMetres(WalkFn walk, MapView* view, const kit::PointF* points, int32_t count, float x,
                 float y, float metres, kit::PointF* foot, int32_t* segment, kit::PointF* point,
                 int32_t* lastSegment) {
  const MapContext* map = MainMap(view);
  if (!map) return 0;
  const float units = Geo_MetresToUnits(map, metres);
  return Geo_UnitsToMetres(map,
                           walk(points, count, x, y, units, foot, segment, point, lastSegment));
}

}  // namespace

float Geo_DistToPolylineMetres(MapView* view, const kit::PointF* points, int32_t count, float x,
                               float y, kit::PointF* foot, int32_t* segment) {
  const MapContext* map = MainMap(view);
  // Leaves before the kit is called, so `foot` and `segment` keep what the caller had in them.
  if (!map) return kit::kNoDistance;
  return ToMetres(map, kit::Geom_ProjectOnPolyline(points, count, x, y, foot, segment));
}

int32_t Geo_FindPointOnPolyline(void*, const kit::PointF* points, int32_t count, float x, float y,
                                kit::PointF* foot, int32_t* index, float tolerance,
                                float* distance) {
  return kit::Geom_PointOnPolyline(points, count, x, y, foot, index, tolerance, distance);
}

float Geo_WalkForwardMetres(MapView* view, const kit::PointF* points, int32_t count, float x,
                            float y, float metres, kit::PointF* foot, int32_t* segment,
                            kit::PointF* point, int32_t* lastSegment) {
  return WalkMetres(kit::Geom_WalkForward, view, points, count, x, y, metres, foot, segment, point,
                    lastSegment);
}

float Geo_WalkBackMetres(MapView* view, const kit::PointF* points, int32_t count, float x, float y,
                         float metres, kit::PointF* foot, int32_t* segment, kit::PointF* point,
                         int32_t* lastSegment) {
  return WalkMetres(kit::Geom_WalkBack, view, points, count, x, y, metres, foot, segment, point,
                    lastSegment);
}

float Geo_AlongDistanceMetres(MapView* view, const kit::PointF* points, int32_t count, float x1,
                              float y1, int32_t* segment1, float x2, float y2, int32_t* segment2) {
  const MapContext* map = MainMap(view);
  if (!map) return kit::kNoDistance;
  // The conversion applies to the length alone; both segment indices come straight from the kit.
  return ToMetres(map, kit::Geom_AlongDistance(points, count, x1, y1, segment1, x2, y2, segment2));
}

kit::TurnAngle Geo_TurnAngle(MapEngine*, float ax, float ay, float bx, float by, float cx,
                             float cy) {
  return kit::Geom_TurnAngle(ax, ay, bx, by, cx, cy);
}

int32_t Geo_IntersectSegments(void*, float x1, float y1, float x2, float y2, float x3, float y3,
                              float x4, float y4, float* x, float* y) {
  return kit::Geom_IntersectSegments(x1, y1, x2, y2, x3, y3, x4, y4, x, y);
}
