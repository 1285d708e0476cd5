/*
 * Builds map models in memory, saves them as a package, runs an engine on it and compares what the
 * engine reads with the models. The model functions add features to runs given by tile, kind and
 * layer; MapEngineFixture writes the package under its device root, then starts an engine whose
 * catalogue comes from a list of models. ExpectSameFeatures walks an open map run by run, so the
 * order of the Add calls within a run matters. Tiles made with AddTile count from 1, and tile 0
 * holds runs of its own.
 */
#include "tests/core/map/map_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/api/engine_setup.h"
#include "core/map/draw_state.h"
#include "core/map/layer_cursor.h"
#include "core/map/layer_table.h"
#include "core/map/map_table.h"
#include "tools/lib/map_member_writer.h"
#include "tools/lib/map_package_writer.h"

namespace maptest {

using tools::FeatureKind;
using tools::LayerCode;
using tools::MapFeature;
using tools::MapPoint;
using tools::RegionMap;

namespace {

// The last category byte is the low byte of the id: id 0x31010003 with category 3 gives {3, 4, 3}.
MapFeature Feature(uint32_t id, std::string name, std::vector<MapPoint> points,
                   uint8_t category = 0) {
  MapFeature f;
  f.id = id;
  f.name = std::move(name);
  f.points = std::move(points);
  f.category = {category, static_cast<uint8_t>(category + 1), static_cast<uint8_t>(id)};
  return f;
}

// The first corner is repeated at the end to close the ring; it is also the position the checks
// expect.
std::vector<MapPoint> Square(float x, float y, float side) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
}

// A zigzag of `steps` unit steps from (x, y).
std::vector<MapPoint> Zigzag(float x, float y, int steps) {
  // Gives steps + 1 points, as the start counts too: Zigzag(5000, 5000, 6000) has 6001 and ends at
  // (11000, 5000).
  std::vector<MapPoint> p{{x, y}};
  for (int i = 1; i <= steps; ++i) p.push_back({x + i, y + (i % 2)});
  return p;
}

// A name of exactly `n` bytes (GBK pairs, then ASCII).
std::string Name(size_t n, char tag) {
  // A pair is added just while a whole one fits, so none is cut in half: n = 5 gives two pairs and
  // one tag, n = 31 four pairs and 23 tags.
  std::string s;
  while (s.size() + 2 <= n && s.size() < 8) s += "\xB1\xB1";
  while (s.size() < n) s += tag;
  return s;
}

const MapPoint& PositionOf(const MapFeature& f) { return f.points.front(); }

}  // namespace

// The coordinates are multiples of one eighth, which a float holds exactly, so the checks can use
// plain equality.
RegionMap OverviewMap() {
  RegionMap m(kOverview);
  m.overview = true;
  m.extent = 60000;
  m.box = {0, 0, 100000, 100000};
  m.boxDegrees = {73, 18, 135, 54};
  m.projection = {100.0, 0.0, 105.0, 1.0, 0.0, 0.0, 0.0};
  m.AddTile({0, 0, 100000, 100000});
  m.Add(0, LayerCode(FeatureKind::kArea, 0),
        Feature(0x00000101, "Land", {{10.25f, 10.5f}, {900.75f, 10.5f}, {900.75f, 800.125f}}));
  m.Add(0, LayerCode(FeatureKind::kRoad, 1),
        Feature(0x64000102, Name(31, 'g'), {{5.5f, 6.5f}, {7.25f, 8.75f}}));
  m.Add(1, LayerCode(FeatureKind::kRoad, 1),
        Feature(0x64000103, "G1", {{30.0f, 40.0f}, {31.5f, 42.25f}, {-3.5f, 7.0f}}));
  m.Add(1, LayerCode(FeatureKind::kPoint, 2), Feature(0xC8000104, "Capital", {{500, 600}}));
  return m;
}

// The top byte of an id is the layer, plus 100 for roads and 200 for points: 0x67000002 is on road
// layer 3 (0x67 = 103).
RegionMap RegionA() {
  RegionMap m("R1");
  m.extent = 25000;
  m.box = {0, 0, 70000, 70000};
  m.boxDegrees = {116.0f, 39.0f, 117.0f, 40.0f};
  m.styleName = "StyleR1";
  m.lengthFactor = 1.25f;
  m.shellPart = "shell part of R1";
  m.projection = {2.0, 0.5, 117.0, 0.9998, 0.0175, 500000.0, -4000000.0};
  m.AddTile({0, 0, 1000, 1000});
  m.AddTile({1000, 0, 2000, 1000});  // empty
  m.AddTile({1000, 2000, 3000, 4000});
  m.AddTile({3000, 3000, 5000, 5000});
  for (int i = 0; i < 3; ++i)  // an odd run in tile 0
    m.Add(0, LayerCode(FeatureKind::kArea, 0),
          Feature(0x00010000u + i, Name(5 + i, 'a'), Square(100.0f + 50 * i, 200, 20), 1));
  m.Add(1, LayerCode(FeatureKind::kArea, 5), Feature(0x05010001, "Park", Square(10, 10, 30), 2));
  m.Add(3, LayerCode(FeatureKind::kArea, 49),
        Feature(0x31010002, Name(31, 'b'), Square(1010, 2020, 40), 3));
  m.Add(3, LayerCode(FeatureKind::kArea, 49), Feature(0x31010003, "", Square(1100, 2100, 5), 3));

  m.Add(0, LayerCode(FeatureKind::kRoad, 0),
        Feature(0x64000001, Name(31, 'r'), Zigzag(5000, 5000, 6000), 4));
  m.Add(3, LayerCode(FeatureKind::kRoad, 3),
        Feature(0x67000002, Name(31, 's'), {{1010, 2020}, {1020, 2030}, {1000, 2100}}, 5));
  // A road of a single point, for which ExpectSameFeatures expects a stored point count of 0.
  m.Add(3, LayerCode(FeatureKind::kRoad, 3), Feature(0x67000003, "One", {{1500, 2500}}, 5));
  for (int i = 0; i < 5; ++i)  // an odd run of short names, one empty
    m.Add(4, LayerCode(FeatureKind::kRoad, 49),
          Feature(0x95000010u + i, i == 2 ? "" : Name(i + 1, 'c'),
                  {{3000.0f + i, 3000}, {3100.0f + i, 3050}}, 6));

  m.Add(0, LayerCode(FeatureKind::kPoint, 0), Feature(0xC8000001, "P0", {{123.5f, 456.25f}}, 7));
  m.Add(0, LayerCode(FeatureKind::kPoint, 0), Feature(0xC8000002, Name(31, 'p'), {{7, 8}}, 7));
  for (int i = 0; i < 3; ++i)
    m.Add(1, LayerCode(FeatureKind::kPoint, 10),
          Feature(0xD2000003u + i, Name(3, 'q'), {{10.0f * i, 20.0f * i}}, 8));
  m.Add(3, LayerCode(FeatureKind::kPoint, 49), Feature(0xF9000006, "Tile3", {{1010, 2020}}, 9));
  return m;
}

// The box spans the origin, so coordinates of both signs occur. "Far" starts at (-4500.5,
// 4000.25), which lies in neither tile's box, and is put in tile 0.
RegionMap RegionB() {
  RegionMap m("R2");
  m.extent = 50000;
  m.box = {-5000, -5000, 5000, 5000};
  m.boxDegrees = {120.0f, 30.0f, 121.0f, 31.0f};
  m.projection = {1.0, 0.0, 123.0, 1.0, 0.0, 500000.0, 0.0};
  m.AddTile({-5000, -5000, 0, 0});
  m.AddTile({0, 0, 5000, 5000});
  m.Add(2, LayerCode(FeatureKind::kArea, 1), Feature(0x01020001, "Lake", Square(10, 10, 100), 1));
  m.Add(1, LayerCode(FeatureKind::kRoad, 2),
        Feature(0x66020002, "Ring", {{-4000, -4000}, {-3000, -4000}, {-3000, -3000}}, 2));
  m.Add(0, LayerCode(FeatureKind::kRoad, 2),
        Feature(0x66020003, "Far", {{-4500.5f, 4000.25f}, {-4400, 4000}}, 2));
  m.Add(2, LayerCode(FeatureKind::kPoint, 4), Feature(0xCC020004, "Inn", {{4000, 4000}}, 3));
  return m;
}

// Ids start at seed * 256, so seed 5 yields 0x501 to 0x503, with the area and the road at (5, 5)
// and the point at (5, 6). Seeds from 0 to 1990 keep the features inside the box.
RegionMap SmallRegion(const std::string& name, int seed) {
  RegionMap m(name);
  auto s = static_cast<float>(seed);
  m.box = {0, 0, 2000, 2000};
  m.AddTile({0, 0, 2000, 2000});
  auto id = static_cast<uint32_t>(seed) << 8;
  m.Add(1, LayerCode(FeatureKind::kArea, 0), Feature(id + 1, name + "a", Square(s, s, 10)));
  m.Add(1, LayerCode(FeatureKind::kRoad, 0),
        Feature(id + 2, name + "r", {{s, s}, {s + 10, s}, {s + 10, s + 10}}));
  m.Add(1, LayerCode(FeatureKind::kPoint, 0), Feature(id + 3, name + "p", {{s, s + 1}}));
  return m;
}

tools::MapPackage SmallPackage(const std::string& version) {
  tools::MapPackage p;
  p.version = version;
  p.maps = {OverviewMap(), RegionA(), RegionB()};
  std::string style = tools::EmptyStyleBlock();
  // Marking the first and last byte makes a copy that is cut short or shifted differ from this
  // block.
  style[0] = 'S';
  style[tools::kStyleBlockBytes - 1] = 'E';
  p.styles.emplace_back("StyleR1", style);
  return p;
}

void FillCatalog(MapCatalog* catalog, const std::vector<RegionMap>& maps) {
  for (size_t i = 0; i < maps.size(); ++i) {
    RegionEntry& e = catalog->entries[i];
    // Clearing the field first leaves zeros behind a shorter name; copying at most sizeof e.name -
    // 1 bytes cuts a longer one and keeps its terminator.
    std::memset(e.name, 0, sizeof e.name);
    std::memcpy(e.name, maps[i].name.data(), std::min(maps[i].name.size(), sizeof e.name - 1));
    e.extent = maps[i].extent;
    e.box[0] = maps[i].box.minX;
    e.box[1] = maps[i].box.minY;
    e.box[2] = maps[i].box.maxX;
    e.box[3] = maps[i].box.maxY;
  }
  catalog->firstKindCount = static_cast<int32_t>(maps.size());
}

MapEngineFixture::MapEngineFixture(const tools::MapPackage& package) {
  tools::SaveMapPackage(package, root_.Host(tools::kMapPackageFile));
  Start(package.maps);
}

// The bytes are written unchanged and are not checked against the catalogue, so a test can pass a
// package that differs from it.
MapEngineFixture::MapEngineFixture(const std::string& packageBytes,
                                   const std::vector<RegionMap>& catalog) {
  test::WriteHostFile(root_.Host(tools::kMapPackageFile), packageBytes);
  Start(catalog);
}

void MapEngineFixture::Start(const std::vector<RegionMap>& catalog) {
  engine_ = MapEngine_New();
  MapEngine_SetDataDir(engine_, "\\");
  std::strcpy(engine_->catalog->mapDir, "\\");
  FillCatalog(engine_->catalog, catalog);
  DrawState_Defaults(engine_->draw);
}

// The body runs before the members are destroyed, so the engine ends while its device root still
// exists.
MapEngineFixture::~MapEngineFixture() { MapEngine_Free(engine_); }

MapHandle MapEngineFixture::Open(const std::string& name) const {
  return MapEngine_OpenMap(engine_, 0, name.c_str(), "sa", 0);
}

namespace {

// The context is the vector handed to RecordMapEvents, which therefore has to outlive the events
// the engine sends.
intptr_t RecordEvent(CallbackPair* pair, int32_t code, int32_t phase, intptr_t value) {
  static_cast<std::vector<MapEvent>*>(pair->context)->push_back({code, phase, value});
  return 0;
}

// A feature with more points is expected to come back cut to kPolylinePoints - 1. The count is
// asserted before the loop because it bounds the index into want.points; a failure leaves just
// this function, and the caller goes on with the next feature.
void ExpectPoints(const MapContext* map, const FeatureView* f, const MapFeature& want) {
  auto polyline = std::make_unique<FeaturePolyline>();
  int32_t n = Feature_DecodePolyline(map, f, polyline.get());
  ASSERT_EQ(n, static_cast<int32_t>(std::min<size_t>(want.points.size(), kPolylinePoints - 1)));
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(polyline->points[i].x, want.points[i].x) << "point " << i;
    EXPECT_EQ(polyline->points[i].y, want.points[i].y) << "point " << i;
  }
}

template <class View>
void ExpectHead(const View* v, const MapFeature& want, kit::PointF at) {
  EXPECT_EQ(*v->id, want.id);
  // The name is read by its stored length, not up to a terminator, so a nameless feature must have
  // length 0.
  EXPECT_EQ(std::string(v->name, *v->nameLength), want.name);
  EXPECT_EQ(at.x, PositionOf(want).x);
  EXPECT_EQ(at.y, PositionOf(want).y);
}

}  // namespace

void RecordMapEvents(MapEngine* engine, std::vector<MapEvent>* events) {
  engine->draw->mapEventPair = {5004, events};
  engine->draw->mapEventFn = RecordEvent;
}

void ExpectSameFeatures(const MapContext* map, const RegionMap& model, FeatureKind kind) {
  int n = tools::TableTileCount(model);
  // Includes n itself, because the table's tiles count from 1 and tile 0 comes on top of them.
  for (int t = 0; t <= n; ++t) {
    for (int l = 0; l < tools::kLayersPerKind; ++l) {
      SCOPED_TRACE("tile " + std::to_string(t) + " layer " + std::to_string(l));
      const auto& run = model.Run(kind, t, l);
      int32_t code = LayerCode(kind, l);
      size_t i = 0;
      if (kind == FeatureKind::kPoint) {
        PointCursor c;
        for (auto* v = PointLayer_First(map, t, code, &c); v; v = PointLayer_Next(map, &c), ++i) {
          ASSERT_LT(i, run.size());
          kit::PointF at{};
          ASSERT_EQ(PointFeature_Position(map, v, &at), 1);
          ExpectHead(v, run[i], at);
        }
      } else {
        LayerCursor c;
        for (auto* v = Layer_First(map, t, code, &c); v; v = Layer_Next(map, &c), ++i) {
          ASSERT_LT(i, run.size());
          kit::PointF at{};
          ASSERT_EQ(Feature_Position(map, v, &at), 1);
          ExpectHead(v, run[i], at);
          // The stored count is one less than the number of points: 4 for a Square, 0 for a road
          // of one point, 6000 for the long zigzag.
          EXPECT_EQ(*v->pointCount, static_cast<int16_t>(run[i].points.size() - 1));
          ExpectPoints(map, v, run[i]);
        }
      }
      // Catches a walk that ends early, while the ASSERT_LT in the loops stops a surplus feature
      // before run[i] reads past the end.
      EXPECT_EQ(i, run.size());
    }
  }
}

// Needs no model: the tile count comes from the map's own table, and without a table just tile 0
// is walked.
size_t CountWalked(const MapContext* map, int32_t kind) {
  size_t count = 0;
  const LayerTable* t = LayerTable_Walkable(map, static_cast<LayerKind>(kind));
  int32_t tiles = t ? t->tiles : 0;
  for (int32_t tile = 0; tile <= tiles; ++tile) {
    for (int32_t l = 0; l < kLayersPerKind; ++l) {
      // Kind 0 with layer 5 gives 105, kind 1 with layer 3 gives 203.
      int32_t code = 100 * (kind + 1) + l;
      if (kind == kLayerPoint) {
        PointCursor c;
        for (auto* v = PointLayer_First(map, tile, code, &c); v; v = PointLayer_Next(map, &c))
          ++count;
      } else {
        LayerCursor c;
        for (auto* v = Layer_First(map, tile, code, &c); v; v = Layer_Next(map, &c)) ++count;
      }
    }
  }
  return count;
}

}  // namespace maptest
