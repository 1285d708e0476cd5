#include "core/route/route_ends.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "core/map/layer_cursor.h"
#include "core/map/map_attr.h"
#include "core/map/map_context.h"
#include "core/map/map_engine.h"
#include "core/map/map_geo.h"
#include "core/map/map_nearby.h"
#include "core/route/route_cost.h"
#include "core/route/route_engine.h"
#include "kit/geom_polyline.h"

namespace {

constexpr int32_t kCandidates = 5;
constexpr float kFirstRadiusMetres = 500.0f;
constexpr float kLargeMapRadiusMetres = 2000.0f;
constexpr int32_t kLargeMapExtent = 30000;
constexpr float kRadiusLimit = 1000000.0f;
constexpr float kMatchAheadLimitMetres = 1000.0f;
constexpr float kPreferenceStep = 0.2f;
constexpr float kPreferenceLimit = 1.3f;
constexpr float kTenthUnits = 0.1f;  // arc lengths count 10 map units
constexpr uint16_t kLongestArc = 0xFFFE;

RouteEngine* EngineOf(const MapContext* map) {
  return map && map->engine ? map->engine->routeEngine : nullptr;
}

bool IsRoadClass(int32_t c) { return c >= kFirstRoadClass && c <= kLastRoadClass; }

// The road feature of `road` near (x, y), decoded; null when not found.
bool FindRoad(MapContext* map, kit::ObjId road, float x, float y, FeaturePolyline* line) {
  const RouteServices* s = RouteServices_Get();
  if (!s->findRoad) return false;
  char name[4];
  int32_t cls = 0;
  return s->findRoad(map, road, x, y, name, sizeof name, &cls, line) != 0 && line->count >= 2;
}

uint16_t TenthsOf(float distance) {
  const float tenths = std::fabs(distance) * kTenthUnits;
  return tenths >= kLongestArc ? kLongestArc : static_cast<uint16_t>(tenths);
}

uint8_t SpeedByte(float speed) {
  if (!(speed > 0)) return 0;
  return speed >= 255.0f ? 255 : static_cast<uint8_t>(speed);
}

void Save(const RouteRegion& r, int32_t slot, EndSave* save) {
  save->index = slot;
  save->junctionIndex = -1;
  if (slot < 0 || slot >= RouteRegion_Slots(r)) {
    save->index = -1;
    return;
  }
  save->node = r.nodes[slot];
  const int16_t j = r.nodeJunction[slot];
  if (j >= 0 && j < r.junctionCount) {
    save->junctionIndex = j;
    save->junction = r.junctions[j];
  }
}

// Whether node n has an arc along `road` ahead (the road's direction) or
// behind.
bool ArcAlongRoad(const RouteNode& n, kit::ObjId road, bool ahead) {
  for (int32_t p = 0; p < 2; ++p)
    if (n.road[p] == road && n.next[2 * p + (ahead ? 0 : 1)] >= 0) return true;
  return false;
}

// Of node n and the other members of its junction, the one with an arc
// along `road` ahead (or behind); n when none has. Members share a point:
// where a loop road leaves and joins its junction, the member it leaves
// from has only an arc ahead and the one it ends at only an arc behind.
int32_t MemberAlong(const RouteRegion& r, int32_t n, kit::ObjId road, bool ahead) {
  if (n < 0 || n >= r.nodeCount || ArcAlongRoad(r.nodes[n], road, ahead)) return n;
  const int16_t jn = r.nodeJunction ? r.nodeJunction[n] : -1;
  if (jn < 0 || jn >= r.junctionCount) return n;
  const RouteJunction& j = r.junctions[jn];
  for (int32_t m = 0; m < j.memberCount; ++m) {
    const int32_t slot = j.member[m];
    if (slot >= 0 && slot < r.nodeCount && ArcAlongRoad(r.nodes[slot], road, ahead)) return slot;
  }
  return n;
}

// An arc of `from` to t along road id pair b, placed by the side t lies on.
void ArcAlong(MapContext* map, RouteNode* from, const RouteNode& t, int32_t tSlot,
              FeaturePolyline* line) {
  for (int32_t b = 0; b < 2; ++b) {
    const kit::ObjId road = from->road[b];
    if (road != t.road[0] && road != t.road[1]) continue;
    if (!IsRoadClass(kit::ObjId_Class(&road)) || !FindRoad(map, road, t.x, t.y, line)) continue;
    int32_t s1 = 0, s2 = 0;
    const float along = kit::Geom_AlongDistance(line->points, line->count, from->x, from->y, &s1,
                                                t.x, t.y, &s2);
    if (along == kit::kNoDistance) continue;
    int32_t arc = 2 * b + (along >= 0 ? 0 : 1);
    // On `from`'s own point t lies on neither side: it takes the arc left
    // free, never the one that leads on along the road (a border node's
    // only arc in its region, where a route end falls on the border).
    if (along == 0 && from->next[arc] >= 0 && from->next[arc ^ 1] < 0) arc ^= 1;
    from->next[arc] = static_cast<int16_t>(tSlot);
    from->length[arc] = TenthsOf(along);
    from->speed[arc] = SpeedByte(Route_ClassFactorOfId(map, road));
  }
}

// The length of a line that closes on its first point, else 0.
float ClosedLength(const FeaturePolyline& line) {
  const kit::PointF* p = line.points;
  const int32_t n = line.count;
  if (n < 3 || p[0].x != p[n - 1].x || p[0].y != p[n - 1].y) return 0;
  float length = 0;
  for (int32_t k = 1; k < n; ++k) length += kit::Geom_Distance(p[k - 1].x, p[k - 1].y, p[k].x, p[k].y);
  return length;
}

// Node i at the signed distance `along` from the temporary node becomes its
// neighbour by the arc of pair `pair` on that side when nearer than the one
// held (best: the distance held by each arc).
void Neighbour(RouteNode* node, int32_t i, int32_t pair, float along, uint8_t speed, float* best) {
  const int32_t arc = pair + (along >= 0 ? 0 : 1);
  if (!(std::fabs(along) < best[arc])) return;
  best[arc] = std::fabs(along);
  node->next[arc] = static_cast<int16_t>(i);
  node->length[arc] = TenthsOf(along);
  node->speed[arc] = speed;
  node->ban[arc] = static_cast<uint8_t>(1u << arc);
}

// Whether every arrival at node g bans leaving it by arc i (over g's arcs,
// or over its junction's arms). With one arrival or none only the mark of a
// one-way road counts (the arc banned after any arrival there could be): a
// one-way road's node of one arc, such as a border node where the road goes
// on in the next tile, still tells the road's direction.
bool AlwaysBanned(const RouteRegion& r, int32_t g, int32_t i, int32_t t) {
  constexpr uint8_t kEveryArrival = (1u << kNodeArcs) - 1;
  constexpr uint8_t kEveryArm = 0xFF;
  const int16_t jn = r.nodeJunction ? r.nodeJunction[g] : -1;
  if (jn >= 0 && jn < r.junctionCount) {
    const RouteJunction& j = r.junctions[jn];
    int32_t arms = 0;
    while (arms < kJunctionArms && j.arm[arms] >= 0) ++arms;
    // The arm from g to t (a loop road between two members of the junction
    // has an arm to t from each).
    const int32_t arm = RouteJunction_ArmTo(j, t, g);
    const int32_t k = arm < kJunctionArms ? arm : -1;
    if (k >= 0 && j.ban[k] == kEveryArm) return true;
    if (arms <= 1 || k < 0) return false;
    for (int32_t w = 0; w < arms; ++w)
      if (!((j.ban[k] >> w) & 1)) return false;
    return true;
  }
  const RouteNode& n = r.nodes[g];
  if ((n.ban[i] & kEveryArrival) == kEveryArrival) return true;
  int32_t existing = 0;
  for (int32_t u = 0; u < kNodeArcs; ++u) {
    if (n.next[u] < 0) continue;
    ++existing;
    if (!((n.ban[i] >> u) & 1)) return false;
  }
  return existing > 1;
}

// The start ban of leaving t toward its neighbour `toward`: whether traffic
// may not flow from its other neighbour `other` through t to it (or, with a
// match, `toward` is not the node ahead of the car).
int32_t StartBan(const RouteRegion& r, int32_t t, int32_t other, int32_t toward,
                 const RouteStartMatch* match) {
  int32_t x = 0;
  const RouteNode& g = r.nodes[other];
  for (int32_t i = 0; i < kNodeArcs; ++i) {
    if (g.next[i] != t) continue;
    x = AlwaysBanned(r, other, i, t) ? 1 : 0;
    if (match && match->linkAhead >= 0 && match->linkAhead != toward) x = 1;
  }
  return x;
}

}  // namespace

void RouteEnds_Init(RouteEnds* ends, MapEngine* engine) {
  std::memset(ends, 0, sizeof *ends);
  ends->engine = engine;
  ends->endSlot = -1;
  ends->endRegion = -1;
  RouteNode_Clear(&ends->startImage);
  RouteNode_Clear(&ends->endImage);
  for (EndSave* s : {&ends->startSave[0], &ends->startSave[1], &ends->endSave[0], &ends->endSave[1]}) {
    s->index = -1;
    s->junctionIndex = -1;
  }
}

float Route_SearchRadiusFor(const MapContext* map, float distance) {
  if (!map) return 0;
  const float metres = map->base.extent >= kLargeMapExtent ? kLargeMapRadiusMetres : kFirstRadiusMetres;
  float r = Geo_MetresToUnits(map, metres);
  for (int32_t k = 2; r <= kRadiusLimit; ++k) {
    if (distance <= r) return r;
    r *= static_cast<float>(k);
  }
  return 0;
}

int32_t Route_FindNearestLink(MapContext* map, int32_t classCount, const int32_t* classCodes,
                              float x, float y, float radius, bool preferOrdinary,
                              kit::PointF* point, kit::ObjId* road, const LinkFilter* filter) {
  if (!map || classCount <= 0 || !classCodes) return 0;
  Attr_EnsureLoaded(map);  // so roads marked drawn only are passed
  LinkCandidate found[kCandidates];
  int32_t n = 0;
  if (radius >= 0) {
    n = Geom_NearestLinksInBox(map, classCount, classCodes, x, y, radius, kCandidates, found, filter);
  } else {
    const float metres = map->base.extent >= kLargeMapExtent ? kLargeMapRadiusMetres
                                                               : kFirstRadiusMetres;
    float r = Geo_MetresToUnits(map, metres);
    for (int32_t k = 2; n == 0; ++k) {
      if (!(r <= kRadiusLimit)) return 0;
      n = Geom_NearestLinksInBox(map, classCount, classCodes, x, y, r, kCandidates, found, filter);
      r *= static_cast<float>(k);
    }
  }
  if (n == 0) return 0;
  const int32_t nearestClass = kit::ObjId_Class(&found[0].id);
  if (!IsRoadClass(nearestClass)) return 0;
  const LinkCandidate* chosen = &found[0];
  if (preferOrdinary && Route_RoadTypeOfClass(map, nearestClass) != 1 && n >= 2 &&
      found[0].distance >= kOrdinaryFrom) {
    for (int32_t i = 1; i < n; ++i) {
      const int32_t c = kit::ObjId_Class(&found[i].id);
      if (!IsRoadClass(c) || Route_RoadTypeOfClass(map, c) != 1) continue;
      if (std::fabs(found[i].distance - found[0].distance) < kOrdinaryWithin) chosen = &found[i];
      break;
    }
  }
  *point = {chosen->footX, chosen->footY};
  *road = chosen->id;
  return 1;
}

void RouteEnds_SplitLink(MapContext* map, int32_t region, int32_t next, int32_t t, EndSave* save) {
  RouteRegion* r = RouteNet_Region(map, region);
  save[0].index = save[1].index = -1;
  save[0].junctionIndex = save[1].junctionIndex = -1;
  if (!r || !r->nodes || t < 0 || t >= RouteRegion_Slots(*r)) return;
  next = std::clamp(next, 0, RouteRegion_Slots(*r));
  RouteNode& node = r->nodes[t];
  std::unique_ptr<FeaturePolyline> line(new (std::nothrow) FeaturePolyline);
  if (!line) return;
  float best[kNodeArcs];
  std::fill(best, best + kNodeArcs, kit::kNoDistance);
  for (int32_t b = 0; b < 2; ++b) {
    const kit::ObjId road = node.road[b];
    if (!IsRoadClass(kit::ObjId_Class(&road)) || !FindRoad(map, road, node.x, node.y, line.get()))
      continue;
    const uint8_t speed = SpeedByte(Route_ClassFactorOfId(map, road));
    const float loop = ClosedLength(*line);
    const int32_t ahead = 2 * b, behind = 2 * b + 1;
    // Round a closed line a node behind is also ahead past the closing point
    // (the node ahead of t on the last stretch is the one where the line
    // closes, at the line's length), and one ahead also behind. A second
    // round fills only an arc left empty, and never with the node the other
    // arc has already, so a ring of two nodes or more gains its missing
    // neighbour and every other line keeps its arcs as they were.
    bool open[2] = {false, false};  // ahead, behind: empty after the first round
    for (int32_t round = 0; round < (loop > 0 ? 2 : 1); ++round) {
      if (round == 1) {
        open[0] = node.next[ahead] < 0;
        open[1] = node.next[behind] < 0;
        if (!open[0] && !open[1]) break;
      }
      for (int32_t i = 0; i < next; ++i) {
        if (i == t) continue;
        const RouteNode& other = r->nodes[i];
        if (other.road[0] != road && other.road[1] != road) continue;
        int32_t s1 = 0, s2 = 0;
        float along = kit::Geom_AlongDistance(line->points, line->count, node.x, node.y, &s1,
                                              other.x, other.y, &s2);
        if (along == kit::kNoDistance) continue;
        if (round == 1) {
          along = along >= 0 ? along - loop : along + loop;
          const int32_t side = along >= 0 ? 0 : 1;
          if (!open[side] || node.next[side == 0 ? behind : ahead] == i) continue;
        }
        Neighbour(&node, i, ahead, along, speed, best);
      }
    }
  }
  // A neighbour in a junction whose members lie at one point (a loop road
  // leaves and joins the junction there): the node ahead of t is the
  // member the road arrives at (an arc behind), the node behind the one it
  // leaves from (an arc ahead).
  for (int32_t b = 0; b < 2; ++b) {
    const int32_t ahead = 2 * b, behind = 2 * b + 1;
    if (node.next[ahead] >= 0)
      node.next[ahead] = static_cast<int16_t>(MemberAlong(*r, node.next[ahead], node.road[b], false));
    if (node.next[behind] >= 0)
      node.next[behind] = static_cast<int16_t>(MemberAlong(*r, node.next[behind], node.road[b], true));
  }
  Save(*r, node.next[0], &save[0]);
  Save(*r, node.next[1], &save[1]);
}

int32_t RouteEnds_Attach(MapContext* map, int32_t region, int32_t t, EndSave* save) {
  RouteRegion* r = RouteNet_Region(map, region);
  if (!r || !RouteNet_Working(map, region) || t < 0 || t >= RouteRegion_Slots(*r)) return 0;
  r->endsAttached = 1;
  RouteNode& node = r->nodes[t];
  // A neighbour in a junction: the arm toward t's other neighbour becomes t.
  for (int32_t s = 0; s < 2; ++s) {
    const EndSave& saved = save[s];
    const int32_t other = save[1 - s].index;
    if (saved.index < 0 || saved.junctionIndex < 0 || other < 0) continue;
    RouteJunction& j = r->junctions[saved.junctionIndex];
    // Only the arm of the member the end's arc leaves from: a road whose
    // two ends meet the junction (a loop) has an arm to `other` from
    // another member too, which stays as it is.
    const int32_t k = RouteJunction_ArmTo(j, other, saved.index);
    if (k >= kJunctionArms) continue;
    j.arm[k] = static_cast<int16_t>(t);
    j.armArc[k] = static_cast<uint8_t>(s);
    for (int32_t m = 0; m < j.memberCount; ++m)
      if (j.member[m] == saved.index) j.memberSlot[k] = static_cast<uint8_t>(m);
  }
  std::unique_ptr<FeaturePolyline> line(new (std::nothrow) FeaturePolyline);
  for (int32_t pair = 0; pair < 2; ++pair) {
    const int32_t f = node.next[2 * pair], g = node.next[2 * pair + 1];
    if (f >= 0 && g >= 0) {
      RouteNode& fn = r->nodes[f];
      RouteNode& gn = r->nodes[g];
      const int32_t gToF = RouteNode_ArcTo(gn, f), fToG = RouteNode_ArcTo(fn, g);
      if (gToF >= 0) {
        gn.next[gToF] = static_cast<int16_t>(t);
        gn.length[gToF] = node.length[2 * pair + 1];
      }
      if (fToG >= 0) {
        fn.next[fToG] = static_cast<int16_t>(t);
        fn.length[fToG] = node.length[2 * pair];
      }
    } else if ((f >= 0) != (g >= 0) && line) {
      const int32_t only = f >= 0 ? f : g;
      ArcAlong(map, &r->nodes[only], node, t, line.get());
    }
  }
  return 1;
}

int32_t RouteEnds_AttachStart(const RouteStartMatch* match, MapContext* map, int32_t region,
                              int32_t t, EndSave* save) {
  const int32_t attached = RouteEnds_Attach(map, region, t, save);
  RouteRegion* r = RouteNet_Region(map, region);
  RouteEngine* re = EngineOf(map);
  if (!attached || !r) return attached;
  RouteNode& node = r->nodes[t];
  node.ban[0] = 0;
  if (re) {
    RoadPreference& p = *re->preference;
    RoadFactors_Copy(&p.roads, re->roadFactors);
    if (!match || match->linkAhead < 0 || !(match->junctionDistance < kMatchAheadLimitMetres)) {
      kit::ObjId_SetInvalid(&p.roadId);
      p.mapId = -1;
      p.factor = 1.0f;
    } else {
      p.roadId = match->roadId;
      p.mapId = map->catalogIndex;
      if (p.factor < kPreferenceLimit) p.factor += kPreferenceStep;
    }
  }
  const int32_t f = node.next[0], g = node.next[1];
  if (f >= 0 && g >= 0) {
    node.ban[0] = static_cast<uint8_t>(2 * StartBan(*r, t, g, f, match) + 1);
    node.ban[1] = static_cast<uint8_t>(StartBan(*r, t, f, g, match) + 2);
  }
  return attached;
}

int32_t RouteEnds_Detach(MapContext* map, int32_t region, EndSave* save) {
  RouteRegion* r = RouteNet_Region(map, region);
  if (!r || !RouteNet_Working(map, region) || !r->endsAttached) return 0;
  const int32_t slots = RouteRegion_Slots(*r);
  for (int32_t s = 1; s >= 0; --s) {
    const EndSave& saved = save[s];
    if (saved.index < 0 || saved.index >= slots) continue;
    r->nodes[saved.index] = saved.node;
    if (saved.junctionIndex >= 0 && saved.junctionIndex < r->junctionCount)
      r->junctions[saved.junctionIndex] = saved.junction;
  }
  return 1;
}

void RouteEnds_Resplice(MapContext* map, int32_t region) {
  RouteEngine* re = EngineOf(map);
  if (!re) return;
  RouteEnds* ends = re->ends;
  RouteRegion* r = RouteNet_Region(map, region);
  if (!ends->endMap || *ends->endMap != map || ends->endRegion != region || !r || !r->nodes)
    return;
  const int32_t e = r->nodeCount + r->borderCount;
  if (ends->endSlot != e + 1) return;
  r->nodes[e + 1] = ends->endImage;
  RouteEnds_Attach(map, region, e + 1, ends->endSave);
}
