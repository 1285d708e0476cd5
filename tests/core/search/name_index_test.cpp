// The name index (query 700): keys found by binary search with the 200
// entries around them, the empty key, keys longer than 8 bytes, result
// records, entries whose feature is gone, and sub-headers and requests that
// do not fit what they describe.
#include "core/search/name_index.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/map/map_context.h"
#include "core/map/map_sub_header.h"
#include "core/search/search_run.h"
#include "tests/core/search/search_test_support.h"
#include "tools/lib/search_index_writer.h"

namespace {

using searchtest::Feature;
using tools::FeatureKind;
using tools::LayerCode;

// Builds a map package whose name index holds 1,200 predictable keys, runs name searches on it and
// checks which entries come back. The fixture opens the package as a search world; its Find sends
// a request whose callback files hits in a Collected, and Entries turns their ids back into entry
// numbers to compare with a Range. The remaining tests call the query handler, the index walk or
// the search directly, some of them on a damaged or absent index. The run word is set without a
// handle, so it is shared by the searches, and the cancel test sets it before its walk.
constexpr int kPoints = LayerCode(FeatureKind::kPoint, 0);
constexpr int kEntries = 1200;

// Entry 0 gets 0xC8000001 and entry 123 gets 0xC800007C; Entries subtracts the same base, so the
// two must change together.
uint32_t IdOf(int i) { return 0xC8000000u + static_cast<uint32_t>(i) + 1; }

// Entries 0..699 keyed "M0000".."M0699", 700..1199 "N0700".."N1199"; each
// names a point of its own, except the last, whose point is missing.
tools::RegionMap Indexed() {
  tools::RegionMap m("R1");
  m.box = {0, 0, 10000, 10000};
  m.AddTile({0, 0, 10000, 10000});
  for (int i = 0; i < kEntries; ++i) {
    // A letter, four digits and the terminator take 6 bytes, which holds as long as kEntries stays
    // at or below 10,000.
    char key[8];
    std::snprintf(key, sizeof key, "%c%04d", i < 700 ? 'M' : 'N', i);
    // The last entry still goes into the index but gets no point, which makes N1199 a key that is
    // found and yet yields no hit.
    if (i + 1 < kEntries)
      m.Add(1, kPoints, Feature(IdOf(i), std::string("place ") + key, {{1.0f * i, 2.0f * i}}));
    m.nameIndex.push_back({key, IdOf(i)});
  }
  return m;
}

struct Collected {
  std::vector<NameHit> hits;
  // Records of other queries are ignored before the cast, since only a name index record may be
  // read as a NameHit. The collector travels in the record's user field.
  static int32_t On(int32_t query, void* record) {
    if (query != kQueryNameIndex) return 0;
    auto* hit = static_cast<NameHit*>(record);
    static_cast<Collected*>(hit->user)->hits.push_back(*hit);
    return 0;
  }
};

class NameIndex : public ::testing::Test {
 protected:
  NameIndex() : world_(searchtest::PackageOf(Indexed()), "R1") {}
  // The request and the collector are locals, so this relies on the callbacks having run by the
  // time Search_ByName returns. The count handed back through examined is of entries looked at,
  // not of hits.
  std::vector<NameHit> Find(const std::string& key, int32_t* examined = nullptr) {
    Collected c;
    SearchRequest r = searchtest::Request(world_.handle(), Collected::On, &c);
    std::strncpy(r.key, key.c_str(), sizeof r.key);
    const int32_t n = Search_ByName(world_.handle(), r.key, &r);
    if (examined) *examined = n;
    return c.hits;
  }
  searchtest::SearchWorld world_;
};

// The entry numbers of the hits (ids count from 1).
std::vector<int> Entries(const std::vector<NameHit>& hits) {
  std::vector<int> out;
  for (const NameHit& h : hits) out.push_back(static_cast<int>(h.id - 0xC8000001u));
  return out;
}

// Both ends are included: Range(10, 19) has ten numbers.
std::vector<int> Range(int first, int last) {
  std::vector<int> out;
  for (int i = first; i <= last; ++i) out.push_back(i);
  return out;
}

// The window starts 100 entries before the one found, but not below 0, and runs for 200 entries or
// to the end of the index. Entry 50 therefore gives 0 to 199, and entry 1,000 gives 900 to 1,099.
TEST_F(NameIndex, ReportsTheMatchesAmongTheTwoHundredEntriesAroundTheEntryFound) {
  struct Case {
    const char* what;
    std::string key;
    // For a prefix the result depends on which matching entry the binary search meets first.
    // Halving 0 to 1,200 gives 600, already an M; for N the search goes on in 601 to 1,200 and
    // meets 900. M matches 700 entries, yet only 500 to 699 are expected.
    std::vector<int> entries;
  } cases[] = {
      {"a key found at entry 50 reports within entries 0 to 199", "M0050", {50}},
      {"a key found at entry 1,000 reports within 900 to 1,099", "N1000", {1000}},
      {"a prefix of every entry: the window around entry 600", "M", Range(500, 699)},
      {"a prefix of the last 500: the window around entry 900", "N", Range(800, 999)},
      {"a prefix of ten entries", "M001", Range(10, 19)},
      {"the empty key: the first 200 entries", "", Range(0, 199)},
      {"a key past every entry", "Z", {}},
      {"a key before every entry", "A", {}},
      {"a key longer than 8 bytes", "M0050abcd", {}},
      {"an entry whose point is gone is skipped", "N1199", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Entries(Find(c.key)), c.entries);
  }
  // The search looks at 101 entries although it reports none: the window would start at 1199 - 100
  // = 1099 and is cut at the end of the index.
  int32_t examined = 0;
  Find("N1199", &examined);
  EXPECT_EQ(examined, 101);  // entries 1,099 to 1,199, the last ones
}

TEST_F(NameIndex, AHitCarriesItsKeyNameAndPosition) {
  std::vector<NameHit> hits = Find("M0123");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].zero, 0);
  EXPECT_EQ(hits[0].id, IdOf(123));
  EXPECT_STREQ(hits[0].key, "M0123");
  EXPECT_STREQ(hits[0].name, "place M0123");
  EXPECT_EQ(hits[0].x, 123.0f);
  EXPECT_EQ(hits[0].y, 246.0f);
}

TEST_F(NameIndex, ARequestKeyWithoutItsTerminatorIsReadWithinItsField) {
  Collected c;
  SearchRequest r = searchtest::Request(world_.handle(), Collected::On, &c);
  // Letters up to the end of the request: a key read to its first zero
  // would run past the record.
  std::memset(r.key, 'M', sizeof r - offsetof(SearchRequest, key));
  EXPECT_EQ(Search_OnQuery700(kQueryNameIndex, &r), 0);
  EXPECT_TRUE(c.hits.empty());
  EXPECT_EQ(Search_OnQuery700(kQueryCrossroads, &r), 0);
}

// The callback clears the run word at its first hit. Without the stop, the key M would give 200
// hits, as the window test shows, so a count of 1 proves the word is looked at between entries.
TEST_F(NameIndex, TheCancelWordStopsTheWindow) {
  struct Cancel {
    static int32_t On(int32_t, void* record) {
      ++*static_cast<int*>(static_cast<NameHit*>(record)->user);
      Search_SetRun(0);
      return 0;
    }
  };
  int seen = 0;
  SearchRequest r = searchtest::Request(world_.handle(), Cancel::On, &seen);
  uint8_t subHeader[kTableSubHeaderSize];
  // Search_NameIndex takes the sub-header from its caller, so it is read from the map's table here
  // first.
  ASSERT_EQ(Map_ReadTableEntry(world_.map(), kTableNameIndex, subHeader), 1);
  Search_SetRun(1);
  EXPECT_EQ(Search_NameIndex(world_.handle(), "M", subHeader, &r), 1);
  EXPECT_EQ(seen, 1);
}

// A sub-header whose entries do not lie where it says reports nothing.
TEST(NameIndexDamaged, SubHeadersBeyondTheMemberOrWithoutEntriesReportNothing) {
  tools::MapPackage package = searchtest::PackageOf(Indexed());
  struct Case {
    const char* what;
    // Byte position of the patched field in the sub-header: 0 for the offset of the entries, 4 for
    // their size in bytes.
    size_t at;
    // An entry takes 12 bytes, so 11 is just short of one and 12 * 1210 = 14520 claims ten more
    // than exist. 0x7FFFFFF0 lies so near the 32-bit limit that adding an offset of 16 or more
    // would overflow.
    int32_t value;
  } cases[] = {
      {"entries beyond the member", 4, 0x7FFFFFF0},
      {"a size that ends past the member", 4, 12 * (kEntries + 10)},
      {"a negative offset", 0, -64},
      {"no entry", 4, 0},
      {"less than one entry", 4, 11},
      {"a negative size", 4, -12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    searchtest::SearchWorld world(
        searchtest::PatchedPackage(package, 1, tools::kMemberNameIndex, c.at, searchtest::I32(c.value)),
        package.maps, "R1");
    Collected hits;
    SearchRequest r = searchtest::Request(world.handle(), Collected::On, &hits);
    // The empty key, a wide prefix and a full key each have to return 0, so no kind of lookup may
    // examine an entry.
    for (const char* key : {"", "M", "M0050"}) {
      std::strcpy(r.key, key);
      EXPECT_EQ(Search_ByName(world.handle(), r.key, &r), 0);
    }
    EXPECT_TRUE(hits.hits.empty());
  }
}

TEST(NameIndexAbsent, AMapWithoutANameIndexReportsNothing) {
  tools::RegionMap m = Indexed();
  // The points stay in the map; only the index goes, so a hit could not be blamed on missing
  // features.
  m.nameIndex.clear();
  searchtest::SearchWorld world(searchtest::PackageOf(m), "R1");
  Collected c;
  SearchRequest r = searchtest::Request(world.handle(), Collected::On, &c);
  EXPECT_EQ(Search_ByName(world.handle(), "", &r), 0);
  EXPECT_EQ(Search_ByName(nullptr, "", &r), 0);
  EXPECT_TRUE(c.hits.empty());
}

}  // namespace
