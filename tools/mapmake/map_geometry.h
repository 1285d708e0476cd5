// Geometry of features on their way into the layer tables: whole map units,
// no repeated points, steps that fit 16 bits, and polylines short enough for
// the system's 5,119-point decoding buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/lib/map_model.h"
#include "tools/mapmake/map_projection.h"

namespace mapmake {

// Longest step between two points of a polyline, per axis (i16 steps).
inline constexpr int64_t kMaxStep = 32767;
// Most points a stored polyline keeps, well inside the decoding buffer.
inline constexpr size_t kMaxPolylinePoints = 5000;
// Largest magnitude of a map coordinate: whole numbers stay exact in floats.
inline constexpr double kMaxCoordinate = 16777215.0;

// Whole map units (rounded to nearest), consecutive repeats dropped. Throws
// std::out_of_range for a coordinate beyond kMaxCoordinate.
std::vector<tools::MapPoint> WholePoints(const std::vector<PlanePoint>& points);
// One point in whole map units, as WholePoints rounds it.
tools::MapPoint WholePoint(const PlanePoint& point);

// Inserts whole points on every segment longer than kMaxStep on an axis, so
// that every step fits; returns the number of points inserted.
int64_t SplitLongSteps(std::vector<tools::MapPoint>* points);

// Douglas-Peucker: the points that lie farther than `tolerance` from the
// simplified line; the first and the last point always stay.
std::vector<tools::MapPoint> Simplify(const std::vector<tools::MapPoint>& points,
                                      double tolerance);
// Simplified with a growing tolerance until at most `limit` points remain.
std::vector<tools::MapPoint> SimplifyTo(const std::vector<tools::MapPoint>& points, size_t limit);

// A polyline cut into pieces of at most `limit` points that share their
// joints.
std::vector<std::vector<tools::MapPoint>> CutPolyline(const std::vector<tools::MapPoint>& points,
                                                      size_t limit);

tools::MapBox BoxOf(const std::vector<tools::MapPoint>& points);
tools::MapBox Union(const tools::MapBox& a, const tools::MapBox& b);
// A closed rectangle ring.
std::vector<tools::MapPoint> RectangleRing(const tools::MapBox& box);

}  // namespace mapmake
