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
#include "core/route/route_result.h"
#include "core/route/route_search.h"
#include "core/route/route_work.h"
#include "core/view/map_view.h"
#include "kit/busy.h"
#include "platform/platform.h"

namespace {

constexpr float kAtNode = 3.0f;  // map units: an end this near a node starts there
constexpr float kAutomaticRadius = -1.0f;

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

struct Planning {
  MapContext* start;
  MapContext* end;
  MapHandle endHandle;
  RouteEngine* re;
  RouteWorkArea* work;
  int32_t type;
  const RouteStartMatch* match;
  RouteCallbacks callbacks;
  RouteResult* leg;
  int32_t startRegion = -1, endRegion = -1;
  int32_t startNode = -1, endNode = -1;
  MapPointF startAt{};  // where the route must begin: the start node's position
  bool startAttached = false, endAttached = false;

  RouteResultBuffer* buffer() const { return re->result; }

  bool Fail(const char* why) {
    buffer()->failure = why;
    return false;
  }

  // The nearest road of an end the route may use: the image's position
  // and road, its region.
  bool Locate(MapContext* map, float x, float y, RouteNode* image, int32_t* region,
              const char* noRoad) {
    kit::PointF at{};
    kit::ObjId road = 0;
    if (!Route_FindUsableLink(map, type, x, y, &at, &road)) return Fail(noRoad);
    image->x = at.x;
    image->y = at.y;
    image->road[0] = road;
    *region = RouteNet_RegionAt(map, at.x, at.y);
    return *region >= 0 || Fail("the nearest road lies outside every routing region");
  }

  bool Splice(float sx, float sy, float ex, float ey) {
    RouteEnds& ends = *re->ends;
    RouteRegion* sr = RouteNet_Region(start, startRegion);
    RouteRegion* er = RouteNet_Region(end, endRegion);
    const int32_t s = sr->nodeCount + sr->borderCount;
    OffBorder(*sr, &ends.startImage);
    sr->nodes[s] = ends.startImage;
    ClearNode(&sr->nodes[s + 1]);
    RouteEnds_SplitLink(start, startRegion, s + 1, s, ends.startSave);
    ends.startImage = sr->nodes[s];
    // A start on a node is that node: its image joins nothing, so the
    // destination's arc must not end at it (a destination just past such a
    // start was joined to the image and reached only from its far side).
    startNode = NodeAt(*sr, sx, sy);
    if (startNode >= 0) ClearNode(&sr->nodes[s]);
    const int32_t e = er->nodeCount + er->borderCount;
    if (end != start || endRegion != startRegion) ClearNode(&er->nodes[e]);
    OffBorder(*er, &ends.endImage);
    er->nodes[e + 1] = ends.endImage;
    RouteEnds_SplitLink(end, endRegion, e + 2, e + 1, ends.endSave);
    ends.endImage = er->nodes[e + 1];

    if (startNode < 0) {
      startNode = s;
      startAttached = RouteEnds_AttachStart(match, start, startRegion, s, ends.startSave) != 0;
    }
    startAt = {sr->nodes[startNode].x, sr->nodes[startNode].y};
    endNode = NodeAt(*er, ex, ey);
    if (endNode < 0) endNode = e + 1;
    ends.endMap = endHandle;
    ends.endRegion = endRegion;
    ends.endSlot = endNode;
    if (endNode == e + 1) endAttached = RouteEnds_Attach(end, endRegion, e + 1, ends.endSave) != 0;
    return true;
  }

  void Unsplice() {
    RouteEnds& ends = *re->ends;
    if (endAttached) RouteEnds_Detach(end, endRegion, ends.endSave);
    if (startAttached) RouteEnds_Detach(start, startRegion, ends.startSave);
    for (auto [map, region] : {std::pair{start, startRegion}, std::pair{end, endRegion}})
      if (RouteRegion* r = RouteNet_Region(map, region)) r->endsAttached = 0;
    ends.endMap = nullptr;
  }

  bool Search() {
    const RoutePlanMultiMapFn multi = RouteServices_Get()->planMultiMap;
    // Within one map the best route may still leave it and come back: with
    // the cross-map data ready the stage plans that too.
    if (start == end && !(multi && CrossMap_CoversMap(start)))
      return Route_SearchMap(work, start, startRegion, endRegion, type, callbacks, leg, 0,
                             startNode, endNode, true) == 1 ||
             Fail(RouteNet_Of(start)->failure ? RouteNet_Of(start)->failure
                                              : "no route joins the start and the destination");
    // Short of memory the end map gives its road tables up for the stage;
    // a planning that fails takes them back (loaded tables are left alone).
    const bool lowMemory = CrossMap_ChooseMemoryMode(start, end);
    if (Route_SearchMap(work, start, startRegion, -1, type, callbacks, leg, 0, startNode, -1) < 0) {
      if (lowMemory) Map_ReloadRoadSlots(start, end);
      return Fail("no route leaves the start");
    }
    Progress(start->engine, 30);
    if (multi(work, start, startRegion, end, endRegion, type, leg, startNode, endNode) == 1) return true;
    if (lowMemory) Map_ReloadRoadSlots(start, end);
    const char* why = CrossMap_Failure(start->engine);
    return Fail(why ? why : "no route joins the start and the destination");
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

// Keeps the roads a route of `type` may start or end on: a class the type
// uses, and a road with an arc in the network of the region its foot lies
// in (a road closed to cars is drawn but not routed). Each region's roads
// with an arc are gathered once a search, when a candidate first lies in
// it: candidates of neighbouring regions in turn would otherwise load each
// region again and again into the two working slots (22 loads to place a
// route's ends in Andorra).
struct UsableRoads {
  MapContext* map;
  int32_t type;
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
    const std::vector<kit::ObjId>* roads = u->RoadsOf(r);
    return roads && std::binary_search(roads->begin(), roads->end(), road);
  }
};

}  // namespace

int32_t Route_FindUsableLink(MapContext* map, int32_t type, float x, float y, kit::PointF* point,
                             kit::ObjId* road) {
  const RouteNetwork* net = RouteNet_Of(map);
  if (!net || !net->loaded) return 0;
  UsableRoads usable{map, type, {}};
  const LinkFilter filter{UsableRoads::Keep, &usable};
  return Route_FindNearestLink(map, net->header.classCount, net->header.classCodes, x, y, kAutomaticRadius,
                               true, point, road, &filter);
}

RouteResult* Route_PlanInMap(int32_t, const RouteStartMatch* match, MapHandle startMap, int32_t,
                             MapHandle endMap, float startX, float startY, float endX, float endY,
                             int32_t type, RouteNameFn name, RouteRoadFn road, RouteResult* leg) {
  MapContext* start = MapHandle_Context(startMap);
  MapContext* end = MapHandle_Context(endMap);
  RouteEngine* re = start && start->engine ? start->engine->routeEngine : nullptr;
  if (!start || !end || !leg || !re) return nullptr;
  const WorkTaking taking(start->engine);
  Planning p{start, end, endMap, re, taking.work, type, match, {name, road}, leg};
  RouteResultBuffer* buffer = re->result;
  buffer->failure = nullptr;
  buffer->turnsDropped = 0;
  buffer->cutAtStart = 0;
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
  RouteEnds& ends = *re->ends;
  ClearNode(&ends.startImage);
  ClearNode(&ends.endImage);
  if (!p.Locate(start, startX, startY, &ends.startImage, &p.startRegion,
                "no road near the start") ||
      !p.Locate(end, endX, endY, &ends.endImage, &p.endRegion, "no road near the destination"))
    return nullptr;
  Progress(start->engine, 2);
  if (start == end && ends.startImage.x == ends.endImage.x && ends.startImage.y == ends.endImage.y) {
    p.Fail("the start and the destination lie on the same point of the road");
    return nullptr;
  }
  // The matrices are made before the ends are spliced in: when the map
  // lacks them they are computed region by region, which would read the
  // working regions afresh.
  RouteNet_PrepareMode(start, p.type);
  if (end != start) {
    // The end map's too: the cross-map stage prepares them again after
    // the ends are spliced in, and a computed mode is then only copied.
    RouteNet_PrepareMode(end, p.type);
    RouteNet_ReleaseBlocks(end);
  }
  if (start == end) {
    RouteNet_LoadRegions(start, p.startRegion, p.endRegion);
  } else {
    RouteNet_LoadRegions(start, p.startRegion, start->routing.regions[1]);
    RouteNet_LoadRegions(end, end->routing.regions[0], p.endRegion);
  }
  if (!RouteNet_Working(start, p.startRegion) || !RouteNet_Working(end, p.endRegion)) {
    RouteNet_ReleaseBlocks(start);
    p.Fail(RouteNet_Failure(RouteNet_Working(start, p.startRegion) ? end : start));
    return nullptr;
  }
  Progress(start->engine, 5);
  p.Splice(startX, startY, endX, endY);
  Progress(start->engine, 10);
  const bool found = p.Search();
  RouteNet_ReleaseBlocks(start);
  p.Unsplice();
  Progress(start->engine, 100);
  if (!found || leg->pointCount < 2 || !(leg->length >= 0) || leg->time == 0) {
    if (found) p.Fail("the route found is empty");
    RouteResult_Clear(leg);
    return nullptr;
  }
  // A piece that does not begin at the start (a search that reached the
  // destination from somewhere else) is no route: the caller's fallbacks
  // (another route type, the start without the car's match) must see it.
  // A path longer than a piece holds is cut at its start by design.
  if (!buffer->cutAtStart && (std::fabs(leg->points[0].x - p.startAt.x) > kAtNode ||
                              std::fabs(leg->points[0].y - p.startAt.y) > kAtNode)) {
    p.Fail("the route found does not begin at the start");
    RouteResult_Clear(leg);
    return nullptr;
  }
  if (!Route_TotalAddsUp(start->engine, *leg, start)) {
    p.Fail("the route's length disagrees with its own steps: the map data is damaged");
    RouteResult_Clear(leg);
    return nullptr;
  }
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
