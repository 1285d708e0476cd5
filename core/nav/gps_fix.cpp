/*
 * Takes each fix through one path under word 13. Nav_OnGpsFix logs it, keeps the start of an
 * unplanned route on the car, and goes no further while simulation is on. A valid fix reaches
 * FollowCar when following is on and the car has met an installed map; there the position is
 * matched first, then zoom and distance decide whether the view is recentred. Otherwise a valid
 * fix moves the car point and the view stays, though a neighbouring region may be selected.
 */
#include "core/nav/gps_fix.h"

#include <atomic>
#include <cstdlib>

#include "core/map/map_context.h"
#include "core/map/map_engine.h"
#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/nav/follow.h"
#include "core/nav/nav_busy.h"
#include "core/nav/nav_event.h"
#include "core/nav/region_maps.h"
#include "core/nav/route_point.h"
#include "core/nav/simulation.h"
#include "core/nav/track_log.h"
#include "core/nav/view_rotation.h"
#include "core/view/map_view.h"
#include "core/view/moving_objects.h"
#include "core/view/view_frame.h"
#include "platform/platform.h"

namespace {

constexpr char kFixValid = 'A';
constexpr int32_t kSimRunningWord = 1;
constexpr int32_t kCentreMode = 1;

// An atomic load, as another thread may change the word; the const_cast serves atomic_ref and
// nothing is written.
int32_t Read(const int32_t& w) { return std::atomic_ref<int32_t>(const_cast<int32_t&>(w)).load(); }

void SetCarPoint(NavContext* nav, MapPointF p) {
  nav->view->carPoint = p;
  nav->guidePanel->carPoint = p;
  nav->gps->carX = p.x;
  nav->gps->carY = p.y;
}

void InvalidateMap(NavContext* nav) {
  if (nav->view->mapWindow) InvalidateRect(nav->view->mapWindow, nullptr, FALSE);
}

// The car drawn where the record now puts it.
void RefreshCar(NavContext* nav) {
  MovingObject_Set(nav->engine, nav->gps);
  InvalidateMap(nav);
}

// Step 6 of the update: the followed view kept on the car.
void FollowCar(NavContext* nav) {
  RouteRecord* route = nav->route;
  NavViewState* v = nav->view;
  GpsRecord* gps = nav->gps;
  GuidePanelState* panel = nav->guidePanel;
  route->currentRoadSpeed = -1.0f;
  NavView_StoreCentre(v, gps->carLon, gps->carLat);
  // Keeps the unsnapped position: matching below may move carPoint to the route or a road, while
  // the redraw test and the recentring go on using car.
  const MapPointF car = Nav_CarPosition(nav);
  SetCarPoint(nav, car);
  const RouteResult* leg = route->currentResult;
  if (route->legCount > 0 && leg && leg->pointCount > 0) {
    if (nav->car->stepWord == -1) {
      MapPointF at = car;
      Follow_OnPosition(nav, &at);
    }
    if (FollowState* f = Follow_Of(nav)) f->replanned = 0;
  } else {
    // No route, or one still to be planned (restored at start, or dropped
    // off route): matched to the roads, from which a pending plan is made.
    Follow_MatchRoadsPerFix(nav);
  }
  if (MapView* view = v->mainView) {
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    MapView_MapToScreenPt(view, &x, &y, car.x, car.y);
    MapView_MapToScreenPt(view, &cx, &cy, v->centreX, v->centreY);
    const int32_t limit = panel->shown || panel->automatic ? kFixRedrawPixelsPanel : kFixRedrawPixels;
    // Measured per axis: 12 pixels off the centre asks for a redraw without the panel, where the
    // limit is 10, but not with it, where it is 50.
    if (std::abs(x - cx) > limit || std::abs(y - cy) > limit) NavView_AskRedraw(v);
  }
  if (panel->shown && panel->window) InvalidateRect(panel->window, nullptr, TRUE);
  Nav_RotateSecondView(nav, gps->course);
  float zoom = v->visibleWidthUnits;
  if (Sim_ZoomForSpeed(nav, &zoom)) {
    NavView_AskRedraw(v);
    v->visibleWidthUnits = zoom;
  }
  // Handles requests from the matching above as well as those from the distance and the zoom, so
  // the view is recentred once per fix.
  if (NavView_RedrawAsked(v)) {
    NavView_StoreCentreUnits(v, car.x, car.y);
    v->coordMode = kCentreMode;
    Nav_RotateMainView(nav, v->headingUp && !panel->shown ? gps->course : 0.0f);
  }
  // Read after the view may have turned, so the icon gets the current rotation.
  gps->iconRotation = v->rotationValue;
  RefreshCar(nav);
  Nav_PostEvent(nav, NAVEV_POSITION, 0, 0);
}

// Whether the car has been on an installed map since the start; the first
// fix that puts it on one says so for good.
bool CarMetMap(NavContext* nav) {
  FollowState* f = Follow_Of(nav);
  if (!f || f->carOnMap) return true;
  const GpsRecord* gps = nav->gps;
  if (!Nav_OnInstalledMap(nav, gps->carLon, gps->carLat)) return false;
  f->carOnMap = 1;
  return true;
}

}  // namespace

bool Nav_OnInstalledMap(NavContext* nav, float lon, float lat) {
  const MapCatalog* catalog = nav->engine->catalog;
  MapContext* map = MapHandle_Context(catalog->currentMap);
  if (!map) return true;
  // A box that is no box (a NaN corner fails too) says nothing.
  const auto isBox = [](const float* b) { return b[0] < b[2] && b[1] < b[3]; };
  const auto holds = [](const float* b, float x, float y) {
    return x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3];
  };
  // Stays false when no usable box is met; the function then answers true, so missing boxes do not
  // keep the view from following.
  bool known = false;
  const float* box = map->base.boxDegrees;
  if (isBox(box)) {
    if (holds(box, lon, lat)) return true;
    known = true;
  }
  // The catalogue's boxes are in map units: they say only of a position
  // the current map converts.
  kit::PointF at{};
  if (Geo_ToMapUnits(&at, map, lon, lat) != 0) {
    const int32_t total = MapCatalog_Count(catalog);
    for (int32_t i = 0; i < total; ++i) {
      const float* b = catalog->entries[i].box;
      if (!isBox(b)) continue;
      known = true;
      if (holds(b, at.x, at.y)) return true;
    }
  }
  return !known;
}

MapPointF Nav_CarPosition(NavContext* nav) {
  const GpsRecord* gps = nav->gps;
  if (Read(nav->settings->simulation) == kSimRunningWord && nav->route->currentResult)
    return {gps->carX, gps->carY};
  // The record's last map point is the fallback when no map is open or the conversion fails.
  MapPointF p{gps->carX, gps->carY};
  MapContext* map = MapHandle_Context(nav->engine->catalog->currentMap);
  kit::PointF at{};
  if (map && Geo_ToMapUnits(&at, map, gps->carLon, gps->carLat)) p = {at.x, at.y};
  return p;
}

void Nav_OnGpsFix(NavContext* nav) {
  MapCatalog* catalog = nav->engine->catalog;
  MapHandle map = catalog->currentMap;
  if (!MapHandle_Context(map)) return;
  GpsRecord* gps = nav->gps;
  RouteRecord* route = nav->route;
  NavViewState* v = nav->view;
  TrackLog_Append(nav);
  const bool valid = gps->status == kFixValid;
  if (valid) {
    nav->car->carLon = gps->carLon;
    nav->car->carLat = gps->carLat;
  }
  const bool follow = Read(nav->settings->followFlag) != 0;
  // While there is no leg, each valid fix moves route point 0, so a plan made now starts at the
  // car.
  if (follow && route->legCount <= 0 && valid) {
    RoutePt_Store(nav, 0, gps->carLon, gps->carLat);
    route->planStartMapIndex = catalog->currentIndex;
  }
  // Returns before any car point is set, so a real fix does not move the simulated car.
  if (Read(nav->settings->simulation) != 0) {
    if (!follow) InvalidateMap(nav);
    return;
  }
  if (valid && follow && CarMetMap(nav)) {
    FollowCar(nav);
    return;
  }
  if (valid) SetCarPoint(nav, Nav_CarPosition(nav));
  if (!follow && v->visibleWidthUnits < Geo_MetresToMapUnits(map, kLookAheadWidthMetres)) {
    Region_AutoSelect(nav, v->centreX, v->centreY, kLookAheadMetres);
  }
  RefreshCar(nav);
}

void Nav_FollowGps(NavContext* nav) {
  // These reads spare the claim when a word is busy; TryEnter still decides, since another thread
  // may take the word in between.
  if (!nav || NavBusy_Read(nav) > 0 || NavBusy_ReadEngine(nav) > 0) return;
  if (!NavBusy_TryEnter(nav, kNavBusyFollow)) return;
  Nav_OnGpsFix(nav);
  Sim_Overspeed(nav);
  NavBusy_Leave(nav, kNavBusyFollow);
}
