// The turn word of each step the route command prints comes from the
// guidance's own turn classes, measured as the maneuvers measure them: a
// junction with roads leaving at known angles (right turns of 63 and 68
// degrees, roads 1 and 2 degrees off straight on, a left turn, a sharp
// right turn, a road passed straight through), each planned into and read
// back, beside the class the guidance gives the same junction. As roads of
// real extracts often are, each is drawn with a kink one unit from the
// junction (a point set a little aside): the turn is the road's, not the
// kink's.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/guide/maneuver.h"
#include "tests/support/test_support.h"
#include "tests/tools/plane_road.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/package_builder.h"
#include "tools/route/route_planner.h"

namespace {

using mapmake::PlanePoint;

constexpr PlanePoint kJunction{5000, 5000};
constexpr double kArm = 1000;

struct Arm {
  const char* road;
  double degreesRight;  // off straight on, to the right (negative: left)
  const char* word;
  int guideClass;
};

const Arm kArms[] = {
    {"Right 63", 63, "right", guide::kTurnRight},       {"Right 68", 68, "right", guide::kTurnRight},
    {"Left 1", -1, "straight", guide::kTurnStraight},   {"Left 2", -2, "straight", guide::kTurnStraight},
    {"Left 63", -63, "left", guide::kTurnLeft},         {"Sharp 150", 150, "sharp right", guide::kTurnRight},
};

// The approach from the south and the arms, each its own road, all meeting
// at the junction; and a through road west to east with a side road, the
// route passing 3 degrees off straight through it.
tools::MapPackage JunctionPackage() {
  test::PlaneTown town({5000, 5000}, 0);
  auto road = [&](const std::string& name, std::vector<PlanePoint> points, std::vector<int64_t> nodes) {
    town.Road(name, std::move(points), std::move(nodes));
  };
  road("Approach", {{kJunction.x, kJunction.y - kArm}, kJunction}, {1, 2});
  int64_t node = 10;
  for (const Arm& a : kArms) {
    const double r = a.degreesRight * std::numbers::pi / 180;
    // The kink: one unit out, 45 degrees to the other side of the turn.
    const double k = r + (a.degreesRight > 0 ? -1 : 1) * std::numbers::pi / 4;
    road(a.road,
         {kJunction, {kJunction.x + std::sin(k), kJunction.y + std::cos(k)},
          {kJunction.x + kArm * std::sin(r), kJunction.y + kArm * std::cos(r)}},
         {2, 0, ++node});
  }
  // West to east through (2000, 8000), then 3 degrees to the left of it;
  // a side road north at the node.
  road("Through", {{1000, 8000}, {2000, 8000}}, {100, 101});
  const double t = 3 * std::numbers::pi / 180;
  road("Through", {{2000, 8000}, {2001, 7999}, {2000 + kArm * std::cos(t), 8000 + kArm * std::sin(t)}},
       {101, 0, 102});
  road("Side", {{2000, 8000}, {2000, 9000}}, {101, 103});
  road("Link", {{kJunction.x, kJunction.y - kArm}, {1000, 8000}}, {1, 100});
  return town.Build();
}

TEST(RouteTurns, EachStepIsNamedByTheGuidancesTurnClass) {
  const tools::MapPackage package = JunctionPackage();
  test::DeviceRoot root;
  tools::SaveMapPackage(package, root.Host("ROAVEL_MAP_A_2.PKG"));
  routeplan::RoutePlanner planner(root.dir());
  const std::string map = package.maps[0].name;
  for (const Arm& a : kArms) {
    SCOPED_TRACE(a.road);
    const double r = a.degreesRight * std::numbers::pi / 180;
    const float tx = static_cast<float>(kJunction.x + 0.9 * kArm * std::sin(r));
    const float ty = static_cast<float>(kJunction.y + 0.9 * kArm * std::cos(r));
    const routeplan::Route route = planner.PlanInUnits(map, 5000, 4200, tx, ty, 1);
    ASSERT_TRUE(route.found) << route.failure;
    ASSERT_EQ(route.steps.size(), 3u);
    EXPECT_EQ(route.steps[1].road, a.road);
    EXPECT_EQ(route.steps[1].turn, a.word);
    // The guidance's class of the same junction, from the same leg.
    const RouteResult& leg = planner.LastLeg();
    const guide::ManeuverRoute mr{&leg, 1.0f, 0, 0, nullptr, {}};
    float turn = 0, approach = 0, departure = 0;
    guide::Maneuver_JunctionGeometry(mr, 0, guide::kProbeUnits, &turn, &approach, &departure);
    EXPECT_EQ(guide::Maneuver_TurnClass(turn, false), a.guideClass);
    EXPECT_NEAR(turn, 180 - a.degreesRight, 2.5) << "the kink bends the first 32 units a little";
  }
  // Straight through a junction of three roads, on the same road.
  const routeplan::Route through = planner.PlanInUnits(map, 1200, 8000, 2800, 8040, 1);
  ASSERT_TRUE(through.found) << through.failure;
  EXPECT_GE(through.networkSteps, 3) << "the route passes the junction";
  ASSERT_EQ(through.steps.size(), 2u) << "passing straight through is no turn: one step and the arrival, not "
                                      << (through.steps.size() > 1 ? through.steps[1].turn : "");
  EXPECT_EQ(through.steps[0].road, "Through");
}

}  // namespace
