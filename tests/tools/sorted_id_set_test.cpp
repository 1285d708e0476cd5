// The packed set of node ids against a plain sorted list of the same ids:
// gaps of one byte and of many (a copy's jump of 2^36, ids near the top of
// 64 bits), repeats, id 0, an empty set; asked in rising order (the walk),
// with repeats of one question, and out of order (the search from then on);
// made of several lists, the same ids in more than one.
#include "tools/mapmake/sorted_id_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Id = mapmake::SortedIdSet::Id;

struct SetCase {
  const char* what;
  std::vector<Id> ids;  // any order, repeats allowed
};

// `n` ids from `first` on, each 1 to 20 above the one before, now and then
// a copy's jump; shuffled, with every tenth given twice.
std::vector<Id> Spread(size_t n, Id first, uint32_t seed) {
  std::mt19937 draw(seed);
  std::vector<Id> ids;
  Id id = first;
  for (size_t i = 0; i < n; ++i) {
    id += 1 + draw() % 20 + (i % 3000 == 2999 ? Id{1} << 36 : 0);
    ids.push_back(id);
    if (i % 10 == 0) ids.push_back(id);
  }
  std::shuffle(ids.begin(), ids.end(), draw);
  return ids;
}

// Every id of the set and those beside it, and some far from all.
std::vector<Id> Questions(const std::vector<Id>& ids) {
  std::vector<Id> asked = {0, 1, UINT64_MAX};
  for (Id id : ids)
    for (Id q : {id - 1, id, id + 1}) asked.push_back(q);
  std::mt19937 draw(7);
  for (int k = 0; k < 200; ++k) asked.push_back((Id{draw()} << 32) | draw());
  return asked;
}

const SetCase kCases[] = {
    {"ids close together over copies' jumps", Spread(20000, 1000, 1)},
    {"ids from 0", {0, 1, 2, 200, 201}},
    {"gaps of every byte count, up to the top of 64 bits",
     {127, 128, 128 + 16383, 128 + 16384, Id{1} << 35, (Id{1} << 56) + 3, UINT64_MAX - 1, UINT64_MAX}},
    {"one id given three times", {42, 42, 42}},
    {"none", {}},
};

TEST(SortedIdSet, AskedInRisingOrderFindsExactlyItsIds) {
  for (const SetCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<Id> want = c.ids;
    std::sort(want.begin(), want.end());
    want.erase(std::unique(want.begin(), want.end()), want.end());
    mapmake::SortedIdSet set(c.ids);
    EXPECT_EQ(set.size(), want.size());
    std::vector<Id> asked = Questions(c.ids);
    std::sort(asked.begin(), asked.end());  // rising, each asked as often as it came
    for (Id id : asked) ASSERT_EQ(set.Contains(id), std::binary_search(want.begin(), want.end(), id)) << id;
  }
}

TEST(SortedIdSet, AskedOutOfOrderFindsExactlyItsIds) {
  for (const SetCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<Id> want = c.ids;
    std::sort(want.begin(), want.end());
    want.erase(std::unique(want.begin(), want.end()), want.end());
    mapmake::SortedIdSet set(c.ids);
    std::vector<Id> asked = Questions(c.ids);
    std::sort(asked.begin(), asked.end());
    // Half the way in order, then everything shuffled: the walk, then the
    // search.
    std::shuffle(asked.begin() + static_cast<std::ptrdiff_t>(asked.size() / 2), asked.end(), std::mt19937(3));
    for (Id id : asked) ASSERT_EQ(set.Contains(id), std::binary_search(want.begin(), want.end(), id)) << id;
  }
}

TEST(SortedIdSet, MadeOfSeveralListsHoldsEachIdOfAnyOnce) {
  const std::vector<Id> ids = Spread(20000, 1000, 5);
  // Dealt round three lists, every fifth id into the next list too, and an
  // empty list.
  std::vector<std::vector<Id>> lists(4);
  for (size_t i = 0; i < ids.size(); ++i) {
    lists[i % 3].push_back(ids[i]);
    if (i % 5 == 0) lists[(i + 1) % 3].push_back(ids[i]);
  }
  std::vector<Id> want = ids;
  std::sort(want.begin(), want.end());
  want.erase(std::unique(want.begin(), want.end()), want.end());
  mapmake::SortedIdSet set(std::move(lists));
  EXPECT_EQ(set.size(), want.size());
  std::vector<Id> asked = Questions(ids);
  std::sort(asked.begin(), asked.end());
  for (Id id : asked) ASSERT_EQ(set.Contains(id), std::binary_search(want.begin(), want.end(), id)) << id;
}

}  // namespace
