// The route result record: inserting a search's piece into a leg, the
// engine's result buffer and a leg that planned nothing.
#include "core/route/route_result.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/map/layer_cursor.h"
#include "core/map/map_context.h"
#include "core/route/route_assemble.h"
#include "kit/zeroed.h"
#include "tests/core/route/route_test_support.h"
#include "tests/support/failing_allocations.h"

namespace {

using routetest::Leg;

// A piece of `count` steps (the last an arrival step at its last point),
// `perStep` points a step but the arrival's one, tagged by `tag`.
struct Piece {
  std::vector<RouteStep> steps;
  std::vector<MapPointF> points;
  RouteResult result{};
  Piece(int count, float tag, int perStep = 2) {
    for (int i = 0; i < count; ++i) {
      RouteStep s{};
      s.firstPoint = static_cast<int32_t>(points.size());
      s.length = i + 1 == count ? 0 : tag + static_cast<float>(i);
      s.nodeIndex = i;
      steps.push_back(s);
      points.push_back({tag, static_cast<float>(i)});
      for (int k = 1; k < perStep && i + 1 < count; ++k) points.push_back({tag, i + 0.5f});
    }
    result = {tag, tag * 10, tag / 10, static_cast<int32_t>(points.size()), points.data(),
              static_cast<int32_t>(steps.size()), steps.data()};
  }
};

TEST(RouteAppendSteps, IntoAnEmptyLegCopiesTotalsStepsAndPointsWithTheMapId) {
  Leg leg;
  RouteResult_Clear(&leg.result);
  Piece p(3, 100);
  MapContext map{};
  map.catalogIndex = 4;
  const AppendCounts c = Route_AppendSteps(&map, &leg.result, 0, &p.result);
  EXPECT_EQ(c.sourcePoints, 5);
  EXPECT_EQ(c.points, 5);
  EXPECT_EQ(leg.result.length, 1000.0f);
  EXPECT_EQ(leg.result.time, 10.0f);
  EXPECT_EQ(leg.result.straightDistance, 100.0f);
  ASSERT_EQ(leg.result.stepCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(leg.result.steps[i].firstPoint, p.steps[i].firstPoint);
    EXPECT_EQ(leg.result.steps[i].mapId, 4);
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(leg.result.points[i].y, p.points[i].y);
  // Without a map the id is -1.
  Leg other;
  Route_AppendSteps(nullptr, &other.result, -1, &p.result);
  EXPECT_EQ(other.result.steps[0].mapId, -1);
}

TEST(RouteAppendSteps, AfterAnArrivalStepTheNextPieceStartsAtThePointCount) {
  Leg leg;
  Piece a(3, 100), b(2, 200);
  Route_AppendSteps(nullptr, &leg.result, -1, &a.result);
  Route_AppendSteps(nullptr, &leg.result, -1, &b.result);
  ASSERT_EQ(leg.result.stepCount, 5);
  EXPECT_EQ(leg.result.steps[3].firstPoint, a.result.pointCount);
  EXPECT_EQ(leg.result.points[a.result.pointCount].x, 200.0f);
  EXPECT_EQ(leg.result.length, 1000.0f + 2000.0f);
}

// A piece inserted in the middle: its steps point at where its points went
// (the insertion point), the steps after it moved by its point count.
TEST(RouteAppendSteps, AMiddleInsertionOffsetsCopiedStepsByTheInsertionPoint) {
  Leg leg;
  Piece a(4, 100), b(3, 200);
  Route_AppendSteps(nullptr, &leg.result, -1, &a.result);
  const int32_t at = leg.result.steps[2].firstPoint;  // 4: step 1 holds two points
  Route_AppendSteps(nullptr, &leg.result, 2, &b.result);
  ASSERT_EQ(leg.result.stepCount, 7);
  for (int i = 0; i < 3; ++i) {
    const RouteStep& s = leg.result.steps[2 + i];
    EXPECT_EQ(s.firstPoint, at + b.steps[i].firstPoint) << "copied step " << i;
    EXPECT_EQ(leg.result.points[s.firstPoint].x, 200.0f) << "copied step " << i;
  }
  EXPECT_EQ(leg.result.steps[5].firstPoint, a.steps[2].firstPoint + b.result.pointCount);
  EXPECT_EQ(leg.result.points[leg.result.steps[5].firstPoint].y, 2.0f);
  EXPECT_EQ(leg.result.steps[1].firstPoint, 2);
}

TEST(RouteAppendSteps, BeyondALegsBlocksIsRefusedAndTheLegStaysAsItWas) {
  struct Case {
    const char* what;
    int legSteps;
    int pieceSteps;
    int perStep;
  };
  // 2,049 steps and 12,288 points a leg.
  const Case cases[] = {
      {"steps", 2000, 50, 2},
      {"points", 1000, 50, 12},
  };
  for (const Case& c : cases) {
    Leg leg;
    Piece first(c.legSteps, 1, c.perStep), more(c.pieceSteps, 2, c.perStep);
    ASSERT_GE(Route_AppendSteps(nullptr, &leg.result, -1, &first.result).sourcePoints, 0) << c.what;
    const RouteResult before = leg.result;
    std::vector<RouteStep> steps(leg.steps.begin(), leg.steps.begin() + before.stepCount);
    EXPECT_EQ(Route_AppendSteps(nullptr, &leg.result, 1, &more.result).sourcePoints, -1) << c.what;
    EXPECT_EQ(leg.result.stepCount, before.stepCount) << c.what;
    EXPECT_EQ(leg.result.pointCount, before.pointCount) << c.what;
    EXPECT_EQ(leg.result.length, before.length) << c.what;
    EXPECT_EQ(std::memcmp(steps.data(), leg.steps.data(), steps.size() * sizeof(RouteStep)), 0) << c.what;
  }
  // Exactly up to the blocks is fine.
  Leg leg;
  Piece full(kLegSteps, 3);
  ASSERT_LE(full.result.pointCount, kLegPoints);
  EXPECT_GE(Route_AppendSteps(nullptr, &leg.result, -1, &full.result).sourcePoints, 0);
}

TEST(RouteResult, ALegThatPlannedNothingReadsAsNoRoute) {
  Leg leg;
  Piece a(3, 1);
  Route_AppendSteps(nullptr, &leg.result, -1, &a.result);
  RouteResult_Clear(&leg.result);
  EXPECT_EQ(leg.result.length, -1.0f);
  EXPECT_EQ(leg.result.pointCount, 0);
  EXPECT_EQ(leg.result.stepCount, 0);
}

TEST(RouteResult, TheBufferPointsItsResultAtItsArraysAndCreationUnwinds) {
  RouteResultBuffer* b = RouteResult_Create(nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->result.points, b->points);
  EXPECT_EQ(b->result.steps, b->steps);
  EXPECT_EQ(b->allowanceSeconds, 8);
  EXPECT_EQ(b->result.pointCount, 0);
  RouteResult_Destroy(b);
  RouteResult_Destroy(nullptr);
  EXPECT_GT(test::FailEachAllocation([] {
              RouteResultBuffer* made = RouteResult_Create(nullptr);
              RouteResult_Destroy(made);
              return made != nullptr;
            }),
            0);
}

}  // namespace

namespace {

// A ring road closing at its first point (0, 0), drawn anticlockwise:
// (0, 0) (10, 0) (10, 10) (0, 10) (0, 0). The ends of a step lie on it
// twice or on two segments at once; the way the step runs along the line
// and the arc's length say which way round it goes.
struct RingCase {
  const char* name;
  MapPointF a, b;
  float arcLength;
  std::vector<MapPointF> points;
  int32_t way = 0;  // the way the step runs along the line, 0 unknown
};

class RingRoad : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingRoad, PointsFollowTheStretchOfTheArcsLength) {
  const RingCase& c = GetParam();
  auto line = std::make_unique<FeaturePolyline>();
  const kit::PointF ring[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  std::copy(std::begin(ring), std::end(ring), line->points);
  line->count = 5;
  std::vector<MapPointF> points(kResultPoints);
  RouteResult r{0, 0, 0, 0, points.data(), 0, nullptr};
  Route_AddRoadPoints(&r, line.get(), c.a.x, c.a.y, c.b.x, c.b.y, c.arcLength, c.way);
  ASSERT_EQ(r.pointCount, static_cast<int32_t>(c.points.size()));
  for (size_t i = 0; i < c.points.size(); ++i) {
    EXPECT_EQ(points[i].x, c.points[i].x) << i;
    EXPECT_EQ(points[i].y, c.points[i].y) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RingRoad,
    ::testing::Values(
        RingCase{"FromTheClosingPointTheShortWayBack", {0, 0}, {0, 10}, 10, {{0, 0}}},
        RingCase{"FromTheClosingPointTheLongWayRound", {0, 0}, {0, 10}, 30, {{0, 0}, {10, 0}, {10, 10}}},
        RingCase{"IntoTheClosingPointFromTheLastCorner", {0, 10}, {0, 0}, 10, {{0, 10}}},
        RingCase{"WithoutALengthTheFirstNearestSegmentsAsBefore", {0, 0}, {0, 10}, -1,
                 {{0, 0}, {10, 0}, {10, 10}}},
        // Half way round both ways are as long: the way driven decides.
        RingCase{"HalfWayRoundFromTheClosingPointForwards", {0, 0}, {10, 10}, 20, {{0, 0}, {10, 0}}, 1},
        RingCase{"HalfWayRoundFromTheClosingPointBackwards", {0, 0}, {10, 10}, 20, {{0, 0}, {0, 10}}, -1},
        RingCase{"HalfWayRoundIntoTheClosingPointForwards", {10, 10}, {0, 0}, 20, {{10, 10}, {0, 10}}, 1},
        RingCase{"HalfWayRoundIntoTheClosingPointBackwards", {10, 10}, {0, 0}, 20, {{10, 10}, {10, 0}}, -1},
        // The way driven, even where the other way is nearer the length.
        RingCase{"TheWayDrivenOverANearerLength", {0, 0}, {10, 10}, 21, {{0, 0}, {0, 10}}, -1},
        // Between two points neither of which closes the line, on past
        // the point where it closes.
        RingCase{"OnPastTheClosingPointForwards", {10, 5}, {5, 0}, 35,
                 {{10, 5}, {10, 10}, {0, 10}, {0, 0}}, 1},
        RingCase{"OnPastTheClosingPointBackwards", {5, 0}, {10, 5}, 35,
                 {{5, 0}, {0, 0}, {0, 10}, {10, 10}}, -1},
        RingCase{"WithoutALengthTheWayDrivenTheShortestWay", {10, 5}, {5, 0}, -1,
                 {{10, 5}, {10, 10}, {0, 10}, {0, 0}}, 1}),
    [](const ::testing::TestParamInfo<RingCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// A road with a vertex one unit past a node where another road leaves it,
// (0, 0) (306, 0) (307, 0) (600, 0): the step from (0, 0) to the node at
// (306, 0) has an arc of 31 tens of units (its length rounded), to which
// the stretch on to the vertex one unit farther comes nearer. The step's
// points stop at the node: the next step leaves from there, and a point
// past it would make the route's line run on a unit and come back.
TEST(RoadPoints, AStepEndsAtItsNodeNotAtAVertexAUnitPastIt) {
  auto line = std::make_unique<FeaturePolyline>();
  const kit::PointF road[] = {{0, 0}, {306, 0}, {307, 0}, {600, 0}};
  std::copy(std::begin(road), std::end(road), line->points);
  line->count = 4;
  struct Case {
    const char* name;
    MapPointF a, b;
    float arcLength;
    int32_t way;
  } cases[] = {
      {"forwards", {0, 0}, {306, 0}, 310, 1},
      {"backwards, from the far end", {600, 0}, {307, 0}, 290, -1},
      {"backwards, to the node before the vertex", {600, 0}, {306, 0}, 300, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MapPointF> points(kResultPoints);
    RouteResult r{0, 0, 0, 0, points.data(), 0, nullptr};
    Route_AddRoadPoints(&r, line.get(), c.a.x, c.a.y, c.b.x, c.b.y, c.arcLength, c.way);
    ASSERT_GE(r.pointCount, 1);
    for (int32_t i = 0; i < r.pointCount; ++i) {
      const float along = c.way > 0 ? points[i].x - c.a.x : c.a.x - points[i].x;
      const float end = c.way > 0 ? c.b.x - c.a.x : c.a.x - c.b.x;
      EXPECT_LE(along, end) << "point " << i << " lies past the step's end at " << points[i].x;
    }
  }
}

}  // namespace
