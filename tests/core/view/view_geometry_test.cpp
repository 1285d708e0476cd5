// The plane geometry in metres of a view's main map, and the engine-level
// wrappers of the turn angle, the point on a polyline and segment crossings.
#include "core/view/view_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/view/map_view.h"
#include "kit/geom_segments.h"
#include "tests/core/view/view_test_support.h"

namespace {

using kit::PointF;

// (0, 0) -> (100, 0) -> (100, 100) in a map of 2.5 metres per unit.
class MetresOfAView : public ::testing::Test {
 protected:
  // With a factor other than 1, a result left in map units fails the tests: the whole line is 200
  // units but 500 metres.
  void SetUp() override { w.map()->projection.metresPerUnit = 2.5; }
  viewtest::World w;
  const PointF line[3] = {{0, 0}, {100, 0}, {100, 100}};
};

TEST_F(MetresOfAView, DistanceToAPolyline) {
  PointF foot{};
  int32_t segment = -1;
  // (50, 4) lies 4 units off the first segment, and 4 x 2.5 = 10 metres. Only the distance is
  // scaled; the foot stays in map units.
  EXPECT_FLOAT_EQ(Geo_DistToPolylineMetres(w.view(), line, 3, 50, 4, &foot, &segment), 10);
  EXPECT_EQ(foot.x, 50.0f);
  EXPECT_EQ(foot.y, 0.0f);
  EXPECT_EQ(segment, 0);
  EXPECT_FLOAT_EQ(Geo_DistToPolylineMetres(w.view(), line, 3, 104, 60, &foot, &segment), 10);
  EXPECT_EQ(segment, 1);
}

// "No distance" stays itself: scaled by k it would read as a real distance.
TEST_F(MetresOfAView, NoDistancePassesUnscaled) {
  // The foot starts at -1 so that the last check can tell that none of the refused calls wrote to
  // it. A single point has no segment to measure against.
  PointF foot{-1, -1};
  int32_t segment = -1;
  EXPECT_EQ(Geo_DistToPolylineMetres(w.view(), line, 1, 50, 4, &foot, &segment), kit::kNoDistance);
  EXPECT_EQ(Geo_AlongDistanceMetres(w.view(), line, 1, 0, 0, &segment, 1, 1, &segment),
            kit::kNoDistance);
  w.view()->mapCell = nullptr;
  EXPECT_EQ(Geo_DistToPolylineMetres(w.view(), line, 3, 50, 4, &foot, &segment), kit::kNoDistance);
  EXPECT_EQ(Geo_DistToPolylineMetres(nullptr, line, 3, 50, 4, &foot, &segment), kit::kNoDistance);
  EXPECT_EQ(foot.x, -1.0f);
}

TEST_F(MetresOfAView, Walks) {
  // The lengths to walk and walked are in metres, the start and end points in map units. Round the
  // corner, 50 metres are 20 units: 10 up to (100, 0) and 10 beyond it, ending at (100, 10) on
  // segment 1. Back past the start, 50 + 100 units are left, so 375 metres are walked of the 1000
  // asked for.
  struct Case {
    const char* what;
    bool forward;
    PointF from;
    float metres;
    float walked;
    PointF end;
    int32_t lastSegment;
  } cases[] = {
      {"forward within a segment", true, {10, 0}, 50, 50, {30, 0}, 0},
      {"forward round the corner", true, {90, 0}, 50, 50, {100, 10}, 1},
      // The end of the polyline stops the walk: 190 units remain.
      {"forward past the end", true, {10, 0}, 1000, 475, {100, 100}, 1},
      {"back within a segment", false, {100, 50}, 25, 25, {100, 40}, 1},
      {"back past the start", false, {100, 50}, 1000, 375, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    PointF foot{}, end{};
    int32_t segment = -1, last = -1;
    auto walk = c.forward ? Geo_WalkForwardMetres : Geo_WalkBackMetres;
    EXPECT_FLOAT_EQ(
        walk(w.view(), line, 3, c.from.x, c.from.y, c.metres, &foot, &segment, &end, &last),
        c.walked)
        << c.what;
    EXPECT_FLOAT_EQ(end.x, c.end.x) << c.what;
    EXPECT_FLOAT_EQ(end.y, c.end.y) << c.what;
    EXPECT_EQ(last, c.lastSegment) << c.what;
  }
  w.view()->mapCell = nullptr;
  PointF end{-1, -1};
  int32_t segment = -1, last = -1;
  // Without a map the walk returns 0. The same variable serves as foot and end, so one check shows
  // that neither was written.
  EXPECT_EQ(Geo_WalkForwardMetres(w.view(), line, 3, 10, 0, 50, &end, &segment, &end, &last), 0);
  EXPECT_EQ(end.x, -1.0f);
}

TEST_F(MetresOfAView, AlongDistanceIsSignedByOrder) {
  int32_t s1 = -1, s2 = -1;
  // The points lie 10 and 150 units along the line, and 140 x 2.5 = 350 metres. The sign is
  // positive when the second point comes later, so swapping them negates the result.
  EXPECT_FLOAT_EQ(Geo_AlongDistanceMetres(w.view(), line, 3, 10, 0, &s1, 100, 50, &s2), 350);
  EXPECT_EQ(s1, 0);
  EXPECT_EQ(s2, 1);
  EXPECT_FLOAT_EQ(Geo_AlongDistanceMetres(w.view(), line, 3, 100, 50, &s1, 10, 0, &s2), -350);
}

// The turn is the angle from the direction back to the first point, toA, to the direction onward,
// toC. For the left turn toC is pi and toA is -pi/2, which gives 3 pi/2, so left turns come out
// above pi and not negative.
TEST(EngineGeometry, TurnAngleIsReturnedToTheCaller) {
  struct Case {
    const char* what;
    float cx, cy;
    double turn;
  } cases[] = {
      {"straight on", 0, 1, M_PI},
      {"turn right", 1, 0, M_PI / 2},
      {"turn left", -1, 0, 3 * M_PI / 2},
  };
  for (const Case& c : cases) {
    // From (0, -1) through the origin.
    const kit::TurnAngle a = Geo_TurnAngle(nullptr, 0, -1, 0, 0, c.cx, c.cy);
    EXPECT_NEAR(a.turn, c.turn, 1e-6) << c.what;
    EXPECT_NEAR(a.toA, -M_PI / 2, 1e-12) << c.what;
    EXPECT_NEAR(a.toC, std::atan2(double{c.cy}, double{c.cx}), 1e-12) << c.what;
  }
}

TEST(EngineGeometry, PointOnPolylineAndCrossingsPassThrough) {
  const PointF line[2] = {{0, 0}, {10, 0}};
  PointF foot{};
  int32_t index = -1;
  float distance = -1;
  // The point is 0.5 off the line: a tolerance of 1.0 accepts it and one of 0.4 does not. The
  // distance output may be null.
  EXPECT_EQ(Geo_FindPointOnPolyline(nullptr, line, 2, 5, 0.5f, &foot, &index, 1.0f, &distance), 1);
  EXPECT_EQ(distance, 0.5f);
  EXPECT_EQ(Geo_FindPointOnPolyline(nullptr, line, 2, 5, 0.5f, &foot, &index, 0.4f, &distance), 0);
  EXPECT_EQ(Geo_FindPointOnPolyline(nullptr, line, 2, 10, 0, &foot, &index, 1.0f, nullptr), 1);
  // A hit on the last vertex gives that vertex's index, so a caller must not take index + 1 as a
  // valid point: here it would be 2 in an array of two.
  EXPECT_EQ(index, 1);  // the end vertex of segment 0

  float x = 0, y = 0;
  // The diagonals y = x and y = 10 - x meet at (5, 5), inside both segments.
  EXPECT_EQ(Geo_IntersectSegments(nullptr, 0, 0, 10, 10, 0, 10, 10, 0, &x, &y), kit::kCrossOnBoth);
  EXPECT_FLOAT_EQ(x, 5);
  EXPECT_FLOAT_EQ(y, 5);
  EXPECT_EQ(Geo_IntersectSegments(nullptr, 0, 0, 10, 0, 0, 1, 10, 1, &x, &y), kit::kCrossParallel);
}

}  // namespace
