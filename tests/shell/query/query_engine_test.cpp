/*
 * Runs the place query against map files written for each test and compares what it reports with a
 * model held in memory. Places makes the model, MapList_Build turns it into file bytes, a
 * QueryFolder stores them and binds the engine, and a HeldCursor then opens the query, so the
 * tests write their files before they declare the cursor. Query_Run hands records one by one to a
 * callback such as Collect and leaves the last one in the cursor, which several tests read
 * afterwards.
 */
#include "shell/query/query_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kit/le_bytes.h"
#include "platform/platform.h"
#include "tests/shell/query/query_fixture.h"
#include "tools/lib/maplist_writer.h"

namespace {

using test::Collect;
using test::HeldCursor;
using test::QueryFolder;
using test::Reported;

// The place number picks the first syllable by i % 12 and the second by (i / 12) % 12, so pairs
// repeat every 144 places: 12 gives "an bel 12" and 156 gives "an bel 156". The number at the end
// keeps the names distinct.
const char* const kSyllables[] = {"an", "bel", "cas", "del", "es", "font", "gran",
                                  "hort", "la", "mont", "nou", "pla"};

// A model of `n` places over two maps (map ids 1 and 2) under one
// country and one region each; names of two syllables and a number, with
// spaces and lower case that the search's key leaves out.
tools::MapListModel Places(int n) {
  tools::MapListModel m;
  m.tree.push_back({"Pais", {{"Nord", {{"m1", 1}}}, {"Sud", {{"m2", 2}}}}});
  for (int i = 0; i < n; ++i) {
    tools::MapListPlace p;
    p.name = std::string(kSyllables[i % 12]) + " " + kSyllables[(i / 12) % 12] + " " +
             std::to_string(i);
    p.lon = 1.0f + i * 1e-4f;
    p.lat = 42.0f;
    // 7919 and 90000 share no factor, so codes do not repeat within 90000 places, and they stay
    // six digits long. Place 1 gets 107919 but place 12 gets 105028 (95028 - 90000), so code order
    // differs from place order.
    p.code = std::to_string(100000 + (i * 7919) % 90000);
    // Even places lie on map 1 and odd ones on map 2. As 12 is even, the first syllable fixes the
    // map too: "del" means i % 12 = 3, which is odd, so map 2. Ranks cycle through 3, 4 and 5.
    p.mapId = static_cast<uint16_t>(1 + i % 2);
    p.rank = static_cast<uint8_t>(3 + i % 3);
    p.order = static_cast<uint16_t>(i);
    m.places.push_back(p);
  }
  return m;
}

// The names of the model whose key begins with the prefix's key, in the
// name index's order (key, then the order given): the brute-force answer.
std::vector<std::string> BruteForce(const tools::MapListModel& m, const tools::MapListKeyRules& r,
                                    const std::string& prefix, int mapId = -1) {
  const std::string want = tools::MapList_KeyOf(r, prefix);
  std::vector<std::pair<std::string, size_t>> hits;
  for (size_t i = 0; i < m.places.size(); ++i) {
    // The name is cut to its stored length before the key is made; a key of the full name could
    // match on bytes that the file does not hold.
    const std::string name = tools::MapList_Cut(m.places[i].name, tools::kMapListNameBytes, r.codePage);
    const std::string key = tools::MapList_KeyOf(r, name);
    // compare stops at the end of a short key, so a key shorter than the wanted one is unequal,
    // while an empty wanted key matches any name. A negative mapId accepts both maps.
    if (key.compare(0, want.size(), want) == 0 && (mapId < 0 || m.places[i].mapId == mapId))
      hits.push_back({key, i});
  }
  // The sort must be stable: names with equal keys have to stay in the model's order for the lists
  // to compare equal.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (const auto& h : hits)
    names.push_back(tools::MapList_Cut(m.places[h.second].name, tools::kMapListNameBytes, r.codePage));
  return names;
}

QueryKey NameKey(uint16_t mapId = kQueryAnyMap) {
  QueryKey k{};
  k.kind = kQueryKindName;
  QueryKey_Reset(&k);
  // The map id goes in after the reset so that the reset cannot undo it. Callers adjust kind,
  // index or rank on the returned key in the same way.
  k.mapId = mapId;
  return k;
}

TEST(PlaceQuery, PrefixSearchesOverALargeNameIndexEqualTheBruteForceList) {
  QueryFolder folder;
  const tools::MapListModel m = Places(6000);  // 384,000 bytes: bisection, not the whole index
  folder.WriteMapList(tools::MapList_Build(m, {}));
  HeldCursor held;
  ASSERT_EQ(held.opened, 1);
  ASSERT_EQ(Query_Mode(held.cursor), 1);
  EXPECT_EQ(held.count, 6000);
  // A mapId of -1 stands for both maps and becomes kQueryAnyMap below. "pla pla 59" on map 1
  // expects an empty list: the one name with that prefix is place 5903 (5903 % 12 = 11, 491 % 12 =
  // 11), and being odd it is on map 2.
  struct Case {
    const char* prefix;
    int mapId;
  } cases[] = {{"an", -1},      {"AN BEL", -1},   {"anbel1", -1}, {"mont nou 1", -1},
               {"plapla", -1},  {"pla pla 59", 1}, {"zz", -1},    {"del", 2},
               {"a", -1},       {"cas cas 3", -1}};
  for (const Case& c : cases) {
    Reported got;
    const QueryKey key = NameKey(c.mapId < 0 ? kQueryAnyMap : static_cast<uint16_t>(c.mapId));
    // The return is 1 even for "zz", which no name begins with, so it tells that the search ran
    // and not how many names matched.
    EXPECT_EQ(Query_Run(&key, held.cursor, c.prefix, Collect, &got), 1) << c.prefix;
    EXPECT_EQ(got.names, BruteForce(m, {}, c.prefix, c.mapId)) << c.prefix;
  }
  // A narrow search touches the index a logarithmic number of times.
  const int64_t before = Query_ChunkReads(held.cursor);
  Reported narrow;
  const QueryKey any = NameKey();
  Query_Run(&any, held.cursor, "hort mont 1", Collect, &narrow);
  EXPECT_FALSE(narrow.names.empty());
  // 13 probes suffice because 2^13 = 8192 is the first power of two above 6000 records. The
  // matches are few, place 115 and place 1123 among them, so reading them adds little.
  EXPECT_LE(Query_ChunkReads(held.cursor) - before, 13 + 1 + 2);  // probes, a step back, two chunks
}

TEST(PlaceQuery, ASmallNameIndexHandsEveryRecordOfTheWantedMapToTheCallback) {
  QueryFolder folder;
  // 40 records of 64 bytes make 2,560 bytes, an index small enough that the engine does not narrow
  // it by the text: "zzz" still yields every record, and the map id alone filters.
  const tools::MapListModel m = Places(40);
  folder.WriteMapList(tools::MapList_Build(m, {}));
  HeldCursor held;
  Reported all, mapTwo;
  const QueryKey any = NameKey(), two = NameKey(2);
  EXPECT_EQ(Query_Run(&any, held.cursor, "zzz", Collect, &all), 1);
  EXPECT_EQ(all.names.size(), 40u);  // the callback decides what matches
  EXPECT_EQ(Query_Run(&two, held.cursor, "zzz", Collect, &mapTwo), 1);
  EXPECT_EQ(mapTwo.names.size(), 20u);
  for (uint16_t id : mapTwo.maps) EXPECT_EQ(id, 2);
}

TEST(PlaceQuery, EmptyTextsKeyIndexesAndLongTextsFollowTheRules) {
  QueryFolder folder;
  const tools::MapListModel m = Places(5000);
  folder.WriteMapList(tools::MapList_Build(m, {}));
  HeldCursor held;
  Reported all;
  const QueryKey any = NameKey();
  EXPECT_EQ(Query_Run(&any, held.cursor, "", Collect, &all), 5000);  // the number of records
  EXPECT_EQ(all.names.size(), 5000u);
  // The reported indexes are positions in the name index, so they rise during a full pass. That
  // lets all.names[1234] serve below as the expected name of record 1234.
  EXPECT_TRUE(std::is_sorted(all.indexes.begin(), all.indexes.end()));

  QueryKey one = NameKey();
  // A wanted index selects one record by itself; the text "whatever" matches no name and must not
  // matter.
  one.index = 1234;
  Reported exact;
  EXPECT_EQ(Query_Run(&one, held.cursor, "whatever", Collect, &exact), 1);
  ASSERT_EQ(exact.names.size(), 1u);
  EXPECT_EQ(exact.names[0], all.names[1234]);
  EXPECT_EQ(exact.indexes[0], 1234);

  // A text longer than 24 characters is compared on its first 24.
  Reported longText, cut;
  EXPECT_EQ(Query_Run(&any, held.cursor, "anbel12xxxxxxxxxxxxxxxxxxxxxxxxxx", Collect, &longText), 1);
  EXPECT_EQ(Query_Run(&any, held.cursor, "anbel12xxxxxxxxxxxxxxxxx", Collect, &cut), 1);
  EXPECT_EQ(longText.names, cut.names);

  // A record filled from the index carries its region and position.
  QueryKey wanted = NameKey();
  wanted.index = 0;
  Reported first;
  Query_Run(&wanted, held.cursor, "", Collect, &first);
  const QueryCursor* c = held.cursor;
  EXPECT_EQ(c->key.level2Known, 0);
  // Places puts map 1 under "Nord" and map 2 under "Sud", so the expected region follows from the
  // map id of the record found.
  EXPECT_STREQ(c->level2Name, c->key.mapId == 1 ? "Nord" : "Sud");
  EXPECT_EQ(c->secondName[0], '\0');
  // Longitudes in the model start at 1.0, so a value above 0.9 shows that the record's own
  // position was filled in.
  EXPECT_GT(c->lon, 0.9f);
}

TEST(PlaceQuery, CodeSearchReportsTheNameIndexRecordOfEachCodeWithTheAnyMapId) {
  QueryFolder folder;
  const tools::MapListModel m = Places(3000);
  folder.WriteMapList(tools::MapList_Build(m, {}));
  HeldCursor held;
  QueryKey key = NameKey();
  key.kind = kQueryKindCode;
  std::vector<std::string> codes;
  // The code is read with a limit of 8 bytes because it may fill its field without a terminator.
  // The two expectations run for each record reported, not just for the last.
  auto collectCodes = [](QueryCursor* c, void* user) -> int32_t {
    static_cast<std::vector<std::string>*>(user)->emplace_back(c->code, strnlen(c->code, 8));
    EXPECT_EQ(c->key.mapId, kQueryAnyMap);
    EXPECT_EQ(c->shortName[0], '\0');
    return 1;
  };
  EXPECT_EQ(Query_Run(&key, held.cursor, "104", collectCodes, &codes), 1);
  std::vector<std::string> expected;
  for (const auto& p : m.places)
    if (p.code.rfind("104", 0) == 0) expected.push_back(p.code);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(codes, expected);
  EXPECT_EQ(held.cursor->key.kind, kQueryKindCode);

  // The record index a code search leaves names the place of that code.
  ASSERT_FALSE(codes.empty());
  QueryKey byIndex = NameKey();
  // The index has to be copied before the next search overwrites the cursor. It belongs to the
  // record reported last, hence the comparison with codes.back().
  byIndex.index = held.cursor->key.index;
  Reported place;
  Query_Run(&byIndex, held.cursor, "", Collect, &place);
  std::string code(held.cursor->code, strnlen(held.cursor->code, 8));
  EXPECT_EQ(code, codes.back());
  std::vector<std::string> empty;
  EXPECT_EQ(Query_Run(&key, held.cursor, "", collectCodes, &empty), 3000);
}

TEST(PlaceQuery, ListEnumerationFollowsTheMapIdAndStartsAtAWantedRecord) {
  QueryFolder folder;
  const tools::MapListModel m = Places(100);
  folder.WriteMapList(tools::MapList_Build(m, {}));
  HeldCursor held;
  QueryKey key = NameKey(1);
  key.kind = kQueryKindList;
  Reported mapOne;
  // The return counts the whole list, 100 records, although the callback receives just the 50 even
  // places of map 1.
  EXPECT_EQ(Query_Run(&key, held.cursor, "", Collect, &mapOne), 100);
  ASSERT_EQ(mapOne.names.size(), 50u);
  EXPECT_EQ(mapOne.names[0], m.places[0].name);  // the list keeps the file's order
  // The wanted index outranks the map id: place 7 is odd and so on map 2, yet it is reported while
  // the key still asks for map 1. The text "x" is ignored as well.
  key.index = 7;
  Reported seventh;
  Query_Run(&key, held.cursor, "x", Collect, &seventh);
  ASSERT_EQ(seventh.names.size(), 1u);
  EXPECT_EQ(seventh.names[0], m.places[7].name);
  // Without a callback the search stops at the first match.
  key.index = -1;
  key.mapId = 2;
  Query_Run(&key, held.cursor, "", nullptr, nullptr);
  EXPECT_STREQ(held.cursor->placeName, m.places[1].name.c_str());
}

// Damages of a file the engine must not take: each falls back to the region
// list of the map package.
TEST(PlaceQuery, ADamagedMapListFallsBackToTheRegionListWithoutACrash) {
  const tools::MapListModel m = Places(300);
  const std::string good = tools::MapList_Build(m, {});
  const tools::MapListLayout l = tools::MapList_LayoutOf(m);
  // Both helpers take the bytes by value, so each damage alters its own copy and `good` stays
  // whole for the next. word(n) overwrites four bytes at 32 + 4 * n; word 12, for instance, starts
  // at byte 80.
  auto word = [&](std::string bytes, int n, uint32_t v) {
    kit::StoreLeU32(reinterpret_cast<uint8_t*>(bytes.data()) + 32 + 4 * n, v);
    return bytes;
  };
  auto at = [&](std::string bytes, size_t offset, uint32_t v) {
    kit::StoreLeU32(reinterpret_cast<uint8_t*>(bytes.data()) + offset, v);
    return bytes;
  };
  // The wrapping case uses 0xFFFFFFC0, which is 64 below 2^32: added in 32 bits it acts as minus
  // 64, so a sum could land back inside the file. It is also a multiple of the 64-byte record, so
  // a test for whole records does not catch it.
  struct Damage {
    const char* what;
    std::string bytes;
  } damages[] = {
      {"cut inside the directory", good.substr(0, 300)},
      {"cut inside the name index", good.substr(0, l.names + 100)},
      {"level-1 block past the end", word(good, 1, 0x7FFFFFF0u)},
      {"level-1 size not whole records", word(good, 1, 57)},
      {"a negative level-2 count", at(good, l.level1 + 32, 0xFFFFFFFFu)},
      {"a huge level-3 count", at(good, l.level1 + 40, 0x40000000u)},
      {"level-2 runs beyond the level-3 records", at(good, l.level2 + 44, 5)},
      {"name index offset inside the directory", word(good, 12, 40)},
      {"name index wrapping past 4 GB", word(good, 13, 0xFFFFFFC0u)},
      {"code index size not whole records", word(good, 17, 13)},
      {"map index past the end", word(good, 18, static_cast<uint32_t>(good.size()))},
  };
  // Each damage gets a new folder that also holds a map package, so the fallback has a list to
  // open: mode 0 and three regions instead of 300 places.
  for (const Damage& d : damages) {
    QueryFolder folder;
    folder.WriteMapList(d.bytes);
    folder.WriteGisBase({test::GisBaseRecordOf("P", "overview", "00000001"),
                         test::GisBaseRecordOf("Prov", "West", "00000002"),
                         test::GisBaseRecordOf("Prov", "East", "00000003")});
    HeldCursor held;
    EXPECT_EQ(held.opened, 1) << d.what;
    EXPECT_EQ(Query_Mode(held.cursor), 0) << d.what;
    EXPECT_EQ(held.count, 3) << d.what;
    Reported got;
    const QueryKey any = NameKey();
    EXPECT_EQ(Query_Run(&any, held.cursor, "", Collect, &got), 3) << d.what;
    EXPECT_EQ(got.names, (std::vector<std::string>{"overview", "West", "East"})) << d.what;
  }
  // Without either file the cursor still exists and finds nothing.
  QueryFolder bare;
  HeldCursor none;
  EXPECT_EQ(none.opened, -1);
  ASSERT_NE(none.cursor, nullptr);
  Reported nothing;
  // A null key is accepted here, and the result is 0 rather than the -1 that a refused nested
  // search gives.
  EXPECT_EQ(Query_Run(nullptr, none.cursor, "", Collect, &nothing), 0);
  EXPECT_TRUE(nothing.names.empty());
}

TEST(PlaceQuery, TheRegionListFillsCursorsWithTheMapNamesAndNoPosition) {
  QueryFolder folder;
  folder.WriteGisBase({test::GisBaseRecordOf("Prov", "overview", "00000001"),
                       test::GisBaseRecordOf("Prov", "West", "00000002"),
                       test::GisBaseRecordOf("Prov", "East", "00000003")});
  HeldCursor held;
  ASSERT_EQ(Query_Mode(held.cursor), 0);
  // In the region list the record number serves as the map id: record 0 is the overview, so map 2
  // is the third record, "East".
  QueryKey key = NameKey(2);
  Reported got;
  Query_Run(&key, held.cursor, "", Collect, &got);
  EXPECT_EQ(got.names, std::vector<std::string>{"East"});
  EXPECT_STREQ(held.cursor->shortName, "00000003");
  EXPECT_STREQ(held.cursor->level2Name, "Prov");
  EXPECT_EQ(held.cursor->lon, kQueryNoPosition);
  // Without a callback the whole list is read and the last wanted record stays.
  key.mapId = kQueryAnyMap;
  Query_Run(&key, held.cursor, "", nullptr, nullptr);
  EXPECT_STREQ(held.cursor->shortName, "00000003");
  EXPECT_EQ(held.cursor->key.index, 2);
}

TEST(PlaceQuery, LocatingTheCurrentMapCopiesThePlaceAndKeepsTheDestinationsOwnState) {
  QueryFolder folder;
  tools::MapListModel m = Places(200);
  // Lower ranks come first and the model's ranks run from 3 to 5, so rank 1 puts place 150 ahead
  // of the others on its map.
  m.places[150].rank = 1;  // the most important place of map 1 (its city)
  m.places[150].mapId = 1;
  folder.WriteMapList(tools::MapList_Build(m, {}));
  folder.SetCurrentMap(1);

  // The destination is a cursor of its own: its state must survive the copy.
  HeldCursor destination;
  // The state belongs to one cursor. If the copy replaced the pointer, the destination would lose
  // its own state, so the test also runs a search on this cursor afterwards.
  QueryState* own = destination.cursor->state;
  EXPECT_EQ(Query_LocateCurrent(nullptr, destination.cursor), 1);
  EXPECT_EQ(destination.cursor->state, own);
  EXPECT_EQ(std::string(destination.cursor->placeName), m.places[150].name);
  EXPECT_EQ(destination.cursor->key.rank, kQueryNoByte);  // a temporary cursor was used
  EXPECT_EQ(destination.cursor->key.order, kQueryNoWord);
  Reported still;
  const QueryKey any = NameKey();
  EXPECT_EQ(Query_Run(&any, destination.cursor, "an", Collect, &still), 1);
  EXPECT_FALSE(still.names.empty());

  // With a cursor, its record is located; the default destination is the
  // shell's current place.
  QueryCursor current{};
  // The engine writes to this local cursor whenever no destination is given, so the pointer has to
  // be cleared before the cursor goes out of scope.
  QueryEngine_SetCurrentPlace(&current);
  HeldCursor browse;
  // The key inside the cursor selects what is located, here record 5 of the name index. The full
  // pass below supplies the expected name independently.
  browse.cursor->key.index = 5;
  browse.cursor->key.mapId = kQueryAnyMap;
  Query_LocateCurrent(browse.cursor, nullptr);
  Reported all;
  Query_Run(&any, browse.cursor, "", Collect, &all);
  EXPECT_EQ(std::string(current.placeName), all.names[5]);
  EXPECT_EQ(current.state, nullptr);
  QueryEngine_SetCurrentPlace(nullptr);

  // Without "MapList.Dat" the current map's region record, without a position.
  QueryFolder plain;
  plain.WriteGisBase({test::GisBaseRecordOf("P", "overview", "00000001"),
                      test::GisBaseRecordOf("P", "West", "00000002")});
  // Building `plain` bound its engine in place of the first folder's, so this sets the current map
  // for the lookup below; map 1 is record 1, "West".
  plain.SetCurrentMap(1);
  QueryCursor place{};
  Query_LocateCurrent(nullptr, &place);
  EXPECT_STREQ(place.placeName, "West");
  EXPECT_EQ(place.lon, kQueryNoPosition);
}

TEST(PlaceQuery, AStopAsksTheRunningSearchToEndAndANestedSearchIsRefused) {
  QueryFolder folder;
  folder.WriteMapList(tools::MapList_Build(Places(9000), {}));
  HeldCursor held;
  struct Probe {
    QueryCursor* cursor;
    int32_t nested = 0;
    int32_t seen = 0;
  } probe{held.cursor};
  // The first record tries a nested search, which must return -1 while the outer one runs. The
  // tenth passes a null text, which is a request to stop and not a search. The callback still
  // returns 1, so the count staying at 10 is due to that request.
  auto stopAtTen = [](QueryCursor* c, void* user) -> int32_t {
    auto* p = static_cast<Probe*>(user);
    if (++p->seen == 1) p->nested = Query_Run(nullptr, c, "a", nullptr, nullptr);
    if (p->seen == 10) Query_Run(nullptr, c, nullptr, nullptr, nullptr);
    return 1;
  };
  const QueryKey any = NameKey();
  Query_Run(&any, held.cursor, "", stopAtTen, &probe);
  EXPECT_EQ(probe.nested, -1);
  EXPECT_EQ(probe.seen, 10);
  // The engine is free again afterwards.
  Reported got;
  EXPECT_EQ(Query_Run(&any, held.cursor, "an bel 12", Collect, &got), 1);
  EXPECT_FALSE(got.names.empty());
}

TEST(PlaceQuery, OneSearchRunsAtATimeAcrossThreads) {
  QueryFolder folder;
  folder.WriteMapList(tools::MapList_Build(Places(9000), {}));
  HeldCursor a, b;
  std::atomic<int> inside{0}, most{0};
  auto watch = [](QueryCursor*, void* user) -> int32_t {
    auto* w = static_cast<std::pair<std::atomic<int>*, std::atomic<int>*>*>(user);
    const int now = ++*w->first;
    int seen = w->second->load();
    // Raises the recorded maximum without a lock. A failed exchange reloads `seen`, so the loop
    // ends once this thread has stored `now` or another has stored at least as much.
    while (now > seen && !w->second->compare_exchange_weak(seen, now)) {
    }
    --*w->first;
    return 1;
  };
  std::pair<std::atomic<int>*, std::atomic<int>*> user{&inside, &most};
  const QueryKey any = NameKey();
  std::thread t([&] { Query_Run(&any, a.cursor, "", watch, &user); });
  Query_Run(&any, b.cursor, "", watch, &user);
  t.join();
  EXPECT_EQ(most.load(), 1);
}

TEST(PlaceQuery, SeekingTheMapIndexFindsTheFirstPlaceOfAMapByRankAndOrder) {
  QueryFolder folder;
  tools::MapListModel m = Places(60);
  folder.WriteMapList(tools::MapList_Build(m, {}));
  HeldCursor held;
  QueryKey key = NameKey(2);
  // The seek stores the position it found in key.index, and the search that follows uses it to
  // fetch exactly that record.
  ASSERT_EQ(Query_SeekIndex(&key, held.cursor), 1);
  Reported got;
  Query_Run(&key, held.cursor, "", Collect, &got);
  ASSERT_EQ(got.names.size(), 1u);
  // Map 2's places are the odd ones; the lowest rank (3) first, then order.
  EXPECT_EQ(got.names[0], m.places[3].name);
  key = NameKey(2);
  // Rank 5 needs i % 3 = 2 and map 2 needs an odd i. Place 2 is even, so place 5 is the first that
  // fits.
  key.rank = 5;
  ASSERT_EQ(Query_SeekIndex(&key, held.cursor), 1);
  Reported ranked;
  Query_Run(&key, held.cursor, "", Collect, &ranked);
  EXPECT_EQ(ranked.names[0], m.places[5].name);
  key = NameKey(9);
  // No place lies on map 9: the seek returns 0 and leaves the index at -1, the value that means no
  // wanted record.
  EXPECT_EQ(Query_SeekIndex(&key, held.cursor), 0);
  EXPECT_EQ(key.index, -1);
}

}  // namespace
