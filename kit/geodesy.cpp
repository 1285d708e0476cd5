/*
 * Converts longitude and latitude to a map's units and back through plane metres. Geodesy_Create
 * fills one record with ellipsoid constants and, when the package yields it, the arc table; the
 * conversions then only read that record. Going out, Geodesy_Forward projects the point with the
 * meridian arc and FactorsAt, and Geo_LonLatToMap shifts, turns and scales it by the GisJC record.
 * Coming back, Geo_MapToLonLat undoes the affine step and searches for the latitude whose
 * projection agrees with the point.
 */
#include "kit/geodesy.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "kit/le_bytes.h"
#include "kit/pkg.h"

namespace kit {
namespace {

constexpr double kSemiMajor = 6378245.0;
constexpr double kSemiMinor = 6356863.0;
constexpr double kPi = 3.1415926;
constexpr float kSineStep = std::bit_cast<float>(0x3C8EFA2Eu);  // 0.017453279
constexpr int32_t kArcSteps = 20;
constexpr double kBisectionWidth = 1e-6;  // radians

// The axes must be set before e, which is derived from them and comes to about 0.0818.
void FillConstants(Geodesy* g) {
  g->a = kSemiMajor;
  g->b = kSemiMinor;
  g->pi = kPi;
  g->degToRad = kPi / 180;
  g->e = std::sqrt(g->a * g->a - g->b * g->b) / g->a;
  for (int i = 0; i < kSineTableCount; ++i)
    g->sines[i] = std::sin(static_cast<float>(i) * kSineStep);
}

// Reads the arc table of the current entry when it holds all 360 bytes.
void ReadArcTable(Geodesy* g, PkgArchive* archive) {
  // Read into a local buffer first, so a short read leaves the arcs zero and arcsRead 0, and
  // MeridianArc integrates from the equator.
  uint8_t bytes[kArcTableBytes];
  if (Pkg_Read(archive, nullptr, -1, bytes, kArcTableBytes) != kArcTableBytes) return;
  for (int i = 0; i < kArcTableCount; ++i) g->arcs[i] = LoadLeF32(bytes + 4 * i);
  g->arcsRead = 1;
}

// Appends "<package>," to the data directory when it fits in its buffer.
void ExtendDataDir(char* dataDir, size_t dataDirSize) {
  // The suffix takes 19 characters and a zero. When less room is left, snprintf has already
  // written a cut-off piece, so the zero is put back at the old end.
  size_t used = std::strlen(dataDir);
  int n = std::snprintf(dataDir + used, dataDirSize - used, "%s,", kMapPackageName);
  if (n < 0 || static_cast<size_t>(n) >= dataDirSize - used) dataDir[used] = '\0';
}

// The directory must hold its zero within dataDirSize, since the code below takes its length.
// Nothing is inserted between directory and package name, so the directory must bring its own
// separator.
void LoadArcs(Geodesy* g, char* dataDir, size_t dataDirSize, PkgArchive** archive) {
  if (!dataDir || !archive || std::memchr(dataDir, '\0', dataDirSize) == nullptr) return;
  char path[kPkgPathMax];
  int n = std::snprintf(path, sizeof path, "%s%s,%s", dataDir, kMapPackageName, kArcTableEntry);
  if (n < 0 || n >= static_cast<int>(sizeof path)) return;
  *archive = Pkg_OpenInGroup(*archive, -1, path, "rb");
  // The suffix is added only past this point; a failed open or an entry not found leaves the
  // directory text unchanged.
  if (!*archive || (*archive)->current < 0) return;
  ExtendDataDir(dataDir, dataDirSize);
  ReadArcTable(g, *archive);
}

// Written as a negated comparison so that NaN, for which every comparison is false, is refused
// too.
bool RefusedLatitude(double latitude) { return !(std::fabs(latitude) <= 90.0); }

// The two factors of the projection at latitude p (radians): L, the sine of
// the latitude whose tangent is (a / b) tan p, and W = sqrt(1 - e^2 sin^2 p).
struct Factors {
  double L;
  double W;
};

Factors FactorsAt(const Geodesy* g, double p) {
  double sinP = std::sin(p);
  Factors f;
  f.W = std::sqrt(1.0 - g->e * g->e * sinP * sinP);
  // At 90 degrees the short pi puts p just below the true quarter turn, so cos p stays above zero
  // and the division holds. On the equator L is 0, and callers that divide by it must keep off
  // that latitude.
  f.L = std::sin(std::atan(1.0 / std::cos(p) / g->b * g->a * sinP));
  return f;
}

// The point when both values are finite as floats (a finite double beyond
// the float range is not).
bool StoreFinite(PointF* out, double x, double y) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (!std::isfinite(fx) || !std::isfinite(fy)) return false;
  *out = {fx, fy};
  return true;
}

}  // namespace

GisJC GisJC_Decode(const uint8_t* bytes) {
  GisJC jc;
  double* fields[] = {&jc.metresPerUnit, &jc.unused,     &jc.centralMeridian, &jc.rotationC,
                      &jc.rotationS,     &jc.eastOffset, &jc.northOffset};
  // The pointer list fixes the file order: value i starts at byte 8 * i, so northOffset takes
  // bytes 48 to 55. Nothing is checked here; that is left to GisJC_IsValid.
  for (int i = 0; i < 7; ++i) *fields[i] = LoadLeF64(bytes + 8 * i);
  return jc;
}

// The scale must be above zero because the way out divides by it. The unused value is not tested,
// so whatever it holds does not refuse a record.
bool GisJC_IsValid(const GisJC& jc) {
  return std::isfinite(jc.metresPerUnit) && jc.metresPerUnit > 0 &&
         std::isfinite(jc.centralMeridian) && std::isfinite(jc.rotationC) &&
         std::isfinite(jc.rotationS) && std::isfinite(jc.eastOffset) &&
         std::isfinite(jc.northOffset);
}

Geodesy* Geodesy_Create(char* dataDir, size_t dataDirSize, PkgArchive** archive,
                        MapEngine* engine) {
  // The braces zero the arcs and arcsRead, which is what a failed table load relies on. Such a
  // failure is not reported to the caller.
  auto* g = new (std::nothrow) Geodesy{};
  if (!g) return nullptr;
  g->engine = engine;
  FillConstants(g);
  LoadArcs(g, dataDir, dataDirSize, archive);
  return g;
}

void Geodesy_Destroy(Geodesy* geodesy) { delete geodesy; }

double Geodesy_ArcIntegral(const Geodesy* g, int32_t n, double from, double to) {
  if (n <= 0) return 0.0;
  double phi1 = from * g->degToRad;
  double phi2 = to * g->degToRad;
  double h = (phi2 - phi1) / n;
  double e2 = g->e * g->e;
  // The integrand is (1 - e^2 sin^2 x)^(-3/2); multiplied by a (1 - e^2) it is the meridian's
  // radius of curvature. From 0 to 1 degree the arc comes to about 110.6 km.
  auto f = [e2](double x) {
    double s = std::sin(x);
    double q = 1.0 - e2 * s * s;
    return 1.0 / (q * std::sqrt(q));
  };
  double inner = 0.0;
  for (int32_t i = 1; i < n; ++i) inner += f(phi1 + i * h);
  return h / 2 * g->a * (1.0 - e2) * (f(phi1) + 2 * inner + f(phi2));
}

double Geodesy_MeridianArc(const Geodesy* g, double latitude) {
  if (RefusedLatitude(latitude)) return std::nan("");
  double phi = std::fabs(latitude);
  // 90 degrees itself starts from the last whole degree of the table.
  int i = static_cast<int>(phi);
  if (i >= kArcTableCount) i = kArcTableCount - 1;
  // For 30.5 degrees the table gives arcs[30] and 20 steps cover the last half degree; without the
  // table, 20 * 31 = 620 steps run from 0. The sign is put back at the end, so -30.5 gives the
  // negated arc.
  double arc = g->arcsRead
                   ? g->arcs[i] + std::fabs(Geodesy_ArcIntegral(g, kArcSteps, i, phi))
                   : std::fabs(Geodesy_ArcIntegral(g, kArcSteps * (i + 1), 0, phi));
  return latitude < 0 ? -arc : arc;
}

int32_t Geodesy_Forward(const Geodesy* g, double dLongitude, double latitude, double* x,
                        double* y) {
  if (!std::isfinite(dLongitude) || RefusedLatitude(latitude)) return 0;
  double arc = Geodesy_MeridianArc(g, latitude);
  // Brings a difference across the 180th meridian to the short way round: 200 becomes -160.
  if (dLongitude < -180) dLongitude += 360;
  if (dLongitude > 180) dLongitude -= 360;
  double lambda = dLongitude * g->degToRad;
  double p = latitude * g->degToRad;
  // L is 0 on the equator and the general formulas below divide by it.
  if (p == 0) {
    *x = g->b * lambda;
    *y = 0;
    return 1;
  }
  Factors f = FactorsAt(g, p);
  // aCos / (L W) is the radius of the circle that stands for the parallel, and L * lambda the
  // angle along it. South of the equator L and so the radius are negative, which keeps x on the
  // side of lambda and bends the parallel southward.
  double aCos = g->a * std::cos(p);
  *x = aCos * std::sin(f.L * lambda) / (f.L * f.W);
  *y = arc + aCos * (1 - std::cos(f.L * lambda)) / (f.L * f.W);
  return 1;
}

int32_t Geo_LonLatToMap(PointF* out, const Geodesy* g, const GisJC& jc, float longitude,
                        float latitude) {
  if (!GisJC_IsValid(jc)) return 0;
  double x, y;
  if (!Geodesy_Forward(g, longitude - jc.centralMeridian, latitude, &x, &y)) return 0;
  double dx = x - jc.eastOffset;
  double dy = y - jc.northOffset;
  // With c = 1 and s = 0, 300 m north and 100 m east at k = 10 give the map point (30, -10).
  return StoreFinite(out, (jc.rotationC * dy + jc.rotationS * dx) / jc.metresPerUnit,
                     (jc.rotationS * dy - jc.rotationC * dx) / jc.metresPerUnit);
}

int32_t Geo_ToMapUnits(PointF* out, const Geodesy* g, const GisJC& jc, int32_t mode,
                       float longitude, float latitude) {
  // Mode 1 returns before the record or the values are looked at, so neither needs to be valid.
  if (mode == 1) {
    *out = {longitude, latitude};
    return 1;
  }
  return Geo_LonLatToMap(out, g, jc, longitude, latitude);
}

int32_t Geo_MapToLonLat(PointF* out, const Geodesy* g, const GisJC& jc, int32_t mode, float x,
                        float y) {
  if (mode == 1) {
    *out = {x, y};
    return 1;
  }
  if (!GisJC_IsValid(jc) || !std::isfinite(x) || !std::isfinite(y)) return 0;
  const double k = jc.metresPerUnit, c = jc.rotationC, s = jc.rotationS;
  const double mx = x, my = y;
  // The transposed rotation undoes the forward one only when c * c + s * s is 1, so the record
  // must keep to that.
  const double east = (mx * s - my * c) * k + jc.eastOffset;
  const double north = (mx * c + my * s) * k + jc.northOffset;
  if (!std::isfinite(east) || !std::isfinite(north)) return 0;
  const double halfPi = g->pi / 2;
  // With these uneven bounds the midpoints run 0.5, then -44.25 or 45.25 degrees, and none lands
  // on the equator, where L is 0. The width halves on each pass whatever is chosen, so after 22
  // halvings it is below 1e-6 and the loop ends.
  double lo = -89 * g->degToRad;
  double hi = 90 * g->degToRad;
  for (;;) {
    double width = hi - lo;
    double mid = (hi + lo) / 2;
    Factors f = FactorsAt(g, mid);
    double rho = g->a * std::cos(mid) / (f.L * f.W);
    // At the right latitude sine and cosine belong to one angle, L * lambda, so the angle taken
    // from both and the one from the sine alone agree. Their mismatch tells which way to move.
    double sine = east / rho;
    double arc = Geodesy_MeridianArc(g, mid / g->degToRad);
    double cosine = 1 - (north - arc) / rho;
    double fromBoth = cosine == 0 ? (sine < 0 ? -halfPi : halfPi) : std::atan(sine / cosine);
    double fromSine = sine >= 1 ? halfPi : sine <= -1 ? -halfPi : std::asin(sine);
    if (width < kBisectionWidth) {
      // A NaN arc leaves the bisection nothing to choose by.
      if (!std::isfinite(sine) || !std::isfinite(cosine)) return 0;
      // asin covers only a quarter turn to each side; a negative cosine means the angle lies
      // beyond, so 0.5 becomes pi - 0.5 and -0.5 becomes -pi + 0.5.
      if (cosine < 0) fromSine = fromSine > 0 ? g->pi - fromSine : -g->pi - fromSine;
      return StoreFinite(out, fromSine / f.L / g->degToRad + jc.centralMeridian,
                         mid / g->degToRad);
    }
    // A sine outside -1..1 means the point lies farther east or west than the trial circle
    // reaches, so the search moves toward the equator, where circles are larger. Otherwise, in the
    // north, a larger angle from both means the point is north of mid; in the south the negative
    // radius reverses the test.
    bool goUp;
    if (sine < -1 || sine > 1)
      goUp = mid < 0;
    else if (sine == 0)
      // On the central meridian both angles are 0 and cannot choose: the
      // point lies north of mid while its northing exceeds mid's arc.
      goUp = north > arc;
    else if (mid >= 0)
      goUp = std::fabs(fromBoth) >= std::fabs(fromSine);
    else
      goUp = std::fabs(fromBoth) < std::fabs(fromSine);
    (goUp ? lo : hi) = mid;
  }
}

float Geo_UnitsToMetres(const GisJC& jc, float units) {
  return units * static_cast<float>(jc.metresPerUnit);
}

// The scale is not checked here, so the record should have passed GisJC_IsValid first.
float Geo_MetresToUnits(const GisJC& jc, float metres) {
  return static_cast<float>(metres / jc.metresPerUnit);
}

}  // namespace kit
