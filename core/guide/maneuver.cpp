// Maneuvers ahead of the car from the route's steps and junctions.
#include "core/guide/maneuver.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/guide/road_kind.h"
#include "kit/fixed_trig.h"
#include "kit/geom_polyline.h"

namespace guide {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr float kSameUnits = 2.0f;      // an arm whose node is this close is the junction itself
constexpr float kLinkPointUnits = 1.0f;  // an arm ending at a route junction is that step's road
constexpr float kRouteArmDegrees = 1.1f;
constexpr float kUTurnReachMetres = 50.0f;
constexpr float kKeepReachMetres = 25.0f;
constexpr float kForkFollowMetres = 100.0f;
constexpr float kForkFollowDistance = 10.0f;
constexpr float kTurnReachBonusMetres = 120.0f;
constexpr float kForkArmUnits = 120.0f;

float Normalise(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

float FoldTo180(float a) {
  a = std::fabs(Normalise(a));
  return a > 180.0f ? 360.0f - a : a;
}

bool Near(const MapPointF& a, const MapPointF& b, float d) {
  return std::fabs(a.x - b.x) <= d && std::fabs(a.y - b.y) <= d;
}

// Reading the leg.
class Leg {
 public:
  explicit Leg(const ManeuverRoute& r) : r_(r), leg_(*r.leg) {}

  int32_t last() const { return leg_.stepCount - 1; }
  const RouteStep& step(int32_t s) const {
    if (s < 0) s = 0;
    if (s > last()) s = last();
    return leg_.steps[s];
  }
  // The point index of the junction ending step s.
  int32_t End(int32_t s) const {
    int32_t i = s < 0 ? 0 : (s + 1 <= last() ? leg_.steps[s + 1].firstPoint : leg_.pointCount - 1);
    if (i < 0) i = 0;
    if (i >= leg_.pointCount) i = leg_.pointCount - 1;
    return i;
  }
  MapPointF Junction(int32_t s) const { return leg_.points[End(s)]; }
  // Units along the polyline between two point indexes (i0 <= i1).
  float Along(int32_t i0, int32_t i1) const {
    double d = 0;
    for (int32_t i = i0; i < i1; ++i)
      d += kit::Geom_Distance(leg_.points[i].x, leg_.points[i].y, leg_.points[i + 1].x,
                              leg_.points[i + 1].y);
    return static_cast<float>(d);
  }
  float Metres(float units) const { return units * r_.metresPerUnit; }
  // Metres along the route from the junction ending step a to the one ending b.
  float JunctionMetres(int32_t a, int32_t b) const {
    const int32_t i0 = End(a), i1 = End(b);
    return i0 <= i1 ? Metres(Along(i0, i1)) : -Metres(Along(i1, i0));
  }
  float StepMetres(int32_t s) const {
    const int32_t i0 = s <= 0 ? 0 : End(s - 1);
    const int32_t i1 = End(s);
    return i0 <= i1 ? Metres(Along(i0, i1)) : 0;
  }
  // The point `units` before (dir -1) or after (dir 1) point index i.
  MapPointF Walk(int32_t i, float units, int dir) const {
    return kit::Geom_WalkFromVertex(leg_.points, leg_.pointCount, i, units, dir);
  }
  int32_t Kind(int32_t s) const {
    const RouteStep& st = step(s);
    const char* label = r_.services.classLabel ? r_.services.classLabel(r_.services.user, st.roadClass)
                                               : nullptr;
    const int32_t kind = Guide_ClassifyRoadWords(label ? label : "", st.roadName);
    if (kind == kRoadOrdinary && r_.services.roundabout && st.firstPoint >= 0 &&
        st.firstPoint < leg_.pointCount) {
      const MapPointF at = leg_.points[st.firstPoint];
      if (r_.services.roundabout(r_.services.user, st, at.x, at.y)) return kRoadRoundabout;
    }
    return kind;
  }
  bool NameEqual(int32_t a, int32_t b) const {
    return std::strncmp(step(a).roadName, step(b).roadName, sizeof step(a).roadName) == 0;
  }

 private:
  const ManeuverRoute& r_;
  const RouteResult& leg_;
};

// Names equal up to the first "(" of either.
bool SameBaseName(const char* a, const char* b) {
  const char* pa = std::strchr(a, '(');
  const char* pb = std::strchr(b, '(');
  if (pa && pb && pa - a != pb - b) return false;
  size_t n = pa ? static_cast<size_t>(pa - a) : pb ? static_cast<size_t>(pb - b)
                                                    : std::max(std::strlen(a), std::strlen(b));
  return std::strncmp(a, b, n) == 0;
}

int32_t ForkLimitMetres(int32_t kindBefore) {
  switch (kindBefore) {
    case kRoadHighway:
    case kRoadElevated:
    case kRoadFast: return 1000;
    case kRoadInterchange: return 100;
    case kRoadBridge: return 200;
    case kRoadRoundabout: return 0;
    default: return 50;
  }
}

float UnitsTo(const MapPointF& a, const MapPointF& b) {
  return static_cast<float>(kit::Gfx_ApproxDistance(static_cast<int32_t>(b.x - a.x),
                                                    static_cast<int32_t>(b.y - a.y)));
}

// Refines a straight-on junction into a fork: keep left, right or middle.
int32_t ForkClass(const ManeuverRoute& route, const Leg& leg, int32_t j, const JunctionEntry& e,
                  float turn, float approach, int32_t A, int32_t B) {
  struct Arm {
    float d = 1e30f;
    const JunctionRoad* road = nullptr;
  } nearest, second;
  const JunctionRoad* routeArm = nullptr;
  float routeGap = kRouteArmDegrees;
  int32_t others = 0;
  for (int32_t i = 0; i < e.roadCount && i < kJunctionRoads; ++i) {
    const JunctionRoad& a = e.roads[i];
    if (a.link < 0 || Near(a.point, e.point, kSameUnits) || a.turnMask == 0xFF) continue;
    const float t = Normalise(a.bearing - approach + 180.0f);
    if (t < 125.0f || t >= 235.0f) continue;
    const float d = t - turn;
    if (std::fabs(d) <= routeGap) {
      if (routeArm) ++others;  // the earlier candidate was another arm after all
      routeGap = std::fabs(d);
      routeArm = &a;
      continue;
    }
    ++others;
    if (std::fabs(d) < std::fabs(nearest.d)) {
      second = nearest;
      nearest = {d, &a};
    } else if (std::fabs(d) < std::fabs(second.d)) {
      second = {d, &a};
    }
  }
  if (others == 0 || !nearest.road) return kTurnStraight;
  if (others >= 2 && second.road) {
    if (nearest.d > 0 && second.d > 0) return kKeepRight;
    if (nearest.d < 0 && second.d < 0) return kKeepLeft;
    return kKeepMiddle;
  }
  const JunctionRoad& other = *nearest.road;
  const float d = nearest.d;
  const char* label = route.services.classLabel
                          ? route.services.classLabel(route.services.user, other.roadClass)
                          : nullptr;
  const int32_t K = Guide_ClassifyRoadWords(label ? label : "", other.name);
  const float bend = std::fabs(turn - 180.0f);
  const float deviation = FoldTo180(other.bearing - approach);
  // The reference road: back over steps on roads of no class, up to a limit.
  int32_t s = j;
  float sum = 0;
  while (s > 0 && !Maneuver_IsRoadClass(leg.step(s).roadId2)) {
    sum += leg.StepMetres(s);
    --s;
  }
  int32_t r = j;
  if (leg.StepMetres(s) + sum < static_cast<float>(ForkLimitMetres(A))) r = s > 0 ? s - 1 : 0;
  const char* taken = leg.step(j + 1).roadName;
  const char* refName = leg.step(r).roadName;
  const bool same = SameBaseName(taken, refName);
  const float otherUnits = UnitsTo(e.point, other.point);
  const float routeUnits = routeArm ? UnitsTo(e.point, routeArm->point) : 0;
  if (route.forkMode == 0) {
    if (A == 1 && B == 1 && bend < 3.0f && std::fabs(d) > 15.0f) return kTurnStraight;
    if (A == 1 && B == 1 && K == 1 && bend < 8.0f && refName[0] && same) {
      const bool longArms = std::fabs(d) <= 20.0f && otherUnits >= kForkArmUnits &&
                            routeUnits >= kForkArmUnits;
      if (!longArms && deviation > bend + 1.5f) return kTurnStraight;
    }
    if (A != 1 && A != 2 && A != 4 && B == A && K == 1 && bend < 6.0f && refName[0] && same &&
        deviation > bend + 8.0f)
      return kTurnStraight;
  } else {
    if (bend < 20.0f && taken[0] && deviation > bend + 6.0f && same &&
        std::strncmp(other.name, refName, sizeof other.name) != 0)
      return kTurnStraight;
    if (route.forkMode == 2 && bend < 20.0f && A == 2 && B == 2 && K != 2) return kTurnStraight;
  }
  return d > 0 ? kKeepRight : kKeepLeft;
}

}  // namespace

float Maneuver_Bearing(float dx, float dy) {
  if (dx == 0 && dy == 0) return 0;
  return Normalise(static_cast<float>(std::atan2(-static_cast<double>(dx), dy) * kDegreesPerRadian));
}

int32_t Maneuver_IsRoadClass(kit::ObjId id) {
  const int32_t c = kit::ObjId_Class(&id);
  return c >= 200 && c <= 249 ? 1 : 0;
}

int32_t Maneuver_TurnClass(float turn, bool sameName) {
  const float v = sameName ? 30.0f : 15.0f;
  if (turn > v && turn < 125.0f) return kTurnRight;
  if (turn >= 125.0f && turn < 235.0f) return kTurnStraight;
  if (turn >= 235.0f && turn < 360.0f - v) return kTurnLeft;
  return kTurnBack;
}

void Maneuver_ResetEntries(ManeuverEntry e[kManeuvers]) {
  std::memset(&e[0], 0, sizeof e[0]);
  e[0].valid = -1;
  e[0].turnClass = kTurnStraight;
  e[0].roadKind = kRoadOrdinary;
  e[0].routeStep = -1;
  for (int i = 1; i < kManeuvers; ++i) e[i] = e[0];
}

constexpr float kMinArmUnits = 2.0f;

void Maneuver_JunctionGeometry(const ManeuverRoute& route, int32_t j, float probe, float* turn,
                               float* approach, float* departure) {
  const Leg leg(route);
  // Steps of no length (two routing nodes at one place, as at a region
  // border) do not end the road after the junction: the turn is measured to
  // the first junction beyond them, and told at the first of the places.
  int32_t n = j + 1;
  while (n < leg.last() && leg.Along(leg.End(j), leg.End(n)) < kSameUnits) ++n;
  const int32_t iS = leg.End(j - 1), iJ = leg.End(j), iN = leg.End(n);
  const MapPointF J = route.leg->points[iJ];
  const float c = iS <= iJ ? leg.Along(iS, iJ) : 0;
  const float b = j >= leg.last() ? probe + 1.0f : (iJ <= iN ? leg.Along(iJ, iN) : 0);
  // Each arm leaves the junction along its first segment (the first point
  // more than 2 units away, not beyond the junctions either side): a road
  // that bends soon after the junction is taken in the direction it
  // leaves, not along a chord of the bend. The probe bounds how far out the
  // point may lie.
  auto arm = [&](int32_t limit, int dir) {
    return kit::Geom_ArmPoint(route.leg->points, route.leg->pointCount, iJ, dir, limit, probe,
                              kMinArmUnits);
  };
  const MapPointF before = c > 2.0f ? arm(iS, -1) : leg.Walk(iJ, probe, -1);
  const MapPointF after = b > 2.0f && j < leg.last() ? arm(iN, 1) : leg.Walk(iJ, probe, 1);
  *approach = Maneuver_Bearing(J.x - before.x, J.y - before.y);
  *departure = Maneuver_Bearing(after.x - J.x, after.y - J.y);
  const bool flat = b < 2.0f || c < 2.0f || Near(before, J, 0) || Near(after, J, 0);
  *turn = flat ? 180.0f
               : Normalise(*departure - Maneuver_Bearing(before.x - J.x, before.y - J.y));
}

void Maneuver_JunctionArms(const ManeuverRoute& route, const JunctionEntry& entry, int32_t j,
                           int32_t* turnClass, float turn, float approach, int32_t kindBefore,
                           int32_t kindAfter) {
  if (!route.leg || route.leg->stepCount < 1 || *turnClass != kTurnStraight) return;
  const Leg leg(route);
  *turnClass = ForkClass(route, leg, j, entry, turn, approach, kindBefore, kindAfter);
}

int32_t Maneuver_Classify(const ManeuverRoute& route, int32_t j, float probe, int32_t* turnClass,
                          float* approach, float* departure, int32_t* A, int32_t* B) {
  const Leg leg(route);
  const RouteStep& before = leg.step(j);
  const RouteStep& taken = leg.step(j + 1);
  const MapPointF P = leg.Junction(j);
  float turn = 180.0f;
  JunctionEntry entry{};
  bool haveEntry = false;
  if (route.services.junction) {
    haveEntry = Maneuver_IsRoadClass(taken.roadId1) && Maneuver_IsRoadClass(taken.roadId2) &&
                route.services.junction(route.services.user, taken.mapId, taken.nodeIndex, P.x,
                                        P.y, probe, &entry);
  }
  if (!haveEntry) {
    Maneuver_JunctionGeometry(route, j, probe, &turn, approach, departure);
  } else {
    const MapPointF prev = leg.Junction(j - 1), next = leg.Junction(j + 1);
    const int32_t nextLink = j + 2 <= leg.last() ? leg.step(j + 2).nodeIndex : -2;
    const JunctionRoad* in = nullptr;
    const JunctionRoad* out = nullptr;
    const JunctionRoad* ins[kJunctionRoads];
    const JunctionRoad* outs[kJunctionRoads];
    int32_t inCount = 0, outCount = 0;
    auto ownId = [](const RouteStep& s, kit::ObjId id) { return id == s.roadId1 || id == s.roadId2; };
    for (int32_t i = 0; i < entry.roadCount && i < kJunctionRoads; ++i) {
      const JunctionRoad& r = entry.roads[i];
      if (Near(r.point, P, kSameUnits)) continue;
      if (r.link == before.nodeIndex || Near(r.point, prev, kLinkPointUnits)) {
        ins[inCount++] = &r;
        if (!in || ownId(before, r.roadId)) in = &r;
      }
      if ((r.link == nextLink && nextLink >= 0) || Near(r.point, next, kLinkPointUnits)) {
        outs[outCount++] = &r;
        if (!out || ownId(taken, r.roadId)) out = &r;
      }
    }
    // Two roads can lead to one node (the two ways round a ring of two
    // nodes). A route never turns where the map bars it, so a pair the map
    // bars gives way to one it allows, keeping the road in where it can.
    auto barred = [&](const JunctionRoad* from, const JunctionRoad* to) {
      return ((to->turnMask >> (from - entry.roads)) & 1) != 0;
    };
    if (in && out && barred(in, out)) {
      bool found = false;
      for (int32_t pass = 0; pass < 2 && !found; ++pass)
        for (int32_t a = 0; a < inCount && !found; ++a)
          for (int32_t b = 0; b < outCount && !found; ++b)
            if ((pass == 1 || ins[a] == in) && !barred(ins[a], outs[b])) {
              in = ins[a];
              out = outs[b];
              found = true;
            }
    }
    if (!in || !out) {
      Maneuver_JunctionGeometry(route, j, probe, &turn, approach, departure);
    } else {
      *approach = Normalise(in->bearing + 180.0f);
      *departure = out->bearing;
      turn = Normalise(*departure - *approach + 180.0f);
    }
  }
  const bool sameName = leg.NameEqual(j, j + 1);
  *turnClass = Maneuver_TurnClass(turn, sameName);
  if (*A == kRoadRoundabout && *B == kRoadRoundabout && sameName) {
    *turnClass = kTurnStraight;
    Guide_MergeKinds(turnClass, A, B);
    return 1;
  }
  // A fork is a choice of roads ahead: where the step taken is the arrival
  // (the junction is the destination), there is none to keep to.
  if (*turnClass == kTurnStraight && haveEntry && j + 1 < leg.last())
    *turnClass = ForkClass(route, leg, j, entry, turn, *approach, *A, *B);
  Guide_MergeKinds(turnClass, A, B);
  return 1;
}

void Maneuver_RoundaboutExits(const ManeuverRoute& route, ManeuverEntry e[kManeuvers]) {
  if (e[0].roadKind != kRoadRoundabout || e[1].roadKind != -kRoadRoundabout) return;
  e[1].turnClass = 0;
  if (!route.services.junction) return;
  const Leg leg(route);
  JunctionRoad last{};  // the road counted last, kept by value
  bool counted = false;
  JunctionEntry entry;
  for (int32_t s = e[0].routeStep; s >= 0 && s < e[1].routeStep && s <= leg.last(); ++s) {
    const RouteStep& st = leg.step(s + 1);
    if (!Maneuver_IsRoadClass(st.roadId1) || !Maneuver_IsRoadClass(st.roadId2)) continue;
    const MapPointF P = leg.Junction(s);
    if (!route.services.junction(route.services.user, st.mapId, st.nodeIndex, P.x, P.y,
                                 kRoundaboutProbeUnits, &entry))
      continue;
    for (int32_t i = 0; i < entry.roadCount && i < kJunctionRoads; ++i) {
      const JunctionRoad& r = entry.roads[i];
      if (Near(r.point, P, kSameUnits) || r.roundabout) continue;
      const char* label = route.services.classLabel
                              ? route.services.classLabel(route.services.user, r.roadClass)
                              : nullptr;
      if (Guide_ClassifyRoadWords(label ? label : "", r.name) == kRoadRoundabout) continue;
      bool count = !counted;
      if (counted) {
        const float diff = FoldTo180(r.bearing - last.bearing);
        const bool otherName = std::strncmp(r.name, last.name, sizeof r.name) != 0;
        count = (otherName || diff >= 75.0f) && diff >= 10.0f;
      }
      if (count) {
        ++e[1].turnClass;
        last = r;
        counted = true;
      }
    }
  }
}

int32_t Maneuver_StepInfo(const ManeuverRoute& route, int32_t k, int32_t* next, int32_t regionFlag,
                          ManeuverEntry e[kManeuvers], char* nextRoadName) {
  *next = -1;
  Maneuver_ResetEntries(e);
  if (!route.leg || route.leg->stepCount < 1 || route.leg->pointCount < 1) {
    if (nextRoadName) nextRoadName[0] = 0;
    return -1;
  }
  const Leg leg(route);
  const int32_t kind0 = leg.Kind(k);
  auto name = [&](ManeuverEntry& r, int32_t s) {
    std::memset(r.roadName, 0, sizeof r.roadName);
    std::strncpy(r.roadName, leg.step(s).roadName, sizeof r.roadName - 1);
  };
  int32_t n = 0;  // the record about to be filled
  for (int32_t j = k; j >= 0 && j < leg.last() && n < kManeuvers; ++j) {
    int32_t A = leg.Kind(j), B = leg.Kind(j + 1);
    float reach = Guide_AnnounceDistance(A, B);
    if (e[n].turnClass == kTurnRight || e[n].turnClass == kTurnLeft) reach += kTurnReachBonusMetres;
    if (n > 0 && leg.JunctionMetres(e[0].routeStep, j) > reach) break;
    const MapPointF P = leg.Junction(j);
    if (regionFlag && route.services.regionFollow)
      route.services.regionFollow(route.services.user, P.x, P.y, kRegionFollowReach);
    int32_t cls = kTurnStraight;
    float in = 0, out = 0;
    const float probe = A == kRoadRoundabout || B == kRoadRoundabout ? kRoundaboutProbeUnits
                                                                     : kProbeUnits;
    Maneuver_Classify(route, j, probe, &cls, &in, &out, &A, &B);
    ManeuverEntry& r = e[n];
    const float fromPrevious = n > 0 ? leg.JunctionMetres(e[n - 1].routeStep, j) : 0;
    auto fill = [&](int32_t c) {
      r.valid = 1;
      r.routeStep = j;
      r.angleIn = in;
      r.angleOut = out;
      r.turnClass = c;
      name(r, j + 1);
      if (n > 0) r.maneuverDistance = fromPrevious;
      if (*next < 0) *next = j;
    };
    if (A != B) {
      fill(cls);
      r.roadKind = B > 1 ? B : (A > 1 ? -A : kRoadOrdinary);
      if (cls == kTurnStraight || cls == kKeepMiddle) {
        ++n;
        continue;
      }
    } else if (cls == kKeepMiddle) {
      fill(cls);
      ++n;
      continue;
    } else if (cls == kTurnStraight) {
      if (A == 1 && B == 1 && n > 0 && (e[n - 1].turnClass == kKeepRight ||
                                        e[n - 1].turnClass == kKeepLeft)) {
        const int32_t c = Maneuver_TurnClass(Normalise(out - e[n - 1].angleOut + 180.0f), false);
        if (c != kTurnStraight && fromPrevious <= kForkFollowMetres) {
          fill(c);
          r.maneuverDistance = kForkFollowDistance;
          ++n;
        }
      }
      continue;
    } else {
      fill(cls);
    }
    // A turn: it may make one maneuver with the one before. A turn and,
    // close behind it, one that leaves opposite to the way it came in make
    // one turning back. The way in is this junction's own approach: the
    // first junction's departure is the same on a straight link, but on a
    // curved one (a small ring entered and left half way round) it would
    // make the ring's bend a turning back.
    if (n > 0) {
      ManeuverEntry& p = e[n - 1];
      const float R = Normalise(out - in);
      bool merged = false;
      if (fromPrevious < kUTurnReachMetres && R >= 165.0f && R <= 195.0f) {
        p.turnClass = kTurnBack;
        merged = true;
      } else if (fromPrevious < kKeepReachMetres) {
        if (r.turnClass == kTurnLeft && p.turnClass == kTurnRight) {
          p.turnClass = kKeepRight;
          merged = true;
        } else if (r.turnClass == kTurnRight && p.turnClass == kTurnLeft) {
          p.turnClass = kKeepLeft;
          merged = true;
        }
      }
      if (merged) {
        std::memcpy(p.roadName, r.roadName, sizeof p.roadName);
        r.valid = -1;
        r.routeStep = -1;
        if (p.roadKind == kRoadRoundabout && p.turnClass == kTurnBack) p.roadKind = kRoadOrdinary;
        continue;
      }
    }
    if (r.roadKind == kRoadRoundabout && r.turnClass == kTurnBack) r.roadKind = kRoadOrdinary;
    ++n;
  }
  if (*next < 0) {
    *next = leg.last();
    e[0].valid = 1;
    e[0].turnClass = kTurnStraight;
    e[0].roadKind = kRoadOrdinary;
    e[0].routeStep = leg.last();
    name(e[0], leg.last() - 1);
  }
  if (nextRoadName) {
    const char* src = *next == leg.last() ? leg.step(leg.last() - 1).roadName : e[0].roadName;
    std::memset(nextRoadName, 0, 128);
    std::strncpy(nextRoadName, src, 127);
  }
  for (int i = 0; i < kManeuvers; ++i)
    if (e[i].roadKind == kRoadRoundabout || e[i].roadKind == -kRoadRoundabout)
      e[i].turnClass = kTurnStraight;
  Maneuver_RoundaboutExits(route, e);
  if (route.tables)
    Guide_PromptDistances(route.tables, route.unitMode, e[0].spokenDistances, kind0,
                          e[0].routeStep >= 0 ? e[0].roadKind : kRoadOrdinary);
  return *next;
}

}  // namespace guide
