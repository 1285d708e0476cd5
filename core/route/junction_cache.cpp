#include "core/route/junction_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "kit/busy.h"
#include "kit/geom_polyline.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

constexpr float kDegreesPerRadian = 57.295826f;
constexpr float kNorthProbe = 100.0f;
constexpr float kNearNeighbour = 2.0f;  // map units
constexpr DWORD kJunctionPollMs = 100;
constexpr int32_t kJunctionNameMax = kJunctionNameBytes - 2;  // 30 bytes

bool EnterEngine(MapEngine* engine) {
  const DWORD since = GetTickCount();
  while (!kit::BusyState_TryEnter(&engine->busy, kEngineBusyJunction)) {
    if (GetTickCount() - since >= kMatchBusyWaitMs) return false;
    Sleep(kJunctionPollMs);
  }
  return true;
}

// The polyline's vertex nearest (x, y) (the first on a tie).
int32_t NearestVertex(const kit::PointF* points, int32_t count, float x, float y) {
  int32_t best = 0;
  for (int32_t i = 1; i < count; ++i)
    if (kit::Geom_Distance(points[i].x, points[i].y, x, y) <
        kit::Geom_Distance(points[best].x, points[best].y, x, y))
      best = i;
  return best;
}

// A line of three or more points whose last point is its first.
bool Closed(const kit::PointF* points, int32_t count) {
  return count >= 3 && points[0].x == points[count - 1].x && points[0].y == points[count - 1].y;
}

// Vertices from `from` forward to `to` round a closed line.
int32_t StepsRound(int32_t count, int32_t from, int32_t to) {
  const int32_t n = count - 1;
  return ((to - from) % n + n) % n;
}

// No other road of the entry may turn into road i (its mask bars them all).
bool Unenterable(const JunctionCacheEntry& e, int32_t i) {
  bool others = false;
  for (int32_t j = 0; j < kJunctionRoads; ++j) {
    if (j == i || e.roads[j].link < 0) continue;
    if (!(e.roads[i].mask & (1u << j))) return false;
    others = true;
  }
  return others;
}

// The way round a closed line (a ring drawn as one line) that road i's
// neighbour lies: when the node has two roads on the line, the one whose
// neighbour comes first going forward leaves forward and the other
// backward. When both neighbours are one place (a ring of two nodes), a
// one-way ring tells: its points run the way it is driven, so the road no
// other may turn into is the way back. Else 0 (the shorter way round).
int RingWay(const kit::PointF* points, int32_t count, const RouteNode& node,
            const JunctionCacheEntry& e, int32_t i) {
  const int32_t from = NearestVertex(points, count, node.x, node.y);
  auto round = [&](const JunctionRoad& r) {
    return StepsRound(count, from, NearestVertex(points, count, r.x, r.y));
  };
  int32_t first = count, last = -1, sibling = -1, same = 0;
  for (int32_t j = 0; j < kJunctionRoads; ++j) {
    const JunctionRoad& other = e.roads[j];
    if (other.link < 0 || other.roadId != e.roads[i].roadId) continue;
    first = std::min(first, round(other));
    last = std::max(last, round(other));
    if (j != i) sibling = j;
    ++same;
  }
  if (same != 2 || sibling < 0) return 0;
  if (first != last) return round(e.roads[i]) == first ? 1 : -1;
  const bool barred = Unenterable(e, i);
  if (barred == Unenterable(e, sibling)) return 0;
  return barred ? -1 : 1;
}

void ClearEntry(JunctionCacheEntry* e) { std::memset(e, 0, sizeof *e); }

// The road id shared by arm node `arm` and a member of the junction that
// connects to it; invalid when none.
kit::ObjId ArmRoad(const RouteRegion& r, const RouteJunction& j, int32_t arm) {
  kit::ObjId none;
  kit::ObjId_SetInvalid(&none);
  const RouteNode& a = r.nodes[arm];
  const int32_t total = r.nodeCount + r.borderCount;
  for (int32_t i = 0; i < j.memberCount && i < kJunctionMembers; ++i) {
    const int32_t m = j.member[i];
    if (m < 0 || m >= total) continue;
    const RouteNode& n = r.nodes[m];
    if (RouteNode_ArcTo(n, arm) < 0 && RouteNode_ArcTo(a, m) < 0) continue;
    for (const kit::ObjId& id : n.road)
      if (kit::ObjId_IsValid(&id) && (id == a.road[0] || id == a.road[1])) return id;
  }
  return none;
}

bool FillRoads(MapContext* map, const RouteRegion& r, JunctionCacheEntry* e, FeaturePolyline* line) {
  const int32_t total = r.nodeCount + r.borderCount;
  if (e->link >= total) return false;
  const RouteNode& node = r.nodes[e->link];
  const int16_t jn = r.nodeJunction && e->link < r.nodeCount ? r.nodeJunction[e->link] : -1;
  if (jn >= 0 && jn < r.junctionCount) {
    const RouteJunction& j = r.junctions[jn];
    for (int32_t k = 0; k < kJunctionArms && j.arm[k] >= 0; ++k) {
      const int32_t arm = j.arm[k];
      if (arm >= total + kEndSlots) continue;
      JunctionRoad& road = e->roads[k];
      road.link = arm;
      road.mask = j.ban[k];
      road.x = r.nodes[arm].x;
      road.y = r.nodes[arm].y;
      road.roadId = ArmRoad(r, j, arm);
    }
  } else {
    for (int32_t s = 0; s < kNodeArcs; ++s) {
      const int32_t next = node.next[s];
      if (next < 0 || next >= total + kEndSlots) continue;
      JunctionRoad& road = e->roads[s];
      road.link = next;
      road.mask = node.ban[s];
      road.x = r.nodes[next].x;
      road.y = r.nodes[next].y;
      road.roadId = RouteNode_Road(node, s);
    }
  }
  for (int32_t i = 0; i < kJunctionRoads; ++i) {
    JunctionRoad& road = e->roads[i];
    if (road.link < 0) continue;
    LayerCursor cursor;
    if (!kit::ObjId_IsValid(&road.roadId) ||
        !Match_FindFeature(map, road.roadId, node.x, node.y, &cursor) ||
        !Feature_Head(map, &cursor.feature, &road.head)) {
      road.link = -1;
      continue;
    }
    road.layerCode = kit::ObjId_Class(&road.roadId);
    const int32_t length = *cursor.feature.nameLength;
    if (length <= kJunctionNameMax) {
      std::memcpy(road.name, cursor.feature.name, static_cast<size_t>(length));
      road.name[length] = 0;
    }
    if (Feature_DecodePolyline(map, &cursor.feature, line) < 2) {
      road.link = -1;
      continue;
    }
    const int way = Closed(line->points, line->count)
                        ? RingWay(line->points, line->count, node, *e, i)
                        : 0;
    road.bearing = Junction_RoadAngle(line->points, line->count, node.x, node.y, road.x, road.y,
                                      static_cast<float>(e->probe), way);
  }
  return true;
}

}  // namespace

JunctionWork* JunctionWork_Create() {
  auto* work = kit::Zeroed<JunctionWork>();
  if (work) RoadMatch_Clear(&work->work, nullptr);
  return work;
}

void JunctionWork_Destroy(JunctionWork* work) { std::free(work); }

float Junction_RoadAngle(const kit::PointF* points, int32_t count, float nx, float ny, float tx,
                         float ty, float probe, int way) {
  int32_t s1 = 0, s2 = 0;
  const float c = kit::Geom_AlongDistance(points, count, nx, ny, &s1, tx, ty, &s2);
  kit::PointF at{tx, ty};
  if (c != kit::kNoDistance) {
    int32_t from = NearestVertex(points, count, nx, ny);
    int32_t to = NearestVertex(points, count, tx, ty);
    int dir = c >= 0 ? 1 : -1;
    if (Closed(points, count)) {
      // A ring drawn as one closed line (a roundabout): its two ends are
      // one place, so the along distance cannot tell the way round. Unless
      // the caller knows it, the neighbour lies the shorter way round; the
      // walk starts at whichever end of the line that way leaves from.
      if (way != 0) {
        dir = way < 0 ? -1 : 1;
      } else {
        double total = 0, ahead = 0;
        for (int32_t i = 1; i < count; ++i) {
          const double d =
              kit::Geom_Distance(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
          total += d;
          if (i > from && i <= to) ahead += d;
          if (i > to && i <= from) ahead -= d;
        }
        if (ahead < 0) ahead += total;
        dir = ahead <= total - ahead ? 1 : -1;
      }
      if (dir > 0 && from == count - 1) from = 0;
      if (dir < 0 && from == 0) from = count - 1;
      if (dir > 0 && to <= from) to = count - 1;
      if (dir < 0 && to >= from) to = 0;
    }
    at = kit::Geom_ArmPoint(points, count, from, dir, to, probe, kNearNeighbour);
  }
  const kit::TurnAngle t = kit::Geom_TurnAngle(nx, ny + kNorthProbe, nx, ny, at.x, at.y);
  return static_cast<float>(t.turn) * kDegreesPerRadian;
}

JunctionCacheEntry* Junction_GetRoads(int32_t clear, MapEngine* engine, MapHandle map,
                                      int32_t mapId, int32_t link, float x, float y,
                                      int32_t probe) {
  JunctionWork* jw = engine && engine->routeEngine ? engine->routeEngine->junctions : nullptr;
  if (!jw || !map || (!clear && link < 0)) return nullptr;
  if (!EnterEngine(engine)) return nullptr;
  // A cache never filled has nothing to clear (a map closing at the end of
  // a command's run leaves its pages untouched).
  if (clear && !jw->first) {
    kit::BusyState_Leave(&engine->busy, kEngineBusyJunction);
    return nullptr;
  }
  if (!jw->first) {
    std::memset(jw->entries, 0, sizeof jw->entries);
    std::memset(jw->ages, 0, sizeof jw->ages);
    jw->first = &jw->entries[0];
  }
  JunctionCacheEntry* found = nullptr;
  if (clear) {
    for (int32_t i = 0; i < kJunctionEntries; ++i) {
      if (jw->entries[i].map != map) continue;
      ClearEntry(&jw->entries[i]);
      jw->ages[i] = 0;
    }
  } else {
    MapHandle slot = nullptr;
    if (MapContext* m = MapHandle_Context(map); m && m->catalogIndex == mapId) slot = map;
    for (int32_t i = 0; !slot && engine->maps && i < kMapSlots; ++i)
      if (engine->maps[i] && engine->maps[i]->catalogIndex == mapId) slot = &engine->maps[i];
    MapContext* context = MapHandle_Context(slot);
    const int32_t region = context ? Match_RegionAt(context, x, y) : -1;
    for (int32_t i = 0; context && !found && i < kJunctionEntries; ++i) {
      JunctionCacheEntry& e = jw->entries[i];
      // The probe is part of the key: a roundabout's longer probe measures
      // other bearings than a plain junction's at the same node.
      if (e.map == slot && e.region == region && e.link == link && e.probe == probe) {
        jw->ages[i] = 0;
        found = &e;
      }
    }
    if (context && !found) {
      int32_t take = -1;
      for (int32_t i = 0; i < kJunctionEntries; ++i) {
        if (jw->entries[i].map) ++jw->ages[i];
        else if (take < 0) take = i;
      }
      if (take < 0) {
        take = 0;
        for (int32_t i = 1; i < kJunctionEntries; ++i)
          if (jw->ages[i] > jw->ages[take]) take = i;
      }
      JunctionCacheEntry& e = jw->entries[take];
      jw->ages[take] = 0;
      ClearEntry(&e);
      e.region = region;
      e.link = link;
      e.probe = probe;
      e.x = x;
      e.y = y;
      for (JunctionRoad& road : e.roads) {
        road.link = -1;
        road.x = x;
        road.y = y;
        kit::ObjId_SetInvalid(&road.roadId);
      }
      const RouteNetwork* net = RouteNet_Of(context);
      RouteRegion* r = net && net->loaded && region >= 0 ? RouteNet_EnsureRegion(context, region)
                                                         : nullptr;
      if (r && r->nodes && FillRoads(context, *r, &e, &jw->polyline2)) {
        e.map = slot;
        found = &e;
      } else {
        ClearEntry(&e);
      }
    }
  }
  kit::BusyState_Leave(&engine->busy, kEngineBusyJunction);
  return found;
}
