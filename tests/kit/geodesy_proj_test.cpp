// The projection against PROJ's polyconic on the Krassovsky ellipsoid, and
// forward-then-inverse round trips over the country's extent.
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/geodesy.h"
#include "tests/kit/geodesy_support.h"
#include "tests/support/proj_reference.h"

namespace {

using geotest::KrassovskyGeodesy;
using kit::GisJC;
using kit::PointF;
using test::Polyconic;

struct Deviation {
  double east = 0, north = 0;
  void Add(double de, double dn) {
    east = std::max(east, std::fabs(de));
    north = std::max(north, std::fabs(dn));
  }
};

// Where the projection departs from the standard polyconic by design: it
// bends the parallels with L = sin(atan((a / b) tan phi)) where the standard
// one has sin phi. The offsets that this alone makes, in metres.
PJ_XY ByDesign(double dl, double lat) {
  const double a = 6378245.0, b = 6356863.0, e2 = (a * a - b * b) / (a * a);
  const double rad = std::acos(-1.0) / 180, p = lat * rad, lambda = dl * rad;
  const double r = a * std::cos(p) / std::sqrt(1 - e2 * std::sin(p) * std::sin(p));
  const double L = std::sin(std::atan(a / b * std::tan(p))), S = std::sin(p);
  return {r * (std::sin(L * lambda) / L - std::sin(S * lambda) / S),
          r * ((1 - std::cos(L * lambda)) / L - (1 - std::cos(S * lambda)) / S)};
}

struct Comparison {
  Deviation raw;       // from PROJ
  Deviation residual;  // from PROJ plus the offsets by design
};

// Over latitudes 18..54 within `span` degrees of the central meridian.
Comparison CompareWithProj(const kit::Geodesy* g, double centralMeridian, double span) {
  Polyconic poly(centralMeridian);
  EXPECT_TRUE(poly.ok());
  Comparison c;
  for (double lat = 18; lat <= 54; lat += 0.75) {
    for (double dl = -span; dl <= span; dl += span / 8) {
      double x, y;
      EXPECT_EQ(kit::Geodesy_Forward(g, dl, lat, &x, &y), 1);
      PJ_XY ref = poly.Forward(centralMeridian + dl, lat);
      PJ_XY design = ByDesign(dl, lat);
      c.raw.Add(x - ref.x, y - ref.y);
      c.residual.Add(x - ref.x - design.x, y - ref.y - design.y);
    }
  }
  return c;
}

TEST(ProjectionAgainstProj, DepartsOnlyByItsOwnParallelFactor) {
  KrassovskyGeodesy k;
  Comparison near = CompareWithProj(k.get(), 105, 3);
  Comparison wide = CompareWithProj(k.get(), 105, 10);
  std::printf("deviation from +proj=poly +ellps=krass, latitudes 18..54: within 3 degrees "
              "east %.3f m north %.3f m; within 10 degrees east %.3f m north %.3f m; "
              "beyond the parallel factor %.3f m\n",
              near.raw.east, near.raw.north, wide.raw.east, wide.raw.north,
              std::max(wide.residual.east, wide.residual.north));
  EXPECT_LT(near.raw.east, 1.0);
  EXPECT_LT(near.raw.north, 12.0);
  // Left over: the float arc table and the 20-step integral.
  EXPECT_LT(wide.residual.east, 1.0);
  EXPECT_LT(wide.residual.north, 1.0);
}

TEST(ProjectionAgainstProj, MapUnitsAreTheAffineStepOfThePlane) {
  KrassovskyGeodesy k;
  const GisJC jc{0.1, 0, 117, 0.6, 0.8, 150000.0, 2500000.0};
  Polyconic poly(jc.centralMeridian);
  ASSERT_TRUE(poly.ok());
  double worst = 0;
  for (double lat = 20; lat <= 50; lat += 2.5) {
    for (double lon = 115; lon <= 119; lon += 0.5) {
      PointF p{};
      ASSERT_EQ(kit::Geo_LonLatToMap(&p, k.get(), jc, static_cast<float>(lon),
                                     static_cast<float>(lat)),
                1);
      const PJ_XY ref = poly.ToMap(jc, static_cast<float>(lon), static_cast<float>(lat));
      worst = std::max({worst, std::fabs(p.x - ref.x), std::fabs(p.y - ref.y)});
    }
  }
  std::printf("map units against PROJ and the affine step, within 2 degrees: %.2f units "
              "(%.3f m)\n",
              worst, worst * jc.metresPerUnit);
  EXPECT_LT(worst * jc.metresPerUnit, 5.0);
}

// Forward then inverse returns the point within 1e-6 radians over
// longitudes 73..135 and latitudes 18..54, for maps whose central meridian
// lies within `span` degrees of the point.
double WorstRoundTrip(const kit::Geodesy* g, double span, double step) {
  const double rad = std::acos(-1.0) / 180;
  double worst = 0;
  for (double lon = 73; lon <= 135; lon += step) {
    double central = std::clamp(std::round(lon / (2 * span + 1e-9)) * 2 * span, 73.0, 135.0);
    if (span >= 31) central = 104;
    GisJC jc{0.1, 0, central, 0.6, 0.8, 150000.0, 2500000.0};
    for (double lat = 18; lat <= 54; lat += step * 0.6) {
      const float lonF = static_cast<float>(lon + 0.0137), latF = static_cast<float>(lat + 0.0071);
      PointF map{}, back{};
      EXPECT_EQ(kit::Geo_LonLatToMap(&map, g, jc, lonF, latF), 1);
      EXPECT_EQ(kit::Geo_MapToLonLat(&back, g, jc, 0, map.x, map.y), 1);
      worst = std::max({worst, std::fabs(back.x - lonF) * rad, std::fabs(back.y - latF) * rad});
    }
  }
  return worst;
}

TEST(ProjectionRoundTrip, ReturnsWithinTheBisectionTolerance) {
  KrassovskyGeodesy k;
  double zones = WorstRoundTrip(k.get(), 3, 0.625);
  double country = WorstRoundTrip(k.get(), 31, 0.625);
  std::printf("round trip, longitudes 73..135, latitudes 18..54: worst %.3g rad with central "
              "meridians within 3 degrees, %.3g rad with one central meridian at 104\n",
              zones, country);
  EXPECT_LT(zones, 1e-6);
  EXPECT_LT(country, 1e-6);
}

TEST(ProjectionRoundTrip, WithoutTheArcTableStillInverts) {
  test::DeviceRoot root;
  geotest::Created c("\\nowhere\\", 128);
  ASSERT_NE(c.geodesy, nullptr);
  EXPECT_LT(WorstRoundTrip(c.geodesy, 3, 2.5), 1e-6);
}

}  // namespace
