// Routes along given points: the chain of the points' links, walked from
// where the previous one ended, through junctions, back along the same
// link, and stopped by a point that is off the roads.
#include "core/route/route_along.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/map/map_context.h"
#include "core/route/route_net.h"
#include "core/route/route_result.h"
#include "tests/core/route/route_test_support.h"

namespace {

using routetest::RouteFixture;
using routetest::Grid16;

MapPointF Near(double c, double r, float dx = 0, float dy = 0) {
  return routetest::Grid16At(c, r, dx, dy);
}

// Three legs with blocks of their own, as the RouteRecord's first three.
struct Legs {
  // Three, since the test reads results[1] and results[2] besides the first.
  std::vector<routetest::Leg> legs{3};
  std::vector<RouteResult> results;
  // Rebuilds the array from the legs on each call, so a pointer from an earlier Get is no longer
  // good, and the Legs must outlive the one in use.
  RouteResult* Get() {
    results.clear();
    for (auto& l : legs) results.push_back(l.result);
    return results.data();
  }
};

TEST(RouteAlong, FollowsTheLinksOfThePointsInTheirOrder) {
  RouteFixture f(Grid16().package);
  struct Case {
    const char* what;
    std::vector<MapPointF> points;
    float metres;  // -1: no route
    int steps;     // with the arrival step
  };
  // Expected lengths count whole links, not the parts between the points: Near(1.5, 1) lies
  // halfway along a block, yet its link adds all of it. The block from column 2 to 3 is two
  // half-block links, so the four-link case gives 1 + 0.5 + 0.5 + 1 = 3 blocks, and the case cut
  // short by a point off the roads gives 1 + 0.5.
  const float block = Grid16().options.spacing;
  const std::vector<Case> cases = {
      {"four links of one street", {Near(1.5, 1), Near(2.3, 1), Near(2.7, 1), Near(3.5, 1)},
       3 * block, 5},
      {"twice the same link: it is walked back", {Near(1.3, 1), Near(1.6, 1)}, 2 * block, 3},
      {"a street and the next one round a corner", {Near(1.5, 1), Near(2, 1.5)}, 2 * block, 3},
      {"through a junction onto the diagonal road", {Near(3.5, 4), Near(4.5, 4.5)}, block + 280, 3},
      {"a point off the roads ends the route", {Near(1.5, 1), Near(2.2, 1), Near(2.5, 1.5)},
       1.5f * block, 3},
      {"links that do not touch: the first one alone", {Near(1.5, 1), Near(5.5, 5)}, -1, 0},
      {"one point", {Near(1.5, 1)}, -1, 0},
      {"no point", {}, -1, 0},
  };
  for (const Case& c : cases) {
    Legs legs;
    RouteResult* results = legs.Get();
    // A stale length, so that the -1 expected below must come from the call.
    results[1].length = 5;
    // The return value is 1 even when there is no route; only the first result's length tells the
    // two apart.
    EXPECT_EQ(Route_AlongPoints(0, 0, f.handle(), static_cast<int32_t>(c.points.size()),
                                c.points.data(), results),
              1)
        << c.what;
    EXPECT_EQ(results[1].length, -1.0f) << c.what;
    EXPECT_EQ(results[2].pointCount, 0) << c.what;
    if (c.metres < 0) {
      EXPECT_EQ(results[0].length, -1.0f) << c.what;
      EXPECT_EQ(results[0].stepCount, 0) << c.what;
      continue;
    }
    EXPECT_NEAR(results[0].length, c.metres, 1.0f) << c.what;
    EXPECT_EQ(results[0].stepCount, c.steps) << c.what;
    EXPECT_GT(results[0].time, 0) << c.what;
    // The arrival step has no length of its own and starts at the route's last point.
    const RouteStep& last = results[0].steps[results[0].stepCount - 1];
    EXPECT_EQ(last.length, 0) << c.what;
    EXPECT_EQ(last.firstPoint, results[0].pointCount - 1) << c.what;
  }
}

TEST(RouteAlong, NextLinkConnectsAtANodeOrAJunctionMember) {
  RouteFixture f(Grid16().package);
  kit::ObjId road = 0;
  int32_t region = -1, a = -1, b = -1;
  ASSERT_EQ(RouteAlong_LocatePoint(f.map(), Near(1.5, 1).x, Near(1.5, 1).y, &road, &region, &a, &b), 1);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  int32_t x = a, y = b;
  // Left from b, the link (a, b) is turned round to (b, a); left from a, further down, it keeps
  // its order.
  EXPECT_EQ(RouteAlong_NextLink(f.map(), region, b, &x, &y), 1);
  EXPECT_EQ(x, b);
  EXPECT_EQ(y, a);
  x = a;
  y = b;
  EXPECT_EQ(RouteAlong_NextLink(f.map(), region, a, &x, &y), 1);
  EXPECT_EQ(x, a);
  EXPECT_EQ(RouteAlong_NextLink(f.map(), region, -1, &x, &y), -1);
  // The middle of a block is too far from the roads to be on one.
  EXPECT_EQ(RouteAlong_LocatePoint(f.map(), Near(1.5, 1.5).x, Near(1.5, 1.5).y, &road, &region, &a, &b), -1);
}

}  // namespace
