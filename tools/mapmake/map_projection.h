// The plane of a map package: one "GisJC" record shared by every map of the
// package (region maps, their neighbours and the overview map must line up,
// since the system draws one map's surroundings from another without
// converting), chosen for the area of the data.
//
// The plane is north up (rotation c = 0, s = 1): map x grows east and map y
// north, in units of `metresPerUnit` metres, measured from plane offsets that
// put the data's south-west corner a margin inside the positive quadrant.
// Positions go through the system's projection (the Krassovsky ellipsoid
// with the package's own meridian-arc table), forward in double precision.
#pragma once

#include <memory>

#include "tools/lib/geodesy_writer.h"
#include "tools/lib/map_model.h"

namespace kit {
struct Geodesy;
}

namespace mapmake {

struct GeoPoint {
  double lon;
  double lat;
};

// Longitude and latitude box; empty until a point is added.
struct GeoBox {
  double minLon = 1e300, minLat = 1e300, maxLon = -1e300, maxLat = -1e300;
  bool empty() const { return minLon > maxLon; }
  void Add(GeoPoint p);
  void Add(const GeoBox& b);
};

// A point in map units, not yet rounded.
struct PlanePoint {
  double x;
  double y;
};

class MapProjection {
 public:
  // A plane for `area`: central meridian through its middle, its south-west
  // corner `margin` units inside the positive quadrant.
  static MapProjection ForArea(const GeoBox& area, double metresPerUnit, double margin);
  // A plane whose point `at` lies at map units `where`, central meridian
  // through `at`.
  static MapProjection Anchored(GeoPoint at, PlanePoint where, double metresPerUnit);
  explicit MapProjection(const tools::GisJcRecord& record);
  ~MapProjection();
  MapProjection(MapProjection&&) noexcept;
  MapProjection& operator=(MapProjection&&) noexcept;

  const tools::GisJcRecord& record() const { return record_; }
  // Longitude and latitude to map units.
  PlanePoint Forward(GeoPoint p) const;
  // Map units back to longitude and latitude through the system's inverse.
  GeoPoint Inverse(float x, float y) const;
  // The longitude and latitude box of a box in map units (its edges sampled).
  tools::MapBox DegreesOf(const tools::MapBox& box) const;

 private:
  tools::GisJcRecord record_;
  std::unique_ptr<kit::Geodesy, void (*)(kit::Geodesy*)> geodesy_;
};

}  // namespace mapmake
