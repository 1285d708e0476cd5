/*
 * Builds the navigation context as a zeroed block with its records and modules hanging from it,
 * and takes it apart again. Creation allocates the plain records first, then the modules that are
 * handed the context, then writes the defaults, and at the end gives the engine its pointer to the
 * context. Once the holder and the context exist, a failure goes through the same destruction as a
 * normal end, with the pointers not yet reached still zero.
 */
#include "core/nav/nav_context.h"

#include <cstdlib>

#include "core/gps/gps_record.h"
#include "core/gps/nmea_parser.h"
#include "core/map/map_engine.h"
#include "core/nav/follow.h"
#include "core/nav/guide_panel.h"
#include "core/nav/region_maps.h"
#include "core/nav/route_calc.h"
#include "core/nav/route_draw.h"
#include "core/nav/route_guidance.h"
#include "core/nav/simulation.h"
#include "core/nav/track_log.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

using kit::Zeroed;

constexpr intptr_t kViewOwnerId = 1000;
constexpr int32_t kSimSpeedStep = 4;
constexpr int32_t kAutoZoomWait = 20;
constexpr float kMatchDistance = 80.0f;  // metres
constexpr int32_t kRouteType = 2;        // time
constexpr float kScaleLimit = 20.0f;

// Writes through the records without null tests, so it must run after the allocation checks.
void SetDefaults(NavContext* nav) {
  GpsRecord_Defaults(nav->gps);
  nav->settings->simSpeedStep = kSimSpeedStep;
  nav->settings->autoZoomWait = kAutoZoomWait;
  RouteRecord* route = nav->route;
  route->matchDistance = kMatchDistance;
  route->routeType = kRouteType;
  NavViewState* view = nav->view;
  view->headingUp = 1;
  view->rotationCos = 1.0f;
  // The catalogue belongs to the engine and was not zeroed here, so its zero values are written
  // out too; index -1 goes with having no current map.
  MapCatalog* catalog = nav->engine->catalog;
  catalog->currentMap = nullptr;
  catalog->firstKindCount = 0;
  catalog->secondKindCount = 0;
  catalog->currentIndex = -1;
  catalog->scaleLimit = kScaleLimit;
  GuidePanel_Defaults(nav->guidePanel);
  // A borrowed pointer: the route record owns the points, and the track state is freed without
  // them.
  nav->track->points = &route->points[0][0];  // a loaded track shares the route's point area
}

// Stops at the first group that fails and returns false with everything made so far still attached
// to the context, for the caller to destroy.
bool NavModules_Create(NavContext* nav) {
  auto* car = Zeroed<CarRecord>();
  nav->car = car;
  nav->track = Zeroed<TrackState>();
  nav->view = Zeroed<NavViewState>();
  nav->gps = Zeroed<GpsRecord>();
  nav->guidePanel = Zeroed<GuidePanelState>();
  nav->settings = Zeroed<NavSettings>();
  nav->maneuvers = Zeroed<ManeuverEntry>(4);
  nav->route = Zeroed<RouteRecord>();
  // One test covers the whole batch and stands before the first use of these records.
  if (!car || !nav->track || !nav->view || !nav->gps || !nav->guidePanel || !nav->settings ||
      !nav->maneuvers || !nav->route)
    return false;
  car->context = nav;
  car->stepWord = -1;
  car->route = nav->route;
  nav->nmea = NmeaParser_Create(nav);
  if (!nav->nmea) return false;
  nav->guidePanelModule = GuidePanelModule_Create(nav);
  if (!nav->guidePanelModule) return false;
  nav->follow = Follow_Create(nav);
  nav->routeCalc = RouteCalc_Create(nav);
  nav->routeDraw = RouteDrawer_Create(nav);
  nav->simulation = Sim_Create(nav);
  if (!nav->follow || !nav->routeCalc || !nav->routeDraw || !nav->simulation) return false;
  if (!Guidance_Create(nav)) return false;
  nav->regionSwitch = RegionSwitch_Create(nav);
  nav->regionLookup = RegionLookup_Create(nav);
  if (!nav->regionSwitch || !nav->regionLookup) return false;
  SetDefaults(nav);
  return true;
}

// Also runs on a half-built context. The plain records go through free, which accepts null, while
// the track log is closed only when there is a track, and before its record is freed.
void NavModules_Destroy(NavContext* nav) {
  std::free(nav->route);
  NmeaParser_Free(nav->nmea);
  GuidePanelModule_Free(nav->guidePanelModule);
  Follow_Destroy(static_cast<FollowState*>(nav->follow));
  RouteCalc_Free(static_cast<RouteCalc*>(nav->routeCalc));
  RouteDrawer_Free(static_cast<RouteDrawer*>(nav->routeDraw));
  Sim_Free(static_cast<SimState*>(nav->simulation));
  Guidance_Free(nav);
  RegionSwitch_Free(static_cast<RegionSwitch*>(nav->regionSwitch));
  RegionLookup_Free(static_cast<RegionLookup*>(nav->regionLookup));
  if (nav->track) TrackLog_Close(nav->track);
  std::free(nav->track);
  std::free(nav->view);
  std::free(nav->gps);
  std::free(nav->guidePanel);
  std::free(nav->settings);
  std::free(nav->maneuvers);
  std::free(nav->car);
}

}  // namespace

// The caller gets a separate one-pointer cell, and the context keeps that cell's address, so
// destruction can start from the context alone and still free both.
NavContext** NavContext_Create(MapEngine* engine) {
  auto** holder = Zeroed<NavContext*>();
  auto* nav = Zeroed<NavContext>();
  if (!holder || !nav) {
    std::free(holder);
    std::free(nav);
    return nullptr;
  }
  *holder = nav;
  nav->holder = holder;
  nav->engine = engine;
  nav->viewOwner = Zeroed<CallbackPair>();
  nav->thread = Zeroed<NavThreadRecord>();
  // The two small records are tested only here, so one branch cleans up after them and the modules
  // alike; they are first written through below it.
  if (!NavModules_Create(nav) || !nav->viewOwner || !nav->thread) {
    NavContext_Destroy(nav);
    return nullptr;
  }
  nav->viewOwner->id = kViewOwnerId;
  nav->viewOwner->context = nav;
  nav->thread->context = nav;
  engine->nav = nav;
  return holder;
}

void NavContext_Destroy(NavContext* nav) {
  if (!nav) return;
  std::free(nav->viewOwner);
  NavModules_Destroy(nav);
  std::free(nav->thread);
  // Read before the context is freed, since the cell's address is kept inside it.
  NavContext** holder = nav->holder;
  std::free(nav);
  std::free(holder);
}
