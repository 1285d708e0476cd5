/*
 * Converts between longitude and latitude and map units in two stages: the geodesy gives plane
 * metres relative to a central meridian, then the record's offsets, rotation and scale turn them
 * into units. ForArea and Anchored first build a projection with zero offsets, measure plane
 * positions with its geodesy, and then replace the record with the final offsets. The geodesy does
 * not depend on the record, so it stays valid through that change. Inverse hands the same record
 * to the kit, and DegreesOf builds on Inverse.
 */
#include "tools/mapmake/map_projection.h"

#include <algorithm>
#include <stdexcept>

#include "kit/geodesy.h"

namespace mapmake {

namespace {

constexpr int kEdgeSamples = 32;

// The system's projection with the arc table the package carries.
kit::Geodesy* NewGeodesy() {
  kit::Geodesy* g = kit::Geodesy_Create(nullptr, 0, nullptr, nullptr);
  if (!g) throw std::bad_alloc();
  tools::GisJwTable arcs = tools::KrassovskyArcs();
  std::copy(arcs.begin(), arcs.end(), g->arcs);
  g->arcsRead = 1;
  return g;
}

// The kit takes longitude relative to the central meridian. The result is in metres, before any
// offset or scale.
PlanePoint PlaneMetres(const kit::Geodesy* g, double centralMeridian, GeoPoint p) {
  PlanePoint m{};
  if (!kit::Geodesy_Forward(g, p.lon - centralMeridian, p.lat, &m.x, &m.y))
    throw std::invalid_argument("a position outside the earth");
  return m;
}

// With rotation c = 0 and s = 1, Forward reduces to dx and dy divided by metresPerUnit.
tools::GisJcRecord NorthUp(double metresPerUnit, double centralMeridian, PlanePoint offset) {
  if (!(metresPerUnit > 0)) throw std::invalid_argument("metres per map unit must be positive");
  return {metresPerUnit, 0.0, centralMeridian, 0.0, 1.0, offset.x, offset.y};
}

// Calls fn(lon, lat) for points along the four edges of a box.
template <class Fn>
void ForEdgePoints(double minX, double minY, double maxX, double maxY, Fn fn) {
  // The inclusive bound makes t reach both 0 and 1, so the corners are sampled too.
  for (int i = 0; i <= kEdgeSamples; ++i) {
    double t = static_cast<double>(i) / kEdgeSamples;
    double x = minX + (maxX - minX) * t, y = minY + (maxY - minY) * t;
    fn(x, minY);
    fn(x, maxY);
    fn(minX, y);
    fn(maxX, y);
  }
}

}  // namespace

void GeoBox::Add(GeoPoint p) {
  minLon = std::min(minLon, p.lon);
  maxLon = std::max(maxLon, p.lon);
  minLat = std::min(minLat, p.lat);
  maxLat = std::max(maxLat, p.lat);
}

void GeoBox::Add(const GeoBox& b) {
  // An empty box holds 1e300 and -1e300 as its limits; adding those as points would stretch this
  // box to them.
  if (b.empty()) return;
  Add(GeoPoint{b.minLon, b.minLat});
  Add(GeoPoint{b.maxLon, b.maxLat});
}

MapProjection::MapProjection(const tools::GisJcRecord& record)
    : record_(record), geodesy_(NewGeodesy(), kit::Geodesy_Destroy) {}

MapProjection::~MapProjection() = default;
MapProjection::MapProjection(MapProjection&&) noexcept = default;
MapProjection& MapProjection::operator=(MapProjection&&) noexcept = default;

MapProjection MapProjection::ForArea(const GeoBox& area, double metresPerUnit, double margin) {
  if (area.empty()) throw std::invalid_argument("no area to project");
  double meridian = (area.minLon + area.maxLon) / 2;
  MapProjection p(NorthUp(metresPerUnit, meridian, {0, 0}));
  PlanePoint low{1e300, 1e300};
  // Straight edges in degrees become curves on the plane, so the lowest x or y may lie between
  // corners. The two minimums may come from different points.
  ForEdgePoints(area.minLon, area.minLat, area.maxLon, area.maxLat, [&](double lon, double lat) {
    PlanePoint m = PlaneMetres(p.geodesy_.get(), meridian, {lon, lat});
    low = {std::min(low.x, m.x), std::min(low.y, m.y)};
  });
  // The margin is in units but offsets are in metres. With margin 100 and 2 metres per unit, the
  // offset lies 200 m below the minimum, which Forward then maps to 100.
  p.record_ = NorthUp(metresPerUnit, meridian,
                      {low.x - margin * metresPerUnit, low.y - margin * metresPerUnit});
  return p;
}

MapProjection MapProjection::Anchored(GeoPoint at, PlanePoint where, double metresPerUnit) {
  MapProjection p(NorthUp(metresPerUnit, at.lon, {0, 0}));
  PlanePoint m = PlaneMetres(p.geodesy_.get(), at.lon, at);
  // Chosen so that Forward(at) gives `where`: subtracting this offset from m leaves where times
  // metresPerUnit.
  p.record_ = NorthUp(metresPerUnit, at.lon,
                      {m.x - where.x * metresPerUnit, m.y - where.y * metresPerUnit});
  return p;
}

PlanePoint MapProjection::Forward(GeoPoint p) const {
  const tools::GisJcRecord& r = record_;
  PlanePoint m = PlaneMetres(geodesy_.get(), r.centralMeridian, p);
  double dx = m.x - r.eastOffset, dy = m.y - r.northOffset;
  return {(r.rotationC * dy + r.rotationS * dx) / r.metresPerUnit,
          (r.rotationS * dy - r.rotationC * dx) / r.metresPerUnit};
}

GeoPoint MapProjection::Inverse(float x, float y) const {
  const tools::GisJcRecord& r = record_;
  // The fields are filled by position, so their order must match the kit's struct.
  kit::GisJC jc{r.metresPerUnit, r.unused,     r.centralMeridian, r.rotationC,
                r.rotationS,     r.eastOffset, r.northOffset};
  kit::PointF out{};
  if (!kit::Geo_MapToLonLat(&out, geodesy_.get(), jc, 0, x, y))
    throw std::invalid_argument("a map point without a position");
  return {out.x, out.y};
}

tools::MapBox MapProjection::DegreesOf(const tools::MapBox& box) const {
  GeoBox degrees;
  // Edges are sampled for the same reason as in ForArea: straight lines in map units curve in
  // degrees.
  ForEdgePoints(box.minX, box.minY, box.maxX, box.maxY, [&](double x, double y) {
    degrees.Add(Inverse(static_cast<float>(x), static_cast<float>(y)));
  });
  return {static_cast<float>(degrees.minLon), static_cast<float>(degrees.minLat),
          static_cast<float>(degrees.maxLon), static_cast<float>(degrees.maxLat)};
}

}  // namespace mapmake
