// Keyword search over the layer tables: parts in order, double-byte
// characters at their starts, the 8 parts, the 30-byte rule of areas and
// roads, category filters, the order of the kinds and what a callback's 0
// ends, the busy flag and the cancel word, keys of each call, the yield of
// long searches, and searches on several threads.
#include "core/search/keyword_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/map/map_context.h"
#include "core/map/layer_cursor.h"
#include "core/search/name_grams.h"
#include "core/search/search_run.h"
#include "kit/code_page.h"
#include "platform/platform.h"
#include "tests/core/search/search_test_support.h"

namespace {

using searchtest::Feature;
using searchtest::Gbk;
using tools::FeatureKind;
using tools::LayerCode;

constexpr int kRoads = LayerCode(FeatureKind::kRoad, 3);     // 203
constexpr int kPoints = LayerCode(FeatureKind::kPoint, 4);   // 304
constexpr int kPoints2 = LayerCode(FeatureKind::kPoint, 7);  // 307
constexpr int kAreas = LayerCode(FeatureKind::kArea, 2);     // 102

// One reported hit. Id and name are copied, so they stay valid after the callback returns. Of the
// attributes only their presence is noted.
struct Hit {
  kit::ObjId id;
  std::string name;
  float x, y;
  bool attributes;
};

struct Collector {
  std::vector<Hit> hits;
  int stopAfter = -1;  // return 0 at this hit (0-based)
  // The hit is recorded before the answer is chosen, so the hit that returns 0 is in the list as
  // well. With stopAfter at -1 the callback never returns 0.
  static int32_t On(void* user, const uint8_t* attributes, const kit::ObjId* id, const char* name,
                    float x, float y) {
    auto* c = static_cast<Collector*>(user);
    c->hits.push_back({*id, name, x, y, attributes != nullptr});
    return static_cast<int>(c->hits.size()) - 1 == c->stopAfter ? 0 : 1;
  }
  // A set forgets order and repeats. Tests that care about either look at hits or compare the
  // returned count as well.
  std::set<kit::ObjId> Ids() const {
    std::set<kit::ObjId> ids;
    for (const Hit& h : hits) ids.insert(h.id);
    return ids;
  }
};

// The names come in pairs that differ in one respect: the order of their parts, a length of 30 or
// 31 bytes, a space, or letter case. Many tests state exact ids and counts over this map, so
// adding a feature here can break several of them.
tools::RegionMap Town() {
  tools::RegionMap m("R1");
  m.box = {0, 0, 20000, 20000};
  m.AddTile({0, 0, 10000, 10000});
  m.AddTile({10000, 0, 20000, 10000});
  m.Add(1, kRoads, Feature(0x67000001, "abXcd", {{10, 10}, {100, 10}}, {3, 1, 0}));
  m.Add(1, kRoads, Feature(0x67000002, "cdXab", {{10, 20}, {100, 20}}, {3, 2, 0}));
  m.Add(2, kRoads, Feature(0x67000003, std::string(31, 'a'), {{10010, 30}, {10100, 30}}, {3, 1, 0}));
  m.Add(2, kRoads, Feature(0x67000004, std::string(30, 'a'), {{10010, 40}, {10100, 40}}, {3, 1, 0}));
  // Tile 0 holds absolute floats, so the fractions of the first point reach the callback
  // unchanged.
  m.Add(0, kRoads, Feature(0x67000005, Gbk(u"中山路"), {{5.5f, 6.5f}, {70, 80}}, {3, 1, 0}));
  m.Add(1, kPoints, Feature(0xCC000006, std::string(31, 'a'), {{500, 600}}, {4, 1, 0}));
  m.Add(1, kPoints, Feature(0xCC000007, "ab cd", {{510, 610}}, {4, 2, 0}));
  m.Add(2, kPoints, Feature(0xCC000008, "abcd", {{10510, 610}}, {4, 2, 0}));
  m.Add(1, kPoints2, Feature(0xCF000009, "AbCd", {{520, 620}}, {7, 1, 0}));
  m.Add(1, LayerCode(FeatureKind::kPoint, 9), Feature(0xD100000C, std::string(255, 'q'), {{530, 630}}));
  m.Add(1, kAreas, Feature(0x0200000A, "ab-cd park", searchtest::Square(100, 100, 50), {2, 1, 0}));
  // A name whose bytes hold the trail and lead bytes of another character
  // across the boundary of two: "XX" + "中" + "山" (D6 D0, C9 BD).
  m.Add(1, kAreas, Feature(0x0200000B, Gbk(u"中山"), searchtest::Square(300, 100, 50), {2, 1, 0}));
  return m;
}

class KeywordSearch : public ::testing::Test {
 protected:
  // The run word is set for every test because the cancel test leaves it at 0, and a search
  // started like that would be stopped at once.
  KeywordSearch() : world_(searchtest::PackageOf(Town()), "R1") { Search_SetRun(1); }
  MapContext* map() const { return world_.map(); }
  Collector Search(const std::string& text, int32_t layer, const uint8_t* category = nullptr,
                   int stopAfter = -1) {
    // Every call starts with an empty collector, while the returned count goes to hits_ and is
    // replaced by the next call.
    Collector c;
    c.stopAfter = stopAfter;
    hits_ = Search_Keyword(map(), category, Collector::On, &c, text.c_str(), layer);
    return c;
  }
  searchtest::SearchWorld world_;
  int32_t hits_ = 0;
};

// A part can also be empty and then matches anywhere. The nine-part text splits into a, b, six
// empty parts and zz. The ninth is dropped, so names without zz are still hits.
TEST_F(KeywordSearch, PartsMatchInOrderAsKeysOfTheCodePage) {
  struct Case {
    const char* what;
    std::string text;
    int32_t layer;
    std::set<kit::ObjId> ids;
  } cases[] = {
      {"ab before cd", "ab%cd", kRoads, {0x67000001}},
      {"cd before ab", "cd%ab", kRoads, {0x67000002}},
      {"one part anywhere", "X", kRoads, {0x67000001, 0x67000002}},
      {"spaces are dropped and case folded", "A B%C D", kPoints, {0xCC000007, 0xCC000008}},
      {"a point name of 31 bytes can be a hit", std::string(31, 'a'), kPoints, {0xCC000006}},
      {"a road name of 31 bytes never is", std::string(31, 'a'), kRoads, {}},
      {"a road name of 30 bytes is", std::string(30, 'a'), kRoads, {0x67000004}},
      {"a double-byte part at a character start", Gbk(u"山"), kRoads, {0x67000005}},
      {"the text is cut to 62 bytes", "abXcd" + std::string(57, 'x') + "zz", kRoads,
       {}},
      {"nine parts search for the first eight", "a%b%%%%%%%zz", kPoints, {0xCC000007, 0xCC000008}},
      {"a layer code of another hundred searches nothing", "ab", 400, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Search(c.text, c.layer).Ids(), c.ids);
    // The returned count must equal the number of distinct ids, so a feature reported twice fails
    // here although the set would hide it.
    EXPECT_EQ(hits_, static_cast<int32_t>(c.ids.size()));
  }
}

TEST_F(KeywordSearch, ADoubleByteCharacterIsNotFoundAcrossTheBoundaryOfTwo) {
  // D6 D0 C9 BD: the bytes D0 C9 are no character of the name.
  const std::string name = Gbk(u"中山");
  // Takes the trail byte of the first character and the lead byte of the second. A plain byte
  // search would find the pair at offset 1, but only offsets 0 and 2 begin a character.
  const std::string across = name.substr(1, 2);
  const char* parts[] = {across.c_str()};
  // The match answers 1 when every part is found and -1 when one is not. It never answers 0 here,
  // so the result must not be used as a truth value.
  EXPECT_EQ(Search_MatchKeywords(map(), 1, parts, name.c_str(), -1), -1);
  const std::string second = name.substr(2, 2);
  const char* found[] = {second.c_str()};
  EXPECT_EQ(Search_MatchKeywords(map(), 1, found, name.c_str(), -1), 1);
  // A part of any other length is a plain substring, boundaries or not.
  const std::string three = name.substr(1, 3);
  // Three bytes cannot be a single double-byte character, so the check of character starts does
  // not apply. The empty second part is always found.
  const char* plain[] = {three.c_str(), ""};
  EXPECT_EQ(Search_MatchKeywords(map(), 2, plain, name.c_str(), -1), 1);
  // With no parts there is nothing to fail, so any name matches, but a null name matches nothing.
  EXPECT_EQ(Search_MatchKeywords(map(), 0, nullptr, "anything", -1), 1);
  EXPECT_EQ(Search_MatchKeywords(map(), 1, parts, nullptr, -1), -1);
}

// The search for a part begins where the part before it ended. In ABAB the first AB takes bytes 0
// and 1 and the second is found at 2, while in AB nothing is left for the second. A failed start
// must move on by one byte only, or the AB in AAB would be missed.
TEST_F(KeywordSearch, EachPartIsFoundAfterTheEndOfThePartBeforeIt) {
  const struct {
    const char* what;
    const char* name;
    std::vector<std::string> parts;
    int32_t matched;
  } cases[] = {
      {"a false start before the part", "ABCABD", {"ABD"}, 1},
      {"a part found where another began", "AAB", {"AB"}, 1},
      {"a part running past the name's end", "ABC", {"BCD"}, -1},
      {"a part longer than the name", "AB", {"ABCDEF"}, -1},
      {"the same part twice, one after the other", "ABAB", {"AB", "AB"}, 1},
      {"the same part twice over one place", "AB", {"AB", "AB"}, -1},
      {"the parts in the name's order", "CARRERDELAPORTA", {"CARRER", "PORTA"}, 1},
      {"the parts against the name's order", "CARRERDELAPORTA", {"PORTA", "CARRER"}, -1},
      {"an empty part anywhere", "AB", {"", "B", ""}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<const char*> parts;
    // The pointers borrow the strings of the case, which outlive the call.
    for (const std::string& p : c.parts) parts.push_back(p.c_str());
    // Each name in a buffer of its own length, so that a scan past its end is seen.
    const std::vector<char> name(c.name, c.name + std::strlen(c.name) + 1);
    EXPECT_EQ(Search_MatchKeywords(map(), static_cast<int32_t>(parts.size()), parts.data(), name.data(), -1),
              c.matched);
  }
}

TEST_F(KeywordSearch, AKeyCutOnALeadByteAtTheEndOfItsBufferIsSearchedUpToItsTerminator) {
  // The longest key (255 bytes) ends on a lone lead byte: the character
  // steps stop at the terminator instead of jumping past the key's buffer.
  const std::string name = std::string(254, 'a') + "\xB1";
  // This character is the byte B1 twice, so the name ends with its first half only. Finding it
  // would mean reading past the terminator.
  const std::string character = Gbk(u"北");
  const char* parts[] = {character.c_str()};
  EXPECT_EQ(Search_MatchKeywords(map(), 1, parts, name.c_str(), -1), -1);
  // A part of one byte is searched as plain bytes, so the lone lead byte at offset 254 is found.
  const std::string lead = name.substr(254);
  const char* plain[] = {lead.c_str()};
  EXPECT_EQ(Search_MatchKeywords(map(), 1, plain, name.c_str(), -1), 1);
}

TEST_F(KeywordSearch, HitsCarryTheirNamesPositionsAndAttributes) {
  Collector c = Search(Gbk(u"中山"), kRoads);
  ASSERT_EQ(c.hits.size(), 1u);
  EXPECT_EQ(c.hits[0].name, Gbk(u"中山路"));
  // The position of a road is its first point, wherever in the name the text matched.
  EXPECT_EQ(c.hits[0].x, 5.5f);
  EXPECT_EQ(c.hits[0].y, 6.5f);
  EXPECT_TRUE(c.hits[0].attributes);
  c = Search("abcd", kPoints);
  // The name with a space is a hit too, because keys drop spaces. It lies in tile 1 and therefore
  // comes before the feature of tile 2.
  ASSERT_EQ(c.hits.size(), 2u);
  EXPECT_EQ(c.hits[1].x, 10510.0f);  // tile 2's origin plus its offsets
  EXPECT_EQ(c.hits[1].y, 610.0f);
}

TEST_F(KeywordSearch, ANameOfTheLongestLengthReachesTheCallbackWholeAndTerminated) {
  Collector c = Search("qqq", LayerCode(FeatureKind::kPoint, 9));
  ASSERT_EQ(c.hits.size(), 1u);
  // The callback receives a terminated string, so a name of 255 bytes needs 256 bytes of room. A
  // shorter buffer would lose the last q or the terminator.
  EXPECT_EQ(c.hits[0].name, std::string(255, 'q'));
}

TEST_F(KeywordSearch, ACategoryFilterComparesEveryByteThatIsNotFF) {
  // Category 4, 2 with any third byte. The point of 31 letters has 4, 1 and is left out, although
  // its name holds the text.
  const uint8_t second[] = {4, 2, 0xFF};
  EXPECT_EQ(Search("a", kPoints, second).Ids(), (std::set<kit::ObjId>{0xCC000007, 0xCC000008}));
  // A filter of FF bytes alone leaves nothing to compare and lets all three points of the layer
  // through.
  const uint8_t any[] = {0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Search("a", kPoints, any).Ids().size(), 3u);
  const uint8_t none[] = {5, 0xFF, 0xFF};
  EXPECT_TRUE(Search("a", kPoints, none).Ids().empty());
}

TEST_F(KeywordSearch, AllLayersGoPointsRoadsAreasAndAZeroEndsOnlyItsKind) {
  Collector all = Search("ab", 0);
  // Three points, two roads and one area hold the text. The position in this list shows the order
  // in which the kinds are searched.
  ASSERT_EQ(all.hits.size(), 6u);
  EXPECT_EQ(all.hits[0].id, 0xCC000007u);  // points first, layer by layer, tile by tile
  EXPECT_EQ(all.hits[1].id, 0xCC000008u);
  EXPECT_EQ(all.hits[2].id, 0xCF000009u);
  EXPECT_EQ(all.hits[3].id, 0x67000001u);  // then roads
  EXPECT_EQ(all.hits[5].id, 0x0200000Au);  // then areas
  // A zero for the first point ends the point layers; roads and areas are
  // still searched.
  Collector stopped = Search("ab", 0, nullptr, 0);
  EXPECT_EQ(stopped.Ids(),
            (std::set<kit::ObjId>{0xCC000007, 0x67000001, 0x67000002, 0x0200000A}));
  EXPECT_EQ(hits_, 4);
}

TEST_F(KeywordSearch, TheBusyFlagRefusesASecondSearchAndTheCancelWordStopsIt) {
  // The flag belongs to the map and is set by hand to look like a running search. A refused call
  // leaves it set, so the test clears it itself.
  map()->searchBusy = 1;
  EXPECT_TRUE(Search("ab", 0).hits.empty());
  EXPECT_EQ(hits_, 0);
  map()->searchBusy = 0;
  // A null text and a negative layer code are both refused with 0. No hit is reported, so the null
  // user pointer is never followed.
  EXPECT_EQ(Search_Keyword(map(), nullptr, Collector::On, nullptr, nullptr, 0), 0);
  EXPECT_EQ(Search_Keyword(map(), nullptr, Collector::On, nullptr, "ab", -1), 0);
  // Cancelled from the callback: the hits reported so far stand.
  struct Cancel {
    static int32_t On(void* user, const uint8_t*, const kit::ObjId*, const char*, float, float) {
      ++*static_cast<int*>(user);
      Search_SetRun(0);
      // The callback asks to go on, so it can only be the run word that ends the search, and it
      // ends all kinds and not just the points.
      return 1;
    }
  };
  int seen = 0;
  EXPECT_EQ(Search_Keyword(map(), nullptr, Cancel::On, &seen, "ab", 0), 1);
  EXPECT_EQ(seen, 1);
  // A cancelled search must still release the map, or the next one would be refused as busy.
  EXPECT_EQ(map()->searchBusy, 0);
}

TEST_F(KeywordSearch, AMatchInsideACallbackLeavesTheRunningSearchsKeysAlone) {
  // The callback matches other keywords; the search's own parts stay.
  struct Nested {
    MapContext* map;
    std::vector<kit::ObjId> ids;
    static int32_t On(void* user, const uint8_t*, const kit::ObjId* id, const char*, float, float) {
      auto* n = static_cast<Nested*>(user);
      n->ids.push_back(*id);
      const char* parts[] = {"ZZZZZZZZ"};
      // Matching is allowed while a search is running, unlike a second search. If both kept their
      // keys in the same scratch, the later features would be compared with the Z part and the
      // list below would end after its first id.
      Search_MatchKeywords(n->map, 1, parts, "QQQQQQQQQQQQQQQQ", -1);
      return 1;
    }
  } nested{map(), {}};
  // Every layer: the hits after the first still match the search's parts.
  Search_Keyword(map(), nullptr, Nested::On, &nested, "ab%cd", 0);
  // The road cdXab is missing because its parts stand in the wrong order. The others come as
  // points, road, area.
  EXPECT_EQ(nested.ids, (std::vector<kit::ObjId>{0xCC000007, 0xCC000008, 0xCF000009, 0x67000001,
                                                  0x0200000A}));
}

TEST_F(KeywordSearch, TheNameIndexGivesWhatTheWalkGivesOnEveryLayer) {
  const std::string name = Gbk(u"中山");
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"one pair", "ab"},
      {"parts in order", "ab%cd"},
      {"a part of one byte is walked", "X"},
      {"spaces and case", "A B%C D"},
      {"a road name of 30 bytes", std::string(30, 'a')},
      {"a road name of 31 bytes", std::string(31, 'a')},
      {"a double-byte character", Gbk(u"山")},
      {"bytes across two characters", name.substr(1, 3)},
      {"the longest point name", std::string(200, 'q')},
      {"no name holds it", "zz"},
      {"every name", "%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t layer : {kRoads, kPoints, kPoints2, kAreas, LayerCode(FeatureKind::kPoint, 9)}) {
      // This search may use the name index. The calls below walk the layer directly with the same
      // parts, and both must report the same hits in the same order.
      Collector indexed = Search(c.text, layer);
      char key[kit::kCodePageKey];
      // The walk takes finished keys, so the text is folded and cut here to the limit the search
      // uses. Comparing raw text with keys would make the two sides differ for spaces and lower
      // case.
      NameKey_Of(map(), c.text.c_str(), kKeywordTextMax, key);
      std::vector<const char*> parts{key};
      // Splits at the first separator only, which is enough because no text in the table has more
      // than one. The key is cut in place, so both parts point into it and it must outlive the
      // walk.
      if (char* separator = std::strchr(key, '%')) {
        *separator = '\0';
        parts.push_back(separator + 1);
      }
      Collector walked;
      const int32_t n = static_cast<int32_t>(parts.size());
      // Point layers, from code 300 up, have a walk of their own. Roads and areas share the other.
      if (layer >= 300)
        Search_KeywordInPoints(map(), n, parts.data(), layer, nullptr, Collector::On, &walked, nullptr);
      else
        Search_KeywordInLayers(map(), n, parts.data(), layer, nullptr, Collector::On, &walked, nullptr);
      // Stops the test on a difference in number, since the loop below indexes both lists by the
      // length of one.
      ASSERT_EQ(indexed.hits.size(), walked.hits.size()) << layer;
      for (size_t i = 0; i < walked.hits.size(); ++i) {
        EXPECT_EQ(indexed.hits[i].id, walked.hits[i].id);
        EXPECT_EQ(indexed.hits[i].name, walked.hits[i].name);
        EXPECT_EQ(indexed.hits[i].x, walked.hits[i].x);
        EXPECT_EQ(indexed.hits[i].attributes, walked.hits[i].attributes);
      }
    }
  }
  // What the index kept: named features only, roads of 30 bytes at most.
  const auto* grams = static_cast<const NameGrams*>(map()->searchIndex);
  // Town has five roads in this layer. The one with 31 bytes can never be a hit and is not kept,
  // while the points of 31 and 255 bytes are.
  EXPECT_EQ(NameGrams_Count(grams, kLayerRoad), 4u);
  EXPECT_EQ(NameGrams_Count(grams, kLayerPoint), 5u);
  EXPECT_EQ(NameGrams_Count(grams, kLayerArea), 2u);
}

TEST_F(KeywordSearch, AFeatureIsFoundByItsRunIndexAndNameOffsetOnlyWithinItsRun) {
  LayerCursor c;
  // Index and name offset go together: the second road's name begins at 5 because abXcd takes five
  // bytes. The index alone would not tell where the name starts.
  const FeatureView* f = Layer_At(map(), 1, kRoads, 1, 5, &c);  // after "abXcd"
  ASSERT_TRUE(f);
  // Names in the table carry a length and no terminator, so the string is built from both.
  EXPECT_EQ(std::string(f->name, *f->nameLength), "cdXab");
  EXPECT_EQ(*f->id, 0x67000002u);
  // The tile has two roads in this layer, so index 2 is past the end even though offset 10 is the
  // correct sum of both name lengths.
  EXPECT_FALSE(Layer_At(map(), 1, kRoads, 2, 10, &c));         // past the run's count
  EXPECT_FALSE(Layer_At(map(), 1, kRoads, -1, 0, &c));
  EXPECT_FALSE(Layer_At(map(), 1, kRoads, 1, 1u << 30, &c));   // a name past the table
  EXPECT_FALSE(Layer_At(map(), 1, kPoints, 0, 0, &c));         // a point layer
  PointCursor p;
  // The first point of the run has a name of 31 bytes, so the second begins at 31. The stored name
  // still has its space, as only keys drop it.
  const PointFeatureView* point = PointLayer_At(map(), 1, kPoints, 1, 31, &p);
  ASSERT_TRUE(point);
  EXPECT_EQ(std::string(point->name, *point->nameLength), "ab cd");
  EXPECT_FALSE(PointLayer_At(map(), 1, kRoads, 0, 0, &p));
}

// After every 2,000 features examined the search sleeps 1 ms: 4,002
// features pass the count twice wherever it stood. Features the name index
// leaves out are not examined.
TEST(KeywordSearchYield, ALongSearchSleepsOneMillisecondAfterEvery2000Features) {
  tools::RegionMap m("R1");
  m.box = {0, 0, 1000, 1000};
  m.AddTile({0, 0, 1000, 1000});
  for (uint32_t i = 0; i < 2 * (kSearchYieldEvery + 1); ++i)
    m.Add(1, kPoints, Feature(0xCC100000 + i, "yyq", {{1.0f * (i % 1000), 5}}));
  searchtest::SearchWorld world(searchtest::PackageOf(m), "R1");
  Search_SetRun(1);
  // Under the virtual clock, sleeping moves the tick count by exactly the time asked for, so the
  // sleeps can be compared for equality and the test does not have to wait.
  Platform_UseVirtualClock(TRUE);
  // The first search builds the name index (a walk that yields as well).
  const uint32_t before = Search_SetYieldPause(0);
  // Run before the cases so that building the index adds nothing to their times. No name holds
  // zzz, so the callback is never called with the null user pointer.
  Search_Keyword(world.map(), nullptr, Collector::On, nullptr, "zzz", kPoints);
  struct Case {
    const char* what;
    const char* text;
    uint32_t pause;
    DWORD slept;
    int32_t hits;
  } cases[] = {
      {"every feature read, with the pause", "yyq", kSearchYieldMs, 2 * kSearchYieldMs, 4002},
      {"every feature read, without", "yyq", 0, 0, 4002},
      {"every feature walked for an empty text", "", kSearchYieldMs, 2 * kSearchYieldMs, 4002},
      {"a text the index finds in no name reads none", "zzz", kSearchYieldMs, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Search_SetYieldPause(c.pause);
    const DWORD start = GetTickCount();
    Collector hits;
    EXPECT_EQ(Search_Keyword(world.map(), nullptr, Collector::On, &hits, c.text, kPoints), c.hits);
    // With 4002 features examined and a sleep after every 2000, the full walk sleeps twice. With a
    // pause of 0 the clock must not move at all.
    EXPECT_EQ(GetTickCount() - start, c.slept);
  }
  // The pause and the clock are shared by the whole process, so both are put back for later tests.
  // The cases use only EXPECT checks, so these lines are reached even when one fails.
  Search_SetYieldPause(before);
  Platform_UseRealClock();
}

TEST(KeywordSearchThreads, SearchesOfTwoMapsOnTwoThreadsEachFindTheirOwn) {
  tools::RegionMap a = Town();
  searchtest::SearchWorld one(searchtest::PackageOf(a), "R1");
  tools::RegionMap b("R1");
  b.box = {0, 0, 1000, 1000};
  b.AddTile({0, 0, 1000, 1000});
  for (uint32_t i = 0; i < 3000; ++i)
    b.Add(1, kPoints, Feature(0xCC100000 + i, i % 2 ? "zzq" : "yyq", {{1.0f * (i % 1000), 5}}));
  searchtest::SearchWorld two(searchtest::PackageOf(b), "R1");
  // Set once before the threads start, as one run word governs both searches.
  Search_SetRun(1);
  // One slot for each thread, so the sums need no lock.
  std::vector<int32_t> counts(2);
  auto run = [&](MapContext* map, const char* text, int slot) {
    for (int k = 0; k < 20; ++k) {
      Collector c;
      // The busy flag is kept in the map, so two maps can be searched at once. A refused search
      // would return 0 and lower the sum.
      counts[slot] += Search_Keyword(map, nullptr, Collector::On, &c, text, kPoints);
    }
  };
  std::thread t1(run, one.map(), "abcd", 0);
  std::thread t2(run, two.map(), "zzq", 1);
  t1.join();
  t2.join();
  EXPECT_EQ(counts[0], 20 * 2);
  // Odd numbers get the name zzq, which makes 1500 of the 3000 points, found again in each of the
  // 20 rounds. Keys or buffers shared with the other search would change this total.
  EXPECT_EQ(counts[1], 20 * 1500);
}

}  // namespace
