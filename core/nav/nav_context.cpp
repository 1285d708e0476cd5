#include "core/nav/nav_context.h"

#include <cstdlib>

#include "core/map/map_engine.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

using kit::Zeroed;

constexpr intptr_t kViewOwnerId = 1000;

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
  return true;
}

void NavModules_Destroy(NavContext* nav) {
  std::free(nav->route);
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

void NavThread_Stop(NavContext* nav) {
  NavThreadRecord* t = nav->thread;
  if (!t || !t->thread) return;
  // The worker polls its stop flag every 100 ms; ten polls before it is reported.
  Platform_StopThread(t->thread, &t->stopFlag, 1000);
  CloseHandle(t->thread);
  t->thread = nullptr;
}
