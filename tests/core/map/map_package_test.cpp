// Opening region maps of a map package built by the writers: the records
// read back as written, the package version, the road slots, and the
// refusals of damaged packages.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/map/fast_map.h"
#include "core/map/feature_boxes.h"
#include "core/map/layer_cursor.h"
#include "core/map/layer_load.h"
#include "core/map/layer_table.h"
#include "core/map/map_context.h"
#include "core/map/map_member.h"
#include "core/map/map_table.h"
#include "core/map/mem_pool.h"
#include "platform/platform.h"
#include "tests/core/map/map_test_support.h"
#include "tools/lib/byte_writer.h"
#include "tools/lib/map_member_writer.h"
#include "tools/lib/map_package_writer.h"

namespace {

using maptest::MapEngineFixture;
using tools::FeatureKind;

// Passing the field's width with its pointer lets a field that is full, with no closing zero,
// still be compared as text.
std::string Text(const char* field, size_t size) { return std::string(FieldText(field, size)); }

// Counts the recorded message boxes whose whole text equals the given one. The buffer holds 64
// units with the zero, so the text looked for must be shorter than that.
int MessagesSaying(const std::u16string& text) {
  int n = 0;
  for (int i = 0; i < Platform_MessageBoxCount(); ++i) {
    WCHAR got[64], caption[8];
    UINT type = 0;
    Platform_GetMessageBox(i, got, 64, caption, 8, &type);
    // Comparing whole strings, not searching for a part, keeps "Data Error 1" from also counting a
    // longer text that starts the same way.
    if (std::u16string(got) == text) ++n;
  }
  return n;
}

// The parameter is the version text of the package, so the one test body runs against both the
// plain and the packed form of the tables.
class PackageVersions : public ::testing::TestWithParam<const char*> {};

TEST_P(PackageVersions, RecordsAndFeaturesReadBackAsWritten) {
  tools::MapPackage package = maptest::SmallPackage(GetParam());
  MapEngineFixture fx(package);
  // The position in package.maps is also the catalogue index: the overview map is 0, R1 is 1 and
  // R2 is 2. Other tests rely on this order when they pick records by offset.
  for (size_t i = 0; i < package.maps.size(); ++i) {
    const tools::RegionMap& model = package.maps[i];
    SCOPED_TRACE(model.name);
    MapHandle handle = fx.Open(model.name);
    ASSERT_NE(handle, nullptr);
    const MapContext* map = *handle;
    EXPECT_EQ(map->catalogIndex, static_cast<int32_t>(i));
    EXPECT_EQ(map->version, package.packed() ? kPackageVersionPacked : kPackageVersionPlain);
    // A busy word holds the plain code while the state is held and the negated code once it is
    // left. The negative open code therefore says that the open has finished and nobody has
    // entered the map since.
    EXPECT_EQ(map->busy, -kMapBusyOpen);
    EXPECT_EQ(map->overview, model.overview ? 1 : 0);
    EXPECT_EQ(std::string(MapContext_Name(map)), model.name);
    EXPECT_EQ(map->base.extent, model.extent);
    EXPECT_EQ(Text(map->base.styleName, 16), model.styleName);
    EXPECT_EQ(map->base.lengthFactor, model.lengthFactor);
    // The length comes from the model, so the bytes of the record after the written part are not
    // compared.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(map->base.shellPart),
                          model.shellPart.size()),
              model.shellPart);
    // The records keep a box as four floats in the order minX, minY, maxX, maxY, and the arrays
    // here must list the corners in that same order.
    const float box[] = {model.box.minX, model.box.minY, model.box.maxX, model.box.maxY};
    const float deg[] = {model.boxDegrees.minX, model.boxDegrees.minY, model.boxDegrees.maxX,
                         model.boxDegrees.maxY};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(map->base.box[k], box[k]);
      EXPECT_EQ(map->base.boxDegrees[k], deg[k]);
    }
    EXPECT_EQ(map->projection.metresPerUnit, model.projection.metresPerUnit);
    EXPECT_EQ(map->projection.centralMeridian, model.projection.centralMeridian);
    EXPECT_EQ(map->projection.rotationC, model.projection.rotationC);
    EXPECT_EQ(map->projection.rotationS, model.projection.rotationS);
    EXPECT_EQ(map->projection.eastOffset, model.projection.eastOffset);
    EXPECT_EQ(map->projection.northOffset, model.projection.northOffset);
    // The quotient is formed in double and narrowed once, and the exact comparison needs the
    // engine to round the same way. With 4 metres per unit the scale is 0.25.
    EXPECT_EQ(map->routing.unitScale, static_cast<float>(1.0 / model.projection.metresPerUnit));
    // The literal must be a float: 3.6 has no exact binary form, so the double 3.6 would compare
    // unequal to the stored float.
    EXPECT_EQ(map->routing.timeDivisor, 3.6f);
    EXPECT_EQ(map->tileCount, model.tileCount());
    // Tiles are numbered from 1 while the array starts at 0, so tile 1 is tiles[0]. Tile 0 has no
    // entry in this array.
    for (int t = 1; t <= model.tileCount(); ++t) {
      EXPECT_EQ(map->tiles[t - 1].minX, model.tile(t).minX);
      EXPECT_EQ(map->tiles[t - 1].maxY, model.tile(t).maxY);
    }
    // The overview map loads every kind at once, the others only their roads.
    EXPECT_EQ(map->layers[kLayerArea].loaded, model.overview ? 1 : 0);
    EXPECT_EQ(map->layers[kLayerRoad].loaded, 1);
    EXPECT_EQ(map->layers[kLayerPoint].loaded, model.overview ? 1 : 0);
    // Roads are compared before activation because the open alone must have loaded them.
    maptest::ExpectSameFeatures(map, model, FeatureKind::kRoad);
    // Activation brings in the areas and points of a map that has just its roads. The loop after
    // it compares roads once more, which shows that activation left them intact.
    MapEngine_ActivateMap(fx.engine(), handle);
    for (auto kind : {FeatureKind::kArea, FeatureKind::kRoad, FeatureKind::kPoint})
      maptest::ExpectSameFeatures(map, model, kind);
  }
}

INSTANTIATE_TEST_SUITE_P(PlainAndPacked, PackageVersions, ::testing::Values("2.0.0.1", "2.0.0.2"));

TEST(MapPackage, HeaderTextGivesTheVersionExactly) {
  struct Case {
    const char* version;
    int32_t expected;
  } cases[] = {{"2.0.0.1", 2001}, {"2.0.0.2", 2002}, {"2.0.0.3", 1001}, {"2.0.0.2 ", 1001},
               {"2.0.0.", 1001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    tools::MapPackage package = maptest::SmallPackage(c.version);
    MapEngineFixture fx(package);
    MapHandle r1 = fx.Open("R1");
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(Pkg_GetVersion(&fx.engine()->archive), c.expected);
    // The opened map carries the same number as the archive, so code that holds just the map can
    // tell how its tables are stored.
    EXPECT_EQ((*r1)->version, c.expected);
    // Versions other than 2002 hold plain tables, which read back whole.
    maptest::ExpectSameFeatures(*r1, package.maps[1], FeatureKind::kRoad);
  }
}

TEST(MapPackage, NameMissingFromTheCatalogueIsRefused) {
  MapEngineFixture fx(maptest::SmallPackage());
  // Clearing the recorded boxes first makes the count at the end cover the two refused opens and
  // nothing earlier.
  Platform_ClearMessageBoxes();
  EXPECT_EQ(fx.Open("R9"), nullptr);
  EXPECT_EQ(fx.Open(""), nullptr);
  // A refused open must not leave a slot taken, or repeated wrong names would use the table up.
  for (int i = 0; i < kMapSlots; ++i) EXPECT_EQ(fx.engine()->maps[i], nullptr);
  EXPECT_EQ(Platform_MessageBoxCount(), 0);
}

TEST(MapPackage, ShortBaseOrProjectionRecordFailsTheOpen) {
  tools::MapPackage package = maptest::SmallPackage();
  // The base member is one record of 216 bytes for each map in catalogue order, so R2, at index 2,
  // starts at byte 432. The projection member has 56 bytes for each map, and R2 starts there at
  // byte 112.
  std::string base = tools::GisBaseBytes(package.maps);
  std::string jc = tools::GisJcBytes({package.maps[0].projection, package.maps[1].projection,
                                      package.maps[2].projection});
  // Each case keeps the records of maps 0 and 1 whole and damages R2's alone. The projection case
  // ends at 2 * 56 + 55 = 167 bytes, a single byte short of the full 168.
  struct Case {
    const char* member;
    std::string bytes;
  } cases[] = {
      {"GisBase", base.substr(0, 2 * 216 + 100)},  // R2's record cut short
      {"GisJC", jc.substr(0, 2 * 56 + 55)},
      {"GisBase", base.substr(0, 2 * 216)},  // R2's record missing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    MapEngineFixture fx(tools::MapPackageBytes(package, {{c.member, c.bytes}}), package.maps);
    // R1's record lies before the cut, so damage to one record must not stop the other maps of the
    // package from opening.
    EXPECT_NE(fx.Open("R1"), nullptr);
    EXPECT_EQ(fx.Open("R2"), nullptr);
    int used = 0;
    for (int i = 0; i < kMapSlots; ++i) used += fx.engine()->maps[i] != nullptr;
    // One used slot is R1's. The failed open of R2 has to give back whatever slot it took.
    EXPECT_EQ(used, 1);
  }
  // An override of nullopt leaves the member out altogether. Then no map has a record to read, and
  // even R1 is refused.
  for (const char* member : {"GisBase", "GisJC"}) {
    MapEngineFixture fx(tools::MapPackageBytes(package, {{member, std::nullopt}}), package.maps);
    EXPECT_EQ(fx.Open("R1"), nullptr) << member;
  }
}

TEST(MapPackage, RecordsThatCannotDriveTheMapFailItsOpenAndSayWhy) {
  tools::MapPackage package = maptest::SmallPackage();
  const std::string base = tools::GisBaseBytes(package.maps);
  const std::string jc = tools::GisJcBytes({package.maps[0].projection, package.maps[1].projection,
                                            package.maps[2].projection});
  // Not-a-number values are worth their own cases because each ordered comparison with them is
  // false, so a range check written as "reject if too small or too large" would let them through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const double dnan = std::numeric_limits<double>::quiet_NaN();
  // Records of R2, the third map of the catalogue.
  auto patched = [](std::string bytes, size_t at, const void* value, size_t size) {
    // The bytes come in by value, so each case patches its own copy and the undamaged base and jc
    // stay usable for the next case.
    std::memcpy(&bytes[at], value, size);
    return bytes;
  };
  // The records here have their full length, and it is their content that is wrong. Offsets count
  // two whole records first: 2 * 216 + 188 = 620 is byte 188 of R2's base record, and 2 * 56 + 16
  // = 128 is byte 16 of its projection record. The field says holds the member name that the
  // message must mention.
  struct Case {
    const char* what;
    const char* member;
    std::string bytes;
    const char16_t* says;
  } cases[] = {
      {"zeroed base record", "GisBase", patched(base, 2 * 216, std::string(216, '\0').data(), 216),
       u"GisBase"},
      {"base box corner not a number", "GisBase", patched(base, 2 * 216 + 188, &nan, 4), u"GisBase"},
      {"zeroed projection record", "GisJC", patched(jc, 2 * 56, std::string(56, '\0').data(), 56),
       u"GisJC"},
      {"central meridian not a number", "GisJC", patched(jc, 2 * 56 + 16, &dnan, 8), u"GisJC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapEngineFixture fx(tools::MapPackageBytes(package, {{c.member, c.bytes}}), package.maps);
    // The boxes are cleared after the fixture is built, so the single box expected below can come
    // from the two opens alone.
    Platform_ClearMessageBoxes();
    EXPECT_NE(fx.Open("R1"), nullptr);
    EXPECT_EQ(fx.Open("R2"), nullptr);
    // This is an ASSERT because the next step reads box 0. A count of exactly one also shows that
    // R1 opened silently and that R2's failure was reported once.
    ASSERT_EQ(Platform_MessageBoxCount(), 1);
    WCHAR text[256] = {};
    ASSERT_TRUE(Platform_GetMessageBox(0, text, 256, nullptr, 0, nullptr));
    const std::u16string said(text);
    // The message must name both the map and the damaged member. The rest of its wording is left
    // free.
    EXPECT_NE(said.find(u"R2"), std::u16string::npos);
    EXPECT_NE(said.find(c.says), std::u16string::npos);
  }
}

TEST(MapPackage, TextsWithoutTheirZeroStayWithinTheirFields) {
  tools::MapPackage package = maptest::SmallPackage();
  package.maps[1].name = "ABCDEFGHIJK";
  // The records are built while the map has an eleven-character name, which leaves room for the
  // zero. The twelfth byte is then patched into the finished bytes.
  std::string base = tools::GisBaseBytes(package.maps);
  // Twelve name bytes and sixteen style-name bytes, none of them zero.
  std::memcpy(&base[216 + 84], "ABCDEFGHIJKL", 12);
  // Both patches go into record 1, which starts at byte 216. The sixteen style-name bytes from 216
  // + 164 = 380 fill that field to its last byte.
  std::memcpy(&base[216 + 164], "STYLE-NAME-16-BY", 16);
  // The catalogue given to the fixture carries the twelve-character name, while the package itself
  // is built from the eleven-character one.
  std::vector<tools::RegionMap> catalog = package.maps;
  catalog[1].name = "ABCDEFGHIJKL";
  // The member of the twelve-character name is found outside its group.
  package.styles.emplace_back("STYLE-NAME-16-BY", std::string(9332, 'y'));
  package.styles.emplace_back("ABCDEFGHIJKL.mhw", tools::MapMemberBytes(package.maps[1], true));
  // The member under the eleven-character name is removed, so a lookup that drops the last
  // character finds nothing and the test fails instead of passing by luck.
  tools::MemberOverrides members{{"GisBase", base}, {"ABCDEFGHIJK.mhw", std::nullopt}};
  MapEngineFixture fx(tools::MapPackageBytes(package, members), catalog);
  // The copy is of exactly twelve bytes because a string copy would add a zero as a thirteenth
  // byte, beyond what this test wants to write.
  std::memcpy(fx.engine()->catalog->entries[1].name, "ABCDEFGHIJKL", 12);  // no zero either
  MapHandle map = fx.Open("ABCDEFGHIJKL");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(std::string(MapContext_Name(*map)), "ABCDEFGHIJKL");
  // The first and the last of the 9332 bytes are checked. They are 'y' just when the style was
  // found by its full sixteen-character name and read to its end.
  EXPECT_EQ((*map)->defaultStyle.bytes[0], 'y');
  EXPECT_EQ((*map)->defaultStyle.bytes[9331], 'y');
  // The road slot keeps eleven characters and its zero.
  const RoadSlot& slot = fx.engine()->fastMap->roadSlots[0];
  EXPECT_STREQ(slot.mapName, "ABCDEFGHIJK");
  maptest::ExpectSameFeatures(*map, package.maps[1], FeatureKind::kRoad);
}

TEST(MapPackage, StyleMemberIsReadWhenPresentAndZeroOtherwise) {
  MapEngineFixture fx(maptest::SmallPackage());
  MapHandle r1 = fx.Open("R1");
  MapHandle r2 = fx.Open("R2");
  ASSERT_TRUE(r1 && r2);
  // The first and last bytes of the block differ, so a style that was cut short or shifted shows
  // up at one end or the other.
  EXPECT_EQ((*r1)->defaultStyle.bytes[0], 'S');
  EXPECT_EQ((*r1)->defaultStyle.bytes[kStyleBlockSize - 1], 'E');
  // ASSERT stops at the first byte that is not zero, where EXPECT could report thousands of
  // failures for one stale block.
  for (int i = 0; i < kStyleBlockSize; ++i) ASSERT_EQ((*r2)->defaultStyle.bytes[i], 0);
}

TEST(MapPackage, MissingMapMemberShowsDataErrorOneOnEveryRead) {
  tools::MapPackage package = maptest::SmallPackage();
  MapEngineFixture fx(tools::MapPackageBytes(package, {{"R2.mhw", std::nullopt}}), package.maps);
  Platform_ClearMessageBoxes();
  MapHandle r2 = fx.Open("R2");
  // A map whose member is missing still opens, because its records come from GisBase and GisJC.
  // The loss shows in the messages and in the empty tables.
  ASSERT_NE(r2, nullptr);
  // A tile count of -1 stands for "no tile table", the same value as for a map that was written
  // without one.
  EXPECT_EQ((*r2)->tileCount, -1);
  // The loaded flag is set even though nothing could be read, so it does not promise features. A
  // walk over the layer has to cope with an empty table.
  EXPECT_EQ((*r2)->layers[kLayerRoad].loaded, 1);
  EXPECT_EQ(maptest::CountWalked(*r2, kLayerRoad), 0u);
  int first = MessagesSaying(u"Data Error 1");
  // The open may read the member more than once, so the exact number of messages is left open.
  EXPECT_GE(first, 1);
  MapEngine_ActivateMap(fx.engine(), r2);
  // Activation tries the areas and points in the same missing member, and it must report the loss
  // again, not stay silent after the first message.
  EXPECT_GT(MessagesSaying(u"Data Error 1"), first);
}

TEST(MapPackage, PackedTablesOfAMemberLostAfterOpeningNameTheTable) {
  MapEngineFixture fx(maptest::SmallPackage());
  MapHandle r1 = fx.Open("R1");
  ASSERT_NE(r1, nullptr);
  // Entry 1 is R1. The package has no member for the name R1X, so later reads fail, while what was
  // loaded at the open stays in memory.
  std::strcpy(fx.engine()->catalog->entries[1].name, "R1X");  // its member is gone now
  Platform_ClearMessageBoxes();
  MapEngine_ActivateMap(fx.engine(), r1);
  EXPECT_GE(MessagesSaying(u"Data Error 1"), 1);
  EXPECT_EQ(MessagesSaying(u"Data Error 2"), 1);  // area geometry; points name no table
  EXPECT_EQ(maptest::CountWalked(*r1, kLayerArea), 0u);
  // The roads came in with the open, before the rename, so the failed activation must leave them
  // whole.
  maptest::ExpectSameFeatures(*r1, maptest::RegionA(), FeatureKind::kRoad);
}

TEST(MapPackage, AbsentTablesLeaveTheirKindEmptyWithoutAMessage) {
  // The plain version stores tables as they are, so the member below can be put together directly
  // from raw table bytes.
  tools::MapPackage package = maptest::SmallPackage("2.0.0.1");
  tools::RegionMap& r1 = package.maps[1];
  tools::MapMemberWriter member;
  member.SetTable(tools::kMemberTileTable, tools::TileTableBytes(r1));
  member.SetTable(tools::kMemberRoadGeometry, tools::GeometryTableBytes(r1, FeatureKind::kRoad));
  member.SetTable(tools::kMemberRoadNames, tools::NameTableBytes(r1, FeatureKind::kRoad));
  // The other value of the entry is 300, not zero, so the size alone has to mark the table as
  // absent.
  member.SetEntry(tools::kMemberAreaGeometry, 300, 0);  // size 0: absent
  MapEngineFixture fx(tools::MapPackageBytes(package, {{"R1.mhw", member.Build()}}),
                      package.maps);
  Platform_ClearMessageBoxes();
  MapHandle map = fx.Open("R1");
  ASSERT_NE(map, nullptr);
  MapEngine_ActivateMap(fx.engine(), map);
  // A table the member does not list is a normal state. A member that cannot be found is not, and
  // that case does show messages.
  EXPECT_EQ(Platform_MessageBoxCount(), 0);
  EXPECT_EQ(maptest::CountWalked(*map, kLayerArea), 0u);
  EXPECT_EQ(maptest::CountWalked(*map, kLayerPoint), 0u);
  maptest::ExpectSameFeatures(*map, r1, FeatureKind::kRoad);
}

TEST(MapPackage, MapWithoutTileTableHasTileZeroOnly) {
  tools::MapPackage package = maptest::SmallPackage();
  tools::RegionMap flat("R3");
  // Without a tile table, features can be stored under tile 0 alone, which is why both of them are
  // added there.
  flat.tileTable = false;
  flat.Add(0, 201, {7, "Flat", {{1.5f, 2.5f}, {10, 20}}, {}});
  flat.Add(0, 301, {8, "Dot", {{3, 4}}, {}});
  package.maps.push_back(flat);
  MapEngineFixture fx(package);
  MapHandle map = fx.Open("R3");
  ASSERT_NE(map, nullptr);
  // The count is -1, not 0, so code that loops over tiles or indexes by the count must expect a
  // negative value.
  EXPECT_EQ((*map)->tileCount, -1);
  MapEngine_ActivateMap(fx.engine(), map);
  for (auto kind : {FeatureKind::kArea, FeatureKind::kRoad, FeatureKind::kPoint})
    maptest::ExpectSameFeatures(*map, flat, kind);
  LayerCursor c;
  // Tile 0 does hold a feature of 201, so the null result comes from asking for tile 1, which this
  // map does not have.
  EXPECT_EQ(Layer_First(*map, 1, 201, &c), nullptr);
  kit::PointF p;
  // Decoding a point in a tile that does not exist reports 0 and must not reach into the tile
  // array.
  EXPECT_EQ(Tile_DecodePoint(*map, 1, 0, &p), 0);
  // No feature boxes without a tile table.
  Map_BuildLineBoxes(*map, fx.engine()->workBuffer);
  EXPECT_EQ((*map)->layers[kLayerRoad].boxCount, 0);
}

TEST(MapPackage, RoadSlotsAndTheSharedRoadBuffer) {
  tools::MapPackage package = maptest::SmallPackage();
  package.maps.push_back(maptest::SmallRegion("R3", 3));
  MapEngineFixture fx(package);
  FastMapRecord* fm = fx.engine()->fastMap;
  // The buffer and its size are set before the first open because the place of a map's road tables
  // is chosen while it opens. At 262144 bytes there is ample room for two small maps.
  fm->roadBufferSize = 256 * 1024;
  fm->roadBuffer = static_cast<uint8_t*>(MemPool_Alloc(fx.engine()->pool, fm->roadBufferSize));
  MapHandle r1 = fx.Open("R1");
  MapHandle r2 = fx.Open("R2");
  MapHandle r3 = fx.Open("R3");
  ASSERT_TRUE(r1 && r2 && r3);
  EXPECT_STREQ(fm->roadSlots[0].mapName, "R1");
  EXPECT_EQ(fm->roadSlots[0].map, r1);
  EXPECT_STREQ(fm->roadSlots[1].mapName, "R2");
  EXPECT_EQ(fm->roadSlots[1].map, r2);
  const LayerTable& t1 = (*r1)->layers[kLayerRoad];
  const LayerTable& t2 = (*r2)->layers[kLayerRoad];
  const LayerTable& t3 = (*r3)->layers[kLayerRoad];
  // R1 at the buffer's start, R2 at its end, R3 in blocks of its own.
  EXPECT_EQ(t1.geometry, fm->roadBuffer);
  EXPECT_EQ(t1.ownGeometry, 0);
  // The second slot is filled from the back: R2's names end exactly where the buffer ends, which
  // leaves the free space in one piece between the two maps.
  EXPECT_EQ(t2.names + fm->roadSlots[1].namesSize, fm->roadBuffer + fm->roadBufferSize);
  // There are two road slots and both are taken, so the third map gets its own blocks even though
  // the buffer has room left.
  EXPECT_EQ(t3.ownGeometry, 1);
  EXPECT_EQ(t3.ownNames, 1);
  // All three maps are compared after the last open, so a later load that wrote over an earlier
  // map's tables would be seen here.
  maptest::ExpectSameFeatures(*r1, package.maps[1], FeatureKind::kRoad);
  maptest::ExpectSameFeatures(*r2, package.maps[2], FeatureKind::kRoad);
  maptest::ExpectSameFeatures(*r3, package.maps[3], FeatureKind::kRoad);
  EXPECT_EQ(MapEngine_CloseMap(r1), 1);
  // Closing R1 empties its slot by name and by handle, and the other slot keeps its map and its
  // position.
  EXPECT_EQ(fm->roadSlots[0].mapName[0], '\0');
  EXPECT_EQ(fm->roadSlots[0].map, nullptr);
  EXPECT_STREQ(fm->roadSlots[1].mapName, "R2");
}

TEST(MapPackage, SecondRoadSlotNeverOverlapsTheFirstMapsTables) {
  tools::MapPackage package = maptest::SmallPackage();
  MapEngineFixture fx(package);
  const tools::RegionMap& a = package.maps[1];
  // The rounded sizes are added, not the raw ones, because rounded lengths are what the tables
  // take up in the buffer.
  int64_t first = tools::RoundedTableSize(tools::GeometryTableBytes(a, FeatureKind::kRoad).size()) +
                  tools::RoundedTableSize(tools::NameTableBytes(a, FeatureKind::kRoad).size());
  FastMapRecord* fm = fx.engine()->fastMap;
  // R1 fits with 8 bytes to spare. Placing R2 back from the end would run into R1's tables, so R2
  // has to go to its own blocks.
  fm->roadBufferSize = static_cast<int32_t>(first + 8);  // no room for R2 beside R1
  fm->roadBuffer = static_cast<uint8_t*>(MemPool_Alloc(fx.engine()->pool, fm->roadBufferSize));
  MapHandle r1 = fx.Open("R1");
  MapHandle r2 = fx.Open("R2");
  ASSERT_TRUE(r1 && r2);
  EXPECT_EQ((*r1)->layers[kLayerRoad].ownGeometry, 0);
  EXPECT_EQ((*r2)->layers[kLayerRoad].ownGeometry, 1);
  // R2 still takes the second slot although its tables lie outside the buffer, so a slot with a
  // name does not prove that the buffer is in use.
  EXPECT_STREQ(fm->roadSlots[1].mapName, "R2");
  maptest::ExpectSameFeatures(*r1, a, FeatureKind::kRoad);
  maptest::ExpectSameFeatures(*r2, package.maps[2], FeatureKind::kRoad);
}

// A map opened into the first road slot while the second still holds its
// map never writes over that map's tables at the buffer's end.
TEST(MapPackage, FirstRoadSlotLoadedAgainKeepsClearOfTheSecondMapsTables) {
  tools::MapPackage package = maptest::SmallPackage();
  package.maps.push_back(maptest::SmallRegion("R3", 3));
  MapEngineFixture fx(package);
  // Gives the room that the road tables of map i need in the buffer, geometry and names together,
  // each rounded as the loader rounds it.
  auto bytes = [&](size_t i) {
    const tools::RegionMap& m = package.maps[i];
    return tools::RoundedTableSize(tools::GeometryTableBytes(m, FeatureKind::kRoad).size()) +
           tools::RoundedTableSize(tools::NameTableBytes(m, FeatureKind::kRoad).size());
  };
  FastMapRecord* fm = fx.engine()->fastMap;
  // R1 fits the whole buffer, but not the part before R2's tables.
  fm->roadBufferSize = static_cast<int32_t>(bytes(1) + 8);
  // The sizes have to be checked, or the setup proves nothing. If R1 needs 1000 bytes and R2 400,
  // the buffer has 1008, R2 starts at 608, and R1 no longer fits in front of it.
  ASSERT_LE(bytes(3) + bytes(2), bytes(1)) << "R3 and R2 fit side by side";
  fm->roadBuffer = static_cast<uint8_t*>(MemPool_Alloc(fx.engine()->pool, fm->roadBufferSize));
  MapHandle r3 = fx.Open("R3");
  MapHandle r2 = fx.Open("R2");
  ASSERT_TRUE(r3 && r2);
  ASSERT_EQ((*r2)->layers[kLayerRoad].ownGeometry, 0) << "R2 at the buffer's end";
  // Closing R3 frees the first slot while R2 keeps the second, which is the state this test is
  // about.
  EXPECT_EQ(MapEngine_CloseMap(r3), 1);
  MapHandle r1 = fx.Open("R1");
  ASSERT_TRUE(r1);
  EXPECT_EQ(fm->roadSlots[0].map, r1);
  EXPECT_EQ((*r1)->layers[kLayerRoad].ownGeometry, 1) << "no room before R2's tables";
  // R2 is compared first because its tables are the ones that a careless load of R1 would have
  // overwritten.
  maptest::ExpectSameFeatures(*r2, package.maps[2], FeatureKind::kRoad);
  maptest::ExpectSameFeatures(*r1, package.maps[1], FeatureKind::kRoad);
}

// Threads reading tables of different maps through the engine's one archive
// never see each other's member or position.
TEST(MapPackage, ArchiveSequencesOfThreadsDoNotInterleave) {
  tools::MapPackage package = maptest::SmallPackage();
  MapEngineFixture fx(package);
  // Both maps are opened before any thread starts, so the threads compete for the archive alone
  // and not for the map table.
  MapHandle maps[] = {fx.Open("R1"), fx.Open("R2")};
  ASSERT_TRUE(maps[0] && maps[1]);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Threads 0 and 2 read R1, threads 1 and 3 read R2. So the archive is pulled between two
      // members, and each member also has two readers.
      MapContext* map = *maps[t % 2];
      const tools::RegionMap& model = package.maps[1 + t % 2];
      for (int i = 0; i < 25; ++i) {
        int32_t g = 0, n = 0;
        // The sizes alone already give a mix-up away: if another thread moved the archive between
        // its steps, the values would belong to the other map.
        if (LineLayer_Sizes(map, &fx.engine()->archive, &g, &n) != 1 ||
            g != tools::RoundedTableSize(tools::GeometryTableBytes(model, FeatureKind::kRoad).size()) ||
            n != tools::RoundedTableSize(tools::NameTableBytes(model, FeatureKind::kRoad).size()))
          ++failures;
        // A fresh block for each pass keeps a result left from an earlier pass from hiding a
        // failed read.
        TableBlock block{};
        int32_t rounded = 0;
        // The point names are read here as a separate copy. They are compared by block.size, the
        // exact length, while the rounded length is returned apart from it.
        if (LayerTable_ReadPacked(&fx.engine()->archive, nullptr, map, kLayerPoint,
                                  TableRole::kNames, &block, &rounded, nullptr, nullptr) != 1 ||
            std::string(reinterpret_cast<char*>(block.data), block.size) !=
                tools::NameTableBytes(model, FeatureKind::kPoint))
          ++failures;
        void* p = block.data;
        // The block came from the engine's pool and goes back on each pass, so the 100 reads of
        // the four threads do not pile up.
        MemPool_Free(fx.engine()->pool, &p);
      }
    });
  }
  // The threads must be joined before the counter is read and before the fixture goes away, since
  // they use both by reference.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
