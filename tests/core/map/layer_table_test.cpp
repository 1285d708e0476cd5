// Layer tables and feature cursors over packages built by the writers: run
// layout, cursor ends, tiles, polyline cuts, rounded sizes, the fast-map
// buffer, load events, attributes, feature boxes and damaged tables.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/map/draw_state.h"
#include "core/map/fast_map.h"
#include "core/map/feature_boxes.h"
#include "core/map/layer_cursor.h"
#include "core/map/layer_load.h"
#include "core/map/layer_table.h"
#include "core/map/map_attr.h"
#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "kit/le_bytes.h"
#include "tests/core/map/map_test_support.h"
#include "tools/lib/huffman_writer.h"
#include "tools/lib/map_member_writer.h"
#include "tools/lib/map_package_writer.h"

namespace {

using maptest::MapEngineFixture;
using maptest::MapEvent;
using tools::FeatureKind;
using tools::LayerCode;

// Holds region R1 of the small package opened and activated. Opening loads the roads alone and
// activation adds the areas and points, so a test on this fixture can walk all three kinds. R1 has
// runs for tiles 0 to 4.
class RegionA : public ::testing::Test {
 protected:
  RegionA() : fx_(maptest::SmallPackage()) {
    map_ = fx_.Open("R1");
    MapEngine_ActivateMap(fx_.engine(), map_);
  }
  MapEngineFixture fx_;
  MapHandle map_ = nullptr;
};

TEST_F(RegionA, OddRunPadsItsPointCounts) {
  LayerCursor c;
  const FeatureView* f = Layer_First(*map_, 0, 100, &c);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(c.count, 3);
  // Three counts of 2 bytes take 8 bytes; the points follow.
  EXPECT_EQ(f->points - reinterpret_cast<const uint8_t*>(f->pointCount), 8);
  // Ids come first, four bytes each, then the positions, eight each, and only then the point
  // counts: 12 + 24 = 36 bytes for three features.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(f->pointCount) -
                reinterpret_cast<const uint8_t*>(f->id),
            3 * 4 + 3 * 8);
  EXPECT_EQ(f->pointCount[2], 4);
}

TEST_F(RegionA, CursorEnds) {
  LayerCursor c;
  EXPECT_EQ(Layer_First(*map_, 2, 205, &c), nullptr);  // the empty tile
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(Layer_First(*map_, 4, 249, &c)->id[0], 0x95000010u);
  // Layer_First has already given one feature, so the count starts at 1 and four successful calls
  // of Layer_Next make five.
  int walked = 1;
  while (Layer_Next(*map_, &c)) ++walked;
  EXPECT_EQ(walked, 5);
  EXPECT_EQ(c.index, c.count);
  EXPECT_EQ(Layer_Next(*map_, &c), nullptr);
  // Asking again past the end must not move the index, or it would run beyond count.
  EXPECT_EQ(c.index, 5);
  PointCursor p;
  ASSERT_NE(PointLayer_First(*map_, 3, 349, &p), nullptr);
  EXPECT_EQ(PointLayer_Next(*map_, &p), nullptr);
  EXPECT_EQ(p.index, 1);
}

TEST_F(RegionA, CodesOutsideTheKindsAndTilesOutsideTheTableHaveNoFeatures) {
  LayerCursor c;
  PointCursor p;
  const uint8_t* g = nullptr;
  const uint8_t* n = nullptr;
  // The hundreds of a code give the kind, 1 for areas, 2 for roads and 3 for points, and the rest
  // a layer from 0 to 49. 150 and 250 are thus outside; 300 is a point code, which Layer_First
  // does not serve.
  for (int32_t code : {0, 99, 150, 199, 250, 350, 449, -100, 300})
    EXPECT_EQ(Layer_First(*map_, 0, code, &c), nullptr) << code;
  EXPECT_EQ(PointLayer_First(*map_, 0, 200, &p), nullptr);
  EXPECT_EQ(Layer_First(*map_, 5, 200, &c), nullptr);
  EXPECT_EQ(Layer_First(*map_, -1, 200, &c), nullptr);
  EXPECT_EQ(Layer_Seek(*map_, 5, 200, &g, &n), 0);
  // A seek outside the table returns 0. Tile 4 is the last one, and layer 49 of the points the
  // last run, so this seek lands at the far edge.
  EXPECT_EQ(PointLayer_Seek(*map_, 4, 349, &g, &n), 1);
}

TEST_F(RegionA, FeatureInTileThreeLiesAtItsOffsetsFromTheTileOrigin) {
  LayerCursor c;
  const FeatureView* f = Layer_First(*map_, 3, 203, &c);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->tilePosition, nullptr);
  EXPECT_EQ(f->position, nullptr);
  // A tile position packs two 16-bit offsets, x in the low half and y in the high half; here x is
  // 10 and y is 20.
  EXPECT_EQ(*f->tilePosition, (20u << 16) | 10u);
  // Tiles count from 1, so tile 3 has record 2. Tile 0 has no record, which is why decoding a
  // point in it fails below.
  const TileRecord& t3 = (*map_)->tiles[2];
  kit::PointF at{};
  ASSERT_EQ(Feature_Position(*map_, f, &at), 1);
  EXPECT_EQ(at.x, t3.minX + 10);
  EXPECT_EQ(at.y, t3.minY + 20);
  EXPECT_EQ(at.x, 1010);
  EXPECT_EQ(at.y, 2020);
  ASSERT_EQ(Tile_DecodePoint(*map_, 3, (20u << 16) | 10u, &at), 1);
  EXPECT_EQ(Tile_DecodePoint(*map_, 5, 0, &at), 0);
  EXPECT_EQ(Tile_DecodePoint(*map_, 0, 0, &at), 0);
}

TEST_F(RegionA, LongRoadIsCutToTheDecodingBuffers) {
  LayerCursor c;
  const FeatureView* f = Layer_First(*map_, 0, 200, &c);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(*f->pointCount, 6000);
  auto line = std::make_unique<FeaturePolyline>();
  // 6000 points are stored, yet the two decoders stop at different places: this one at 5119, the
  // record decoder at 5120. Callers must go by the returned count, not by pointCount.
  EXPECT_EQ(Feature_DecodePolyline(*map_, f, line.get()), 5119);
  EXPECT_EQ(line->count, 5119);
  EXPECT_EQ(line->points[5118].x, 5000 + 5118);
  EXPECT_EQ(line->points[5118].y, 5000);
  FeatureHead head{};
  ASSERT_EQ(Feature_Head(*map_, f, &head), 1);
  EXPECT_EQ(Feature_DecodePolylineRec(&head, line.get()), 5120);
  EXPECT_EQ(line->points[5119].x, 5000 + 5119);
  EXPECT_EQ(line->points[5119].y, 5001);
}

TEST(LayerTables, OverviewPolylinesAreFloatPairs) {
  MapEngineFixture fx(maptest::SmallPackage());
  MapHandle map = fx.Open(maptest::kOverview);
  ASSERT_NE(map, nullptr);
  LayerCursor c;
  const FeatureView* f = Layer_First(*map, 1, 201, &c);
  ASSERT_NE(f, nullptr);
  FeatureHead head{};
  ASSERT_EQ(Feature_Head(*map, f, &head), 1);
  // floatPoints tells the decoder to read pairs of floats; 31.5 could not come out of whole
  // offsets.
  EXPECT_EQ(head.floatPoints, 1);
  auto line = std::make_unique<FeaturePolyline>();
  ASSERT_EQ(Feature_DecodePolylineRec(&head, line.get()), 3);
  EXPECT_EQ(line->points[1].x, 31.5f);
  EXPECT_EQ(line->points[2].y, 7.0f);
}

// A map whose only table is one area name table of `nameLength` + 1 bytes.
std::string MemberWithOneAreaName(size_t nameLength) {
  // The map has no tile table, so its geometry holds only the 50 counts of tile 0 ahead of the one
  // feature.
  tools::RegionMap m("R1");
  m.tileTable = false;
  m.Add(0, 100, {1, std::string(nameLength, 'n'), {{0, 0}}, {}});
  return tools::MapMemberBytes(m, false);
}

TEST(LayerTables, PlainTablesReportTheNextMultipleOfEight) {
  struct Case {
    size_t names;
    int32_t rounded;
  } cases[] = {{24, 32}, {20, 24}, {16, 24}, {1, 8}};
  // The size moves to the next multiple even when it is one already: 16 gives 24 and 24 gives 32,
  // while 20 gives 24. `names` includes the terminating zero, hence c.names - 1 letters.
  for (const Case& c : cases) {
    tools::MapPackage package = maptest::SmallPackage("2.0.0.1");
    MapEngineFixture fx(
        tools::MapPackageBytes(package, {{"R1.mhw", MemberWithOneAreaName(c.names - 1)}}),
        package.maps);
    MapHandle map = fx.Open("R1");
    ASSERT_NE(map, nullptr);
    int32_t geometry = 0, names = 0;
    EXPECT_EQ(AreaLayer_Read(*map, &fx.engine()->archive, nullptr, &geometry, &names), 1);
    EXPECT_EQ(names, c.rounded) << c.names;
    // 50 counts of 4 bytes, id 4, position 8 and the 2-byte count padded to 4 make 216, a multiple
    // of 8 that still moves on to 224.
    EXPECT_EQ(geometry, 200 + 4 + 8 + 4 + 8);  // counts, id, position, padded count, rounded
  }
}

// With mode 0 the size comes from the two numbers of the FastMapPara member: 600 + 400 and 1007 +
// 0 both give 1128, which fits the sum cut to a multiple of 8 and 128 more. Mode 3 gives 1474688
// for both pairs tried. In mode 0 a sum of 0, a negative one and one that overflows 32 bits leave
// the size at 0 and no buffer.
TEST(LayerTables, FastMapParaSizesTheBuffer) {
  struct Case {
    int32_t areas, points, mode, size;
  } cases[] = {{600, 400, 0, 1128},       {600, 400, 3, 1474688}, {1007, 0, 0, 1128},
               {0, 0, 0, 0},              {-8, 4, 0, 0},          {0, 0, 3, 1474688},
               {2147483647, 2147483647, 0, 0}};
  for (const Case& c : cases) {
    tools::MapPackage package = maptest::SmallPackage();
    package.fastMapAreas = 0;  // written below
    MapEngineFixture fx(
        tools::MapPackageBytes(package,
                               {{"FastMapPara", tools::FastMapParaBytes(c.areas, c.points)}}),
        package.maps);
    // The mode is set before Open because the buffer is sized while the map opens.
    fx.engine()->fastMap->mode = c.mode;
    ASSERT_NE(fx.Open("R1"), nullptr);
    EXPECT_EQ(fx.engine()->fastMap->bufferSize, c.size) << c.areas << " " << c.mode;
    EXPECT_EQ(fx.engine()->fastMap->buffer != nullptr, c.size > 0);
  }
  tools::MapPackage package = maptest::SmallPackage();
  MapEngineFixture fx(tools::MapPackageBytes(package, {{"FastMapPara", std::nullopt}}),
                      package.maps);
  // Without the member's bytes even mode 3 gets no buffer, although the pair 0, 0 gets one.
  fx.engine()->fastMap->mode = 3;
  ASSERT_NE(fx.Open("R1"), nullptr);
  EXPECT_EQ(fx.engine()->fastMap->buffer, nullptr);
}

TEST(LayerTables, RoadLoadingReportsProgressBetweenItsEvents) {
  // Roads long enough for the packed geometry to span several 1 MB chunks.
  tools::MapPackage package = maptest::SmallPackage();
  tools::RegionMap big("R3");
  std::mt19937 rng(7);
  // Random steps keep the coordinates from packing small; 200 roads of 4001 points make 800,200 of
  // them.
  std::uniform_int_distribution<int> step(-3000, 3000);
  for (int r = 0; r < 200; ++r) {
    std::vector<tools::MapPoint> points{{0, 0}};
    for (int i = 0; i < 4000; ++i)
      points.push_back({points.back().x + step(rng), points.back().y + step(rng)});
    // r % 50 spreads the roads over all 50 layers, codes 200 to 249, four in each.
    big.Add(0, 200 + r % 50, {static_cast<uint32_t>(r), "road", points, {}});
  }
  package.maps.push_back(big);
  MapEngineFixture fx(package);
  std::vector<MapEvent> events;
  maptest::RecordMapEvents(fx.engine(), &events);
  ASSERT_NE(fx.Open("R3"), nullptr);
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front().code, MAPEV_ROADS);
  EXPECT_EQ(events.front().phase, 0);
  EXPECT_EQ(events.front().value, 0);
  EXPECT_EQ(events.back().code, MAPEV_ROADS);
  EXPECT_EQ(events.back().phase, 1);
  intptr_t last = 0;
  bool midGeometry = false, reached500 = false;
  // The first event opens the load and the last, with phase 1, closes it; those between carry
  // progress that may stand still but not fall. It ends at 1000, and the geometry's share of it
  // ends at 500.
  for (size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].code, MAPEV_ROADS);
    EXPECT_EQ(events[i].phase, 0);
    EXPECT_GE(events[i].value, last);
    last = events[i].value;
    // A value strictly inside the geometry's half can come only from a report made before all the
    // geometry was read.
    midGeometry |= last > 0 && last < 500;
    reached500 |= last == 500;
  }
  EXPECT_EQ(last, 1000);
  EXPECT_TRUE(midGeometry);
  EXPECT_TRUE(reached500);
  EXPECT_EQ(fx.engine()->loadingThrottle, 0);
}

TEST(LayerTables, AreaAndPointLoadsAnnounceThemselvesWithoutProgress) {
  MapEngineFixture fx(maptest::SmallPackage("2.0.0.1"));
  std::vector<MapEvent> events;
  maptest::RecordMapEvents(fx.engine(), &events);
  MapHandle map = fx.Open("R1");
  ASSERT_NE(map, nullptr);
  // Opening announced the road load; clearing the list leaves only what activation adds, a start
  // and an end for the areas and then for the points.
  events.clear();
  MapEngine_ActivateMap(fx.engine(), map);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].code, MAPEV_AREAS);
  EXPECT_EQ(events[0].phase, 0);
  EXPECT_EQ(events[1].code, MAPEV_AREAS);
  EXPECT_EQ(events[1].phase, 1);
  EXPECT_EQ(events[2].code, MAPEV_POINTS);
  EXPECT_EQ(events[3].code, MAPEV_POINTS);
  EXPECT_EQ(events[3].phase, 1);
}

TEST(LayerTables, ReadingEachKindLoadsItWithoutAnnouncingIt) {
  MapEngineFixture fx(maptest::SmallPackage("2.0.0.1"));
  MapHandle map = fx.Open("R1");
  ASSERT_NE(map, nullptr);
  // Open has loaded the roads already, so they are released for LineLayer_Read to load them
  // itself.
  LineLayer_Free(*map, fx.engine()->fastMap->roadSlots);
  std::vector<MapEvent> events;
  maptest::RecordMapEvents(fx.engine(), &events);
  kit::PkgArchive** cell = &fx.engine()->archive;
  int32_t geometry[kLayerKinds] = {}, names[kLayerKinds] = {};
  char name[12] = "?";
  EXPECT_EQ(AreaLayer_Read(*map, cell, nullptr, &geometry[kLayerArea], &names[kLayerArea]), 1);
  EXPECT_EQ(LineLayer_Read(*map, cell, nullptr, name, &geometry[kLayerRoad], &names[kLayerRoad]),
            1);
  EXPECT_EQ(PointLayer_Read(*map, cell, nullptr, &geometry[kLayerPoint], &names[kLayerPoint]), 1);
  EXPECT_STREQ(name, "R1") << "the road read names its map";
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(fx.engine()->loadingThrottle, 0);
  for (LayerKind kind : {kLayerArea, kLayerRoad, kLayerPoint}) {
    const LayerTable* t = LayerTable_Walkable(*map, kind);
    ASSERT_NE(t, nullptr) << kind;
    EXPECT_GT(LayerTable_FeatureCount(t), 0u) << kind;
    EXPECT_EQ(geometry[kind] % 8, 0) << kind;
    EXPECT_GT(geometry[kind], 0) << kind;
  }
}

// A member with the map's tiles and its geometry and name tables of all
// three kinds, packed; the caller adds the attribute table.
tools::MapMemberWriter PackedLayers(const tools::RegionMap& map) {
  tools::MapMemberWriter w;
  w.SetTable(tools::kMemberTileTable, tools::TileTableBytes(map));
  for (int k = 0; k < 3; ++k) {
    // Each kind owns two entries in a row, geometry then names: 7 and 8 for areas, 9 and 10 for
    // roads, 11 and 12 for points. The attribute table has to come after them, because callers
    // build it with the offset that w.NextOffset() gives at that moment.
    auto kind = static_cast<FeatureKind>(k);
    w.SetTable(7 + 2 * k, tools::HuffmanPack(tools::GeometryTableBytes(map, kind)));
    w.SetTable(8 + 2 * k, tools::HuffmanPack(tools::NameTableBytes(map, kind)));
  }
  return w;
}

TEST(Attributes, PlainPackageHasNone) {
  MapEngineFixture fx(maptest::SmallPackage("2.0.0.1"));
  MapHandle map = fx.Open("R1");
  MapEngine_ActivateMap(fx.engine(), map);
  EXPECT_EQ(Attr_EnsureLoaded(*map), 0);
  EXPECT_EQ(Attr_Locate(*map, 3, 149), nullptr);
}

TEST(Attributes, LocateGivesTheRunsFirstFeature) {
  // A package whose attribute table records no feature counts, as older
  // packages have it.
  tools::MapPackage package = maptest::SmallPackage();
  for (tools::RegionMap& m : package.maps) m.attributeCounts = false;
  MapEngineFixture fx(package);
  MapHandle map = fx.Open("R1");
  // Only the roads are loaded: the sections cannot be placed yet.
  EXPECT_EQ(Attr_EnsureLoaded(*map), 0);
  EXPECT_EQ((*map)->attributes.loaded, 0);
  MapEngine_ActivateMap(fx.engine(), map);
  ASSERT_EQ(Attr_EnsureLoaded(*map), 1);
  const tools::RegionMap& m = package.maps[1];
  struct Case {
    int tile, code;
    FeatureKind kind;
  } cases[] = {{0, 100, FeatureKind::kArea},  {3, 149, FeatureKind::kArea},
               {0, 200, FeatureKind::kRoad},  {4, 249, FeatureKind::kRoad},
               {3, 203, FeatureKind::kRoad},  {1, 310, FeatureKind::kPoint},
               {3, 349, FeatureKind::kPoint}};
  for (const Case& c : cases) {
    const uint8_t* a = Attr_Locate(*map, c.tile, c.code);
    ASSERT_NE(a, nullptr) << c.code;
    // code % 100 is the layer within the kind, and front() the first feature of the run, whose
    // three category bytes Attr_Locate must point at.
    const auto& want = m.Run(c.kind, c.tile, c.code % 100).front().category;
    EXPECT_EQ(std::memcmp(a, want.data(), 3), 0) << c.code;
  }
  EXPECT_EQ(Attr_Locate(*map, 5, 100), nullptr);
  EXPECT_EQ(Attr_Locate(*map, 0, 150), nullptr);
  // Released with the areas; loaded again afterwards.
  AreaLayer_Free(*map);
  EXPECT_EQ((*map)->attributes.loaded, 0);
  // Without recorded counts the sections are placed by the loaded kinds' own counts, so losing the
  // areas makes the roads' attributes unreachable too.
  EXPECT_EQ(Attr_Locate(*map, 0, 200), nullptr);
  MapEngine_ActivateMap(fx.engine(), map);
  EXPECT_EQ(Attr_EnsureLoaded(*map), 1);
  EXPECT_NE(Attr_Locate(*map, 0, 200), nullptr);
}

// The feature counts the attribute sub-header records place the sections
// while only the roads are loaded, as route planning has a map; counts that
// disagree with a loaded kind or with the data's size are refused, and
// without the tag the table is read as before (once every kind is loaded).
TEST(Attributes, RecordedCountsPlaceTheSectionsWithOnlyTheRoadsLoaded) {
  const tools::MapPackage package = maptest::SmallPackage();
  const tools::RegionMap& r1 = package.maps[1];
  const tools::FeatureCounts real = tools::TableFeatureCounts(r1);
  struct Case {
    const char* what;
    std::array<int, 3> countChange;  // areas, roads, points
    int extraBytes;                  // data beyond (or short of) 3 a feature
    const char* tag;
    bool roadsOnly;  // held with the roads alone
    bool activated;  // held once every kind is loaded
    bool located;    // runs of every kind located then
  } cases[] = {
      {"the counts of the tables", {0, 0, 0}, 0, "FCNT", true, true, true},
      {"a road too many", {0, 1, -1}, 0, "FCNT", false, false, false},
      {"a road too few", {0, -1, 0}, -3, "FCNT", false, false, false},
      {"an area moved to the points", {1, 0, -1}, 0, "FCNT", true, true, false},
      {"data longer than the counts", {0, 0, 0}, 3, "FCNT", false, false, false},
      {"data shorter than the counts", {0, 0, 0}, -3, "FCNT", false, false, false},
      {"an area too many, data to match", {1, 0, 0}, 3, "FCNT", true, true, false},
      {"no tag: as before", {0, 0, 0}, 0, nullptr, false, true, true},
      {"no tag, longer data: as before", {0, 0, 0}, 3, nullptr, false, true, true},
      {"another tag: as without", {0, 0, 0}, 0, "FCNX", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tools::MapMemberWriter w = PackedLayers(r1);
    std::string data = tools::AttributeData(r1);
    // Three bytes belong to each feature, so -3 drops one feature's worth and 3 adds one of
    // filler.
    data.resize(data.size() + c.extraBytes, '\x7f');
    tools::FeatureCounts counts = real;
    // A change of {1, 0, -1} keeps the total, so the data size cannot give it away; only a
    // comparison with the loaded areas can.
    for (int k = 0; k < 3; ++k) counts[k] += c.countChange[k];
    std::string table = tools::AttributeTableBytes(data, w.NextOffset(), &counts);
    // With no tag given, 16 bytes are zeroed, the four of the tag and three counts of four, so no
    // stray counts stay behind.
    if (c.tag) table.replace(tools::kAttributeCountsTagAt, 4, c.tag, 4);
    else table.replace(tools::kAttributeCountsTagAt, 16, 16, '\0');
    w.SetTable(tools::kMemberAttributes, table);
    MapEngineFixture fx(tools::MapPackageBytes(package, {{"R1.mhw", w.Build()}}), package.maps);
    MapHandle map = fx.Open("R1");
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(LayerTable_Walkable(*map, kLayerArea), nullptr) << "only the roads loaded";
    EXPECT_EQ(Attr_EnsureLoaded(*map), c.roadsOnly ? 1 : 0);
    const uint8_t* road = Attr_Locate(*map, 3, 203);
    EXPECT_EQ(road != nullptr, c.roadsOnly);
    // (Counts that misplace the roads by the areas' count cannot be told
    // before the areas are loaded.)
    if (road && c.countChange[0] == 0) {
      EXPECT_EQ(std::memcmp(road, r1.Run(FeatureKind::kRoad, 3, 3).front().category.data(), 3), 0);
    }
    EXPECT_EQ(Attr_Locate(*map, 3, 149), nullptr) << "the areas are not loaded";
    EXPECT_EQ(Attr_RoadRun(*map, 3, 203) != nullptr, c.roadsOnly);
    MapEngine_ActivateMap(fx.engine(), map);
    // With an area moved to the points the table stays loaded, as the roads still agree, but once
    // the areas are loaded no run is located.
    EXPECT_EQ(Attr_EnsureLoaded(*map), c.activated ? 1 : 0);
    const struct {
      int code;
      FeatureKind kind;
    } runs[] = {{149, FeatureKind::kArea}, {203, FeatureKind::kRoad}, {349, FeatureKind::kPoint}};
    for (const auto& run : runs) {
      const uint8_t* a = Attr_Locate(*map, 3, run.code);
      EXPECT_EQ(a != nullptr, c.located) << run.code;
      if (a) {
        EXPECT_EQ(std::memcmp(a, r1.Run(run.kind, 3, run.code % 100).front().category.data(), 3), 0)
            << run.code;
      }
    }
    // Released with the areas and points only when placed by the loaded
    // kinds' counts; the road's drawn-only mark is read only from
    // attributes kept with the roads.
    AreaLayer_Free(*map);
    PointLayer_Free(*map);
    // With areas and points gone, attributes placed by recorded counts answer for the roads again,
    // even where the areas' count had disagreed. Those placed by the loaded kinds are dropped.
    EXPECT_EQ(Attr_Locate(*map, 3, 203) != nullptr, c.roadsOnly);
    EXPECT_EQ(Attr_RoadRun(*map, 3, 203) != nullptr, c.roadsOnly);
  }
}

TEST(Attributes, DataShorterThanTheFeaturesIsRefused) {
  tools::MapPackage package = maptest::SmallPackage();
  tools::RegionMap r1 = package.maps[1];
  tools::MapMemberWriter w = PackedLayers(r1);
  std::string data = tools::AttributeData(r1);
  // One feature's three bytes are missing. No counts are passed to the table here, so its size is
  // held against the loaded kinds, and the whole table is refused, not only its last run.
  data.resize(data.size() - 3);
  w.SetTable(tools::kMemberAttributes, tools::AttributeTableBytes(data, w.NextOffset()));
  MapEngineFixture fx(tools::MapPackageBytes(package, {{"R1.mhw", w.Build()}}), package.maps);
  MapHandle map = fx.Open("R1");
  MapEngine_ActivateMap(fx.engine(), map);
  EXPECT_EQ(Attr_EnsureLoaded(*map), 0);
  EXPECT_EQ(Attr_Locate(*map, 4, 249), nullptr);
}

TEST_F(RegionA, FeatureBoxesOfTileZero) {
  Map_BuildAreaBoxes(*map_, fx_.engine()->workBuffer);
  Map_BuildLineBoxes(*map_, fx_.engine()->workBuffer);
  const LayerTable& areas = (*map_)->layers[kLayerArea];
  ASSERT_EQ(areas.boxCount, 3);
  EXPECT_EQ(areas.boxes[1].minX, 150);
  EXPECT_EQ(areas.boxes[1].maxX, 170);
  EXPECT_EQ(areas.boxes[1].maxY, 220);
  const LayerTable& roads = (*map_)->layers[kLayerRoad];
  // R1 also has roads in tiles 3 and 4, yet only one box is made: the boxes cover tile 0 alone.
  ASSERT_EQ(roads.boxCount, 1);
  EXPECT_EQ(roads.boxes[0].minX, 5000);
  EXPECT_EQ(roads.boxes[0].maxX, 5000 + 5118);  // as far as the decoded polyline goes
  EXPECT_EQ(roads.boxes[0].maxY, 5001);
  AreaLayer_Free(*map_);
  EXPECT_EQ((*map_)->layers[kLayerArea].boxCount, 0);
}

TEST(LayerTables, NoBoxesWithoutFeaturesInTileZero) {
  tools::MapPackage package = maptest::SmallPackage();
  MapEngineFixture fx(package);
  MapHandle map = fx.Open("R2");
  MapEngine_ActivateMap(fx.engine(), map);
  Map_BuildAreaBoxes(*map, fx.engine()->workBuffer);
  // -1 marks a layer for which boxes were built and nothing was found, apart from the 0 left after
  // a release.
  EXPECT_EQ((*map)->layers[kLayerArea].boxCount, -1);
}

// Damaged tables: each case patches the plain bytes of one table of R1; the
// damaged kind comes out empty, the others whole, and nothing reads outside
// its block (the sanitizers watch).
struct Damage {
  const char* what;
  // Numbered as in PackedLayers: odd entries hold geometry, even ones names.
  int entry;  // the damaged table
  std::function<void(std::string&)> patch;
};

void PutU32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

void PutU16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}

// Offset of the first run of tile 0, layer 0 in a geometry table of R1.
constexpr size_t kRunsAt = 5 * 50 * 4;

std::vector<Damage> Damages() {
  // The offsets follow the table layout. 4 * 249 is the last count, tile 4 and layer 49. In the
  // area table kRunsAt + 3 * 4 + 3 * 8 skips three ids and three positions, and 2 more reaches the
  // second point count, where 0x8000 is negative as a signed 16-bit value. In the road table 4 + 8
  // skips the one road's id and position to its count, where 0x7FFF asks for 32767 points.
  return {
      {"count block cut short", 7, [](std::string& s) { s.resize(kRunsAt - 4); }},
      {"count of 2^32 - 1", 9, [](std::string& s) { PutU32(s, 0, 0xFFFFFFFFu); }},
      {"count of 2^31", 11, [](std::string& s) { PutU32(s, 0, 0x80000000u); }},
      {"count past the table's end", 11, [](std::string& s) { PutU32(s, 4 * 249, 1000); }},
      {"negative point count", 7,
       [](std::string& s) { PutU16(s, kRunsAt + 3 * 4 + 3 * 8 + 2, 0x8000); }},
      {"point count past the end", 9,
       [](std::string& s) { PutU16(s, kRunsAt + 4 + 8, 0x7FFF); }},
      {"table cut inside the points", 9, [](std::string& s) { s.resize(s.size() - 2); }},
      {"name lengths past the name table", 10, [](std::string& s) { s[0] = '\xFF'; }},
      {"name table cut short", 8, [](std::string& s) { s.resize(s.size() - 1); }},
      {"empty name table", 12, [](std::string& s) { s.clear(); }},
  };
}

std::string DamagedMember(const tools::RegionMap& m, const Damage& d, bool packed) {
  tools::MapMemberWriter w;
  w.SetTable(tools::kMemberTileTable, tools::TileTableBytes(m));
  for (int k = 0; k < 3; ++k) {
    auto kind = static_cast<FeatureKind>(k);
    for (int entry : {7 + 2 * k, 8 + 2 * k}) {
      std::string raw = entry % 2 ? tools::GeometryTableBytes(m, kind)
                                  : tools::NameTableBytes(m, kind);
      // The patch changes the plain bytes before packing, so the packed form is itself valid and
      // the damage shows only after decoding.
      if (entry == d.entry) d.patch(raw);
      w.SetTable(entry, packed ? tools::HuffmanPack(raw) : raw);
    }
  }
  return w.Build();
}

class DamagedTables : public ::testing::TestWithParam<bool> {};

TEST_P(DamagedTables, LeaveTheirKindEmpty) {
  bool packed = GetParam();
  tools::MapPackage package = maptest::SmallPackage(packed ? "2.0.0.2" : "2.0.0.1");
  const tools::RegionMap& m = package.maps[1];
  for (const Damage& d : Damages()) {
    SCOPED_TRACE(d.what);
    MapEngineFixture fx(tools::MapPackageBytes(package, {{"R1.mhw", DamagedMember(m, d, packed)}}),
                        package.maps);
    MapHandle map = fx.Open("R1");
    ASSERT_NE(map, nullptr);
    MapEngine_ActivateMap(fx.engine(), map);
    // Entries 7 and 8 give 0, 9 and 10 give 1, 11 and 12 give 2; a bad name table thus empties its
    // kind as a bad geometry table does.
    int damagedKind = (d.entry - 7) / 2;
    for (int k = 0; k < 3; ++k) {
      // A damaged kind still counts as loaded; it just has no features to walk.
      EXPECT_EQ((*map)->layers[k].loaded, 1);
      if (k == damagedKind)
        EXPECT_EQ(maptest::CountWalked(*map, k), 0u);
      else
        maptest::ExpectSameFeatures(*map, m, static_cast<FeatureKind>(k));
    }
  }
}

// Bool runs the suite twice, plain and then packed.
INSTANTIATE_TEST_SUITE_P(PlainAndPacked, DamagedTables, ::testing::Bool());

// Damaged tile tables and directory entries.
TEST(DamagedTables, TileTableAndDirectory) {
  tools::MapPackage package = maptest::SmallPackage("2.0.0.1");
  const tools::RegionMap& m = package.maps[1];
  std::string tiles = tools::TileTableBytes(m);
  std::string negative = tiles, tooMany = tiles;
  PutU32(negative, 0, 0xFFFFFFFFu);
  // R1 has tiles 1 to 4, so a count of 5 asks for a record the table does not have.
  PutU32(tooMany, 0, 5);
  struct Case {
    const char* what;
    std::function<void(tools::MapMemberWriter&)> build;
    int32_t tileCount;
  } cases[] = {
      {"negative tile count", [&](tools::MapMemberWriter& w) { w.SetTable(5, negative); }, -1},
      {"more tiles than records", [&](tools::MapMemberWriter& w) { w.SetTable(5, tooMany); }, -1},
      {"tile table of 3 bytes", [&](tools::MapMemberWriter& w) { w.SetTable(5, "abc"); }, -1},
      {"tile entry past the member",
       [&](tools::MapMemberWriter& w) { w.SetEntry(5, 1 << 30, 100); }, -1},
      {"negative offset", [&](tools::MapMemberWriter& w) { w.SetEntry(5, -256, 300); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tools::MapMemberWriter w;
    c.build(w);
    // The road tables are good, so what fails for the roads can come only from the tile table.
    w.SetTable(9, tools::GeometryTableBytes(m, FeatureKind::kRoad));
    w.SetTable(10, tools::NameTableBytes(m, FeatureKind::kRoad));
    w.SetEntry(7, 1 << 30, 1 << 30);  // areas beyond the member
    w.SetEntry(11, -8, 16);           // points before it
    MapEngineFixture fx(tools::MapPackageBytes(package, {{"R1.mhw", w.Build()}}), package.maps);
    MapHandle map = fx.Open("R1");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ((*map)->tileCount, c.tileCount);
    MapEngine_ActivateMap(fx.engine(), map);
    LayerCursor cursor;
    // With no tiles known, a lookup in tile 3 finds nothing even though the road geometry was
    // written with a run for it.
    EXPECT_EQ(Layer_First(*map, 3, 203, &cursor), nullptr);
    maptest::CountWalked(*map, kLayerRoad);  // whatever tile 0 now holds, within the table
    EXPECT_EQ(maptest::CountWalked(*map, kLayerArea), 0u);
    EXPECT_EQ(maptest::CountWalked(*map, kLayerPoint), 0u);
  }
}

TEST(DamagedTables, PackedStretchesThatDoNotFitTheirTable) {
  tools::MapPackage package = maptest::SmallPackage();
  const tools::RegionMap& m = package.maps[1];
  std::string good = tools::HuffmanPack(tools::GeometryTableBytes(m, FeatureKind::kRoad));
  std::string hugeRaw = good, longPacked = good, moreThanItsSymbols = good;
  PutU32(hugeRaw, 0, 0xFFFFFFF0u);
  // The packed size leaves out the eight header bytes, so the full length claims eight more than
  // there are.
  PutU32(longPacked, 4, static_cast<uint32_t>(good.size()));
  // A raw size above the block's symbol count would be zero-filled: 1.5 GB.
  PutU32(moreThanItsSymbols, 0, 0x60000000u);
  // good.substr(0, 10) ends inside the block's symbol count, which takes bytes 8 to 11.
  for (const std::string& stretch : {hugeRaw, longPacked, moreThanItsSymbols, good.substr(0, 10)}) {
    tools::MapMemberWriter w;
    w.SetTable(5, tools::TileTableBytes(m));
    w.SetTable(9, stretch);
    w.SetTable(10, tools::HuffmanPack(tools::NameTableBytes(m, FeatureKind::kRoad)));
    MapEngineFixture fx(tools::MapPackageBytes(package, {{"R1.mhw", w.Build()}}), package.maps);
    MapHandle map = fx.Open("R1");
    ASSERT_NE(map, nullptr);
    // Open alone loads the roads, so the map needs no activation before the walk.
    EXPECT_EQ(maptest::CountWalked(*map, kLayerRoad), 0u);
  }
}

}  // namespace
