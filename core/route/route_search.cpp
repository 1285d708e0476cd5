#include "core/route/route_search.h"

#include <algorithm>

#include "core/map/map_context.h"
#include "core/map/map_engine.h"
#include "core/map/map_geo.h"
#include "core/route/route_cost.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "core/route/route_result.h"
#include "core/route/route_work.h"

namespace {

constexpr int32_t kNoArm = 8;  // entering a junction by no arm bans nothing
constexpr uint8_t kEveryArrival = (1u << kNodeArcs) - 1;

const RoadPreference* PreferenceOf(const MapContext* map) {
  const RouteEngine* re = map->engine ? map->engine->routeEngine : nullptr;
  return re ? re->preference : nullptr;
}

RouteResultBuffer* ResultOf(const MapContext* map) {
  RouteEngine* re = map->engine ? map->engine->routeEngine : nullptr;
  return re ? re->result : nullptr;
}

void MarkNoRoute(const MapContext* map) {
  if (RouteResultBuffer* b = ResultOf(map)) {
    b->result.length = -1.0f;
    b->result.pointCount = 0;
  }
}

bool Existing(const RouteNode& n, int32_t arc) { return n.next[arc] >= 0; }

// Leaving by `arc` after arriving by `from` is banned.
bool Banned(uint8_t ban, int32_t from) { return from >= 0 && from < 8 && (ban >> from) & 1; }

// A node left without an arrival: arc d is usable unless the node has two
// or more arcs and leaving by d is banned after every one of them. A border
// node has one arc in its region, the road going on beyond its twin: there
// the mark of a one-way road (the arc banned after any arrival there could
// be) binds as well, where a route begins on its point or enters across it.
bool UsableStartArc(const RouteNode& n, int32_t d, bool border) {
  if (border && (n.ban[d] & kEveryArrival) == kEveryArrival) return false;
  int32_t existing = 0;
  bool all = true;
  for (int32_t i = 0; i < kNodeArcs; ++i) {
    if (!Existing(n, i)) continue;
    ++existing;
    if (!Banned(n.ban[d], i)) all = false;
  }
  return existing < 2 || !all;
}

bool UsableStartArm(const RouteJunction& j, int32_t k) {
  int32_t arms = 0;
  bool all = true;
  for (int32_t i = 0; i < kJunctionArms && j.arm[i] >= 0; ++i) {
    ++arms;
    if (!Banned(j.ban[k], i)) all = false;
  }
  return arms < 2 || !all;
}

// Link-level to region-level cost and back.
float ToRegionLevel(const MapContext* map, int32_t type, float linkCost) {
  const float metres = Geo_UnitsToMetres(map, linkCost);
  return type == kRouteShortest ? metres / map->routing.distanceScale
                                : metres * map->routing.timeDivisor;
}

float ToLinkLevel(const MapContext* map, int32_t type, float regionCost) {
  const float metres = type == kRouteShortest ? regionCost * map->routing.distanceScale
                                              : regionCost / map->routing.timeDivisor;
  return Geo_MetresToUnits(map, metres);
}

// Sets entry (node, arc) to `cost` when that is below its cost, inserting it
// into the open list from position `lo`.
bool Relax(RouteWorkArea* work, int32_t lo, int32_t node, int32_t arc, float cost, int32_t from,
           int32_t fromArc) {
  const int32_t e = WorkEntry(node, arc);
  if (e < 0 || !(cost < work->cost[e])) return false;
  OpenList_Insert(work, lo, node, arc, cost);
  work->cost[e] = cost;
  work->predecessor[e] = from;
  work->arc[e] = static_cast<uint8_t>(fromArc);
  work->state[e] = kEntryOpen;
  return true;
}

bool Settled(const RouteWorkArea* work, int32_t node, int32_t arc) {
  const int32_t e = WorkEntry(node, arc);
  return e < 0 || work->state[e] == kEntrySettled;
}

float CostOf(const RouteWorkArea* work, int32_t node, int32_t arc) {
  const int32_t e = WorkEntry(node, arc);
  return e < 0 ? kNoCost : work->cost[e];
}

bool HasJunction(const RouteRegion& r, int32_t slot) {
  return r.nodeJunction && r.nodeJunction[slot] >= 0 && r.nodeJunction[slot] < r.junctionCount;
}

bool IsMember(const RouteJunction& j, int32_t slot) {
  for (int m = 0; m < j.memberCount; ++m)
    if (j.member[m] == slot) return true;
  return false;
}

// The arc length x 10, with the map's length factor.
float ArcLength(const MapContext* map, const RouteNode& n, int32_t arc) {
  float cost = static_cast<float>(n.length[arc]) * 10.0f;
  const float factor = map->base.lengthFactor;
  if (factor != 1.0f) cost *= factor;
  return cost;
}

class LinkSearch {
 public:
  LinkSearch(bool turns, RouteWorkArea* work, MapContext* map, int32_t region, int32_t type)
      : w_(work), map_(map), rn_(region), r_(*RouteNet_Region(map, region)),
        type_(type), pref_(PreferenceOf(map)) {
    const RouteNetwork* net = RouteNet_Of(map);
    checkTurns_ = turns && net->turns && net->turnsRead == 1 && net->turns[region].nodeTable;
    slots_ = RouteRegion_Slots(r_);
  }

  // Expands the settled entry (h, u) at position l.
  void Expand(int32_t l, int32_t h, int32_t u) {
    const float base = CostOf(w_, h, u);
    if (HasJunction(r_, h)) {
      const RouteJunction& j = r_.junctions[r_.nodeJunction[h]];
      const int32_t from = u < kNodeArcs ? r_.nodes[h].next[u] : -1;
      // The arm the route came in by: the one from that node joined to h.
      const int32_t arm = from >= 0 ? RouteJunction_ArmTo(j, from, h) : kJunctionArms;
      const int32_t w = arm < kJunctionArms ? arm : kNoArm;
      for (int32_t k = 0; k < kJunctionArms && j.arm[k] >= 0; ++k) {
        const int32_t n = j.arm[k], c = j.armArc[k], s = j.memberSlot[k];
        if (c > 3 || s == kNoArmByte || s >= j.memberCount || Settled(w_, n, c)) continue;
        if (w != kNoArm && Banned(j.ban[k], w)) continue;
        const int32_t m = j.member[s];
        const int32_t arc = RouteNode_ArcTo(r_.nodes[m], n);
        if (arc < 0 || r_.nodes[m].length[arc] == kNoArc) continue;
        Move(l, h, u, base, r_.nodes[m], arc, n, c);
      }
      return;
    }
    const RouteNode& node = r_.nodes[h];
    // A border node's road goes on beyond the border: the route never turns
    // back there, whatever its bans say (a node of one arc is no dead end).
    const bool border = h >= r_.nodeCount && h < r_.nodeCount + r_.borderCount;
    for (int32_t i = 0; i < kNodeArcs; ++i) {
      const int32_t n = node.next[i];
      if (n < 0 || n >= slots_ || node.length[i] == kNoArc || (border && i == u)) continue;
      const int32_t j = RouteNode_ArcTo(r_.nodes[n], h);
      if (j < 0 || Settled(w_, n, j) || Banned(node.ban[i], u)) continue;
      Move(l, h, u, base, node, i, n, j);
    }
  }

 private:
  void Move(int32_t l, int32_t h, int32_t u, float base, const RouteNode& by, int32_t arc,
            int32_t n, int32_t entryArc) {
    if (checkTurns_ && !Turn_CheckPath(w_, map_, rn_, n, h, u)) return;
    float cost = ArcLength(map_, by, arc);
    if (Route_LinkCost(pref_, map_, type_, &cost, by, arc, -1)) return;
    Relax(w_, l + 1, n, entryArc, base + cost, h, u);
  }

  bool checkTurns_ = false;
  RouteWorkArea* w_;
  MapContext* map_;
  int32_t rn_;
  const RouteRegion& r_;
  int32_t type_;
  const RoadPreference* pref_;
  int32_t slots_ = 0;
};

// One region's piece of a route from `from` to `to` (turn restrictions
// dropped when nothing else is found; the result is then marked). The node
// and arc reached go to *to and *arc.
bool SearchPiece(RouteWorkArea* work, MapContext* map, int32_t type, int32_t r, int32_t from,
                 int32_t* to, int32_t* arc) {
  const RouteRegion* region = RouteNet_Region(map, r);
  const int32_t slots = RouteRegion_Slots(*region);
  const int32_t want = *to;
  for (bool turns : {true, false}) {
    RouteWork_InitNodes(slots, work);
    Route_ExpandRegion(work, map, type, r, from, 0);
    *to = want;
    if (Route_SearchLinks(turns, work, map, r, to, arc, slots, type, region->nodeCount,
                          region->nodeCount + region->borderCount) == 1) {
      if (!turns)
        if (RouteResultBuffer* b = ResultOf(map)) b->turnsDropped = 1;
      return true;
    }
  }
  return false;
}

}  // namespace

int32_t Route_ExpandRegion(RouteWorkArea* work, MapContext* map, int32_t type, int32_t r,
                           int32_t a, float base) {
  const RouteRegion* region = RouteNet_Region(map, r);
  if (!region || !region->nodes || region->nodeCount + region->borderCount <= 0) return -1;
  const int32_t slots = RouteRegion_Slots(*region);
  if (a < 0 || a >= slots) return -1;
  const RoadPreference* pref = PreferenceOf(map);
  const RouteNode* nodes = region->nodes;
  if (HasJunction(*region, a)) {
    const RouteJunction& j = region->junctions[region->nodeJunction[a]];
    for (int32_t k = 0; k < kJunctionArms && j.arm[k] >= 0; ++k) {
      const int32_t n = j.arm[k];
      if (n >= slots || !UsableStartArm(j, k)) continue;
      for (int32_t s = 0; s < j.memberCount; ++s) {
        const RouteNode& m = nodes[j.member[s]];
        const int32_t arc = RouteNode_ArcTo(m, n);
        if (arc < 0 || m.length[arc] == kNoArc) continue;
        float cost = static_cast<float>(m.length[arc]) * 10.0f;
        if (Route_LinkCost(pref, map, type, &cost, m, arc, -1)) continue;
        if (cost < kNoCost) {
          const int32_t back = RouteNode_ArcTo(nodes[n], j.member[s]);
          if (back >= 0) Relax(work, 0, n, back, base + cost, a, k);
        }
        break;
      }
    }
    return 1;
  }
  const RouteNode& node = nodes[a];
  for (int32_t d = 0; d < kNodeArcs; ++d) {
    const int32_t n = node.next[d];
    const bool border = a >= region->nodeCount && a < region->nodeCount + region->borderCount;
    if (n < 0 || n >= slots || node.length[d] == kNoArc || !UsableStartArc(node, d, border)) continue;
    float cost = static_cast<float>(node.length[d]) * 10.0f;
    if (Route_LinkCost(pref, map, type, &cost, node, d, -1)) continue;
    const int32_t back = RouteNode_ArcTo(nodes[n], a);
    if (back >= 0) Relax(work, 0, n, back, base + cost, a, d);
  }
  return 1;
}

int32_t Route_SearchLinks(bool turns, RouteWorkArea* work, MapContext* map, int32_t r,
                          int32_t* target, int32_t* arc, int32_t slots, int32_t type,
                          int32_t firstBorder, int32_t endBorder) {
  RouteRegion* region = RouteNet_Region(map, r);
  RouteResultBuffer* result = ResultOf(map);
  const bool allBorders = *target < 0;
  if (!region || !region->nodes || (allBorders && region->borderCount <= 0)) {
    MarkNoRoute(map);
    return -1;
  }
  slots = std::min(slots, RouteRegion_Slots(*region));
  LinkSearch search(turns, work, map, r, type);
  const int64_t limit = 4 * static_cast<int64_t>(slots);
  int32_t reached = 0;
  bool found = false;
  for (int32_t l = 0; l < work->openCount && l < limit; ++l) {
    const int32_t h = work->openNode[l], u = work->openArc[l];
    const int32_t e = WorkEntry(h, u);
    if (h < 0 || h >= slots || e < 0) continue;
    if (allBorders) {
      if (h >= firstBorder && h < endBorder && h - region->nodeCount < region->borderCount &&
          h >= region->nodeCount) {
        RegionBorder& b = region->borders[h - region->nodeCount];
        if (b.costIn > work->cost[e]) {
          b.costIn = work->cost[e];
          ++reached;
        }
      }
    } else if (h == *target ||
               (HasJunction(*region, h) &&
                IsMember(region->junctions[region->nodeJunction[h]], *target))) {
      *target = h;
      *arc = u;
      found = true;
      break;
    }
    work->state[e] = kEntrySettled;
    if (RouteNetwork* net = RouteNet_Of(map)) ++net->settledEntries;
    search.Expand(l, h, u);
  }
  if (result) {
    result->result.length = 0;
    result->result.time = 0;
  }
  if (allBorders ? reached > 0 : found) return 1;
  MarkNoRoute(map);
  return -1;
}

void Route_ClearBorderCosts(RouteNetwork* net) {
  for (int32_t q = 0; q <= net->highestRegion; ++q)
    for (int32_t i = 0; i < net->regions[q].borderCount; ++i) {
      RegionBorder& b = net->regions[q].borders[i];
      b.predecessor = -1;
      b.costIn = kNoCost;
      b.costOut = kNoCost;
    }
}

int32_t Route_SearchInRegion(RouteWorkArea* work, MapContext* map, int32_t type, int32_t r,
                             int32_t start) {
  RouteNetwork* net = RouteNet_Of(map);
  RouteRegion* region = RouteNet_Region(map, r);
  if (!net || !region) return 1;
  const int32_t slots = RouteRegion_Slots(*region);
  RouteWork_InitNodes(slots, work);
  Route_ExpandRegion(work, map, type, r, start, 0);
  Route_ClearBorderCosts(net);
  int32_t none = -1, arc = 0;
  Route_SearchLinks(true, work, map, r, &none, &arc, slots, type, region->nodeCount,
                    region->nodeCount + region->borderCount);
  Route_SeedRegionLevel(work, map, type, r);
  return 1;
}

int32_t Route_SeedRegionLevel(RouteWorkArea* work, MapContext* map, int32_t type, int32_t r) {
  RouteNetwork* net = RouteNet_Of(map);
  const RouteRegion* region = RouteNet_Region(map, r);
  if (!net || !region) return 0;
  RouteWork_InitNodes(net->totalBorders + kEndSlots, work);
  int32_t seeded = 0;
  for (int32_t j = 0; j < region->borderCount; ++j) {
    const RegionBorder& b = region->borders[j];
    if (!(b.costIn < kNoCost)) continue;
    const int32_t g = region->firstBorder + j;
    seeded += Relax(work, 0, g, 1, ToRegionLevel(map, type, b.costIn), net->totalBorders, 1) ? 1 : 0;
  }
  return seeded;
}

int32_t Route_RegionLevelSearch(RouteWorkArea* work, MapContext* map, int32_t type, int32_t b,
                                int32_t c) {
  RouteNetwork* net = RouteNet_Of(map);
  if (!net || !net->regions) return -1;
  auto* borders = reinterpret_cast<RegionBorder*>(net->borderBlock);
  const int64_t limit = 2 * static_cast<int64_t>(net->totalBorders);
  const float matrixUnit = type == kRouteShortest ? 1.0f : 1.0f / map->routing.timeDivisor;
  int32_t count = 0, last = -1;
  // Relaxes the borders of region p from border d (entry (d, e)) by d's row.
  auto throughRegion = [&](int32_t i, int32_t d, int32_t e, int32_t p) {
    const RouteRegion& region = net->regions[p];
    const uint16_t* row = RouteNet_MatrixRow(map, p, d - region.firstBorder);
    if (!row) return;
    const float base = CostOf(work, d, e);
    for (int32_t j = 0; j < region.borderCount; ++j) {
      const int32_t h = region.firstBorder + j;
      // Out of the region where the route came in is a turn back across
      // the border.
      if (h == d || Settled(work, h, 1) || row[j] == kUnreachable) continue;
      // A border where the route came into the map keeps its entry: its
      // entry and its border record would also hold a way to it from inside,
      // which goes nowhere from a border of the map (the route would turn
      // back across it), and the way in would be lost.
      if (work->predecessor[WorkEntry(h, 1)] == kCrossMapSeed) continue;
      const float next = base + static_cast<float>(row[j]) * matrixUnit;
      if (Relax(work, i + 1, h, 1, next, d, e)) {
        borders[h].costIn = ToLinkLevel(map, type, next);
        borders[h].predecessor = d;
      }
    }
  };
  for (int32_t i = 0; i < work->openCount && i < limit; ++i) {
    const int32_t d = work->openNode[i], e = work->openArc[i];
    const int32_t entry = WorkEntry(d, e);
    if (entry < 0 || d >= net->totalBorders) continue;
    work->state[entry] = kEntrySettled;
    ++net->settledEntries;
    last = d;
    const int32_t p = RouteNet_RegionOfBorder(map, d);
    if (p < 0) continue;
    if (e == 1 && d == c) return count;
    const RegionBorder& border = borders[d];
    const int32_t g = border.neighbourRegion;
    if (e == 1) {
      const bool seeded = work->predecessor[entry] == kCrossMapSeed;
      // Entries the cross-map stage seeded are also expanded inside their
      // own region, by their own row of its matrix.
      if (seeded) throughRegion(i, d, e, p);
      if (g < 1 || g > net->highestRegion || (!seeded && g == p)) continue;
      const int32_t h = net->regions[g].firstBorder + border.twin;
      if (border.twin < 0 || border.twin >= net->regions[g].borderCount) continue;
      if (!Settled(work, h, 0) && CostOf(work, d, 1) < CostOf(work, h, 0)) {
        Relax(work, i + 1, h, 0, CostOf(work, d, 1), d, 1);
        borders[h].costOut = ToLinkLevel(map, type, CostOf(work, h, 0));
      }
      if ((g == b && c < 0) || b < 0) ++count;
      continue;
    }
    if (g < 1) continue;
    throughRegion(i, d, 0, p);
  }
  return c < 0 || last == c ? count : -1;
}

int32_t Route_AssembleInRegion(RouteWorkArea* work, MapContext* map, int32_t r, int32_t* first,
                               int32_t* target, int32_t arc, const RouteCallbacks& callbacks,
                               int32_t rangeFirst, int32_t rangeEnd) {
  RouteResultBuffer* b = ResultOf(map);
  if (!b) return 0;
  return Route_Assemble(b, work, map, r, first, target, arc, callbacks, rangeFirst, rangeEnd);
}

int32_t Route_WalkRegions(RouteWorkArea* work, MapContext* map, int32_t type, int32_t* region,
                          int32_t x, RouteResult* result, int32_t stepIndex,
                          const RouteCallbacks& callbacks) {
  RouteNetwork* net = RouteNet_Of(map);
  RouteResultBuffer* buffer = ResultOf(map);
  if (!net || !buffer) return -1;
  int32_t r = *region;
  // Corrupt predecessors could lead round in a circle: a route crosses each
  // border at most once.
  for (int32_t crossings = 0; crossings <= net->totalBorders; ++crossings) {
    const RouteRegion* here = RouteNet_Region(map, r);
    if (!here || x < 0 || x >= here->borderCount) return -1;
    const RegionBorder& border = here->borders[x];
    const int32_t from = border.neighbourRegion, t = border.twin;
    // A border of the map itself: the route came in from another map here.
    if (from < 1 && t < 0 && crossings > 0) {
      *region = r;
      return here->nodeCount + x;
    }
    const RouteRegion* there = RouteNet_Region(map, from);
    if (from < 1 || !there || t < 0 || t >= there->borderCount) return -1;
    const int32_t d = there->borders[t].predecessor;
    if (d < 0) {
      *region = from;
      return there->nodeCount + t;
    }
    // The route entered `from` through border d and left it through the twin.
    const int32_t dl = d - there->firstBorder;
    if (dl < 0 || dl >= there->borderCount) return -1;
    RouteRegion* walked = RouteNet_EnsureRegion(map, from);
    if (!walked || !walked->nodes) return -1;
    int32_t first = walked->nodeCount + dl, target = walked->nodeCount + t, arc = 0;
    if (!SearchPiece(work, map, type, from, first, &target, &arc)) return -1;
    Route_AssembleInRegion(work, map, from, &first, &target, arc, callbacks, first, first + 1);
    if (Route_AppendSteps(map, result, stepIndex, &buffer->result).sourcePoints < 0) return -1;
    r = from;
    x = dl;
  }
  return -1;
}

int32_t Route_PlanToExit(RouteWorkArea* work, MapContext* map, int32_t type, int32_t a,
                         int32_t start, int32_t exit, RouteResult* result, int32_t stepIndex,
                         const RouteCallbacks& callbacks) {
  RouteResultBuffer* buffer = ResultOf(map);
  RouteRegion* startRegion = RouteNet_EnsureRegion(map, a);
  if (!work || !buffer || !startRegion || !startRegion->nodes) return 0;
  int32_t to = exit, toArc = 0;
  if (!SearchPiece(work, map, type, a, start, &to, &toArc)) return 0;
  int32_t from = start;
  Route_AssembleInRegion(work, map, a, &from, &to, toArc, callbacks, 0, 0);
  return Route_AppendSteps(map, result, stepIndex, &buffer->result).sourcePoints < 0 ? 0 : 1;
}
