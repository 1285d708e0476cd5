/*
 * Converts points to metres around an origin and back, so that GEOS can work in metres instead of
 * degrees. PlaneLine carries points onto the plane as a line string and RingOf reads a geometry's
 * coordinates back. Both must be given the same LocalPlane, since the origin and the longitude
 * scale live there.
 */
#include "tools/mapmake/geos_plane.h"

#include <cmath>
#include <numbers>

namespace mapmake {

namespace {
constexpr double kPlaneMetresPerDegree = 111320.0;
}  // namespace

// A degree of longitude shrinks with the cosine of latitude: at 60 degrees it counts 55,660 m
// against 111,320 m for latitude. The origin's factor serves all points.
LocalPlane::LocalPlane(GeoPoint o)
    : origin(o), metresPerLon(kPlaneMetresPerDegree * std::cos(o.lat * std::numbers::pi / 180)) {}

void LocalPlane::ToMetres(GeoPoint p, double* x, double* y) const {
  *x = (p.lon - origin.lon) * metresPerLon;
  *y = (p.lat - origin.lat) * kPlaneMetresPerDegree;
}

GeoPoint LocalPlane::ToGeo(double x, double y) const {
  return {origin.lon + x / metresPerLon, origin.lat + y / kPlaneMetresPerDegree};
}

Geometry PlaneLine(GEOSContextHandle_t h, const std::vector<GeoPoint>& points,
                   const LocalPlane& plane) {
  if (points.size() < 2) return Geometry(nullptr, {h});
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(points.size()), 2);
  if (!seq) return Geometry(nullptr, {h});
  for (size_t i = 0; i < points.size(); ++i) {
    double x, y;
    plane.ToMetres(points[i], &x, &y);
    GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), x, y);
  }
  return Geometry(GEOSGeom_createLineString_r(h, seq), {h});  // takes seq
}

std::vector<GeoPoint> RingOf(GEOSContextHandle_t h, const GEOSGeometry* ring,
                             const LocalPlane& plane) {
  std::vector<GeoPoint> points;
  const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, ring);
  unsigned int n = 0;
  // A sequence that cannot be read gives an empty list, not an error.
  if (!seq || !GEOSCoordSeq_getSize_r(h, seq, &n)) return points;
  for (unsigned int i = 0; i < n; ++i) {
    double x = 0, y = 0;
    if (GEOSCoordSeq_getXY_r(h, seq, i, &x, &y)) points.push_back(plane.ToGeo(x, y));
  }
  return points;
}

}  // namespace mapmake
