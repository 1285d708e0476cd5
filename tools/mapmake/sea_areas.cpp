#include "tools/mapmake/sea_areas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "tools/mapmake/geos_plane.h"

namespace mapmake {

namespace {

// Plane points closer than this (metres) are on the same line.
constexpr double kOnLine = 1e-6;
// Pieces smaller than this (square metres) are slivers of the cutting.
constexpr double kSmallestPiece = 1.0;
// Holes split away per piece before a piece is kept as it is.
constexpr int kMostSplits = 64;
// Edges of a face tried against every coastline segment when none of its
// edges is a coastline segment as it stands.
constexpr int kNearestTries = 8;
// An open end of the coastline this near the bounds' edge, as a share of
// their shorter side, is where the coast leaves the data: cut extracts end
// their coast within a segment or a way of their edge. An end farther in
// is a gap in the coast and is not closed.
constexpr double kLeavingReach = 0.1;

struct PlanePt {
  double x, y;
};

using SegmentKey = std::array<double, 4>;

struct Segment {
  PlanePt a, b;
};

// The coastline's segments on the plane, by their ends as given.
struct Coast {
  std::map<SegmentKey, int> direction;  // +1 for a segment a -> b of a way
  std::vector<Segment> segments;
};

struct Box {
  double minX, minY, maxX, maxY;
  bool OnEdge(PlanePt a, PlanePt b) const {
    auto same = [](double u, double v, double w) {
      return std::fabs(u - w) < kOnLine && std::fabs(v - w) < kOnLine;
    };
    return same(a.x, b.x, minX) || same(a.x, b.x, maxX) || same(a.y, b.y, minY) ||
           same(a.y, b.y, maxY);
  }
};

std::vector<PlanePt> PointsOf(GEOSContextHandle_t h, const GEOSGeometry* ring) {
  std::vector<PlanePt> points;
  const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, ring);
  unsigned int n = 0;
  if (!seq || !GEOSCoordSeq_getSize_r(h, seq, &n)) return points;
  for (unsigned int i = 0; i < n; ++i) {
    PlanePt p{};
    if (GEOSCoordSeq_getXY_r(h, seq, i, &p.x, &p.y)) points.push_back(p);
  }
  return points;
}

double SignedArea2(const std::vector<PlanePt>& ring) {
  double a = 0;
  for (size_t i = 0; i + 1 < ring.size(); ++i)
    a += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
  return a;
}

double DistanceToSegment(PlanePt p, const Segment& s, double* along) {
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  *along = t;
  return std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
}

// Votes of the edges of one ring walked with the face on their left: +1
// for each edge the coastline runs along the same way (the face is land),
// -1 for each it runs along the other way (sea).
int RingVotes(const std::vector<PlanePt>& ring, const Coast& coast, const Box& box,
              std::vector<Segment>* unmatched) {
  int votes = 0;
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    const PlanePt a = ring[i], b = ring[i + 1];
    if (box.OnEdge(a, b)) continue;
    if (auto it = coast.direction.find({a.x, a.y, b.x, b.y}); it != coast.direction.end()) {
      votes += it->second;
    } else if (auto back = coast.direction.find({b.x, b.y, a.x, a.y}); back != coast.direction.end()) {
      votes -= back->second;
    } else {
      unmatched->push_back({a, b});  // a piece of a segment cut by the bounds
    }
  }
  return votes;
}

// Whether the face is sea: by the coastline segments along its outer ring,
// else by the segments the first few of its other outer edges lie on. The
// rings of its holes (islands, breakwaters) vote only when the outer ring
// tells nothing and `holesDecide` (the coast closes against known bounds):
// a hole alone never turns a face of unknown side into sea.
bool IsSea(GEOSContextHandle_t h, const GEOSGeometry* face, const Coast& coast, const Box& box,
           bool holesDecide) {
  std::vector<Segment> unmatched, holeEdges;
  auto votesOf = [&](const GEOSGeometry* ring, bool shell, std::vector<Segment>* loose) {
    if (!ring) return 0;
    std::vector<PlanePt> points = PointsOf(h, ring);
    // The shell anticlockwise and the holes clockwise keep the face on the left.
    if ((SignedArea2(points) > 0) != shell) std::reverse(points.begin(), points.end());
    return RingVotes(points, coast, box, loose);
  };
  int votes = votesOf(GEOSGetExteriorRing_r(h, face), true, &unmatched);
  if (votes != 0) return votes < 0;
  int tries = 0;
  for (const Segment& e : unmatched) {
    if (++tries > kNearestTries) break;
    const PlanePt middle{(e.a.x + e.b.x) / 2, (e.a.y + e.b.y) / 2};
    for (const Segment& s : coast.segments) {
      double along;
      if (DistanceToSegment(middle, s, &along) > kOnLine) continue;
      const double dot = (e.b.x - e.a.x) * (s.b.x - s.a.x) + (e.b.y - e.a.y) * (s.b.y - s.a.y);
      votes += dot > 0 ? 1 : -1;
      break;
    }
  }
  if (votes != 0 || !holesDecide) return votes < 0;
  const int holes = GEOSGetNumInteriorRings_r(h, face);
  for (int r = 0; r < holes; ++r) votes += votesOf(GEOSGetInteriorRingN_r(h, face, r), false, &holeEdges);
  return votes < 0;
}

// The ends of the coastline's chains: the first and last points of its
// ways that no other way begins or ends at (a way closed on itself has
// none).
std::vector<PlanePt> OpenEnds(const std::vector<std::vector<PlanePt>>& ways) {
  std::map<std::pair<double, double>, int> ends;
  for (const std::vector<PlanePt>& w : ways) {
    ++ends[{w.front().x, w.front().y}];
    ++ends[{w.back().x, w.back().y}];
  }
  std::vector<PlanePt> open;
  for (const auto& [at, count] : ends)
    if (count == 1) open.push_back({at.first, at.second});
  return open;
}

// The point of the box's edge nearest to a point inside it, and how far.
PlanePt NearestEdgePoint(const Box& box, PlanePt p, double* distance) {
  const double toWest = p.x - box.minX, toEast = box.maxX - p.x;
  const double toSouth = p.y - box.minY, toNorth = box.maxY - p.y;
  *distance = std::min({toWest, toEast, toSouth, toNorth});
  if (*distance == toWest) return {box.minX, p.y};
  if (*distance == toEast) return {box.maxX, p.y};
  if (*distance == toSouth) return {p.x, box.minY};
  return {p.x, box.maxY};
}

bool Inside(const Box& box, PlanePt p) {
  return p.x > box.minX + kOnLine && p.x < box.maxX - kOnLine && p.y > box.minY + kOnLine &&
         p.y < box.maxY - kOnLine;
}

Geometry Rectangle(GEOSContextHandle_t h, double minX, double minY, double maxX, double maxY) {
  return Geometry(GEOSGeom_createRectangle_r(h, minX, minY, maxX, maxY), {h});
}

// Calls `f` with each polygon of a geometry (a polygon, a multipolygon or a
// collection with other parts).
template <typename F>
void ForEachPolygon(GEOSContextHandle_t h, const GEOSGeometry* g, F f) {
  if (!g) return;
  const int n = GEOSGetNumGeometries_r(h, g);
  for (int i = 0; i < n; ++i) {
    const GEOSGeometry* part = GEOSGetGeometryN_r(h, g, i);
    if (part && GEOSGeomTypeId_r(h, part) == GEOS_POLYGON && !GEOSisEmpty_r(h, part)) f(part);
  }
}

struct Bounds {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

Bounds BoundsOf(GEOSContextHandle_t h, const GEOSGeometry* g) {
  Bounds b;
  GEOSGeom_getXMin_r(h, g, &b.minX);
  GEOSGeom_getYMin_r(h, g, &b.minY);
  GEOSGeom_getXMax_r(h, g, &b.maxX);
  GEOSGeom_getYMax_r(h, g, &b.maxY);
  return b;
}

class SeaPieces {
 public:
  SeaPieces(GEOSContextHandle_t h, const LocalPlane& plane) : h_(h), plane_(plane) {}

  // A piece without holes as it is; one with holes halved through the
  // middle of its first hole, again and again.
  void AddSimple(const GEOSGeometry* polygon, int splits) {
    if (GEOSGetNumInteriorRings_r(h_, polygon) == 0 || splits >= kMostSplits) {
      Keep(polygon);
      return;
    }
    const Bounds hole = BoundsOf(h_, GEOSGetInteriorRingN_r(h_, polygon, 0));
    const Bounds all = BoundsOf(h_, polygon);
    const double middle = (hole.minX + hole.maxX) / 2;
    Geometry halves[] = {Rectangle(h_, all.minX, all.minY, middle, all.maxY),
                         Rectangle(h_, middle, all.minY, all.maxX, all.maxY)};
    for (const Geometry& half : halves) {
      if (!half) continue;
      Geometry part(GEOSIntersection_r(h_, polygon, half.get()), {h_});
      ForEachPolygon(h_, part.get(), [&](const GEOSGeometry* p) { AddSimple(p, splits + 1); });
    }
  }

  std::vector<std::vector<GeoPoint>> Take() { return std::move(rings_); }

 private:
  void Keep(const GEOSGeometry* polygon) {
    double area = 0;
    if (!GEOSArea_r(h_, polygon, &area) || area < kSmallestPiece) return;
    std::vector<GeoPoint> ring = RingOf(h_, GEOSGetExteriorRing_r(h_, polygon), plane_);
    if (ring.size() < 4) return;
    double twice = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
      twice += ring[i].lon * ring[i + 1].lat - ring[i + 1].lon * ring[i].lat;
    if (twice < 0) std::reverse(ring.begin(), ring.end());
    rings_.push_back(std::move(ring));
  }

  GEOSContextHandle_t h_;
  const LocalPlane& plane_;
  std::vector<std::vector<GeoPoint>> rings_;
};

}  // namespace

std::vector<std::vector<GeoPoint>> BuildSea(const std::vector<std::vector<GeoPoint>>& coastlines,
                                            const GeoBox& bounds, double pieceMetres,
                                            SeaStats* stats, bool boundsKnown,
                                            const std::vector<GeoPoint>& leaving) {
  SeaStats own;
  SeaStats& s = stats ? *stats : own;
  if (bounds.empty() || coastlines.empty() || !(pieceMetres > 0)) return {};
  const LocalPlane plane({(bounds.minLon + bounds.maxLon) / 2, (bounds.minLat + bounds.maxLat) / 2});
  GeosContext geos;
  GEOSContextHandle_t h = geos.h;

  Box box{};
  plane.ToMetres({bounds.minLon, bounds.minLat}, &box.minX, &box.minY);
  plane.ToMetres({bounds.maxLon, bounds.maxLat}, &box.maxX, &box.maxY);
  if (!(box.maxX > box.minX && box.maxY > box.minY)) return {};
  Geometry area = Rectangle(h, box.minX, box.minY, box.maxX, box.maxY);

  // The coastline on the plane: its lines, and its segments by direction.
  Coast coast;
  std::vector<GEOSGeometry*> lines;
  std::vector<std::vector<PlanePt>> ways;
  for (const std::vector<GeoPoint>& way : coastlines) {
    Geometry line = PlaneLine(h, way, plane);
    if (!line) continue;
    ++s.coastlineWays;
    std::vector<PlanePt> points = PointsOf(h, line.get());
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      const PlanePt a = points[i], b = points[i + 1];
      coast.direction[{a.x, a.y, b.x, b.y}] += 1;
      coast.segments.push_back({a, b});
    }
    ways.push_back(std::move(points));
    lines.push_back(line.release());
  }
  if (lines.empty()) return {};

  // Where the coast leaves the data, it is closed against the bounds: a
  // straight line from its open end to the nearest point of their edge.
  // That line is no coastline: it tells no side.
  std::vector<PlanePt> leavingAt;
  for (const GeoPoint& g : leaving) {
    PlanePt p{};
    plane.ToMetres(g, &p.x, &p.y);
    leavingAt.push_back(p);
  }
  const double reach = kLeavingReach * std::min(box.maxX - box.minX, box.maxY - box.minY);
  for (const PlanePt end : OpenEnds(ways)) {
    if (!Inside(box, end)) continue;
    double distance = 0;
    const PlanePt edge = NearestEdgePoint(box, end, &distance);
    const bool leaves = distance <= reach || std::any_of(leavingAt.begin(), leavingAt.end(), [&](PlanePt p) {
                          return std::hypot(p.x - end.x, p.y - end.y) < kOnLine;
                        });
    if (!leaves) continue;
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, 2, 2);
    if (!seq) continue;
    GEOSCoordSeq_setXY_r(h, seq, 0, end.x, end.y);
    GEOSCoordSeq_setXY_r(h, seq, 1, edge.x, edge.y);
    GEOSGeometry* closing = GEOSGeom_createLineString_r(h, seq);  // takes seq
    if (!closing) continue;
    lines.push_back(closing);
    ++s.closedEnds;
  }
  Geometry all(GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(),
                                           static_cast<unsigned>(lines.size())),
               {h});
  if (!all) return {};

  // The coastline within the bounds, noded with the bounds' edge, into faces.
  Geometry inside(GEOSIntersection_r(h, all.get(), area.get()), {h});
  Geometry edge(GEOSBoundary_r(h, area.get()), {h});
  if (!inside || !edge) return {};
  GEOSGeometry* both[] = {inside.release(), edge.release()};
  Geometry linework(GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, both, 2), {h});
  Geometry noded(linework ? GEOSUnaryUnion_r(h, linework.get()) : nullptr, {h});
  if (!noded) return {};
  GEOSGeometry *cuts = nullptr, *dangles = nullptr, *invalid = nullptr;
  Geometry faces(GEOSPolygonize_full_r(h, noded.get(), &cuts, &dangles, &invalid), {h});
  Geometry cutsOwned(cuts, {h}), danglesOwned(dangles, {h}), invalidOwned(invalid, {h});
  const int openEnds = dangles ? GEOSGetNumGeometries_r(h, dangles) : 0;
  s.openEnds += openEnds;
  if (!faces) return {};
  // A coast that ends inside bounds taken from the data's own box cannot be
  // closed: which side is sea is not known, and no sea is better than a
  // sea over the land.
  if (openEnds > 0 && !boundsKnown) {
    s.unclosed = true;
    return {};
  }
  const bool holesDecide = openEnds == 0 && boundsKnown;

  // Sea faces cut into squares on a grid from the bounds' corner, then
  // split until they have no holes.
  SeaPieces pieces(h, plane);
  ForEachPolygon(h, faces.get(), [&](const GEOSGeometry* face) {
    if (!IsSea(h, face, coast, box, holesDecide)) return;
    const Bounds b = BoundsOf(h, face);
    const auto first = [&](double v, double origin) {
      return static_cast<int64_t>(std::floor((v - origin) / pieceMetres));
    };
    for (int64_t row = first(b.minY, box.minY); row <= first(b.maxY, box.minY); ++row) {
      for (int64_t column = first(b.minX, box.minX); column <= first(b.maxX, box.minX); ++column) {
        const double x = box.minX + static_cast<double>(column) * pieceMetres;
        const double y = box.minY + static_cast<double>(row) * pieceMetres;
        Geometry cell = Rectangle(h, x, y, std::min(x + pieceMetres, box.maxX),
                                  std::min(y + pieceMetres, box.maxY));
        if (!cell) continue;
        Geometry piece(GEOSIntersection_r(h, face, cell.get()), {h});
        ForEachPolygon(h, piece.get(), [&](const GEOSGeometry* p) { pieces.AddSimple(p, 0); });
      }
    }
  });
  std::vector<std::vector<GeoPoint>> rings = pieces.Take();
  s.areas += static_cast<int64_t>(rings.size());
  return rings;
}

}  // namespace mapmake
