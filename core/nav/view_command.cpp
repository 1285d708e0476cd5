/*
 * Passes view commands on to the installed view services, either at once on the caller's thread or
 * later on the worker. A zoom with b = 0 is only published as the pending request, and the worker
 * picks it up under the navigation word. Pans and held pointers are also continued from that
 * request, whose fields the worker changes in place as a pan turns fast or a hold becomes a glide.
 * The cycle counter links both sides: it spaces key repeats and tells when a pan speeds up.
 */
#include "core/nav/view_command.h"

#include <algorithm>
#include <atomic>

#include "core/map/draw_state.h"
#include "core/map/view_request.h"
#include "core/nav/nav_busy.h"
#include "core/nav/nav_event.h"
#include "core/nav/nav_services.h"
#include "core/nav/nav_thread.h"
#include "core/view/map_view.h"
#include "kit/busy.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kRepeatKind = 2;          // a of an arrow key's repeat
constexpr int32_t kRepeatGapMs = 160;       // repeats closer than this are dropped
constexpr int32_t kRepeatPenaltyMs = 240;   // and push the next one back
constexpr intptr_t kPanRepeat = 1;
constexpr intptr_t kPanFast = 2;
constexpr int32_t kFastPanAfterMs = 400;
constexpr intptr_t kPanStep = 6;            // pixels per repeat
constexpr int32_t kStopFrameLevel = -6;     // draw level that stops the frame in progress
constexpr int32_t kZoomDrawLevel = 1;
constexpr DWORD kZoomPollMs = 50;
constexpr DWORD kHoldMs = 500;
constexpr int32_t kMapSwitchDone = -100;

std::atomic_ref<int32_t> Counter(NavContext* nav) {
  return std::atomic_ref<int32_t>(nav->thread->cycleCounter);
}

int32_t Simulation(const NavContext* nav) {
  return std::atomic_ref<int32_t>(nav->settings->simulation).load();
}

// Relies on the four arrow commands having consecutive numbers, 6 to 9.
bool IsArrow(intptr_t command) { return command >= kViewPanLeft && command <= kViewPanDown; }

int32_t Operate(const ViewRequest& r) {
  const NavServices* s = NavServices_Get();
  // Without an installed service the command counts as not run, 0.
  if (!s->viewOperate) return 0;
  return s->viewOperate(r.view, static_cast<int32_t>(r.type), static_cast<int32_t>(r.a),
                        static_cast<int32_t>(r.b), static_cast<int32_t>(r.c),
                        reinterpret_cast<FrameHookFn>(r.p), reinterpret_cast<PaintHookFn>(r.fn),
                        reinterpret_cast<void*>(r.d), s->overlay);
}

// Commands 104 and 105: the region map under the view centre becomes the
// current one first, when it is another.
void ReselectMap(NavContext* nav) {
  const NavServices* s = NavServices_Get();
  // Any simulated drive blocks the switch, a held one included, and so does work under either busy
  // word, since the reload replaces the current map.
  if (Simulation(nav) != 0 || NavBusy_Read(nav) > 0 || NavBusy_ReadEngine(nav) > 0) return;
  if (!s->regionFindByPoint) return;
  MapCatalog* catalog = nav->engine->catalog;
  const int32_t index = s->regionFindByPoint(nav, nav->view->centreLon, nav->view->centreLat);
  // A negative index means no region was found under the centre; the current map then stays.
  if (index < 0 || index == catalog->currentIndex) return;
  RouteRecord* route = nav->route;
  route->mapSwitchCounter = 0;
  // The index is set before the reload, which is handed only the navigator.
  catalog->currentIndex = index;
  Nav_PostEvent(nav, NAVEV_MAP_RESELECT_BEGIN, 0, 0);
  if (s->regionReload) s->regionReload(nav);
  Nav_PostEvent(nav, NAVEV_MAP_RESELECT_END, 0, 0);
  route->mapSwitchCounter = kMapSwitchDone;
}

}  // namespace

int32_t Nav_ViewCommand(NavContext* nav, MapView* view, int32_t command, int32_t a, int32_t b,
                        int32_t c, FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser) {
  if (IsArrow(command) && a == kRepeatKind && Counter(nav).load() < kRepeatGapMs) {
    // A repeat at counter 100 is dropped and leaves 340, which is past the 160 gap, so the next
    // repeat gets through unless the counter is reset first. The sum stays below 400 and does not
    // by itself make a pan fast.
    Counter(nav).fetch_add(kRepeatPenaltyMs);
    return 1;
  }
  // Reset even when the command is refused below, so the gap for repeats is counted from this
  // call.
  Counter(nav).store(0);
  int32_t* busy = &nav->thread->viewCommand;
  if (!view || !kit::Busy_TryEnter(busy)) return 0;
  ViewRequest request{view,
                      command,
                      a,
                      b,
                      c,
                      reinterpret_cast<intptr_t>(frameHook),
                      reinterpret_cast<intptr_t>(paintHook),
                      reinterpret_cast<intptr_t>(hookUser)};
  const bool zoom = command == kViewZoomIn || command == kViewZoomOut ||
                    command == kViewZoomInAt || command == kViewZoomOutAt;
  if (zoom) {
    if (b == 0) MapView_SetDrawLevel(view, kStopFrameLevel);
    if (command == kViewZoomInAt || command == kViewZoomOutAt) {
      // The worker accepts only the plain zoom types, so 104 and 105 are turned into 4 and 5
      // before the request is published.
      request.type = command == kViewZoomInAt ? kViewZoomIn : kViewZoomOut;
      ReselectMap(nav);
    }
    // A zoom with b other than 0 is published too, but the worker passes over it, and it runs here
    // through Operate.
    ViewRequest_Publish(nav->engine, request);
    if (b == 0) {
      kit::Busy_Leave(busy);
      return 1;
    }
  }
  const int32_t result = Operate(request);
  kit::Busy_Leave(busy);
  return result;
}

int32_t Nav_RunPendingZoom(NavContext* nav) {
  ViewRequest r;
  // This first look is taken without the navigation word, so a cycle with no zoom pending does not
  // wait for it.
  if (!ViewRequest_Read(nav->engine, &r) || !r.view) return 0;
  if ((r.type != kViewZoomIn && r.type != kViewZoomOut) || r.b != 0 || r.c != 0) return 0;
  NavBusy_Enter(nav, kNavBusyPendingZoom, kZoomPollMs);
  // The request may have been replaced while the words were busy.
  if (!ViewRequest_Read(nav->engine, &r) || !r.view || !ViewRequest_Take(nav->engine, r.type) ||
      (r.type != kViewZoomIn && r.type != kViewZoomOut) || r.b != 0 || r.c != 0) {
    NavBusy_Leave(nav, kNavBusyPendingZoom);
    return 0;
  }
  // The command lowered the draw level to -6 to stop the frame in progress; it is raised again
  // before the zoom draws.
  if (MapView* main = nav->view->mainView) MapView_SetDrawLevel(main, kZoomDrawLevel);
  const NavServices* s = NavServices_Get();
  if (s->viewZoom)
    s->viewZoom(r.view, static_cast<int32_t>(r.type), static_cast<int32_t>(r.a), 0, 0,
                reinterpret_cast<FrameHookFn>(r.p), reinterpret_cast<PaintHookFn>(r.fn),
                reinterpret_cast<void*>(r.d), 1, 0.0f, s->overlay);
  NavBusy_Leave(nav, kNavBusyPendingZoom);
  return 1;
}

int32_t Nav_RunPendingPan(NavContext* nav) {
  // The copy r is what runs now, while this pointer reaches the shared request, so each change
  // below is made to both.
  ViewRequest* pending = ViewRequest_Pending(nav->engine);
  ViewRequest r;
  if (!ViewRequest_Read(nav->engine, &r) || !r.view || !IsArrow(r.type) || r.a != kPanRepeat) return 0;
  if (Counter(nav).load() > kFastPanAfterMs) {
    r.a = kPanFast;
    // The request no longer passes the test for a = 1 above, so this function does not run it
    // again as it stands.
    ViewRequest_Set(&pending->a, kPanFast);
    Counter(nav).store(0);
  }
  // A step of 25 pixels becomes 6 and one of -25 becomes -6; 0 leaves that axis alone.
  if (r.b != 0) ViewRequest_Set(&pending->b, r.b = std::clamp(r.b, -kPanStep, kPanStep));
  if (r.c != 0) ViewRequest_Set(&pending->c, r.c = std::clamp(r.c, -kPanStep, kPanStep));
  Operate(r);
  return 1;
}

int32_t Nav_RunHeldPointer(NavContext* nav) {
  ViewRequest* pending = ViewRequest_Pending(nav->engine);
  ViewRequest r;
  // Only a running drive stops the pointer; a held one (2) lets it through, unlike the map switch
  // above.
  if (!ViewRequest_Read(nav->engine, &r) || !r.view || Simulation(nav) == 1) return 0;
  if (r.type != kViewPointer) return 0;
  if (r.a == kPointerHeld) {
    if (!NavThread_Sleep(nav, kHoldMs)) return 1;
    // The change is made only if the pointer is still held after the wait, so one released or
    // moved meanwhile does not start to glide.
    if (ViewRequest_Replace(&pending->a, kPointerHeld, kPointerGlide))
      MapEvent_Notify(nav->engine, MAPEV_VIEW, 1, 0);
    return 1;
  }
  if (r.a != kPointerGlide) return 0;
  r.a = kPointerGlide;
  Operate(r);
  return 1;
}
