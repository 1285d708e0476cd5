// Geometry on its way into the tables, and the plane of a package.
#include "tools/mapmake/map_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "kit/geodesy.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/mapmake/map_projection.h"

namespace {

using mapmake::PlanePoint;
using tools::MapPoint;

// The second point rounds to (10, -4), as the first does, and is dropped; the other two become
// (12, -4) and (-1, 3).
TEST(WholePoints, RoundToNearestAndDropRepeats) {
  auto p = mapmake::WholePoints({{10.4, -3.6}, {10.2, -3.5}, {11.5, -3.5}, {-0.5, 2.5}});
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].x, 10);
  EXPECT_EQ(p[0].y, -4);
  EXPECT_EQ(p[1].x, 12);
  EXPECT_EQ(p[2].x, -1);  // halves away from zero
  // 1.7e7 lies above 2^24 = 16777216, beyond which a float no longer holds every whole number.
  EXPECT_THROW(mapmake::WholePoints({{0, 1.7e7}}), std::out_of_range);
}

TEST(SplitLongSteps, EveryStepFitsSixteenBitsAndTheEndsStay) {
  std::vector<MapPoint> p{{0, 0}, {100000, -70001}, {100003, -70001}};
  int64_t inserted = mapmake::SplitLongSteps(&p);
  // 100000 / 32767 is a little over 3, so the long step needs four parts of 25000 and three new
  // points. The last step of 3 units needs none.
  EXPECT_EQ(inserted, 3);
  for (size_t i = 1; i < p.size(); ++i) {
    EXPECT_LE(std::fabs(p[i].x - p[i - 1].x), 32767);
    EXPECT_LE(std::fabs(p[i].y - p[i - 1].y), 32767);
    EXPECT_EQ(p[i].x, std::round(p[i].x));
  }
  EXPECT_EQ(p[4].x, 100000);
  EXPECT_EQ(p[4].y, -70001);
  EXPECT_EQ(p.back().x, 100003);
}

TEST(Simplify, KeepsEndsAndPointsBeyondTheTolerance) {
  std::vector<MapPoint> line{{0, 0}, {10, 1}, {20, 0}, {30, 10}, {40, 0}};
  auto s = mapmake::Simplify(line, 2);
  ASSERT_EQ(s.size(), 4u);  // (10, 1) lies within 2 of the line
  EXPECT_EQ(s[1].x, 20);
  // The second argument is a number of points, not a tolerance: a tolerance of 3 would keep (20,
  // 0), which is about 6.3 from the line between (0, 0) and (30, 10).
  EXPECT_EQ(mapmake::SimplifyTo(line, 3).size(), 3u);
}

TEST(CutPolyline, PiecesShareTheirJoints) {
  std::vector<MapPoint> line;
  for (int i = 0; i < 11; ++i) line.push_back({static_cast<float>(i), 0});
  // At most 4 points a piece means 3 steps, as each joint is stored in both neighbours; 10 steps
  // give three full pieces and one of a single step.
  auto pieces = mapmake::CutPolyline(line, 4);
  ASSERT_EQ(pieces.size(), 4u);  // 0-3, 3-6, 6-9, 9-10
  EXPECT_EQ(pieces[1].front().x, 3);
  EXPECT_EQ(pieces[3].size(), 2u);
  EXPECT_EQ(pieces[3].back().x, 10);
}

TEST(MapProjection, ForwardAgreesWithTheSystemsProjectionAndInvertsWithinItsTolerance) {
  mapmake::GeoBox area;
  area.Add(mapmake::GeoPoint{1.41, 42.42});
  area.Add(mapmake::GeoPoint{1.79, 42.66});
  auto plane = mapmake::MapProjection::ForArea(area, 1.0, 100);
  const tools::GisJcRecord& r = plane.record();
  EXPECT_EQ(r.rotationC, 0);
  EXPECT_EQ(r.rotationS, 1);
  EXPECT_DOUBLE_EQ(r.centralMeridian, 1.6);
  // The south-west corner lies a margin inside the positive quadrant.
  PlanePoint sw = plane.Forward({1.41, 42.42});
  EXPECT_NEAR(sw.x, 100, 1);
  EXPECT_GE(sw.y, 100);  // the south edge is lowest on the central meridian
  EXPECT_LT(sw.y, 120);
  kit::Geodesy* g = kit::Geodesy_Create(nullptr, 0, nullptr, nullptr);
  // No data folder was passed to the system's projection, so its arc table is filled by hand and
  // marked as read.
  tools::GisJwTable arcs = tools::KrassovskyArcs();
  std::copy(arcs.begin(), arcs.end(), g->arcs);
  g->arcsRead = 1;
  kit::GisJC jc{r.metresPerUnit, r.unused, r.centralMeridian, r.rotationC, r.rotationS, r.eastOffset, r.northOffset};
  // The values are rounded to float first because the system takes floats. Unrounded, 42.43 could
  // differ by up to 2e-6 degrees, some 0.2 m, far more than the 0.01 allowed.
  for (mapmake::GeoPoint p : {mapmake::GeoPoint{1.5f, 42.5f}, {1.75f, 42.43f}, {1.6f, 42.6f}}) {
    kit::PointF system{};
    ASSERT_EQ(kit::Geo_LonLatToMap(&system, g, jc, static_cast<float>(p.lon), static_cast<float>(p.lat)), 1);
    PlanePoint ours = plane.Forward(p);
    EXPECT_NEAR(ours.x, system.x, 0.01);
    EXPECT_NEAR(ours.y, system.y, 0.01);
    mapmake::GeoPoint back = plane.Inverse(static_cast<float>(ours.x), static_cast<float>(ours.y));
    EXPECT_NEAR(back.lon, p.lon, 1e-5);
    // 6e-5 degrees of latitude is about 7 m from north to south.
    EXPECT_NEAR(back.lat, p.lat, 6e-5);
  }
  kit::Geodesy_Destroy(g);
}

TEST(LayerPlan, ClassesAreUniqueAndIdsCarryTheirClass) {
  std::set<int> codes;
  for (const tools::LayerClass& c : tools::LayerClasses()) {
    EXPECT_TRUE(codes.insert(tools::LayerCode(c.kind, c.layer)).second) << c.key;
    EXPECT_LT(c.layer, tools::kLayersPerKind);
  }
  // The top byte is the class code less 100, 305 - 100 = 205 = 0xCD, and the serial takes the
  // lower 24 bits. Serials start at 1, and 150 is refused because a kind has layers 0 to 49 only.
  EXPECT_EQ(tools::MakeObjId(305, 7), 0xCD000007u);
  EXPECT_EQ(tools::MakeObjId(100, tools::kMaxObjSerial) >> 24, 0u);
  EXPECT_THROW(tools::MakeObjId(305, tools::kMaxObjSerial + 1), std::invalid_argument);
  EXPECT_THROW(tools::MakeObjId(305, 0), std::invalid_argument);
  EXPECT_THROW(tools::MakeObjId(150, 1), std::invalid_argument);
  EXPECT_EQ(tools::BuildingLayer(0), tools::area_layer::kBuildingLow);
  EXPECT_EQ(tools::BuildingLayer(12.4), tools::area_layer::kBuildingLow);
  EXPECT_EQ(tools::BuildingLayer(12.6), tools::area_layer::kBuildingMid);
  EXPECT_EQ(tools::BuildingLayer(40.4), tools::area_layer::kBuildingMid);
  EXPECT_EQ(tools::BuildingLayer(300), tools::area_layer::kBuildingTall);
  // 300 does not fit a byte: it must stop at 255 and not wrap to 300 - 256 = 44.
  EXPECT_EQ(tools::AreaAttributes(21, 1, 300)[2], 255);
}

}  // namespace
