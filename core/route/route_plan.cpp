#include "core/route/route_plan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/map/map_nearby.h"
#include "core/map/map_table.h"
#include "core/route/cross_map.h"
#include "core/route/route_cost.h"
#include "core/route/route_ends.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "core/route/route_reach.h"
#include "core/route/route_result.h"
#include "core/route/route_search.h"
#include "core/route/route_work.h"
#include "core/view/map_view.h"
#include "kit/busy.h"
#include "platform/platform.h"

namespace {

constexpr float kAtNode = 3.0f;  // map units: an end this near a node starts there
constexpr float kAutomaticRadius = -1.0f;
// An end no route joins with the other goes on another road, at most this
// much farther from its point than its nearest road: beyond it a driver is
// better told that no route reaches the destination.
constexpr float kMoveEndMetres = 1000.0f;
// Plannings of one leg at most, the first one included, while ends move.
constexpr int32_t kMostAttempts = 32;
// A part of the network is the smaller one when a search from it settles
// fewer than half the entries a search from the other end settles.
constexpr int64_t kSmallerPart = 2;

void Progress(MapEngine* engine, int32_t percent) {
  if (auto progress = RouteServices_Get()->progress) progress(engine, percent);
}

// Claims the engine's word with a bounded wait: one compare-and-swap per
// poll, and no planning waits for ever on a word nothing will release.
bool EnterEngine(MapEngine* engine) {
  const DWORD since = GetTickCount();
  while (!kit::BusyState_TryEnter(&engine->busy, kEngineBusyPlan)) {
    if (GetTickCount() - since >= kPlanBusyWaitMs) return false;
    Sleep(kPlanBusyPollMs);
  }
  return true;
}

// The first ordinary node of the region within kAtNode of (x, y), -1 none.
int32_t NodeAt(const RouteRegion& r, float x, float y) {
  for (int32_t k = 0; k < r.nodeCount; ++k)
    if (std::fabs(r.nodes[k].x - x) < kAtNode && std::fabs(r.nodes[k].y - y) < kAtNode) return k;
  return -1;
}

// The ordinary node of the region within kAtNode of (x, y) on `road`, or
// in a junction one of whose members is on it; -1 none.
int32_t NodeOnRoadAt(const RouteRegion& r, float x, float y, kit::ObjId road) {
  auto on = [&](int32_t k) { return r.nodes[k].road[0] == road || r.nodes[k].road[1] == road; };
  for (int32_t k = 0; k < r.nodeCount; ++k) {
    if (!(std::fabs(r.nodes[k].x - x) < kAtNode && std::fabs(r.nodes[k].y - y) < kAtNode)) continue;
    if (on(k)) return k;
    const int16_t jn = r.nodeJunction ? r.nodeJunction[k] : -1;
    if (jn < 0 || jn >= r.junctionCount) continue;
    const RouteJunction& j = r.junctions[jn];
    for (int32_t m = 0; m < j.memberCount; ++m)
      if (j.member[m] >= 0 && j.member[m] < r.nodeCount && on(j.member[m])) return k;
  }
  return -1;
}

// A route end on the point of a border node of its region (where a road
// crosses from one tile into the next) moves this far into the region along
// the border node's arc: on the point itself the end would join the border
// node, through which a search never passes, and a path from it would seem
// to come in across the border.
constexpr float kOnBorder = 1.0f;       // map units
constexpr float kOffBorderStep = 2.0f;  // map units

void OffBorder(const RouteRegion& r, RouteNode* image) {
  const int32_t real = r.nodeCount + r.borderCount;
  for (int32_t i = r.nodeCount; i < real; ++i) {
    const RouteNode& b = r.nodes[i];
    if (std::fabs(b.x - image->x) >= kOnBorder || std::fabs(b.y - image->y) >= kOnBorder) continue;
    for (int32_t a = 0; a < kNodeArcs; ++a) {
      const int32_t n = b.next[a];
      if (n < 0 || n >= real) continue;
      const float dx = r.nodes[n].x - b.x, dy = r.nodes[n].y - b.y, d = std::hypot(dx, dy);
      if (!(d > 0)) continue;
      const float step = std::min(kOffBorderStep, d / 2);
      image->x = b.x + dx / d * step;
      image->y = b.y + dy / d * step;
      return;
    }
  }
}

bool Routable(const MapContext* map) {
  const RouteNetwork* net = RouteNet_Of(map);
  return net && net->loaded && net->regions && net->header.classCount > 0;
}

void ClearNode(RouteNode* n) {
  RouteNode_Clear(n);
  RouteNode_ClearArcs(n);
}

// A road an end is not to go on: one tried already (region -1: wherever it
// lies), or one a search reached whole from a part of the network that
// joins nothing the other end needs (within that region).
struct RoadBar {
  int32_t region;
  kit::ObjId road;
};

// Keeps the roads a route of `type` may start or end on: a class the type
// uses, and a road with an arc in the network of the region its foot lies
// in (a road closed to cars is drawn but not routed), not barred. Each
// region's roads with an arc are gathered once a search, when a candidate
// first lies in it: candidates of neighbouring regions in turn would
// otherwise load each region again and again into the two working slots
// (22 loads to place a route's ends in Andorra).
struct UsableRoads {
  MapContext* map;
  int32_t type;
  const std::vector<RoadBar>* bars;
  struct RegionRoads {
    int32_t region;
    std::vector<kit::ObjId> roads;  // sorted
  };
  std::vector<RegionRoads> seen;

  const std::vector<kit::ObjId>* RoadsOf(int32_t r) {
    for (const RegionRoads& s : seen)
      if (s.region == r) return &s.roads;
    const RouteRegion* region = RouteNet_EnsureRegion(map, r);
    if (!region || !region->nodes) return nullptr;
    RegionRoads s{r, {}};
    const int32_t real = region->nodeCount + region->borderCount;
    for (int32_t k = 0; k < real; ++k) {
      const RouteNode& n = region->nodes[k];
      for (int32_t b = 0; b < 2; ++b)
        if (n.next[2 * b] >= 0 || n.next[2 * b + 1] >= 0) s.roads.push_back(n.road[b]);
    }
    std::sort(s.roads.begin(), s.roads.end());
    s.roads.erase(std::unique(s.roads.begin(), s.roads.end()), s.roads.end());
    seen.push_back(std::move(s));
    return &seen.back().roads;
  }

  static bool Keep(void* user, kit::ObjId road, float x, float y) {
    auto* u = static_cast<UsableRoads*>(user);
    if (Route_TypeExcludesClass(u->map, u->type, kit::ObjId_Class(&road))) return false;
    const int32_t r = RouteNet_RegionAt(u->map, x, y);
    if (r < 0) return false;
    if (u->bars)
      for (const RoadBar& bar : *u->bars)
        if (bar.road == road && (bar.region < 0 || bar.region == r)) return false;
    const std::vector<kit::ObjId>* roads = u->RoadsOf(r);
    return roads && std::binary_search(roads->begin(), roads->end(), road);
  }
};

// Where an end goes: the foot of its point on a road, the road, the foot's
// region, and whether the end was moved off its nearest road.
struct EndPlace {
  kit::PointF foot{};
  kit::ObjId road = 0;
  int32_t region = -1;
  bool moved = false;
};

// The nearest usable road to (x, y) within `radius` (automatic when below
// 0), passing the barred ones.
bool FindPlace(MapContext* map, int32_t type, float x, float y, float radius,
               const std::vector<RoadBar>* bars, EndPlace* place, bool preferOrdinary = true) {
  const RouteNetwork* net = RouteNet_Of(map);
  if (!net || !net->loaded) return false;
  UsableRoads usable{map, type, bars, {}};
  const LinkFilter filter{UsableRoads::Keep, &usable};
  EndPlace found;
  if (!Route_FindNearestLink(map, net->header.classCount, net->header.classCodes, x, y, radius, preferOrdinary,
                             &found.foot, &found.road, &filter))
    return false;
  found.region = RouteNet_RegionAt(map, found.foot.x, found.foot.y);
  *place = found;
  return true;
}

enum class Outcome {
  kFound,
  kUnjoined,  // both ends on the network, but no search joined them
  kRefused,   // anything else: the planning stops there
};

struct Planning {
  MapContext* start;
  MapContext* end;
  MapHandle endHandle;
  RouteEngine* re;
  RouteWorkArea* work;
  int32_t type;
  RouteCallbacks callbacks;
  RouteResult* leg;
  EndPlace from{}, to{};
  int32_t startNode = -1, endNode = -1;
  MapPointF startAt{};  // where the route must begin: the start node's position
  bool startAttached = false, endAttached = false;
  // After a planning no search joined: how far each end's search got.
  RouteReach startReach{}, endReach{};
  // After a planning across maps: the route got into the destination's map
  // and reached the destination from none of the borders it crossed there.
  bool destinationUnreached = false;
  // After a planning across maps: the route got into no border of the
  // destination's map.
  bool endMapUnreached = false;

  RouteResultBuffer* buffer() const { return re->result; }

  bool Fail(const char* why) {
    buffer()->failure = why;
    return false;
  }

  // `sx, sy` and `ex, ey`: where each end starts at a node when one lies
  // there (the point asked for, or the foot of an end moved to another road).
  void Splice(const RouteStartMatch* match, float sx, float sy, float ex, float ey) {
    RouteEnds& ends = *re->ends;
    RouteRegion* sr = RouteNet_Region(start, from.region);
    RouteRegion* er = RouteNet_Region(end, to.region);
    const int32_t s = sr->nodeCount + sr->borderCount;
    OffBorder(*sr, &ends.startImage);
    sr->nodes[s] = ends.startImage;
    ClearNode(&sr->nodes[s + 1]);
    RouteEnds_SplitLink(start, from.region, s + 1, s, ends.startSave);
    ends.startImage = sr->nodes[s];
    // A start on a node is that node: its image joins nothing, so the
    // destination's arc must not end at it (a destination just past such a
    // start was joined to the image and reached only from its far side).
    startNode = NodeAt(*sr, sx, sy);
    if (startNode >= 0) ClearNode(&sr->nodes[s]);
    const int32_t e = er->nodeCount + er->borderCount;
    if (end != start || to.region != from.region) ClearNode(&er->nodes[e]);
    OffBorder(*er, &ends.endImage);
    er->nodes[e + 1] = ends.endImage;
    RouteEnds_SplitLink(end, to.region, e + 2, e + 1, ends.endSave);
    ends.endImage = er->nodes[e + 1];

    if (startNode < 0) {
      startNode = s;
      startAttached = RouteEnds_AttachStart(match, start, from.region, s, ends.startSave) != 0;
    }
    startAt = {sr->nodes[startNode].x, sr->nodes[startNode].y};
    // A destination whose foot lands on a node of its road is that node: a
    // temporary node there joins the node by an arc of no length, and at a
    // junction (whose arms the search follows, not its members' arcs) no
    // route would ever arrive by it.
    endNode = NodeAt(*er, ex, ey);
    if (endNode < 0) endNode = NodeOnRoadAt(*er, to.foot.x, to.foot.y, to.road);
    if (endNode < 0) endNode = e + 1;
    ends.endMap = endHandle;
    ends.endRegion = to.region;
    ends.endSlot = endNode;
    if (endNode == e + 1) endAttached = RouteEnds_Attach(end, to.region, e + 1, ends.endSave) != 0;
  }

  void Unsplice() {
    RouteEnds& ends = *re->ends;
    if (endAttached) RouteEnds_Detach(end, to.region, ends.endSave);
    if (startAttached) RouteEnds_Detach(start, from.region, ends.startSave);
    startAttached = endAttached = false;
    for (auto [map, region] : {std::pair{start, from.region}, std::pair{end, to.region}})
      if (RouteRegion* r = RouteNet_Region(map, region)) r->endsAttached = 0;
    ends.endMap = nullptr;
  }

  Outcome Search() {
    const RoutePlanMultiMapFn multi = RouteServices_Get()->planMultiMap;
    // Within one map the best route may still leave it and come back: with
    // the cross-map data ready the stage plans that too.
    if (start == end && !(multi && CrossMap_CoversMap(start))) {
      if (Route_SearchMap(work, start, from.region, to.region, type, callbacks, leg, 0, startNode,
                          endNode) == 1)
        return Outcome::kFound;
      // A region that did not read is damaged data, not a route that
      // cannot be.
      if (const char* why = RouteNet_Of(start)->failure) {
        Fail(why);
        return Outcome::kRefused;
      }
      Fail("no route joins the start and the destination");
      return Outcome::kUnjoined;
    }
    // Short of memory the end map gives its road tables up for the stage;
    // a planning that fails takes them back (loaded tables are left alone).
    const bool lowMemory = CrossMap_ChooseMemoryMode(start, end);
    if (Route_SearchMap(work, start, from.region, -1, type, callbacks, leg, 0, startNode, -1) < 0) {
      if (lowMemory) Map_ReloadRoadSlots(start, end);
      Fail("no route leaves the start");
      return Outcome::kUnjoined;
    }
    Progress(start->engine, 30);
    const int32_t stage = multi(work, start, from.region, end, to.region, type, leg, startNode, endNode);
    if (stage == 1) return Outcome::kFound;
    if (lowMemory) Map_ReloadRoadSlots(start, end);
    destinationUnreached = stage < 0 && CrossMap_DestinationUnreached(start->engine);
    endMapUnreached = stage < 0 && start != end && CrossMap_EndMapUnreached(start->engine);
    const char* why = CrossMap_Failure(start->engine);
    Fail(why ? why : "no route joins the start and the destination");
    return stage < 0 ? Outcome::kUnjoined : Outcome::kRefused;
  }

  // One planning between the places of the ends.
  Outcome Attempt(const RouteStartMatch* match, float sx, float sy, float ex, float ey) {
    RouteResultBuffer* b = buffer();
    destinationUnreached = endMapUnreached = false;
    b->failure = nullptr;
    b->turnsDropped = 0;
    b->cutAtStart = 0;
    b->result.pointCount = 0;
    b->result.stepCount = 0;
    re->ends->endSlot = -1;
    CrossMap_ClearLegs(start->engine);
    RouteResult_Clear(leg);
    for (MapContext* m : {start, end}) RouteNet_Of(m)->failure = nullptr;
    RouteEnds& ends = *re->ends;
    ClearNode(&ends.startImage);
    ClearNode(&ends.endImage);
    ends.startImage.x = from.foot.x;
    ends.startImage.y = from.foot.y;
    ends.startImage.road[0] = from.road;
    ends.endImage.x = to.foot.x;
    ends.endImage.y = to.foot.y;
    ends.endImage.road[0] = to.road;
    if (start == end && from.foot.x == to.foot.x && from.foot.y == to.foot.y) {
      Fail("the start and the destination lie on the same point of the road");
      return Outcome::kRefused;
    }
    // The matrices are made before the ends are spliced in: when the map
    // lacks them they are computed region by region, which would read the
    // working regions afresh.
    RouteNet_PrepareMode(start, type);
    if (end != start) {
      // The end map's too: the cross-map stage prepares them again after
      // the ends are spliced in, and a computed mode is then only copied.
      RouteNet_PrepareMode(end, type);
      RouteNet_ReleaseBlocks(end);
    }
    if (start == end) {
      RouteNet_LoadRegions(start, from.region, to.region);
    } else {
      RouteNet_LoadRegions(start, from.region, start->routing.regions[1]);
      RouteNet_LoadRegions(end, end->routing.regions[0], to.region);
    }
    if (!RouteNet_Working(start, from.region) || !RouteNet_Working(end, to.region)) {
      RouteNet_ReleaseBlocks(start);
      Fail(RouteNet_Failure(RouteNet_Working(start, from.region) ? end : start));
      return Outcome::kRefused;
    }
    Progress(start->engine, 5);
    Splice(match, sx, sy, ex, ey);
    Progress(start->engine, 10);
    const Outcome outcome = Search();
    if (outcome == Outcome::kUnjoined) {
      // Measured with the ends still spliced in; the searches' own failure
      // stays the one told.
      const char* why = b->failure;
      Route_Reach(work, start, type, from.region, startNode, &startReach);
      Route_Reach(work, end, type, to.region, endNode, &endReach);
      b->failure = why;
    }
    RouteNet_ReleaseBlocks(start);
    Unsplice();
    if (outcome != Outcome::kFound) {
      RouteResult_Clear(leg);
      return outcome;
    }
    if (leg->pointCount < 2 || !(leg->length >= 0) || leg->time == 0) {
      Fail("the route found is empty");
      RouteResult_Clear(leg);
      return Outcome::kRefused;
    }
    // A piece that does not begin at the start (a search that reached the
    // destination from somewhere else) is no route: the caller's fallbacks
    // (another route type, the start without the car's match) must see it.
    // A path longer than a piece holds is cut at its start by design.
    if (!b->cutAtStart && (std::fabs(leg->points[0].x - startAt.x) > kAtNode ||
                           std::fabs(leg->points[0].y - startAt.y) > kAtNode)) {
      Fail("the route found does not begin at the start");
      RouteResult_Clear(leg);
      return Outcome::kRefused;
    }
    if (!Route_TotalAddsUp(start->engine, *leg, start)) {
      Fail("the route's length disagrees with its own steps: the map data is damaged");
      RouteResult_Clear(leg);
      return Outcome::kRefused;
    }
    return Outcome::kFound;
  }
};

// The work area taken for one planning and given back at its end, found
// or not.
struct WorkTaking {
  explicit WorkTaking(MapEngine* e) : engine(e), work(RouteWork_Get(e)) {}
  ~WorkTaking() { RouteWork_Release(engine); }
  WorkTaking(const WorkTaking&) = delete;
  WorkTaking& operator=(const WorkTaking&) = delete;
  MapEngine* engine;
  RouteWorkArea* work;
};

// How far from (x, y) another road for an end may lie: its nearest road's
// distance and kMoveEndMetres beyond.
float MoveRadius(const MapContext* map, const EndPlace& nearest, float x, float y) {
  return std::hypot(nearest.foot.x - x, nearest.foot.y - y) + Geo_MetresToUnits(map, kMoveEndMetres);
}

}  // namespace

int32_t Route_FindUsableLink(MapContext* map, int32_t type, float x, float y, kit::PointF* point,
                             kit::ObjId* road, bool preferOrdinary) {
  EndPlace place;
  if (!FindPlace(map, type, x, y, kAutomaticRadius, nullptr, &place, preferOrdinary)) return 0;
  *point = place.foot;
  *road = place.road;
  return 1;
}

RouteResult* Route_PlanInMap(int32_t, const RouteStartMatch* match, MapHandle startMap, int32_t,
                             MapHandle endMap, float startX, float startY, float endX, float endY,
                             int32_t type, RouteNameFn name, RouteRoadFn road, RouteResult* leg) {
  MapContext* start = MapHandle_Context(startMap);
  MapContext* end = MapHandle_Context(endMap);
  RouteEngine* re = start && start->engine ? start->engine->routeEngine : nullptr;
  if (!start || !end || !leg || !re) return nullptr;
  const WorkTaking taking(start->engine);
  Planning p{start, end, endMap, re, taking.work, type, {name, road}, leg};
  RouteResultBuffer* buffer = re->result;
  buffer->failure = nullptr;
  buffer->turnsDropped = 0;
  buffer->cutAtStart = 0;
  buffer->movedEnds = 0;
  re->ends->endSlot = -1;
  CrossMap_ClearLegs(start->engine);
  RouteResult_Clear(leg);
  if (!p.work) {
    p.Fail("no memory for the route search");
    return nullptr;
  }
  const RouteNetwork* net = RouteNet_Of(start);
  if (net && net->header.modeCount == 1) p.type = net->header.modeKeys[0];
  // What goes wrong in this planning is told, not what went wrong before.
  for (MapContext* m : {start, end})
    if (Routable(m)) RouteNet_Of(m)->failure = nullptr;
  if (!Routable(start) || !Routable(end)) {
    p.Fail(RouteNet_Failure(Routable(start) ? end : start));
    return nullptr;
  }
  if (start != end && !RouteServices_Get()->planMultiMap) {
    p.Fail("routes across region maps are planned by the cross-map stage, which is not there");
    return nullptr;
  }
  buffer->result.pointCount = 0;
  buffer->result.stepCount = 0;
  if (!FindPlace(start, p.type, startX, startY, kAutomaticRadius, nullptr, &p.from)) {
    p.Fail("no road near the start");
    return nullptr;
  }
  if (!FindPlace(end, p.type, endX, endY, kAutomaticRadius, nullptr, &p.to)) {
    p.Fail("no road near the destination");
    return nullptr;
  }
  if (p.from.region < 0 || p.to.region < 0) {
    p.Fail("the nearest road lies outside every routing region");
    return nullptr;
  }
  Progress(start->engine, 2);
  // Each end goes on its nearest road. When no route joins them, the end
  // whose part of the network is the smaller one (a pocket of streets with
  // no road out, a one-way road that ends nowhere) goes on the next nearest
  // road outside that part, within kMoveEndMetres more, and the planning is
  // made again: a route never ends somewhere else claiming to arrive. A
  // start that moves takes the destination back to its own nearest road,
  // which the new start may reach.
  const EndPlace nearestTo = p.to;
  const float startRadius = MoveRadius(start, p.from, startX, startY);
  const float endRadius = MoveRadius(end, p.to, endX, endY);
  std::vector<RoadBar> startBars, endBars;
  // The preference for the car's road grows once a planning, not once an
  // attempt.
  const float preferred = re->preference ? re->preference->factor : 1.0f;
  for (int32_t attempt = 1;; ++attempt) {
    if (re->preference) re->preference->factor = preferred;
    // The car's road match belongs to its own road only.
    const Outcome outcome =
        p.Attempt(p.from.moved ? nullptr : match, p.from.moved ? p.from.foot.x : startX,
                  p.from.moved ? p.from.foot.y : startY, p.to.moved ? p.to.foot.x : endX,
                  p.to.moved ? p.to.foot.y : endY);
    if (outcome == Outcome::kFound) break;
    if (outcome == Outcome::kRefused) {
      Progress(start->engine, 100);
      return nullptr;
    }
    // The end that moves first: the destination when the route got into
    // its map and no border crossed there reaches it (how far a road leads
    // on from the destination says nothing of whether a route reaches it:
    // a one-way road out of a dead end leads everywhere and is reached from
    // nowhere); else one whose part stays inside its map while the other's
    // goes on beyond it, else the one whose part is clearly the smaller
    // (fewer entries settled), else the destination. A part known to be the
    // smaller one and to stay in its map is barred whole.
    const RouteReach& sr = p.startReach;
    const RouteReach& er = p.endReach;
    // A start whose part of the network crossed into no border of the
    // destination's map moves first, off all of that part its map holds
    // (the part may span several maps, and so leave its own).
    const bool startFirst = p.endMapUnreached ||
                            (!p.destinationUnreached &&
                             (sr.leaves != er.leaves ? !sr.leaves : sr.entries * kSmallerPart < er.entries));
    const bool startSmaller = startFirst && (!sr.leaves || p.endMapUnreached);
    const bool endSmaller = !startFirst && !er.leaves && (sr.leaves || er.entries * kSmallerPart < sr.entries);
    bool moved = false;
    for (int32_t k = 0; k < 2 && !moved && attempt < kMostAttempts; ++k) {
      if ((k == 0) == startFirst) {
        startBars.push_back({-1, p.from.road});
        if (startSmaller)
          for (kit::ObjId r : p.startReach.roads) startBars.push_back({p.from.region, r});
        EndPlace place;
        if (FindPlace(start, p.type, startX, startY, startRadius, &startBars, &place) && place.region >= 0) {
          place.moved = true;
          p.from = place;
          // Out of a part that reaches nothing, the destination may be
          // reached on its own nearest road after all.
          if (startSmaller) {
            p.to = nearestTo;
            endBars.clear();
          }
          moved = true;
        }
      } else {
        endBars.push_back({-1, p.to.road});
        if (endSmaller)
          for (kit::ObjId r : p.endReach.roads) endBars.push_back({p.to.region, r});
        EndPlace place;
        if (FindPlace(end, p.type, endX, endY, endRadius, &endBars, &place) && place.region >= 0) {
          place.moved = true;
          p.to = place;
          moved = true;
        }
      }
    }
    if (!moved) {
      p.Fail("no route reaches the destination");
      Progress(start->engine, 100);
      return nullptr;
    }
  }
  buffer->movedEnds = (p.from.moved ? kMovedStart : 0) | (p.to.moved ? kMovedDestination : 0);
  Progress(start->engine, 100);
  return &buffer->result;
}

RouteResult* Route_PlanBetweenMaps(MapEngine* engine, int32_t passThrough,
                                   const RouteStartMatch* match, MapView* mainView,
                                   const RoutePlanRequest* q) {
  if (!engine || !q || !engine->routeEngine) return nullptr;
  RouteResultBuffer* buffer = engine->routeEngine->result;
  if (!MapEngine_OwnsMap(engine, q->startMap) || !MapEngine_OwnsMap(engine, q->endMap)) {
    buffer->failure = "a map of the request is not open";
    return nullptr;
  }
  if (q->startLon == q->endLon && q->startLat == q->endLat) {
    buffer->failure = "the start and the destination are the same point";
    return nullptr;
  }
  if (!EnterEngine(engine)) {
    buffer->failure = "the engine stayed busy";
    return nullptr;
  }
  kit::PointF from{}, to{};
  RouteResult* result = nullptr;
  if (!Geo_ToMapUnits(&from, MapHandle_Context(q->startMap), q->startLon, q->startLat) ||
      !Geo_ToMapUnits(&to, MapHandle_Context(q->endMap), q->endLon, q->endLat))
    buffer->failure = "a point of the request cannot be converted to map units";
  else
    result = Route_PlanInMap(passThrough, match, q->startMap, q->passThrough, q->endMap, from.x,
                             from.y, to.x, to.y, q->routeType, q->name, nullptr, q->leg);
  if (mainView && mainView->requested.redrawVar)
    std::atomic_ref<int32_t>(*mainView->requested.redrawVar).store(1);
  kit::BusyState_Leave(&engine->busy, kEngineBusyPlan);
  return result;
}

const char* RoutePlan_Failure(const MapEngine* engine) {
  const RouteEngine* re = engine ? engine->routeEngine : nullptr;
  return re && re->result ? re->result->failure : "the engine has no route engine";
}
