// The datum step of the GPS link: a WGS-84 fix converted to the map datum
// through the host's datum function (Set_wgtochina_Func_Address) when the
// configuration's "CoorPW" is 1. The function takes the position in units of
// 1/1024 arc-second (degrees x 3,686,400), the height in whole metres and
// the fix's UTC time (the system's when the fix is not valid, 2010-10 for a
// receiver that has not learnt the date yet), and answers 0 when it
// converted. The first call of a run is made in mode 0 (its set-up); the
// rest in mode 1 once that succeeded.
//
// Threads: the worker (the poll) and the window thread (services that
// convert a position); the first-call flag is an atomic word.
#pragma once

#include <cstdint>

struct NavCoreContext;

inline constexpr double kDatumUnitsPerDegree = 3686400.0;
// Dates before this year are a receiver's default, not a fix's.
inline constexpr int32_t kDatumFirstYear = 2006;
inline constexpr int32_t kDatumDefaultYear = 2010;
inline constexpr int32_t kDatumDefaultMonth = 10;

// Converts one position; every output is written (unchanged values when no
// conversion applies or the host's function refuses). outAlt may be null.
void GpsLink_ConvertDatum(NavCoreContext* context, float lon, float lat, float alt, float* outLon,
                          float* outLat, float* outAlt);
