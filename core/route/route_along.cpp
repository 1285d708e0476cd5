/*
 * Turns a chain of points into a route: each point is put on a nearby road link, and links that
 * share a node or a junction are joined into steps. Route_AlongPoints locates the links with
 * RouteAlong_LocatePoint, orients them with RouteAlong_NextLink and has a Walker write the steps
 * into the route engine's result buffer, from which the finished route goes to legs[0]. The chain
 * ends at the first point that does not fit, and the steps walked before it are kept.
 */
#include "core/route/route_along.h"

#include <cstring>

#include "core/map/layer_cursor.h"
#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/route/route_assemble.h"
#include "core/route/route_cost.h"
#include "core/route/route_ends.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "core/route/route_result.h"

namespace {

constexpr float kAlongRadius = 5.0f;  // map units
constexpr int16_t kUnknownClass = 200;
constexpr int32_t kAlongLegs = 3;

// The road feature last looked up, kept from one link to the next.
struct FeatureCell {
  bool found = false;
  char name[32] = {};
  int32_t roadClass = kUnknownClass;
};

bool IsOrdinary(const RouteRegion& r, int32_t slot) { return slot >= 0 && slot < r.nodeCount; }

// The real node beyond a temporary node `from` seen from `to`.
int32_t Beyond(const RouteRegion& r, int32_t from, int32_t to) {
  const RouteNode& t = r.nodes[from];
  const int16_t j = r.nodeJunction[to];
  for (int a = 0; a < 2; ++a) {
    const int32_t n = t.next[a];
    if (n < 0) continue;
    if (n != to && (j < 0 || j >= r.junctionCount)) return n;
    if (j >= 0 && j < r.junctionCount)
      for (int m = 0; m < r.junctions[j].memberCount; ++m)
        if (r.junctions[j].member[m] == n) return n;
  }
  return -1;
}

class Walker {
 public:
  Walker(MapContext* map, RouteResultBuffer* buffer)
      : map_(map), b_(buffer), r_(buffer->result),
        allowance_(Route_StepAllowance(map, buffer->allowanceSeconds)) {
    kit::ObjId_SetInvalid(&previous_);
  }

  // One step for the arc from `from` to `to` on `road`; the result's point
  // count, -1 when no arc of that road joins them.
  int32_t Walk(int32_t region, kit::ObjId road, int32_t from, int32_t to) {
    const RouteRegion* r = RouteNet_Region(map_, region);
    // The + 1 leaves room for the arrival step and point, which are written after the walked step
    // without being counted.
    if (!r || !r->nodes || r_.stepCount + 1 >= kResultSteps || r_.pointCount + 1 >= kResultPoints)
      return -1;
    const RouteNode& t = r->nodes[to];
    int32_t j = -1;
    // Slot j is the arc at the arrival node that leads back to from. Length and speed are read
    // there, and j >> 1 is the road's place in that node's pair.
    for (int32_t i = 0; i < kNodeArcs && j < 0; ++i)
      if (t.next[i] == from && RouteNode_Road(t, i) == road) j = i;
    if (j < 0) return -1;
    const RouteNode& f = r->nodes[from];
    RouteStep& s = r_.steps[r_.stepCount];
    std::memset(&s, 0, sizeof s);
    s.firstPoint = r_.pointCount;
    s.nodeIndex = r_.stepCount == 0 && !IsOrdinary(*r, from) ? Beyond(*r, from, to) : from;
    const uint16_t units = t.length[j] != kNoArc ? t.length[j] : 0;
    float speed = t.speed[j];
    // A speed of 0 or not a number would spoil the division below, so the road's class factor
    // replaces it; s.speed keeps the arc's own value.
    if (!(speed > 0)) speed = Route_ClassFactorOfId(map_, road);
    // Arc lengths are stored in tens: 25 units give a length of 250 and, at speed 50, a time of 25
    // / 50 * 10 = 5 plus the allowance.
    s.length = static_cast<float>(units) * 10.0f;
    s.speed = t.speed[j];
    s.time = static_cast<float>(units) / speed * 10.0f + allowance_;
    r_.length += s.length;
    r_.time += s.time;
    s.roadId1 = f.road[j >> 1];
    s.roadId2 = f.road[1 - (j >> 1)];
    const kit::ObjId toRoad = RouteNode_Road(t, j);
    if (!kit::ObjId_IsValid(&previous_) || toRoad != previous_) {
      previous_ = toRoad;
      LookUp(toRoad, f);
    }
    if (cell_.found) {
      std::memcpy(s.roadName, cell_.name, sizeof s.roadName - 1);
      s.roadClass = static_cast<int16_t>(cell_.roadClass);
      Route_AddRoadPoints(&r_, b_->polyline, f.x, f.y, t.x, t.y, s.length, Route_ArcWay(j));
    } else {
      // Without the feature, the class of the step before is carried on and the link adds its
      // start point alone, so it has no shape between its nodes.
      s.roadClass = r_.stepCount == 0 ? kUnknownClass : r_.steps[r_.stepCount - 1].roadClass;
      r_.points[r_.pointCount++] = {f.x, f.y};
    }
    ++r_.stepCount;
    // The arrival, prepared and counted when the walk ends.
    if (r_.stepCount < kResultSteps) {
      // Written at each step but left uncounted: the next Walk overwrites this step and its point,
      // and Route_AlongPoints counts them once at the end.
      RouteStep& arrival = r_.steps[r_.stepCount];
      std::memset(&arrival, 0, sizeof arrival);
      arrival.speed = s.speed;
      arrival.roadClass = s.roadClass;
      arrival.nodeIndex = to;
      arrival.roadId1 = t.road[j >> 1];
      arrival.roadId2 = t.road[1 - (j >> 1)];
      arrival.firstPoint = r_.pointCount < kResultPoints ? r_.pointCount : kResultPoints - 1;
      r_.points[arrival.firstPoint] = {t.x, t.y};
      if (r_.stepCount + 1 < kResultSteps) r_.steps[r_.stepCount + 1].roadName[0] = 0;
    }
    walked_ = true;
    return r_.pointCount;
  }

  bool walked() const { return walked_; }

 private:
  void LookUp(kit::ObjId road, const RouteNode& at) {
    cell_ = FeatureCell{};
    if (auto find = RouteServices_Get()->findRoad)
      cell_.found = find(map_, road, at.x, at.y, cell_.name, sizeof cell_.name, &cell_.roadClass,
                         b_->polyline) != 0;
  }

  MapContext* map_;
  RouteResultBuffer* b_;
  RouteResult& r_;
  float allowance_;
  kit::ObjId previous_;
  FeatureCell cell_;
  bool walked_ = false;
};

struct Link {
  kit::ObjId road = 0;
  int32_t region = -1, a = -1, b = -1;
};

}  // namespace

int32_t RouteAlong_LocatePoint(MapContext* map, float x, float y, kit::ObjId* road,
                               int32_t* region, int32_t* a, int32_t* b) {
  *a = *b = *region = -1;
  const RouteNetwork* net = RouteNet_Of(map);
  if (!net || !net->loaded) return -1;
  RouteNode image;
  RouteNode_Clear(&image);
  kit::PointF at{};
  if (!Route_FindNearestLink(map, net->header.classCount, net->header.classCodes, x, y,
                             kAlongRadius, false, &at, road))
    return -1;
  *region = RouteNet_RegionAt(map, at.x, at.y);
  if (*region < 0) return -1;
  image.x = at.x;
  image.y = at.y;
  image.road[0] = *road;
  RouteNode_ClearArcs(&image);
  if (!RouteNet_Working(map, *region))
    RouteNet_LoadRegions(map, *region, map->routing.regions[1]);
  RouteRegion* r = RouteNet_Region(map, *region);
  if (!RouteNet_Working(map, *region) || !r) return -1;
  const int32_t s = r->nodeCount + r->borderCount;
  // The foot point becomes a temporary node in the first slot after the borders. Splitting the
  // link there leaves the link's ends in the node's first two arcs; callers must test a and b as
  // well as the result, as either may be negative.
  r->nodes[s] = image;
  EndSave save[2];
  RouteEnds_SplitLink(map, *region, s + 1, s, save);
  *a = r->nodes[s].next[0];
  *b = r->nodes[s].next[1];
  return 1;
}

int32_t RouteAlong_NextLink(MapContext* map, int32_t region, int32_t c, int32_t* a, int32_t* b) {
  const RouteRegion* r = RouteNet_Region(map, region);
  if (c < 0 || !r || !r->nodes || c >= RouteRegion_Slots(*r)) return -1;
  auto swap = [&] {
    const int32_t t = *a;
    *a = *b;
    *b = t;
    return 1;
  };
  // At a junction any member counts as c. With c = 12 in a junction of 12 and 15, the link a = 40,
  // b = 15 is swapped to 15, 40 and so starts at the junction. On failure a and b are unchanged.
  const int16_t j = r->nodeJunction[c];
  if (j >= 0 && j < r->junctionCount) {
    const RouteJunction& jn = r->junctions[j];
    for (int m = 0; m < jn.memberCount; ++m) {
      if (jn.member[m] == *a) return 1;
      if (jn.member[m] == *b) return swap();
    }
    return -1;
  }
  if (c == *a) return 1;
  if (c == *b) return swap();
  return -1;
}

int32_t Route_AlongPoints(intptr_t, intptr_t, MapHandle handle, int32_t count,
                          const MapPointF* points, RouteResult* legs) {
  MapContext* map = MapHandle_Context(handle);
  if (legs)
    for (int i = 0; i < kAlongLegs; ++i) RouteResult_Clear(&legs[i]);
  RouteEngine* re = map && map->engine ? map->engine->routeEngine : nullptr;
  if (!map || !re || !legs || !points) return 1;
  RouteResult& result = re->result->result;
  result = RouteResult{0, 0, 0, 0, re->result->points, 0, re->result->steps};
  Walker walker(map, re->result);
  Link first, link;
  int32_t at = -1;  // the node the route has reached
  for (int32_t i = 0; i < count; ++i) {
    if (RouteAlong_LocatePoint(map, points[i].x, points[i].y, &link.road, &link.region, &link.a,
                               &link.b) != 1 ||
        link.a < 0 || link.b < 0)
      break;
    // Node indexes of different regions do not meet.
    if (i > 0 && link.region != first.region) break;
    if (i == 0) {
      first = link;
      continue;
    }
    if (i == 1) {
      // The second link tells which way the first is driven: if it meets first.b, the walk runs
      // from a to b, and if it meets first.a, the other way. The second link itself is walked by
      // the common code below.
      int32_t a = link.a, b = link.b;
      if (RouteAlong_NextLink(map, link.region, first.b, &a, &b) == 1) {
        if (walker.Walk(first.region, first.road, first.a, first.b) < 0) break;
        at = first.b;
      } else if (a = link.a, b = link.b; RouteAlong_NextLink(map, link.region, first.a, &a, &b) == 1) {
        if (walker.Walk(first.region, first.road, first.b, first.a) < 0) break;
        at = first.a;
      } else {
        break;
      }
    }
    // Copies, as RouteAlong_NextLink may swap them. Afterwards a is the end at the node already
    // reached, so the walk runs to b.
    int32_t a = link.a, b = link.b;
    if (RouteAlong_NextLink(map, link.region, at, &a, &b) != 1) break;
    if (walker.Walk(link.region, link.road, a, b) < 0) break;
    at = b;
  }
  if (walker.walked()) {
    // Counts the arrival step and point that the last Walk left prepared. A single point walks
    // nothing, so the legs then stay cleared.
    ++result.stepCount;
    if (result.pointCount < kResultPoints) ++result.pointCount;
    Route_FinishTotals(&result, map);
    Route_AppendSteps(map, &legs[0], 0, &result);
  }
  return 1;
}
