/*
 * Checks kit's polyline functions: finding the nearest foot of a point, walking a given length
 * from it, measuring the signed distance between two points along the line, turn angles at a
 * vertex, and picking a point on a road arm. Most cases share the Step() line, whose three 10-unit
 * segments make expected lengths easy to add up. Segments are numbered by their first vertex, 0 to
 * 2 on that line, but a query lying on the last vertex reports index 3. Several tests exist for
 * that index, because no segment starts there.
 */
#include "kit/geom_polyline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

using kit::PointF;

// An exactly sized heap copy, so that a read past the last point is caught.
struct Line {
  // Owns the points, so a pointer from data() is good only while the Line lives. The unique_ptr
  // also makes Line movable but not copyable.
  std::unique_ptr<PointF[]> points;
  int32_t count;
  Line(std::initializer_list<PointF> p)
      : points(new PointF[p.size()]), count(static_cast<int32_t>(p.size())) {
    std::copy(p.begin(), p.end(), points.get());
  }
  const PointF* data() const { return points.get(); }
};

// (0,0) -> (10,0) -> (10,10) -> (20,10): 30 units long.
Line Step() { return Line{{0, 0}, {10, 0}, {10, 10}, {20, 10}}; }

TEST(GeomDistance, IsEuclidean) {
  EXPECT_EQ(kit::Geom_Distance(1, 2, 4, 6), 5.0f);
  EXPECT_EQ(kit::Geom_Distance(-3, 0, -3, 0), 0.0f);
}

struct OnCase {
  const char* name;
  PointF p;
  float tolerance;
  int32_t found;
  PointF foot;
  // Normally the segment holding the foot. A query exactly on a vertex gives that vertex's index
  // instead, so (20,10) gives 3, while (21,10), whose foot is moved back to the same end, gives
  // segment 2.
  int32_t index;
  float distance;
};

class PointOnPolyline : public ::testing::TestWithParam<OnCase> {};

TEST_P(PointOnPolyline, FindsTheFootWithinTheTolerance) {
  const OnCase& c = GetParam();
  Line l = Step();
  PointF foot{-99, -99};
  int32_t index = -99;
  float distance = -99;
  EXPECT_EQ(kit::Geom_PointOnPolyline(l.data(), l.count, c.p.x, c.p.y, &foot, &index, c.tolerance,
                                      &distance),
            c.found);
  // Checked before the early return because distance is written on failure too, and then holds the
  // tolerance: 0.4 for a point 0.5 away.
  EXPECT_FLOAT_EQ(distance, c.distance);
  if (!c.found) {
    // The starting value -99 is no valid index, so it can survive only if the function leaves the
    // output alone.
    EXPECT_EQ(index, -99) << "nothing written when not found";
    return;
  }
  EXPECT_FLOAT_EQ(foot.x, c.foot.x);
  EXPECT_FLOAT_EQ(foot.y, c.foot.y);
  EXPECT_EQ(index, c.index);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PointOnPolyline,
    ::testing::Values(OnCase{"FirstVertex", {0, 0}, 1, 1, {0, 0}, 0, 0},
                      OnCase{"InnerVertexIsSegmentEnd", {10, 0}, 1, 1, {10, 0}, 1, 0},
                      OnCase{"LastVertex", {20, 10}, 1, 1, {20, 10}, 3, 0},
                      OnCase{"HalfOffWithinOne", {5, 0.5f}, 1, 1, {5, 0}, 0, 0.5f},
                      OnCase{"HalfOffBeyondPointFour", {5, 0.5f}, 0.4f, 0, {}, 0, 0.4f},
                      OnCase{"OffVerticalSegment", {10.25f, 4}, 1, 1, {10, 4}, 1, 0.25f},
                      OnCase{"BeyondTheEnd", {21, 10}, 2, 1, {20, 10}, 2, 1},
                      OnCase{"FarAway", {50, 50}, 3, 0, {}, 0, 3}),
    [](const auto& info) { return info.param.name; });

TEST(PointOnPolyline, FindsFeetOnSlopedSegments) {
  Line l{{0, 0}, {10, 10}};
  PointF foot;
  int32_t index;
  float d;
  ASSERT_EQ(kit::Geom_PointOnPolyline(l.data(), l.count, 0, 10, &foot, &index, 8, &d), 1);
  EXPECT_FLOAT_EQ(foot.x, 5);
  EXPECT_FLOAT_EQ(foot.y, 5);
  EXPECT_FLOAT_EQ(d, std::sqrt(50.0f));
  // A foot beyond the end becomes that end.
  ASSERT_EQ(kit::Geom_PointOnPolyline(l.data(), l.count, 12, 9, &foot, &index, 5, &d), 1);
  // The perpendicular from (12,9) meets the extended line at (10.5,10.5), past the end, so the
  // foot is (10,10), at distance sqrt(5), inside the tolerance of 5.
  EXPECT_EQ(foot.x, 10);
  EXPECT_EQ(foot.y, 10);
}

TEST(PointOnPolyline, NeedsTwoPoints) {
  Line one{{3, 3}};
  PointF foot;
  int32_t index;
  // The query lies exactly on the single point, yet there is no segment to project on, so the
  // result is still 0. The distance output may be null.
  EXPECT_EQ(kit::Geom_PointOnPolyline(one.data(), 1, 3, 3, &foot, &index, 1, nullptr), 0);
  EXPECT_EQ(kit::Geom_PointOnPolyline(nullptr, 0, 3, 3, &foot, &index, 1, nullptr), 0);
}

TEST(ProjectOnPolyline, TakesTheEarlierOfTwoEqualSegments) {
  Line v{{0, 0}, {10, 10}, {20, 0}};
  PointF foot;
  int32_t segment = -1;
  // The feet (5,5) and (15,5) are both sqrt(50) away from (10,0). A later segment must be strictly
  // nearer to replace an earlier one.
  float d = kit::Geom_ProjectOnPolyline(v.data(), v.count, 10, 0, &foot, &segment);
  EXPECT_FLOAT_EQ(d, std::sqrt(50.0f));
  EXPECT_EQ(segment, 0);
  EXPECT_FLOAT_EQ(foot.x, 5);
  EXPECT_FLOAT_EQ(foot.y, 5);
}

TEST(ProjectOnPolyline, FindsTheNearestSegmentBeyondTheTolerance) {
  Line l = Step();
  PointF foot;
  int32_t segment;
  // This function takes no tolerance. From (14,3) the three segments are 5, 4 and 7 away, so the
  // middle one wins.
  EXPECT_FLOAT_EQ(kit::Geom_ProjectOnPolyline(l.data(), l.count, 14, 3, &foot, &segment), 4);
  EXPECT_EQ(segment, 1);
  EXPECT_EQ(foot.x, 10);
  EXPECT_EQ(foot.y, 3);
}

TEST(ProjectOnPolyline, WithoutAPolylineIsNoDistance) {
  Line one{{3, 3}};
  PointF foot{7, 7};
  int32_t segment = 7;
  EXPECT_EQ(kit::Geom_ProjectOnPolyline(one.data(), 1, 0, 0, &foot, &segment), kit::kNoDistance);
  // Left as it was, unlike Geom_AlongDistance, which sets its segment outputs to 0 when there is
  // no polyline.
  EXPECT_EQ(segment, 7);
}

struct WalkCase {
  const char* name;
  bool forward;
  PointF from;
  float length;
  // The length really covered, which is less than the request when the line ends first: from (2,0)
  // forward it is 8 + 10 + 10 = 28, however much was asked for.
  float walked;
  PointF point;
  // segment is where the projected start lies, lastSegment where the walk stops. A walk that ends
  // exactly on a vertex stays on the segment it came along: 8 units from (2,0) reach (10,0) with
  // lastSegment 0, not 1.
  int32_t segment, lastSegment;
};

class Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walk, EndsWhereTheLengthRunsOut) {
  const WalkCase& c = GetParam();
  Line l = Step();
  PointF foot, point;
  int32_t segment, last;
  float walked = c.forward ? kit::Geom_WalkForward(l.data(), l.count, c.from.x, c.from.y, c.length,
                                                   &foot, &segment, &point, &last)
                           : kit::Geom_WalkBack(l.data(), l.count, c.from.x, c.from.y, c.length,
                                                &foot, &segment, &point, &last);
  EXPECT_FLOAT_EQ(walked, c.walked);
  EXPECT_FLOAT_EQ(point.x, c.point.x);
  EXPECT_FLOAT_EQ(point.y, c.point.y);
  EXPECT_EQ(segment, c.segment);
  EXPECT_EQ(last, c.lastSegment);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Walk,
    ::testing::Values(
        WalkCase{"ForwardOnOneSegment", true, {2, 0}, 5, 5, {7, 0}, 0, 0},
        WalkCase{"ForwardIntoTheNextSegment", true, {2, 0}, 12, 12, {10, 4}, 0, 1},
        WalkCase{"ForwardExactlyToAVertex", true, {2, 0}, 8, 8, {10, 0}, 0, 0},
        WalkCase{"ForwardPastTheEnd", true, {2, 0}, 100, 28, {20, 10}, 0, 2},
        // The projection reports the last vertex's index; the walk stays on the polyline.
        WalkCase{"ForwardFromTheLastVertex", true, {20, 10}, 4, 0, {20, 10}, 3, 3},
        WalkCase{"BackOnOneSegment", false, {15, 10}, 3, 3, {12, 10}, 2, 2},
        WalkCase{"BackIntoThePreviousSegment", false, {15, 10}, 10, 10, {10, 5}, 2, 1},
        WalkCase{"BackPastTheStart", false, {15, 10}, 100, 25, {0, 0}, 2, 0},
        WalkCase{"BackFromTheLastVertex", false, {20, 10}, 4, 4, {16, 10}, 3, 2},
        WalkCase{"BackFromTheFirstVertex", false, {0, 0}, 5, 0, {0, 0}, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST(Walk, NegativeLengthFromTheLastVertexStaysOnThePolyline) {
  Line l = Step();
  PointF foot, point;
  int32_t segment, last;
  // The start projects to index 3, and treating that as a segment would need a fifth point that
  // does not exist. A negative length must not lead there either, so both directions have to end
  // on the last vertex.
  kit::Geom_WalkForward(l.data(), l.count, 20, 10, -1, &foot, &segment, &point, &last);
  EXPECT_EQ(point.x, 20);
  EXPECT_EQ(point.y, 10);
  kit::Geom_WalkBack(l.data(), l.count, 20, 10, -1, &foot, &segment, &point, &last);
  EXPECT_EQ(point.x, 20);
  EXPECT_EQ(point.y, 10);
}

TEST(Walk, WithoutAPolylineWalksNothing) {
  PointF foot, point;
  int32_t segment, last;
  EXPECT_EQ(kit::Geom_WalkForward(nullptr, 0, 1, 2, 5, &foot, &segment, &point, &last), 0);
  // With nothing to project on, the end point is the query point itself.
  EXPECT_EQ(point.x, 1);
  EXPECT_EQ(point.y, 2);
}

struct AlongCase {
  const char* name;
  PointF first, second;
  // Positive when second comes after first along the line. Both points are projected first: in
  // OffTheLine they land on (2,0) and (10,5), giving 8 + 5 = 13, and their offsets from the line
  // add nothing.
  float along;
  int32_t segment1, segment2;
};

class AlongDistance : public ::testing::TestWithParam<AlongCase> {};

TEST_P(AlongDistance, IsSignedByOrderAndSymmetric) {
  const AlongCase& c = GetParam();
  Line l = Step();
  int32_t s1, s2;
  EXPECT_FLOAT_EQ(kit::Geom_AlongDistance(l.data(), l.count, c.first.x, c.first.y, &s1,
                                          c.second.x, c.second.y, &s2),
                  c.along);
  EXPECT_EQ(s1, c.segment1);
  EXPECT_EQ(s2, c.segment2);
  // Swapping the points may change only the sign. The segments are written again here but not
  // compared.
  EXPECT_FLOAT_EQ(kit::Geom_AlongDistance(l.data(), l.count, c.second.x, c.second.y, &s1,
                                          c.first.x, c.first.y, &s2),
                  -c.along);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlongDistance,
    ::testing::Values(AlongCase{"AcrossSegments", {2, 0}, {10, 4}, 12, 0, 1},
                      AlongCase{"OnOneSegment", {2, 0}, {7, 0}, 5, 0, 0},
                      AlongCase{"WholeSegmentsBetween", {2, 0}, {15, 10}, 23, 0, 2},
                      AlongCase{"ToTheLastVertex", {15, 10}, {20, 10}, 5, 2, 3},
                      AlongCase{"OffTheLine", {2, 3}, {14, 5}, 13, 0, 1}),
    [](const auto& info) { return info.param.name; });

TEST(AlongDistance, WithoutAPolylineIsNoDistance) {
  int32_t s1 = 5, s2 = 5;
  EXPECT_EQ(kit::Geom_AlongDistance(nullptr, 0, 0, 0, &s1, 1, 1, &s2), kit::kNoDistance);
  EXPECT_EQ(s1, 0);
  EXPECT_EQ(s2, 0);
}

TEST(AlongDistanceTolerant, ReportsFeetDistancesAndAscendingIndices) {
  Line l = Step();
  float along = 0, d1 = -1, d2 = -1;
  PointF f1, f2;
  int32_t i1, i2;
  ASSERT_EQ(kit::Geom_AlongDistanceTolerant(&along, l.data(), l.count, 10.25f, 4, &f1, 1, &d1, &i1,
                                            2, 0.5f, &f2, 1, &d2, &i2),
            1);
  // The second point lies before the first, so the result is negative: 4 units back to the bend at
  // (10,0) and 8 more to (2,0).
  EXPECT_FLOAT_EQ(along, -12);
  EXPECT_EQ(f1.x, 10);
  EXPECT_EQ(f1.y, 4);
  EXPECT_EQ(f2.x, 2);
  EXPECT_EQ(f2.y, 0);
  EXPECT_FLOAT_EQ(d1, 0.25f);
  EXPECT_FLOAT_EQ(d2, 0.5f);
  // The indices are sorted, not tied to their points: i1 is the lower one although it belongs to
  // the second point. Feet and distances do stay with their own points, so an index must not be
  // paired with the foot of the same number.
  EXPECT_EQ(i1, 0);
  EXPECT_EQ(i2, 1);
}

TEST(AlongDistanceTolerant, FromTheLastVertexReadsWithinThePolyline) {
  Line l = Step();
  float along = 0;
  PointF f1, f2;
  int32_t i1, i2;
  ASSERT_EQ(kit::Geom_AlongDistanceTolerant(&along, l.data(), l.count, 20, 10, &f1, 1, nullptr,
                                            &i1, 2, 0, &f2, 1, nullptr, &i2),
            1);
  // The whole way back from the end to (2,0): 10 + 10 + 8.
  EXPECT_FLOAT_EQ(along, -28);
  EXPECT_EQ(i1, 0);
  EXPECT_EQ(i2, 3);
  ASSERT_EQ(kit::Geom_AlongDistanceTolerant(&along, l.data(), l.count, 20, 10, &f1, 1, nullptr,
                                            &i1, 20, 10, &f2, 1, nullptr, &i2),
            1);
  EXPECT_EQ(along, 0);
}

TEST(AlongDistanceTolerant, FailsWhenAPointIsOffThePolyline) {
  Line l = Step();
  float along = 77;
  // (5,3) is 3 units from the line and the tolerance is 1, so the call fails and along keeps its
  // value. The feet, distances and indices may all be null.
  EXPECT_EQ(kit::Geom_AlongDistanceTolerant(&along, l.data(), l.count, 2, 0, nullptr, 1, nullptr,
                                            nullptr, 5, 3, nullptr, 1, nullptr, nullptr),
            0);
  EXPECT_EQ(along, 77);
}

struct TurnCase {
  const char* name;
  PointF a, b, c;
  double turn;
};

class TurnAngle : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnAngle, IsDepartureMinusApproachWrappedPositive) {
  const TurnCase& t = GetParam();
  // kit::TurnAngle needs its qualifier, since the fixture has the same name. turn is toC - toA,
  // raised by a full turn if negative, with both angles measured outward from b. For StraightOn
  // that is 0 - pi, which becomes pi; for Left it is pi/2 - pi, which becomes 1.5 pi.
  kit::TurnAngle r = kit::Geom_TurnAngle(t.a.x, t.a.y, t.b.x, t.b.y, t.c.x, t.c.y);
  EXPECT_NEAR(r.turn, t.turn, 1e-6);
  // Widened to double before subtracting, so that the expected angle is not rounded to float
  // first.
  EXPECT_DOUBLE_EQ(r.toA, std::atan2(double{t.a.y} - t.b.y, double{t.a.x} - t.b.x));
  EXPECT_DOUBLE_EQ(r.toC, std::atan2(double{t.c.y} - t.b.y, double{t.c.x} - t.b.x));
}

const double kPi = std::acos(-1.0);

INSTANTIATE_TEST_SUITE_P(
    Cases, TurnAngle,
    ::testing::Values(TurnCase{"StraightOn", {0, 0}, {1, 0}, {2, 0}, kPi},
                      TurnCase{"Left", {0, 0}, {1, 0}, {1, 1}, 1.5 * kPi},
                      TurnCase{"Right", {0, 0}, {1, 0}, {1, -1}, 0.5 * kPi},
                      TurnCase{"Back", {0, 0}, {1, 0}, {0, 0}, 0}),
    [](const auto& info) { return info.param.name; });

// Each caller gets its own result: threads computing different turns at the
// same time never see each other's.
TEST(TurnAngle, ResultsArePerCaller) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      // Gives -1.5, -0.5, 0.5 and 1.5, so the threads have different toC angles and a result
      // leaking from one to another would show.
      const float cx = static_cast<float>(t) - 1.5f;
      const kit::TurnAngle want = kit::Geom_TurnAngle(0, 0, 1, 0, 1 + cx, 1);
      for (int i = 0; i < 20000; ++i) {
        kit::TurnAngle got = kit::Geom_TurnAngle(0, 0, 1, 0, 1 + cx, 1);
        // Exact comparison is right here, as the same inputs are computed by the same function.
        if (got.turn != want.turn || got.toC != want.toC) ++wrong;
      }
    });
  }
  // Joining comes before the count is read, and before wrong goes out of scope, since the threads
  // hold a reference to it. Destroying a joinable std::thread would end the program.
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}


// A road leaves (0,0) by a 1-unit stub, bends at (10,0) and runs north.
struct ArmCase {
  const char* what;
  int32_t from;
  int dir;
  int32_t limit;
  float probe;
  PointF expected;
};

// The near distance is 2 throughout, so vertex 1, only 1 unit away, is passed over. limit is the
// last vertex considered, but it does not stop the probe: with limit 1 no vertex qualifies, and 32
// units along the line are 10 to the bend plus 22 north, giving (10,22).
TEST(ArmPoint, TakesTheFirstVertexBeyondTheNearPointWithinTheProbe) {
  const Line line{{0, 0}, {1, 0}, {10, 0}, {10, 40}};
  const ArmCase cases[] = {
      {"the stub is skipped, the bend taken", 0, 1, 3, 32, {10, 0}},
      {"a bend beyond the probe: the point the probe reaches", 0, 1, 3, 5, {5, 0}},
      {"a limit before the first far vertex: the probe's point", 0, 1, 1, 32, {10, 22}},
      {"backward from the end: the bend", 3, -1, 0, 45, {10, 0}},
      {"backward with a short probe", 3, -1, 0, 8, {10, 32}},
      {"backward from the start: the start itself", 0, -1, 0, 32, {0, 0}},
  };
  for (const ArmCase& c : cases) {
    const PointF p =
        kit::Geom_ArmPoint(line.data(), line.count, c.from, c.dir, c.limit, c.probe, 2);
    EXPECT_NEAR(p.x, c.expected.x, 1e-4) << c.what;
    EXPECT_NEAR(p.y, c.expected.y, 1e-4) << c.what;
  }
  // An empty line gives a zero x instead of reading a point.
  const PointF none = kit::Geom_ArmPoint(nullptr, 0, 0, 1, 0, 32, 2);
  EXPECT_EQ(none.x, 0.0f);
}

}  // namespace
