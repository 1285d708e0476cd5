/*
 * Turns a line into the outlines of the band around it. The points go onto a plane in metres, GEOS
 * buffers them there, and each resulting polygon's outer ring comes back as degrees. Failures
 * along the way give an empty result.
 */
#include "tools/mapmake/line_buffer.h"

#include "tools/mapmake/geos_plane.h"

namespace mapmake {

namespace {

// Segments per quarter circle of a rounded end or bend.
constexpr int kQuarterSegments = 3;

}  // namespace

std::vector<std::vector<GeoPoint>> WidenLine(const std::vector<GeoPoint>& line,
                                             double halfWidthMetres) {
  std::vector<std::vector<GeoPoint>> rings;
  if (line.size() < 2 || !(halfWidthMetres > 0)) return rings;
  const LocalPlane plane(line.front());
  // Declared before the geometries so that it is destroyed after them: their deleters use its
  // handle.
  GeosContext geos;
  Geometry path = PlaneLine(geos.h, line, plane);
  if (!path) return rings;
  Geometry wide(GEOSBuffer_r(geos.h, path.get(), halfWidthMetres, kQuarterSegments), {geos.h});
  if (!wide || GEOSisEmpty_r(geos.h, wide.get())) return rings;
  const int parts = GEOSGetNumGeometries_r(geos.h, wide.get());
  for (int i = 0; i < parts; ++i) {
    const GEOSGeometry* polygon = GEOSGetGeometryN_r(geos.h, wide.get(), i);
    const GEOSGeometry* outer = polygon ? GEOSGetExteriorRing_r(geos.h, polygon) : nullptr;
    if (!outer) continue;
    std::vector<GeoPoint> ring = RingOf(geos.h, outer, plane);
    // A closed ring repeats its first point, so a triangle already has four.
    if (ring.size() >= 4) rings.push_back(std::move(ring));
  }
  return rings;
}

}  // namespace mapmake
