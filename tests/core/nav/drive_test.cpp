// The simulated drive and the route drawn on the main view: the speed
// model, slowing before a maneuver, overspeed warnings, a whole drive that
// posts its arrival, the route line's widths, the flag strip, the overview
// fit and a frame of a route with its passed part, arrows, flags and car.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/api/guide_slots.h"
#include "core/gps_tail.h"
#include "core/map/map_context.h"
#include "core/map/view_request.h"
#include "core/nav/nav_busy.h"
#include "core/nav/nav_services.h"
#include "core/nav/route_draw.h"
#include "core/nav/simulation.h"
#include "core/route/cross_map.h"
#include "core/route/cross_map_state.h"
#include "core/view/map_style.h"
#include "core/view/moving_objects.h"
#include "core/view/render_thread.h"
#include "core/view/view_frame.h"
#include "kit/bitmap_file.h"
#include "platform/win_clock.h"
#include "platform/platform.h"
#include "tests/core/nav/nav_test_support.h"
#include "tools/lib/bmp_writer.h"

namespace {

// A navigator whose current map is a plain square of map units (one metre
// a unit) with a main view of 400 x 300 bound to the navigator's variables,
// and a route of one leg through `points`.
class Drive : public ::testing::Test {
 protected:
  void SetUp() override {
    MapEngine* e = engine();
    MapContext* map = MapContext_Create(e);
    map->base.box[2] = map->base.box[3] = 1e6f;
    map->projection.metresPerUnit = 1.0;
    map->projection.centralMeridian = 117.0;
    map->projection.rotationC = 1.0;
    e->maps[0] = map;
    e->catalog->currentMap = &e->maps[0];
    e->catalog->currentIndex = 0;
    view_ = MapView_Create(e, 400, 300, kViewMargin, kViewMargin);
    view_->mapCell = &e->maps[0];
    NavViewState* v = nav()->view;
    MapView_BindParams(view_, &v->centreLon, &v->centreLat, &v->visibleHeight,
                       &v->visibleWidthDeg, &v->centreX, &v->centreY, &v->visibleHeightMetres,
                       &v->visibleWidthUnits, &v->coordMode, &v->anchor.x, &v->anchor.y,
                       &v->redrawFlag, &v->rotationSin, &v->rotationCos, &v->rotationValue,
                       &v->rotationBase);
    v->coordMode = kCoordMapUnits;
    v->anchor = {200, 150};
    v->visibleWidthUnits = 4000;
    v->centreX = v->centreY = 5000;
    v->mainView = view_;
    RECT client;
    ASSERT_TRUE(MapView_SetupFrame(&client, view_, 0, 0, 400, 300));
    view_->applied = view_->requested;
    nav()->route->currentRoadSpeed = 50;
    nav()->maneuvers[0].maneuverDistance = 1e6f;
  }
  void TearDown() override {
    nav()->view->mainView = nullptr;
    MapView_Dispose(view_);
  }

  void Route(const std::vector<MapPointF>& points) {
    RouteRecord* r = nav()->route;
    r->legCount = 1;
    r->legMapIndex[0] = 0;
    r->startMapIndex = 0;
    for (size_t i = 0; i < points.size(); ++i) r->points[0][i] = points[i];
    r->legs[0].points = r->points[0];
    r->legs[0].pointCount = static_cast<int32_t>(points.size());
    r->routePointsMap[0] = points.front();
    r->routePointsMap[1] = points.back();
  }

  NavContext* nav() { return navigator.nav(); }
  MapEngine* engine() { return navigator.engine(); }
  SimState* sim() { return static_cast<SimState*>(nav()->simulation); }
  int Count(int32_t code) {
    int n = 0;
    for (const navtest::Event& e : navigator.Events()) n += e.code == code;
    return n;
  }

  navtest::Navigator navigator;
  MapView* view_ = nullptr;
};

TEST_F(Drive, TheFirstStepsDriveTenThenElevenTwelveKilometresAnHour) {
  Route({{5000, 5000}, {5300, 5000}});
  ASSERT_EQ(Sim_Start(nav()), 1);
  std::vector<int32_t> speeds;
  for (int i = 0; i < 5; ++i) {
    float zoom, advance;
    Sim_Speed(nav(), &zoom, &advance);
    speeds.push_back(nav()->gps->speed);
    EXPECT_GE(advance, kSimMinAdvance);
    EXPECT_LE(advance, kSimMaxAdvance);
  }
  EXPECT_EQ(speeds, (std::vector<int32_t>{10, 11, 12, 13, 14}));
}

TEST_F(Drive, BeforeAManeuverTheSpeedFallsTowardSixTenthsOfTheRoadsSpeed) {
  Route({{5000, 5000}, {5300, 5000}});
  Sim_Start(nav());
  struct Case {
    float distance;
    int32_t speed;
  };
  // Road 50 km/h, far announcement at 200 m: 30 + e x 20 / 200.
  for (const Case& c : {Case{100, 40}, Case{50, 35}, Case{0, 30}}) {
    sim()->speed = 50;
    nav()->maneuvers[0].maneuverDistance = c.distance;
    nav()->maneuvers[0].spokenDistances[0] = 200;
    float zoom, advance;
    Sim_Speed(nav(), &zoom, &advance);
    EXPECT_EQ(nav()->gps->speed, c.speed) << c.distance;
  }
}

TEST_F(Drive, AtNinetyKilometresAnHourAStepAdvancesEightMetres) {
  Route({{5000, 5000}, {5300, 5000}});
  Sim_Start(nav());
  sim()->speedUp = 0;
  sim()->speed = 89;
  nav()->route->currentRoadSpeed = 90;
  float zoom, advance;
  Sim_Speed(nav(), &zoom, &advance);
  EXPECT_EQ(nav()->gps->speed, 90);
  EXPECT_FLOAT_EQ(advance, kSimMaxAdvance) << "10 m, clamped";
}

TEST_F(Drive, OverspeedIsWarnedAboveNinetyWithTheRoadsSpeedInTheHighHalf) {
  Route({{5000, 5000}, {5300, 5000}});
  Sim_Start(nav());
  nav()->route->currentRoadSpeed = 80;
  nav()->gps->speed = 90;
  Sim_Overspeed(nav());
  EXPECT_EQ(Count(NAVEV_ALERT), 0) << "not above 90";
  nav()->gps->speed = 91;
  Sim_Overspeed(nav());
  ASSERT_EQ(Count(NAVEV_ALERT), 1);
  const navtest::Event last = navigator.Events().back();
  EXPECT_EQ(last.a, 1);
  EXPECT_EQ(last.b >> 16, 80);
  EXPECT_EQ(last.b & 0xFFFF, 1);
}

// A camera check that finds a camera at x = 5100 and beyond (its alert is
// its own), and records the positions asked about.
struct CameraCalls {
  static std::vector<std::pair<float, int32_t>>& Asked() {
    static std::vector<std::pair<float, int32_t>> asked;
    return asked;
  }
  static int32_t Check(NavContext*, float x, float, float speedKmh, int32_t course) {
    Asked().push_back({speedKmh, course});
    return x >= 5100 ? 0 : -1;
  }
};

TEST_F(Drive, NoOverspeedIsWarnedWhileASpeedCameraApplies) {
  Route({{5000, 5000}, {5300, 5000}});
  Sim_Start(nav());
  NavServices services = *NavServices_Get();
  const NavServices saved = services;
  services.cameraCheck = CameraCalls::Check;
  NavServices_Install(&services);
  CameraCalls::Asked().clear();
  nav()->route->currentRoadSpeed = 80;
  nav()->gps->speed = 120;
  nav()->gps->course = 1.5707964f;  // east
  nav()->view->carPoint = {5150, 5000};
  Sim_Overspeed(nav());
  EXPECT_EQ(Count(NAVEV_ALERT), 0) << "the camera applies";
  nav()->view->carPoint = {5050, 5000};
  Sim_Overspeed(nav());
  EXPECT_EQ(Count(NAVEV_ALERT), 1) << "no camera: overspeed";
  ASSERT_EQ(CameraCalls::Asked().size(), 2u);
  EXPECT_EQ(CameraCalls::Asked()[0].first, 120.0f);
  EXPECT_EQ(CameraCalls::Asked()[0].second, 90) << "the course in whole degrees";
  NavServices_Install(&saved);
}

// The drive whose arrival was told ends there under the arrival it guided
// to: its stop at the destination keeps that maneuver (a stop on the way
// guides afresh from where the car stands).
TEST_F(Drive, ADriveEndingAtItsToldArrivalKeepsTheArrivalItGuidedTo) {
  Route({{5000, 5000}, {5060, 5000}});
  ASSERT_EQ(Sim_Start(nav()), 1);
  ManeuverEntry& next = nav()->maneuvers[0];
  next.valid = 1;
  next.routeStep = 1;
  Sim_Arrive(nav());
  int steps = 0;
  while (nav()->settings->simulation == 1 && steps < 400) {
    Sim_Step(nav());
    ++steps;
  }
  ASSERT_LT(steps, 400) << "the drive ends";
  EXPECT_EQ(Count(NAVEV_SIM_ARRIVED), 1);
  EXPECT_EQ(next.valid, 1) << "the arrival is still the maneuver shown";
  EXPECT_EQ(next.routeStep, 1);
}

TEST_F(Drive, ADriveTurnsGraduallyAndPostsItsArrivalAtTheDestination) {
  Route({{5000, 5000}, {5060, 5000}, {5060, 5050}});
  ASSERT_EQ(Sim_Start(nav()), 1);
  std::vector<int32_t> speeds;
  std::vector<float> courses;
  int steps = 0;
  while (nav()->settings->simulation == 1 && steps < 400) {
    Sim_Step(nav());
    speeds.push_back(nav()->gps->speed);
    courses.push_back(nav()->gps->course);
    ++steps;
  }
  ASSERT_LT(steps, 400) << "the drive ends";
  EXPECT_EQ(Count(NAVEV_SIM_ARRIVED), 1);
  EXPECT_NEAR(nav()->view->carPoint.x, 5060, 1.0);
  EXPECT_NEAR(nav()->view->carPoint.y, 5050, 1.0);
  ASSERT_GE(speeds.size(), 3u);
  EXPECT_EQ(speeds[0], 10);
  EXPECT_EQ(speeds[1], 11);
  EXPECT_EQ(speeds[2], 12);
  for (size_t i = 1; i < courses.size(); ++i) {
    double d = std::fabs(courses[i] - courses[i - 1]);
    d = std::min(d, 2 * 3.14159265 - d);
    EXPECT_LE(d, 2 * kSimMaxTurn + 1e-4) << "step " << i;
  }
  EXPECT_NEAR(courses.back(), 0.0, 0.01) << "heading north at the end";
  const MovingObject* car = MovingObject_Find(engine()->movingObjects, nav()->gps->objectId);
  ASSERT_NE(car, nullptr) << "the car is a moving object";
  EXPECT_NEAR(car->record.carX, 5060, 1.0);
}

// The simulated car carries no label the receiver's side left on the car:
// neither the no-signal mark nor the speed of the last fix rides along over
// it; the label's tail (the receiver's figures) stays as it was.
TEST_F(Drive, ASimulatedDriveStartsWithoutTheReceiversLabelOverTheCar) {
  struct Case {
    const char* what;
    const char* label;
  } cases[] = {{"the no-signal mark", "xx"}, {"the speed of the last fix", " 45"}};
  for (const Case& c : cases) {
    Route({{5000, 5000}, {5300, 5000}});
    GpsRecord* gps = nav()->gps;
    std::memset(gps->label, 0, sizeof gps->label);
    std::strcpy(gps->label, c.label);
    gps->label[kGpsTailFixMode] = 3;
    ASSERT_EQ(Sim_Start(nav()), 1) << c.what;
    EXPECT_STREQ(gps->label, "") << c.what;
    EXPECT_EQ(gps->label[kGpsTailFixMode], 3) << c.what << ": the tail stays";
    Sim_Step(nav());
    const MovingObject* car = MovingObject_Find(engine()->movingObjects, gps->objectId);
    ASSERT_NE(car, nullptr) << c.what;
    EXPECT_STREQ(car->record.label, "") << c.what << ": the car is drawn without it";
    Sim_Stop(nav());
  }
}

// However the drive ends, at the destination or stopped on the way, the car
// stands: no speed is left for the speed bar or the satellite window.
TEST_F(Drive, ADriveThatArrivesOrIsStoppedLeavesTheCarStandingStill) {
  const struct {
    const char* name;
    int stepsBeforeStop;  // -1: drive on to the destination
  } cases[] = {{"arrived", -1}, {"stopped on the way", 20}};
  for (const auto& c : cases) {
    Route({{5000, 5000}, {5060, 5000}, {5060, 5050}});
    ASSERT_EQ(Sim_Start(nav()), 1) << c.name;
    int steps = 0;
    int32_t fastest = 0;
    while (nav()->settings->simulation == 1 && steps < 400 && steps != c.stepsBeforeStop) {
      Sim_Step(nav());
      fastest = std::max<int32_t>(fastest, nav()->gps->speed);
      ++steps;
    }
    ASSERT_LT(steps, 400) << c.name;
    ASSERT_GT(fastest, 0) << c.name << ": the car was driving";
    if (c.stepsBeforeStop >= 0) Sim_Stop(nav());
    EXPECT_EQ(nav()->settings->simulation, 0) << c.name;
    EXPECT_EQ(nav()->gps->speed, 0) << c.name;
  }
}

// A step of the drive held inside its following call, as a worker's step is
// while the window thread acts.
struct HeldStep {
  static std::atomic<bool>& Entered() {
    static std::atomic<bool> entered{false};
    return entered;
  }
  static std::atomic<bool>& Released() {
    static std::atomic<bool> released{false};
    return released;
  }
  static void Follow(NavContext*, float, float) {
    Entered() = true;
    while (!Released()) std::this_thread::yield();
  }
};

// The stop and the paint come from the window thread while the worker's step
// reads the view and the car: the paint leaves the car to the step, and the
// stop turns the drive off at once but touches the view and the car only
// once the step has ended.
TEST_F(Drive, AStopOrAPaintFromAnotherThreadLeavesTheStepUnderWayAlone) {
  Route({{5000, 5000}, {5060, 5000}, {5060, 5050}});
  ASSERT_EQ(Sim_Start(nav()), 1);
  const NavServices saved = *NavServices_Get();
  NavServices services = saved;
  services.followPosition = HeldStep::Follow;
  NavServices_Install(&services);
  HeldStep::Entered() = false;
  HeldStep::Released() = false;
  // The start's frame first: a step follows only while the words are idle.
  while (NavBusy_Read(nav()) > 0 || NavBusy_ReadEngine(nav()) > 0 ||
         NavWord_Read(view_->render.requestPending))
    Sleep(1);
  std::thread worker([&] { Sim_Step(nav()); });
  while (!HeldStep::Entered()) std::this_thread::yield();
  Platform_UseVirtualClock(FALSE);
  EXPECT_TRUE(Sim_Stepping(nav()));

  nav()->gps->carX = -1;
  Nav_MapDraw(view_, nullptr, nullptr, nullptr);
  EXPECT_EQ(nav()->gps->carX, -1) << "the paint left the car to the step";

  nav()->gps->status = 'A';
  // The render thread settles on the clock; the stop's wait is one more.
  ASSERT_TRUE(Platform_AwaitClockWaiters(1, 60000));
  const int waiters = Platform_ClockWaiters();
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    Sim_Stop(nav());
    stopped = true;
  });
  while (NavWord_Read(nav()->settings->simulation) != kSimOff && !stopped) std::this_thread::yield();
  ASSERT_TRUE(Platform_AwaitClockWaiters(waiters + 1, 60000)) << "the stop waits for the step";
  EXPECT_FALSE(stopped.load());
  EXPECT_EQ(NavWord_Read(nav()->settings->simulation), kSimOff) << "the drive is off at once";
  EXPECT_EQ(nav()->gps->status, 'A') << "the car is not touched under the step";
  HeldStep::Released() = true;
  while (!stopped) {
    Platform_AdvanceClock(1);
    std::this_thread::yield();
  }
  worker.join();
  stopper.join();
  Platform_UseRealClock();
  NavServices_Install(&saved);
  EXPECT_FALSE(Sim_Stepping(nav()));
  EXPECT_EQ(nav()->gps->status, 'V') << "then the stop ended the simulated fix";
}

// The worker waits after each step until the car has driven the step's
// advance at the speed shown: on the real clock the car then moves at the
// panel's speed (and the speed step quickens it over its default of 4).
TEST_F(Drive, EachStepIsPacedSoTheCarMovesAtTheSpeedShown) {
  Route({{5000, 5000}, {5300, 5000}});
  Platform_UseVirtualClock(TRUE);  // a sleep in the step moves the clock by its length
  ASSERT_EQ(Sim_Start(nav()), 1);
  EXPECT_EQ(Sim_PaceMs(nav()), 0u) << "no step yet";
  struct Case {
    int32_t speedStep;
    double quicker;
  };
  for (const Case& c : {Case{4, 1.0}, Case{4, 1.0}, Case{8, 2.0}, Case{1, 0.25}}) {
    nav()->settings->simSpeedStep = c.speedStep;
    Sim_Step(nav());
    const double metres = sim()->stepMetres;
    ASSERT_GT(metres, 0.0);
    const double kmh = nav()->gps->speed;
    const double due = std::min(metres / (kmh * c.quicker / 3600.0), static_cast<double>(kSimPaceMaxMs));
    SCOPED_TRACE(testing::Message() << kmh << " km/h, " << metres << " m, step " << c.speedStep);
    // Less the time the step took (the clock may move meanwhile).
    const double before = GetTickCount() - sim()->stepBegan;
    const double pace = Sim_PaceMs(nav());
    const double after = GetTickCount() - sim()->stepBegan;
    EXPECT_LE(pace, due - before + 1.0);
    EXPECT_GE(pace, due - after - 1.0);
  }
  // A step that did not move the car asks no wait.
  nav()->settings->followFlag = 0;
  Sim_Step(nav());
  EXPECT_EQ(Sim_PaceMs(nav()), 0u);
  Platform_UseRealClock();
}

// A route across two region maps, its parts as the cross-map stage holds
// them: the simulated car drives into the second part and that map becomes
// current (the region map reloaded once, the route's first leg current, no
// re-plan pending), and the drive goes on to the destination there.
int g_reloads = 0;

TEST_F(Drive, ARouteAcrossRegionMapsTakesTheSimulatedCarIntoTheNextMap) {
  MapEngine* e = engine();
  MapContext* second = MapContext_Create(e);
  second->base = e->maps[0]->base;
  second->projection = e->maps[0]->projection;
  e->maps[1] = second;
  Route({{5000, 5000}, {5100, 5000}, {5200, 5000}, {5300, 5000}, {5400, 5000}});
  RouteRecord* r = nav()->route;
  RouteResult& leg = r->legs[0];
  leg.steps = r->steps[0];
  leg.steps[0] = RouteStep{};
  leg.steps[1] = RouteStep{};
  leg.steps[2] = RouteStep{};
  leg.steps[1].firstPoint = 2;  // the second map's part begins at the border
  leg.steps[2].firstPoint = 4;  // the arrival
  leg.stepCount = 3;
  const bool ownState = !e->crossMap;
  if (ownState) CrossMap_Create(e);
  CrossMapState* s = e->crossMap;
  ASSERT_NE(s, nullptr);
  s->result = &leg;
  s->legCount = 2;
  s->legs[0] = {0, -1, 3, 1, 0, 200, kLegDetailed};
  s->legs[1] = {1, 4, -1, 3, 0, 200, kLegDetailed};
  const NavServices saved = *NavServices_Get();
  NavServices services = saved;
  g_reloads = 0;
  services.regionReload = [](NavContext* n) {
    MapCatalog* c = n->engine->catalog;
    c->currentMap = &n->engine->maps[c->currentIndex];
    ++g_reloads;
  };
  NavServices_Install(&services);
  r->replanFlag = 1;
  ASSERT_EQ(Sim_Start(nav()), 1);
  r->replanFlag = 1;
  float enteredAt = -1;
  int steps = 0;
  while (nav()->settings->simulation == 1 && steps < 400) {
    Sim_Step(nav());
    if (enteredAt < 0 && e->catalog->currentIndex == 1) {
      enteredAt = nav()->view->carPoint.x;
      EXPECT_EQ(r->replanFlag, 0) << "no re-plan pending in the new map";
      EXPECT_EQ(r->currentResult, &r->legs[0]);
    }
    ++steps;
  }
  NavServices_Install(&saved);
  s->legCount = 0;
  if (ownState) CrossMap_Destroy(e);
  ASSERT_LT(steps, 400) << "the drive ends";
  EXPECT_EQ(g_reloads, 1) << "the second map opened once";
  EXPECT_EQ(e->catalog->currentIndex, 1);
  EXPECT_EQ(e->catalog->currentMap, &e->maps[1]);
  EXPECT_GE(enteredAt, 5150) << "placed near the border";
  EXPECT_LE(enteredAt, 5240);
  EXPECT_EQ(Count(NAVEV_SIM_ARRIVED), 1);
  EXPECT_NEAR(nav()->view->carPoint.x, 5400, 1.0);
}

// The simulated drive's demonstration alert: in a region without cameras a
// camera alert of the road's speed less 6 km/h is shown while the next
// maneuver lies 2,000 to 2,400 m ahead on a road faster than 60 km/h.
TEST_F(Drive, TheDemonstrationAlertShowsACameraWhereTheRegionHasNone) {
  Route({{5000, 5000}, {9000, 5000}});
  RouteRecord* r = nav()->route;
  EXPECT_EQ(Sim_DemoAlertValue(nav()), 0) << "no simulated drive";
  ASSERT_EQ(Sim_Start(nav()), 1);
  struct Case {
    float roadSpeed, ahead;
    int32_t value;
  } cases[] = {{80, 2200, 74}, {80, 2000, 74}, {80, 2400, 74}, {80, 1999, 0},
               {80, 2401, 0},  {60, 2200, 0},  {60.5f, 2200, 54}};
  for (const Case& c : cases) {
    r->currentRoadSpeed = c.roadSpeed;
    r->nextManeuverDistance = c.ahead;
    EXPECT_EQ(Sim_DemoAlertValue(nav()), c.value) << c.roadSpeed << " km/h, " << c.ahead << " m";
  }
  // Through the camera check: raised, then cleared once the maneuver is
  // nearer.
  const auto check = Guide_CameraCheck;
  navigator.ClearEvents();
  r->currentRoadSpeed = 80;
  r->nextManeuverDistance = 2200;
  EXPECT_EQ(check(nav(), 5000, 5000, 50, 90), -1) << "no camera found";
  r->nextManeuverDistance = 1500;
  check(nav(), 5000, 5000, 50, 90);
  std::vector<navtest::Event> alerts;
  for (const navtest::Event& e : navigator.Events())
    if (e.code == NAVEV_ALERT) alerts.push_back(e);
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].a, 101);
  EXPECT_EQ(alerts[0].b, 74 * 65536 + 1);
  EXPECT_EQ(alerts[1].a, 101);
  EXPECT_EQ(alerts[1].b, 0);
  Sim_Stop(nav());
  r->nextManeuverDistance = 2200;
  EXPECT_EQ(Sim_DemoAlertValue(nav()), 0) << "the drive stopped";
}

TEST(RouteDrawSizes, TheLineIsEightMapUnitsUntilItsScaledWidthExceedsEight) {
  struct Case {
    double factor;
    bool perspective;
    int32_t width;
  };
  for (const Case& c : {Case{1.0, false, 8}, Case{1.5, false, 13}, Case{2.0, false, 17},
                        Case{3.0, true, 10}, Case{2.0, true, 8}})
    EXPECT_EQ(RouteDraw_LineWidth(c.factor, c.perspective), c.width) << c.factor;
}

TEST(RouteDrawSizes, FlagIconsComeFromTheStripAndANarrowStripNeverGivesANegativeOffset) {
  struct Case {
    int32_t width, height, icon;
    bool destination;
    int32_t source;
  };
  for (const Case& c : {Case{80, 20, 0, false, 0}, Case{80, 20, 1, false, 20},
                        Case{80, 20, 2, false, 40}, Case{80, 20, 5, false, 40},
                        Case{80, 20, 3, true, 60}, Case{30, 20, 1, false, 0},
                        Case{30, 20, 2, true, 10}, Case{10, 20, 0, false, -1}})
    EXPECT_EQ(RouteDraw_FlagSource(c.width, c.height, c.icon, c.destination), c.source)
        << c.width << "x" << c.height << " icon " << c.icon;
}

TEST_F(Drive, TheOverviewOfARouteWithoutExtentStaysFiniteAndANarrowRectangleGetsNothing) {
  Route({{5000, 5000}, {5000, 5000}});
  POINT out[16];
  RouteOverviewRequest q{{10, 10, 110, 60}, 16, out, 0, -1, 0, 0, 0};
  RouteDraw_Overview(nav(), &q);
  EXPECT_EQ(q.count, 2);
  EXPECT_TRUE(std::isfinite(q.scale));
  EXPECT_TRUE(std::isfinite(q.mapX));
  q.rect = {10, 10, 12, 60};
  RouteDraw_Overview(nav(), &q);
  EXPECT_EQ(q.count, 0);
}

TEST_F(Drive, TheOverviewFitsTheRouteIntoTheRectangleAndCountsTheCar) {
  Route({{5000, 5000}, {5100, 5000}, {5200, 5000}, {5200, 5100}});
  nav()->view->carPoint = {5150, 5000};
  POINT out[16];
  RouteOverviewRequest q{{0, 0, 200, 100}, 16, out, 0, -1, 0, 0, 0};
  RouteDraw_Overview(nav(), &q);
  ASSERT_EQ(q.count, 6) << "the passed part up to the car, then the part ahead";
  EXPECT_EQ(q.carIndex, 3);
  EXPECT_EQ(out[0].x, 0);
  EXPECT_EQ(out[0].y, 99) << "y grows downward in the picture";
  EXPECT_EQ(out[2].x, 150);
  EXPECT_EQ(out[5].x, 200);
  EXPECT_EQ(out[5].y, -1);
  EXPECT_FLOAT_EQ(q.scale, 1.0f);
}

TEST_F(Drive, AFrameShowsThePassedPartTheLineAheadWithArrowsTheFlagsAndTheCar) {
  // One map unit a pixel.
  nav()->view->visibleWidthUnits = 480;
  RECT client;
  ASSERT_TRUE(MapView_SetupFrame(&client, view_, 0, 0, 400, 300));
  view_->applied = view_->requested;
  MapView_RaiseDrawLevel(view_, 1);
  Route({{4900, 5000}, {5000, 5000}, {5100, 5000}, {5100, 5080}});
  nav()->view->carPoint = {5050, 5000};
  LayerStyleList* styles = MapView_GetStyleList(view_);
  styles->routeLine.fill = RGB(0, 0, 255);
  styles->routeLine.fillPassed = RGB(128, 128, 128);
  styles->routeLine.arrowStyle = 1;
  styles->routeLine.arrowFill = RGB(255, 255, 0);
  styles->routeLine.arrowOutline = RGB(0, 0, 0);
  // A strip of three 20-pixel flags: green start, unused, red destination.
  tools::BmpPicture p;
  p.width = 60;
  p.height = 20;
  p.palette = {0x808000, 0x00FF00, 0xFF00FF, 0x0000FF};
  p.indexes.assign(60 * 20, 0);
  for (int y = 4; y < 16; ++y)
    for (int x = 4; x < 16; ++x) {
      p.indexes[y * 60 + x] = 1;
      p.indexes[y * 60 + x + 20] = 2;
      p.indexes[y * 60 + x + 40] = 3;
    }
  const std::string bmp = tools::Bmp_Write8(p);
  RouteRecord* r = nav()->route;
  ASSERT_TRUE(kit::Bitmap_FromBmp(reinterpret_cast<const uint8_t*>(bmp.data()),
                                  static_cast<int32_t>(bmp.size()), nullptr, &r->flagDib,
                                  &r->flagBitmap, nullptr, nullptr));
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  RECT all{0, 0, 480, 380};
  FillRect(view_->backDC, &all, white);
  DeleteObject(white);
  ASSERT_EQ(RouteDraw_Route(nav(), view_->backDC, 1.0), 1);
  auto at = [&](float mx, float my, int dx = 0, int dy = 0) {
    int32_t x, y;
    MapView_DrawTransform(view_, &x, &y, mx, my);
    return GetPixel(view_->backDC, x + dx, y + dy);
  };
  // Colours as RGB565 keeps them.
  const COLORREF grey = RGB(128, 128, 128), blue = RGB(0, 0, 248), yellow = RGB(248, 252, 0);
  const COLORREF green = RGB(0, 252, 0), red = RGB(248, 0, 0), paper = RGB(248, 252, 248);
  EXPECT_EQ(at(4950, 5000), grey) << "the passed part";
  EXPECT_EQ(at(4960, 5000, 0, 5), paper) << "the passed part is 4 pixels wide";
  EXPECT_EQ(at(4900, 5000), green) << "the start flag";
  EXPECT_EQ(at(5100, 5080), red) << "the destination flag";
  EXPECT_EQ(at(4900, 5000, -9, -9), paper) << "the flag's key colour is clear";
  int ahead = 0, arrow = 0, grey_ahead = 0;
  for (float x = 5055; x < 5100; x += 1) {
    ahead += at(x, 5000, 0, 3) == blue;
    grey_ahead += at(x, 5000) == grey;
  }
  for (float y = 5000; y < 5070; y += 1) {
    arrow += at(5100, y) == yellow;
    ahead += at(5100, y, 3, 0) == blue;
  }
  EXPECT_GT(ahead, 60) << "the line ahead, 8 pixels wide";
  EXPECT_EQ(grey_ahead, 0) << "nothing ahead of the car is drawn as passed";
  EXPECT_GT(arrow, 0) << "arrows along the part ahead";
  Platform_SavePng(view_->backDC, (std::string(ROAVEL_TEST_OUTPUT_DIR) + "/route-frame.png").c_str());
  kit::Bitmap_Free(&r->flagDib, &r->flagBitmap);
}

TEST_F(Drive, AtAnOverviewScaleTheRouteIsAboutEightPixelsWideNotAnArea) {
  struct Case {
    float unitsPerPixel;
    int minWidth, maxWidth;  // pixels of the line across
  };
  for (const Case& c : {Case{1.0f, 7, 12}, Case{20.0f, 7, 12}, Case{100.0f, 7, 12}, Case{0.5f, 11, 20}}) {
    SCOPED_TRACE(c.unitsPerPixel);
    nav()->view->visibleWidthUnits = 480 * c.unitsPerPixel;
    RECT client;
    ASSERT_TRUE(MapView_SetupFrame(&client, view_, 0, 0, 400, 300));
    view_->applied = view_->requested;
    MapView_RaiseDrawLevel(view_, 1);
    const float u = c.unitsPerPixel;
    Route({{5000 - 100 * u, 5000}, {5000 + 100 * u, 5000}});
    nav()->view->carPoint = {0, 0};  // not on the route: all of it lies ahead
    LayerStyleList* styles = MapView_GetStyleList(view_);
    styles->routeLine.fill = RGB(0, 0, 255);
    styles->routeLine.arrowStyle = 0;
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT all{0, 0, 480, 380};
    FillRect(view_->backDC, &all, white);
    DeleteObject(white);
    ASSERT_EQ(RouteDraw_Route(nav(), nullptr, view_->requested.scale), 1);
    int32_t x, y;
    MapView_DrawTransform(view_, &x, &y, 5000, 5000);
    int across = 0;
    for (int dy = -60; dy <= 60; ++dy) across += GetPixel(view_->backDC, x, y + dy) == RGB(0, 0, 248);
    EXPECT_GE(across, c.minWidth);
    EXPECT_LE(across, c.maxWidth);
  }
}

// The host's paint over a simulated frame: the hooks of its last map draw
// are remembered, and every frame the drive presents on its own is painted
// over with them (the host's panel stays on the moving map), not with a
// draw remembered for another view, and not before the host drew at all.
struct PaintCount {
  int calls = 0;
  HDC dc = nullptr;
};

intptr_t CountPaint(void* user, HDC dc, double) {
  auto* count = static_cast<PaintCount*>(user);
  ++count->calls;
  count->dc = dc;
  return 1;
}

TEST_F(Drive, ASimulatedFrameIsPaintedOverWithTheHooksOfTheHostsLastMapDraw) {
  Route({{5000, 5000}, {5000, 5400}});
  nav()->view->carPoint = {5000, 5100};
  nav()->settings->simulation = kSimRunning;
  PaintCount count;
  EXPECT_EQ(Sim_DrawCar(view_->screenDC, nav(), 0, {5000, 5100}), 1);
  EXPECT_EQ(count.calls, 0) << "no draw remembered yet";

  struct Case {
    const char* name;
    MapView* drawnView;
    int paints;
  };
  MapView* other = MapView_Create(engine(), 40, 30, kViewMargin, kViewMargin);
  ASSERT_NE(other, nullptr);
  for (const Case& c : {Case{"a draw of another view is not this view's paint", other, 0},
                        Case{"the main view's own draw paints every frame", view_, 1}}) {
    SCOPED_TRACE(c.name);
    count = {};
    // The host's paint while the drive runs: the drive draws the frame,
    // and the host's hooks are remembered.
    ViewRequest draw{};
    draw.view = c.drawnView;
    draw.fn = reinterpret_cast<intptr_t>(&CountPaint);
    draw.d = reinterpret_cast<intptr_t>(&count);
    ViewRequest_RememberDraw(engine(), draw);
    for (int step = 0; step < 3; ++step)
      EXPECT_EQ(Sim_DrawCar(view_->screenDC, nav(), 0, {5000, 5100.0f + 10.0f * step}), 1);
    EXPECT_EQ(count.calls, 3 * c.paints);
    if (c.paints) { EXPECT_EQ(count.dc, view_->screenDC) << "painted on the screen surface"; }
  }
  // The host's slot-22 draw during the drive remembers its hooks itself.
  count = {};
  EXPECT_EQ(Nav_MapDraw(view_, nullptr, &CountPaint, &count), 0) << "the drive drew the frame";
  EXPECT_EQ(count.calls, 1);
  EXPECT_EQ(Sim_DrawCar(view_->screenDC, nav(), 0, {5000, 5150}), 1);
  EXPECT_EQ(count.calls, 2);
  ViewRequest_RememberDraw(engine(), ViewRequest{});
  MapView_Dispose(other);
  nav()->settings->simulation = kSimOff;
}

// What the host sees of a drive's step: the events and the paint of the
// car's picture in the order they come, with the car's position at each.
struct StepSeen {
  struct Seen {
    int32_t code;  // a NavEvent, or 0 for the paint
    intptr_t a, b;
    float carY;
  };
  std::vector<Seen> seen;
  NavContext* nav = nullptr;
  float CarY() const {
    const MovingObject* car = MovingObject_Find(nav->engine->movingObjects, nav->gps->objectId);
    return car ? car->record.carY : -1.0f;
  }
  static intptr_t OnEvent(CallbackPair* pair, int32_t code, intptr_t a, intptr_t b) {
    auto* self = static_cast<StepSeen*>(pair->context);
    if (code == NAVEV_SIM_DRAW_BEGIN || code == NAVEV_SIM_DRAW_END) self->seen.push_back({code, a, b, self->CarY()});
    return 0;
  }
  static intptr_t OnPaint(void* user, HDC, double) {
    auto* self = static_cast<StepSeen*>(user);
    self->seen.push_back({0, 0, 0, self->CarY()});
    return 1;
  }
};

// A drawn step of the drive: event 25 with the map window's device context
// and 0, the car's picture shifted into that context (the host's paint
// hook runs on it), then event 26 with the same context and 0. At 25 the
// car still stands where it was; at 26 it has moved.
TEST_F(Drive, TheEventsAroundTheSimulatedCarsPictureComeBeforeAndAfterItWithTheWindowsContext) {
  test::Window window(RECT{0, 0, 400, 300}, WS_POPUP | WS_VISIBLE);
  nav()->view->mapWindow = window.get();
  Route({{5000, 5000}, {5000, 5400}});
  StepSeen step;
  step.nav = nav();
  RouteRecord* route = nav()->route;
  const NavEventFn saved = route->eventFn;
  const CallbackPair savedPair = route->eventPair;
  route->eventFn = StepSeen::OnEvent;
  route->eventPair = {5003, &step};
  ViewRequest draw{};
  draw.view = view_;
  draw.fn = reinterpret_cast<intptr_t>(&StepSeen::OnPaint);
  draw.d = reinterpret_cast<intptr_t>(&step);
  ViewRequest_RememberDraw(engine(), draw);
  ASSERT_EQ(Sim_Start(nav()), 1);
  const float before = step.CarY();
  Sim_Step(nav());
  route->eventFn = saved;
  route->eventPair = savedPair;
  ViewRequest_RememberDraw(engine(), ViewRequest{});
  Sim_Stop(nav());
  nav()->view->mapWindow = nullptr;
  ASSERT_EQ(step.seen.size(), 3u);
  EXPECT_EQ(step.seen[0].code, NAVEV_SIM_DRAW_BEGIN);
  EXPECT_EQ(step.seen[1].code, 0) << "the car's picture between the two";
  EXPECT_EQ(step.seen[2].code, NAVEV_SIM_DRAW_END);
  EXPECT_NE(step.seen[0].a, 0) << "the map window's device context";
  EXPECT_EQ(step.seen[2].a, step.seen[0].a) << "the same context";
  EXPECT_EQ(step.seen[0].b, 0);
  EXPECT_EQ(step.seen[2].b, 0);
  EXPECT_EQ(step.seen[0].carY, before) << "before the picture the car stands where it was";
  EXPECT_GT(step.seen[2].carY, before) << "after it the car has moved on";
}

}  // namespace
