#include "shell/worker/worker.h"

#include <atomic>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "shell/commands/commands.h"
#include "shell/context/nav_core.h"
#include "shell/context/show_window.h"
#include "shell/display/map_code_page.h"
#include "shell/display/splash.h"
#include "shell/events/map_paint.h"
#include "shell/events/nav_events.h"
#include "shell/events/quit_request.h"
#include "shell/gps/camera_link.h"
#include "shell/gps/gps_link.h"
#include "shell/gps/gps_port.h"
#include "shell/links/dialog_link.h"
#include "shell/links/plug_bus_host.h"
#include "shell/links/route_list.h"
#include "shell/places/homes.h"
#include "shell/places/start_place.h"
#include "shell/voice/voice.h"

namespace {

constexpr DWORD kFirstRunPauseMs = 100;
constexpr char kFavourites[] = "FriendMap";
constexpr int32_t kPageWithRoute = 15;
constexpr int32_t kPageWithoutRoute = 1;
constexpr int32_t kStartPageUnset = 1;

// A sleep of the worker; true when it is to stop.
bool Nap(NavCoreContext* c, DWORD ms) { return Platform_SleepUnlessSet(&c->state->stopFlag, ms) != FALSE; }

bool Stopping(NavCoreContext* c) { return NavCore_Load(c->state->stopFlag) != 0; }

void CopyName(char* field, size_t size, const char* name) {
  if (!field[0]) std::strncpy(field, name, size - 1);
}

// The panel's start and destination records from the route's points.
void FillRoutePoints(NavCoreContext* c) {
  OprtPageArea* table = c->panel->shared->pageTable;
  if (!table) return;
  const BaseApiRecord* base = c->base;
  const RouteRecord* route = base->shared->route;
  MapHandle map = base->shared->catalog->currentMap;
  RoutePointRecord* points = table->tail.routePoints;
  RoutePointRecord& start = points[0];
  start.lon = route->routePoints[0].lon;
  start.lat = route->routePoints[0].lat;
  base->api->Map_LonLatToMap(map, &start.x, &start.y, start.lon, start.lat);  // slot 40
  CopyName(start.name, sizeof start.name, "S");
  RoutePointRecord& destination = points[1];
  const int32_t legs = route->legCount;
  if (legs > 0 && legs < kRoutePoints) {
    destination.lon = route->routePoints[legs].lon;
    destination.lat = route->routePoints[legs].lat;
  } else {
    destination.lon = start.lon;
    destination.lat = start.lat;
  }
  base->api->Map_LonLatToMap(map, &destination.x, &destination.y, destination.lon, destination.lat);
  CopyName(destination.name, sizeof destination.name, "D");
}

// The panel opens its start page.
void OpenStartPage(NavCoreContext* c) {
  OprtShared* shared = c->panel->shared;
  for (int32_t i = 0; i < kOprtStartSlots; ++i)
    if (shared->startPages[i] != kStartPageUnset) {
      c->panel->ops->Oprt_GoToPage(shared->startPages[i], shared->startButtons[i]);  // slot 16
      return;
    }
  const int32_t page = c->base->shared->route->legCount > 0 ? kPageWithRoute : kPageWithoutRoute;
  c->panel->ops->Oprt_GoToPage(page, 1);
}

// One step of the program the worker starts and watches.
void WatchLaunch(NavCoreContext* c) {
  LaunchRequest* launch = c->state->launch;
  const int32_t state = NavCore_Load(launch->state);
  if (state == kLaunchStart || state == kLaunchRestart) {
    if (state == kLaunchStart) NavCore_Store(launch->state, kLaunchRestart);
    launch->process = NavCore_LaunchProgram(c->settings, nullptr, "", launch->path);
    NavCore_Store(launch->state, kLaunchWatched);
  } else if (state == kLaunchWatched) {
    DWORD code = 0;
    if (!launch->process || !GetExitCodeProcess(launch->process, &code) || code != STILL_ACTIVE) {
      if (c->state->topmost != -4) {
        NavCore_ShowWindow(c->settings, 1);
        Nap(c, kLaunchWatchMs);
        NavCore_ShowWindow(c->settings, 1);
      }
      if (launch->process) CloseHandle(launch->process);
      launch->process = nullptr;
      NavCore_Store(launch->state, kLaunchIdle);
    }
  } else if (state == kLaunchTerminate) {
    // Ended once, and let go: a handle kept and ended pass after pass could
    // outlive its process.
    if (launch->process) {
      TerminateProcess(launch->process, 0);
      CloseHandle(launch->process);
      launch->process = nullptr;
    }
    NavCore_Store(launch->state, kLaunchIdle);
  }
}

// The worker's loop until it is stopped or a program is to start at exit.
void Loop(NavCoreContext* c) {
  const BaseApiRecord* base = c->base;
  const MapEngine* engine = base->engine;
  int32_t counter = 0;
  while (!Stopping(c)) {
    if (NavCore_StartAtExitPath(c)[0]) {
      NavCore_RequestQuit();
      return;
    }
    OprtShared* panel = c->panel ? c->panel->shared : nullptr;
    if (panel && (NavCore_Load(panel->skipPaint) == 1 || NavCore_Load(panel->skipPaint) == 2 ||
                  NavCore_Load(panel->blendFloor) != 0)) {
      if (Nap(c, kWorkerPassMs)) return;
      continue;
    }
    if ((NavCore_Load(engine->planningThrottle) > 0 || NavCore_Load(engine->loadingThrottle) > 0) &&
        Nap(c, kWorkerBusyMs))
      return;
    // The plug-ins' tick comes every pass the worker is not held by the
    // panel, the simulation and the route list included.
    PlugBus_WorkerTick(c, kWorkerPassMs);
    if (NavCore_Load(base->shared->settings->simulation) == kSimRunning) {
      if (Nap(c, kWorkerBusyMs)) return;
      continue;
    }
    while (panel && NavCore_Load(panel->pluginBusy) > 0)
      if (Nap(c, kWorkerPluginMs)) return;
    if (NavCore_RouteListOpen(c)) {
      if (Nap(c, kWorkerPassMs)) return;
      continue;
    }
    WatchLaunch(c);
    // While a dialog is open only its timer step runs (on the dialog's
    // thread): no splash flash, GPS poll or repaint.
    if (!Dialog_TimerStep(c)) {
      if (counter % kGpsPollMs == 0) {
        Splash_Flash(c);
        if (NavCore_Load(c->started)) {
          GpsLink_Poll(c, nullptr);
          // Once: a receiver that hears satellites but has no fix is told
          // where and when it is.
          const GpsRecord* gps = base->shared->gps;
          ShellSettings* s = c->settings;
          if (!s->startSentenceSent && gps->fixConfidence > 0 && gps->status != 'A')
            s->startSentenceSent = GpsLink_SirfStart(s) ? 1 : 0;
        }
      }
      HWND map = base->shared->view->mapWindow;
      if (map && counter % (IsWindowVisible(map) ? kRepaintShownMs : kRepaintHiddenMs) == 0)
        InvalidateRect(map, nullptr, FALSE);
    }
    if (Nap(c, kWorkerPassMs)) return;
    counter += kWorkerPassMs;
    if (counter > kWorkerCounterWrap) counter = 0;
  }
}

}  // namespace

void NavCore_FirstRunSetup(NavCoreContext** holder) {
  NavCoreContext* c = *holder;
  const BaseApiRecord* base = c->base;
  const BaseApiTable* api = base->api;
  SharedBlocks* shared = base->shared;
  kit::PointList* favourites = shared->pointList;
  api->PointList_Init(favourites);  // slot 100
  const std::string path = std::string(shared->catalog->startMarkerDir) + kFavourites;
  if (path.size() < sizeof favourites->path) {
    std::memcpy(favourites->path, path.c_str(), path.size() + 1);
    // The shell's own careful reader in place of slot 103's, which empties
    // the list for any fault: the sound records are kept (no point off the
    // globe, no name outside the code page) and a damaged file is told.
    kit::PointList_TellDamage(favourites, kit::PointList_LoadSound(favourites, UserPoint_Sound));
  }
  if (shared->guidePanel->userWanted) {
    api->Follow_UpdateCarPosition(base->nav);  // slot 68
    api->Api_ShowGuidePanel(base->nav, 1);     // slot 46
  }
  if (c->panel) {
    FillRoutePoints(c);
    OpenStartPage(c);
  }
  shared->draw->drawLayerContext[0] = c;
  shared->draw->drawLayerFn = NavCore_OnDrawLayer;
  Camera_Bind(c);
  NavCore_Store(c->started, 1);
}

void NavCore_FirstRun(NavCoreContext** holder) {
  NavCoreContext* c = *holder;
  if (Nap(c, kFirstRunPauseMs)) return;
  Splash_Raise(c);
  if (Nap(c, kFirstRunPauseMs)) return;
  const BaseApiRecord* base = c->base;
  NavCore_NameStartPlace(c);
  base->api->NavEngine_Start(base->nav);  // slot 33
  base->api->Api_SetCodePage(base->engine, c->settings->codePage, c->settings->region);  // slot 77
  {
    // A map package compiled for another code page is told at start.
    const MapCatalog* catalog = base->shared->catalog;
    const std::string mapDir(catalog->mapDir, strnlen(catalog->mapDir, sizeof catalog->mapDir));
    NavCore_SayMapCodePage(mapDir.c_str(), c->settings->codePage);
  }
  if (c->panel) {
    OprtShared* shared = c->panel->shared;
    shared->drawMapCallback = NavCore_OnDrawMap;
    shared->paintOverlayCallback = NavCore_OnPaintOverlay;
    shared->callbackPair = &c->state->callbackPair;
    shared->eventHook = Cmd_OnOperatorEvent;
  }
  base->shared->guidePanel->automatic = 0;
  NavCore_FirstRunSetup(holder);
  Splash_TakeDown(c);
  if (c->panel && c->settings->startScale > 0)
    c->panel->ops->Oprt_SetZoom(c->settings->startScale, 0, 0);  // slot 20
  if (c->panel && !c->tts) NavCore_Store(c->panel->shared->withTts, 0);
  const int32_t topmost = c->state->topmost;
  if (topmost == -1 || topmost == -2)
    for (HWND w : {FindWindowW(u"HHTaskBar", nullptr), FindWindowW(u"DesktopExplorerWindow", u"桌面"),
                   FindWindowW(u"DesktopExplorerWindow", u"DeskTop")})
      if (w) ShowWindow(w, SW_SHOW);
  if (topmost != -4) NavCore_ShowWindow(c->settings, 1);
  NavCore_Store(c->ready, kShellRunning);
  NavCore_OnGisEventHooked(nullptr, kGisEventStarted, 0, 0);
}

DWORD NavCore_Worker(void* param) {
  auto* c = static_cast<NavCoreContext*>(param);
  while (NavCore_Load(c->ready) != kShellViewReady)
    if (Nap(c, kWorkerReadyPollMs)) break;
  if (!Stopping(c)) {
    NavCore_FirstRun(c->holder);
    if (!Stopping(c)) Loop(c);
  }
  std::atomic_ref<HANDLE>(c->state->workerThread).store(nullptr);
  return 0;
}

bool NavCore_StartWorker(NavCoreContext* c) {
  HANDLE thread = CreateThread(nullptr, 0, NavCore_Worker, c, CREATE_SUSPENDED, nullptr);
  if (!thread) return false;
  c->state->workerJoin = thread;
  std::atomic_ref<HANDLE>(c->state->workerThread).store(thread);
  SetThreadPriority(thread, THREAD_PRIORITY_NORMAL);
  ResumeThread(thread);
  return true;
}

void NavCore_StopThreads(NavCoreContext* c) {
  NavCoreState* state = c->state;
  if (HANDLE worker = state->workerJoin) {
    Platform_StopThread(worker, &state->stopFlag, kStopPolls * kStopPollMs);
    CloseHandle(worker);
    state->workerJoin = nullptr;
  }
  Voice_Stop(c->voice, kStopPolls * kStopPollMs);
  NavCore_Store(state->stopFlag, 0);
}
