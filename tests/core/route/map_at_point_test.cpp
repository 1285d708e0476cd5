// Map lookup by position: boundary tables checked against their size, the
// map holding a point (the current map's coverage, the cached boundary, the
// other maps' boundaries) held against GEOS on the region polygons, and the
// map across the nearest border.
#include <gtest/gtest.h>
#include <geos_c.h>

#include <cstring>
#include <memory>
#include <random>

#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/route/cross_map.h"
#include "core/route/map_at_point.h"
#include "core/route/route_engine.h"
#include "tests/core/map/map_test_support.h"
#include "tools/lib/cross_map_data.h"
#include "tools/lib/province_writer.h"
#include "tools/lib/region_city.h"

namespace {

// Builds boundary tables in memory and a generated region city, then holds the position lookups
// against answers worked out another way. The table cases damage well-formed bytes one property at
// a time and expect the polygon count, or -1 for a refused table. The lookup tests share a fixture
// that owns the city and an engine opened on its package; a map has to be made current before a
// point is asked for. GEOS then judges the same points from the package's own polygons, so the two
// answers come from separate code.
std::string Square(int polygons, int deltas) {
  std::vector<std::vector<tools::MapPoint>> p;
  for (int i = 0; i < polygons; ++i) {
    // Round a 10 x 10 square (again and again for more deltas).
    const tools::MapPoint steps[4] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}};
    std::vector<tools::MapPoint> poly{{0, 0}};
    // Four deltas come back to the start: (0,0), (10,0), (10,10), (0,10), (0,0). A polygon
    // therefore has one point more than its deltas, and with none it is a single point.
    for (int d = 0; d < deltas; ++d) poly.push_back({poly.back().x + steps[d % 4].x, poly.back().y + steps[d % 4].y});
    p.push_back(poly);
  }
  return tools::BoundaryTableBytes(p);
}

// Overwrites four bytes in place and never grows the string, so `at` + 4 must not pass its end.
// The copy also works at an unaligned offset.
void PutI32(std::string* b, size_t at, int32_t v) { std::memcpy(b->data() + at, &v, 4); }

TEST(MapAtPoint, BoundaryTablesAreCheckedAgainstTheirSize) {
  const struct {
    const char* name;
    std::string bytes;
    int32_t polygons;
  } cases[] = {
      {"one polygon", Square(1, 4), 1},
      {"two polygons and a spare byte", Square(2, 3) + "x", 2},
      {"1,024 polygons", Square(1024, 1), 1024},
      {"1,025 polygons contain nothing", Square(1025, 1), -1},
      {"no polygon", Square(0, 0), -1},
      {"a delta short", Square(2, 3).substr(0, Square(2, 3).size() - 1), -1},
      {"polygon records cut", Square(3, 1).substr(0, 20), -1},
      {"a count with its high bits set",
       [] {
         std::string b = Square(1, 2);
         // The low 16 bits are still 2, the number of deltas given to Square, so a check that
         // looked at those bits alone would accept the table.
         PutI32(&b, 4, 0x00010002);
         return b;
       }(),
       -1},
      {"a negative count",
       [] {
         std::string b = Square(1, 2);
         PutI32(&b, 4, -2);
         return b;
       }(),
       -1},
      {"too short for its count", std::string("\x01\x00", 2), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Boundary_Check(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                             static_cast<int64_t>(c.bytes.size())),
              c.polygons);
  }
  const std::string sq = Square(1, 4);
  // Points into the buffer of `sq`, which must outlive it and stay unchanged.
  const auto* t = reinterpret_cast<const uint8_t*>(sq.data());
  EXPECT_TRUE(Boundary_Holds(t, 0, 5, 5));
  EXPECT_FALSE(Boundary_Holds(t, 0, 15, 5));
  EXPECT_FALSE(Boundary_Holds(t, 1, 5, 5)) << "a polygon beyond the count";
}

class CityLookup {
 public:
  CityLookup()
      : city_([] {
          tools::RegionCityOptions o;
          o.columns = 12;
          o.rows = 12;
          return tools::MakeRegionCity(o);
        }()),
        maps_(city_.package) {
    RouteEngine_Create("\\", engine());
    CrossMap_PrepareCosts(engine(), 2);
    CrossMap_PrepareNeighbours(engine());
  }
  MapEngine* engine() const { return maps_.engine(); }
  // The current map, opened.
  MapHandle Current(int index) {
    char name[12];
    // Map names run two ahead of catalogue indexes: index 0 opens "00000002".
    std::snprintf(name, sizeof name, "%08d", index + 2);
    engine()->catalog->currentIndex = index;
    MapHandle h = maps_.Open(name);
    MapEngine_ActivateMap(engine(), h);  // its layer tables, the coverage among them
    return h;
  }
  const tools::RegionCity& city() const { return city_; }

 private:
  // Must stay declared before `maps_`, whose constructor reads the city's package; members are
  // built in declaration order.
  tools::RegionCity city_;
  maptest::MapEngineFixture maps_;
};

// GEOS's answer for a point against the maps' boundary polygons.
int GeosMapAt(GEOSContextHandle_t g, const tools::MapPackage& p, double x, double y) {
  for (size_t i = 0; i < p.maps.size(); ++i) {
    const auto& poly = p.maps[i].boundary.at(0);
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(g, static_cast<unsigned>(poly.size()), 2);
    for (size_t k = 0; k < poly.size(); ++k) GEOSCoordSeq_setXY_r(g, seq, static_cast<unsigned>(k), poly[k].x, poly[k].y);
    // The ring takes over the sequence and the polygon takes over the ring, so destroying the
    // polygon below frees all three; the point is freed separately.
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(g, seq);
    GEOSGeometry* polygon = GEOSGeom_createPolygon_r(g, shell, nullptr, 0);
    GEOSGeometry* point = GEOSGeom_createPointFromXY_r(g, x, y);
    const char inside = GEOSContains_r(g, polygon, point);
    GEOSGeom_destroy_r(g, point);
    GEOSGeom_destroy_r(g, polygon);
    // GEOSContains_r gives 2 on an error, so a plain truth test would count a failure as a hit.
    // The lowest map index wins.
    if (inside == 1) return static_cast<int>(i);
  }
  return -1;
}

TEST(MapAtPoint, AgreesWithGeosOnTheRegionPolygons) {
  CityLookup f;
  MapHandle current = f.Current(0);
  ASSERT_NE(current, nullptr);
  GEOSContextHandle_t g = GEOS_init_r();
  const tools::MapBox all = {f.city().package.maps[0].box.minX, f.city().package.maps[0].box.minY,
                             f.city().package.maps[3].box.maxX, f.city().package.maps[3].box.maxY};
  std::mt19937 random(20);
  // The margin of 300 units lets some points fall outside the region, where both sides must say
  // -1.
  std::uniform_real_distribution<float> ux(all.minX - 300, all.maxX + 300), uy(all.minY - 300, all.maxY + 300);
  int inMaps = 0;
  for (int i = 0; i < 300; ++i) {
    // Moves each point to the middle of a unit cell, 812.3 to 812.5, away from whole-number edges
    // where the two could differ on what counts as inside.
    const float x = std::floor(ux(random)) + 0.5f, y = std::floor(uy(random)) + 0.5f;
    const int expected = GeosMapAt(g, f.city().package, x, y);
    ASSERT_EQ(RouteMap_AtPoint(current, x, y), expected) << x << ", " << y;
    if (expected >= 0) ++inMaps;
  }
  GEOS_finish_r(g);
  // Keeps the comparison from passing mostly on points that lie in no map.
  EXPECT_GT(inMaps, 200);
  EXPECT_EQ(f.engine()->crossMap->boundaryMap >= 1, true) << "another map's boundary is cached";
  // A point of the current map is answered from its own coverage: the
  // cache is not touched.
  const int cached = f.engine()->crossMap->boundaryMap;
  const tools::MapBox& own = f.city().package.maps[0].box;
  EXPECT_EQ(RouteMap_AtPoint(current, own.minX + 10.5f, own.minY + 10.5f), 0);
  EXPECT_EQ(f.engine()->crossMap->boundaryMap, cached);
}

TEST(MapAtPoint, NearestBorderNamesTheMapAcross) {
  CityLookup f;
  MapHandle current = f.Current(0);
  const tools::MapBox& own = f.city().package.maps[0].box;
  // Near the right edge of map 0 (the first map of the row): map 1 lies across.
  float metres = 400;
  EXPECT_EQ(RouteMap_NearestBorder(current, own.maxX - 50, (own.minY + own.maxY) / 2, &metres), 1);
  EXPECT_LE(metres, 400.0f);
  // Set afresh because the call above was given its address and may have changed it.
  metres = 5;
  EXPECT_EQ(RouteMap_NearestBorder(current, own.minX + 10, own.minY + 10, &metres), -1)
      << "no paired border within 5 m";
  // Close to a corner more than one map can be nearest, so any index but the current map's own 0
  // is accepted. This call also passes no distance.
  EXPECT_EQ(RouteMap_NearestBorder(current, own.maxX - 50, own.maxY - 50, nullptr) >= 1, true);
  int32_t index = -1;
  EXPECT_NE(Border_RecordByName(f.engine(), "00000004", &index), nullptr);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(Border_RecordByName(f.engine(), "nomap", &index), nullptr);
}

}  // namespace
