// The crossroads of a named road (query 600): crossings gathered from the
// records of the road's first piece, placed on the nearest piece, pieces of
// one road merged, category filters, the 512 cap, and crossing data that
// does not fit what it describes; searches on two threads.
#include "core/search/crossroads.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/map/map_context.h"
#include "core/search/search_run.h"
#include "tests/core/search/search_test_support.h"
#include "tools/lib/search_index_writer.h"

namespace {

using searchtest::Feature;
using tools::FeatureKind;
using tools::LayerCode;

constexpr int kStreets = LayerCode(FeatureKind::kRoad, 1);  // 201
constexpr int kMajor = LayerCode(FeatureKind::kRoad, 5);    // 205
// The top byte plus 100 is the layer: 0x65 is 101, so layer 201, and 0x69 is 105, so layer 205. An
// id has to agree with the layer its feature is added to below.
constexpr uint32_t kMain1 = 0x65000001, kMain2 = 0x65000002, kMain3 = 0x69000003;
constexpr uint32_t kFirst = 0x65000010, kSecond = 0x65000011, kThird = 0x69000012;

// "Main" in three pieces: two of layer 201 with equal attributes (tiles 1
// and 2), one of layer 205 (tile 2); three crossing streets.
tools::RegionMap Streets() {
  // The pieces of Main meet end to end at x = 6000 and x = 12000 on y = 100, so the x of a
  // crossing alone tells which piece is nearest. Only the first piece has a crossing record; the
  // other two are found by their name.
  tools::RegionMap m("R1");
  m.box = {0, 0, 20000, 6000};
  m.AddTile({0, 0, 6000, 6000});
  m.AddTile({6000, 0, 20000, 6000});
  m.Add(1, kStreets, Feature(kMain1, "Main", {{100, 100}, {6000, 100}}, {1, 0, 30}));
  m.Add(2, kStreets, Feature(kMain2, "Main", {{6000, 100}, {12000, 100}}, {1, 0, 30}));
  m.Add(2, kMajor, Feature(kMain3, "Main", {{12000, 100}, {19000, 100}}, {5, 0, 60}));
  m.Add(1, kStreets, Feature(kFirst, "First", {{1000, 0}, {1000, 3000}}, {1, 0, 30}));
  m.Add(1, kStreets, Feature(kSecond, "Second", {{5800, 0}, {5800, 3000}}, {1, 0, 30}));
  m.Add(2, kMajor, Feature(kThird, "Third", {{6200, 0}, {6200, 3000}}, {5, 0, 60}));
  m.crossings.push_back({kMain1,
                         {{kFirst, 1000, 100},
                          {kSecond, 5800, 100},
                          {kThird, 6200, 100},
                          {kThird, 15000, 100},
                          {kFirst, 9000, 4000}}});  // nowhere near Main
  m.crossings.push_back({kFirst, {{kMain1, 1000, 100}}});
  return m;
}

struct Crossing {
  kit::ObjId road;
  kit::ObjId crossing;
  float x, y;
};

// The receiving end of a search: the request carries a pointer to this object, and On gets it back
// through hit->user. It must therefore outlive the search. Hits are kept in the order they arrive,
// while names holds just the road name of the last one.
struct Collected {
  std::vector<Crossing> hits;
  std::string names;
  static int32_t On(int32_t query, void* record) {
    if (query != kQueryCrossroads) return 0;
    auto* hit = static_cast<CrossroadHit*>(record);
    auto* c = static_cast<Collected*>(hit->user);
    c->hits.push_back({hit->road, hit->crossing, hit->x, hit->y});
    c->names = hit->roadName;
    return 0;
  }
};

// Runs one search and returns its hits, which On has collected by the time the call returns. The
// filter must hold at least kCategoryBytes bytes, as that many are copied; 0xFF in a byte lets any
// value pass. The count put in gathered is taken before crossings are placed on pieces, so it can
// be larger than the number of hits.
std::vector<Crossing> Find(const searchtest::SearchWorld& world, const std::string& name,
                           std::vector<uint8_t> filter = {0xFF, 0xFF, 0xFF},
                           int32_t* gathered = nullptr) {
  Collected c;
  SearchRequest r = searchtest::Request(world.handle(), Collected::On, &c);
  std::memcpy(r.crossing.category, filter.data(), kCategoryBytes);
  std::strncpy(r.crossing.roadName, name.c_str(), sizeof r.crossing.roadName - 1);
  const int32_t n = Search_ByCrossing(world.handle(), r.crossing.roadName, &r);
  if (gathered) *gathered = n;
  return c.hits;
}

// Exact float comparison works because the test coordinates are small whole numbers, which a float
// holds without rounding.
bool Same(const Crossing& a, const Crossing& b) {
  return a.road == b.road && a.crossing == b.crossing && a.x == b.x && a.y == b.y;
}

// Order counts as well as content. A wrong size ends this helper before the loop can index past
// either list, but the calling test goes on.
void ExpectCrossings(const std::vector<Crossing>& got, const std::vector<Crossing>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_TRUE(Same(got[i], want[i])) << "crossing " << i << ": road " << std::hex << got[i].road
                                       << " crossing " << got[i].crossing << std::dec << " at "
                                       << got[i].x << "," << got[i].y;
}

TEST(Crossroads, EachCrossingComesWithThePieceItLiesOnAndPiecesOfOneRoadMerge) {
  searchtest::SearchWorld world(searchtest::PackageOf(Streets()), "R1");
  int32_t gathered = 0;
  // The crossing at 6,200 lies on the second piece, whose attributes equal
  // the first's and which is within 3,200 units of the crossing at 5,800:
  // it is reported with the first piece. The third piece is another road.
  ExpectCrossings(Find(world, "Main", {0xFF, 0xFF, 0xFF}, &gathered),
                  {{kMain1, kFirst, 1000, 100},
                   {kMain1, kSecond, 5800, 100},
                   {kMain1, kThird, 6200, 100},
                   {kMain3, kThird, 15000, 100}});
  // Five are gathered and four reported: the one at (9000, 4000) lies 3,900 units from the nearest
  // piece and is dropped when crossings are placed.
  EXPECT_EQ(gathered, 5);
  ExpectCrossings(Find(world, "First"), {{kFirst, kMain1, 1000, 100}});
}

// The bytes compared are those of the piece a crossing lies on, not of the crossing street. 5 in
// the first byte leaves the third piece alone; 30 in the last passes both pieces of layer 201, so
// the crossing at 6,200 stays and is still reported with the first piece. No piece has a 7.
TEST(Crossroads, TheCategoryFilterComparesTheAttributesOfThePiece) {
  searchtest::SearchWorld world(searchtest::PackageOf(Streets()), "R1");
  ExpectCrossings(Find(world, "Main", {5, 0xFF, 0xFF}), {{kMain3, kThird, 15000, 100}});
  ExpectCrossings(Find(world, "Main", {0xFF, 0xFF, 30}),
                  {{kMain1, kFirst, 1000, 100},
                   {kMain1, kSecond, 5800, 100},
                   {kMain1, kThird, 6200, 100}});
  EXPECT_TRUE(Find(world, "Main", {7, 0xFF, 0xFF}).empty());
}

// The first search asks for 1, which the pieces of layer 201 would match if their attributes were
// read. The second still gives four hits, since merging changes the road a hit names and not the
// number of hits.
TEST(Crossroads, WithoutAttributesAPieceCarriesFFAndPassesOnlyFF) {
  tools::MapPackage package = searchtest::PackageOf(Streets());
  package.version = "2.0.0.1";  // plain tables, no attributes read
  searchtest::SearchWorld world(package, "R1");
  EXPECT_TRUE(Find(world, "Main", {1, 0xFF, 0xFF}).empty());
  EXPECT_EQ(Find(world, "Main", {0xFF, 0xFF, 0xFF}).size(), 4u);
}

// The whole name has to match: a prefix and a name with a trailing space find nothing. In the
// second world the roads are there but have no crossing records, which gives an empty result too.
TEST(Crossroads, NamesThatFindNothing) {
  searchtest::SearchWorld world(searchtest::PackageOf(Streets()), "R1");
  for (const char* name : {"M", "", "Mai", "Main ", "Nowhere"}) EXPECT_TRUE(Find(world, name).empty()) << name;
  tools::RegionMap bare = Streets();
  bare.crossings.clear();
  searchtest::SearchWorld without(searchtest::PackageOf(bare), "R1");
  EXPECT_TRUE(Find(without, "Main").empty());
}

TEST(Crossroads, ARoadNameWithoutItsTerminatorIsReadWithinItsField) {
  searchtest::SearchWorld world(searchtest::PackageOf(Streets()), "R1");
  Collected c;
  SearchRequest r = searchtest::Request(world.handle(), Collected::On, &c);
  std::memset(r.crossing.category, 0xFF, kCategoryBytes);
  // Letters up to the end of the request: a name read to its first zero
  // would run past the record.
  std::memset(r.crossing.roadName, 'M', sizeof r - offsetof(SearchRequest, crossing.roadName));
  // The handler is called directly, because Find copies from a terminated string and could not
  // make such a field.
  EXPECT_EQ(Search_OnQuery600(kQueryCrossroads, &r), 0);
  EXPECT_TRUE(c.hits.empty());
}

// The ids alternate between two layers, 300 crossings each. A record's count is one byte, so 300
// need at least two records and both layers at least four. The cap of 512 is thus reached across
// records, and since each point lies on Main, the 512 gathered are also the 512 reported.
TEST(Crossroads, ARoadWithSixHundredCrossingsYieldsAtMost512) {
  tools::RegionMap m = Streets();
  m.crossings.clear();
  tools::CrossingRecord many{kMain1, {}};
  for (int i = 0; i < 600; ++i)  // crossing ids of two layers: several records
    many.crossings.push_back({(i % 2 ? kFirst : kThird), 100 + 10 * i, 100});
  m.crossings.push_back(many);
  ASSERT_GE(tools::CrossingRecordsOf(many).size(), 4u);
  searchtest::SearchWorld world(searchtest::PackageOf(m), "R1");
  int32_t gathered = 0;
  EXPECT_EQ(Find(world, "Main", {0xFF, 0xFF, 0xFF}, &gathered).size(), 512u);
  EXPECT_EQ(gathered, 512);
}

// A record takes 6 bytes plus 6 for each crossing, and its start is the sum of the records before
// it. The ids go down by 16 and then up by 32, and x and y move both ways, so signed steps are
// covered.
TEST(CrossingBlock, ARecordDecodesItsStepsAndCountsThatRunPastTheBlockAreRefused) {
  const tools::CrossingRecord record{1, {{0x65000100, 1000, -50}, {0x650000F0, 1010, -40},
                                         {0x65000110, 900, 32000}}};
  const std::string bytes = tools::CrossingRecordBytes(record);
  ASSERT_EQ(bytes.size(), 6u + 6 * 3);
  const std::string block = "\x01\x02\x03\x04\x05\x06" + bytes;  // after a record of 0 crossings
  auto* work = new CrossingWork();
  const uint8_t counts[] = {0, 3};
  ASSERT_TRUE(Crossing_DecodeBlock(reinterpret_cast<const uint8_t*>(block.data()),
                                   static_cast<uint32_t>(block.size()), counts, 2, 1, work));
  ASSERT_EQ(work->count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(work->ids[i], record.crossings[i].road);
    EXPECT_EQ(work->points[i].x, static_cast<float>(record.crossings[i].x));
    EXPECT_EQ(work->points[i].y, static_cast<float>(record.crossings[i].y));
  }
  // The record starts at byte 6 of 30; 4 crossings would need 6 + 24 = 30 bytes and end at 36.
  const uint8_t tooMany[] = {0, 4};
  EXPECT_FALSE(Crossing_DecodeBlock(reinterpret_cast<const uint8_t*>(block.data()),
                                    static_cast<uint32_t>(block.size()), tooMany, 2, 1, work));
  // 200 crossings in the record before would put the start at 6 + 1200 = 1206, far past the block.
  const uint8_t beforeTooLong[] = {200, 3};
  EXPECT_FALSE(Crossing_DecodeBlock(reinterpret_cast<const uint8_t*>(block.data()),
                                    static_cast<uint32_t>(block.size()), beforeTooLong, 2, 1, work));
  // Index 2 is refused, since two counts allow only records 0 and 1.
  EXPECT_FALSE(Crossing_DecodeBlock(reinterpret_cast<const uint8_t*>(block.data()),
                                    static_cast<uint32_t>(block.size()), counts, 2, 2, work));
  // The refused calls leave the count of the last good decode as it was.
  EXPECT_EQ(work->count, 3);
  delete work;
}

// Crossing data: N at 64, K at 68, B at 72 of the table, then the block
// offsets, the road ids and the counts.
TEST(CrossroadsDamaged, HeadersTablesAndBlocksThatDoNotFitGiveNoCrossings) {
  // The offsets follow from the counts: the three header values end at 76, one block offset of 4
  // bytes leads to 80, and three road ids of 4 bytes lead to 92. With one record per block, three
  // records would need three blocks, but the table has one. Changing the crossings in Streets
  // moves these offsets.
  tools::MapPackage package = searchtest::PackageOf(Streets());
  // Three records (two of Main: its crossings of layer 201 and of layer
  // 205), K = 32, B = 1: the block offset at 76, roads at 80, counts at 92.
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
  } cases[] = {
      {"no records per block", 68, searchtest::I32(0)},
      {"negative records per block", 68, searchtest::I32(-1)},
      {"fewer blocks than the records need", 68, searchtest::I32(1)},
      {"a negative record count", 64, searchtest::I32(-2)},
      {"more records than the data holds", 64, searchtest::I32(1000000)},
      {"more blocks than the data holds", 72, searchtest::I32(0x10000000)},
      {"a block beyond the member", 76, searchtest::I32(0x7FFFFFF0)},
      {"a negative block offset", 76, searchtest::I32(-8)},
      {"a count that runs past the block", 92, std::string(1, '\xFF')},
      {"data beyond the member", 36, searchtest::I32(0x7FFFFFF0)},
      {"a negative data offset", 32, searchtest::I32(-64)},
      {"no data", 36, searchtest::I32(0)},
  };
  // Each case patches the undamaged package afresh, so one damage never carries over into the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    searchtest::SearchWorld world(
        searchtest::PatchedPackage(package, 1, tools::kMemberCrossings, c.at, c.bytes),
        package.maps, "R1");
    EXPECT_TRUE(Find(world, "Main").empty());
  }
}

// The two worlds give different numbers of crossings for the same name, 4 and 1, so results that
// leaked from one search into the other would show in the totals of 120 and 30. The counts are
// sized before the threads start, each thread writes only its own slot, and they are read after
// both joins.
TEST(CrossroadsThreads, TwoSearchesOnTwoThreadsEachGetTheirCrossings) {
  searchtest::SearchWorld a(searchtest::PackageOf(Streets()), "R1");
  tools::RegionMap other = Streets();
  other.crossings = {{kMain1, {{kSecond, 5800, 100}}}};
  searchtest::SearchWorld b(searchtest::PackageOf(other), "R1");
  std::vector<size_t> counts(2);
  auto run = [&](const searchtest::SearchWorld* world, int slot) {
    for (int k = 0; k < 30; ++k) counts[slot] += Find(*world, "Main").size();
  };
  std::thread t1(run, &a, 0);
  std::thread t2(run, &b, 1);
  t1.join();
  t2.join();
  EXPECT_EQ(counts[0], 30u * 4);
  EXPECT_EQ(counts[1], 30u * 1);
}

}  // namespace
