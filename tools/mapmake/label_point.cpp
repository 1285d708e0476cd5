#include "tools/mapmake/label_point.h"

#include <algorithm>
#include <utility>

namespace mapmake {

namespace {

// Parallels tried, as fractions of the ring's height: the middle first, so
// that a convex area gets a point near its centre.
constexpr double kParallels[] = {0.5, 0.35, 0.65, 0.2, 0.8};

struct Stretch {
  double west = 0, east = 0;
  double Width() const { return east - west; }
};

// The widest stretch inside the ring along latitude `lat` (even-odd rule;
// an edge counts when lat lies in its half-open latitude range).
Stretch WidestAlong(const std::vector<GeoPoint>& ring, double lat) {
  std::vector<double> crossings;
  for (size_t i = 0, n = ring.size(); i < n; ++i) {
    GeoPoint a = ring[i];
    GeoPoint b = ring[(i + 1) % n];
    if ((a.lat <= lat) == (b.lat <= lat)) continue;
    if (b.lat < a.lat) std::swap(a, b);  // an edge crosses alike either way round
    crossings.push_back(a.lon + (lat - a.lat) / (b.lat - a.lat) * (b.lon - a.lon));
  }
  std::sort(crossings.begin(), crossings.end());
  Stretch best;
  for (size_t i = 0; i + 1 < crossings.size(); i += 2)
    if (crossings[i + 1] - crossings[i] > best.Width()) best = {crossings[i], crossings[i + 1]};
  return best;
}

}  // namespace

GeoPoint LabelPoint(const std::vector<GeoPoint>& ring) {
  GeoBox box;
  for (const GeoPoint& p : ring) box.Add(p);
  if (box.empty()) return {0, 0};
  GeoPoint best{(box.minLon + box.maxLon) / 2, (box.minLat + box.maxLat) / 2};
  double bestWidth = 0;
  for (double f : kParallels) {
    const double lat = box.minLat + f * (box.maxLat - box.minLat);
    const Stretch s = WidestAlong(ring, lat);
    if (s.Width() > bestWidth) {
      bestWidth = s.Width();
      best = {(s.west + s.east) / 2, lat};
    }
  }
  return best;
}

double RingArea2(const std::vector<GeoPoint>& ring) {
  double sum = 0;
  for (size_t i = 0, n = ring.size(); i < n; ++i) {
    const GeoPoint& a = ring[i];
    const GeoPoint& b = ring[(i + 1) % n];
    sum += a.lon * b.lat - b.lon * a.lat;
  }
  return sum;
}

}  // namespace mapmake
