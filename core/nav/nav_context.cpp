#include "core/nav/nav_context.h"

#include <cstdlib>

#include "core/map/map_engine.h"
#include "platform/platform.h"

namespace {

MapEngine* g_engine = nullptr;

template <class T>
T* Zeroed(size_t count = 1) {
  return static_cast<T*>(std::calloc(count, sizeof(T)));
}

CarRecord* NavModules_Create(NavContext* nav) {
  auto* car = Zeroed<CarRecord>();
  car->context = nav;
  car->stepWord = -1;
  nav->track = Zeroed<TrackState>();
  nav->view = Zeroed<NavViewState>();
  nav->gps = Zeroed<GpsRecord>();
  nav->guidePanel = Zeroed<GuidePanelState>();
  nav->settings = Zeroed<NavSettings>();
  nav->maneuvers = Zeroed<ManeuverEntry>(4);
  nav->route = Zeroed<RouteRecord>();
  car->route = nav->route;
  return car;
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
  *holder = nav;
  nav->holder = holder;
  nav->engine = engine;
  engine->nav = nav;
  nav->viewOwner = Zeroed<CallbackPair>();
  nav->viewOwner->id = 1000;
  nav->viewOwner->context = nav;
  nav->car = NavModules_Create(nav);
  nav->thread = Zeroed<NavThreadRecord>();
  nav->thread->context = nav;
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

NavContext* NavEngine_Create() {
  MapEngine* engine = MapEngine_New();
  NavContext* nav = *NavContext_Create(engine);
  g_engine = engine;
  return nav;
}

void NavEngine_Destroy(NavContext* nav) {
  if (!nav) return;
  NavThread_Stop(nav);
  MapEngine_Free(nav->engine);
  nav->thread->stopFlag = 0;
  NavContext_Destroy(nav);
  g_engine = nullptr;
}

MapEngine* NavEngine_Current() { return g_engine; }
