#include "core/route/cross_map.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/map/mem_pool.h"
#include "core/route/border_costs.h"
#include "core/route/neighbour_table.h"
#include "core/route/route_cost.h"
#include "core/route/route_engine.h"
#include "core/route/route_plan.h"
#include "core/route/route_net.h"
#include "core/route/route_result.h"
#include "core/route/route_search.h"
#include "core/route/route_work.h"
#include "core/view/render_thread.h"
#include "kit/busy.h"
#include "kit/geom_polyline.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kProgressCorridor = 40;
constexpr int32_t kProgressLowMemory = 50;
constexpr int32_t kProgressCrossed = 60;
constexpr int32_t kProgressSeeded = 70;
constexpr int32_t kProgressDestination = 80;
constexpr int32_t kProgressDone = 100;
constexpr int32_t kMapEventLegBegin = 3;
constexpr int32_t kMapEventLegEnd = 4;
constexpr float kSecondsPerMetrePerKmh = 3.6f;

void Progress(MapEngine* engine, int32_t percent) {
  if (auto progress = RouteServices_Get()->progress) progress(engine, percent);
}

kit::PointF Centre(const RegionEntry& e) {
  return {(e.box[0] + e.box[2]) / 2, (e.box[1] + e.box[3]) / 2};
}

bool SamePoint(const MapPointF& a, float x, float y) { return a.x == x && a.y == y; }

struct Corridor {
  std::vector<int16_t> maps;      // catalogue indexes in list order
  std::vector<int16_t> position;  // per global index: its map's position in `maps`
  std::vector<int32_t> samePoint;  // per global index: the next one at the same point (itself when alone)
  std::vector<uint8_t> crosses;    // per global index: 1 where a route leaving there goes on into a map
  int32_t total = 0;
};

bool SettledBorder(const RouteWorkArea* w, int32_t g, int32_t d) {
  const int32_t e = WorkEntry(g, d, 2);
  return e < 0 || w->state[e] == kEntrySettled;
}

float BorderCost(const RouteWorkArea* w, int32_t g, int32_t d) {
  const int32_t e = WorkEntry(g, d, 2);
  return e < 0 ? kNoCost : w->cost[e];
}

void SetBorder(RouteWorkArea* w, int32_t lo, int32_t g, int32_t d, float cost, int32_t from,
               uint8_t direction) {
  const int32_t e = WorkEntry(g, d, 2);
  if (e < 0) return;
  OpenList_InsertBorder(w, lo, g, d, cost);
  w->cost[e] = cost;
  w->predecessor[e] = from;
  w->arc[e] = direction;
  w->state[e] = kEntryOpen;
}

// A map-border entry of a map (a border leading to no region of it).
struct EntryRef {
  int32_t region, border;
};
constexpr int32_t kEntriesAtPointMax = 8;

// The map-border entries of a map at a point, exactly: with `byCost`, all
// of them by the cost the start map's search reached them at (the listed
// one first among equals); else the one the province's list holds at
// `index` first (the list keeps the network's order, regions then
// borders), then the others there in the network's order. A
// junction on the line between two maps has an entry there for each of its
// roads, and the crossing's costs were read between particular ones: a turn
// banned at the junction may forbid one and allow another.
int32_t MapEntriesAt(const MapContext* map, int32_t index, float x, float y, bool byCost, EntryRef* out) {
  const RouteNetwork* net = RouteNet_Of(map);
  if (!net || !net->regions) return 0;
  int32_t count = 0, seen = 0;
  for (int32_t r = 1; r <= net->highestRegion; ++r) {
    const RouteRegion& rr = net->regions[r];
    for (int32_t i = 0; i < rr.borderCount; ++i) {
      const RegionBorder& b = rr.borders[i];
      if (b.neighbourRegion >= 1) continue;
      const bool listed = seen++ == index;
      if (b.node.x != x || b.node.y != y || count == kEntriesAtPointMax) continue;
      out[count] = {r, i};
      if (listed) std::swap(out[0], out[count]);
      ++count;
    }
  }
  if (byCost)
    std::stable_sort(out, out + count, [net](const EntryRef& a, const EntryRef& b) {
      return net->regions[a.region].borders[a.border].costIn < net->regions[b.region].borders[b.border].costIn;
    });
  return count;
}

struct Stage {
  MapEngine* engine;
  CrossMapState* s;
  ClbCache* clb;
  RouteWorkArea* work;
  MapContext* start;
  MapContext* end;
  int32_t startRegion, endRegion, startNode, endNode, key;
  RouteResult* result;
  Corridor corridor;
  int32_t radius = 0;
  int32_t crossedIn = 0;       // the end map's borders seeded by a crossing
  bool linksFailed = false;    // the destination reached from none of them
  FastMapLoan fastMap{};  // given up short of memory, taken back when planning ends

  ~Stage() { MapEngine_ReturnFastMap(engine, &fastMap); }

  bool Fail(const char* why) {
    s->failure = why;
    return false;
  }

  MapBorders* Borders(int32_t map) const {
    return map >= 0 && map < clb->borderMaps ? &clb->borders[map] : nullptr;
  }

  // A corridor node's catalogue map and its node there.
  int32_t MapOf(int32_t g) const {
    return corridor.maps[static_cast<size_t>(corridor.position[static_cast<size_t>(g)])];
  }
  MapPointF PointOf(int32_t g) const {
    const MapBorders& b = clb->borders[MapOf(g)];
    return b.points[g - b.firstIndex];
  }

  // The corridor nodes a route leaving its map at `u` goes on from: its
  // twin, and every other map's node at the very same point. Returns how
  // many were written to `out`.
  int32_t CrossingsOf(int32_t u, std::vector<int32_t>* out) const {
    out->clear();
    const int32_t home = MapOf(u);
    const BorderNode& node = clb->borders[home].nodes[u - clb->borders[home].firstIndex];
    if (const MapBorders* tb = Borders(node.twinMap))
      if (tb->firstIndex >= 0 && node.twinNode >= 0 && node.twinNode < tb->count)
        out->push_back(tb->firstIndex + node.twinNode);
    for (int32_t g = corridor.samePoint[static_cast<size_t>(u)]; g >= 0 && g != u;
         g = corridor.samePoint[static_cast<size_t>(g)])
      if (MapOf(g) != home && std::find(out->begin(), out->end(), g) == out->end()) out->push_back(g);
    return static_cast<int32_t>(out->size());
  }

  int32_t Collect(float r) {
    const int32_t total = MapCatalog_Count(engine->catalog);
    corridor = Corridor{};
    corridor.maps.resize(static_cast<size_t>(std::max(total, 1)));
    corridor.maps.resize(static_cast<size_t>(Route_SelectCorridorMaps(
        engine, r, start->catalogIndex, end->catalogIndex, corridor.maps.data(), total)));
    for (int32_t i = 0; i < clb->borderMaps; ++i) clb->borders[i].firstIndex = -1;
    int64_t running = 0;
    for (size_t p = 0; p < corridor.maps.size(); ++p)
      if (const MapBorders* b = Borders(corridor.maps[p])) running += b->count;
    // Two work entries a node: a corridor beyond the work area is refused
    // before any node is touched.
    if (running > kCorridorNodesMax) return -3;
    running = 0;
    for (size_t p = 0; p < corridor.maps.size(); ++p) {
      MapBorders* b = Borders(corridor.maps[p]);
      if (!b) continue;
      b->firstIndex = static_cast<int32_t>(running);
      running += b->count;
      for (int32_t k = 0; k < b->count; ++k)
        b->nodes[k] = {b->nodes[k].twinMap, b->nodes[k].twinNode, -1, kNoCost, kNoCost, -1, -1};
    }
    corridor.total = static_cast<int32_t>(running);
    corridor.position.assign(static_cast<size_t>(running), -1);
    for (size_t p = 0; p < corridor.maps.size(); ++p) {
      const MapBorders* b = Borders(corridor.maps[p]);
      if (!b) continue;
      for (int32_t k = 0; k < b->count; ++k) corridor.position[static_cast<size_t>(b->firstIndex + k)] = static_cast<int16_t>(p);
    }
    // The border nodes at one point, in a ring (each names the next one
    // there): a route crosses from one into every other map's node there,
    // as into its twin.
    std::vector<int32_t> order(static_cast<size_t>(running));
    for (int32_t g = 0; g < running; ++g) order[static_cast<size_t>(g)] = g;
    auto at = [this](int32_t g) { return PointOf(g); };
    std::sort(order.begin(), order.end(), [&at](int32_t a, int32_t b) {
      const MapPointF pa = at(a), pb = at(b);
      return pa.x != pb.x ? pa.x < pb.x : pa.y != pb.y ? pa.y < pb.y : a < b;
    });
    corridor.samePoint.assign(static_cast<size_t>(running), -1);
    for (size_t i = 0; i < order.size();) {
      size_t j = i + 1;
      while (j < order.size() && SamePoint(at(order[i]), at(order[j]).x, at(order[j]).y)) ++j;
      for (size_t k = i; k < j; ++k)
        corridor.samePoint[static_cast<size_t>(order[k])] = order[k + 1 < j ? k + 1 : i];
      i = j;
    }
    corridor.crosses.assign(static_cast<size_t>(running), 0);
    std::vector<int32_t> into;
    for (int32_t g = 0; g < running; ++g) corridor.crosses[static_cast<size_t>(g)] = CrossingsOf(g, &into) > 0;
    // The start map's border nodes: the start map's search reached them.
    MapBorders* sb = Borders(start->catalogIndex);
    const RouteNetwork* net = RouteNet_Of(start);
    if (sb && net && net->regions)
      for (int32_t k = 0; k < sb->count; ++k) {
        const MapPointF at = sb->points[k];
        for (int32_t r = 1; r <= net->highestRegion; ++r) {
          const RouteRegion& rr = net->regions[r];
          for (int32_t i = 0; i < rr.borderCount; ++i) {
            const RegionBorder& b = rr.borders[i];
            if (b.neighbourRegion >= 1 || !(b.costIn < kNoCost) || !SamePoint(at, b.node.x, b.node.y))
              continue;
            sb->nodes[k].costInside = std::min(sb->nodes[k].costInside, Geo_UnitsToMetres(start, b.costIn));
          }
        }
      }
    return corridor.total;
  }

  // Matrix values to the corridor's costs: metres for distance, metres per
  // km/h for time (the province keeps seconds times the time divisor).
  float Factor(const MapBorders& b) const {
    return key == kRouteShortest ? b.distanceScale
                                 : (b.timeDivisor != 0 ? 1.0f / (kSecondsPerMetrePerKmh * b.timeDivisor) : 0.0f);
  }

  int32_t Relax(float r, int32_t target) {
    const RegionEntry& se = engine->catalog->entries[start->catalogIndex];
    const RegionEntry& ee = engine->catalog->entries[end->catalogIndex];
    const float box[4] = {std::min(se.box[0], ee.box[0]) - r, std::min(se.box[1], ee.box[1]) - r,
                          std::max(se.box[2], ee.box[2]) + r, std::max(se.box[3], ee.box[3]) + r};
    Clb_ResetUse(clb);
    const int32_t T = corridor.total;
    std::vector<int32_t> crossings;
    int32_t count = 0;
    bool reached = false;
    for (int32_t k = 0; k < 2 * T; ++k) {
      if (k >= work->openCount) break;
      const int32_t u = work->openNode[k], d = work->openArc[k];
      if (u < 0 || u >= T || d < 0 || d > 1) continue;
      work->state[WorkEntry(u, d, 2)] = kEntrySettled;
      const int32_t mapIndex = corridor.maps[static_cast<size_t>(corridor.position[static_cast<size_t>(u)])];
      MapBorders& b = clb->borders[mapIndex];
      const int32_t local = u - b.firstIndex;
      if (local < 0 || local >= b.count) continue;
      if (d == 1 && u == target) {
        reached = true;
        break;
      }
      if (d == 1) {
        CrossingsOf(u, &crossings);
        const float cost = BorderCost(work, u, 1);
        bool intoEnd = false;
        for (const int32_t v : crossings) {
          const int32_t vm = MapOf(v);
          MapBorders& tb = clb->borders[vm];
          intoEnd = intoEnd || vm == end->catalogIndex;
          if (SettledBorder(work, v, 0) || !(cost < BorderCost(work, v, 0))) continue;
          SetBorder(work, k + 1, v, 0, cost, u, 1);
          BorderNode& into = tb.nodes[v - tb.firstIndex];
          into.costCrossed = cost;
          into.crossedMap = static_cast<int16_t>(mapIndex);
          into.crossedNode = static_cast<int16_t>(local);
        }
        if (intoEnd && target < 0) ++count;
        continue;
      }
      const float factor = Factor(b);
      for (int32_t j = 0; j < b.count; ++j) {
        // Out where it came in is a turn back across the border, never a
        // way through the map (whatever the matrix says of its diagonal).
        if (j == local) continue;
        const int32_t g = b.firstIndex + j;
        if (!corridor.crosses[static_cast<size_t>(g)]) continue;
        const MapPointF at = b.points[j];
        if (at.x < box[0] || at.x > box[2] || at.y < box[1] || at.y > box[3]) continue;
        if (SettledBorder(work, g, 1)) continue;
        const float m = Clb_MatrixCost(clb, Clb_CostKey(clb, mapIndex, key), mapIndex, local, j);
        if (m == kClbUnreachable) continue;
        const float c = BorderCost(work, u, 0) + factor * m;
        if (c < BorderCost(work, g, 1)) {
          SetBorder(work, k + 1, g, 1, c, u, 0);
          b.nodes[j].predecessor = u;
          b.nodes[j].costInside = c;
        }
      }
    }
    return target < 0 || reached ? count : -1;
  }

  // The corridor search; the crossings into the end map, -3 too large.
  int32_t Search(float r) {
    const int32_t total = Collect(r);
    if (total < 0) return total;
    RouteWork_InitBorderNodes(total + 2, work);
    MapBorders* sb = Borders(start->catalogIndex);
    if (sb && sb->firstIndex >= 0)
      for (int32_t j = 0; j < sb->count; ++j)
        if (sb->nodes[j].costInside < kNoCost)
          SetBorder(work, 0, sb->firstIndex + j, 1, sb->nodes[j].costInside, total, 1);
    return Relax(r, -1);
  }

  bool CrossMapStage() {
    // Short of memory the start map's road tables make room for the search
    // and come back after it; the fast-map buffer (the area and point
    // tables of the map in use) comes back when planning ends, failed or not.
    if (clb->lowMemory) {
      Map_ReleaseRoads(start);
      MapEngine_LendFastMap(engine, &fastMap);
    }
    MEMORYSTATUS status;
    GlobalMemoryStatus(&status);
    clb->budget = CrossMap_Budget(status.dwAvailPhys);
    int32_t crossings = Search(start == end ? kCorridorSameMap : kCorridorNear);
    if (crossings != -3 && crossings < 1) {
      Clb_Release(clb);
      crossings = Search(kCorridorWide);
    }
    if (crossings == -3) {
      if (clb->lowMemory) Map_ReloadRoadSlots(start, end);
      return Fail("the corridor of maps holds more border nodes than the search can hold");
    }
    Progress(engine, kProgressCorridor);
    if (clb->lowMemory) {
      Clb_Release(clb);
      clb->budget = -1;
      Map_ReloadRoadSlots(start, nullptr);
      Progress(engine, kProgressLowMemory);
      if (end != start) Map_ReloadRoadSlots(start, end);
    }
    return true;
  }

  // The end map's region borders seeded from its border nodes, then its
  // region-level search.
  void SeedDestination() {
    RouteNetwork* net = RouteNet_Of(end);
    MapBorders* eb = Borders(end->catalogIndex);
    if (!net || !net->regions || !eb) return;
    // The matrices first: computing missing ones would use the work area.
    RouteNet_PrepareMode(end, key);
    // Within one map the start region keeps what the start's search gave
    // its borders to other regions: the ways out of it that never leave the
    // map. Its map borders are reached by crossing only.
    const bool sameMap = start == end;
    for (int32_t r = 0; r <= net->highestRegion; ++r)
      for (int32_t i = 0; i < net->regions[r].borderCount; ++i) {
        RegionBorder& b = net->regions[r].borders[i];
        b.costOut = kNoCost;
        // Only the costs the start reached inside its region: a cost the
        // region level lowered names a predecessor this search redoes.
        if (sameMap && r == startRegion && b.neighbourRegion >= 1 && b.predecessor < 0) continue;
        b.predecessor = -1;
        b.costIn = kNoCost;
      }
    for (int32_t k = 0; k < eb->count; ++k) {
      if (!(eb->nodes[k].costCrossed < kNoCost)) continue;
      const float units = Geo_MetresToUnits(end, eb->nodes[k].costCrossed);
      for (int32_t r = 1; r <= net->highestRegion; ++r)
        for (int32_t i = 0; i < net->regions[r].borderCount; ++i) {
          RegionBorder& b = net->regions[r].borders[i];
          if (b.neighbourRegion < 1 && SamePoint(eb->points[k], b.node.x, b.node.y))
            b.costIn = std::min(b.costIn, units);
        }
    }
    RouteWork_InitNodes(net->totalBorders + kEndSlots, work);
    for (int32_t r = 1; r <= net->highestRegion; ++r)
      for (int32_t i = 0; i < net->regions[r].borderCount; ++i) {
        const RegionBorder& b = net->regions[r].borders[i];
        if (!(b.costIn < kNoCost)) continue;
        const float metres = Geo_UnitsToMetres(end, b.costIn);
        const float c = key == kRouteShortest ? metres / end->routing.distanceScale
                                              : metres * end->routing.timeDivisor;
        const int32_t g = net->regions[r].firstBorder + i;
        const int32_t e = WorkEntry(g, 1);
        if (e < 0) continue;
        crossedIn += b.neighbourRegion < 1;
        OpenList_Insert(work, 0, g, 1, c);
        work->cost[e] = c;
        // The start region's own ways out come from the start (the start
        // marker): they go on across their border only.
        const bool fromStart = sameMap && r == startRegion && b.neighbourRegion >= 1;
        work->predecessor[e] = fromStart ? net->totalBorders : kCrossMapSeed;
        work->arc[e] = 1;
        work->state[e] = kEntryOpen;
      }
    Route_SearchRegions(work, end, key, -1, -1);
  }

  // The destination region's search and the walk back to where the route
  // entered the end map. Returns the end map's border node it entered by,
  // -1 for none, -2 when no route was found.
  int32_t FinishDestination() {
    RouteRegion* region = RouteNet_EnsureRegion(end, endRegion);
    RouteResultBuffer* buffer = start->engine->routeEngine->result;
    if (!region || !region->nodes) return -2;
    const int32_t slots = RouteRegion_Slots(*region);
    const int32_t bordersFrom = region->nodeCount, bordersEnd = region->nodeCount + region->borderCount;
    RouteWork_InitNodes(slots, work);
    for (int32_t i = 0; i < region->borderCount; ++i) {
      const RegionBorder& b = region->borders[i];
      // A border of the map is a way in only where the route crossed into
      // the map: one the region level reached from inside (a predecessor)
      // is where a route passing through the map left it, and a path begun
      // there would seem to have come in across the border.
      const float cost = b.neighbourRegion >= 1 ? b.costOut : b.predecessor < 0 ? b.costIn : kNoCost;
      if (cost < kNoCost) Route_ExpandRegion(work, end, key, endRegion, bordersFrom + i, cost);
    }
    const bool sameMap = start == end;
    if (sameMap && startRegion == endRegion) Route_ExpandRegion(work, end, key, endRegion, startNode, 0);
    int32_t reached = endNode, arc = 0;
    // A destination no way reaches is no route: ending at some node reached
    // near it would claim an arrival where there is none (planning puts the
    // destination on another road then).
    if (Route_SearchLinksChecked(work, end, endRegion, &reached, &arc, slots, key, bordersFrom,
                                 bordersEnd) != 1) {
      linksFailed = true;
      return -2;
    }
    // From the start in its own region the path ends at the start node.
    int32_t first = sameMap && startRegion == endRegion ? startNode : -1;
    const RouteCallbacks none{nullptr, nullptr};
    Route_AssembleInRegion(work, end, endRegion, &first, &reached, arc, none, bordersFrom, bordersEnd);
    if (Route_AppendSteps(end, result, 0, &buffer->result).sourcePoints < 0) return -2;
    if (first < bordersFrom || first >= bordersEnd) return -1;
    int32_t walked = endRegion;
    int32_t x = first - bordersFrom;
    if (region->borders[x].neighbourRegion >= 1) {
      const int32_t slot = Route_WalkRegions(work, end, key, &walked, x, result, 0, none);
      const RouteRegion* w = RouteNet_Region(end, walked);
      if (slot < 0 || !w) return -2;
      x = slot - w->nodeCount;
      if (x < 0 || x >= w->borderCount) return -2;
      region = RouteNet_Region(end, walked);
      // Within one map the walk may end where the route left the start
      // region without leaving the map: that piece is planned from the start.
      if (sameMap && region->borders[x].neighbourRegion >= 1) {
        if (walked != startRegion) return -2;
        return Route_PlanToExit(work, end, key, walked, startNode, slot, result, 0, none) ? -1 : -2;
      }
    }
    const RegionBorder& entered = region->borders[x];
    MapBorders* eb = Borders(end->catalogIndex);
    int32_t best = -1;
    for (int32_t k = 0; eb && k < eb->count; ++k)
      if (SamePoint(eb->points[k], entered.node.x, entered.node.y) &&
          (best < 0 || eb->nodes[k].costCrossed <= eb->nodes[best].costCrossed))
        best = k;
    return best;
  }
};

}  // namespace

int32_t CrossMap_PrepareCosts(MapEngine* engine, int32_t modeKey) {
  CrossMapState* s = engine ? engine->crossMap : nullptr;
  if (!s || !s->clb) return 0;
  if (!Clb_SelectMode(s->clb, modeKey)) return 0;
  s->modeKey = modeKey;
  std::atomic_ref<int32_t>(s->costsReady).store(1);
  return 1;
}

int32_t CrossMap_PrepareNeighbours(MapEngine* engine) {
  CrossMapState* s = engine ? engine->crossMap : nullptr;
  if (!s || !s->clb || !s->costsReady) return 0;
  std::atomic_ref<int32_t> ready(s->neighboursReady);
  ready.store(-1);
  NeiBrd_Build(s->clb);
  ready.store(1);
  return 1;
}

void CrossMap_ClearLegs(MapEngine* engine) {
  if (engine && engine->crossMap) engine->crossMap->legCount = 0;
}

int32_t CrossMap_EstimatedLegs(const MapEngine* engine) {
  const CrossMapState* s = engine ? engine->crossMap : nullptr;
  int32_t n = 0;
  for (int32_t i = 0; s && i < s->legCount && i < kCrossMapLegs; ++i)
    n += s->legs[i].state != kLegDetailed;
  return n;
}

bool Route_TotalAddsUp(const MapEngine* engine, const RouteResult& route, const MapContext* map) {
  constexpr double kSlackMetres = 1.0;       // rounding of the sums of a short route
  constexpr double kSlackShare = 1.0 / 1000;  // and of a long one
  const CrossMapState* s = engine ? engine->crossMap : nullptr;
  const ClbCache* clb = s ? s->clb : nullptr;
  const double ownScale = Geo_UnitsToMetres(map, 1.0f);
  double metres = 0;
  for (int32_t k = 0; k < route.stepCount && route.steps; ++k) {
    const RouteStep& step = route.steps[k];
    const bool known = clb && step.mapId >= 0 && step.mapId < clb->borderMaps &&
                       clb->borders[step.mapId].metresPerUnit > 0;
    metres += step.length * (known ? clb->borders[step.mapId].metresPerUnit : ownScale);
  }
  for (int32_t i = 0; s && i < s->legCount && i < kCrossMapLegs; ++i)
    if (s->legs[i].state != kLegDetailed) metres += s->legs[i].length;
  const double total = route.length;
  return std::isfinite(metres) && std::isfinite(total) &&
         std::fabs(total - metres) <= kSlackMetres + kSlackShare * std::fabs(total);
}

bool CrossMap_ChooseMemoryMode(MapContext* start, MapContext* end) {
  constexpr uint64_t kLowMemoryBytes = 18u << 20;
  CrossMapState* s = start && start->engine ? start->engine->crossMap : nullptr;
  if (!s || !s->clb) return false;
  s->clb->lowMemory = 0;
  if (!end || start == end) return false;
  MEMORYSTATUS status;
  GlobalMemoryStatus(&status);
  if (status.dwAvailPhys >= kLowMemoryBytes) return false;
  s->clb->lowMemory = 1;
  Map_ReleaseRoads(end);
  return true;
}

bool CrossMap_CoversMap(const MapContext* map) {
  const CrossMapState* s = map && map->engine ? map->engine->crossMap : nullptr;
  if (!s || !s->clb || !std::atomic_ref<int32_t>(const_cast<int32_t&>(s->costsReady)).load() ||
      std::atomic_ref<int32_t>(const_cast<int32_t&>(s->neighboursReady)).load() != 1)
    return false;
  const int32_t i = map->catalogIndex;
  if (i < 0 || i >= s->clb->borderMaps) return false;
  const MapBorders& b = s->clb->borders[i];
  for (int32_t k = 0; k < b.count; ++k)
    if (b.nodes[k].twinMap >= 0) return true;
  return false;
}

int32_t CrossMap_Budget(uint64_t available) {
  if (available > 0x1E00000) return 16000000;
  if (available > 0x1200000) return 12000000;
  if (available > 0xC00000) return 8000000;
  return 4000000;
}

CrossMapState* CrossMap_Create(MapEngine* engine) {
  if (!engine) return nullptr;
  auto* s = kit::Zeroed<CrossMapState>();
  if (!s) return nullptr;
  s->clb = ClbCache_Create(engine);
  if (!s->clb) {
    std::free(s);
    return nullptr;
  }
  s->costsReady = 0;
  s->neighboursReady = -1;
  s->modeKey = -1;
  s->boundaryMap = -1;
  engine->crossMap = s;
  return s;
}

void CrossMap_Destroy(MapEngine* engine) {
  if (!engine || !engine->crossMap) return;
  CrossMapState* s = engine->crossMap;
  void* boundary = s->boundary;
  MemPool_Free(engine->pool, &boundary);
  ClbCache_Destroy(s->clb);
  std::free(s);
  engine->crossMap = nullptr;
}

bool CrossMap_DestinationUnreached(const MapEngine* engine) {
  return engine && engine->crossMap && engine->crossMap->destinationUnreached != 0;
}

bool CrossMap_EndMapUnreached(const MapEngine* engine) {
  return engine && engine->crossMap && engine->crossMap->endMapUnreached != 0;
}

const char* CrossMap_Failure(const MapEngine* engine) {
  return engine && engine->crossMap ? engine->crossMap->failure : "the engine has no cross-map state";
}

int32_t Route_SelectCorridorMaps(MapEngine* engine, float radius, int32_t start, int32_t end,
                                 int16_t* list, int32_t capacity) {
  const MapCatalog* c = engine->catalog;
  const int32_t total = MapCatalog_Count(c);
  if (start < 0 || end < 0 || start >= total || end >= total) return 0;
  const kit::PointF a = Centre(c->entries[start]), b = Centre(c->entries[end]);
  const bool everywhere = start == end || (a.x == b.x && a.y == b.y);
  const kit::PointF segment[2] = {a, b};
  int32_t n = 0;
  for (int32_t i = 0; i < total && n < capacity; ++i) {
    const kit::PointF m = Centre(c->entries[i]);
    kit::PointF foot{};
    int32_t piece = 0;
    const float d = everywhere ? 0.0f : kit::Geom_ProjectOnPolyline(segment, 2, m.x, m.y, &foot, &piece);
    if (d < radius) list[n++] = static_cast<int16_t>(i);
  }
  return n;
}

int32_t Route_CorridorSearch(MapEngine* engine, float radius, RouteWorkArea* work,
                             MapContext* start, MapContext* end, int32_t modeKey) {
  CrossMapState* s = engine ? engine->crossMap : nullptr;
  if (!s || !s->clb || !work) return -1;
  Stage stage{engine, s, s->clb, work, start, end, -1, -1, -1, -1, modeKey, nullptr, {}};
  return stage.Search(radius);
}

bool Route_ExtractLegs(MapContext* endMap, int32_t c, MapContext* startMap, int32_t startRegion,
                       int32_t key, int32_t startNode, RouteResult* result) {
  MapEngine* engine = endMap->engine;
  CrossMapState* s = engine->crossMap;
  ClbCache* clb = s->clb;
  const int32_t endIndex = endMap->catalogIndex;
  if (c < 0 || endIndex < 0 || endIndex >= clb->borderMaps || c >= clb->borders[endIndex].count) {
    s->legs[0] = {endIndex, -1, -1, result->stepCount, result->time, result->length, kLegDetailed};
    s->legPoints[0] = result->pointCount > 0 ? result->points[0] : MapPointF{0, 0};
    s->legCount = 1;
    if (result->stepCount > 0) result->steps[result->stepCount - 1].firstPoint = result->pointCount - 1;
    return true;
  }
  int32_t slot = kCrossMapLegs - 1;
  s->legs[slot] = {endIndex, c, -1, result->stepCount, result->time, result->length, kLegDetailed};
  s->legPoints[slot] = clb->borders[endIndex].points[c];
  int32_t map = endIndex, node = c;
  for (;;) {
    const BorderNode& here = clb->borders[map].nodes[node];
    // Back across to the node the route crossed from (its twin before the
    // crossing named one).
    const bool crossed = here.crossedMap >= 0;
    const int32_t v = crossed ? here.crossedMap : here.twinMap, w = crossed ? here.crossedNode : here.twinNode;
    if (v < 0 || w < 0 || v >= clb->borderMaps || w >= clb->borders[v].count) break;
    if (slot - 1 <= 0) break;  // at most 255 legs: a chain that long is cut
    --slot;
    MapBorders& vb = clb->borders[v];
    const int32_t pred = vb.nodes[w].predecessor;
    const int32_t p = pred - vb.firstIndex;
    CrossMapLeg& leg = s->legs[slot];
    leg = {v, p, w, -1, 0, 0, kLegEstimated};
    s->legPoints[slot] = vb.points[w];
    if (pred < 0 || p < 0 || p >= vb.count) {
      leg.entryNode = -1;
      break;
    }
    float hours = 0, metres = 0;
    if (Leg_Estimate(clb, key, v, p, w, &hours, &metres)) {
      leg.time = hours;
      leg.length = metres;
      result->time += hours;
      result->length += metres;
    }
    map = v;
    node = p;
  }
  const int32_t count = kCrossMapLegs - slot;
  std::memmove(&s->legs[0], &s->legs[slot], sizeof(CrossMapLeg) * static_cast<size_t>(count));
  std::memmove(&s->legPoints[0], &s->legPoints[slot], sizeof(MapPointF) * static_cast<size_t>(count));
  s->legCount = count;
  // Leg 0 is the start map's: planned now from the start to its exit.
  CrossMapLeg& first = s->legs[0];
  const float time0 = result->time, length0 = result->length;
  const int32_t steps0 = result->stepCount;
  bool planned = true;
  if (count > 1 && first.map == startMap->catalogIndex && first.exitNode >= 0 &&
      first.exitNode < clb->borders[first.map].count) {
    const MapPointF at = clb->borders[first.map].points[first.exitNode];
    // The crossing took the cheapest entry there that the start map's
    // search reached: the route goes to it, or to the next one there.
    EntryRef entries[kEntriesAtPointMax];
    const int32_t atExit = MapEntriesAt(startMap, first.exitNode, at.x, at.y, true, entries);
    RouteWorkArea* work = RouteWork_Get(engine);
    planned = false;
    for (int32_t e = 0; work && e < atExit && !planned; ++e) {
      RouteRegion* rr = RouteNet_EnsureRegion(startMap, entries[e].region);
      if (rr && rr->nodes)
        planned = Route_SearchMap(work, startMap, startRegion, entries[e].region, key,
                                  RouteCallbacks{nullptr, nullptr}, result, 0, startNode,
                                  rr->nodeCount + entries[e].border) == 1;
    }
    RouteWork_Release(engine);
    first.entryNode = -1;
  }
  first.time = result->time - time0;
  first.length = result->length - length0;
  first.state = kLegDetailed;
  first.stepIndex = result->stepCount - steps0;
  const int32_t added = first.stepIndex;
  for (int32_t i = 1; i < count; ++i)
    if (s->legs[i].stepIndex > 0) s->legs[i].stepIndex += added;
  s->legs[count - 1].stepIndex = result->stepCount;
  if (result->stepCount > 0) result->steps[result->stepCount - 1].firstPoint = result->pointCount - 1;
  return planned;
}

int32_t Route_PlanMultiMap(RouteWorkArea* work, MapContext* startMap, int32_t startRegion,
                           MapContext* endMap, int32_t endRegion, int32_t modeKey,
                           RouteResult* result, int32_t startNode, int32_t endNode) {
  if (!work || !startMap || !endMap || !result || !startMap->engine) return 0;
  MapEngine* engine = startMap->engine;
  CrossMapState* s = engine->crossMap;
  if (!s || !s->clb || !s->costsReady || startMap->catalogIndex < 0 || endMap->catalogIndex < 0 ||
      startMap->catalogIndex >= s->clb->borderMaps || endMap->catalogIndex >= s->clb->borderMaps) {
    if (s) s->failure = "the cross-map data is not ready";
    return 0;
  }
  // The neighbour table is made by the worker at start: wait for it, but
  // never for ever on a table nothing will make.
  const DWORD since = GetTickCount();
  while (std::atomic_ref<int32_t>(s->neighboursReady).load() != 1) {
    if (GetTickCount() - since >= kNeighbourWaitMs) {
      s->failure = "the neighbour-border table was not made";
      return 0;
    }
    Sleep(kNeighbourPollMs);
  }
  if (modeKey != s->modeKey && !CrossMap_PrepareCosts(engine, modeKey)) {
    s->failure = "the province costs do not read for the route mode";
    return 0;
  }
  s->failure = nullptr;
  s->destinationUnreached = 0;
  s->endMapUnreached = 0;
  s->result = result;
  s->legCount = 0;
  Stage stage{engine, s, s->clb, work, startMap, endMap, startRegion, endRegion, startNode, endNode,
              modeKey, result, {}};
  if (!stage.CrossMapStage()) {
    Clb_Release(s->clb);
    return 0;
  }
  Progress(engine, kProgressCrossed);
  stage.SeedDestination();
  Progress(engine, kProgressSeeded);
  const int32_t entry = stage.FinishDestination();
  if (entry == -2) {
    s->failure = "no route reaches the destination from the borders of its map";
    s->destinationUnreached = stage.crossedIn > 0 && stage.linksFailed;
    s->endMapUnreached = stage.crossedIn == 0;
    Clb_Release(s->clb);
    return -1;
  } else if (!Route_ExtractLegs(endMap, entry, startMap, startRegion, modeKey, startNode, result)) {
    s->failure = "no route leads from the start to where the route leaves its map";
    s->legCount = 0;
    Clb_Release(s->clb);
    return -1;
  }
  Progress(engine, kProgressDestination);
  Clb_Release(s->clb);
  Progress(engine, kProgressDone);
  return 1;
}

int32_t Route_ExpandLegsInMap(MapHandle handle, bool inFrame) {
  MapContext* map = MapHandle_Context(handle);
  if (!map || !map->engine || !map->engine->crossMap) return 0;
  MapEngine* engine = map->engine;
  CrossMapState* s = engine->crossMap;
  if (!s->result || s->legCount <= 2) return 0;
  bool pending = false;
  for (int32_t i = 1; i < s->legCount - 1; ++i)
    if (s->legs[i].map == map->catalogIndex && s->legs[i].state != kLegDetailed) pending = true;
  if (!pending) return 0;
  // The route, its legs, the cost cache and the work area are planning's:
  // the expansion runs only while it holds the navigator's word.
  // Without a navigator (a planning tool) the engine's word alone guards.
  int32_t noNavigator = 0;
  int32_t* navWord = engine->nav ? &engine->nav->busy : &noNavigator;
  if (!kit::BusyState_TryEnter(navWord, kNavBusyExpand)) return -1;
  const bool engineHeld = inFrame ? kit::Busy_Read(&engine->busy) == kEngineBusyRender
                                  : kit::BusyState_TryEnter(&engine->busy, kEngineBusyPlan);
  if (!engineHeld) {
    kit::BusyState_Leave(navWord, kNavBusyExpand);
    return -1;
  }
  RouteResult* result = s->result;
  RouteWorkArea* work = nullptr;
  int32_t detailed = 0;
  int32_t step = s->legs[0].stepIndex;
  DrawState* draw = engine->draw;
  for (int32_t i = 1; i < s->legCount - 1; ++i) {
    CrossMapLeg& leg = s->legs[i];
    if (leg.state == kLegDetailed) {
      step = leg.stepIndex;
      continue;
    }
    if (leg.map != map->catalogIndex) continue;
    // A route that only touches the map at one border node (in and out at
    // the same node) has nothing to detail there.
    if (leg.entryNode >= 0 && leg.entryNode == leg.exitNode) {
      leg.state = kLegDetailed;
      result->time -= leg.time;
      result->length -= leg.length;
      leg.stepIndex = step;
      ++detailed;
      continue;
    }
    if (draw && draw->mapEventFn) draw->mapEventFn(&draw->mapEventPair, kMapEventLegBegin, 0, 0);
    if (!work) work = RouteWork_Get(engine);
    const MapBorders* b = leg.map < s->clb->borderMaps ? &s->clb->borders[leg.map] : nullptr;
    // The entries the crossing read the leg's cost between first, then the
    // others at the same two points.
    EntryRef ins[kEntriesAtPointMax], outs[kEntriesAtPointMax];
    int32_t inCount = 0, outCount = 0;
    if (b && leg.entryNode >= 0 && leg.exitNode >= 0 && leg.entryNode < b->count && leg.exitNode < b->count) {
      inCount = MapEntriesAt(map, leg.entryNode, b->points[leg.entryNode].x, b->points[leg.entryNode].y, false, ins);
      outCount = MapEntriesAt(map, leg.exitNode, b->points[leg.exitNode].x, b->points[leg.exitNode].y, false, outs);
    }
    const int32_t before = result->stepCount;
    if (work && inCount > 0 && outCount > 0) {
      // The route's type first; a leg it finds no way through (a type the
      // province files do not hold is crossed by fastest costs) is detailed
      // by fastest costs as it was estimated.
      auto search = [&](int32_t key) {
        for (int32_t p = 0; p < inCount; ++p)
          for (int32_t q = 0; q < outCount; ++q) {
            const EntryRef in = ins[p], out = outs[q];
            RouteNet_LoadRegions(map, in.region, out.region);
            RouteRegion* from = RouteNet_Region(map, in.region);
            RouteRegion* to = RouteNet_Region(map, out.region);
            if (from && to && from->nodes && to->nodes &&
                Route_SearchMap(work, map, in.region, out.region, key, RouteCallbacks{nullptr, nullptr}, result,
                                step, from->nodeCount + in.border, to->nodeCount + out.border) == 1)
              return true;
          }
        return false;
      };
      const int32_t key = s->modeKey > 0 ? s->modeKey : kRouteFastest;
      if (search(key) || (key != kRouteFastest && search(kRouteFastest))) {
        leg.state = kLegDetailed;
        result->time -= leg.time;
        result->length -= leg.length;
        const int32_t added = result->stepCount - before;
        step += added;
        leg.stepIndex = step;
        for (int32_t j = i + 1; j < s->legCount; ++j)
          if (s->legs[j].stepIndex > 0) s->legs[j].stepIndex += added;
        ++detailed;
        ++s->expanded;
      }
    }
    if (draw && draw->mapEventFn) draw->mapEventFn(&draw->mapEventPair, kMapEventLegEnd, 0, 0);
  }
  if (work) RouteWork_Release(engine);
  if (!inFrame) kit::BusyState_Leave(&engine->busy, kEngineBusyPlan);
  kit::BusyState_Leave(navWord, kNavBusyExpand);
  return detailed;
}
