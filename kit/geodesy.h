// Geodesy and map projection: longitude and latitude on the Krassovsky
// ellipsoid to plane metres (a polyconic-like projection whose meridian arcs
// come from the map package's "GisJW" table), the map's affine step from plane
// metres to map units (its "GisJC" record), the inverse by bisection on the
// latitude, and the scale between map units and metres.
//
// Longitude and latitude at the interfaces are floats in degrees; plane
// coordinates and arcs are doubles in metres; map units are floats.
// Latitudes beyond +-90 degrees and NaN are refused: the functions that take
// them report failure and write nothing. So do the conversions whose result
// is not finite as a float (a NaN arc in a damaged table, a record whose
// scale or offsets throw the point beyond the float range).
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/geom_point.h"

struct MapEngine;

namespace kit {

struct PkgArchive;

inline constexpr char kMapPackageName[] = "ROAVEL_MAP_A_2.PKG";
inline constexpr char kArcTableEntry[] = "GisJW";
inline constexpr int kArcTableCount = 90;  // arcs of 0 .. 89 degrees
inline constexpr int kArcTableBytes = 4 * kArcTableCount;
inline constexpr int kSineTableCount = 91;  // sines of 0 .. 90 degrees
inline constexpr int kGisJcBytes = 56;

// One per map engine, allocated zero-filled by Geodesy_Create.
struct Geodesy {
  MapEngine* engine;
  double a;         // 6378245.0, semi-major axis in metres
  double b;         // 6356863.0, semi-minor axis in metres
  double degToRad;  // pi / 180 with the short pi below
  double pi;        // 3.1415926, in every computation
  double e;         // first eccentricity sqrt(a a - b b) / a
  float sines[kSineTableCount];  // sin(i degrees) in single precision; kept for callers
  float arcs[kArcTableCount];    // meridian arc from the equator to i degrees; 0 without "GisJW"
  int32_t arcsRead;              // 1 when the table was read
};

// A map's "GisJC" projection record: seven little-endian doubles in the file.
struct GisJC {
  double metresPerUnit;    // k
  double unused;
  double centralMeridian;  // lambda0, degrees
  double rotationC;        // c
  double rotationS;        // s
  double eastOffset;       // X0, metres
  double northOffset;      // Y0, metres
};
static_assert(sizeof(GisJC) == kGisJcBytes);

// Decodes one 56-byte record.
GisJC GisJC_Decode(const uint8_t* bytes);
// Whether a record can drive a conversion: every value finite, k above 0.
bool GisJC_IsValid(const GisJC& jc);

// Creates the record and reads "GisJW" from the map package in the data
// directory through the archive cell (Pkg_OpenInGroup, group -1; the cell
// keeps the record the open returns). When the entry is found the package
// name and a comma are appended to `dataDir` in place, so later paths built as
// data directory plus name name entries of the package; `dataDirSize` is the
// size of its buffer, and a directory that cannot take the suffix is left as
// it is. The table is read when the entry holds the 360 bytes; otherwise the
// arcs stay zero and come from the integral alone. Null when the record
// cannot be allocated.
Geodesy* Geodesy_Create(char* dataDir, size_t dataDirSize, PkgArchive** archive,
                        MapEngine* engine);
void Geodesy_Destroy(Geodesy* geodesy);

// The meridian arc between two latitudes in degrees by the trapezoid rule with
// n steps; 0 when n is not positive.
double Geodesy_ArcIntegral(const Geodesy* g, int32_t n, double from, double to);
// Metres from the equator to the latitude, negative south; NaN for NaN or a
// latitude beyond +-90. The table gives the whole degrees and a 20-step
// integral the rest; without the table the integral runs from the equator
// (20 steps a degree).
double Geodesy_MeridianArc(const Geodesy* g, double latitude);
// Plane easting and northing in metres of a longitude difference and a
// latitude (degrees). Returns 1, or 0 (nothing written) for a refused input.
int32_t Geodesy_Forward(const Geodesy* g, double dLongitude, double latitude, double* x,
                        double* y);

// Longitude and latitude to map units of the map with projection `jc`.
// Returns 1, or 0 with nothing written for a refused input or record or a
// result that is not finite.
int32_t Geo_LonLatToMap(PointF* out, const Geodesy* g, const GisJC& jc, float longitude,
                        float latitude);
// As Geo_LonLatToMap, except that with coordinate mode 1 (the engine's mode
// word) the two values are map units already and pass unchanged.
int32_t Geo_ToMapUnits(PointF* out, const Geodesy* g, const GisJC& jc, int32_t mode,
                       float longitude, float latitude);
// Map units to longitude (out->x) and latitude (out->y); the same
// pass-through with coordinate mode 1. Returns 1, or 0 with nothing written
// for non-finite input, a refused record or a result that is not finite.
int32_t Geo_MapToLonLat(PointF* out, const Geodesy* g, const GisJC& jc, int32_t mode, float x,
                        float y);

// units x k, with k first rounded to single precision.
float Geo_UnitsToMetres(const GisJC& jc, float units);
// metres / k in double precision, rounded to float.
float Geo_MetresToUnits(const GisJC& jc, float metres);

}  // namespace kit
