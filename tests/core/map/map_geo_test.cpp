// Positions of an open map: the engine's Geodesy made at start from the map
// package, the map's conversions against PROJ's polyconic on the Krassovsky
// ellipsoid, coordinate mode 1, the unit scale and base API slots 44 and 45.
#include "core/api/engine_setup.h"
#include "core/map/map_geo.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base_api.h"
#include "core/map/draw_state.h"
#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "kit/geodesy.h"
#include "tests/core/map/map_test_support.h"
#include "tests/support/proj_reference.h"
#include "tools/lib/geodesy_writer.h"
#include "tools/lib/map_package_writer.h"

namespace {

using kit::PointF;

// R1's projection here: 2 metres per unit about 117 degrees east, turned
// by a rotation (c, s) with c^2 + s^2 = 1.
constexpr double kK = 2.0, kC = 0.6, kS = 0.8, kX0 = 150000.0, kY0 = 2500000.0;
const kit::GisJC kJc{kK, 0.5, 117.0, kC, kS, kX0, kY0};

tools::MapPackage Package() {
  tools::MapPackage p = maptest::SmallPackage();
  p.maps[1].projection = {kK, 0.5, 117.0, kC, kS, kX0, kY0};
  return p;
}

class StartedEngine : public ::testing::Test {
 protected:
  StartedEngine() : fx_(Package()) {}
  void SetUp() override {
    ASSERT_EQ(MapEngine_Start(fx_.engine()), 1);
    handle_ = fx_.Open("R1");
    ASSERT_NE(handle_, nullptr);
  }
  MapEngine* engine() const { return fx_.engine(); }
  const MapContext* map() const { return *handle_; }
  maptest::MapEngineFixture fx_;
  MapHandle handle_ = nullptr;
};

TEST_F(StartedEngine, StartMakesTheGeodesyFromThePackageAndKeepsTheDataDirectory) {
  const kit::Geodesy* g = engine()->geodesy;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->engine, engine());
  EXPECT_EQ(g->arcsRead, 1);
  EXPECT_EQ(g->arcs[30], tools::KrassovskyArcs()[30]);
  // Map paths name the package already; the directory must not grow.
  EXPECT_STREQ(engine()->dataDir, "\\");
  // A second start replaces the record (the leak checker sees the first).
  ASSERT_EQ(MapEngine_Start(engine()), 1);
  EXPECT_EQ(engine()->geodesy->arcsRead, 1);
  EXPECT_STREQ(engine()->dataDir, "\\");
  EXPECT_NE(fx_.Open("R2"), nullptr);
}

TEST_F(StartedEngine, OpeningSetsTheUnitScale) {
  EXPECT_EQ(map()->routing.unitScale, 0.5f);
  EXPECT_EQ(map()->routing.unitScale, Geo_MetresToUnits(map(), 1.0f));
}

TEST_F(StartedEngine, ConversionsAgreeWithProj) {
  test::Polyconic poly(kJc.centralMeridian);
  ASSERT_TRUE(poly.ok());
  double forward = 0, inverse = 0, roundTrip = 0;
  for (double lat = 20; lat <= 50; lat += 2.5) {
    for (double lon = 115; lon <= 119; lon += 0.5) {
      const float lonF = static_cast<float>(lon), latF = static_cast<float>(lat);
      PointF ours{};
      ASSERT_EQ(Geo_LonLatToMap(&ours, map(), lonF, latF), 1);
      const PJ_XY proj = poly.ToMap(kJc, lonF, latF);
      const PointF ref{static_cast<float>(proj.x), static_cast<float>(proj.y)};
      forward = std::max({forward, std::fabs(ours.x - ref.x) * kK, std::fabs(ours.y - ref.y) * kK});
      // PROJ's map point back to degrees, the error in metres.
      PointF back{};
      ASSERT_EQ(Geo_MapToLonLat(&back, map(), ref.x, ref.y), 1);
      const double metresPerDegree = 111320.0;
      inverse = std::max({inverse, std::fabs(back.y - latF) * metresPerDegree,
                          std::fabs(back.x - lonF) * metresPerDegree * std::cos(lat * M_PI / 180)});
      // Our own round trip, in radians.
      ASSERT_EQ(Geo_MapToLonLat(&back, map(), ours.x, ours.y), 1);
      roundTrip = std::max({roundTrip, std::fabs(back.x - lonF) * M_PI / 180,
                            std::fabs(back.y - latF) * M_PI / 180});
    }
  }
  std::printf(
      "map R1 against +proj=poly +ellps=krass, 2 degrees about the central meridian, "
      "latitudes 20..50: forward %.3f m, inverse %.3f m; round trip %.3g rad\n",
      forward, inverse, roundTrip);
  // The projection departs from the standard polyconic by a few metres; the
  // inverse adds half its bisection width (0.5e-6 rad, about 3 m).
  EXPECT_LT(forward, 5.0);
  EXPECT_LT(inverse, 10.0);
  EXPECT_LT(roundTrip, 1e-6);
}

TEST_F(StartedEngine, CoordinateModeOnePassesMapUnits) {
  engine()->mode = 1;
  PointF p{};
  ASSERT_EQ(Geo_ToMapUnits(&p, map(), 1234.5f, -77.25f), 1);
  EXPECT_EQ(p.x, 1234.5f);
  EXPECT_EQ(p.y, -77.25f);
  ASSERT_EQ(Geo_MapToLonLat(&p, map(), 99.5f, 1000.0f), 1);
  EXPECT_EQ(p.x, 99.5f);
  EXPECT_EQ(p.y, 1000.0f);
  // The plain projection does not pass through.
  ASSERT_EQ(Geo_LonLatToMap(&p, map(), 117.0f, 30.0f), 1);
  EXPECT_NE(p.x, 117.0f);
  engine()->mode = 0;
  PointF q{};
  ASSERT_EQ(Geo_ToMapUnits(&q, map(), 117.0f, 30.0f), 1);
  EXPECT_EQ(q.x, p.x);
  EXPECT_EQ(q.y, p.y);
}

TEST_F(StartedEngine, RefusedPositionsWriteNothing) {
  const PointF untouched{-1, -1};
  struct Case {
    const char* what;
    float lon, lat;
  } cases[] = {{"latitude beyond 90", 117, 90.5f}, {"NaN latitude", 117, NAN}};
  for (const Case& c : cases) {
    PointF p = untouched;
    EXPECT_EQ(Geo_LonLatToMap(&p, map(), c.lon, c.lat), 0) << c.what;
    EXPECT_EQ(Geo_ToMapUnits(&p, map(), c.lon, c.lat), 0) << c.what;
    EXPECT_EQ(p.x, untouched.x) << c.what;
  }
  PointF p = untouched;
  EXPECT_EQ(Geo_MapToLonLat(&p, map(), NAN, 0), 0);
  EXPECT_EQ(p.y, untouched.y);
}

TEST(MapGeo, WithoutAMapOrAGeodesyNothingIsConverted) {
  maptest::MapEngineFixture fx(maptest::SmallPackage());
  MapHandle handle = fx.Open("R1");  // the engine has not started: no Geodesy
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(fx.engine()->geodesy, nullptr);
  PointF p{-1, -1};
  EXPECT_EQ(Geo_LonLatToMap(&p, *handle, 117, 30), 0);
  EXPECT_EQ(Geo_ToMapUnits(&p, *handle, 117, 30), 0);
  EXPECT_EQ(Geo_MapToLonLat(&p, *handle, 0, 0), 0);
  EXPECT_EQ(Geo_LonLatToMap(&p, nullptr, 117, 30), 0);
  EXPECT_EQ(Geo_MapToLonLat(&p, nullptr, 0, 0), 0);
  EXPECT_EQ(p.x, -1.0f);
  // Mode 1 needs no Geodesy.
  fx.engine()->mode = 1;
  EXPECT_EQ(Geo_ToMapUnits(&p, *handle, 5, 6), 1);
  EXPECT_EQ(p.x, 5.0f);
  EXPECT_EQ(Geo_UnitsToMetres(nullptr, 3), 0.0f);
  EXPECT_EQ(Geo_MetresToUnits(nullptr, 3), 0.0f);
}

TEST(MapGeo, WithoutThePackageTheArcsComeFromTheIntegral) {
  test::DeviceRoot root;
  MapEngine* e = MapEngine_New();
  MapEngine_SetDataDir(e, "\\nowhere\\");
  ASSERT_EQ(MapEngine_Start(e), 1);
  ASSERT_NE(e->geodesy, nullptr);
  EXPECT_EQ(e->geodesy->arcsRead, 0);
  EXPECT_STREQ(e->dataDir, "\\nowhere\\");
  // A directory that fills its field without a zero.
  std::memset(e->dataDir, 'x', sizeof e->dataDir);
  ASSERT_EQ(MapEngine_Start(e), 1);
  EXPECT_EQ(e->geodesy->arcsRead, 0);
  EXPECT_EQ(e->dataDir[sizeof e->dataDir - 1], 'x');
  MapEngine_Free(e);
}

// Slots 44 and 45 through the base API table, for a map handle.
TEST(MapGeo, UnitSlotsOfTheBaseApi) {
  BaseApiRecord* record = BaseApi_Load();
  ASSERT_NE(record, nullptr);
  const BaseApiTable* t = record->api;
  ASSERT_EQ(t->Geo_MetresToMapUnits, &Geo_MetresToMapUnits);
  ASSERT_EQ(t->Geo_MapUnitsToMetres, &Geo_MapUnitsToMetres);
  MapContext* map = MapContext_Create(record->engine);
  ASSERT_NE(map, nullptr);
  struct Case {
    double k;
    float metres, units;
  } cases[] = {{2.5, 10, 4}, {0.5, 3, 6}, {0.1, 0.1f, 1}, {1.0, -7, -7}};
  for (const Case& c : cases) {
    map->projection.metresPerUnit = c.k;
    EXPECT_FLOAT_EQ(t->Geo_MetresToMapUnits(&map, c.metres), c.units) << c.k;
    EXPECT_FLOAT_EQ(t->Geo_MapUnitsToMetres(&map, c.units), c.metres) << c.k;
  }
  // One unit is k rounded to single precision; k metres are one unit.
  map->projection.metresPerUnit = 0.1;
  EXPECT_EQ(t->Geo_MapUnitsToMetres(&map, 1), 0.1f);
  EXPECT_EQ(t->Geo_MetresToMapUnits(&map, static_cast<float>(0.1)), 1.0f);
  // No map in the slot, no slot.
  MapContext* empty = nullptr;
  EXPECT_EQ(t->Geo_MetresToMapUnits(&empty, 5), 0.0f);
  EXPECT_EQ(t->Geo_MapUnitsToMetres(nullptr, 5), 0.0f);
  MapContext_Free(map);
  BaseApi_Exit();
}

}  // namespace
