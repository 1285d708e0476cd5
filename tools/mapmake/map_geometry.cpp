/*
 * Brings projected points into the form the map stores: rounding, splitting of long steps,
 * thinning and cutting, with box helpers beside them. The functions share no state, and each works
 * on the points it is given. Rounding comes first, since the others take whole-unit points.
 * Thinning can join distant points into a long step again, so SplitLongSteps belongs after it.
 */
#include "tools/mapmake/map_geometry.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mapmake {

namespace {

using tools::MapBox;
using tools::MapPoint;

// The negated comparison also catches NaN, which fails every comparison and so throws too.
float Whole(double v) {
  double r = std::round(v);
  if (!(std::fabs(r) <= kMaxCoordinate))
    throw std::out_of_range("a position too far from the map's origin");
  return static_cast<float>(r);
}

// Clamping t measures to the nearer end when p lies beyond the segment. A segment of no length
// gives the distance to a, which lets Simplify split a closed ring whose ends coincide.
double SegmentDistance(MapPoint p, MapPoint a, MapPoint b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

MapPoint WholePoint(const PlanePoint& p) { return {Whole(p.x), Whole(p.y)}; }

std::vector<MapPoint> WholePoints(const std::vector<PlanePoint>& points) {
  std::vector<MapPoint> out;
  out.reserve(points.size());
  for (const PlanePoint& p : points) {
    MapPoint w = WholePoint(p);
    // Compared after rounding: 3.2 and 3.4 both become 3 and leave one point.
    if (out.empty() || out.back().x != w.x || out.back().y != w.y) out.push_back(w);
  }
  return out;
}

int64_t SplitLongSteps(std::vector<MapPoint>* points) {
  if (points->size() < 2) return 0;
  std::vector<MapPoint> out{points->front()};
  int64_t inserted = 0;
  for (size_t i = 1; i < points->size(); ++i) {
    MapPoint a = out.back(), b = (*points)[i];
    // For a span of 70,000 units, 70,000 / 32,766 rounds up to 3 pieces. From 0 the inserted
    // points are 23,333 and 46,667, so the longest step is 23,334.
    double span = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    // One unit to spare for the rounding of the inserted points.
    auto pieces = static_cast<int64_t>(std::ceil(span / (kMaxStep - 1)));
    for (int64_t k = 1; k < pieces; ++k) {
      double t = static_cast<double>(k) / pieces;
      out.push_back({Whole(a.x + (b.x - a.x) * t), Whole(a.y + (b.y - a.y) * t)});
      ++inserted;
    }
    out.push_back(b);
  }
  *points = std::move(out);
  return inserted;
}

std::vector<MapPoint> Simplify(const std::vector<MapPoint>& points, double tolerance) {
  if (points.size() < 3) return points;
  std::vector<bool> keep(points.size(), false);
  keep.front() = keep.back() = true;
  std::vector<std::pair<size_t, size_t>> spans{{0, points.size() - 1}};
  while (!spans.empty()) {
    auto [first, last] = spans.back();
    spans.pop_back();
    // A span without inner points stays at -1 and is not split, which ends the loop for tolerances
    // from zero up.
    double worst = -1;
    size_t at = first;
    for (size_t i = first + 1; i < last; ++i) {
      double d = SegmentDistance(points[i], points[first], points[last]);
      if (d > worst) worst = d, at = i;
    }
    if (worst > tolerance) {
      keep[at] = true;
      spans.push_back({first, at});
      spans.push_back({at, last});
    }
  }
  std::vector<MapPoint> out;
  for (size_t i = 0; i < points.size(); ++i)
    if (keep[i]) out.push_back(points[i]);
  return out;
}

std::vector<MapPoint> SimplifyTo(const std::vector<MapPoint>& points, size_t limit) {
  std::vector<MapPoint> out = points;
  // Tolerances run 0.5, 1, 2 and so on, each applied to the original points so that errors do not
  // add up. Both ends always stay, so the limit must be at least 2 for longer lists.
  for (double tolerance = 0.5; out.size() > limit; tolerance *= 2) out = Simplify(points, tolerance);
  return out;
}

std::vector<std::vector<MapPoint>> CutPolyline(const std::vector<MapPoint>& points, size_t limit) {
  std::vector<std::vector<MapPoint>> pieces;
  if (limit < 2) throw std::invalid_argument("pieces need two points");
  // Advancing by limit - 1 repeats the joint: 10 points with limit 4 give the indices 0-3, 3-6 and
  // 6-9.
  for (size_t start = 0; start + 1 < points.size(); start += limit - 1) {
    size_t end = std::min(points.size(), start + limit);
    pieces.emplace_back(points.begin() + static_cast<std::ptrdiff_t>(start),
                        points.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return pieces;
}

MapBox BoxOf(const std::vector<MapPoint>& points) {
  // An empty list throws std::out_of_range here.
  MapBox b{points.at(0).x, points[0].y, points[0].x, points[0].y};
  for (const MapPoint& p : points) b = Union(b, {p.x, p.y, p.x, p.y});
  return b;
}

MapBox Union(const MapBox& a, const MapBox& b) {
  return {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
          std::max(a.maxY, b.maxY)};
}

std::vector<MapPoint> RectangleRing(const MapBox& b) {
  return {{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}, {b.minX, b.minY}};
}

}  // namespace mapmake
