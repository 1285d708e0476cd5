/*
 * Plans one leg at a time on a grid map with a planner whose answers are scripted, and checks how
 * the route's bounds are kept. Every test but the bounds one stores two route points, scripts the
 * answers and calls NavRoute_PlanLeg. It then reads what NavOnMap recorded, such as the planner
 * calls in f.calls, and the state left in the route record. The script has to be in place before
 * the plan, because the attempts take their answers from it. The bounds test needs no planner: it
 * fills two legs by hand.
 */
#include "core/nav/route_calc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/nav/route_point.h"
#include "core/route/road_match.h"
#include "tests/core/nav/nav_map_support.h"

namespace {

using navmap::NavOnMap;

const tools::MapPackage& Grid() { return routetest::Grid16().package; }

// Gives leg 0 both its ends, on the same row, so it has to run before NavRoute_PlanLeg.
void TwoPoints(NavOnMap& f) {
  const MapPointF a = routetest::Grid16At(1, 3), b = routetest::Grid16At(6, 3);
  RoutePt_Store(f.nav(), 0, a.x, a.y);
  RoutePt_Store(f.nav(), 1, b.x, b.y);
}

// Type 3 with a match followed by type 2 without one gives "3m 2 ". The space after the last call
// stays, so the expected strings end in one too.
std::string Calls(const NavOnMap& f) {
  std::string s;
  for (const navmap::PlanCall& c : f.calls) s += std::to_string(c.type) + (c.withMatch ? "m " : " ");
  return s;
}

// With no route found, each fallback runs in its order: the route type, type
// 2 unless the type is 1 or 2, then without the match, then both.
TEST(PlanLeg, FallbacksRunInOrderUntilARouteIsFound) {
  struct Case {
    int32_t type;
    bool match;
    std::vector<bool> answers;
    std::string calls;
    bool found;
  };
  // An empty answer list means no attempt finds a route. In {3, true, {false, false, true}} the
  // calls "3m" and "2m" fail and "3" succeeds, so the last fallback, type 2 without the match, is
  // not tried.
  const Case cases[] = {
      {3, false, {}, "3 2 ", false},
      {2, false, {}, "2 ", false},
      {1, false, {}, "1 ", false},
      {3, true, {}, "3m 2m 3 2 ", false},
      {2, true, {}, "2m 2 ", false},
      {1, true, {}, "1m 1 ", false},
      {3, false, {false, true}, "3 2 ", true},
      {3, true, {false, false, true}, "3m 2m 3 ", true},
      {4, true, {true}, "4m ", true},
  };
  for (const Case& c : cases) {
    NavOnMap f(Grid());
    TwoPoints(f);
    f.UseScriptedPlanner(c.answers);
    f.route()->routeType = c.type;
    RoadMatch match;
    RoadMatch_Clear(&match, f.handle());
    match.linkAhead = 7;
    NavRoute_PlanLeg(f.nav(), c.match ? &match : nullptr);
    EXPECT_EQ(Calls(f), c.calls) << c.type << " " << c.match;
    EXPECT_EQ(f.route()->currentResult != nullptr, c.found);
    EXPECT_EQ(f.route()->legCount, c.found ? 1 : 0);
  }
}

TEST(PlanLeg, BeginAndEndAlwaysComeInPairsWithProgressBetween) {
  for (bool found : {false, true}) {
    NavOnMap f(Grid());
    TwoPoints(f);
    f.UseScriptedPlanner({found});
    // Type 2 without a match has no fallback, so the single scripted answer covers the whole plan.
    f.route()->routeType = 2;
    RouteCalc_Progress(5);  // no planning: nowhere to post
    EXPECT_TRUE(f.events.empty());
    NavRoute_PlanLeg(f.nav(), nullptr);
    // front() and back() are undefined on an empty vector, so the test must stop here if nothing
    // was posted.
    ASSERT_GE(f.events.size(), 2u);
    EXPECT_EQ(f.events.front().code, NAVEV_PLAN_BEGIN);
    EXPECT_EQ(f.events.back().code, NAVEV_PLAN_END);
    EXPECT_EQ(f.Count(NAVEV_PLAN_BEGIN), 1);
    EXPECT_EQ(f.Count(NAVEV_PLAN_END), 1);
    EXPECT_EQ(RouteCalc_CurrentProgress(), 0);
    EXPECT_EQ(f.engine()->planningThrottle, 0);
    EXPECT_EQ(f.nav()->view->mainView, f.view()) << "the main view is put back";
  }
}

TEST(PlanLeg, ARouteWithinOneMapSetsEveryLegMapAndHidesATrack) {
  NavOnMap f(Grid());
  TwoPoints(f);
  f.UseScriptedPlanner({true});
  f.nav()->track->shown = 1;
  f.route()->legCount = 0;
  NavRoute_PlanLeg(f.nav(), nullptr);
  RouteRecord* r = f.route();
  ASSERT_EQ(r->currentResult, &r->legs[0]);
  EXPECT_EQ(r->legs[0].points, r->points[0]);
  // The loop also covers the entries of legs not in use, although the route has only one leg.
  for (int32_t index : r->legMapIndex) EXPECT_EQ(index, r->planStartMapIndex);
  EXPECT_EQ(f.nav()->track->shown, 0);
  EXPECT_EQ(r->remainingLength, 100.0f);
  EXPECT_EQ(r->legCount, 1);
}

// A negative current leg plans leg 0, never the record before leg 0.
TEST(PlanLeg, ANegativeLegPlansLegZero) {
  NavOnMap f(Grid());
  TwoPoints(f);
  f.UseScriptedPlanner({true});
  f.route()->currentLeg = -3;
  NavRoute_PlanLeg(f.nav(), nullptr);
  ASSERT_EQ(f.calls.size(), 1u);
  EXPECT_EQ(f.calls[0].leg, 0);
  // The corrected index is stored in the route, not just passed to the planner.
  EXPECT_EQ(f.route()->currentLeg, 0);
}

// The planner gets the match by value; the engine's matches of the map are
// cleared before the planning loads other tables in their place.
TEST(PlanLeg, HeldMatchesAreResetBeforeThePlannerRuns) {
  NavOnMap f(Grid());
  TwoPoints(f);
  const MapPointF at = routetest::Grid16At(2, 3, 40, 4);
  RoadMatch* m = Match_FindInMap(f.engine(), f.handle(), at.x, at.y, 50, 40, 1.5708f, nullptr);
  ASSERT_NE(m, nullptr);
  f.nav()->heldMatch = m;
  // Copied now because m points into the record that planning clears; read afterwards, it would no
  // longer hold these values.
  const kit::ObjId road = m->roadId;
  const int32_t ahead = m->linkAhead;
  f.UseScriptedPlanner({true});
  NavRoute_PlanLeg(f.nav(), m);
  ASSERT_EQ(f.calls.size(), 1u);
  EXPECT_TRUE(f.calls[0].withMatch);
  EXPECT_EQ(f.calls[0].match.roadId, road);
  EXPECT_EQ(f.calls[0].match.linkAhead, ahead);
  // Recorded during the planner call, so a count of 0 shows that the reset came before it, not
  // after.
  EXPECT_EQ(f.calls[0].heldCount, 0);
  EXPECT_TRUE(f.calls[0].heldStartCleared);
  EXPECT_EQ(f.nav()->heldMatch, nullptr) << "the held match pointed into the cleared record";
}

TEST(RouteBounds, AreWidenedOverEveryLegOnlyWhenMarkedDirty) {
  NavOnMap f(Grid());
  RouteRecord* r = f.route();
  MapPointF a[] = {{10, 20}, {30, 5}}, b[] = {{-4, 50}};
  r->legs[0].points = a;
  r->legs[0].pointCount = 2;
  r->legs[1].points = b;
  r->legs[1].pointCount = 1;
  r->legCount = 2;
  r->boundsDirty = 0;
  EXPECT_EQ(NavRoute_UpdateBounds(f.nav()), 0);
  r->boundsDirty = 1;
  EXPECT_EQ(NavRoute_UpdateBounds(f.nav()), 1);
  // The order is least x, least y, greatest x, greatest y. The x values 10, 30 and -4 give -4 and
  // 30; the y values 20, 5 and 50 give 5 and 50.
  EXPECT_EQ(r->bounds[0], -4);
  EXPECT_EQ(r->bounds[1], 5);
  EXPECT_EQ(r->bounds[2], 30);
  EXPECT_EQ(r->bounds[3], 50);
  EXPECT_EQ(r->boundsDirty, 0);
}

}  // namespace
