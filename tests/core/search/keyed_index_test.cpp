// The keyed index (table 3): records of a key in group order with their
// positions (floats in group 0, tile offsets elsewhere), batches, the
// callback's stop, the cache of the last map known by its whole member
// path, and groups, counts and offsets that do not fit the table.
#include "core/search/keyed_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/search/search_run.h"
#include "tests/core/search/search_test_support.h"
#include "tools/lib/search_index_writer.h"

namespace {

using searchtest::Feature;
using tools::FeatureKind;
using tools::LayerCode;

// Both ids belong to road layer 1 (0x65 is 101, code 201) and differ only in the last byte, so a
// comparison of layers alone could not tell their records apart.
constexpr uint32_t kStreet = 0x65000001, kOther = 0x65000002;

struct Record {
  int32_t value;
  float x, y;
};

// Collects what one enumeration delivers. stopAfter is the index of the record on which the
// callback answers 0, and -1 lets everything through, because no index equals it.
struct Collected {
  std::vector<Record> records;
  int stopAfter = -1;
  static int32_t On(void* user, const kit::ObjId* key, const void* entry, float x, float y) {
    auto* c = static_cast<Collected*>(user);
    int32_t value;
    // The value is the first four bytes of the entry. Copying them asks for no alignment of the
    // pointer into the table.
    std::memcpy(&value, entry, sizeof value);
    c->records.push_back({value, x, y});
    (void)key;
    // The record is stored before this test, so the one that stops the run is kept too: stopAfter
    // = 1 yields two records.
    return static_cast<int>(c->records.size()) - 1 == c->stopAfter ? 0 : 1;
  }
};

// Three tiles; house numbers of two streets, some in group 0, some in the
// groups of tiles 2 and 3.
tools::RegionMap Houses(const std::string& name, int32_t base) {
  // base is added to every house number, so that records of two maps built here can be told apart
  // by their values alone.
  tools::RegionMap m(name);
  m.box = {0, 0, 30000, 10000};
  m.AddTile({0, 0, 10000, 10000});
  m.AddTile({10000, 0, 20000, 10000});
  m.AddTile({20000, 0, 30000, 10000});
  m.Add(2, LayerCode(FeatureKind::kRoad, 1),
        Feature(kStreet, "Street", {{10000, 500}, {25000, 500}}));
  // Fractions survive only in group 0, where positions are floats.
  m.keyedIndex.push_back({kStreet, 0, {{base + 2, {100.5f, 200.25f}}}});
  m.keyedIndex.push_back({kOther, 1, {{base + 99, {10, 20}}}});
  // Group 2 belongs to the tile that begins at x = 10000, so 10010 is kept as an offset of 10 and
  // must come back as 10010.
  m.keyedIndex.push_back({kStreet, 2, {{base + 4, {10010, 520}}, {base + 6, {10020, 480}}}});
  // This position is the very origin of tile 3, so both offsets are zero and the result rests on
  // the tile's origin alone.
  m.keyedIndex.push_back({kStreet, 3, {{base + 8, {20000, 0}}}});
  return m;
}

class KeyedIndex : public ::testing::Test {
 protected:
  // The cache belongs to the fixture and serves every enumeration of a test, even across maps. The
  // run word must be 1, because an enumeration delivers nothing while it is 0.
  KeyedIndex() : cache_(KeyedIndex_Create()) { Search_SetRun(1); }
  ~KeyedIndex() override { KeyedIndex_Free(cache_); }
  std::vector<Record> Enumerate(MapContext* map, uint32_t key, int stopAfter = -1) {
    Collected c;
    c.stopAfter = stopAfter;
    kit::ObjId k = key;
    KeyedIndex_Enumerate(cache_, map, &k, Collected::On, &c);
    return c.records;
  }
  KeyedIndexCache* cache_;
};

std::vector<int32_t> Values(const std::vector<Record>& records) {
  std::vector<int32_t> out;
  for (const Record& r : records) out.push_back(r.value);
  return out;
}

TEST_F(KeyedIndex, RecordsOfTheKeyComeInGroupOrderWithTheirPositions) {
  searchtest::SearchWorld world(searchtest::PackageOf(Houses("R1", 0)), "R1");
  std::vector<Record> r = Enumerate(world.map(), kStreet);
  // The street has no record in group 1, and the search goes on past that gap to groups 2 and 3.
  ASSERT_EQ(Values(r), (std::vector<int32_t>{2, 4, 6, 8}));
  EXPECT_EQ(r[0].x, 100.5f);
  EXPECT_EQ(r[0].y, 200.25f);
  EXPECT_EQ(r[1].x, 10010.0f);  // tile 2's origin plus the offsets
  EXPECT_EQ(r[1].y, 520.0f);
  EXPECT_EQ(r[3].x, 20000.0f);
  EXPECT_EQ(Values(Enumerate(world.map(), kOther)), (std::vector<int32_t>{99}));
  EXPECT_TRUE(Enumerate(world.map(), 0x65000003).empty());
  // The stop falls inside group 2: house 4 is delivered, while 6 of the same group and 8 of the
  // next are not.
  EXPECT_EQ(Values(Enumerate(world.map(), kStreet, 1)), (std::vector<int32_t>{2, 4}));
  // The early stop above must release the flag as well, or every later enumeration with this cache
  // would be refused.
  EXPECT_EQ(cache_->busy, 0);
}

TEST_F(KeyedIndex, ManyEntriesOfOneKeyAreReadInBatches) {
  tools::RegionMap m = Houses("R1", 0);
  tools::KeyedRecord many{kOther, 2, {}};
  // x grows by one with each entry, from 10000 to 10344, all within tile 2. An entry lost,
  // repeated or shifted where two batches meet would show in the positions.
  for (int i = 0; i < 345; ++i) many.entries.push_back({i, {10000.0f + i, 7}});
  m.keyedIndex.push_back(many);
  searchtest::SearchWorld world(searchtest::PackageOf(m), "R1");
  std::vector<Record> r = Enumerate(world.map(), kOther);
  // The 345 entries added here and the one record that Houses already holds for this key in group
  // 1.
  ASSERT_EQ(r.size(), 346u);
  // The record of group 1 comes first, so the entries of group 2 begin at index 1.
  for (int i = 0; i < 345; ++i) EXPECT_EQ(r[i + 1].x, 10000.0f + i);
}

TEST_F(KeyedIndex, NothingWithoutTheTableACallbackOrAKeyOrWhileAnotherRuns) {
  tools::RegionMap m = Houses("R1", 0);
  m.keyedIndex.clear();
  searchtest::SearchWorld bare(searchtest::PackageOf(m), "R1");
  EXPECT_TRUE(Enumerate(bare.map(), kStreet).empty());
  searchtest::SearchWorld world(searchtest::PackageOf(Houses("R1", 0)), "R1");
  Collected c;
  kit::ObjId key = kStreet;
  KeyedIndex_Enumerate(cache_, world.map(), nullptr, Collected::On, &c);
  KeyedIndex_Enumerate(cache_, world.map(), &key, nullptr, &c);
  // Set by hand, the flag stands for an enumeration still running on this cache. It has to be
  // cleared again, as a refused call does not do that.
  cache_->busy = 1;
  KeyedIndex_Enumerate(cache_, world.map(), &key, Collected::On, &c);
  cache_->busy = 0;
  Search_SetRun(0);
  KeyedIndex_Enumerate(cache_, world.map(), &key, Collected::On, &c);
  Search_SetRun(1);
  // All four refused calls share one collector, so a single record from any of them fails the
  // test.
  EXPECT_TRUE(c.records.empty());
}

TEST_F(KeyedIndex, TheCacheIsKnownByTheWholeMemberPath) {
  // The two members' paths share far more than 24 bytes.
  // The second map has one number more in group 0, so its key records and
  // offsets differ from the first's.
  tools::RegionMap more = Houses("REGION00002", 200);
  more.keyedIndex[0].entries.push_back({210, {300, 400}});
  tools::MapPackage p;
  p.maps = {maptest::OverviewMap(), Houses("REGION00001", 100), more};
  searchtest::SearchWorld world(p, "REGION00001");
  // Both maps are open in one engine at the same time and share the fixture's cache below.
  MapHandle second = MapEngine_OpenMap(world.engine(), 0, "REGION00002", "sa", 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Values(Enumerate(world.map(), kStreet)), (std::vector<int32_t>{102, 104, 106, 108}));
  EXPECT_EQ(Values(Enumerate(*second, kStreet)), (std::vector<int32_t>{202, 210, 204, 206, 208}));
  // Going back to the first map must replace what was cached for the second. Matching on only the
  // beginning of the path would return the 200s here.
  EXPECT_EQ(Values(Enumerate(world.map(), kStreet)), (std::vector<int32_t>{102, 104, 106, 108}));
}

// Table 3 of Houses: G at 24, group entries at 32, key records at 64 (G = 3).
TEST_F(KeyedIndex, GroupsCountsAndOffsetsThatDoNotFitTheTableGiveNothing) {
  // Offset 64 follows from the layout: G = 3 means groups 0 to 3, and four entries of 8 bytes
  // after offset 32 end at 64. The first key record there is the street's in group 0, so damage to
  // it costs only house 2. Damage to the group count or to group 0's key count costs everything.
  tools::MapPackage package = searchtest::PackageOf(Houses("R1", 0));
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
    std::vector<int32_t> values;
  } cases[] = {
      {"a single group is never read", 24, searchtest::I32(0), {}},
      {"a negative group count", 24, searchtest::I32(-5), {}},
      {"more groups than the table holds", 24, searchtest::I32(0x10000000), {}},
      {"a negative key count", 32, searchtest::I32(-1), {}},
      {"more keys than the table holds", 32, searchtest::I32(0x01000000), {}},
      {"a negative entry count", 64 + 4, std::string("\xFF\xFF", 2), {4, 6, 8}},
      {"entries beyond the table", 64 + 8, searchtest::I32(0x00FFFFFF), {4, 6, 8}},
      {"a negative entry offset", 64 + 8, searchtest::I32(-16), {4, 6, 8}},
      {"more entries than the table holds", 64 + 4, std::string("\xFF\x7F", 2), {4, 6, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    searchtest::SearchWorld world(
        searchtest::PatchedPackage(package, 1, tools::kMemberKeyedIndex, c.at, c.bytes),
        package.maps, "R1");
    // Each patched map is opened under the same name, and the cache recognises a map by its path.
    // A new cache makes sure the damaged table is read and not the previous case's.
    KeyedIndex_Free(cache_);
    cache_ = KeyedIndex_Create();
    EXPECT_EQ(Values(Enumerate(world.map(), kStreet)), c.values);
  }
}

}  // namespace
