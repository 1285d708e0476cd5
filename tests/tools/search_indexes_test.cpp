// The compiler's search indexes: keys of names, the layout of the three
// tables, junctions of named roads that share a node (also when a road is
// cut into pieces or the roads fall into different region maps), and the
// indexes a built package gets.
#include "tools/mapmake/search_indexes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tools/lib/byte_writer.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/name_keys.h"
#include "tools/lib/pinyin_writer.h"
#include "tools/lib/search_index_writer.h"
#include "tools/lib/text_codes.h"
#include "tools/mapmake/package_builder.h"

namespace {

using mapmake::PlanePoint;
using mapmake::SourceFeature;
using tools::FeatureKind;
using tools::LayerCode;

const int kStreet = LayerCode(FeatureKind::kRoad, tools::road_layer::kResidential);
const int kShop = LayerCode(FeatureKind::kPoint, tools::point_layer::kShop);

std::string Gbk(const std::u16string& text) { return tools::GbkOf(text); }

std::string Table() {
  return tools::PinyinTableBytes(tools::ParseUnihanReadings(
      "U+4E2D\tkMandarin\tzhōng\nU+5C71\tkMandarin\tshān\nU+8DEF\tkMandarin\tlù\n"
      "U+957F\tkMandarin\tcháng\nU+957F\tkXHC1983\t0112.010:cháng 1452.010:zhǎng\n"));
}

TEST(NameKeys, InitialsOfChineseNamesAndLettersOfLatinOnes) {
  const tools::NameKeys gbk(936, Table());
  const tools::NameKeys latin(1252, {});
  struct Case {
    const tools::NameKeys* keys;
    std::string name;
    std::string key;
  } cases[] = {
      {&gbk, Gbk(u"中山路"), "ZSL"},
      {&gbk, Gbk(u"长山"), "CS"},                  // the first of two readings
      {&gbk, Gbk(u"中山(路)"), "ZS"},              // a bracket ends the key
      {&gbk, Gbk(u"中 山 ab"), "ZSAB"},            // spaces give nothing, letters their capitals
      {&gbk, Gbk(u"中京山"), "Z"},                 // 京 has an entry without letters here
      {&gbk, "\xA1\xA1" + Gbk(u"中"), "\xA1Z"},    // a code before the table: its lead byte
      {&gbk, Gbk(u"中山路中山路中山路"), "ZSLZSLZS"},  // eight at most
      {&gbk, Gbk(u"中") + "\xD6", "Z\xD6"},        // a lead byte cut off at the end
      {&latin, "Carrer de la Uni\xF3", "CARRERDE"},
      {&latin, "Av. Meritxell", "AV.MERIT"},
      {&latin, "(Old) road", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.keys->KeyOf(c.name), c.key) << c.name;
  EXPECT_EQ(gbk.Initials(Gbk(u"中山路中山路中山路")), "ZSLZSLZSL");
  EXPECT_EQ(gbk.LettersOf(0xB3, 0xA4), "CZ");  // 长
}

TEST(SearchIndexWriter, NameEntriesAreSortedByTheBytesOfTheirKeys) {
  const std::string table =
      tools::NameIndexTableBytes({{"b", 1}, {"\xB0", 2}, {"a", 3}, {"ab", 4}, {"a", 5}}, 1000);
  ASSERT_EQ(table.size(), 64u + 5 * 12);
  EXPECT_EQ(static_cast<uint8_t>(table[0]) | static_cast<uint8_t>(table[1]) << 8, 1064);
  EXPECT_EQ(static_cast<uint8_t>(table[4]), 60);
  const std::string keys[] = {"a", "a", "ab", "b", "\xB0"};
  const uint8_t ids[] = {3, 5, 4, 1, 2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(table.substr(64 + 12 * i, 8), keys[i] + std::string(8 - keys[i].size(), '\0'));
    EXPECT_EQ(static_cast<uint8_t>(table[64 + 12 * i + 8]), ids[i]);
  }
  EXPECT_THROW(tools::NameIndexTableBytes({{"123456789", 1}}, 0), std::invalid_argument);
}

TEST(SearchIndexWriter, ACrossingRecordHoldsWhatFitsItsSixteenBitSteps) {
  tools::CrossingRecord road{0x65000001, {}};
  for (int i = 0; i < 300; ++i) road.crossings.push_back({0x65000100, 10 * i, 0});
  road.crossings.push_back({0x66000001, 0, 0});          // another layer: another record
  road.crossings.push_back({0x65000100, 40000, 0});     // a step beyond 16 bits
  const std::vector<tools::CrossingRecord> records = tools::CrossingRecordsOf(road);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].crossings.size(), 255u);
  EXPECT_EQ(records[1].crossings.size(), 45u);
  EXPECT_EQ(records[2].crossings.size(), 1u);  // the step from 2,990 to 40,000
  EXPECT_EQ(records[3].crossings.front().road, 0x66000001u);
  for (const auto& r : records) EXPECT_EQ(r.road, 0x65000001u);
  EXPECT_THROW(tools::CrossingRecordBytes(road), std::invalid_argument);
  EXPECT_THROW(tools::CrossingTableBytes({road}, 0, 0), std::invalid_argument);
}

TEST(SearchIndexWriter, AKeyedIndexHasAtLeastTwoGroupsAndEntriesWithinTheirTiles) {
  tools::RegionMap m("R1");
  m.keyedIndex.push_back({7, 0, {{12, {1.5f, 2.5f}}}});
  const std::string bare = tools::KeyedIndexTableBytes(m);
  EXPECT_EQ(static_cast<uint8_t>(bare[24]), 1);  // G = 1 without tiles
  EXPECT_EQ(bare.size(), 32u + 2 * 8 + 16 + 12);
  m.AddTile({100, 100, 200, 200});
  m.keyedIndex.push_back({7, 1, {{14, {150, 160}}}});
  EXPECT_NO_THROW(tools::KeyedIndexTableBytes(m));
  m.keyedIndex.push_back({7, 1, {{16, {50, 160}}}});  // left of the tile's origin
  EXPECT_THROW(tools::KeyedIndexTableBytes(m), std::invalid_argument);
  m.keyedIndex.back() = {7, 2, {}};  // no tile 2
  EXPECT_THROW(tools::KeyedIndexTableBytes(m), std::invalid_argument);
}

mapmake::MapProjection Plane() {
  return mapmake::MapProjection::Anchored({116.4, 39.9}, {20000, 20000}, 1.0);
}

SourceFeature Road(std::string name, std::vector<PlanePoint> points, std::vector<int64_t> nodes) {
  SourceFeature f;
  f.layerCode = kStreet;
  f.name = std::move(name);
  f.points = std::move(points);
  f.nodes = std::move(nodes);
  return f;
}

TEST(Junctions, NamedRoadsOfDifferentNamesThatShareANode) {
  mapmake::BuildOptions options;
  options.regionSize = 10000;
  options.gridOrigin = PlanePoint{0, 0};
  const mapmake::MapProjection plane = Plane();
  mapmake::PackageBuilder builder(plane, options);
  // A and B share node 5 at (1000, 1000); A and its own second way share
  // node 6; C crosses B at (1000, 1500) without a node; D shares node 7 with
  // B where B ends on the border line, but lies in the next region map
  // (routed roads are cut at the line, so a node shared inside a map is a
  // junction of that map).
  builder.Add(Road("A", {{500, 1000}, {1000.4, 999.8}, {1500, 1000}}, {1, 5, 6}));
  builder.Add(Road("A", {{1500, 1000}, {2000, 1000}}, {6, 2}));
  builder.Add(Road("B", {{1000, 500}, {1000, 1000}, {1000, 10000}}, {3, 5, 7}));
  builder.Add(Road("C", {{500, 1500}, {1500, 1500}}, {}));
  builder.Add(Road("D", {{1000, 10000}, {1000, 30000}}, {7, 8}));
  builder.Add(Road("", {{900, 1000}, {1000, 1000}}, {9, 5}));  // unnamed
  mapmake::BuildStats stats;
  tools::MapPackage package = builder.Build(&stats);
  ASSERT_EQ(builder.junctions().size(), 1u);
  const mapmake::MapJunction& j = builder.junctions()[0];
  EXPECT_EQ(j.at.x, 1000.0f);
  EXPECT_EQ(j.at.y, 1000.0f);
  const tools::RegionMap& m = package.maps[j.map];
  std::map<uint32_t, std::string> names;
  for (int t = 0; t <= m.tileCount(); ++t)
    for (int l = 0; l < tools::kLayersPerKind; ++l)
      for (const tools::MapFeature& f : m.Run(FeatureKind::kRoad, t, l)) names[f.id] = f.name;
  EXPECT_EQ(std::set<std::string>({names[j.road], names[j.other]}), (std::set<std::string>{"A", "B"}));
}

TEST(SearchIndexes, APackageGetsNamesCrossingsAndHouseNumbers) {
  mapmake::BuildOptions options;
  options.regionSize = 0;
  const mapmake::MapProjection plane = Plane();
  mapmake::PackageBuilder builder(plane, options);
  builder.Add(Road("AA", {{500, 1000}, {1000, 1000}, {1500, 1000}}, {1, 5, 2}));
  builder.Add(Road("AA", {{1500, 1000}, {2500, 1000}}, {2, 4}));
  builder.Add(Road("BB", {{1000, 500}, {1000, 1000}, {1000, 1500}}, {3, 5, 6}));
  SourceFeature shop;
  shop.layerCode = kShop;
  shop.name = "Corner shop";
  shop.points = {{1010, 1010}};
  builder.Add(shop);
  builder.AddAddress({"AA", 12, {1700, 1012}});
  builder.AddAddress({"AA", 11, {1200, 988}});
  builder.AddAddress({"BB", 3, {5000, 5000}});  // far from its street
  builder.AddAddress({"Z", 1, {1000, 1000}});  // no such street
  mapmake::BuildStats stats;
  tools::MapPackage package = builder.Build(&stats);
  const mapmake::SearchIndexStats s = mapmake::AddSearchIndexes(
      &package, builder.junctions(), builder.addresses(), tools::NameKeys(1252, {}));
  EXPECT_EQ(s.crossingRoads, 2);
  EXPECT_EQ(s.crossings, 2);
  EXPECT_EQ(s.houseNumbers, 2);
  EXPECT_EQ(s.addressesDropped, 2);
  const tools::RegionMap& m = package.maps[0];
  std::multiset<std::string> keys;
  for (const tools::NameIndexEntry& e : m.nameIndex) keys.insert(e.key);
  EXPECT_EQ(keys, (std::multiset<std::string>{"AA", "BB", "CORNERSH"}));  // AA once for two pieces
  ASSERT_EQ(m.crossings.size(), 2u);
  for (const tools::CrossingRecord& r : m.crossings) {
    ASSERT_EQ(r.crossings.size(), 1u);
    EXPECT_EQ(r.crossings[0].x, 1000);
    EXPECT_EQ(r.crossings[0].y, 1000);
  }
  size_t numbers = 0;
  for (const tools::KeyedRecord& r : m.keyedIndex) numbers += r.entries.size();
  EXPECT_EQ(numbers, 2u);
}

}  // namespace
