/*
 * Moves a simulated car along a planned leg and collects what guidance says on the way; it also
 * lists the leg's maneuvers and junctions without driving. The three public route functions make
 * the route's map current, then build the guidance services and the route record that the maneuver
 * code reads. In a drive, the position follows from the tick number. It selects the current step,
 * the maneuver ahead and the remaining distances; the prompt and camera checks then work on one
 * shared route record. Events posted through that record are queued and turned into clips,
 * playback and result entries before the next tick.
 */
#include "tools/guide/guide_drive.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "core/guide/maneuver.h"
#include "core/guide/prompt_schedule.h"
#include "core/guide/speed_camera.h"
#include "core/guide/voice_player.h"
#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/map/style_block.h"
#include "core/nav/guide_map.h"
#include "kit/geom_polyline.h"
#include "platform/platform.h"

namespace guidedrive {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

struct Labels {
  MapContext* map;
  std::map<int32_t, std::string> cache;
};

// The returned pointer stays valid as long as the Labels object: the text is held in a std::map,
// whose entries do not move when others are added. A class is looked up in the style just once and
// then served from the cache.
const char* ClassLabel(void* user, int32_t roadClass) {
  auto* l = static_cast<Labels*>(user);
  auto it = l->cache.find(roadClass);
  if (it == l->cache.end())
    it = l->cache.emplace(roadClass, std::string(Style_ClassLabel(&l->map->defaultStyle, roadClass)))
             .first;
  return it->second.c_str();
}

// The map of a route with all its tables loaded, as the navigator's current
// map has them (the road attributes need every kind's count).
MapContext* ActiveMap(MapHandle h) {
  MapContext* map = MapHandle_Context(h);
  if (map) MapEngine_ActivateMap(map->engine, h);
  return map;
}

bool ToMap(void* user, float lon, float lat, float* x, float* y) {
  kit::PointF p{};
  if (!Geo_LonLatToMap(&p, static_cast<const MapContext*>(user), lon, lat)) return false;
  *x = p.x;
  *y = p.y;
  return true;
}

// Distances along the leg's points, in map units.
std::vector<double> Along(const RouteResult& leg) {
  // There is at least one element, so back() works even for a leg without points. Segments of 5
  // and 6 units give 0, 5, 11.
  std::vector<double> a(std::max(leg.pointCount, 1), 0.0);
  for (int32_t i = 1; i < leg.pointCount; ++i)
    a[i] = a[i - 1] + kit::Geom_Distance(leg.points[i - 1].x, leg.points[i - 1].y, leg.points[i].x,
                                         leg.points[i].y);
  return a;
}

// A step ends where the next one begins, and the last step ends at the leg's last point. The clamp
// keeps the result usable as an index into Along's list, which has an entry 0 even when the leg is
// empty.
int32_t EndPoint(const RouteResult& leg, int32_t s) {
  const int32_t i = s + 1 < leg.stepCount ? leg.steps[s + 1].firstPoint : leg.pointCount - 1;
  return std::clamp(i, 0, std::max(0, leg.pointCount - 1));
}

// The leg's maneuvers as the navigator reads them: the junction cache and
// roundabout marks of its map, here with the map style's class labels too.
struct Guided {
  // Must stay declared before where: members are built in declaration order, and where is given
  // the address of labels.
  Labels labels;
  GuideMap where;
  Guided(MapHandle h, MapContext* map) : labels{map, {}}, where{h, ClassLabel, &labels} {}
  // A copy's services would still refer to the labels of the object it was copied from, so copying
  // is ruled out.
  Guided(const Guided&) = delete;
  Guided& operator=(const Guided&) = delete;
};

// The record points at the leg and the tables and takes its services from guided, so the caller
// keeps these alive while using it. The two listing functions pass null tables; Drive passes real
// ones.
guide::ManeuverRoute RouteOf(const RouteResult& leg, const MapContext* map, Guided* guided,
                             const guide::PromptTables* tables, int32_t unitMode) {
  guide::ManeuverRoute r{};
  r.leg = &leg;
  // The length of one map unit serves as the scale for the whole leg, so distances are added up in
  // units and multiplied once.
  r.metresPerUnit = Geo_UnitsToMetres(map, 1.0f);
  r.unitMode = unitMode;
  r.tables = tables;
  r.services = GuideMap_Services(&guided->where);
  return r;
}

struct Events {
  std::vector<std::pair<int32_t, std::pair<intptr_t, intptr_t>>> posted;
};

// Only queues the event. Drive reads the queue after the checks have returned, when the route
// record and the announcement stage are up to date.
intptr_t Collect(CallbackPair* pair, int32_t code, intptr_t a, intptr_t b) {
  static_cast<Events*>(pair->context)->posted.push_back({code, {a, b}});
  return 0;
}

}  // namespace

std::string PromptClips(const guide::DistanceVoice& voice, int32_t code, intptr_t a, intptr_t b,
                        const char* maneuverPhrase) {
  switch (code) {
    case NAVEV_ANNOUNCE:
      // A std::string must not be built from a null pointer, so a missing phrase becomes an empty
      // clip list, which Drive does not play.
      return maneuverPhrase ? maneuverPhrase : "";
    case NAVEV_LEG_END_REACHED:
    case NAVEV_LEG_END_NEAR: {
      // The distance, then the destination ahead (or on which side at the end).
      char distance[256];
      // Here b carries the distance and a the side; values of a other than 1 and 3 get the clip
      // without a side.
      guide::Voice_DistancePhrase(voice, static_cast<int32_t>(b), distance, sizeof distance);
      return std::string(distance) + (a == 1 ? "zw000_1`" : a == 3 ? "zw000_3`" : "zw000`");
    }
    case NAVEV_ALERT:
      // A nonzero b is an alert and zero its all-clear, with separate clips for kind 102. So a =
      // 102 with b = 0 gives zw888.
      return b ? (a == 102 ? "zw777`" : "zw555`") : (a == 102 ? "zw888`" : "zw666`");
    default:
      return "";
  }
}

// Walks the leg by asking for the maneuvers ahead of step k, keeping the first new one and
// continuing behind it. The final step is left out, since a maneuver lies between two steps.
// Without a map or with fewer than two steps the list is empty.
std::vector<RouteManeuver> RouteManeuvers(const RouteResult& leg, MapHandle h) {
  std::vector<RouteManeuver> out;
  MapContext* map = ActiveMap(h);
  if (!map || leg.stepCount < 2) return out;
  Guided guided(h, map);
  const guide::ManeuverRoute r = RouteOf(leg, map, &guided, nullptr, 0);
  const int32_t last = leg.stepCount - 1;
  int32_t seen = -1;
  // A roundabout's exits are counted while its entry is the maneuver ahead
  // (the exit, the record after it, is announced with the entry's prompt).
  std::map<int32_t, int32_t> exits;  // exit step -> exits counted
  for (int32_t k = 0; k < last;) {
    ManeuverEntry e[4];
    int32_t next = -1;
    guide::Maneuver_StepInfo(r, k, &next, 0, e, nullptr);
    if (next < 0 || next >= last) break;
    // Kind 9 followed by -9 is a roundabout entry with its exit. The count is stored under the
    // exit's step because the exit becomes the maneuver ahead only in a later round, where line-up
    // with the entry is gone.
    if (e[0].valid == 1 && e[0].roadKind == 9 && e[1].valid == 1 && e[1].roadKind == -9)
      exits[e[1].routeStep] = e[1].turnClass;
    for (const ManeuverEntry& m : e) {
      // Steps up to seen are already listed, so an entry reported again from a later step is not
      // added twice.
      if (m.valid != 1 || m.routeStep <= seen || m.routeStep >= last) continue;
      RouteManeuver o;
      o.step = m.routeStep;
      o.turnClass = m.roadKind == -9 && exits.count(m.routeStep) ? exits[m.routeStep] : m.turnClass;
      o.roadKind = m.roadKind;
      o.angleIn = m.angleIn;
      o.angleOut = m.angleOut;
      o.road = m.roadName;
      const MapPointF p = leg.points[EndPoint(leg, m.routeStep)];
      kit::PointF g{};
      // If the conversion fails, the maneuver is still listed, with its position left at 0, 0.
      if (Geo_MapToLonLat(&g, map, p.x, p.y)) {
        o.lon = g.x;
        o.lat = g.y;
      }
      out.push_back(o);
      seen = m.routeStep;
      break;  // the rest are read again from the next step on
    }
    // Continues behind whichever lies further, the reported step or the one just listed: next = 4
    // and seen = 6 go on at step 7.
    k = std::max(next, seen) + 1;
  }
  return out;
}

std::vector<Junction> RouteJunctions(const RouteResult& leg, MapHandle h) {
  std::vector<Junction> out;
  MapContext* map = ActiveMap(h);
  if (!map || leg.stepCount < 3) return out;
  Guided guided(h, map);
  const guide::ManeuverRoute r = RouteOf(leg, map, &guided, nullptr, 0);
  const std::vector<double> along = Along(leg);
  // With five steps this visits 0, 1 and 2, the ones followed by at least two more.
  for (int32_t j = 0; j + 2 < leg.stepCount; ++j) {
    Junction o;
    o.step = j;
    guide::Maneuver_JunctionGeometry(r, j, guide::kProbeUnits, &o.turn, &o.angleIn, &o.angleOut);
    int32_t a = 1, b = 1;
    // Receives the same angle fields as the geometry call before it, while turn comes from that
    // call alone. The values of a and b are not used afterwards.
    guide::Maneuver_Classify(r, j, guide::kProbeUnits, &o.turnClass, &o.angleIn, &o.angleOut, &a, &b);
    const int32_t at = EndPoint(leg, j);
    o.along = along[at] * r.metresPerUnit;
    kit::PointF g{};
    if (Geo_MapToLonLat(&g, map, leg.points[at].x, leg.points[at].y)) {
      o.lon = g.x;
      o.lat = g.y;
    }
    out.push_back(o);
  }
  return out;
}

// Runs the whole drive before returning. Speed and tick length must be positive, because the loop
// ends by arriving and a car that stands still never would.
DriveResult Drive(const RouteResult& leg, MapHandle h, const DriveOptions& o) {
  DriveResult result;
  MapContext* map = ActiveMap(h);
  if (!map || leg.stepCount < 2 || leg.pointCount < 2) return result;
  Guided guided(h, map);
  guide::PromptTables* tables = guide::PromptTables_Create(nullptr);
  guide::VoicePlayer* player = guide::Voice_Create(nullptr);
  guide::CameraState* cameras = guide::Camera_Create(nullptr);
  auto* route = new RouteRecord{};
  Events events;
  route->eventFn = Collect;
  // The record keeps the address of events, so the list has to outlive the posting of events.
  route->eventPair = {5003, &events};
  ManeuverEntry maneuvers[4];
  GuidePanelState panel{};
  const guide::ManeuverRoute r = RouteOf(leg, map, &guided, tables, o.unitMode);
  const double mpu = r.metresPerUnit;
  const guide::CameraMap cameraMap{ToMap, const_cast<MapContext*>(map), static_cast<float>(mpu)};
  // The table form found here decides which camera check runs in the loop; with no folder or a
  // failed load it stays 0 and neither runs.
  if (!o.cameraFolder.empty() &&
      guide::Camera_Load(cameras, 0, o.cameraFolder.c_str(), o.regionName.c_str(), cameraMap))
    result.cameraTable = cameras->oldTable ? 1 : 2;
  // Remembered so that a caller already on the virtual clock keeps it; the real clock is restored
  // only if this call replaced it.
  const bool wasVirtual = Platform_ClockIsVirtual();
  if (!wasVirtual) Platform_UseVirtualClock(TRUE);
  const std::vector<double> along = Along(leg);
  const double total = along.back();
  result.metres = total * mpu;
  guide::PromptState s{};
  s.route = route;
  s.maneuvers = maneuvers;
  s.player = player;
  s.panel = &panel;
  s.metresPerUnit = static_cast<float>(mpu);
  s.lastStep = leg.stepCount - 1;
  s.lastLeg = true;
  s.sameMapRoute = true;
  s.destinationMapCurrent = true;
  s.routeEndsHere = true;
  s.simulation = true;
  s.voice = {o.unitMode, o.codePage, o.voiceVariant};
  s.legEndSide = 0;
  bool arrived = false;
  s.hooks.user = &arrived;
  // Lets the prompt code end the drive: the flag is tested at the top of the loop, so the current
  // tick is still completed.
  s.hooks.simArrive = [](void* u) { *static_cast<bool*>(u) = true; };
  s.hooks.panel = [](void*, int32_t) {};
  // Dividing km/h by 3.6 gives metres per second. At 50 km/h and one-second ticks that is 13.89 m,
  // or 6.94 units where a unit is 2 m.
  const double step = o.speedKmh / 3.6 * o.tickSeconds / mpu;  // units a tick
  int32_t current = -1, next = -1;
  if (!o.voiceFolder.empty()) s.ordinalClips = guide::Voice_HasOrdinalClips(player, o.voiceFolder.c_str());
  auto play = [&](Prompt& p) {
    if (o.voiceFolder.empty() || p.clips.empty()) return;
    if (guide::Voice_PlayClips(player, o.voiceFolder.c_str(), 1, p.clips.c_str()) && player->format) {
      // A sample frame is one block, so 32000 bytes with a block of 2 are 16000 frames. The
      // minimum of 1 avoids dividing by zero.
      p.frames = player->lastGathering.bytes / std::max<uint32_t>(1, player->format->nBlockAlign);
      result.framesPlayed += p.frames;
    }
  };
  for (int tick = 0; !arrived; ++tick) {
    // Computed from the tick number instead of being summed up, so rounding errors do not build
    // up. The minimum puts the last tick exactly on the leg's end.
    const double at = std::min(total, tick * step);
    // The step the car is in: the last whose start it has passed.
    int32_t i = 0;
    while (i + 1 < leg.stepCount - 1 && along[leg.steps[i + 1].firstPoint] <= at) ++i;
    // Starting from -1 makes the first tick fill the maneuvers; after that they are read again
    // only when the car enters another step.
    if (i != current) {
      current = i;
      int32_t n = -1;
      guide::Maneuver_StepInfo(r, i, &n, 0, maneuvers, route->nextRoadName);
      // The stage is reset only for a different maneuver. Passing into a new step with the same
      // maneuver ahead must not start its announcements over.
      if (n != next) {
        next = n;
        player->announceStage = 0;
      }
    }
    const double start = along[leg.steps[current].firstPoint];
    const double end = along[EndPoint(leg, next)];
    // The distance must be current before the prompts are checked. With the maneuver at 500 units,
    // the car at 350 and 2 m to the unit, it is 300 m.
    guide::Guide_UpdateManeuverDistance(route, static_cast<float>((end - at) * mpu),
                                        static_cast<float>(o.speedKmh),
                                        static_cast<float>(o.leadSeconds));
    s.nextStep = next;
    s.drivenInStep = static_cast<float>((at - start) * mpu);
    s.stepToManeuver = static_cast<float>((end - start) * mpu);
    s.remainingMetres = static_cast<float>((total - at) * mpu);
    s.legEndSide = guide::Guide_LegEndSide(leg, leg.points[leg.pointCount - 1], s.metresPerUnit);
    // Leaves only what this tick's checks post, so that no event is handled twice.
    events.posted.clear();
    guide::Guide_CheckPrompts(s);
    // Where the car is and where it heads.
    int32_t seg = 0;
    while (seg + 2 < leg.pointCount && along[seg + 1] <= at) ++seg;
    const MapPointF a = leg.points[seg], b = leg.points[seg + 1];
    // Two equal points in a row give a segment of length zero; the small floor keeps the division
    // valid. On a segment from 10 to 20, a car at 14 gets f = 0.4.
    const double segLen = std::max(1e-9, along[seg + 1] - along[seg]);
    const double f = std::clamp((at - along[seg]) / segLen, 0.0, 1.0);
    const float x = static_cast<float>(a.x + (b.x - a.x) * f), y = static_cast<float>(a.y + (b.y - a.y) * f);
    // With x as the first argument the angle is measured from the positive y axis towards positive
    // x. Negative results are lifted by 360, so -90 becomes 270.
    double course = std::atan2(b.x - a.x, b.y - a.y) * kDegreesPerRadian;
    if (course < 0) course += 360;
    int32_t camera = -1;
    // Runs before the queue is read, so whatever it posts through route is handled in this same
    // tick. Only the older table's check takes the course.
    if (result.cameraTable == 1)
      camera = guide::Camera_Check(cameras, route, cameraMap, x, y, static_cast<float>(o.speedKmh),
                                   static_cast<int32_t>(course), false, 0);
    else if (result.cameraTable == 2)
      camera = guide::Camera_CheckA(cameras, route, cameraMap, x, y, static_cast<float>(o.speedKmh));
    for (const auto& [code, ab] : events.posted) {
      if (code != NAVEV_ANNOUNCE && code != NAVEV_LEG_END_REACHED &&
          code != NAVEV_LEG_END_NEAR && code != NAVEV_ALERT)
        continue;
      const double seconds = tick * o.tickSeconds;
      Prompt p;
      p.seconds = seconds;
      p.along = at * mpu;
      p.code = code;
      // The event does not carry the maneuver's phrase; it is read from the route record, which a
      // later tick may change.
      p.clips = PromptClips(s.voice, code, ab.first, ab.second, route->maneuverPhrase);
      // A camera event goes into both lists. Its Prompt keeps the defaults for distance, stage and
      // step, since it belongs to no maneuver.
      if (code == NAVEV_ALERT) {
        result.alerts.push_back({seconds, at * mpu, ab.first, ab.second, camera});
      } else {
        p.toManeuver = route->nextManeuverDistance;
        p.stage = player->announceStage;
        p.step = next;
      }
      // Comes before the push because it fills in the frame count, and the list stores a copy.
      play(p);
      result.prompts.push_back(p);
    }
    // Reached at the leg's end if the arrival hook has not fired. The prompts are checked once
    // more with nothing left to drive, and arrived is then set regardless, so the loop ends here.
    if (at >= total && !arrived) {
      route->nextManeuverDistance = 0;
      s.remainingMetres = 0;
      events.posted.clear();
      guide::Guide_CheckPrompts(s);
      arrived = true;
    }
  }
  if (!wasVirtual) Platform_UseRealClock();
  delete route;
  guide::Camera_Destroy(cameras);
  guide::Voice_Destroy(player);
  guide::PromptTables_Destroy(tables);
  return result;
}

}  // namespace guidedrive
