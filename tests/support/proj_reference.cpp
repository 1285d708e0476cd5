/*
 * Projects longitude and latitude onto the polyconic plane and back through PROJ, and turns,
 * shifts and scales that plane into map units. The context and projection made at construction
 * serve the calls until destruction.
 */
#include "tests/support/proj_reference.h"

#include <cstdio>

namespace test {

Polyconic::Polyconic(double centralMeridian) : ctx_(proj_context_create()) {
  char def[96];
  std::snprintf(def, sizeof def, "+proj=poly +ellps=krass +lon_0=%.10g", centralMeridian);
  pj_ = proj_create(ctx_, def);
}

Polyconic::~Polyconic() {
  proj_destroy(pj_);
  proj_context_destroy(ctx_);
}

PJ_XY Polyconic::Forward(double lon, double lat) const {
  return proj_trans(pj_, PJ_FWD, proj_coord(proj_torad(lon), proj_torad(lat), 0, 0)).xy;
}

PJ_LP Polyconic::Inverse(double east, double north) const {
  PJ_LP lp = proj_trans(pj_, PJ_INV, proj_coord(east, north, 0, 0)).lp;
  return {proj_todeg(lp.lam), proj_todeg(lp.phi)};
}

PJ_XY Polyconic::ToMap(const kit::GisJC& jc, double lon, double lat) const {
  const PJ_XY p = Forward(lon, lat);
  // With rotationC 1, rotationS 0 and 2 metres per unit, a point 200 m north of the offsets gives
  // (100, 0), one 200 m east (0, -100).
  const double dx = p.x - jc.eastOffset, dy = p.y - jc.northOffset;
  return {(jc.rotationC * dy + jc.rotationS * dx) / jc.metresPerUnit,
          (jc.rotationS * dy - jc.rotationC * dx) / jc.metresPerUnit};
}

PJ_LP Polyconic::FromMap(const kit::GisJC& jc, double x, double y) const {
  // Undoes ToMap only while the squares of rotationC and rotationS add up to 1.
  const double k = jc.metresPerUnit;
  const double east = (x * jc.rotationS - y * jc.rotationC) * k + jc.eastOffset;
  const double north = (x * jc.rotationC + y * jc.rotationS) * k + jc.northOffset;
  return Inverse(east, north);
}

}  // namespace test
