/*
 * Routes the map window's pointer, key and timer events to the plug-ins, the panel and the view. A
 * pointer event goes to the plug-in hook, then, unless a plug-in took it, to one of the MapDrag
 * functions, then to the hook again. The press chooses a drag mode; moves and the release act on
 * that mode rather than on the pointer's position. Keys and timer ticks skip the drag code but
 * share its mode: a key handed to the panel resets it, and the panel's timer runs only in
 * kDragNone.
 */
#include "shell/events/map_drag.h"

#include <atomic>
#include <cstdlib>

#include "kit/busy.h"
#include "kit/list_ctl.h"
#include "platform/platform.h"
#include "shell/context/drag_mode.h"
#include "shell/context/nav_core.h"
#include "shell/events/map_paint.h"
#include "shell/events/route_wait.h"
#include "shell/links/dialog_link.h"
#include "shell/links/plug_bus_host.h"
#include "shell/links/route_list.h"

namespace {

HWND MapWindow(const NavCoreContext* c) { return c->base->shared->view->mapWindow; }

}  // namespace

bool NavCore_Active(const NavCoreContext* c) {
  return NavCore_Running(c) && c->settings->mainWindow && IsWindowVisible(c->settings->mainWindow);
}

// The two paint callbacks go with each command, and callbackPair is what they receive as their
// first argument to find the context again.
int32_t NavCore_ViewCommand(NavCoreContext* c, int32_t command, int32_t a, int32_t b, int32_t d) {
  const BaseApiRecord* base = c->base;
  return base->api->Api_ViewCommand(base->shared->view->mainView, command, a, b, d,
                                    NavCore_OnDrawMap, NavCore_OnPaintOverlay,
                                    &c->state->callbackPair);  // slot 34
}

void MapDrag_Down(MapDragState* drag, int32_t keyFlags, int32_t x, int32_t y) {
  NavCoreContext* c = drag->owner;
  if (!NavCore_MapOpen(c) || NavCore_RouteListOpen(c)) return;
  c->base->shared->display->lookupWord = 0;
  // A second press during a map drag means the release was missed. It ends the drag as a release
  // would and starts nothing new.
  if (drag->pointerDown && DragMode_Now(c) == kDragMap) {
    MapDrag_Up(drag, keyFlags, x, y);
    return;
  }
  drag->pointerDown = 1;
  // The panel is offered the press before the map. When it takes it, the mode is kDragNone, so the
  // moves and the release that follow send no view command.
  if (c->panel && DragMode_Now(c) != kDragPanel && c->panel->ops->Oprt_OnTap(keyFlags, x, y)) {
    DragMode_Set(c, kDragNone);
    return;
  }
  // With the capture, moves and the release arrive even when the pointer has left the window;
  // MapDrag_Up gives it back.
  SetCapture(MapWindow(c));
  // A press during a running simulation only pauses it and starts no drag. A negative page is
  // replaced by its positive counterpart, for example -3 by 3.
  if (NavCore_Load(c->base->shared->settings->simulation) == kSimRunning) {
    NavCore_PauseSimulation(c);
    const int32_t page = c->panel ? NavCore_Load(c->panel->shared->currentPage) : 0;
    if (c->panel && page < 0) c->panel->ops->Oprt_GoToPage(-page, 0);  // slot 16
    DragMode_Set(c, kDragNone);
    return;
  }
  if (DragMode_Now(c) == kDragSecondArmed) {
    DragMode_Set(c, kDragSecond);
    NavCore_ViewCommand(c, kViewDragSecond, kDragPhaseDown, x, y);
  } else {
    DragMode_Set(c, kDragMap);
    // Kept for MapDrag_Up, which measures the distance from here to tell a click from a drag.
    drag->downX = x;
    drag->downY = y;
    NavCore_ViewCommand(c, kViewDragMain, kDragPhasePress, x, y);
  }
}

void MapDrag_Move(MapDragState* drag, int32_t keyFlags, int32_t x, int32_t y) {
  NavCoreContext* c = drag->owner;
  // keyFlags must be exactly 1: a move with further bits set is dropped too.
  if (!NavCore_MapOpen(c) || NavCore_RouteListOpen(c) || keyFlags != 1) return;
  const int32_t mode = DragMode_Now(c);
  if (mode == kDragMap) NavCore_ViewCommand(c, kViewDragMain, kDragPhaseMove, x, y);
  else if (mode == kDragSecond) NavCore_ViewCommand(c, kViewDragSecond, kDragPhaseMove, x, y);
}

void MapDrag_Up(MapDragState* drag, int32_t keyFlags, int32_t x, int32_t y) {
  NavCoreContext* c = drag->owner;
  // Cleared before the early return, so a release that finds the map closed does not make the next
  // press look like a second one.
  drag->pointerDown = 0;
  if (!NavCore_MapOpen(c) || NavCore_RouteListOpen(c)) return;
  // Tested first, because ReleaseCapture would also take the capture from another window of this
  // thread.
  if (GetCapture() == MapWindow(c)) ReleaseCapture();
  const int32_t mode = DragMode_Now(c);
  if (mode == kDragMap) {
    // The view answers 0 for a click. The 3D view answers 0 to every up
    // (its press already centred the map on the pressed point), so a pen
    // that moved away from its press is a drag there too and opens no page.
    const bool moved = std::abs(x - drag->downX) > kClickSlop || std::abs(y - drag->downY) > kClickSlop;
    // The command stands before the test of moved, so the view hears the release in both cases. A
    // press at (100, 100) released at (124, 100) can still be a click; at (125, 100) it is a drag.
    const bool click = NavCore_ViewCommand(c, kViewDragMain, kDragPhaseUp, x, y) == 0 && !moved;
    if (click && c->panel) {
      OprtShared* shared = c->panel->shared;
      const int32_t page = NavCore_Load(shared->currentPage);
      if (page < 0) {
        c->base->shared->guidePanel->userWanted = 0;
        c->base->api->Api_ShowGuidePanel(c->base->nav, 0);  // slot 46
        c->panel->ops->Oprt_GoToPage(-page, NavCore_Load(shared->focusedButton));
      }
      // In 3D the click is taken at the screen anchor.
      const NavViewState* view = c->base->shared->view;
      if (view->perspectiveValue)
        c->panel->ops->Oprt_SetCursorPoint(1, view->anchor.x, view->anchor.y);  // slot 5
      else
        c->panel->ops->Oprt_SetCursorPoint(1, x, y);
      PlugBus_MapClick(c, keyFlags, x, y);
    }
  } else if (mode == kDragSecond) {
    NavCore_ViewCommand(c, kViewDragSecond, kDragPhaseUp, x, y);
  } else if (mode == kDragPanel) {
    NavCore_ViewCommand(c, kViewDragMain, kDragPhaseUp, x, y);
  }
  // Reached in each mode. A mode left set would keep NavCore_OnTimer from running the panel's
  // timer.
  DragMode_Set(c, kDragNone);
  InvalidateRect(MapWindow(c), nullptr, FALSE);
}

int32_t NavCore_OnPointer(NavCoreContext* c, int32_t kind, int32_t keyFlags, int32_t x, int32_t y) {
  if (!NavCore_Active(c)) return 0;
  // The calculation's wait bar cancels it when tapped.
  if (kind == kPointerDown && RouteWait_OnPress(c, x, y)) return 0;
  // Only presses are held back; moves and releases pass, so a drag already begun can still end.
  if (kind == kPointerDown && NavCore_Load(c->state->clickGuard)) return 0;
  // A plug-in that takes the event before the shell keeps it from the map;
  // its hook hears the event after either way and gives the answer.
  if (PlugBus_Mouse(c, 0, kind, keyFlags, x, y) <= 0) {
    MapDragState* drag = c->drag;
    if (kind == kPointerDown) MapDrag_Down(drag, keyFlags, x, y);
    else if (kind == kPointerMove) MapDrag_Move(drag, keyFlags, x, y);
    else MapDrag_Up(drag, keyFlags, x, y);
  }
  return static_cast<int32_t>(PlugBus_Mouse(c, 1, kind, keyFlags, x, y));
}

int32_t NavCore_OnKey(NavCoreContext* c, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!NavCore_Active(c)) return 0;
  kit::MsgRecord record{nullptr, message, wParam, lParam};
  MapDragState* drag = c->drag;
  if (message == WM_KEYDOWN) {
    drag->keyDown = 1;
    drag->lastKey = static_cast<int32_t>(wParam);
  } else if (message == WM_KEYUP) {
    // A key up without a key down before it reaches the panel as a key down.
    if (!drag->keyDown) record.message = WM_KEYDOWN;
    else drag->keyDown = 0;
  } else {
    return -1;
  }
  if (!NavCore_MapOpen(c) || Dialog_Window(c) || NavCore_RouteListOpen(c)) return 1;
  if (c->panel) {
    DragMode_Set(c, kDragNone);
    c->panel->ops->Oprt_OnKey(&record);  // slot 14
  }
  return 2;
}

int32_t NavCore_OnTimer(NavCoreContext* c) {
  if (!NavCore_Active(c) || !c->base->shared || !NavCore_Load(c->started)) return 0;
  // A tick arriving while another is still being handled is dropped, and is not counted.
  if (!kit::Busy_TryEnter(&c->state->timerBusy)) return 0;
  std::atomic_ref<int32_t>(c->state->timerTicks).fetch_add(1);
  PlugBus_TimerTick(c);
  // Plug-ins have had the tick by now, even with a dialog or the route list open; only the panel's
  // timer depends on these.
  if (c->panel && DragMode_Now(c) == kDragNone && !Dialog_Window(c) && !NavCore_RouteListOpen(c))
    c->panel->ops->Oprt_OnTimer();  // slot 3
  kit::Busy_Leave(&c->state->timerBusy);
  return 1;
}
