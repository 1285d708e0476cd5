#include "tools/mapmake/line_buffer.h"

#include <geos_c.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace mapmake {

namespace {

constexpr double kMetresPerDegree = 111320.0;
// Segments per quarter circle of a rounded end or bend.
constexpr int kQuarterSegments = 3;

// An equirectangular plane around the line's first point: fine for the
// few kilometres of one way.
struct LocalPlane {
  GeoPoint origin;
  double metresPerLon;

  explicit LocalPlane(GeoPoint o)
      : origin(o), metresPerLon(kMetresPerDegree * std::cos(o.lat * std::numbers::pi / 180)) {}
  void ToMetres(GeoPoint p, double* x, double* y) const {
    *x = (p.lon - origin.lon) * metresPerLon;
    *y = (p.lat - origin.lat) * kMetresPerDegree;
  }
  GeoPoint ToGeo(double x, double y) const {
    return {origin.lon + x / metresPerLon, origin.lat + y / kMetresPerDegree};
  }
};

struct GeosContext {
  GEOSContextHandle_t h = GEOS_init_r();
  ~GeosContext() { GEOS_finish_r(h); }
};

struct GeometryDeleter {
  GEOSContextHandle_t h;
  void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(h, g); }
};
using Geometry = std::unique_ptr<GEOSGeometry, GeometryDeleter>;

std::vector<GeoPoint> RingOf(GEOSContextHandle_t h, const GEOSGeometry* ring,
                             const LocalPlane& plane) {
  std::vector<GeoPoint> points;
  const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, ring);
  unsigned int n = 0;
  if (!seq || !GEOSCoordSeq_getSize_r(h, seq, &n)) return points;
  for (unsigned int i = 0; i < n; ++i) {
    double x = 0, y = 0;
    if (GEOSCoordSeq_getXY_r(h, seq, i, &x, &y)) points.push_back(plane.ToGeo(x, y));
  }
  return points;
}

}  // namespace

std::vector<std::vector<GeoPoint>> WidenLine(const std::vector<GeoPoint>& line,
                                             double halfWidthMetres) {
  std::vector<std::vector<GeoPoint>> rings;
  if (line.size() < 2 || !(halfWidthMetres > 0)) return rings;
  const LocalPlane plane(line.front());
  GeosContext geos;
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos.h, static_cast<unsigned>(line.size()), 2);
  if (!seq) return rings;
  for (size_t i = 0; i < line.size(); ++i) {
    double x, y;
    plane.ToMetres(line[i], &x, &y);
    GEOSCoordSeq_setXY_r(geos.h, seq, static_cast<unsigned>(i), x, y);
  }
  Geometry path(GEOSGeom_createLineString_r(geos.h, seq), {geos.h});  // takes seq
  if (!path) return rings;
  Geometry wide(GEOSBuffer_r(geos.h, path.get(), halfWidthMetres, kQuarterSegments), {geos.h});
  if (!wide || GEOSisEmpty_r(geos.h, wide.get())) return rings;
  const int parts = GEOSGetNumGeometries_r(geos.h, wide.get());
  for (int i = 0; i < parts; ++i) {
    const GEOSGeometry* polygon = GEOSGetGeometryN_r(geos.h, wide.get(), i);
    const GEOSGeometry* outer = polygon ? GEOSGetExteriorRing_r(geos.h, polygon) : nullptr;
    if (!outer) continue;
    std::vector<GeoPoint> ring = RingOf(geos.h, outer, plane);
    if (ring.size() >= 4) rings.push_back(std::move(ring));
  }
  return rings;
}

}  // namespace mapmake
