#include "core/nav/route_guidance.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "core/guide/maneuver.h"
#include "core/guide/maneuver_phrase.h"
#include "core/guide/prompt_schedule.h"
#include "core/guide/prompt_tables.h"
#include "core/guide/speed_camera.h"
#include "core/guide/voice_player.h"
#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/nav/follow.h"
#include "core/nav/guide_map.h"
#include "core/nav/guide_panel.h"
#include "core/nav/nav_event.h"
#include "core/nav/nav_services.h"
#include "core/route/cross_map_state.h"
#include "kit/geom_polyline.h"
#include "kit/zeroed.h"

namespace {

// The point index where step k ends (the next step's first point).
int32_t StepEnd(const RouteResult& r, int32_t k) {
  return std::clamp(Follow_StepLastPoint(r, k), 0, r.pointCount - 1);
}

// Map units along the leg from its first point to point i.
double UnitsTo(const RouteResult& r, int32_t i) {
  double d = 0;
  for (int32_t k = 1; k <= i && k < r.pointCount; ++k)
    d += kit::Geom_Distance(r.points[k - 1].x, r.points[k - 1].y, r.points[k].x, r.points[k].y);
  return d;
}

// A valid leg with steps to guide along.
const RouteResult* GuidedLeg(const NavContext* nav) {
  const RouteResult* r = nav->route->currentResult;
  return r && r->points && r->steps && r->pointCount >= 2 && r->stepCount >= 2 ? r : nullptr;
}

// The maneuvers of the leg in the current map, its junctions read from the
// junction cache (`where` must outlive the route).
guide::ManeuverRoute ManeuverRouteOf(NavContext* nav, const RouteResult* leg, MapContext* map,
                                     GuideMap* where) {
  guide::ManeuverRoute m{};
  m.services = GuideMap_Services(where);
  m.leg = leg;
  m.metresPerUnit = map ? Geo_UnitsToMetres(map, 1.0f) : 1.0f;
  m.unitMode = nav->view->unitMode;
  m.tables = static_cast<const guide::PromptTables*>(nav->promptTables);
  return m;
}

// The metres and hours of the parts of a route across maps that carry
// estimates (no steps yet) and lie behind step `step`: a part lies behind
// once the car is in the steps after the detailed part before it.
void EstimatedBehind(const CrossMapState* s, const RouteResult& leg, int32_t step, float* metres,
                     float* hours) {
  if (!s || s->result != &leg) return;
  int32_t after = 0;  // the first step after the detailed parts so far
  for (int32_t i = 0; i < s->legCount && i < kCrossMapLegs; ++i) {
    const CrossMapLeg& part = s->legs[i];
    if (part.state == kLegDetailed) {
      after = part.stepIndex;
    } else if (step >= after) {
      *metres += part.length;
      *hours += part.time;
    }
  }
}

// The distance and time left of the leg: its length and time less the
// steps driven whole (lengths in map units, times in map units per km/h),
// the estimated parts of a route across maps behind the car, and the
// metres driven in the current step at that step's speed.
void UpdateRemaining(RouteRecord* route, const RouteResult& leg, int32_t step, float drivenInStep,
                     const MapContext* map, const CrossMapState* crossMap) {
  constexpr float kHoursPerKilo = 0.001f;  // metres per km/h to hours
  float units = 0, timeUnits = 0;
  for (int32_t k = 0; k < step && k < leg.stepCount; ++k) {
    units += leg.steps[k].length;
    timeUnits += leg.steps[k].time;
  }
  const float speed = leg.steps[step].speed;
  float estimatedMetres = 0, estimatedHours = 0;
  EstimatedBehind(crossMap, leg, step, &estimatedMetres, &estimatedHours);
  const float driven = Geo_UnitsToMetres(map, units) + drivenInStep + estimatedMetres;
  float hours = Geo_UnitsToMetres(map, timeUnits) * kHoursPerKilo + estimatedHours;
  if (speed > 0) hours += drivenInStep / speed * kHoursPerKilo;
  route->remainingLength = std::max(0.0f, leg.length - driven);
  route->remainingTime = std::max(0.0f, leg.time - hours);
}

// How distances are spoken: the unit mode, the code page and its voice
// variant.
guide::DistanceVoice VoiceOf(const NavContext* nav) {
  const auto* draw = nav->engine->draw;
  return {nav->view->unitMode, draw ? draw->codePage : 0, draw ? draw->codePageVariant : 0};
}

// Whether a roundabout's exit is said by its ordinal: the voice package of
// the navigator's voice folder has the clips (probed once).
bool OrdinalClips(NavContext* nav, guide::VoicePlayer* player) {
  const int32_t known = std::atomic_ref<int32_t>(player->ordinalClips).load();
  if (known != 0) return known == 2;
  char folder[guide::kVoicePathSize];
  return guide::Voice_NavFolderCopy(nav, folder) && guide::Voice_HasOrdinalClips(player, folder);
}

// The simulated car's arrival was told: it drives on to the route's end and
// the drive stops there (without the simulated drive installed, it is put on
// the end and the drive stops at once).
void ArriveSimulated(void* user) {
  auto* nav = static_cast<NavContext*>(user);
  if (auto arrive = NavServices_Get()->simArrive) {
    arrive(nav);
    return;
  }
  if (const RouteResult* leg = GuidedLeg(nav)) nav->view->carPoint = leg->points[leg->pointCount - 1];
  if (auto stop = NavServices_Get()->simStop) stop(nav);
  Nav_PostEvent(nav, NAVEV_SIM_ARRIVED, 0, 0);
}

int32_t SwitchRegion(void* user) {
  auto regionSwitch = NavServices_Get()->regionSwitch;
  return regionSwitch ? regionSwitch(static_cast<NavContext*>(user)) : 0;
}

void ResetFollowing(void* user) { Follow_Reset(static_cast<NavContext*>(user)); }

void Redraw(void* user) { NavView_AskRedraw(static_cast<NavContext*>(user)->view); }

void ShowPanel(void* user, int32_t shown) { GuidePanel_Show(static_cast<NavContext*>(user), shown); }

// The route's end reached on a real drive: no legs, no current leg, none
// active.
void CloseRoute(void* user) {
  auto* nav = static_cast<NavContext*>(user);
  RouteRecord* route = nav->route;
  route->legCount = 0;
  route->currentLeg = 0;
  route->currentResult = nullptr;
  Nav_SelectLeg(nav, nullptr);
}

// A leg's end in the map of the next: that leg becomes current and active.
void NextLeg(void* user) {
  auto* nav = static_cast<NavContext*>(user);
  RouteRecord* route = nav->route;
  const int32_t next = route->currentLeg + 1;
  if (next >= route->legCount || next >= kRouteLegs) return;
  route->currentLeg = next;
  route->currentResult = &route->legs[next];
  Nav_SelectLeg(nav, route->currentResult);
}

// The simulated car on the first point of the current leg (in the map just
// opened).
void PlaceOnLeg(void* user) {
  auto* nav = static_cast<NavContext*>(user);
  const RouteResult* leg = nav->route->currentResult;
  if (leg && leg->points && leg->pointCount > 0) nav->view->carPoint = leg->points[0];
}

}  // namespace

bool Guidance_Create(NavContext* nav) {
  nav->promptTables = guide::PromptTables_Create(nav);
  nav->voice = guide::Voice_Create(nav);
  // The maneuver module holds only the context; the volume record is a word.
  auto** maneuver = kit::Zeroed<NavContext*>();
  nav->maneuver = maneuver;
  nav->volume = kit::Zeroed<int32_t>();
  nav->camera = guide::Camera_Create(nav);
  if (!nav->promptTables || !nav->voice || !maneuver || !nav->volume || !nav->camera) return false;
  *maneuver = nav;
  return true;
}

void Guidance_Free(NavContext* nav) {
  guide::PromptTables_Destroy(static_cast<guide::PromptTables*>(nav->promptTables));
  guide::Voice_Destroy(static_cast<guide::VoicePlayer*>(nav->voice));
  std::free(nav->maneuver);
  std::free(nav->volume);
  guide::Camera_Destroy(static_cast<guide::CameraState*>(nav->camera));
  nav->promptTables = nullptr;
  nav->voice = nullptr;
  nav->maneuver = nullptr;
  nav->volume = nullptr;
  nav->camera = nullptr;
}

void Guidance_FillManeuvers(NavContext* nav, int32_t step) {
  const RouteResult* leg = GuidedLeg(nav);
  MapContext* map = Follow_CurrentMap(nav);
  FollowState* f = Follow_Of(nav);
  if (!leg || !map || !f || step < 0 || step >= leg->stepCount) return;
  const int32_t was = nav->maneuvers[0].routeStep;
  int32_t next = -1;
  GuideMap where{nav->engine->catalog->currentMap, nullptr, nullptr};
  guide::Maneuver_StepInfo(ManeuverRouteOf(nav, leg, map, &where), step, &next, 0, nav->maneuvers,
                           nav->route->nextRoadName);
  if (next >= step) f->nextManeuverStep = next;
  // A new maneuver is announced afresh (the follower also resets the stage
  // when its next maneuver step moved; a refill through slot 2 relies on
  // this one).
  if (nav->maneuvers[0].routeStep != was) Guidance_ResetAnnouncements(nav);
}

void Guidance_JunctionGeometry(NavContext* nav, int32_t step, float probe, float* turn,
                               float* approach, float* departure) {
  const RouteResult* leg = GuidedLeg(nav);
  if (!leg || step < 0 || step >= leg->stepCount || !turn || !approach || !departure) return;
  GuideMap where{nav->engine->catalog->currentMap, nullptr, nullptr};
  guide::Maneuver_JunctionGeometry(ManeuverRouteOf(nav, leg, Follow_CurrentMap(nav), &where), step,
                                   probe, turn, approach, departure);
}

void Guidance_JunctionArms(NavContext* nav, int32_t step, int32_t* turnClass, float turn,
                           float approach, int32_t kindBefore, int32_t kindAfter) {
  const RouteResult* leg = GuidedLeg(nav);
  if (!leg || step < 0 || step + 1 >= leg->stepCount || !turnClass) return;
  // The junction ending `step` is where the road taken (the next step's)
  // begins.
  const RouteStep& taken = leg->steps[step + 1];
  const int32_t at = std::clamp(taken.firstPoint, 0, leg->pointCount - 1);
  GuideMap where{nav->engine->catalog->currentMap, nullptr, nullptr};
  guide::JunctionEntry entry{};
  if (!GuideMap_Junction(&where, taken.mapId, taken.nodeIndex, leg->points[at].x, leg->points[at].y,
                         guide::kProbeUnits, &entry))
    return;
  guide::Maneuver_JunctionArms(ManeuverRouteOf(nav, leg, Follow_CurrentMap(nav), &where), entry,
                               step, turnClass, turn, approach, kindBefore, kindAfter);
}

int32_t Guidance_ManeuversAt(NavContext* nav, int32_t step, int32_t* next) {
  int32_t first = -1;
  const RouteResult* leg = GuidedLeg(nav);
  MapContext* map = Follow_CurrentMap(nav);  // null: no junctions, a metre a unit
  if (leg && step >= 0 && step < leg->stepCount) {
    GuideMap where{nav->engine->catalog->currentMap, nullptr, nullptr};
    guide::Maneuver_StepInfo(ManeuverRouteOf(nav, leg, map, &where), step, &first, 0,
                             nav->maneuvers, nav->route->nextRoadName);
  }
  if (FollowState* f = Follow_Of(nav)) f->lastStep = -1;
  if (next) *next = first;
  return first;
}

void Guidance_ResetAnnouncements(NavContext* nav) {
  if (auto* player = static_cast<guide::VoicePlayer*>(nav->voice)) player->announceStage = 0;
}

void Guidance_Update(NavContext* nav, int32_t stepChanged) {
  const RouteResult* leg = GuidedLeg(nav);
  MapContext* map = Follow_CurrentMap(nav);
  FollowState* f = Follow_Of(nav);
  auto* player = static_cast<guide::VoicePlayer*>(nav->voice);
  if (!leg || !map || !f || !player || f->lastSegment < 0 || f->lastSegment + 1 >= leg->pointCount)
    return;
  RouteRecord* route = nav->route;
  const int32_t step = std::clamp(route->currentStep, 0, leg->stepCount - 1);
  const int32_t next = std::clamp(f->nextManeuverStep, step, leg->stepCount - 1);
  const float metresPerUnit = Geo_UnitsToMetres(map, 1.0f);
  // Where the car stands along the leg: its followed segment's start and
  // the way from there to the car point.
  const MapPointF a = leg->points[f->lastSegment];
  const MapPointF car = nav->view->carPoint;
  const double at = UnitsTo(*leg, f->lastSegment) + kit::Geom_Distance(a.x, a.y, car.x, car.y);
  const double start = UnitsTo(*leg, std::clamp(leg->steps[step].firstPoint, 0, leg->pointCount - 1));
  const double maneuver = UnitsTo(*leg, StepEnd(*leg, next));
  const double end = UnitsTo(*leg, leg->pointCount - 1);
  float laterLegs = 0;
  for (int32_t i = route->currentLeg + 1; i >= 1 && i < route->legCount && i < kRouteLegs; ++i)
    laterLegs += std::max(0.0f, route->legs[i].length);
  guide::Guide_UpdateManeuverDistance(route, static_cast<float>(std::max(0.0, maneuver - at) * metresPerUnit),
                                      nav->gps->speed, nav->engine->promptLeadTime);
  UpdateRemaining(route, *leg, step, static_cast<float>(std::max(0.0, at - start) * metresPerUnit), map,
                  nav->engine->crossMap);
  if (stepChanged) return;
  const MapCatalog* catalog = nav->engine->catalog;
  const bool lastLeg = route->currentLeg >= route->legCount - 1;
  const int32_t nextLegMap =
      lastLeg || route->currentLeg + 1 >= kRouteLegs ? catalog->currentIndex
                                                     : route->legMapIndex[route->currentLeg + 1];
  guide::PromptState s{};
  s.route = route;
  s.maneuvers = nav->maneuvers;
  s.player = player;
  s.panel = nav->guidePanel;
  s.metresPerUnit = metresPerUnit;
  s.nextStep = next;
  s.lastStep = leg->stepCount - 1;
  s.drivenInStep = static_cast<float>(std::max(0.0, at - start) * metresPerUnit);
  s.stepToManeuver = static_cast<float>(std::max(0.0, maneuver - start) * metresPerUnit);
  s.remainingMetres = static_cast<float>(std::max(0.0, end - at) * metresPerUnit) + laterLegs;
  s.lastLeg = lastLeg;
  s.sameMapRoute = route->planStartMapIndex == route->planDestMapIndex;
  s.destinationMapCurrent = nextLegMap == catalog->currentIndex;
  s.routeEndsHere = lastLeg;
  s.simulation = std::atomic_ref<int32_t>(nav->settings->simulation).load() != kSimOff;
  s.replanned = f->replanned != 0;
  s.catalogueCode = Follow_CurrentMapCode(nav);
  s.legEndSide = guide::Guide_LegEndSide(*leg, route->routePointsMap[std::clamp(route->currentLeg + 1, 1, kRoutePoints - 1)],
                                         metresPerUnit);
  s.voice = VoiceOf(nav);
  s.ordinalClips = OrdinalClips(nav, player);
  s.hooks.panel = ShowPanel;
  s.hooks.closeRoute = CloseRoute;
  s.hooks.nextLeg = NextLeg;
  s.hooks.placeOnLeg = PlaceOnLeg;
  s.hooks.simArrive = ArriveSimulated;
  s.hooks.regionSwitch = SwitchRegion;
  s.hooks.followReset = ResetFollowing;
  s.hooks.redraw = Redraw;
  s.hooks.user = nav;
  guide::Guide_CheckPrompts(s);
}

int32_t Guidance_AnnounceNow(NavContext* nav) {
  constexpr char kFixValid = 'A';
  const FollowState* f = Follow_Of(nav);
  auto* player = static_cast<guide::VoicePlayer*>(nav->voice);
  if (!f || !player) return 0;
  const GpsRecord* gps = nav->gps;
  // The status byte keeps its last 'A' after the receiver falls silent: the
  // shell's no-signal label says the fix is gone.
  const bool fix = gps->status == kFixValid && !GpsRecord_NoSignal(*gps);
  const bool simulation = std::atomic_ref<int32_t>(nav->settings->simulation).load() != kSimOff;
  // A step followed (step 0 is one too), a fix or the simulated car, and on
  // the route.
  if (f->lastStep < 0 || !(fix || simulation) || f->missCount >= 1) return 0;
  RouteRecord* route = nav->route;
  nav->maneuvers[0].maneuverDistance = route->nextManeuverDistance;
  guide::Voice_ManeuverPhrase(VoiceOf(nav), OrdinalClips(nav, player), nav->maneuvers, route->maneuverPhrase,
                              sizeof route->maneuverPhrase);
  Nav_PostEvent(nav, NAVEV_ANNOUNCE, 0, 0);
  return 1;
}
