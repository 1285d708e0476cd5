#include "core/nav/simulation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/map/view_request.h"
#include "core/nav/guide_panel.h"
#include "core/nav/nav_busy.h"
#include "core/nav/nav_event.h"
#include "core/nav/nav_services.h"
#include "core/nav/view_rotation.h"
#include "core/route/cross_map_state.h"
#include "core/view/map_view.h"
#include "core/view/moving_objects.h"
#include "core/view/render_thread.h"
#include "core/view/view_frame.h"
#include "core/view/view_motion.h"
#include "kit/geom_polyline.h"
#include "kit/saturate.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr DWORD kHiddenSleepMs = 100;
constexpr double kKmhPerMetrePerMs = 3600.0;  // 1 m/ms is 3,600 km/h
constexpr int32_t kSimSpeedStepMax = 64;
constexpr DWORD kCoarseSleepMs = 100;
constexpr DWORD kDrawWaitMs = 30;
constexpr DWORD kDrawShortWaitMs = 1;
// How many short waits a stop gives a step under way on another thread.
constexpr int32_t kStopWaitTries = 5000;
constexpr DWORD kCoarseCommitMs = 30;
constexpr int32_t kLookAheadSteps = 4;
// The car's label is its speed text, at most three characters and a NUL.
constexpr size_t kCarLabelTextBytes = 4;
constexpr int32_t kApproachStepLimit = 8;
constexpr int32_t kOverspeedStepLimit = 30;
constexpr int32_t kOptionSplit = 10000;
constexpr double kAdvanceScaleLimit = 40.0;
constexpr float kOverspeedSimMargin = 2.0f;
constexpr float kOverspeedMargin = 10.0f;
constexpr float kFlagZoomOut = 1.5f;
constexpr int32_t kSlowSpeed = 30;
constexpr float kMetresPerKilometre = 1000.0f;
constexpr int32_t kFastSpeed = 49;
constexpr int32_t kManeuverNone = -1;  // the maneuver record's validity word: no maneuver

std::atomic_ref<int32_t> Word(int32_t& w) { return std::atomic_ref<int32_t>(w); }

SimState* Sim(NavContext* nav) { return static_cast<SimState*>(nav->simulation); }

bool ViewFlag(const NavContext* nav) {
  const int32_t* flag = nav->view->perspective;
  return flag && NavWord_Read(*flag) != 0;
}

bool WindowShown(const NavContext* nav) {
  HWND window = nav->view->mapWindow;
  return window && IsWindowVisible(window);
}

void SleepIfHidden(const NavContext* nav) {
  if (!WindowShown(nav)) Sleep(kHiddenSleepMs);
}

bool Coarse(const SimState* sim) { return sim->option % kOptionSplit == kSimOptionCoarse; }

MapHandle CurrentMap(NavContext* nav) { return nav->engine->catalog->currentMap; }

bool WordsIdle(NavContext* nav) { return NavBusy_Read(nav) <= 0 && NavBusy_ReadEngine(nav) <= 0; }

bool Running(NavContext* nav) { return NavWord_Read(nav->settings->simulation) == kSimRunning; }

// A step marks itself with its thread, so a stop from another thread can wait
// for it and a stop from inside the step (the arrival) does not wait on itself.
void BeginStep(SimState* sim) { std::atomic_ref<DWORD>(sim->stepThread).store(GetCurrentThreadId()); }
void EndStep(SimState* sim) { std::atomic_ref<DWORD>(sim->stepThread).store(0); }

// True while a step runs on a thread other than the caller's.
bool StepElsewhere(const SimState* sim) {
  const DWORD stepping = std::atomic_ref<DWORD>(const_cast<DWORD&>(sim->stepThread)).load();
  return stepping != 0 && stepping != GetCurrentThreadId();
}

void WaitForStep(const SimState* sim) {
  for (int32_t tries = 0; tries < kStopWaitTries && StepElsewhere(sim); ++tries) Sleep(kDrawShortWaitMs);
}

// The bearing from one map point to another: radians clockwise from north.
float Bearing(MapPointF from, MapPointF to) {
  const double a = std::atan2(static_cast<double>(to.x) - from.x, static_cast<double>(to.y) - from.y);
  return static_cast<float>(a < 0 ? a + kTwoPi : a);
}

// The course turned toward a bearing by at most one step.
float TurnToward(float course, float bearing) {
  double d = static_cast<double>(bearing) - course;
  while (d > std::numbers::pi) d -= kTwoPi;
  while (d < -std::numbers::pi) d += kTwoPi;
  if (d > kSimMaxTurn) return static_cast<float>(std::fmod(course + kSimMaxTurn + kTwoPi, kTwoPi));
  if (d < -kSimMaxTurn) return static_cast<float>(std::fmod(course - kSimMaxTurn + kTwoPi, kTwoPi));
  return bearing;
}

void SetRedrawAndRender(NavContext* nav) {
  NavViewState* v = nav->view;
  NavView_AskRedraw(v);
  if (v->mainView) MapView_RequestRender(v->mainView, nullptr, nullptr, nullptr, nullptr, 1, nullptr, 1, -1);
  if (v->mapWindow) InvalidateRect(v->mapWindow, nullptr, FALSE);
}

// The car's moving object updated from the GPS record.
void UpdateCarObject(NavContext* nav) { MovingObject_Set(nav->engine, nav->gps); }

const RouteResult* CurrentLeg(const NavContext* nav) {
  const RouteResult* leg = nav->route->currentResult;
  return leg && leg->points && leg->pointCount >= 2 ? leg : nullptr;
}

// The catalogue map of the part of a route across region maps that point
// `index` of the leg lies in (a detailed part runs from its first step's
// first point to the next part's); -1 when the cross-map stage holds no
// parts of this leg or no detailed part holds the point.
int32_t MapOfPoint(const NavContext* nav, const RouteResult& leg, int32_t index) {
  const CrossMapState* s = nav->engine->crossMap;
  if (!s || s->result != &leg || s->legCount < 2 || !leg.steps) return -1;
  auto pointOf = [&](int32_t step) {
    return step < leg.stepCount ? std::clamp(leg.steps[std::max(step, 0)].firstPoint, 0, leg.pointCount)
                                : leg.pointCount;
  };
  int32_t first = 0;  // the part's first step
  for (int32_t i = 0; i < s->legCount && i < kCrossMapLegs; ++i) {
    const CrossMapLeg& part = s->legs[i];
    if (part.state != kLegDetailed) continue;  // no steps, no points of its own yet
    if (index >= pointOf(first) && index < pointOf(part.stepIndex)) return part.map;
    first = part.stepIndex;
  }
  return -1;
}

// The route's part ahead lies in another region map: it becomes the
// current map, with the route's first leg current and no re-plan pending.
void EnterMapOf(NavContext* nav, int32_t map) {
  nav->engine->catalog->currentIndex = map;
  if (auto reload = NavServices_Get()->regionReload) reload(nav);
  RouteRecord* route = nav->route;
  route->currentLeg = 0;
  route->currentResult = &route->legs[0];
  route->replanFlag = 0;
}

// After the drive: the guidance of the route from where the car stands. The
// reset cleared the distance to the next maneuver, while the maneuver
// records still told the drive's last turn, so the next-turn tile and the
// junction view would show "0 m" to a turn that may lie a kilometre on. The
// car is followed once on the route as it stands (the first position after
// a reset refills the maneuvers and their distance, and says nothing); when
// that finds no step to guide (no route, the car off it, the follower busy
// elsewhere) the next maneuver is none, and the tiles show no figure.
void GuideStandingCar(NavContext* nav) {
  nav->maneuvers[0].valid = kManeuverNone;
  const NavServices* s = NavServices_Get();
  if (!nav->route->currentResult || !s->followPosition || !NavBusy_TryEnter(nav, kNavBusyFollow)) return;
  const MapPointF car = nav->view->carPoint;
  s->followPosition(nav, car.x, car.y);
  NavBusy_Leave(nav, kNavBusyFollow);
}

}  // namespace

SimState* Sim_Create(NavContext* nav) {
  auto* sim = kit::Zeroed<SimState>();
  if (sim) sim->nav = nav;
  return sim;
}

void Sim_Free(SimState* sim) { std::free(sim); }

int32_t* Sim_Option(NavContext* nav) {
  SimState* sim = nav ? Sim(nav) : nullptr;
  return sim ? &sim->option : nullptr;
}

int32_t Sim_DemoAlertValue(const NavContext* nav) {
  const auto* sim = static_cast<const SimState*>(nav->simulation);
  if (!sim || !sim->started || NavWord_Read(nav->settings->simulation) != kSimRunning) return 0;
  const float road = nav->route->currentRoadSpeed;
  const float ahead = nav->route->nextManeuverDistance;
  if (!(road > kSimDemoMinRoadSpeed) || ahead < kSimDemoFromMetres || ahead > kSimDemoToMetres)
    return 0;
  return kit::TruncI32(road - kSimDemoBelowRoadSpeed);
}

int32_t Sim_Start(NavContext* nav) {
  SimState* sim = Sim(nav);
  RouteRecord* route = nav->route;
  sim->started = sim->speedUp = 1;
  sim->speed = 0;
  sim->pointIndex = 0;
  sim->arriving = 0;
  // The simulated car is no receiver's: the label the receiver's side left
  // on the car (its "xx" no-signal mark, or the speed of the last fix) would
  // ride along over the simulated car for the whole drive. Without the
  // simulation the GPS poll writes it again.
  std::memset(nav->gps->label, 0, kCarLabelTextBytes);
  if (auto reset = NavServices_Get()->followReset) reset(nav);
  route->currentLeg = 0;
  route->currentResult = &route->legs[0];
  const RouteResult& leg = route->legs[0];
  if (leg.points && leg.pointCount >= 1) {
    const MapPointF first = leg.points[0];
    NavViewState* v = nav->view;
    v->carPoint = first;
    nav->gps->carX = first.x;
    nav->gps->carY = first.y;
    NavView_StoreCentreUnits(v, first.x, first.y);
    float lon, lat;
    if (Map_MapToLonLat(CurrentMap(nav), first.x, first.y, &lon, &lat)) {
      nav->gps->carLon = lon;
      nav->gps->carLat = lat;
      NavView_StoreCentre(v, lon, lat);
    }
    if (leg.pointCount >= 2) nav->gps->course = Bearing(first, leg.points[1]);
  }
  MapCatalog* catalog = nav->engine->catalog;
  if (route->startMapIndex != catalog->currentIndex && route->startMapIndex >= 0) {
    catalog->currentIndex = route->startMapIndex;
    if (auto reload = NavServices_Get()->regionReload) reload(nav);
  }
  Nav_SelectLeg(nav, route->currentResult);
  SetRedrawAndRender(nav);
  Word(nav->settings->followFlag).store(1);
  Word(nav->settings->simulation).store(kSimRunning);
  return 1;
}

namespace {

// The stop of a drive; one that ends at the destination keeps the
// guidance the drive left, the arrival, which holds there.
int32_t StopDrive(NavContext* nav, bool atDestination) {
  SimState* sim = Sim(nav);
  // The word goes off first, so a step that has not yet looked at it returns
  // at once and one under way leaves its frame waits; the stop then waits for
  // that step to end before it moves the view and the car the step reads.
  const int32_t was = Word(nav->settings->simulation).exchange(kSimOff);
  WaitForStep(sim);
  sim->started = sim->speedUp = 0;
  sim->arriving = 0;
  if (was != kSimOff) {
    Sim_SetPosition(nav, nav->view->carPoint.x, nav->view->carPoint.y, 1);
    // The simulated car stands: its last speed is no one's speed (the speed
    // bar and the satellite window would show it with no fix).
    nav->gps->speed = 0;
  }
  nav->gps->status = 'V';
  Nav_SelectLeg(nav, nav->route->currentResult);
  Word(nav->settings->simulation).store(kSimOff);
  if (auto reset = NavServices_Get()->followReset) reset(nav);
  if (!atDestination) GuideStandingCar(nav);
  return 1;
}

}  // namespace

int32_t Sim_Stop(NavContext* nav) { return StopDrive(nav, false); }

bool Sim_Stepping(NavContext* nav) {
  const SimState* sim = Sim(nav);
  return sim && StepElsewhere(sim);
}

void Sim_Arrive(NavContext* nav) {
  if (SimState* sim = Sim(nav)) sim->arriving = 1;
}

int32_t Sim_Resume(NavContext* nav) {
  const NavServices* s = NavServices_Get();
  NavViewState* v = nav->view;
  MapCatalog* catalog = nav->engine->catalog;
  if (s->regionFindByPoint) {
    const int32_t index = s->regionFindByPoint(nav, v->centreLon, v->centreLat);
    if (index >= 0 && index != catalog->currentIndex) {
      catalog->currentIndex = index;
      if (s->regionReload) s->regionReload(nav);
    }
  }
  SetRedrawAndRender(nav);
  Word(nav->settings->followFlag).store(1);
  Word(nav->settings->simulation).store(kSimRunning);
  return 1;
}

int32_t Sim_SetPosition(NavContext* nav, float x, float y, int32_t moveCar) {
  float lon, lat;
  if (!Map_MapToLonLat(CurrentMap(nav), x, y, &lon, &lat)) return 0;
  NavViewState* v = nav->view;
  NavView_StoreCentreUnits(v, x, y);
  NavView_StoreCentre(v, lon, lat);
  if (moveCar) {
    GpsRecord* gps = nav->gps;
    gps->carLon = lon;
    gps->carLat = lat;
    gps->carX = x;
    gps->carY = y;
    v->carPoint = {x, y};
    gps->status = 'A';
    UpdateCarObject(nav);
  }
  NavView_AskRedraw(v);
  if (v->mapWindow) InvalidateRect(v->mapWindow, nullptr, FALSE);
  return 1;
}

void Sim_SetCar(NavContext* nav, float x, float y) {
  NavViewState* v = nav->view;
  v->carPoint = {x, y};
  nav->guidePanel->carPoint = {x, y};
  GpsRecord* gps = nav->gps;
  gps->carX = x;
  gps->carY = y;
  float lon, lat;
  if (Map_MapToLonLat(CurrentMap(nav), x, y, &lon, &lat)) {
    gps->carLon = lon;
    gps->carLat = lat;
  }
  gps->status = 'A';
  UpdateCarObject(nav);
  gps->status = 'V';
}

int32_t Sim_Advance(NavContext* nav, float x, float y, float metres, MapPointF* position,
                    float* course, bool lookAhead) {
  SimState* sim = Sim(nav);
  const RouteResult* leg = CurrentLeg(nav);
  *position = {x, y};
  if (!leg) return 1;
  const int32_t n = std::min(leg->pointCount, kLegPoints);
  if (sim->pointIndex < 0 || sim->pointIndex > n - 2) sim->pointIndex = 0;
  const MapPointF* run = leg->points + sim->pointIndex;
  const int32_t count = n - sim->pointIndex;
  const float units = Geo_MetresToMapUnits(CurrentMap(nav), metres);
  kit::PointF foot, end;
  int32_t segment = 0, lastSegment = 0;
  const float walked = kit::Geom_WalkForward(run, count, x, y, units, &foot, &segment, &end,
                                             &lastSegment);
  *position = end;
  if (end.x != x || end.y != y) *course = TurnToward(*course, Bearing({x, y}, end));
  const int32_t reached = sim->pointIndex + lastSegment;
  // A route across region maps takes the car into the next map's part.
  const int32_t map = MapOfPoint(nav, *leg, reached);
  if (map >= 0 && map != nav->engine->catalog->currentIndex) {
    EnterMapOf(nav, map);
    return kSimMapChanged;
  }
  if (!lookAhead) sim->pointIndex = std::min(reached, n - 2);
  return walked < units && reached >= n - 2 ? 1 : 0;
}

void Sim_Overspeed(NavContext* nav) {
  SimState* sim = Sim(nav);
  if (sim->overspeedCount > kSimCountReset) {
    sim->overspeedCount = 0;
    sim->started = sim->speedUp = 1;
  }
  // A speed camera that applies speaks for itself.
  if (auto camera = NavServices_Get()->cameraCheck) {
    constexpr float kDegreesPerRadian = 57.29578f;
    const MapPointF car = nav->view->carPoint;
    const int32_t course = static_cast<int32_t>(nav->gps->course * kDegreesPerRadian);
    if (camera(nav, car.x, car.y, nav->gps->speed, course) >= 0) return;
  }
  const int32_t word = NavWord_Read(nav->settings->simulation);
  if (word == kSimRunning && !sim->speedUp) return;
  const float speed = nav->gps->speed;
  const float road = nav->route->currentRoadSpeed;
  const float margin = word == kSimRunning ? kOverspeedSimMargin : kOverspeedMargin;
  if (speed > kSimOverspeedFrom && road > 0 && speed - road > margin) {
    ++sim->overspeedCount;
    const intptr_t b = (static_cast<intptr_t>(sim->overspeedCount) & 0xFFFF) |
                       (static_cast<intptr_t>(static_cast<int32_t>(road)) << 16);
    Nav_PostEvent(nav, NAVEV_ALERT, 1, b);
    return;
  }
  if (sim->overspeedCount > 0) {
    Nav_PostEvent(nav, NAVEV_ALERT, 1, 0);
    sim->speedUp = 0;
  }
  sim->overspeedCount = 0;
}

int32_t Sim_ZoomForSpeed(NavContext* nav, float* zoomOut) {
  NavViewState* v = nav->view;
  MapView* view = v->mainView;
  *zoomOut = v->visibleWidthUnits;
  const NavSettings* settings = nav->settings;
  const int32_t word = NavWord_Read(settings->simulation);
  if (!view || (!settings->autoZoom && word != kSimRunning)) return 0;
  const int32_t viewWidth = MapView_AppliedCopy(view).viewWidth;
  if (viewWidth <= 0 || !settings->speedTable) return 0;
  float width = v->visibleWidthUnits;
  if (ViewFlag(nav)) width /= 2;
  const float perPixel = Geo_MapUnitsToMetres(CurrentMap(nav), width / viewWidth);
  const float speed = std::max<float>(nav->gps->speed, 1.0f);
  const SimSpeedRow* row = nullptr;
  for (int32_t i = 1; i < settings->speedTableCount; ++i)
    if (settings->speedTable[i].speed >= speed) {
      row = &settings->speedTable[i];
      break;
    }
  if (!row) return 0;
  if (perPixel >= row->lowMetresPerPixel && perPixel <= row->highMetresPerPixel) return 0;
  const float target = (row->lowMetresPerPixel + row->highMetresPerPixel) / 2;
  float z = static_cast<float>(viewWidth) * Geo_MetresToMapUnits(CurrentMap(nav), target);
  if (ViewFlag(nav)) {
    if (word != kSimRunning) z *= kFlagZoomOut;
  }
  if (word == kSimRunning) {
    if (nav->gps->speed < kSlowSpeed) z /= 2;
    if (nav->gps->speed > kFastSpeed) z *= kFlagZoomOut;
  }
  *zoomOut = z;
  return 1;
}

int32_t Sim_Speed(NavContext* nav, float* zoomOut, float* advanceOut) {
  SimState* sim = Sim(nav);
  const int32_t v = sim->speed;
  const int32_t g = kit::TruncI32(nav->route->currentRoadSpeed);
  const ManeuverEntry& next = nav->maneuvers[0];
  const int32_t e = kit::TruncI32(next.maneuverDistance);
  const int32_t f = kit::TruncI32(next.spokenDistances[0]);
  int32_t k = nav->settings->simSpeedStep;
  MapView* view = nav->view->mainView;
  const int32_t w = kit::TruncI32(view ? MapView_AppliedCopy(view).widthUnits : 0.0f);
  const bool approaching = e < f;
  int32_t speed;
  if (v < kSimStartSpeed) {
    speed = kSimStartSpeed;
  } else if (approaching) {
    const int32_t m = 6 * g / 10;
    speed = m;
    if (m + 2 < v && f > 0) speed = m + e * (g - m) / f;
    k = std::min(k, kApproachStepLimit);
  } else {
    const int32_t ceiling = sim->speedUp ? g + kSimSpeedUpMargin : g;
    speed = v < ceiling ? v + 1 : g;
  }
  if (k < kOverspeedStepLimit) Sim_Overspeed(nav);
  nav->gps->speed = static_cast<int16_t>(std::clamp(speed, -32768, 32767));
  sim->speed = speed;

  const double s = static_cast<double>(k) * speed * 1000.0;
  float advance;
  if (Coarse(sim)) {
    advance = static_cast<float>(s / 3600.0);
  } else {
    double a = s / 36000.0;
    // The frame last committed: the render thread rewrites the requested one.
    const ViewParams applied = view ? MapView_AppliedCopy(view) : ViewParams{};
    if (!nav->settings->autoZoom && view) a = std::min(a, kAdvanceScaleLimit * applied.scale);
    const int32_t viewWidth = view ? applied.viewWidth : 0;
    if (viewWidth > 0) {
      const int32_t times = k < 8 ? 2 : k < 16 ? 3 : 4;
      a = std::min(a, static_cast<double>(times) * w / viewWidth);
    }
    advance = std::clamp(static_cast<float>(a), kSimMinAdvance, kSimMaxAdvance);
  }
  float z;
  const int32_t change = Sim_ZoomForSpeed(nav, &z);
  if (change) {
    if (k > 15) z = static_cast<float>(k) * z / 8;
    const float tenth = static_cast<float>(w / 10);
    if (z > w + tenth) {
      z = w + tenth;
      if (approaching) advance = 1;
    }
    z = std::max(z, static_cast<float>(w) - tenth);
  }
  *zoomOut = change ? z : nav->view->visibleWidthUnits;
  *advanceOut = advance;
  return change;
}

namespace {

void MoveView(NavContext* nav, SimState* sim, MapPointF at, const float* zoom) {
  if (sim->viewMoved || !CurrentMap(nav) || !WordsIdle(nav)) return;
  NavViewState* v = nav->view;
  MapView* view = v->mainView;
  if (!view) return;
  if (zoom) v->visibleWidthUnits = *zoom;
  sim->framePending = 1;
  NavView_AskRedraw(v);
  MapView_SetDrawLevel(view, 1);
  const bool rotate = ViewFlag(nav) || (v->headingUp && !nav->guidePanel->shown);
  Nav_RotateMainView(nav, rotate ? nav->gps->course : 0.0f);
  // The car becomes the view's centre.
  NavView_StoreCentreUnits(v, at.x, at.y);
  float lon, lat;
  if (Map_MapToLonLat(CurrentMap(nav), at.x, at.y, &lon, &lat)) {
    NavView_StoreCentre(v, lon, lat);
  }
  MapView_RequestRender(view, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 1, -1);
  if (ViewFlag(nav)) {
    v->carPoint = at;
    nav->guidePanel->carPoint = at;
    nav->gps->carX = at.x;
    nav->gps->carY = at.y;
  }
  sim->viewMoved = 1;
  nav->gps->iconRotation = v->rotationValue;
}

void DrawFrame(NavContext* nav, SimState* sim, MapPointF at) {
  if (!sim->framePending) return;
  MapView* view = nav->view->mainView;
  if (!view) return;
  int32_t x = 0, y = 0, cx = 0, cy = 0;
  MapView_MapToScreen(view, &x, &y, at.x, at.y);
  MapView_MapToScreen(view, &cx, &cy, nav->view->centreX, nav->view->centreY);
  const bool far = std::abs(x - cx) > kSimRedrawPixels || std::abs(y - cy) > kSimRedrawPixels;
  // A stop asked meanwhile ends the wait: it waits for this step in turn.
  if (far) {
    while ((!WordsIdle(nav) || NavWord_Read(view->render.requestPending)) && Running(nav))
      Sleep(kDrawWaitMs);
  } else if (ViewFlag(nav) || std::fabs(nav->gps->course - sim->drawnCourse) > kSimCourseRedraw) {
    while ((!WordsIdle(nav) || NavWord_Read(view->render.requestPending)) && Running(nav))
      Sleep(kDrawShortWaitMs);
  } else if (!WordsIdle(nav) || NavWord_Read(view->render.requestPending)) {
    return;
  }
  if (!Running(nav)) return;
  sim->drawnCourse = nav->gps->course;
  MapView_CommitFrame(view, nullptr);
  if (Coarse(sim)) Sleep(kCoarseCommitMs);
  sim->framePending = 0;
  sim->viewMoved = 0;
}

// With the arrival told, route following no longer runs: the route
// record's distance and time left count down with the car to the leg's end.
void CountDownToEnd(NavContext* nav, MapPointF car) {
  const RouteResult* leg = CurrentLeg(nav);
  const SimState* sim = Sim(nav);
  if (!leg) return;
  const int32_t n = std::min(leg->pointCount, kLegPoints);
  const int32_t from = std::clamp(sim->pointIndex, 0, n - 2);
  const MapPointF end = leg->points[n - 1];
  int32_t s1 = 0, s2 = 0;
  const float units =
      kit::Geom_AlongDistance(leg->points + from, n - from, car.x, car.y, &s1, end.x, end.y, &s2);
  if (units == kit::kNoDistance) return;
  const float metres = std::max(0.0f, Geo_MapUnitsToMetres(CurrentMap(nav), units));
  RouteRecord* route = nav->route;
  route->remainingLength = metres;
  route->remainingTime = sim->speed > 0 ? metres / kMetresPerKilometre / static_cast<float>(sim->speed) : 0.0f;
}

}  // namespace

int32_t Sim_DrawCar(HDC dc, NavContext* nav, int32_t, MapPointF position) {
  // The device cycled a picture counter 0..4 here with the view flag; no
  // picture reads it.
  Sim_SetCar(nav, position.x, position.y);
  MapView* view = nav->view->mainView;
  if (!dc || !view) return -1;
  int32_t dx = 0, dy = 0;
  if (!ViewFlag(nav)) {
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    MapView_MapToScreen(view, &x, &y, position.x, position.y);
    MapView_MapToScreen(view, &cx, &cy, nav->view->centreX, nav->view->centreY);
    dx = x - cx;
    dy = y - cy;
  }
  // The frame is painted over as the host's own frames are: with the hooks
  // of its last map draw and the route overlay.
  ViewRequest draw{};
  PaintHookFn paintHook = nullptr;
  void* hookUser = nullptr;
  if (ViewRequest_ReadDraw(nav->engine, &draw) && draw.view == view) {
    paintHook = reinterpret_cast<PaintHookFn>(draw.fn);
    hookUser = reinterpret_cast<void*>(draw.d);
  }
  MapView_PanBy(dc, view, dx, dy, nullptr, paintHook, hookUser, 0, NavServices_Get()->overlay);
  return 1;
}

DWORD Sim_PaceMs(NavContext* nav) {
  const SimState* sim = Sim(nav);
  if (!sim || sim->stepMetres <= 0.0f || sim->speed <= 0 || Coarse(sim)) return 0;
  const int32_t k = std::clamp(nav->settings->simSpeedStep, 1, kSimSpeedStepMax);
  const double metresPerMs = sim->speed / kKmhPerMetrePerMs * k / kSimShownSpeedStep;
  const double due = std::min<double>(sim->stepMetres / metresPerMs, kSimPaceMaxMs);
  const double spent = GetTickCount() - sim->stepBegan;
  return due > spent ? static_cast<DWORD>(due - spent) : 0;
}

void Sim_Step(NavContext* nav) {
  SimState* sim = Sim(nav);
  MapView* view = nav->view->mainView;
  if (!sim || !view) return;
  sim->stepMetres = 0.0f;  // until this step advances the car
  if (sim->option / kOptionSplit == kSimOptionVisible && !WindowShown(nav)) {
    Sleep(kHiddenSleepMs);
    return;
  }
  // Marked before the words are read: a map paint that claims its word
  // either is seen here (the step waits for the next tick) or sees the mark
  // and leaves the car to this step.
  BeginStep(sim);
  if (NavBusy_Read(nav) > 0) {
    EndStep(sim);
    return;
  }
  // A stop either finds the mark and waits, or has turned the word off
  // before this step reads the car.
  const bool running = Running(nav);
  const MapPointF car = running ? nav->view->carPoint : MapPointF{};
  const NavServices* s = NavServices_Get();
  if (running && !sim->arriving && WordsIdle(nav) && s->followPosition) s->followPosition(nav, car.x, car.y);
  if (!NavWord_Read(nav->settings->followFlag) || NavWord_Read(nav->settings->simulation) != kSimRunning) {
    if (nav->view->mapWindow) InvalidateRect(nav->view->mapWindow, nullptr, FALSE);
    EndStep(sim);
    return;
  }
  float zoom, advance;
  const bool zoomChange = Sim_Speed(nav, &zoom, &advance) != 0;
  sim->stepBegan = GetTickCount();
  if (!sim->framePending) sim->viewMoved = 0;
  // Both walks of a step turn the course.
  MapPointF ahead;
  if (Sim_Advance(nav, car.x, car.y, kLookAheadSteps * advance, &ahead, &nav->gps->course, true) ==
      kSimMapChanged) {
    // The route goes on in the next region map: the car is placed there.
    Sim_SetCar(nav, ahead.x, ahead.y);
    if (nav->view->mapWindow) InvalidateRect(nav->view->mapWindow, nullptr, FALSE);
    EndStep(sim);
    return;
  }
  MoveView(nav, sim, ahead, zoomChange ? &zoom : nullptr);
  SleepIfHidden(nav);
  MapPointF next;
  const bool arrived = Sim_Advance(nav, car.x, car.y, advance, &next, &nav->gps->course, false) == 1;
  sim->stepMetres = advance;
  SleepIfHidden(nav);
  DrawFrame(nav, sim, next);
  SleepIfHidden(nav);
  if (HWND window = nav->view->mapWindow) {
    HDC dc = GetDC(window);
    Nav_PostEvent(nav, NAVEV_SIM_DRAW_BEGIN, reinterpret_cast<intptr_t>(dc), 0);
    sim->drawn = next;
    Sim_DrawCar(WindowShown(nav) ? dc : nullptr, nav, 0, next);
    Nav_PostEvent(nav, NAVEV_SIM_DRAW_END, reinterpret_cast<intptr_t>(dc), 0);
    ReleaseDC(window, dc);
  } else {
    sim->drawn = next;
    Sim_SetCar(nav, next.x, next.y);
  }
  // At the end of the last leg, or of the leg whose arrival was told, the
  // drive is over.
  const RouteRecord* route = nav->route;
  if (arrived && sim->arriving) {
    StopDrive(nav, true);
    Nav_PostEvent(nav, NAVEV_SIM_ARRIVED, 0, 0);
    NavView_AskRedraw(nav->view);
    if (nav->view->mapWindow) InvalidateRect(nav->view->mapWindow, nullptr, FALSE);
  } else if (arrived && route->currentLeg >= route->legCount - 1) {
    Word(nav->settings->simulation).store(kSimOff);
    nav->gps->speed = 0;
    Nav_PostEvent(nav, NAVEV_SIM_ARRIVED, 0, 0);
  } else if (sim->arriving) {
    CountDownToEnd(nav, next);
  }
  if (Coarse(sim)) Sleep(kCoarseSleepMs);
  SleepIfHidden(nav);
  EndStep(sim);
}
