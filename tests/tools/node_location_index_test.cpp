// The compiler's node location index against libosmium's own (FlexMem) on
// the same ids: ids in order over several blocks with gaps, out of order
// (sorted when asked, as the reader asks before the first way; also after
// whole blocks in order), ids far apart, ids never
// set, and an empty index; of a repeated id the first location set is found.
#include "tools/mapmake/node_location_index.h"

#include <gtest/gtest.h>

#include <osmium/index/map/flex_mem.hpp>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Id = osmium::unsigned_object_id_type;

struct IndexCase {
  const char* what;
  std::vector<Id> ids;  // set in this order, the i-th at location (i, -i)
};

std::vector<Id> Gapped(size_t n, uint32_t seed, bool shuffled) {
  std::mt19937 draw(seed);
  std::vector<Id> ids;
  Id id = 1;
  for (size_t i = 0; i < n; ++i) {
    id += 1 + draw() % 7 + (i % 50000 == 0 ? Id{1} << 36 : 0);  // now and then a copy's jump
    ids.push_back(id);
  }
  if (shuffled) std::shuffle(ids.begin(), ids.end(), draw);
  return ids;
}

TEST(NodeLocationIndex, FindsWhatLibosmiumsOwnIndexFinds) {
  const IndexCase cases[] = {
      {"in order over three blocks", Gapped(150000, 1, false)},
      {"out of order", Gapped(100000, 2, true)},
      {"in order over two blocks, then one out of order", [] {
         std::vector<Id> ids = Gapped(70000, 4, false);
         ids.push_back(ids.front() - 1);
         return ids;
       }()},
      {"ids whose distance from a block's first just fits 32 bits and just does not",
       {1000, 1000 + Id{0xFFFFFFFF}, 1000 + Id{0x100000000}, 1001 + Id{0x100000000}}},
      {"one node", {42}},
      {"none", {}},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.what);
    mapmake::NodeLocationIndex ours;
    osmium::index::map::FlexMem<Id, osmium::Location> theirs;
    for (size_t i = 0; i < c.ids.size(); ++i) {
      const osmium::Location at{static_cast<int32_t>(i), -static_cast<int32_t>(i)};
      ours.set(c.ids[i], at);
      theirs.set(c.ids[i], at);
    }
    ours.sort();
    theirs.sort();
    EXPECT_EQ(ours.size(), c.ids.size());
    std::mt19937 draw(9);
    std::vector<Id> asked = c.ids;
    for (int k = 0; k < 1000; ++k) asked.push_back(draw() % (Id{1} << 40));  // mostly never set
    asked.push_back(0);
    for (Id id : asked) {
      const osmium::Location want = theirs.get_noexcept(id);
      ASSERT_EQ(ours.get_noexcept(id), want) << id;
      if (want.valid()) {
        EXPECT_EQ(ours.get(id), want);
      } else {
        EXPECT_THROW(ours.get(id), osmium::not_found);
      }
    }
  }
}

TEST(NodeLocationIndex, OfARepeatedIdTheFirstLocationSetIsFound) {
  for (bool shuffled : {false, true}) {
    SCOPED_TRACE(shuffled ? "out of order" : "in order");
    std::vector<Id> ids = Gapped(70000, 3, shuffled);
    const Id atBlockEnd = ids[65535], early = ids[9];
    mapmake::NodeLocationIndex index;
    for (size_t i = 0; i < ids.size(); ++i)
      index.set(ids[i], osmium::Location{static_cast<int32_t>(i), 0});
    index.set(atBlockEnd, osmium::Location{-1, -1});
    index.set(early, osmium::Location{-2, -2});
    index.sort();
    EXPECT_EQ(index.get(atBlockEnd), (osmium::Location{65535, 0}));
    EXPECT_EQ(index.get(early), (osmium::Location{9, 0}));
  }
}

}  // namespace
