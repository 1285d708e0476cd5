#include "core/nav/nav_worker.h"

#include <algorithm>
#include <atomic>

#include "core/map/map_engine.h"
#include "core/map/view_request.h"
#include "core/nav/nav_busy.h"
#include "core/nav/nav_services.h"
#include "core/nav/nav_thread.h"
#include "core/nav/start_marker.h"
#include "core/nav/view_command.h"
#include "core/view/map_view.h"
#include "platform/platform.h"

namespace {

constexpr DWORD kRefreshPollMs = 100;

// Step 5 of a cycle: the simulated drive, or the idle navigator's counter.
// Returns how long the step's advance takes at the speed shown (0: no step).
DWORD StepSimulation(NavContext* nav) {
  NavViewState* view = nav->view;
  NavSettings* settings = nav->settings;
  std::atomic_ref<int32_t> simulation(settings->simulation);
  const int32_t sim = simulation.load();
  // A quick look without the busy word: a region switch on the window thread
  // publishes both whole.
  if (!std::atomic_ref<MapView*>(view->mainView).load() ||
      !std::atomic_ref<MapHandle>(nav->engine->catalog->currentMap).load() || sim == kSimOff) {
    std::atomic_ref<int32_t>(nav->thread->cycleCounter).store(0);
    return 0;
  }
  const NavServices* s = NavServices_Get();
  DWORD pace = 0;
  if (NavWord_Read(settings->followFlag)) {
    if (sim == kSimHeld) {
      if (s->simSetPosition) s->simSetPosition(nav, view->carPoint.x, view->carPoint.y, 1);
      if (s->simResume) s->simResume(nav);
    } else if (nav->route->currentResult && s->simStep) {
      s->simStep(nav);
      if (s->simPaceMs) pace = s->simPaceMs(nav);
    }
    if (simulation.load() == kSimOff && s->followReset) s->followReset(nav);
  } else if (sim == kSimRunning) {
    if (s->simSetPosition) s->simSetPosition(nav, view->carPoint.x, view->carPoint.y, 1);
    simulation.store(kSimHeld);
  }
  return pace;
}

}  // namespace

int32_t NavThread_Period(NavContext* nav) {
  const MapEngine* e = nav->engine;
  if (NavWord_Read(e->planningThrottle) > 0 || NavWord_Read(e->loadingThrottle) > 0 || NavWord_Read(e->searchThrottle) > 0)
    return kWorkerSlowMs;
  ViewRequest pending;
  ViewRequest_Read(nav->engine, &pending);
  if (NavWord_Read(nav->settings->simulation) == kSimRunning || pending.a == kPointerGlide)
    return kWorkerFastMs;
  const int32_t own = NavWord_Read(e->workerPeriod);
  return own > 0 ? own : kWorkerDefaultMs;
}

int32_t Nav_RefreshMap(NavContext* nav) {
  MapCatalog* catalog = nav->engine->catalog;
  std::atomic_ref<int32_t> ready(catalog->ready);
  if (ready.load() != 0) return 0;
  NavViewState* view = nav->view;
  InvalidateRect(view->mapWindow, nullptr, FALSE);
  do {
    if (!NavThread_Sleep(nav, kRefreshPollMs)) return 1;
  } while (!NavBusy_TryEnter(nav, kNavBusyRegionMap));
  MapEngine_SelectMap(nav->engine, view->mainView);
  ready.store(1);
  NavView_AskRedraw(view);
  InvalidateRect(view->mapWindow, nullptr, FALSE);
  NavBusy_Leave(nav, kNavBusyRegionMap);
  NavThread_Sleep(nav, kRefreshPollMs);
  return 1;
}

void NavThread_Loop(NavContext* nav) {
  std::atomic_ref<int32_t> counter(nav->thread->cycleCounter);
  while (!NavThread_Stopping(nav)) {
    const int32_t period = NavThread_Period(nav);
    counter.fetch_add(period);
    StartMarker_Tick(nav);
    const bool ended = Nav_RefreshMap(nav) || Nav_RunPendingZoom(nav) ||
                       Nav_RunPendingPan(nav) || Nav_RunHeldPointer(nav);
    // On the host's clock a simulated step waits until the car has driven
    // it at the speed shown. On the virtual clock a scripted drive stays
    // the time-lapse its scripts and frames are written for.
    DWORD pace = ended ? 0 : StepSimulation(nav);
    if (Platform_ClockIsVirtual()) pace = 0;
    NavThread_Sleep(nav, std::max(static_cast<DWORD>(period + kWorkerSleepExtraMs), pace));
  }
  NavThread_Leave(nav);
}
