/*
 * Paints the map window and supplies the callbacks through which the view draws the shell's
 * layers. NavCore_OnPaint decides whether a frame is due, pauses the simulation or sets the follow
 * flag by the sign of the panel's page, and calls the plug-in hooks around NavCore_PaintMap. That
 * function updates the anchor, decides whether another region map becomes current, and only then
 * draws. The candidate map and its counter outlive the frame, so a switch can build up over
 * several paints. redrawFlag ties the steps together: it triggers both the region lookup and the
 * cursor placement.
 */
#include "shell/events/map_paint.h"

#include <atomic>
#include <string>

#include "kit/busy.h"
#include "platform/platform.h"
#include "shell/context/drag_mode.h"
#include "shell/context/map_base.h"
#include "shell/context/nav_core.h"
#include "shell/context/test_marker.h"
#include "shell/events/overlay.h"
#include "shell/events/speech_buttons.h"
#include "shell/gps/camera_link.h"
#include "shell/links/dialog_link.h"
#include "shell/links/plug_bus_host.h"
#include "shell/links/route_list.h"
#include "shell/links/satellite.h"
#include "shell/voice/voice.h"

namespace {

// "您已进入" in GBK, said before the name of the region map entered.
constexpr char kEntered[] = "\xC4\xFA\xD2\xD1\xBD\xF8\xC8\xEB";

// Returned by reference because the count carries over from frame to frame. A negative value asks
// for a fresh lookup.
int32_t& SwitchCounter(NavCoreContext* c) { return c->base->shared->route->mapSwitchCounter; }

int32_t Simulation(const NavCoreContext* c) {
  return NavCore_Load(c->base->shared->settings->simulation);
}

int32_t CurrentPage(const NavCoreContext* c) {
  return c->panel ? NavCore_Load(c->panel->shared->currentPage) : 0;
}

// The panel's blend is over, or a while has passed.
void WaitForBlend(const NavCoreContext* c) {
  if (!c->panel) return;
  // Bounded, so a blend that does not finish delays the frame but cannot block it.
  for (int32_t i = 0; i < kBlendWaits && NavCore_Load(c->panel->shared->blendFloor) != 0; ++i)
    Sleep(kBlendPollMs);
}

// The screen anchor: the panel's car point, else the window's centre.
POINT Anchor(const NavCoreContext* c) {
  POINT centreMark{};
  // An anchor supplied by the route list goes before the panel's. With neither, an 800 by 480
  // window gives (400, 240), relative to its own corner.
  if (NavCore_RouteListAnchor(c, &centreMark)) return centreMark;
  if (c->panel) return c->panel->shared->carPoint;
  const RECT& r = c->settings->window;
  return POINT{(r.right - r.left) / 2, (r.bottom - r.top) / 2};
}


// The candidate map becomes current, and its name is said.
void SwitchRegion(NavCoreContext* c, int32_t candidate) {
  const BaseApiRecord* base = c->base;
  MapCatalog* catalog = base->shared->catalog;
  // The index is stored before the reload, which is not passed the candidate. The map handle is
  // read after it, so that the name spoken belongs to the region entered.
  std::atomic_ref<int32_t>(catalog->currentIndex).store(candidate);
  base->api->Region_Reload(base->nav);  // slot 20
  MapHandle map = std::atomic_ref<MapHandle>(catalog->currentMap).load();
  // Without a map or its base record the switch still stands; just the prompt is left out.
  if (const GisBase* record = map && *map ? base->api->Map_GetBaseRecord(map) : nullptr) {  // slot 25
    const std::string text = kEntered + NavCore_MapSpokenName(record);
    Prompt_Request(c, 0, 1, text.c_str(), -1);
  }
}

}  // namespace

// Only asks for the pause: it clears followFlag and polls until the simulation leaves kSimRunning.
// The flag is cleared again after each sleep in case it was set meanwhile. The wait can run out,
// so callers that need the held state must test it afterwards.
void NavCore_PauseSimulation(NavCoreContext* c) {
  NavSettings* settings = c->base->shared->settings;
  NavCore_Store(settings->followFlag, 0);
  for (int32_t i = 0; i < kSimulationWaits && NavCore_Load(settings->simulation) == kSimRunning;
       ++i) {
    Sleep(kSimulationPollMs);
    NavCore_Store(settings->followFlag, 0);
  }
}

void NavCore_PlaceCursor(MapCursorFrame* last, DisplayBlock* display, const NavViewState* view) {
  const kit::PointF centre = NavView_LoadCentre(view);
  const MapCursorFrame now{centre.x, centre.y, view->visibleWidthUnits, view->rotationValue,
                           view->perspectiveValue, view->anchor};
  // A cursor that no longer matches the last frame's centre has been placed elsewhere since, for
  // instance by a click.
  const bool placed = display->cursorLon != last->centreLon || display->cursorLat != last->centreLat;
  const bool onlyAnchorMoved = now.centreLon == last->centreLon && now.centreLat == last->centreLat &&
                               now.widthUnits == last->widthUnits && now.rotation == last->rotation &&
                               now.perspective == last->perspective;
  // A placed cursor survives only a pure anchor move, and shifts with it: anchor (400, 240) to
  // (300, 240) takes a cursor at (500, 200) to (400, 200). A change of centre, width, rotation or
  // perspective puts it back on the anchor.
  if (placed && onlyAnchorMoved) {
    display->cursorScreen.x += now.anchor.x - last->anchor.x;
    display->cursorScreen.y += now.anchor.y - last->anchor.y;
  } else {
    display->cursorScreen = view->anchor;
    display->cursorLon = centre.x;
    display->cursorLat = centre.y;
  }
  *last = now;
}

int32_t NavCore_PaintMap(NavCoreContext* c, HWND window, HDC dc) {
  if (!c) c = NavCore_Global();
  if (!c || !NavCore_MapOpen(c) || Dialog_Window(c)) return kPaintNotReady;
  NavCoreState* state = c->state;
  // From here on there must be no early return: the flag and a DC obtained below are given back
  // only at the end.
  if (!kit::Busy_TryEnter(&state->painting)) return kPaintNotReady;
  const BaseApiRecord* base = c->base;
  const BaseApiTable* api = base->api;
  SharedBlocks* shared = base->shared;
  NavViewState* view = shared->view;
  MapCatalog* catalog = shared->catalog;
  WaitForBlend(c);
  if (state->testDeadTime > 1) NavCore_DeleteTestMarker(c);
  HDC target = dc ? dc : GetDC(window);
  ShellSettings* s = c->settings;
  if (s->window.right <= s->window.left && s->mainWindow) GetWindowRect(s->mainWindow, &s->window);
  view->fitRect = RECT{0, 0, s->window.right - s->window.left, s->window.bottom - s->window.top};
  const POINT anchor = Anchor(c);
  // A moved anchor forces a redraw, and with it a new region lookup unless the simulation is
  // running.
  if (anchor.x != view->anchor.x || anchor.y != view->anchor.y) {
    view->anchor = anchor;
    NavCore_Store(view->redrawFlag, 1);
  }
  // The region map under the view centre.
  int32_t& counter = SwitchCounter(c);
  const int32_t simulation = Simulation(c);
  const int32_t current = NavCore_Load(catalog->currentIndex);
  int32_t count = NavCore_Load(counter);
  // Without a new lookup, the last frame's candidate goes on being counted.
  int32_t candidate = state->candidateMap;
  if (simulation == kSimRunning) {
    candidate = current;
    count = 0;
  } else if (NavCore_Load(view->redrawFlag) || count < 0) {
    const kit::PointF centre = NavView_LoadCentre(view);
    candidate = api->Api_MapIndexAt(base->nav, centre.x, centre.y);  // slot 19
    // Starts a forced lookup at the threshold, so a different region found now can switch in this
    // very frame.
    if (count < 0) count = kSwitchAfter;
  }
  if (NavCore_RouteListOpen(c)) {
    // The list moves the centre along the route's rows: the map stays.
    candidate = -1;
    count = 0;
  } else if (candidate < 0 || candidate == current) {
    // The order of these tests matters. No candidate, or the current map, resets the count; an
    // open page adds its own step even while the simulation is held; without a page, a simulation
    // that is not off resets it. Otherwise each frame adds one, so from 0 the switch comes on
    // frame number kSwitchAfter.
    count = 0;
  } else if (CurrentPage(c) > 0) {
    count += kSwitchStepOnPage;
  } else if (simulation != kSimOff) {
    count = 0;
  } else {
    count += 1;
  }
  state->candidateMap = candidate;
  int32_t result = kPaintDone;
  if (count >= kSwitchAfter) {
    count = 0;
    if (candidate < 0 || candidate == current || simulation == kSimRunning) result = kPaintNoSwitch;
    else SwitchRegion(c, candidate);
  } else if (candidate >= 0 && candidate != current) {
    // The centre lies in another region whose count is not yet full: this frame is not drawn.
    result = kPaintDeferred;
  }
  NavCore_Store(counter, count);
  if (result == kPaintDone) {
    // Read afresh, since the simulation may have started after the value above was taken. Clearing
    // the flag here also skips the cursor placement below.
    if (Simulation(c) == kSimRunning) NavCore_Store(view->redrawFlag, 0);
    DisplayBlock* display = shared->display;
    if (NavCore_Load(view->redrawFlag)) NavCore_PlaceCursor(&state->cursorFrame, display, view);
    api->MapView_SetTargetDC(view->mainView, target);  // slot 21
    api->NavMap_Draw(view->mainView, NavCore_OnDrawMap, NavCore_OnPaintOverlay,
                     &state->callbackPair);  // slot 22
  }
  if (!dc) ReleaseDC(window, target);
  kit::Busy_Leave(&state->painting);
  return result;
}

int32_t NavCore_OnPaint(NavCoreContext* c, HWND window, HDC dc) {
  if (!NavCore_Running(c) || !c->base->shared) return 0;
  if (NavCore_SatelliteOpen(c)) return 0;  // its own loop draws over the map
  // A frame drawn while the map is dragged would put back the picture the
  // drag has shifted: the drag draws for itself until the pen is up.
  if (NavCore_Dragging(c)) return 0;
  if (c->panel && (NavCore_Load(c->panel->shared->skipPaint) == 1 ||
                   NavCore_Load(c->panel->shared->skipPaint) == 2))
    return 0;
  // Comes before the page is read, so the decisions below use the page as the panel leaves it.
  if (c->panel) c->panel->ops->Oprt_CheckPage();  // slot 17
  NavSettings* settings = c->base->shared->settings;
  const int32_t page = CurrentPage(c);
  if (c->panel && page > 0) {
    // A positive page stops following. Once the simulation is really held, the centre's longitude
    // and latitude are recomputed from its map coordinates, and redrawFlag makes NavCore_PaintMap
    // look up the region there.
    if (NavCore_Load(settings->followFlag) || Simulation(c) == kSimRunning) {
      NavCore_PauseSimulation(c);
      if (NavCore_MapOpen(c) && Simulation(c) == kSimHeld) {
        NavViewState* view = c->base->shared->view;
        c->base->api->Map_MapToLonLat(c->base->shared->catalog->currentMap, view->centreX,
                                      view->centreY, &view->centreLon, &view->centreLat);  // slot 39
        NavCore_Store(view->redrawFlag, 1);
      }
    }
  } else if (c->panel && page < 0) {
    NavCore_Store(settings->followFlag, 1);
  }
  // While the simulation runs and is followed on a negative page, neither the frame nor the paint
  // hooks run from here.
  if (Simulation(c) == kSimRunning && NavCore_Load(settings->followFlag) && page < 0) return 0;
  PlugBus_PrePaint(c, dc);
  const int32_t result = NavCore_PaintMap(c, window, dc);
  // Called whatever the result, so each PrePaint has its PostPaint even when no frame was drawn.
  PlugBus_PostPaint(c, dc);
  return result;
}

intptr_t NavCore_OnDrawMap(void* pair, HDC dc, double scale) {
  auto* c = static_cast<NavCoreContext*>(static_cast<CallbackPair*>(pair)->context);
  if (c->hostDraw) c->hostDraw(reinterpret_cast<intptr_t>(dc), scale);
  PlugBus_DrawMap(c, reinterpret_cast<intptr_t>(dc), scale);
  Camera_Frame(c, kCameraDrawMap, reinterpret_cast<intptr_t>(dc), scale);
  return 1;
}

intptr_t NavCore_OnPaintOverlay(void* pair, HDC dc, double scale) {
  auto* c = static_cast<NavCoreContext*>(static_cast<CallbackPair*>(pair)->context);
  // Once the overlay is painted, NavCore_OnPointer accepts presses again.
  NavCore_Store(c->state->clickGuard, 0);
  if (c->hostPaint) c->hostPaint(dc, scale);
  Overlay_PaintCallout(c, dc);
  // The route list's window paints the frame for itself.
  if (NavCore_RouteListOverlay(c, dc, scale)) return 1;
  if (c->panel && IsWindowVisible(c->base->shared->view->mapWindow)) SpeechButtons_Refresh(c->panel->shared);
  PlugBus_PaintOverlay(c, dc, scale);
  // The panel paints after the plug-ins' overlay and before the camera's, so where they overlap
  // the later one covers the earlier.
  if (c->panel) c->panel->ops->Oprt_Paint(dc, scale);  // slot 6
  Camera_Frame(c, kCameraPaint, reinterpret_cast<intptr_t>(dc), scale);
  return 1;
}
