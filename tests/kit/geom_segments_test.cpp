/*
 * Checks kit's segment intersection and point-in-polygon functions, first on small tables that pin
 * down the result codes and edge rules, then against GEOS on random input. The random tests skip
 * samples within 0.01 of a boundary, where float and double rounding may fairly disagree; the
 * tables cover those touching and level cases instead. Each random test also counts its outcomes,
 * so that it cannot pass by seeing only one kind.
 */
#include "kit/geom_segments.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using kit::PointF;

struct CrossCase {
  const char* name;
  // Each segment is x1, y1, x2, y2.
  float a[4], b[4];
  // 2 means exactly one shared point, even for collinear segments that touch at an end; 1 means a
  // collinear overlap. Negative codes mean no contact: -1 parallel, -2 collinear but apart, and
  // -3, -4 or -5 when the lines cross outside both, on b only or on a only.
  int32_t code;
  // True also for -3, -4 and -5, where the point is the crossing of the extended lines: y = x and
  // x + y = 3 meet at (1.5,1.5), beyond both segments.
  bool pointWritten;
  PointF point;
};

class IntersectSegments : public ::testing::TestWithParam<CrossCase> {};

TEST_P(IntersectSegments, GivesTheCodeAndThePoint) {
  const CrossCase& c = GetParam();
  float x = -999, y = -999;
  EXPECT_EQ(kit::Geom_IntersectSegments(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2],
                                        c.b[3], &x, &y),
            c.code);
  if (c.pointWritten) {
    EXPECT_FLOAT_EQ(x, c.point.x);
    EXPECT_FLOAT_EQ(y, c.point.y);
  } else {
    EXPECT_EQ(x, -999);
    EXPECT_EQ(y, -999);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntersectSegments,
    ::testing::Values(
        CrossCase{"Crossing", {0, 0, 10, 10}, {0, 10, 10, 0}, 2, true, {5, 5}},
        CrossCase{"Parallel", {0, 0, 10, 0}, {0, 1, 10, 1}, -1, false, {}},
        CrossCase{"CollinearSharingAnEnd", {0, 0, 5, 5}, {5, 5, 10, 10}, 2, true, {5, 5}},
        CrossCase{"CollinearSharingAStart", {5, 5, 0, 0}, {5, 5, 10, 10}, 2, true, {5, 5}},
        CrossCase{"LinesCrossOutsideBoth", {0, 0, 1, 1}, {3, 0, 4, -1}, -3, true, {1.5f, 1.5f}},
        CrossCase{"OnAOnly", {0, 0, 10, 10}, {6, 4, 7, 3}, -5, true, {5, 5}},
        CrossCase{"OnBOnly", {6, 4, 7, 3}, {0, 0, 10, 10}, -4, true, {5, 5}},
        CrossCase{"CollinearApart", {0, 0, 1, 1}, {2, 2, 3, 3}, -2, false, {}},
        CrossCase{"CollinearOverlapping", {0, 0, 4, 4}, {2, 2, 6, 6}, 1, false, {}},
        CrossCase{"VerticalAcrossHorizontal", {5, 0, 5, 10}, {0, 3, 10, 3}, 2, true, {5, 3}},
        CrossCase{"HorizontalAcrossVertical", {0, 3, 10, 3}, {5, 0, 5, 10}, 2, true, {5, 3}},
        CrossCase{"HorizontalKeepsItsHeight", {0, 3, 10, 3}, {2, 0, 4, 8}, 2, true, {2.75f, 3}},
        CrossCase{"VerticalsApart", {0, 0, 0, 5}, {1, 0, 1, 5}, -1, false, {}},
        CrossCase{"VerticalsOverlapping", {0, 0, 0, 5}, {0, 3, 0, 8}, 1, false, {}},
        CrossCase{"VerticalsSharingAnEnd", {0, 0, 0, 5}, {0, 5, 0, 9}, 2, true, {0, 5}},
        CrossCase{"VerticalsInLineApart", {0, 0, 0, 1}, {0, 2, 0, 3}, -2, false, {}},
        CrossCase{"TouchingAtAnEnd", {0, 0, 4, 4}, {4, 4, 8, 0}, 2, true, {4, 4}}),
    [](const auto& info) { return info.param.name; });

TEST(IntersectSegments, PointOutputsMayBeLeftOut) {
  EXPECT_EQ(kit::Geom_IntersectSegments(0, 0, 10, 10, 0, 10, 10, 0, nullptr, nullptr), 2);
}

// The ring is open: the edge from the last point back to the first is implied.
const PointF kSquare[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(PointInPolygon, SquareHoldsItsCentre) {
  EXPECT_EQ(kit::Geom_PointInPolygon(5, 5, kSquare, 4), 1);
  EXPECT_EQ(kit::Geom_PointInPolygon(15, 5, kSquare, 4), 0);
  EXPECT_EQ(kit::Geom_PointInPolygon(-1, 5, kSquare, 4), 0);
  EXPECT_EQ(kit::Geom_PointInPolygon(5, 11, kSquare, 4), 0);
  EXPECT_EQ(kit::Geom_PointInPolygon2(5, 5, kSquare, 4), 1);
}

TEST(PointInPolygon, NeedsThreePoints) {
  // (5,0) lies on the line between the two points given, but two points enclose nothing.
  EXPECT_EQ(kit::Geom_PointInPolygon(5, 0, kSquare, 2), 0);
  EXPECT_EQ(kit::Geom_PointInPolygon(5, 0, nullptr, 0), 0);
}

// Points level with a vertex are judged by one half-open rule, whichever
// way round the polygon runs.
struct LevelCase {
  const char* name;
  PointF p;
  int32_t inside;
};

class PointLevelWithAVertex : public ::testing::TestWithParam<LevelCase> {};

TEST_P(PointLevelWithAVertex, IsJudgedTheSameInBothOrientations) {
  const LevelCase& c = GetParam();
  // (2,5) is level with the side vertices, and each of those belongs to two edges. The half-open
  // rule has to count such a vertex once, or the point would seem to cross two edges and be
  // outside. The top and bottom vertices must count evenly, so points level with them stay
  // outside.
  const PointF diamond[] = {{5, 0}, {10, 5}, {5, 10}, {0, 5}};
  const PointF reversed[] = {{0, 5}, {5, 10}, {10, 5}, {5, 0}};
  EXPECT_EQ(kit::Geom_PointInPolygon(c.p.x, c.p.y, diamond, 4), c.inside);
  EXPECT_EQ(kit::Geom_PointInPolygon(c.p.x, c.p.y, reversed, 4), c.inside);
}

INSTANTIATE_TEST_SUITE_P(Cases, PointLevelWithAVertex,
                         ::testing::Values(LevelCase{"InsideLevelWithSideVertices", {2, 5}, 1},
                                           LevelCase{"LeftOutside", {-3, 5}, 0},
                                           LevelCase{"RightOutside", {12, 5}, 0},
                                           LevelCase{"LevelWithTheTop", {2, 10}, 0},
                                           LevelCase{"LevelWithTheBottom", {7, 0}, 0}),
                         [](const auto& info) { return info.param.name; });

// GEOS as an independent reference on random cases away from boundaries.
class GeosReference : public ::testing::Test {
 protected:
  // Each test gets its own GEOS context, and the geometries made with it have to be destroyed
  // before TearDown releases it.
  void SetUp() override { h_ = GEOS_init_r(); }
  void TearDown() override { GEOS_finish_r(h_); }

  GEOSGeometry* Segment(const float s[4]) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h_, 2, 2);
    GEOSCoordSeq_setXY_r(h_, seq, 0, s[0], s[1]);
    GEOSCoordSeq_setXY_r(h_, seq, 1, s[2], s[3]);
    // The new line takes ownership of seq, so only the returned geometry is left for the caller to
    // destroy. The same holds for the sequence and ring in Polygon().
    return GEOSGeom_createLineString_r(h_, seq);
  }
  GEOSGeometry* Point(double x, double y) { return GEOSGeom_createPointFromXY_r(h_, x, y); }
  GEOSGeometry* Polygon(const std::vector<PointF>& ring) {
    // One entry more than the ring, because GEOS requires a closed ring; the modulo below repeats
    // the first point at the end.
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h_, static_cast<unsigned>(ring.size() + 1), 2);
    for (size_t i = 0; i <= ring.size(); ++i) {
      const PointF& p = ring[i % ring.size()];
      GEOSCoordSeq_setXY_r(h_, seq, static_cast<unsigned>(i), p.x, p.y);
    }
    return GEOSGeom_createPolygon_r(h_, GEOSGeom_createLinearRing_r(h_, seq), nullptr, 0);
  }
  double Distance(const GEOSGeometry* a, const GEOSGeometry* b) {
    double d = 0;
    GEOSDistance_r(h_, a, b, &d);
    return d;
  }

  GEOSContextHandle_t h_ = nullptr;
};

TEST_F(GeosReference, SegmentCrossingsAgree) {
  // The seed is fixed so that a failing index can be reproduced. The draws form one sequence, so
  // an added or removed draw changes the later cases too.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> coord(0, 100);
  int crossings = 0, misses = 0;
  for (int i = 0; i < 3000; ++i) {
    float a[4], b[4];
    for (float& v : a) v = coord(rng);
    for (float& v : b) v = coord(rng);
    GEOSGeometry* ga = Segment(a);
    GEOSGeometry* gb = Segment(b);
    // Away from boundaries: no end within 0.01 of the other segment.
    double nearest = 1e9;
    for (int e = 0; e < 2; ++e) {
      GEOSGeometry* pa = Point(a[2 * e], a[2 * e + 1]);
      GEOSGeometry* pb = Point(b[2 * e], b[2 * e + 1]);
      nearest = std::min({nearest, Distance(pa, gb), Distance(pb, ga)});
      GEOSGeom_destroy_r(h_, pa);
      GEOSGeom_destroy_r(h_, pb);
    }
    if (nearest > 0.01) {
      float x = 0, y = 0;
      int32_t code = kit::Geom_IntersectSegments(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3], &x, &y);
      if (GEOSIntersects_r(h_, ga, gb) == 1) {
        ++crossings;
        // With the ends kept clear of the other segment, the intersection is a single point, so
        // its X and Y can be read. It is a new geometry and is destroyed separately.
        GEOSGeometry* at = GEOSIntersection_r(h_, ga, gb);
        double gx = 0, gy = 0;
        GEOSGeomGetX_r(h_, at, &gx);
        GEOSGeomGetY_r(h_, at, &gy);
        GEOSGeom_destroy_r(h_, at);
        EXPECT_EQ(code, 2) << i;
        EXPECT_NEAR(x, gx, 1e-3) << i;
        EXPECT_NEAR(y, gy, 1e-3) << i;
      } else {
        ++misses;
        // GEOS found no contact, so 1 and 2 would be wrong. -2 is left out because it needs
        // collinear segments, which random coordinates are not expected to give.
        EXPECT_TRUE(code == -1 || code == -3 || code == -4 || code == -5) << i << " " << code;
      }
    }
    GEOSGeom_destroy_r(h_, ga);
    GEOSGeom_destroy_r(h_, gb);
  }
  // Loose lower bounds, since the standard does not fix the exact values a distribution draws from
  // a given engine.
  EXPECT_GT(crossings, 300);
  EXPECT_GT(misses, 300);
}

TEST_F(GeosReference, PointInPolygonAgrees) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> unit(0, 1);
  int inside = 0, outside = 0;
  for (int poly = 0; poly < 60; ++poly) {
    // A star-shaped polygon of 3 to 24 points around (50, 50).
    int n = 3 + poly % 22;
    std::vector<float> angles(static_cast<size_t>(n));
    for (float& a : angles) a = unit(rng) * 6.2831853f;
    std::sort(angles.begin(), angles.end());
    std::vector<PointF> ring;
    for (float a : angles) {
      // Radii of 10 to 45 keep the ring between 5 and 95, inside the square the test points are
      // drawn from.
      float r = 10 + 35 * unit(rng);
      ring.push_back({50 + r * std::cos(a), 50 + r * std::sin(a)});
    }
    // Every second ring runs the other way round, so both orientations are compared.
    if (poly % 2) std::reverse(ring.begin(), ring.end());
    GEOSGeometry* g = Polygon(ring);
    GEOSGeometry* boundary = GEOSBoundary_r(h_, g);
    for (int i = 0; i < 200; ++i) {
      float x = 100 * unit(rng), y = 100 * unit(rng);
      GEOSGeometry* p = Point(x, y);
      if (Distance(p, boundary) > 0.01) {
        // GEOSContains_r returns 2 on an error, so the result is compared with 1 instead of being
        // used as a truth value.
        int32_t want = GEOSContains_r(h_, g, p) == 1 ? 1 : 0;
        EXPECT_EQ(kit::Geom_PointInPolygon(x, y, ring.data(), static_cast<int32_t>(ring.size())), want)
            << poly << " " << x << " " << y;
        (want ? inside : outside)++;
      }
      GEOSGeom_destroy_r(h_, p);
    }
    GEOSGeom_destroy_r(h_, boundary);
    GEOSGeom_destroy_r(h_, g);
  }
  EXPECT_GT(inside, 1000);
  EXPECT_GT(outside, 1000);
}

}  // namespace
