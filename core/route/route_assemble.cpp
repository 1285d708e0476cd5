#include "core/route/route_assemble.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/map/layer_cursor.h"
#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/route/route_cost.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "core/route/route_result.h"
#include "core/route/route_work.h"
#include "kit/geom_polyline.h"

namespace {

constexpr float kSecondsPerKmhMetre = 1.0f / 3.6f;
constexpr float kHoursPerKilo = 0.001f;
constexpr int16_t kUnknownClass = 200;
constexpr int32_t kNameBytes = 32;

struct PathNode {
  int32_t node;
  int32_t arc;  // the arc of the node through which it was reached
};

// The path from the first traced node to the target, in travel order.
int32_t Trace(const RouteWorkArea* work, int32_t slots, int32_t first, int32_t target, int32_t arc,
              int32_t rangeFirst, int32_t rangeEnd, PathNode* path) {
  int32_t n = 0;
  path[n++] = {target, arc};
  int32_t node = target, a = arc;
  while (n < kTracedNodes) {
    const int32_t e = WorkEntry(node, a);
    if (e < 0) break;
    const int32_t p = work->predecessor[e];
    const int32_t q = work->arc[e];
    if (p < 0 || p >= slots) break;
    path[n++] = {p, q};
    if (p == first || (rangeFirst != rangeEnd && p >= rangeFirst && p < rangeEnd)) break;
    node = p;
    a = q;
  }
  std::reverse(path, path + n);
  return n;
}

class Assembly {
 public:
  Assembly(RouteResultBuffer* buffer, MapContext* map, const RouteRegion& region,
           const RouteCallbacks& callbacks)
      : b_(buffer), r_(buffer->result), map_(map), region_(region), callbacks_(callbacks),
        services_(RouteServices_Get()) {
    kit::ObjId_SetInvalid(&lastRoad_);
    allowance_ = Route_StepAllowance(map, buffer->allowanceSeconds);
  }

  bool Full() const { return r_.stepCount >= kPieceSteps || r_.pointCount >= kResultPoints; }

  void Step(int32_t from, int32_t to, int32_t v) {
    const RouteNode& a = region_.nodes[from];
    const RouteNode& b = region_.nodes[to];
    RouteStep& s = r_.steps[r_.stepCount];
    std::memset(&s, 0, sizeof s);
    const bool valid = v >= 0 && v < kNodeArcs;
    const uint16_t units = valid && b.length[v] != kNoArc ? b.length[v] : 0;
    const kit::ObjId road = valid ? RouteNode_Road(b, v) : b.road[0];
    float speed = valid ? b.speed[v] : 0;
    if (!(speed > 0)) speed = Route_ClassFactorOfId(map_, road);
    s.firstPoint = r_.pointCount;
    s.length = static_cast<float>(units) * 10.0f;
    s.speed = valid ? b.speed[v] : 0;
    s.time = static_cast<float>(units) / speed * 10.0f + allowance_;
    r_.length += s.length;
    r_.time += s.time;
    s.nodeIndex = from;
    // The road ids of the pair the step leaves by, then the other one.
    const int32_t leave = RouteNode_ArcTo(a, to);
    const int32_t pair = leave >= 0 ? leave >> 1 : (valid ? v >> 1 : 0);
    s.roadId1 = a.road[pair];
    s.roadId2 = a.road[1 - pair];
    if (!kit::ObjId_IsValid(&s.roadId1)) s.roadId1 = road;
    LookUp(road, a);
    for (const kit::ObjId id : b.road)
      if (id != lastRoad_ && callbacks_.road) callbacks_.road(id);
    if (found_) {
      std::memcpy(s.roadName, name_, kNameBytes - 1);
      s.roadClass = static_cast<int16_t>(class_);
      Route_AddRoadPoints(&r_, b_->polyline, a.x, a.y, b.x, b.y, s.length,
                          valid ? Route_ArcWay(v) : 0);
    } else {
      s.roadClass = r_.stepCount == 0 ? kUnknownClass : r_.steps[r_.stepCount - 1].roadClass;
      AddPoint(a.x, a.y);
    }
    lastArcPair_ = valid ? v >> 1 : 0;
    ++r_.stepCount;
  }

  void Arrival(int32_t target) {
    const RouteNode& t = region_.nodes[target];
    const RouteStep* last = r_.stepCount ? &r_.steps[r_.stepCount - 1] : nullptr;
    if (r_.stepCount < kResultSteps) {
      RouteStep& s = r_.steps[r_.stepCount];
      std::memset(&s, 0, sizeof s);
      s.speed = last ? last->speed : 0;
      s.roadClass = last ? last->roadClass : kUnknownClass;
      s.nodeIndex = target;
      s.roadId1 = t.road[lastArcPair_];
      s.roadId2 = t.road[1 - lastArcPair_];
      s.firstPoint = std::min(r_.pointCount, kResultPoints - 1);
      if (r_.pointCount < kResultPoints) ++r_.pointCount;
      r_.points[s.firstPoint] = {t.x, t.y};
      ++r_.stepCount;
      if (r_.stepCount < kResultSteps) {
        RouteStep& after = r_.steps[r_.stepCount];
        after.roadClass = s.roadClass;
        after.roadName[0] = 0;
      }
    }
    if (callbacks_.name) callbacks_.name(kArrivalName, t.x, t.y, 0, 0);
  }

  void Totals() { Route_FinishTotals(&r_, map_); }

 private:
  void LookUp(kit::ObjId road, const RouteNode& at) {
    if (road == lastRoad_) return;
    lastRoad_ = road;
    found_ = false;
    name_[0] = 0;
    class_ = kUnknownClass;
    if (!services_->findRoad) return;
    found_ = services_->findRoad(map_, road, at.x, at.y, name_, sizeof name_, &class_,
                                 b_->polyline) != 0;
    if (found_ && callbacks_.name) callbacks_.name(name_, at.x, at.y, 0, 0);
  }

  void AddPoint(float x, float y) {
    if (r_.pointCount < kResultPoints) r_.points[r_.pointCount++] = {x, y};
  }

  RouteResultBuffer* b_;
  RouteResult& r_;
  MapContext* map_;
  const RouteRegion& region_;
  const RouteCallbacks& callbacks_;
  const RouteServices* services_;
  float allowance_ = 0;
  kit::ObjId lastRoad_;
  bool found_ = false;
  char name_[kNameBytes] = {};
  int32_t class_ = kUnknownClass;
  int32_t lastArcPair_ = 0;
};

}  // namespace

float Route_StepAllowance(const MapContext* map, int32_t seconds) {
  return Geo_MetresToUnits(map, static_cast<float>(seconds) * kSecondsPerKmhMetre);
}

namespace {

// Segments of the polyline whose distance to (x, y) is within kRoadTie of
// the nearest one, with their feet; none for fewer than two points. Each
// is a place where the road passes the point (a ring, a hairpin pass it
// twice); of segments next to one another only the nearest count (within
// kSameFoot): the one beside it a unit farther along is the same pass, and
// a foot there overshoots the point, so that the route's line would run on
// past the node and come back.
constexpr float kRoadTie = 1.0f;  // map units
constexpr float kSameFoot = 0.05f;  // map units: feet this much nearer are the nearest
constexpr int32_t kMostTies = 8;
constexpr float kSpanWeight = 0.001f;
constexpr double kBoxMargin = 1.0;  // map units, far above the feet's rounding

bool IsClosed(const FeaturePolyline* line) {
  const int32_t n = line->count;
  return n >= 4 && line->points[0].x == line->points[n - 1].x &&
         line->points[0].y == line->points[n - 1].y;
}

int32_t NearSegments(const FeaturePolyline* line, float x, float y, kit::PointF* feet, int32_t* segments) {
  kit::PointF foot{};
  int32_t seg = 0;
  const float best = kit::Geom_ProjectOnPolyline(line->points, line->count, x, y, &foot, &seg);
  if (best == kit::kNoDistance) return 0;
  int32_t n = 0;
  float distances[kMostTies];
  // A segment's distance is at least its box's; a segment whose box lies
  // clearly beyond the tie is passed over without its foot.
  const double reach = static_cast<double>(best) + kRoadTie + kBoxMargin;
  for (int32_t i = 0; i + 1 < line->count && n < kMostTies; ++i) {
    const kit::PointF& a = line->points[i];
    const kit::PointF& b = line->points[i + 1];
    const double dx = std::max({0.0, static_cast<double>(std::min(a.x, b.x)) - x, x - static_cast<double>(std::max(a.x, b.x))});
    const double dy = std::max({0.0, static_cast<double>(std::min(a.y, b.y)) - y, y - static_cast<double>(std::max(a.y, b.y))});
    if (dx * dx + dy * dy > reach * reach) continue;
    kit::PointF f{};
    int32_t unused = 0;
    const float d = kit::Geom_ProjectOnPolyline(line->points + i, 2, x, y, &f, &unused);
    if (d != kit::kNoDistance && d <= best + kRoadTie) {
      feet[n] = f;
      distances[n] = d;
      segments[n++] = i;
    }
  }
  if (n == 0) {
    feet[0] = foot;
    segments[n++] = seg;
    return n;
  }
  const int32_t last = line->count - 2;  // the last segment
  const bool closed = IsClosed(line);
  auto beside = [&](int32_t s, int32_t t) {
    return std::abs(s - t) == 1 || (closed && ((s == 0 && t == last) || (s == last && t == 0)));
  };
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    bool nearer = false;
    for (int32_t j = 0; j < n && !nearer; ++j)
      nearer = beside(segments[i], segments[j]) && distances[j] + kSameFoot < distances[i];
    if (nearer) continue;
    feet[kept] = feet[i];
    distances[kept] = distances[i];
    segments[kept++] = segments[i];
  }
  return kept;
}

// A stretch of the polyline from a foot on segment `from` to a foot on
// segment `to`: the vertices between them, walked one way.
struct Stretch {
  int32_t from, to;
  int32_t way;       // +1 in the order of the points, -1 against it
  int32_t vertices;  // vertices walked between the two feet
};

// The k-th vertex of a stretch. On a closed line the last point is the
// first one again, so the walk goes on past it.
int32_t StretchVertex(const FeaturePolyline* line, bool closed, const Stretch& s, int32_t k) {
  const int32_t v = s.way > 0 ? s.from + 1 + k : s.from - k;
  if (!closed) return v;
  const int32_t m = line->count - 1;
  return ((v % m) + m) % m;
}

// Whether foot b lies ahead of foot a on their common segment.
bool AheadOnSegment(const FeaturePolyline* line, int32_t seg, kit::PointF fa, kit::PointF fb) {
  const kit::PointF& p = line->points[seg];
  return kit::Geom_Distance(p.x, p.y, fb.x, fb.y) >= kit::Geom_Distance(p.x, p.y, fa.x, fa.y);
}

// The stretches from a foot on segment a to a foot on segment b: on an open
// line the one the points give; on a closed line (a ring drawn as one line)
// both ways round, since either may be the one driven.
int32_t Stretches(const FeaturePolyline* line, bool closed, kit::PointF fa, int32_t a, kit::PointF fb,
                  int32_t b, Stretch* out) {
  if (!closed) {
    out[0] = {a, b, a <= b ? 1 : -1, std::abs(b - a)};
    return 1;
  }
  const int32_t m = line->count - 1;
  const bool ahead = AheadOnSegment(line, a, fa, fb);
  int32_t forward = ((b - a) % m + m) % m;
  int32_t backward = ((a - b) % m + m) % m;
  if (a == b) {
    forward = ahead ? 0 : m;
    backward = ahead ? m : 0;
  }
  out[0] = {a, b, 1, forward};
  out[1] = {a, b, -1, backward};
  return 2;
}

float StretchLength(const FeaturePolyline* line, bool closed, kit::PointF fa, kit::PointF fb,
                    const Stretch& s) {
  kit::PointF at = fa;
  float length = 0;
  for (int32_t k = 0; k < s.vertices; ++k) {
    const kit::PointF& p = line->points[StretchVertex(line, closed, s, k)];
    length += kit::Geom_Distance(at.x, at.y, p.x, p.y);
    at = p;
  }
  return length + kit::Geom_Distance(at.x, at.y, fb.x, fb.y);
}

}  // namespace

void Route_AddRoadPoints(RouteResult* result, const FeaturePolyline* line, float ax, float ay,
                         float bx, float by, float arcLength, int32_t way) {
  auto add = [result](float x, float y) {
    if (result->pointCount < kResultPoints) result->points[result->pointCount++] = {x, y};
  };
  kit::PointF feetA[kMostTies], feetB[kMostTies];
  int32_t segsA[kMostTies], segsB[kMostTies];
  const int32_t na = line ? NearSegments(line, ax, ay, feetA, segsA) : 0;
  const int32_t nb = line ? NearSegments(line, bx, by, feetB, segsB) : 0;
  if (na == 0 || nb == 0) {
    add(ax, ay);
    return;
  }
  const bool closed = IsClosed(line);
  // Without a length or a way the first nearest segments are taken, in the
  // order of the points.
  Stretch stretches[2];
  Stretches(line, false, feetA[0], segsA[0], feetB[0], segsB[0], stretches);
  Stretch best = stretches[0];
  kit::PointF footA = feetA[0];
  // Where a road passes an end more than once (a ring, a hairpin) or is a
  // ring, the stretch driven is the one that runs the way the arc leaves
  // (a ring's points alone cannot tell it: both ways round join the two
  // ends) and, of those, whose length is the arc's.
  const bool chooseWay = closed && way != 0;
  if ((arcLength >= 0 || chooseWay) && (na > 1 || nb > 1 || closed)) {
    float bestMiss = -1;
    for (int32_t i = 0; i < na; ++i)
      for (int32_t j = 0; j < nb; ++j) {
        const int32_t n = Stretches(line, closed, feetA[i], segsA[i], feetB[j], segsB[j], stretches);
        for (int32_t k = 0; k < n; ++k) {
          const Stretch& s = stretches[k];
          if (chooseWay && s.way != way) continue;
          const float along = StretchLength(line, closed, feetA[i], feetB[j], s);
          // Of stretches as long, the one with fewest points (no doubled
          // corner where an end sits on a vertex); without a length the
          // shortest.
          const float miss = (arcLength >= 0 ? std::fabs(along - arcLength) : along) +
                             kSpanWeight * static_cast<float>(s.vertices);
          if (bestMiss < 0 || miss < bestMiss) {
            bestMiss = miss;
            best = s;
            footA = feetA[i];
          }
        }
      }
  }
  add(footA.x, footA.y);
  for (int32_t k = 0; k < best.vertices; ++k) {
    const kit::PointF& p = line->points[StretchVertex(line, closed, best, k)];
    add(p.x, p.y);
  }
}

void Route_FinishTotals(RouteResult* result, const MapContext* map) {
  if (result->pointCount > 0) {
    const MapPointF& p = result->points[0];
    const MapPointF& q = result->points[result->pointCount - 1];
    result->straightDistance = Geo_UnitsToMetres(map, kit::Geom_Distance(p.x, p.y, q.x, q.y));
  }
  result->length = Geo_UnitsToMetres(map, result->length);
  result->time = Geo_UnitsToMetres(map, result->time) * kHoursPerKilo;
}

int32_t Route_Assemble(RouteResultBuffer* buffer, RouteWorkArea* work, MapContext* map, int32_t r,
                       int32_t* first, int32_t* target, int32_t arc,
                       const RouteCallbacks& callbacks, int32_t rangeFirst, int32_t rangeEnd) {
  RouteResult& result = buffer->result;
  result.straightDistance = 0;
  result.length = 0;
  result.time = 0;
  result.pointCount = 0;
  result.stepCount = 0;
  const RouteRegion* region = RouteNet_Region(map, r);
  const int32_t slots = region && region->nodes ? RouteRegion_Slots(*region) : 0;
  if (!work || *target < 0 || *target >= slots) {
    result.length = -1.0f;
    return 0;
  }
  PathNode path[kTracedNodes + 1];
  const int32_t n = Trace(work, slots, *first, *target, arc, rangeFirst, rangeEnd, path);
  *first = path[0].node;
  // Traced to its limit without meeting its start: the path was cut there.
  if (n == kTracedNodes && WorkEntry(path[0].node, path[0].arc) >= 0 &&
      work->predecessor[WorkEntry(path[0].node, path[0].arc)] >= 0)
    buffer->cutAtStart = 1;
  Assembly assembly(buffer, map, *region, callbacks);
  for (int32_t k = 0; k + 1 < n && !assembly.Full(); ++k)
    assembly.Step(path[k].node, path[k + 1].node, path[k + 1].arc);
  assembly.Arrival(*target);
  assembly.Totals();
  return result.pointCount;
}
