#include "core/nav/nav_context.h"

#include <cstdlib>

#include "core/gps/gps_record.h"
#include "core/gps/nmea_parser.h"
#include "core/guide/prompt_tables.h"
#include "core/guide/speed_camera.h"
#include "core/guide/voice_player.h"
#include "core/map/map_engine.h"
#include "core/nav/guide_panel.h"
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
  MapCatalog* catalog = nav->engine->catalog;
  catalog->currentMap = nullptr;
  catalog->firstKindCount = 0;
  catalog->secondKindCount = 0;
  catalog->currentIndex = -1;
  catalog->scaleLimit = kScaleLimit;
  GuidePanel_Defaults(nav->guidePanel);
  nav->track->points = &route->points[0][0];  // a loaded track shares the route's point area
}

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
  // Guidance: the voice player, the prompt tables, the maneuver module
  // (it holds only the context), the volume record and the camera state.
  nav->voice = guide::Voice_Create(nav);
  nav->promptTables = guide::PromptTables_Create(nav);
  auto** maneuver = Zeroed<NavContext*>();
  nav->maneuver = maneuver;
  nav->volume = Zeroed<int32_t>();
  nav->camera = guide::Camera_Create(nav);
  if (!nav->voice || !nav->promptTables || !maneuver || !nav->volume || !nav->camera) return false;
  *maneuver = nav;
  SetDefaults(nav);
  return true;
}

void NavModules_Destroy(NavContext* nav) {
  guide::Voice_Destroy(static_cast<guide::VoicePlayer*>(nav->voice));
  guide::PromptTables_Destroy(static_cast<guide::PromptTables*>(nav->promptTables));
  std::free(nav->maneuver);
  std::free(nav->volume);
  guide::Camera_Destroy(static_cast<guide::CameraState*>(nav->camera));
  std::free(nav->route);
  NmeaParser_Free(nav->nmea);
  GuidePanelModule_Free(nav->guidePanelModule);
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
  NavContext** holder = nav->holder;
  std::free(nav);
  std::free(holder);
}
