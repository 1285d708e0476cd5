// The map writers' bytes against the formats, and the model's refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "tests/support/test_support.h"
#include "tools/lib/map_member_writer.h"
#include "tools/lib/map_model.h"
#include "tools/lib/map_package_writer.h"

namespace {

using tools::FeatureKind;
using tools::LayerCode;
using tools::MapFeature;
using tools::RegionMap;

const uint8_t* Bytes(const std::string& s, size_t at = 0) {
  return reinterpret_cast<const uint8_t*>(s.data()) + at;
}
// Assembles the value from little-endian bytes and copies its bits, so the result does not depend
// on the host's byte order.
float F32(const std::string& s, size_t at) {
  uint32_t u = kit::LoadLeU32(Bytes(s, at));
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

TEST(MapWriters, GisBaseRecordLayout) {
  RegionMap m("Beijing");
  m.shellPart = "shell";
  m.extent = 30001;
  m.styleName = "day";
  m.lengthFactor = 1.5f;
  m.box = {1, 2, 3, 4};
  m.boxDegrees = {115.5f, 39.5f, 117.5f, 41.0f};
  std::string r = tools::GisBaseRecord(m);
  // Two boxes of four floats end the record: 184 + 16 = 200, where the degrees start, and 200 + 16
  // = 216.
  ASSERT_EQ(r.size(), 216u);
  EXPECT_EQ(r.substr(0, 6), std::string("shell\0", 6));
  EXPECT_EQ(r.substr(84, 12), std::string("Beijing\0\0\0\0\0", 12));
  EXPECT_EQ(kit::LoadLeI32(Bytes(r, 96)), 30001);
  EXPECT_EQ(r.substr(100, 64), std::string(64, '\0'));
  EXPECT_EQ(r.substr(164, 4), std::string("day\0", 4));
  EXPECT_EQ(F32(r, 180), 1.5f);
  EXPECT_EQ(F32(r, 184), 1.0f);
  EXPECT_EQ(F32(r, 196), 4.0f);
  EXPECT_EQ(F32(r, 200), 115.5f);
  EXPECT_EQ(F32(r, 212), 41.0f);
  // The field has 12 bytes with its closing zero, so a name can have at most 11 characters; this
  // one has 12.
  m.name = "TwelveBytes!";
  EXPECT_THROW(tools::GisBaseRecord(m), std::invalid_argument);
}

TEST(MapWriters, FastMapParaAndStyleBlock) {
  std::string para = tools::FastMapParaBytes(600, 400);
  ASSERT_EQ(para.size(), 40u);
  EXPECT_EQ(para.substr(0, 32), std::string(32, '\0'));
  EXPECT_EQ(kit::LoadLeI32(Bytes(para, 32)), 600);
  EXPECT_EQ(kit::LoadLeI32(Bytes(para, 36)), 400);
  EXPECT_EQ(tools::EmptyStyleBlock().size(), 9332u);
}

TEST(MapWriters, GeometryRunsPadTheirPointCountsAndKeepTileOffsets) {
  RegionMap m("R");
  m.AddTile({1000, 2000, 3000, 4000});
  for (uint32_t i = 0; i < 3; ++i)
    m.Add(1, 207, {0x100 + i, "", {{1010.0f + i, 2020}, {1011.0f + i, 2018}}, {}});
  std::string g = tools::GeometryTableBytes(m, FeatureKind::kRoad);
  // The counts come first, one 4-byte word per tile and layer: 2 tiles (tile 0 and the added one)
  // * 50 layers * 4 = 400 bytes. Code 207 in tile 1 is therefore word 50 + 7.
  const size_t runs = 2 * 50 * 4;
  EXPECT_EQ(kit::LoadLeU32(Bytes(g, (50 + 7) * 4)), 3u);
  EXPECT_EQ(kit::LoadLeU32(Bytes(g, runs)), 0x100u);
  // Positions follow the three 4-byte ids and are offsets from the tile's corner: 1010 - 1000 = 10
  // and 2020 - 2000 = 20.
  EXPECT_EQ(kit::LoadLeU16(Bytes(g, runs + 12)), 10);  // dx of the first position
  EXPECT_EQ(kit::LoadLeU16(Bytes(g, runs + 14)), 20);
  // A road of two points counts 1, as only the steps after its first position are counted.
  EXPECT_EQ(kit::LoadLeU16(Bytes(g, runs + 24)), 1);  // the first point count
  EXPECT_EQ(kit::LoadLeU16(Bytes(g, runs + 30)), 0);  // the padding
  EXPECT_EQ(static_cast<int16_t>(kit::LoadLeU16(Bytes(g, runs + 32))), 1);
  EXPECT_EQ(static_cast<int16_t>(kit::LoadLeU16(Bytes(g, runs + 34))), -2);
  // Ids, positions, counts and steps. The three 2-byte counts take 6 bytes and 2 of padding, which
  // puts the steps back on a multiple of 4.
  EXPECT_EQ(g.size(), runs + 12 + 12 + 8 + 12);
}

TEST(MapWriters, NameTablesHoldLengthsThenTexts) {
  RegionMap m("R");
  m.Add(0, 301, {1, "ab", {{0, 0}}, {}});
  m.Add(0, 301, {2, "", {{0, 0}}, {}});
  m.Add(0, 301, {3, std::string(31, 'x'), {{0, 0}}, {}});
  std::string n = tools::NameTableBytes(m, FeatureKind::kPoint);
  // One length byte per feature, then the texts without terminators; the empty name adds a length
  // of 0 and no text. 31 is 0x1F.
  EXPECT_EQ(n, std::string("\x02\x00\x1F", 3) + "ab" + std::string(31, 'x'));
}

TEST(MapWriters, MemberDirectoryPointsAtItsTables) {
  tools::MapMemberWriter w;
  w.SetTable(5, "tiles");
  w.SetTable(9, "roads!");
  w.SetEntry(3, 77, -1);
  std::string m = w.Build();
  // The directory has 32 entries of offset and size, 8 bytes each, so entry 5 sits at 40 and entry
  // 9 at 72. Tables follow without padding: the second starts at 256 + 5 = 261.
  ASSERT_EQ(m.size(), 256u + 11);
  EXPECT_EQ(kit::LoadLeI32(Bytes(m, 40)), 256);
  EXPECT_EQ(kit::LoadLeI32(Bytes(m, 44)), 5);
  EXPECT_EQ(kit::LoadLeI32(Bytes(m, 72)), 261);
  EXPECT_EQ(kit::LoadLeI32(Bytes(m, 76)), 6);
  EXPECT_EQ(kit::LoadLeI32(Bytes(m, 24)), 77);
  EXPECT_EQ(kit::LoadLeI32(Bytes(m, 28)), -1);
  EXPECT_EQ(m.substr(261), "roads!");
}

TEST(MapWriters, AttributeTableNamesItsDataInTheMember) {
  RegionMap m("R");
  m.Add(0, 100, {1, "", {{0, 0}}, {9, 8, 7}});
  m.Add(0, 300, {2, "", {{0, 0}}, {1, 2, 3}});
  std::string data = tools::AttributeData(m);
  EXPECT_EQ(data, std::string("\x09\x08\x07\x01\x02\x03", 6));
  std::string t = tools::AttributeTableBytes(data, 1000);
  // The data starts behind a 64-byte header, and its place is given from the start of the member:
  // 1000 + 64.
  EXPECT_EQ(kit::LoadLeI32(Bytes(t, 0)), 1064);
  EXPECT_EQ(kit::LoadLeI32(Bytes(t, 4)), 6);
  EXPECT_EQ(t.substr(64), data);
  EXPECT_EQ(t.substr(8, 56), std::string(56, '\0')) << "without counts: zeros, as older packages";
  // With the counts of the tables: the tag and the three counts, then zeros.
  const tools::FeatureCounts counts = tools::TableFeatureCounts(m);
  // One area, no road, one point.
  EXPECT_EQ(counts, (tools::FeatureCounts{1, 0, 1}));
  t = tools::AttributeTableBytes(data, 1000, &counts);
  EXPECT_EQ(kit::LoadLeI32(Bytes(t, 4)), 6);
  EXPECT_EQ(t.substr(8, 4), "FCNT");
  EXPECT_EQ(kit::LoadLeI32(Bytes(t, 12)), 1);
  EXPECT_EQ(kit::LoadLeI32(Bytes(t, 16)), 0);
  EXPECT_EQ(kit::LoadLeI32(Bytes(t, 20)), 1);
  EXPECT_EQ(t.substr(24, 40), std::string(40, '\0'));
  EXPECT_EQ(t.substr(64), data);
}

TEST(MapWriters, ModelRefusesWhatTheFormatCannotHold) {
  RegionMap m("R");
  m.AddTile({0, 0, 100000, 100000});
  // Only tiles 0 and 1 exist, a kind ends at layer 49, and a feature needs a point; Add itself
  // refuses these three.
  EXPECT_THROW(m.Add(2, 200, {1, "", {{0, 0}}, {}}), std::invalid_argument);
  EXPECT_THROW(m.Add(0, 150, {1, "", {{0, 0}}, {}}), std::invalid_argument);
  EXPECT_THROW(m.Add(0, 200, {1, "", {}, {}}), std::invalid_argument);
  // The limits tested through this helper are found only when the bytes are written, so each
  // feature gets a model of its own.
  auto geometry = [](const MapFeature& f, int tile) {
    RegionMap r("R");
    r.AddTile({0, 0, 100000, 100000});
    r.Add(tile, 200, f);
    return tools::GeometryTableBytes(r, FeatureKind::kRoad);
  };
  EXPECT_THROW(geometry({1, "", {{70000, 0}}, {}}, 1), std::invalid_argument);   // offset
  EXPECT_THROW(geometry({1, "", {{0.5f, 0}}, {}}, 1), std::invalid_argument);    // fraction
  // Tile 0 lets the first point lie off the whole grid, as the accepted case below does, but later
  // points must be whole and no step may exceed 32767.
  EXPECT_THROW(geometry({1, "", {{0, 0}, {40000, 0}}, {}}, 0), std::invalid_argument);
  EXPECT_THROW(geometry({1, "", {{0, 0}, {1.5f, 0}}, {}}, 0), std::invalid_argument);
  EXPECT_NO_THROW(geometry({1, "", {{0.5f, 0}, {32767, 0}}, {}}, 0));
  RegionMap names("R");
  // 256 is one more than the length byte can hold; Add takes the name, and the table writer
  // refuses it.
  names.Add(0, 300, {1, std::string(256, 'n'), {{0, 0}}, {}});
  EXPECT_THROW(tools::NameTableBytes(names, FeatureKind::kPoint), std::invalid_argument);
}

TEST(MapWriters, PlaceChoosesATileThatCanKeepTheOffsets) {
  RegionMap m("R");
  m.AddTile({0, 0, 1000, 1000});
  m.AddTile({1000, 0, 2000, 1000});
  EXPECT_EQ(m.Place(300, {1, "", {{1500, 10}}, {}}), 2);
  EXPECT_EQ(m.Place(300, {2, "", {{5, 5}}, {}}), 1);
  // Tile offsets are whole numbers, so 5.5 goes to tile 0 although the point lies inside tile 1.
  // The next point, at -5, lies outside both tiles.
  EXPECT_EQ(m.Place(300, {3, "", {{5.5f, 5}}, {}}), 0);
  EXPECT_EQ(m.Place(300, {4, "", {{-5, 5}}, {}}), 0);
  // Place also adds what it places, whichever tile it chose.
  EXPECT_EQ(m.FeatureCount(FeatureKind::kPoint), 4);
}

TEST(MapWriters, PackageHasOneGroupPerMapAfterThePackageWideMembers) {
  tools::MapPackage p;
  p.maps = {RegionMap("00000001"), RegionMap("A"), RegionMap("B")};
  p.maps[0].overview = true;
  p.maps[0].AddTile({0, 0, 10, 10});
  p.styles.emplace_back("day", tools::EmptyStyleBlock());
  tools::PkgWriter w = tools::MapPackageWriter(p);
  test::DeviceRoot root;
  w.Save(root.Host("m.pkg"));
  kit::PkgArchive* a = kit::Pkg_Open(nullptr, "\\m.pkg,GisBase", "rb");
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->header, "ROAVEL_MAP_PKG 2.0.0.2");
  ASSERT_EQ(a->groupCount, 3);
  const char* names[] = {"GisBase", "GisJC", "GisJW", "FastMapPara", "day",
                         "00000001.mhw", "A.mhw", "B.mhw"};
  ASSERT_EQ(a->entryCount, 8);
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(a->entries[i].name, names[i]);
  // A group is given by the index of its first entry: four fixed members and one style come first,
  // so the maps are entries 5, 6 and 7.
  EXPECT_EQ(a->groups[0], 5);
  EXPECT_EQ(a->groups[2], 7);
  // The first two members hold one record per map, the next two a single table for the whole
  // package.
  EXPECT_EQ(a->entries[0].size, 3 * 216u);
  EXPECT_EQ(a->entries[1].size, 3 * 56u);
  EXPECT_EQ(a->entries[2].size, 360u);
  EXPECT_EQ(a->entries[3].size, 40u);
  kit::Pkg_Close(a);
}

}  // namespace
