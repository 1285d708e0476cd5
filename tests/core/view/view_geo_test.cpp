// The geographic slots (37 to 40, 42) against PROJ's polyconic on the
// Krassovsky ellipsoid and the map's affine step, plane mode, and the
// geographic coordinate mode of the frame setup.
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/view/view_frame.h"
#include "tests/core/view/view_test_support.h"
#include "tests/kit/geodesy_support.h"
#include "tests/support/proj_reference.h"

namespace {

using test::Polyconic;
using viewtest::World;

// The tests multiply differences in map units by metresPerUnit, 0.1 here, so 50 units read as 5 m.
const kit::GisJC kJc{0.1, 0, 117, 0.6, 0.8, 150000.0, 2500000.0};

// PROJ's map point of kJc in floats.
MapPointF ProjToMap(const Polyconic& poly, double lon, double lat) {
  // The results are narrowed because the slots return floats too. Beyond 2^24 units neighbouring
  // floats are at least 2 units apart, 0.2 m at this scale, so an exact match is not to be
  // expected.
  const PJ_XY p = poly.ToMap(kJc, lon, lat);
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// The engine borrows the geodesy that k holds. k is declared before w and so is destroyed after
// it, and TearDown detaches the pointer before either goes.
class GeoSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    w.engine()->geodesy = k.created.geodesy;
    w.map()->projection = kJc;
    // The box spans 2e8 units each way, while the 480 pixel frame of the screen test takes only
    // 96,000 units at 200 units per pixel.
    w.map()->base.box[0] = w.map()->base.box[1] = -1e8f;
    w.map()->base.box[2] = w.map()->base.box[3] = 1e8f;
  }
  void TearDown() override { w.engine()->geodesy = nullptr; }
  geotest::KrassovskyGeodesy k;
  World w;
};

TEST_F(GeoSlots, ForwardAndInverseAgreeWithProj) {
  Polyconic poly(kJc.centralMeridian);
  ASSERT_TRUE(poly.ok());
  MapHandle cell = w.view()->mapCell;
  double forward = 0, inverse = 0;
  // Steps of 2.5 and 0.5 are exact in binary, so both loops reach their end values and the casts
  // to float change nothing: 13 latitudes by 9 longitudes, on both sides of the central meridian.
  for (double lat = 20; lat <= 50; lat += 2.5)
    for (double lon = 115; lon <= 119; lon += 0.5) {
      const float lonF = static_cast<float>(lon), latF = static_cast<float>(lat);
      float x, y;
      ASSERT_EQ(Map_LonLatToMap(cell, &x, &y, lonF, latF), 1);
      const MapPointF p = Map_LonLatToMapProjected(cell, lonF, latF);
      EXPECT_EQ(p.x, x);
      EXPECT_EQ(p.y, y);
      const MapPointF ref = ProjToMap(poly, lonF, latF);
      forward = std::max({forward, std::fabs(x - ref.x) * kJc.metresPerUnit,
                          std::fabs(y - ref.y) * kJc.metresPerUnit});
      float lon2, lat2;
      ASSERT_EQ(Map_MapToLonLat(cell, x, y, &lon2, &lat2), 1);
      // PROJ inverts the slot's own x and y, not its own forward result, so the forward difference
      // does not leak into the inverse one.
      const PJ_LP back = poly.FromMap(kJc, x, y);
      inverse = std::max({inverse, std::fabs(lon2 - back.lam), std::fabs(lat2 - back.phi)});
    }
  std::printf("slots 40/42 against PROJ: %.3f m; slot 39: %.2e degrees\n", forward, inverse);
  EXPECT_LT(forward, 5.0);
  // The projection departs from PROJ's by design by up to a few metres, and
  // longitudes near 117 degrees are floats 7.6e-6 degrees apart.
  EXPECT_LT(inverse, 10.0 / 111120);
}

TEST_F(GeoSlots, ScreenAndLonLatThroughTheView) {
  Polyconic poly(kJc.centralMeridian);
  const MapPointF centre = ProjToMap(poly, 116.4, 39.9);
  // 20 m per pixel: the inverse projection (within 1e-6 radians) and float
  // degrees stay well inside a pixel.
  ASSERT_EQ(w.Frame(centre.x, centre.y, 200.0, 0.3, 200, 150), 1);
  int32_t x, y;
  // The centre came from PROJ and the slot may differ from it by up to 5 m, a quarter of a pixel
  // here, so the point must land within a pixel of the anchor.
  ASSERT_EQ(MapView_LonLatToScreen(w.view(), &x, &y, 116.4f, 39.9f), 1);
  EXPECT_NEAR(x, 200, 1);
  EXPECT_NEAR(y, 150, 1);
  int32_t x2, y2;
  ASSERT_EQ(MapView_LonLatToScreen2(w.view(), &x2, &y2, 116.4f, 39.9f), 1);
  EXPECT_EQ(x2, x);
  EXPECT_EQ(y2, y);
  for (int32_t sy = 0; sy < 300; sy += 50)
    for (int32_t sx = 0; sx < 400; sx += 50) {
      float lon, lat;
      ASSERT_EQ(MapView_ScreenToLonLat(w.view(), sx, sy, &lon, &lat), 1);
      float mx, my;
      ASSERT_EQ(MapView_ScreenToMapPt(w.view(), sx, sy, &mx, &my), 1);
      const PJ_LP ref = poly.FromMap(kJc, mx, my);
      EXPECT_NEAR(lon, ref.lam, 10.0 / 111120);
      EXPECT_NEAR(lat, ref.phi, 10.0 / 111120);
      int32_t bx, by;
      ASSERT_EQ(MapView_LonLatToScreen(w.view(), &bx, &by, lon, lat), 1);
      EXPECT_NEAR(bx, sx, 1);
      EXPECT_NEAR(by, sy, 1);
    }
}

TEST_F(GeoSlots, PlaneModeIsTheIdentityExceptForSlot42) {
  w.engine()->mode = 1;
  MapHandle cell = w.view()->mapCell;
  float x, y, lon, lat;
  ASSERT_EQ(Map_LonLatToMap(cell, &x, &y, 116.5f, 40.0f), 1);
  EXPECT_EQ(x, 116.5f);
  EXPECT_EQ(y, 40.0f);
  ASSERT_EQ(Map_MapToLonLat(cell, 3.0f, 4.0f, &lon, &lat), 1);
  EXPECT_EQ(lon, 3.0f);
  EXPECT_EQ(lat, 4.0f);
  const MapPointF p = Map_LonLatToMapProjected(cell, 116.5f, 40.0f);
  EXPECT_NE(p.x, 116.5f);
  // Back in projected mode, so the refusals below do not come from plane mode. Slot 42 returns its
  // point by value and has no status: without a map it hands the input back, where the other two
  // return 0.
  w.engine()->mode = 0;
  const MapPointF none = Map_LonLatToMapProjected(nullptr, 116.5f, 40.0f);
  EXPECT_EQ(none.x, 116.5f);
  EXPECT_EQ(Map_LonLatToMap(nullptr, &x, &y, 1, 2), 0);
  EXPECT_EQ(Map_MapToLonLat(cell, NAN, 0, &lon, &lat), 0);
}

TEST_F(GeoSlots, GeographicVariablesAreConvertedOnceByTheFirstFrame) {
  viewtest::Vars& v = w.vars;
  v.coordMode = kCoordGeographic;
  v.lon = 116.4f;
  v.lat = 39.9f;
  v.widthDegrees = 0.01f;  // from the centre to the edge
  v.anchorX = 200;
  v.anchorY = 150;
  // Setup is called directly so that it reads the geographic variables set above. It then switches
  // coordMode to map units, which keeps a later frame from converting cx and cy again.
  RECT client;
  ASSERT_EQ(MapView_SetupFrame(&client, w.view(), 0, 0, 400, 300), 1);
  EXPECT_EQ(v.coordMode, kCoordMapUnits);
  float x, y;
  ASSERT_EQ(Map_LonLatToMap(w.view()->mapCell, &x, &y, 116.4f, 39.9f), 1);
  EXPECT_EQ(v.cx, x);
  EXPECT_EQ(v.cy, y);
  // The width in degrees covers half the frame, hence the factor 2. The scale divides by 480
  // pixels: 400 of client width and a margin of 40 on each side.
  const float full = static_cast<float>(2 * 0.01 * kMetresPerDegree / kJc.metresPerUnit);
  EXPECT_NEAR(v.widthUnits, full, full * 1e-5);
  EXPECT_NEAR(w.view()->requested.scale, full / 480.0, 1e-3);
  // The height covers the whole frame, not half: 380 rows against 480 columns of 0.02 degrees give
  // about 0.0158 degrees.
  EXPECT_NEAR(v.heightOut, 380 * w.view()->requested.scale * kJc.metresPerUnit / kMetresPerDegree,
              1e-6);
}

}  // namespace
