// A simulated drive through the whole navigator as the core's composition
// root wires it: the demo city's route planned by the engine, the car
// driven by the simulation, each of its positions followed on the route
// (the step moves on) and guided (the maneuvers filled, the prompts said at
// their far, middle and near distances, then the destination).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/guide/voice_player.h"
#include "core/map/map_geo.h"
#include "core/nav/follow.h"
#include "core/nav/simulation.h"
#include "tests/support/test_support.h"
#include "tools/drive/drive_session.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/demo_city.h"
#include "tools/render/map_session.h"

namespace {

// What the shell hears, with the follower's and the voice's state then.
struct Heard {
  int32_t code;
  intptr_t a;
  int32_t nextStep;  // the follower's next maneuver step
  int32_t stage;     // the voice's announcement stage
  float toManeuver;  // metres, the route record's
};

struct Listener {
  NavContext* nav;
  std::vector<Heard> heard;
  static intptr_t On(CallbackPair* pair, int32_t code, intptr_t a, intptr_t) {
    auto* l = static_cast<Listener*>(pair->context);
    if (code == NAVEV_GUIDE_REFRESH) return 0;
    const FollowState* f = Follow_Of(l->nav);
    const auto* voice = static_cast<const guide::VoicePlayer*>(l->nav->voice);
    l->heard.push_back({code, a, f ? f->nextManeuverStep : -1, voice ? voice->announceStage : -9,
                        l->nav->route->nextManeuverDistance});
    return 0;
  }
};

TEST(SimulatedGuidance, ADriveAlongAPlannedDemoCityRouteMovesTheStepAndSaysThePromptsInOrder) {
  test::DeviceRoot root;
  const std::string city = root.Host("city");
  std::filesystem::create_directories(city);
  mapmake::DemoCityReport report;
  tools::SaveMapPackage(mapmake::DemoCityPackage({}, &report), city + "/ROAVEL_MAP_A_2.PKG");
  drive::Options o;
  o.session.dataFolder = city;
  o.session.fonts = false;
  o.savePictures = false;
  o.speedStep = 8;
  render::MapSession session(o.session);
  render::ViewSettings view;
  view.centre = render::CentreKind::kMapUnits;
  view.x = 12700;
  view.y = 5900;
  view.widthMetres = 600;
  session.SetView(view);
  drive::Driver driver(o, session, root.Host("frames"));
  driver.Bind();
  NavContext* nav = driver.Nav();
  Listener listener{nav, {}};
  nav->route->eventFn = Listener::On;
  nav->route->eventPair = {5003, &listener};
  // The demo command's drive: across the east map's streets with turns.
  driver.Plan(12700, 5900, 13300, 6300);
  const RouteResult& leg = nav->route->legs[0];
  ASSERT_GE(leg.stepCount, 3) << "a route with a turn";

  driver.Start();
  std::vector<int32_t> steps;
  int32_t ownSpeed = 0;  // steps whose road speed was not route following's
  int32_t unfollowed = 0;  // steps drawn once the car followed the route, not following it
  int32_t arriving = 0;    // steps after the arrival was told
  float longestMove = 0;   // metres between two steps' car points
  float leftBefore = 1e30f;
  const auto* sim = static_cast<const SimState*>(nav->simulation);
  MapPointF car = nav->view->carPoint;
  for (int i = 0; i < 20000; ++i) {
    const bool going = driver.Step();
    // Every step's move, the arriving step's too.
    const MapPointF now = nav->view->carPoint;
    longestMove = std::max(longestMove, Geo_MapUnitsToMetres(nav->engine->catalog->currentMap,
                                                             std::hypot(now.x - car.x, now.y - car.y)));
    car = now;
    if (!going) break;
    if (steps.empty() || steps.back() != nav->route->currentStep) steps.push_back(nav->route->currentStep);
    const FollowState* f = Follow_Of(nav);
    if (f->lastStep >= 0 && nav->route->currentRoadSpeed != f->stepRoadFactor) ++ownSpeed;
    if (sim->arriving) {
      // The way left counts down to the destination on the drive's line.
      ++arriving;
      EXPECT_LE(nav->route->remainingLength, leftBefore) << i;
      leftBefore = nav->route->remainingLength;
      EXPECT_EQ(driver.Line().rfind("In ", 0), 0u) << driver.Line();
    } else if (steps.size() > 1 && f->lastStep < 0) {
      ++unfollowed;
    }
  }
  // The step that arrives (route following reset) draws no frame of its
  // own: no frame near the end falls back to the start's line.
  EXPECT_EQ(unfollowed, 0);
  // The arrival is told ahead of the destination; the car drives on to it
  // and stops there: it never jumps, and it stands on the route's end.
  EXPECT_GE(arriving, 2) << "steps driven after the arrival was told";
  EXPECT_LE(longestMove, 2 * kSimMaxAdvance);
  const RouteResult& leg0 = nav->route->legs[0];
  const MapPointF end = leg0.points[leg0.pointCount - 1];
  EXPECT_LT(std::hypot(car.x - end.x, car.y - end.y), 1.0f);
  // The simulated car keeps to the road speed route following sets; the
  // drive writes none of its own.
  EXPECT_EQ(ownSpeed, 0);

  // The step moved on with the car, never back, to the last.
  ASSERT_GE(steps.size(), 2u);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_GT(steps[i], steps[i - 1]) << i;
  EXPECT_EQ(steps.back(), leg.stepCount - 2) << "the step before the arrival step";
  EXPECT_EQ(std::atomic_ref<int32_t>(nav->settings->simulation).load(), 0) << "the drive arrived";

  // The prompts: each maneuver's from far to near, nearer each time, the
  // maneuvers in route order, the destination last.
  std::vector<Heard> prompts;
  for (const Heard& h : listener.heard)
    if (h.code == NAVEV_ANNOUNCE || h.code == NAVEV_LEG_END_NEAR || h.code == NAVEV_LEG_END_REACHED)
      prompts.push_back(h);
  ASSERT_GE(prompts.size(), 2u);
  int32_t announced = 0;
  for (size_t i = 0; i < prompts.size(); ++i) {
    const Heard& p = prompts[i];
    if (p.code != NAVEV_ANNOUNCE) continue;
    ++announced;
    EXPECT_TRUE(p.stage == 3 || p.stage == 2 || p.stage == 1) << i << " stage " << p.stage;
    if (i == 0) continue;
    const Heard& before = prompts[i - 1];
    if (before.code != NAVEV_ANNOUNCE) continue;
    EXPECT_GE(p.nextStep, before.nextStep) << i;
    if (p.nextStep == before.nextStep) {
      EXPECT_GT(before.stage, p.stage) << i;
      EXPECT_LT(p.toManeuver, before.toManeuver) << i;
    }
  }
  EXPECT_GE(announced, 1) << "a turn was announced";
  EXPECT_EQ(prompts.back().code, NAVEV_LEG_END_REACHED) << "the arrival is said last";
}

}  // namespace
