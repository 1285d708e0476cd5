/*
 * Puts a point on the road network by scoring road segments near it, the lowest score being best.
 * Match_FindInMap takes the two busy words, walks the tiles around the point and hands segments to
 * ScoreSegment, which builds each candidate in the junction work's one work record, has
 * EvaluateLinks find the nodes ahead and behind, and inserts it into the match area. The current
 * and previous matches live in the same area and lower the scores of roads that continue them, so
 * one search influences the next. Match_RoadDetails completes the winner; it reuses the scan's
 * polyline buffer and so must run after the scan.
 */
#include "core/route/road_match.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/map/map_attr.h"
#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/map/map_nearby.h"
#include "core/map/map_table.h"
#include "core/route/junction_cache.h"
#include "core/route/route_cost.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "core/view/map_view.h"
#include "kit/busy.h"
#include "kit/geom_polyline.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

// Angles as the matching has always rounded them.
constexpr float kTwoPi = 6.283180f;
constexpr float kPi = 3.141590f;
constexpr float kHalfPi = 1.570795f;
constexpr float kDegreesPerRadian = 57.295826f;
constexpr float kNorthProbe = 100.0f;      // map units north of a vertex for its bearing
constexpr float kEndBonus = 20.0f;         // a foot on a polyline's end vertex
constexpr float kContinuityBonus = 20.0f;  // the current road, or one that meets it
constexpr float kLinklessHeading = 30.0f;  // degrees: at or above, no node indexes
constexpr float kNearNodeMetres = 10.0f;
constexpr float kDefaultLinkSpeed = 40.0f;

// Compares the addresses of the ids in the map data, not their values: the same road stored in two
// tiles gives two instances. A cleared match has a null pointer and equals nothing.
bool SameInstance(const RoadMatch& a, const RoadMatch& b) {
  return a.cursor.feature.id != nullptr && a.cursor.feature.id == b.cursor.feature.id;
}

JunctionWork* WorkOf(MapEngine* engine) {
  return engine && engine->routeEngine ? engine->routeEngine->junctions : nullptr;
}


// Border nodes follow the ordinary ones in r.nodes, so an index k at or above nodeCount is border
// k - nodeCount.
int32_t LinkTotal(const RouteRegion& r) { return r.nodeCount + r.borderCount; }

bool HasJunction(const RouteRegion& r, int32_t slot) {
  if (!r.nodeJunction || slot < 0 || slot >= r.nodeCount) return false;
  const int16_t j = r.nodeJunction[slot];
  return j >= 0 && j < r.junctionCount;
}

// Claims the engine's word with a bounded wait.
bool EnterEngine(MapEngine* engine, int32_t code) {
  // Tick counts are subtracted unsigned, so the wait is still measured right when the counter
  // wraps to 0 during it.
  const DWORD since = GetTickCount();
  while (!kit::BusyState_TryEnter(&engine->busy, code)) {
    if (GetTickCount() - since >= kMatchBusyWaitMs) return false;
    Sleep(kMatchBusyPollMs);
  }
  return true;
}

}  // namespace

int32_t Match_RegionAt(const MapContext* map, float x, float y) {
  return RouteNet_RegionAt(map, x, y);
}

int32_t Match_FindFeature(const MapContext* map, kit::ObjId id, float x, float y, LayerCursor* out) {
  const int32_t layer = kit::ObjId_Class(&id);
  if (!kit::ObjId_IsValid(&id) || layer < kFirstRoadClass || layer > kLastRoadClass) return 0;
  int32_t cells[kCellListMax];
  const int32_t n = Geom_CellsInBox(map, x, y, 1.0f, cells, kCellListMax);
  for (int32_t c = 0; c < n; ++c) {
    LayerCursor cursor;
    for (const FeatureView* f = Layer_First(map, cells[c], layer, &cursor); f;
         f = Layer_Next(map, &cursor)) {
      if (std::memcmp(f->id, &id, sizeof id) != 0) continue;
      *out = cursor;
      return 1;
    }
  }
  return 0;
}

namespace {

void CopyName(const FeatureView& f, char* name, size_t size) {
  if (!size) return;
  const size_t length = f.nameLength && f.name ? std::min<size_t>(*f.nameLength, size - 1) : 0;
  if (length) std::memcpy(name, f.name, length);
  name[length] = 0;
}

// Roads without a name do not match, so two unnamed roads are not taken for one continuing road.
bool SameName(const FeatureView& a, const FeatureView& b) {
  if (!a.nameLength || !b.nameLength || *a.nameLength == 0 || *a.nameLength != *b.nameLength)
    return false;
  return std::memcmp(a.name, b.name, *a.nameLength) == 0;
}

// The nearest nodes of `road` on either side of the foot along the decoded
// polyline: *ahead in the direction of the vertices, *behind against it
// (-1 none), with their along-road distances.
void NodesAround(const RouteRegion& r, kit::ObjId road, const FeaturePolyline& line, float fx,
                 float fy, int32_t* ahead, int32_t* behind) {
  *ahead = *behind = -1;
  float bestAhead = kit::kNoDistance, bestBehind = kit::kNoDistance;
  const int32_t total = LinkTotal(r);
  for (int32_t k = 0; k < total; ++k) {
    const RouteNode& n = r.nodes[k];
    if (n.road[0] != road && n.road[1] != road) continue;
    int32_t s1 = 0, s2 = 0;
    const float along = kit::Geom_AlongDistance(line.points, line.count, fx, fy, &s1, n.x, n.y, &s2);
    if (along == kit::kNoDistance) continue;
    // Distances are signed by the direction of the vertices. Nodes at +120, +40 and -70 give the
    // one at +40 as ahead and the one at -70 as behind; a node exactly at the foot, distance 0,
    // counts as ahead.
    if (along >= 0 && along < bestAhead) {
      bestAhead = along;
      *ahead = k;
    } else if (along < 0 && -along < bestBehind) {
      bestBehind = -along;
      *behind = k;
    }
  }
}

float Along(const FeaturePolyline& line, float x1, float y1, float x2, float y2) {
  int32_t s1 = 0, s2 = 0;
  return kit::Geom_AlongDistance(line.points, line.count, x1, y1, &s1, x2, y2, &s2);
}

// Whether a car at `behind` may drive on to `ahead` (both ordinary nodes).
// *slot: the arc (or arm) at `ahead` leading back; false with -1 when none.
bool DirectionAllowed(const RouteRegion& r, int32_t ahead, int32_t behind, int32_t* slot) {
  *slot = -1;
  // ban is indexed by the arc that leaves, and its bits by the arc that arrives. Here s is the arm
  // the car arrives by, so one other arm k without bit s in ban[k] is enough to go on. With s = 1,
  // ban[2] = 2 closes arm 2, while ban[3] = 0 leaves arm 3 open.
  if (HasJunction(r, ahead)) {
    const RouteJunction& j = r.junctions[r.nodeJunction[ahead]];
    int32_t s = -1, used = 0;
    for (; used < kJunctionArms && j.arm[used] >= 0; ++used)
      if (s < 0 && j.arm[used] == behind) s = used;
    if (s < 0) s = std::min(used, kJunctionArms - 1);
    *slot = s;
    for (int32_t k = 0; k < used; ++k)
      if (k != s && !((j.ban[k] >> s) & 1)) return true;
    return false;
  }
  const RouteNode& a = r.nodes[ahead];
  const int32_t s = RouteNode_ArcTo(a, behind);
  if (s < 0) return false;
  *slot = s;
  for (int32_t j = 0; j < kNodeArcs; ++j)
    if (j != s && a.next[j] >= 0 && !((a.ban[j] >> s) & 1)) return true;
  // There is no way on from the node ahead, as at a dead end. The road still counts as drivable if
  // the node behind lets some arc feed the arc to ahead: here k leaves and l arrives, the same
  // reading of ban.
  const RouteNode& b = r.nodes[behind];
  const int32_t k = RouteNode_ArcTo(b, ahead);
  if (k < 0) return false;
  for (int32_t l = 0; l < kNodeArcs; ++l)
    if (b.next[l] >= 0 && !((b.ban[k] >> l) & 1)) return true;
  return false;
}

// Needs roadId and both node indexes set and the ids still cleared. The roads at the node ahead
// are packed from the front without duplicates, and the road itself comes last, in the place that
// add keeps free: on road 5, member roads 5, 7, 7 and 9 give 7, 9, 5. Without a node ahead the
// list stays empty.
void CollectNeighbours(const RouteRegion& r, RoadMatch* m) {
  const int32_t total = LinkTotal(r);
  if (m->linkBehind >= 0 && m->linkBehind < total) {
    const RouteNode& b = r.nodes[m->linkBehind];
    m->behindRoadId = b.road[0] != m->roadId ? b.road[0] : b.road[1];
  }
  if (m->linkAhead < 0 || m->linkAhead >= total) return;
  int32_t n = 0;
  auto add = [&](kit::ObjId id) {
    if (!kit::ObjId_IsValid(&id) || id == m->roadId || n >= kMatchNeighbours - 1) return;
    for (int32_t i = 0; i < n; ++i)
      if (m->neighbourIds[i] == id) return;
    m->neighbourIds[n++] = id;
  };
  if (HasJunction(r, m->linkAhead)) {
    const RouteJunction& j = r.junctions[r.nodeJunction[m->linkAhead]];
    for (int32_t i = 0; i < std::min<int32_t>(j.memberCount, kJunctionMembers); ++i) {
      const int32_t member = j.member[i];
      if (member < 0 || member >= total) continue;
      add(r.nodes[member].road[0]);
      add(r.nodes[member].road[1]);
    }
  } else {
    const RouteNode& a = r.nodes[m->linkAhead];
    add(a.road[0] != m->roadId ? a.road[0] : a.road[1]);
  }
  m->neighbourIds[n] = m->roadId;
}

struct Probe {
  MapContext* map;
  MapHandle handle;
  float x, y;      // the point
  float radius;    // map units
  float speed;     // km/h
  float heading;   // radians clockwise from north
  MatchArea* area;
  JunctionWork* jw;
};

// The node indexes, direction and link speed of the candidate in the work
// record. False when the car may not drive this way on the road.
bool EvaluateLinks(const Probe& p, const RouteRegion& r, const FeaturePolyline& line,
                   int32_t lookAhead, float* linkSpeed, int32_t* slotOut, int32_t* aheadOut,
                   int32_t* behindOut) {
  // Reads roadId and the foot from the work record, so ScoreSegment must set them before the call.
  RoadMatch& m = p.jw->work;
  *linkSpeed = kDefaultLinkSpeed;
  int32_t a = -1, b = -1;
  NodesAround(r, m.roadId, line, m.footX, m.footY, &a, &b);
  const kit::PointF look = line.points[lookAhead];
  int32_t ahead = -1, behind = -1;
  if (a >= 0 && b >= 0) {
    // Node b lies against the vertices. If the look-ahead point is on the same side of the foot,
    // the car drives towards b: v = -30 with w = -80 makes b the node ahead, v = 30 makes it a.
    const float v = Along(line, m.footX, m.footY, look.x, look.y);
    const float w = Along(line, m.footX, m.footY, r.nodes[b].x, r.nodes[b].y);
    const bool same = (v == 0 && w == 0) || (v < 0 && w < 0) || (v > 0 && w > 0);
    ahead = same ? b : a;
    behind = same ? a : b;
  } else if (a >= 0 || b >= 0) {
    const int32_t only = a >= 0 ? a : b;
    const RouteNode& n = r.nodes[only];
    // A single node is ahead if the look-ahead point is nearer to it than the foot is: 50 against
    // 80 gives ahead.
    const float fromLook = std::fabs(Along(line, look.x, look.y, n.x, n.y));
    const float fromFoot = std::fabs(Along(line, m.footX, m.footY, n.x, n.y));
    (fromLook < fromFoot ? ahead : behind) = only;
  }
  int32_t slot = -1;
  if (ahead < 0 && behind >= 0) {
    const RouteNode& n = r.nodes[behind];
    const float d = Geo_UnitsToMetres(p.map, kit::Geom_Distance(m.footX, m.footY, n.x, n.y));
    // A lone node behind the car but this close is taken as the node ahead after all, and behind
    // becomes the first neighbour along this road. Arcs 0 and 1 belong to road[0], arcs 2 and 3 to
    // road[1].
    if (d < kNearNodeMetres) {
      ahead = behind;
      behind = -1;
      const int32_t first = n.road[0] == m.roadId ? 0 : 2;
      for (int32_t s = first; s < first + 2; ++s) {
        if (n.next[s] < 0) continue;
        slot = s;
        behind = n.next[s];
        break;
      }
    }
  }
  const int32_t total = LinkTotal(r);
  if (ahead >= 0 && behind >= 0 && ahead < r.nodeCount && behind < r.nodeCount) {
    if (!DirectionAllowed(r, ahead, behind, &slot)) return false;
  }
  if (behind >= 0 && behind < total && ahead >= 0) {
    const RouteNode& n = r.nodes[behind];
    const int32_t arc = RouteNode_ArcTo(n, ahead);
    if (arc >= 0 && n.speed[arc] > 0) *linkSpeed = n.speed[arc];
  }
  *slotOut = slot;
  *aheadOut = ahead;
  *behindOut = behind;
  return true;
}

// Inserts the work record into the sorted candidates.
void Insert(MatchArea* area, const RoadMatch& c) {
  RoadMatch* list = area->matches;
  // A road instance keeps one entry, its best: its segments arrive one by one, and a later one
  // either loses to the entry or replaces it. After a removal the next entry has moved into place
  // k, so k steps back.
  for (int32_t k = 0; k < area->count; ++k) {
    if (!SameInstance(list[k], c)) continue;
    if (list[k].score <= c.score) return;
    std::memmove(&list[k], &list[k + 1], sizeof(RoadMatch) * static_cast<size_t>(area->count - k - 1));
    --area->count;
    --k;
  }
  int32_t at = 0;
  while (at < area->count && list[at].score <= c.score) ++at;
  if (at >= kMatchCandidates) {
    list[kMatchSpare] = c;
    return;
  }
  // Equal scores keep their order, the newcomer last: 5 put into 3, 5, 9 goes to index 2. When the
  // list is full, the first kMatchCandidates - 1 entries are kept and the worst is overwritten.
  const int32_t keep = std::min(area->count, kMatchCandidates - 1);
  std::memmove(&list[at + 1], &list[at], sizeof(RoadMatch) * static_cast<size_t>(keep - at));
  list[at] = c;
  area->count = std::min(area->count + 1, kMatchCandidates);
}

bool InNeighbours(const RoadMatch& m, kit::ObjId id) {
  for (int32_t i = 0; i < kMatchNeighbours && kit::ObjId_IsValid(&m.neighbourIds[i]); ++i)
    if (m.neighbourIds[i] == id) return true;
  return false;
}

// Segment i of the polyline as a candidate.
void ScoreSegment(const Probe& p, const FeaturePolyline& line, const LayerCursor& cursor,
                  int32_t i) {
  const int32_t n = line.count;
  const kit::PointF* v = line.points;
  kit::PointF foot{};
  int32_t index = 0;
  float units = 0;
  if (!kit::Geom_PointOnPolyline(v + i, 2, p.x, p.y, &foot, &index, p.radius, &units)) return;
  float endBonus = 0;
  if ((i == 0 && foot.x == v[0].x && foot.y == v[0].y) ||
      (i == n - 2 && foot.x == v[n - 1].x && foot.y == v[n - 1].y))
    endBonus = kEndBonus;
  const kit::TurnAngle t =
      kit::Geom_TurnAngle(v[i].x, v[i].y + kNorthProbe, v[i].x, v[i].y, v[i + 1].x, v[i + 1].y);
  const float bearing = kTwoPi - static_cast<float>(t.turn);
  float diff = std::fabs(bearing - p.heading);
  // Takes the shorter way round: heading 350 and bearing 10 degrees differ by 340, which becomes
  // 20.
  if (diff > kPi) diff = kTwoPi - diff;
  int32_t lookAhead;
  // The angle is measured to the road's line, whichever way its vertices run: a car 170 degrees
  // off drives against them and is 10 degrees off. The look-ahead vertex lies beyond the segment
  // in the direction of travel: with ten vertices and i = 3 it is 5 along the vertices and 2
  // against them. At the end of the road it is the segment's own end.
  if (diff < kHalfPi) {
    lookAhead = i + 1 != n - 1 ? i + 2 : i + 1;
  } else {
    diff = kPi - diff;
    lookAhead = i == 0 ? i : i - 1;
  }
  const float degrees = diff * kDegreesPerRadian;
  const RouteNetwork* net = RouteNet_Of(p.map);
  const int32_t region = Match_RegionAt(p.map, foot.x, foot.y);
  if (!net || !net->loaded || region < 0) return;
  RouteRegion* r = RouteNet_EnsureRegion(p.map, region);
  if (!r || !r->nodes) return;
  RoadMatch& m = p.jw->work;
  RoadMatch_Clear(&m, p.handle);
  std::memcpy(&m.roadId, cursor.feature.id, sizeof m.roadId);
  m.cursor = cursor;
  m.footX = foot.x;
  m.footY = foot.y;
  float linkSpeed = kDefaultLinkSpeed;
  int32_t slot = -1, ahead = -1, behind = -1;
  if (!EvaluateLinks(p, *r, line, lookAhead, &linkSpeed, &slot, &ahead, &behind)) return;
  const int32_t total = LinkTotal(*r);
  m.slotAhead = slot;
  m.linkAhead = ahead < total ? ahead : -1;
  m.linkBehind = behind < total ? behind : -1;
  m.distance = Geo_UnitsToMetres(p.map, units);
  m.headingDiff = degrees;
  m.score = Match_CandidateScore(m.distance, degrees, p.speed, linkSpeed);
  CollectNeighbours(*r, &m);
  m.roadSpeed = Route_ClassFactorOfId(p.map, m.roadId);
  // From this angle on the nodes are withheld, but not earlier: the neighbours and the link speed
  // in the score were worked out from them above.
  if (m.headingDiff >= kLinklessHeading) m.linkAhead = m.linkBehind = -1;
  m.region = region;
  const RoadMatch& current = p.area->matches[kMatchCurrent];
  const RoadMatch& previous = p.area->matches[kMatchPrevious];
  const bool sameAsCurrent = SameInstance(m, current);
  // Lower scores win, so the end bonus counts against the candidate. It applies to the current
  // road instance alone and there cancels the continuity bonus: 12 becomes 32 and then 12 again.
  // Without it 12 becomes -8, so scores may be negative. As a neighbour list ends with the match's
  // own road, the current road found in another tile can earn the continuity bonus too.
  if (sameAsCurrent && endBonus > 0) m.score += endBonus;
  if (sameAsCurrent && m.roadId == current.roadId)
    m.score -= kContinuityBonus;
  else if (InNeighbours(current, m.roadId) || InNeighbours(previous, m.roadId))
    m.score -= kContinuityBonus;
  Insert(p.area, m);
}

}  // namespace

// Zero is a valid node index, hence the explicit -1 values. The null feature id left by the memset
// is what marks an empty match to SameInstance and Match_RoadDetails.
void RoadMatch_Clear(RoadMatch* match, MapHandle map) {
  std::memset(match, 0, sizeof *match);
  kit::ObjId_SetInvalid(&match->roadId);
  kit::ObjId_SetInvalid(&match->behindRoadId);
  for (kit::ObjId& id : match->neighbourIds) kit::ObjId_SetInvalid(&id);
  match->linkAhead = match->slotAhead = match->linkBehind = -1;
  match->region = -1;
  match->roadSpeed = kClearedRoadSpeed;
  match->matchMap = map;
}

MatchArea* MatchArea_Create(MapEngine* engine) {
  if (!engine) return nullptr;
  auto* area = kit::Zeroed<MatchArea>();
  if (!area) return nullptr;
  for (RoadMatch& m : area->matches) RoadMatch_Clear(&m, nullptr);
  engine->matchArea = area;
  return area;
}

void MatchArea_Destroy(MapEngine* engine) {
  if (!engine) return;
  std::free(engine->matchArea);
  engine->matchArea = nullptr;
}

// Below 10 km/h distance counts alone, whatever the heading. The heading joins in above 20 km/h or
// 15 degrees, the speed difference above 100 km/h. With d = 12 and a = 6, v = 50 gives 9, and v =
// 120 on a road with s = 90 gives (30 + 12 + 6) / 3 = 16.
float Match_CandidateScore(float d, float a, float v, float s) {
  if (v < 10) return d;
  if (v > 100) return (std::fabs(v - s) + d + a) * 0.33333334f;
  if (v > 20 || a > 15) return (d + a) / 2;
  return d;
}

RoadMatch* Match_FindRoadCandidates(MapView* view, float x, float y, float radius, float speed,
                                    float heading, int32_t* count) {
  if (!view) return nullptr;
  return Match_FindInMap(view->engine, view->mapCell, x, y, radius, speed, heading, count);
}

RoadMatch* Match_FindInMap(MapEngine* engine, MapHandle map, float x, float y, float radius,
                           float speed, float heading, int32_t* count) {
  JunctionWork* jw = WorkOf(engine);
  MapContext* context = MapHandle_Context(map);
  if (!jw || !engine->matchArea || !context) return nullptr;
  // The matching flag is taken before the engine's word and given back after it; an early return
  // must release what it already holds.
  if (!kit::Busy_TryEnter(&jw->matchBusy)) return nullptr;
  if (!EnterEngine(engine, kEngineBusyMatch)) {
    kit::Busy_Leave(&jw->matchBusy);
    return nullptr;
  }
  // Under the engine's word, as the roads are released during planning, so
  // roads marked drawn only are passed.
  Attr_EnsureLoaded(context);
  MatchArea* area = engine->matchArea;
  area->count = 0;
  Probe p{context, map, x, y, Geo_MetresToUnits(context, radius), speed, heading, area, jw};
  // The candidate slots alone are cleared. The current and previous matches must survive, since
  // ScoreSegment compares new candidates with them.
  for (int32_t k = 0; k < kMatchCandidates; ++k) RoadMatch_Clear(&area->matches[k], map);
  const RouteNetwork* net = RouteNet_Of(context);
  const SquareBox box = SquareAround(x, y, p.radius);
  static thread_local int32_t cells[kCellListMax];
  const int32_t cellCount = Geom_CellsInBox(context, x, y, p.radius, cells, kCellListMax);
  for (int32_t c = 0; net && c < net->header.classCount; ++c) {
    for (int32_t k = 0; k < cellCount; ++k) {
      const uint8_t* roads = Attr_RoadRun(context, cells[k], net->header.classCodes[c]);
      LayerCursor cursor;
      for (const FeatureView* f = Layer_First(context, cells[k], net->header.classCodes[c], &cursor);
           f; f = Layer_Next(context, &cursor)) {
        if (Attr_DrawnOnly(roads, cursor.index)) continue;
        FeaturePolyline& line = jw->polyline;
        if (Feature_DecodePolyline(context, f, &line) < 2) continue;
        for (int32_t i = 0; i + 1 < line.count; ++i) {
          const kit::PointF a = line.points[i], b = line.points[i + 1];
          // With both ends beyond the same side of the box, no part of the segment can come inside
          // the radius, and the scoring is saved.
          if ((a.x > box.maxX && b.x > box.maxX) || (a.x < box.minX && b.x < box.minX) ||
              (a.y > box.maxY && b.y > box.maxY) || (a.y < box.minY && b.y < box.minY))
            continue;
          ScoreSegment(p, line, cursor, i);
        }
      }
    }
  }
  RoadMatch* best = nullptr;
  if (area->count > 0) {
    RoadMatch& current = area->matches[kMatchCurrent];
    // The previous match changes only when the node ahead does: from node 41 to 41 it stays, from
    // 41 to 57 it takes the old current match. It must therefore be set before current is
    // overwritten.
    if (current.linkAhead != area->matches[0].linkAhead) area->matches[kMatchPrevious] = current;
    current = area->matches[0];
    best = &area->matches[0];
    Match_RoadDetails(map, best);
  }
  kit::BusyState_Leave(&engine->busy, kEngineBusyMatch);
  if (count) *count = area->count;
  kit::Busy_Leave(&jw->matchBusy);
  // This points at a slot of the match area, which the next search overwrites: a caller that needs
  // the match longer must copy it.
  return best;
}

int32_t Match_RoadDetails(MapHandle map, RoadMatch* m) {
  MapContext* context = MapHandle_Context(map);
  if (!m || !context || m->matchMap != map) return 0;
  JunctionWork* jw = WorkOf(context->engine);
  const RouteNetwork* net = RouteNet_Of(context);
  RouteRegion* r = net && net->loaded ? RouteNet_EnsureRegion(context, m->region) : nullptr;
  if (!jw || !r || !r->nodes || m->linkAhead < 0 || m->linkAhead >= LinkTotal(*r) ||
      !kit::ObjId_IsValid(&m->neighbourIds[0]) || !m->cursor.feature.id)
    return 1;
  FeaturePolyline& line = jw->polyline2;
  if (Feature_DecodePolyline(context, &m->cursor.feature, &line) < 2) return 1;
  int32_t region = m->region;
  int32_t ahead = m->linkAhead;
  const RouteNode* node = &r->nodes[ahead];
  float units = std::fabs(Along(line, m->footX, m->footY, node->x, node->y));
  int32_t side = -1;
  // At a node without a junction slotAhead is the arc back along the matched road, and the road
  // beyond lies in the other pair: slot 1 gives side 1, which below means arcs 2 and 3. At a
  // junction it is an arm number and says nothing about pairs.
  if (!HasJunction(*r, ahead) && m->slotAhead >= 0) side = m->slotAhead <= 1 ? 1 : 0;
  LayerCursor aheadCursor{};
  const bool aheadFound = Match_FindFeature(context, m->neighbourIds[0], node->x, node->y, &aheadCursor) != 0;
  if (aheadFound) m->neighbourCursors[0] = aheadCursor;
  // Across region borders: each border node's twin leads on into its own
  // region; a twin that points back (or a chain of borders) is not followed
  // for ever.
  for (int32_t hop = 0; hop < kBorderHopsMax && ahead >= r->nodeCount; ++hop) {
    const int32_t b = ahead - r->nodeCount;
    if (b >= r->borderCount || !r->borders) break;
    const RegionBorder& border = r->borders[b];
    const int32_t next = border.neighbourRegion;
    if (next == region || next < 1) break;
    RouteRegion* nr = RouteNet_EnsureRegion(context, next);
    if (!nr || !nr->nodes || border.twin < 0 || border.twin >= nr->borderCount) break;
    const int32_t twin = nr->nodeCount + border.twin;
    const RouteNode& t = nr->nodes[twin];
    LayerCursor across{};
    if (!Match_FindFeature(context, m->roadId, t.x, t.y, &across)) break;
    FeaturePolyline& other = jw->polyline;
    if (Feature_DecodePolyline(context, &across.feature, &other) < 2) break;
    m->neighbourCursors[0] = across;
    int32_t onward = -1;
    for (int32_t s = 0; s < kNodeArcs && onward < 0; ++s)
      if (t.next[s] >= 0 && RouteNode_Road(t, s) == m->roadId && t.next[s] != twin) onward = t.next[s];
    if (onward < 0 || onward >= LinkTotal(*nr)) break;
    // Adds the stretch from the twin to the next node on the same road. region, r and ahead must
    // change together, since ahead indexes r's nodes. side is dropped because it described the
    // arcs of the first node, so the name step below is skipped after a crossing.
    units += std::fabs(Along(other, t.x, t.y, nr->nodes[onward].x, nr->nodes[onward].y));
    region = next;
    r = nr;
    ahead = onward;
    side = -1;
  }
  const FeatureView& own = m->cursor.feature;
  // A road beyond the node with the same name counts as the same road: if exactly one arc goes on,
  // its length is added, so 120 units to the node and 300 beyond it give 420. At a fork the
  // distance ends at the node.
  if (aheadFound && side >= 0 && SameName(aheadCursor.feature, own)) {
    node = &r->nodes[ahead];
    const int32_t first = side == 1 ? 2 : 0;
    int32_t valid = 0, onto = -1;
    for (int32_t s = first; s < first + 2; ++s) {
      if (node->next[s] < 0) continue;
      ++valid;
      onto = node->next[s];
    }
    FeaturePolyline& on = jw->polyline;
    if (valid == 1 && onto < LinkTotal(*r) &&
        Feature_DecodePolyline(context, &aheadCursor.feature, &on) >= 2) {
      const float more = Along(on, node->x, node->y, r->nodes[onto].x, r->nodes[onto].y);
      if (more != kit::kNoDistance) units += std::fabs(more);
    }
  }
  m->junctionDistance = Geo_UnitsToMetres(context, units);
  if (aheadFound) CopyName(aheadCursor.feature, m->aheadName, sizeof m->aheadName);
  return 1;
}

int32_t Match_SetHeld(MapEngine* engine, const RoadMatch* match) {
  MatchArea* area = engine ? engine->matchArea : nullptr;
  if (!area) return 1;
  // This slot is cleared before the copy, so match must not point at the previous slot itself.
  RoadMatch_Clear(&area->matches[kMatchPrevious], nullptr);
  if (match)
    area->matches[kMatchCurrent] = *match;
  else
    RoadMatch_Clear(&area->matches[kMatchCurrent], nullptr);
  return 1;
}

void RoadMatch_ResetMap(MapEngine* engine, MapHandle map) {
  MatchArea* area = engine ? engine->matchArea : nullptr;
  if (!area) return;
  bool candidates = false;
  for (int32_t k = 0; k < kMatchSlots; ++k) {
    if (area->matches[k].matchMap != map) continue;
    RoadMatch_Clear(&area->matches[k], nullptr);
    candidates = candidates || k < kMatchCandidates;
  }
  // A search fills the candidate slots for one map, so clearing one of them ends the whole list.
  if (candidates) area->count = 0;
}

void RoadMatch_Name(const RoadMatch* match, char* name, size_t size) {
  if (!size) return;
  name[0] = 0;
  if (match && match->cursor.feature.id) CopyName(match->cursor.feature, name, size);
}
