#include "core/nav/route_guidance.h"

#include <algorithm>
#include <atomic>

#include "core/guide/maneuver.h"
#include "core/guide/prompt_schedule.h"
#include "core/guide/prompt_tables.h"
#include "core/guide/voice_player.h"
#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/nav/follow.h"
#include "core/nav/nav_event.h"
#include "core/nav/nav_services.h"
#include "kit/geom_polyline.h"

namespace {

constexpr int32_t kSimOff = 0;

MapContext* CurrentMap(NavContext* nav) {
  return MapHandle_Context(nav->engine->catalog->currentMap);
}

int32_t CurrentMapCode(const NavContext* nav) {
  const MapCatalog* c = nav->engine->catalog;
  return c->currentIndex >= 0 && c->currentIndex < kCatalogEntries ? c->entries[c->currentIndex].extent
                                                                    : 0;
}

// The point index where step k ends (the next step's first point).
int32_t StepEnd(const RouteResult& r, int32_t k) {
  const int32_t i = k + 1 < r.stepCount ? r.steps[k + 1].firstPoint : r.pointCount - 1;
  return std::clamp(i, 0, r.pointCount - 1);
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

guide::ManeuverRoute ManeuverRouteOf(NavContext* nav, const RouteResult* leg, MapContext* map) {
  guide::ManeuverRoute m{};
  m.leg = leg;
  m.metresPerUnit = Geo_UnitsToMetres(map, 1.0f);
  m.unitMode = nav->view->unitMode;
  m.tables = static_cast<const guide::PromptTables*>(nav->promptTables);
  return m;
}

// The simulated car arrived: it stands on the route's end, the drive stops.
void ArriveSimulated(void* user) {
  auto* nav = static_cast<NavContext*>(user);
  if (const RouteResult* leg = GuidedLeg(nav)) nav->view->carPoint = leg->points[leg->pointCount - 1];
  if (auto stop = NavServices_Get()->simStop) stop(nav);
  Nav_PostEvent(nav, NAVEV_SIM_ARRIVED, 0, 0);
}

int32_t SwitchRegion(void* user) {
  auto regionSwitch = NavServices_Get()->regionSwitch;
  return regionSwitch ? regionSwitch(static_cast<NavContext*>(user)) : 0;
}

void ResetFollowing(void* user) { Follow_Reset(static_cast<NavContext*>(user)); }

void Redraw(void* user) { static_cast<NavContext*>(user)->view->redrawFlag = 1; }

}  // namespace

bool Guidance_Create(NavContext* nav) {
  nav->promptTables = guide::PromptTables_Create(nav);
  nav->voice = guide::Voice_Create(nav);
  return nav->promptTables && nav->voice;
}

void Guidance_Free(NavContext* nav) {
  guide::PromptTables_Destroy(static_cast<guide::PromptTables*>(nav->promptTables));
  guide::Voice_Destroy(static_cast<guide::VoicePlayer*>(nav->voice));
  nav->promptTables = nullptr;
  nav->voice = nullptr;
}

void Guidance_FillManeuvers(NavContext* nav, int32_t step) {
  const RouteResult* leg = GuidedLeg(nav);
  MapContext* map = CurrentMap(nav);
  FollowState* f = Follow_Of(nav);
  if (!leg || !map || !f || step < 0 || step >= leg->stepCount) return;
  const int32_t was = nav->maneuvers[0].routeStep;
  int32_t next = -1;
  guide::Maneuver_StepInfo(ManeuverRouteOf(nav, leg, map), step, &next, 0, nav->maneuvers,
                           nav->route->nextRoadName);
  if (next >= step) f->nextManeuverStep = next;
  // A new maneuver is announced afresh by the update that follows the fill
  // (the follower resets the stage only after it).
  if (nav->maneuvers[0].routeStep != was) Guidance_ResetAnnouncements(nav);
}

void Guidance_ResetAnnouncements(NavContext* nav) {
  if (auto* player = static_cast<guide::VoicePlayer*>(nav->voice)) player->announceStage = 0;
}

void Guidance_Update(NavContext* nav, int32_t) {
  const RouteResult* leg = GuidedLeg(nav);
  MapContext* map = CurrentMap(nav);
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
  s.catalogueCode = CurrentMapCode(nav);
  s.legEndSide = guide::Guide_LegEndSide(*leg, route->routePointsMap[std::clamp(route->currentLeg + 1, 1, kRoutePoints - 1)],
                                         metresPerUnit);
  s.voice = {nav->view->unitMode, nav->engine->draw ? nav->engine->draw->codePage : 0,
             nav->engine->draw ? nav->engine->draw->codePageVariant : 0};
  s.ordinalClips = player->ordinalClips == 2;
  s.hooks.simArrive = ArriveSimulated;
  s.hooks.regionSwitch = SwitchRegion;
  s.hooks.followReset = ResetFollowing;
  s.hooks.redraw = Redraw;
  s.hooks.user = nav;
  guide::Guide_CheckPrompts(s);
}
