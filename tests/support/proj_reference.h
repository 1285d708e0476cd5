// PROJ as the independent reference of the projection: the polyconic on the
// Krassovsky ellipsoid about one central meridian, and a map's "GisJC" affine
// step between that plane and map units, in double precision.
#pragma once

#include <proj.h>

#include "kit/geodesy.h"

namespace test {

class Polyconic {
 public:
  explicit Polyconic(double centralMeridian);
  ~Polyconic();
  Polyconic(const Polyconic&) = delete;
  Polyconic& operator=(const Polyconic&) = delete;
  bool ok() const { return pj_ != nullptr; }
  // Easting and northing in metres of a longitude and latitude in degrees.
  PJ_XY Forward(double lon, double lat) const;
  // Longitude and latitude in degrees of an easting and northing.
  PJ_LP Inverse(double east, double north) const;
  // Map units under `jc` of a longitude and latitude, and back.
  PJ_XY ToMap(const kit::GisJC& jc, double lon, double lat) const;
  PJ_LP FromMap(const kit::GisJC& jc, double x, double y) const;

 private:
  PJ_CONTEXT* ctx_;
  PJ* pj_;
};

}  // namespace test
