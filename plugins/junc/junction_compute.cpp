/*
 * Works out what a route step's end junction looks like: its roads, which of them the car arrives
 * and leaves by, the two headings and the class of the turn. JuncEngine_Bind must have succeeded
 * first, since Junction_Compute calls the engine's functions without checking them. It fetches the
 * roads at the node, matches them to the route's neighbouring junctions, and asks the engine's
 * geometry only when an arm is not found. The class then comes from the turn angle and may be
 * refined by the engine from the road kinds.
 */
#include "plugins/junc/junction_compute.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "plugins/junc/junction_shape.h"

namespace {

constexpr size_t kStyleLabelBytes = 12;  // a class entry opens with its label

float Wrap360(float a) {
  // fmod keeps the sign, so -90 becomes 270. A tiny negative plus 360 can round to 360 itself,
  // which the last test turns into 0.
  float r = std::fmod(a, 360.0f);
  if (r < 0) r += 360.0f;
  return r >= 360.0f ? 0.0f : r;
}

bool Near(float x, float y, MapPointF p, float units) {
  // Tests each axis by itself, so the reach is a square around p, not a circle.
  return std::fabs(x - p.x) <= units && std::fabs(y - p.y) <= units;
}

float AngleApart(float a, float b) {
  // Takes the shorter way round: 350 and 10 differ by 340 one way, so the result is 20.
  const float d = Wrap360(a - b);
  return d > 180.0f ? 360.0f - d : d;
}

// The junction ending step s: the first point of the step after it.
MapPointF JunctionAt(const RouteResult& leg, int32_t s) {
  // A negative step gives the leg's first point and the last step its last point. The clamp needs
  // at least one point, which Junction_Compute checks beforehand.
  int32_t i = s < 0 ? 0 : (s + 1 < leg.stepCount ? leg.steps[s + 1].firstPoint : leg.pointCount - 1);
  i = std::clamp(i, 0, leg.pointCount - 1);
  return leg.points[i];
}

bool SameName(const RouteStep& a, const RouteStep& b) {
  return std::strncmp(a.roadName, b.roadName, sizeof a.roadName) == 0;
}

// A road name or class label cut to its field and ended.
template <size_t N>
void Ended(char (&out)[N], const char* text, size_t bytes) {
  // Leaves room for the terminator; null text gives an empty string.
  const size_t n = text ? strnlen(text, std::min(bytes, N - 1)) : 0;
  if (n) std::memcpy(out, text, n);
  out[n] = '\0';
}

// Asks the engine for a road's kind from its class label and its name. A class without a style is
// passed as a null label, and `styled` reports which case it was.
int32_t KindOf(const JuncEngine& e, MapView* view, int32_t roadClass, const char* name, size_t nameBytes,
               bool* styled) {
  const char* style = e.classStyle(view, roadClass);
  if (styled) *styled = style != nullptr;
  char label[kStyleLabelBytes + 1];
  Ended(label, style, kStyleLabelBytes);
  char road[kJunctionNameBytes + 1];
  Ended(road, name, nameBytes);
  return e.roadKind(style ? label : nullptr, road);
}

}  // namespace

int32_t Junction_ClassKind(const JuncEngine& engine, MapView* view, int32_t classCode) {
  return KindOf(engine, view, classCode, nullptr, 0, nullptr);
}

bool JuncEngine_Bind(JuncEngine* engine,
                     int32_t (*control)(int32_t code, void* a1, void* a2, void* a3, intptr_t a4)) {
  *engine = JuncEngine{};
  if (!control) return false;
  // Each code is asked for one function address, written to the matching slot of fn. The casts
  // below rely on the order of kJuncEngineCodes, so the two must change together.
  constexpr int kCount = static_cast<int>(std::size(kJuncEngineCodes));
  void* fn[kCount] = {};
  for (int i = 0; i < kCount; ++i) control(kJuncEngineCodes[i], nullptr, nullptr, &fn[i], 0);
  // All or nothing: the engine was cleared above, so one absent function leaves every pointer
  // null.
  if (!std::all_of(fn, fn + kCount, [](void* p) { return p != nullptr; })) return false;
  engine->isRoadClass = reinterpret_cast<decltype(engine->isRoadClass)>(fn[0]);
  engine->geometry = reinterpret_cast<decltype(engine->geometry)>(fn[1]);
  engine->arms = reinterpret_cast<decltype(engine->arms)>(fn[2]);
  engine->mergeKinds = reinterpret_cast<decltype(engine->mergeKinds)>(fn[3]);
  engine->roads = reinterpret_cast<decltype(engine->roads)>(fn[4]);
  engine->roadKind = reinterpret_cast<decltype(engine->roadKind)>(fn[5]);
  engine->classStyle = reinterpret_cast<decltype(engine->classStyle)>(fn[6]);
  return true;
}

void JunctionRecord_Reset(JunctionRecord* record, int32_t step) {
  std::memset(static_cast<void*>(record), 0, sizeof *record);
  record->step = step;
  record->incoming = 180.0f;
  record->outgoing = 0.0f;
  record->turnClass = kTurnStraight;
  record->kindBefore = record->kindAfter = 1;
  record->inArm = record->outArm = -1;
  // 1 means no styled road found on that side yet; Junction_Compute clears an entry when it meets
  // one.
  record->side[0] = record->side[1] = 1;
  std::fill(std::begin(record->skipped), std::end(record->skipped), true);
}

bool Junction_Compute(const JuncEngine& e, const JuncRoute& route, int32_t step, float probe,
                      JunctionRecord* record) {
  JunctionRecord_Reset(record, step);
  const RouteResult* leg = route.leg;
  if (!leg || !leg->steps || !leg->points || leg->pointCount < 1) return false;
  // The junction needs a step after it, so the leg's last step gives false, with the record left
  // reset.
  if (step < 0 || step + 1 >= leg->stepCount) return false;
  const RouteStep& before = leg->steps[step];
  const RouteStep& taken = leg->steps[step + 1];
  // The road taken must be a road of the map (not a link to a point off
  // it) for its junction to have roads.
  if (!e.isRoadClass(taken.roadId1) || !e.isRoadClass(taken.roadId2)) return false;
  const MapPointF node = JunctionAt(*leg, step);
  const JunctionCacheEntry* cached =
      e.roads(0, route.map, taken.mapId, taken.nodeIndex, node.x, node.y, static_cast<int32_t>(probe));
  if (!cached) return false;
  // Copied whole, so later readers of the record do not depend on the engine's cache entry.
  std::memcpy(static_cast<void*>(&record->entry), cached, sizeof record->entry);

  const MapPointF prev = JunctionAt(*leg, step - 1);
  const MapPointF next = JunctionAt(*leg, step + 1);
  // -2 stands for no further step; the match below needs a link of 0 or more, so only the position
  // can then match.
  const int32_t nextLink = step + 2 < leg->stepCount ? leg->steps[step + 2].nodeIndex : -2;
  record->kindBefore = KindOf(e, route.view, before.roadClass, before.roadName, sizeof before.roadName, nullptr);
  record->kindAfter = KindOf(e, route.view, taken.roadClass, taken.roadName, sizeof taken.roadName, nullptr);
  for (int32_t i = 0; i < kJunctionRoads; ++i) {
    const JunctionRoad& r = record->entry.roads[i];
    // Slots with a negative link, and roads whose point lies at the node itself, stay skipped and
    // cannot become arms.
    if (r.link < 0 || Near(r.x, r.y, node, kArmSkipUnits)) continue;
    record->skipped[i] = false;
    if (record->inArm < 0 && (r.link == before.nodeIndex || Near(r.x, r.y, prev, kArmMatchUnits))) {
      record->inArm = i;
      // The bearing points away from the node, so the arrival heading is its reverse: 200 gives
      // 380, wrapped to 20. The first match wins, and the else keeps one road from being both
      // arms.
      record->incoming = Wrap360(r.bearing + 180.0f);
    } else if (record->outArm < 0 &&
               ((nextLink >= 0 && r.link == nextLink) || Near(r.x, r.y, next, kArmMatchUnits))) {
      record->outArm = i;
      record->outgoing = Wrap360(r.bearing);
    }
    bool styled = false;
    const int32_t kind = KindOf(e, route.view, r.layerCode, r.name, sizeof r.name, &styled);
    if (styled) record->side[kind == 1 ? 1 : 0] = 0;
  }

  float turn = 180.0f;
  if (record->inArm >= 0 && record->outArm >= 0) {
    // 180 means straight on: arriving at 20 and leaving at 20 gives 180, while leaving at 110
    // gives 270.
    turn = Wrap360(record->outgoing - record->incoming + 180.0f);
  } else {
    float approach = record->incoming, departure = record->outgoing;
    // The current headings go in as starting values, and a result that is not finite is dropped,
    // so the record keeps usable angles.
    e.geometry(route.view, step, probe, &turn, &approach, &departure);
    if (std::isfinite(approach)) record->incoming = Wrap360(approach);
    if (std::isfinite(departure)) record->outgoing = Wrap360(departure);
    if (!std::isfinite(turn)) turn = 180.0f;
    // A missing arm is the road nearest the measured direction, within
    // ten degrees.
    auto nearest = [&](float want, float turnBy) {
      int32_t best = -1;
      float bestApart = kArmNearestDegrees;
      for (int32_t i = 0; i < kJunctionRoads; ++i) {
        if (record->skipped[i]) continue;
        const float apart = AngleApart(Wrap360(record->entry.roads[i].bearing + turnBy), want);
        // Strictly less, so a road exactly at the limit is not taken, and of two equally near the
        // lower index wins.
        if (apart < bestApart) {
          bestApart = apart;
          best = i;
        }
      }
      return best;
    };
    if (record->inArm < 0) record->inArm = nearest(record->incoming, 180.0f);
    if (record->outArm < 0) {
      const int32_t out = nearest(record->outgoing, 0.0f);
      // The road already taken as the arrival arm is refused, leaving the departure arm at -1.
      if (out != record->inArm) record->outArm = out;
    }
  }

  const bool sameName = SameName(before, taken);
  record->turnClass = Junction_Class(turn, !sameName);
  // Inside a roundabout whose road keeps its name the class is set to straight. Elsewhere the
  // engine's arms are consulted only when the angle alone says straight, so a turn found by angle
  // goes unchanged to the merge below.
  if (!(record->kindBefore == kJuncRoundabout && record->kindAfter == kJuncRoundabout && sameName)) {
    if (record->turnClass == kTurnStraight)
      e.arms(route.view, step, &record->turnClass, turn, record->incoming, record->kindBefore,
             record->kindAfter);
  } else {
    record->turnClass = kTurnStraight;
  }
  // Runs last because it gets the class and both kinds by address and may alter them.
  e.mergeKinds(&record->turnClass, &record->kindBefore, &record->kindAfter);
  return true;
}
