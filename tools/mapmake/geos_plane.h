// GEOS work on a local plane: longitude and latitude mapped to metres on an
// equirectangular plane around an origin (fine for the few tens of
// kilometres of a city's ways and coast), a GEOS context and owned
// geometries, and rings taken back to longitude and latitude.
#pragma once

#include <geos_c.h>

#include <memory>
#include <vector>

#include "tools/mapmake/map_projection.h"

namespace mapmake {

struct LocalPlane {
  GeoPoint origin;
  double metresPerLon;

  explicit LocalPlane(GeoPoint o);
  void ToMetres(GeoPoint p, double* x, double* y) const;
  GeoPoint ToGeo(double x, double y) const;
};

struct GeosContext {
  GEOSContextHandle_t h = GEOS_init_r();
  GeosContext() = default;
  ~GeosContext() { GEOS_finish_r(h); }
  GeosContext(const GeosContext&) = delete;
  GeosContext& operator=(const GeosContext&) = delete;
};

struct GeometryDeleter {
  GEOSContextHandle_t h;
  void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(h, g); }
};
using Geometry = std::unique_ptr<GEOSGeometry, GeometryDeleter>;

// A line string of the points on the plane; null for fewer than two.
Geometry PlaneLine(GEOSContextHandle_t h, const std::vector<GeoPoint>& points,
                   const LocalPlane& plane);
// The points of a ring (or any simple geometry) taken back from the plane.
std::vector<GeoPoint> RingOf(GEOSContextHandle_t h, const GEOSGeometry* ring,
                             const LocalPlane& plane);

}  // namespace mapmake
