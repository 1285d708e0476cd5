#include "core/view/render_thread.h"

#include <atomic>
#include <cstring>

#include "core/map/fast_map.h"
#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/view/moving_objects.h"
#include "core/view/render_frame.h"
#include "core/view/render_passes.h"
#include "core/view/view_frame.h"
#include "kit/busy.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kRenderBusy = kEngineBusyRender;
constexpr int32_t kRequestIdWrap = 100000;
constexpr int32_t kThrottleLimit = 16000;
constexpr DWORD kNoViewSleepMs = 200;
constexpr DWORD kLoadingSleepMs = 400;
constexpr DWORD kPlanningSleepMs = 800;
// The device's pause of an idle thread. A request ends it at once (the
// requester notifies the clock), so its length costs no latency; a shorter
// pause only made the idle thread look more often, each look a step of the
// quiet clock.
constexpr DWORD kIdleSleepMs = 10;
constexpr DWORD kReturnAtOnceMs = 10;
// Shorter than the device's 30 ms: it only costs latency.
constexpr DWORD kRequestPollMs = 5;
constexpr DWORD kRedrawPollMs = 50;
constexpr DWORD kSyncPollMs = 100;
constexpr DWORD kFlagPollMs = 10;
constexpr size_t kStatusTextMax = 256;
constexpr UINT kStatusFlags = 256;
constexpr int32_t kStatusPixels = 12;

std::atomic_ref<int32_t> Word(int32_t& w) { return std::atomic_ref<int32_t>(w); }
int32_t Read(const int32_t& w) { return kit::Busy_Read(&w); }

bool Stopping(const MapView* view) { return Read(view->render.stop) != 0; }

// Heavy engine work during which requests are refused and the thread backs
// off: the table-load, route-planning and keyword-search counters.
bool EngineWorking(const MapEngine* e) {
  return Read(e->loadingThrottle) > 0 || Read(e->planningThrottle) > 0 ||
         Read(e->searchThrottle) > 0;
}

// How long the thread backs off now, 0 for not at all.
DWORD BackOff(const MapEngine* e) {
  if (Read(e->loadingThrottle) > 0) return kLoadingSleepMs;
  if (Read(e->planningThrottle) > 0 || Read(e->searchThrottle) > 0) return kPlanningSleepMs;
  const int32_t sleepValue = Read(e->renderThrottle);
  return sleepValue > 0 ? static_cast<DWORD>(sleepValue) : 0;
}

// Releases what an accepted request holds: the map's and the engine's
// BusyState words, then the pending word.
void ReleaseRequest(MapView* view) {
  if (MapContext* map = MapHandle_Context(view->mapCell)) kit::BusyState_Leave(&map->busy, kRenderBusy);
  kit::BusyState_Leave(&view->engine->busy, kRenderBusy);
  Word(view->render.requestPending).store(kRequestIdle);
}

// Releases a request that is still only pending (not being served); false
// when there is none or someone else took it.
bool WithdrawRequest(MapView* view) {
  int32_t expected = kRequestPending;
  if (!Word(view->render.requestPending).compare_exchange_strong(expected, kRequestWithdrawn))
    return false;
  ReleaseRequest(view);
  return true;
}

void SetThrottle(MapView* view, int32_t throttle) {
  if (throttle < 0) {
    view->throttleCost = -1;
    view->throttleOnce = 0;
    return;
  }
  view->throttleCost = 0;
  view->throttleLimit = throttle < kThrottleLimit ? kThrottleLimit : throttle;
  view->throttleOnce = throttle == 1 ? 1 : 0;
}

int32_t NextRequestId(RenderControl& rc) {
  if (rc.requestId > kRequestIdWrap) rc.requestId = -1;
  return ++rc.requestId;
}

bool StartThread(MapView* view) {
  RenderControl& rc = view->render;
  if (std::atomic_ref<HANDLE>(rc.thread).load()) return true;
  HANDLE thread = CreateThread(nullptr, 0, MapView_RenderThread, &rc, CREATE_SUSPENDED, nullptr);
  if (!thread) return false;
  rc.threadHandle = thread;
  std::atomic_ref<HANDLE>(rc.thread).store(thread);
  ResumeThread(thread);
  return true;
}

// Claims the engine's and the map's BusyState words for a request; false
// (nothing held) when either is taken.
bool ClaimWords(MapView* view, MapContext* map) {
  if (!kit::BusyState_TryEnter(&view->engine->busy, kRenderBusy)) return false;
  if (Read(view->render.requestPending) == kRequestIdle &&
      kit::BusyState_TryEnter(&map->busy, kRenderBusy))
    return true;
  kit::BusyState_Leave(&view->engine->busy, kRenderBusy);
  return false;
}

bool Refused(MapView* view, MapContext* map) {
  const int32_t* redraw = view->requested.redrawVar;
  return !map || Stopping(view) || !redraw || Read(*redraw) == 0 ||
         Read(view->render.requestPending) != kRequestIdle || Read(view->engine->busy) >= 1 ||
         EngineWorking(view->engine);
}

void WaitServed(MapView* view, MapContext* map) {
  while (Read(map->busy) > 0 || Read(view->engine->busy) > 0 ||
         Read(view->render.requestPending) != kRequestIdle)
    Sleep(kRequestPollMs);
}

// Moves the centre to the recentre point through the bound variables.
void Recentre(MapView* view) {
  ViewParams& r = view->requested;
  const POINT p = view->render.recentrePoint;
  if (r.coordModeVar && Read(*r.coordModeVar) == kCoordMapUnits) {
    float x, y;
    if (MapView_ScreenToMap(view, p.x, p.y, &x, &y)) {
      std::atomic_ref<float>(*r.centreXVar).store(x);
      std::atomic_ref<float>(*r.centreYVar).store(y);
    }
    return;
  }
  float lon, lat;
  if (r.centreLonVar && MapView_ScreenToGeo(view, p.x, p.y, &lon, &lat)) {
    std::atomic_ref<float>(*r.centreLonVar).store(lon);
    std::atomic_ref<float>(*r.centreLatVar).store(lat);
  }
}

// Both BusyState words of a synchronous frame, or neither.
bool ClaimBoth(MapEngine* engine, MapContext* map) {
  if (!kit::BusyState_TryEnter(&engine->busy, kRenderBusy)) return false;
  if (kit::BusyState_TryEnter(&map->busy, kRenderBusy)) return true;
  kit::BusyState_Leave(&engine->busy, kRenderBusy);
  return false;
}

void Serve(MapView* view) {
  RenderControl& rc = view->render;
  if (rc.recentre) Recentre(view);
  const RECT client = MapView_ClientRect(view);
  const int32_t drawn =
      MapView_RenderFrame(view, 1, client.left, client.top, client.right, client.bottom);
  Word(rc.frameDrawn).store(drawn);
  if (rc.frameHook) rc.frameHook(rc.hookUser, view->backDC, view->requested.scale);
  if (rc.presentAfter) {
    MapView_CommitFrame(view, nullptr);
    // The window's thread paints the committed frame.
    if (view->window) InvalidateRect(view->window, nullptr, FALSE);
  }
  ReleaseRequest(view);
}

// How a render request holds a map while it works on the map's routing
// data: the frame's own map under its word 1, an idle map (a negative word)
// set to kMapBusyRouting. Anything else (a map opening, closing, or lending
// its tables) is left alone.
enum class RoutingHold { kNone, kFrame, kTaken };

// Under the map-table flag, so that the map stays in its slot.
RoutingHold HoldForRouting(MapContext* map) {
  std::atomic_ref<int32_t> word(map->busy);
  int32_t seen = word.load();
  if (seen == kMapBusyRender) return RoutingHold::kFrame;
  while (seen < 0)
    if (word.compare_exchange_weak(seen, kMapBusyRouting)) return RoutingHold::kTaken;
  return RoutingHold::kNone;
}

void GiveBack(MapContext* map, RoutingHold hold) {
  if (hold == RoutingHold::kTaken) kit::BusyState_Leave(&map->busy, kMapBusyRouting);
}

// The route stage of a frame: with the cross-map cost data ready, the
// estimated legs of the last route across maps are detailed in every map
// the engine has open, not only in the one the route is drawn over. The
// request holds the engine's word (kEngineBusyRender), which keeps planning
// out meanwhile; the expansion takes the navigator's word too, and leaves
// the legs to a later frame while it is held.
void ExpandRouteLegs(MapView* view) {
  const RenderPasses& passes = *RenderPasses_Get();
  MapEngine* engine = view->engine;
  if (!passes.expandLegs || !passes.crossMapReady || !engine->maps || !engine->handle ||
      !passes.crossMapReady(engine))
    return;
  for (int32_t i = 0; i < kMapSlots; ++i) {
    MapHandle slot = &engine->maps[i];
    MapContext* map = nullptr;
    RoutingHold hold = RoutingHold::kNone;
    {
      kit::BusyGuard table(&engine->handle->mapTableBusy, kFlagPollMs);
      map = MapHandle_Context(slot);
      if (map) hold = HoldForRouting(map);
    }
    if (hold == RoutingHold::kNone) continue;
    passes.expandLegs(slot, true);
    GiveBack(map, hold);
  }
}

// The map whose road tables sit in the fast-map record's other road slot:
// the first slot in use that holds another map than the view's (else the
// second), taken for its routing data; null when there is none or it is
// not idle. Slots are read under the activation and map-table flags, in the
// order the map table takes them.
MapContext* TakeRoadNeighbour(MapView* view) {
  MapEngine* engine = view->engine;
  if (!engine->fastMap || !engine->handle) return nullptr;
  const MapContext* own = MapHandle_Context(view->mapCell);
  kit::BusyGuard activation(&engine->handle->activationBusy, kFlagPollMs);
  kit::BusyGuard table(&engine->handle->mapTableBusy, kFlagPollMs);
  for (const RoadSlot& slot : engine->fastMap->roadSlots) {
    MapContext* map = slot.mapName[0] ? MapHandle_Context(slot.map) : nullptr;
    if (!map || map == own) continue;
    return HoldForRouting(map) == RoutingHold::kTaken ? map : nullptr;
  }
  return nullptr;
}

// Before a redraw: the routing regions the neighbour in the other road slot
// holds are given back. Under the engine's word (planning and matching use
// regions under it); skipped while another holds it, as while the
// neighbour is busy: a later redraw releases them.
void ReleaseNeighbourRegions(MapView* view) {
  auto release = RenderPasses_Get()->releaseRegions;
  MapEngine* engine = view->engine;
  if (!release || !kit::BusyState_TryEnter(&engine->busy, kRenderBusy)) return;
  if (MapContext* neighbour = TakeRoadNeighbour(view)) {
    const int32_t* regions = neighbour->routing.regions;
    if (regions[0] >= 0 || regions[1] >= 0) release(neighbour);
    GiveBack(neighbour, RoutingHold::kTaken);
  }
  kit::BusyState_Leave(&engine->busy, kRenderBusy);
}

// The engine's status text over the map, when there is one.
void DrawStatusText(MapView* view) {
  const char* text = view->engine->statusText;
  if (!text || !text[0]) return;
  RECT box{100, 160, 320, 180};
  const int32_t bytes = static_cast<int32_t>(strnlen(text, kStatusTextMax));
  if (auto draw = RenderPasses_Get()->text)
    draw(view, view->screenDC, text, bytes, &box, kStatusFlags, kStatusPixels, 0, 0);
}

}  // namespace

int32_t MapView_LastFrameDrawn(const MapView* view) { return Read(view->render.frameDrawn); }

RECT MapView_ClientRect(const MapView* view) {
  RECT client{};
  if (view->window && GetClientRect(view->window, &client)) return client;
  const BITMAP& bm = view->screen.section.dsBm;
  return {0, 0, bm.bmWidth, bm.bmHeight};
}

int32_t MapView_RequestRender(MapView* view, const POINT* recentrePoint, FrameHookFn frameHook,
                              PaintHookFn spareHook, void* hookUser, int32_t presentAfter,
                              int32_t* outRequestId, int32_t returnAtOnce, int32_t throttle) {
  if (!view) return 0;
  MapContext* map = MapHandle_Context(view->mapCell);
  if (Refused(view, map) || !ClaimWords(view, map)) return 0;
  RenderControl& rc = view->render;
  rc.recentre = recentrePoint ? 1 : 0;
  if (recentrePoint) rc.recentrePoint = *recentrePoint;
  const int32_t id = NextRequestId(rc);
  if (outRequestId) *outRequestId = id;
  rc.frameHook = frameHook;
  rc.spareHook = spareHook;
  rc.hookUser = hookUser;
  rc.presentAfter = presentAfter;
  std::atomic_ref<int32_t>(*view->requested.redrawVar).store(0);
  MapView_RaiseDrawLevel(view, 1);
  SetThrottle(view, throttle);
  Word(rc.frameDrawn).store(0);
  Word(rc.requestPending).store(kRequestPending);
  Platform_NotifyClock();  // the idle thread's pause ends
  // A stop that came meanwhile finds the request pending: the thread (or
  // this caller, whichever is first) releases it.
  if ((Stopping(view) || !StartThread(view)) && WithdrawRequest(view)) return 0;
  if (returnAtOnce) {
    Sleep(kReturnAtOnceMs);
    return 1;
  }
  WaitServed(view, map);
  return 1;
}

DWORD MapView_RenderThread(void* controlBlock) {
  auto* rc = static_cast<RenderControl*>(controlBlock);
  bool backedOff = false;
  while (!Read(rc->stop)) {
    MapView* view = rc->requestView;
    if (!view) {
      Sleep(kNoViewSleepMs);
      continue;
    }
    const bool pending = Read(rc->requestPending) == kRequestPending;
    const DWORD pause = BackOff(view->engine);
    if (pause && !(pending && backedOff)) {
      backedOff = pending;
      Sleep(pause);
      continue;
    }
    int32_t expected = kRequestPending;
    if (!Word(rc->requestPending).compare_exchange_strong(expected, kRequestServing)) {
      Platform_SleepUnlessSet(&rc->requestPending, kIdleSleepMs);
      continue;
    }
    backedOff = false;
    Serve(view);
  }
  if (rc->requestView) WithdrawRequest(rc->requestView);
  std::atomic_ref<HANDLE>(rc->thread).store(nullptr);
  return 0;
}

int32_t MapView_RenderFrame(MapView* view, int32_t routeStage, int32_t left, int32_t top,
                            int32_t right, int32_t bottom) {
  RECT client;
  if (view->styleRefused || !MapView_SetupFrame(&client, view, left, top, right, bottom)) return 0;
  MapEngine* engine = view->engine;
  if (routeStage) ExpandRouteLegs(view);
  if (routeStage && engine->catalog && Read(engine->catalog->ready)) {
    // The view's map and the others the frame covers, with their areas and points.
    FrameMaps covering;
    MapEngine_ActivateMaps(engine, covering.maps, Render_TakeFrameMaps(view, &covering));
    Render_GiveFrameMaps(&covering);
  }
  Render_DrawFrame(view);
  return 1;
}

int32_t MapView_CommitFrame(MapView* view, const POINT* newSource) {
  if (!kit::Busy_TryEnter(&view->render.commitLock)) return 0;
  const ViewParams& r = view->requested;
  {
    // A present does not read the presentation surface while it changes.
    kit::BusyGuard present(&view->presentLock, 1);
    BitBlt(view->presentDC, 0, 0, r.bufferRect.right - r.bufferRect.left,
           r.bufferRect.bottom - r.bufferRect.top, view->backDC, 0, 0, SRCCOPY);
  }
  {
    kit::BusyGuard guard(&view->appliedLock, 0);
    ViewParams_Copy(&view->applied, &r);
    if (newSource) view->applied.presentSource = *newSource;
  }
  kit::Busy_Leave(&view->render.commitLock);
  return 1;
}

int32_t MapView_Present(MapView* view, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t srcX, int32_t srcY, HDC sourceDC) {
  if (!kit::Busy_TryEnter(&view->presentLock)) return -1;
  BitBlt(view->screenDC, x, y, width, height, sourceDC ? sourceDC : view->presentDC, srcX, srcY,
         SRCCOPY);
  DrawStatusText(view);
  SetBkMode(view->screenDC, GetBkMode(view->backDC));
  kit::Busy_Leave(&view->presentLock);
  return 1;
}

int32_t MapView_PaintToTarget(MapView* view, intptr_t, PaintHookFn paintHook, void* hookUser,
                              ViewPaintHookFn viewPaintHook) {
  if (!view || !MapHandle_Context(view->mapCell)) return -1;
  ViewParams a;
  {
    kit::BusyGuard guard(&view->appliedLock, 0);
    a = view->applied;
  }
  MovingObject_DrawAll(view->engine->movingObjects, view, view->screenDC);
  if (viewPaintHook) viewPaintHook(view, view->screenDC, a.scale);
  if (paintHook) paintHook(hookUser, view->screenDC, a.scale);
  if (view->targetDC)
    BitBlt(view->targetDC, a.clientRect.left, a.clientRect.top, a.viewWidth, a.viewHeight,
           view->screenDC, 0, 0, SRCCOPY);
  return 1;
}

int32_t MapView_RedrawNow(MapView* view, FrameHookFn frameHook, PaintHookFn paintHook,
                          void* hookUser, ViewPaintHookFn viewPaintHook) {
  if (!view || !MapHandle_Context(view->mapCell) || !view->screenDC) return 0;
  if (!kit::Busy_TryEnter(&view->render.redrawLock)) return 0;
  ReleaseNeighbourRegions(view);
  MapView_RaiseDrawLevel(view, 1);
  MapView_RequestRender(view, nullptr, frameHook, paintHook, hookUser, 1, nullptr, 1, -1);
  MapContext* map = MapHandle_Context(view->mapCell);
  while (Read(map->busy) > 0 || Read(view->engine->busy) > 0) Sleep(kRedrawPollMs);
  ViewParams a;
  {
    kit::BusyGuard guard(&view->appliedLock, 0);
    a = view->applied;
  }
  MapView_Present(view, a.presentDest.x, a.presentDest.y, a.viewWidth, a.viewHeight,
                  a.presentSource.x, a.presentSource.y, view->presentDC);
  MapView_PaintToTarget(view, 0, paintHook, hookUser, viewPaintHook);
  kit::Busy_Leave(&view->render.redrawLock);
  return 1;
}

int32_t NavMap_Draw(MapView* view, FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser) {
  return MapView_RedrawNow(view, frameHook, paintHook, hookUser, nullptr);
}

int32_t MapView_RenderSync(MapView* view) {
  if (!view) return 0;
  MapContext* map = MapHandle_Context(view->mapCell);
  if (!map) return 0;
  view->drawAreas = 0;
  view->drawPoints = 0;
  view->drawRoads = 1;
  MapEngine* engine = view->engine;
  while (!ClaimBoth(engine, map)) Sleep(kSyncPollMs);
  const ViewParams& r = view->requested;
  const int32_t drawn = MapView_RenderFrame(view, 0, 0, 0, r.viewWidth, r.viewHeight);
  kit::BusyState_Leave(&map->busy, kRenderBusy);
  kit::BusyState_Leave(&engine->busy, kRenderBusy);
  return drawn;
}
