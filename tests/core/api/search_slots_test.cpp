// The slots of the map data queries and searches: class style entries,
// lookup by id with its style, areas at a point, the keyword search with
// its stop, throttle word and code-page conversion, the query messages,
// the keyed index, the sub-header reader, and the pinyin table the
// engine's start loads.
#include "core/api/search_slots.h"
#include "core/api/route_slots.h"
#include "core/api/control_requests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/base_api.h"
#include "core/map/map_context.h"
#include "core/map/map_sub_header.h"
#include "core/map/style_block.h"
#include "core/search/nearest_road.h"
#include "core/search/pinyin_table.h"
#include "core/search/search_run.h"
#include "core/view/map_view.h"
#include "kit/code_page.h"
#include "tests/core/search/search_test_support.h"
#include "tests/support/test_support.h"
#include "tools/lib/map_member_writer.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/search_index_writer.h"
#include "tools/lib/style_writer.h"

#include "tests/support/test_support.h"

namespace {

using searchtest::Feature;
using searchtest::Gbk;
using tools::FeatureKind;
using tools::LayerCode;

// One region with one feature of each kind, whose coordinates and ids the tests below repeat as
// literals. The bank at (500, 600) lies inside the park, and the street runs along y = 100 from x
// = 100 to 900. Moving a feature shifts the expected distances, hits and foot points.
tools::RegionMap Small() {
  tools::RegionMap m("R1");
  m.box = {0, 0, 10000, 10000};
  m.styleName = "S1";
  m.AddTile({0, 0, 10000, 10000});
  // Class 49 of the point kind comes back from lookups as layer code 349; the area and road below
  // answer to 101 and 200.
  m.Add(1, LayerCode(FeatureKind::kPoint, 49), Feature(0xF9000001, Gbk(u"人民银行"), {{500, 600}}));
  m.Add(1, LayerCode(FeatureKind::kArea, 1),
        Feature(0x01000002, Gbk(u"人民公园"), searchtest::Square(400, 500, 300)));
  m.Add(1, LayerCode(FeatureKind::kRoad, 0),
        Feature(0x64000003, Gbk(u"人民路"), {{100, 100}, {900, 100}}));
  m.crossings.push_back({0x64000003, {{0x64000003, 500, 100}}});
  // The query test searches this index with "RM", the first two letters of the key.
  m.nameIndex.push_back({"RMYH", 0xF9000001});
  // The first four bytes of this entry, the value 8, are what the keyed index test reads back.
  m.keyedIndex.push_back({0x64000003, 1, {{8, {500, 120}}}});
  return m;
}

// Names exactly the three classes Small uses. Each name is found at the start of its class's
// entry, so the tests recognise an entry by its text.
std::string Style() {
  tools::StyleBlockBuilder s;
  s.PointClass(49, "bank").PointMode(49, 1).PointTextSize(49, 16);
  s.AreaClass(1, "park");
  s.RoadClass(0, "street");
  return s.bytes();
}

// Each test gets its own world, with a package holding the region, the style and a pinyin table,
// and a view on it. The engine is opened but not started, so tests that need the pinyin table call
// Api_EngineStart themselves.
class SearchSlots : public ::testing::Test {
 protected:
  SearchSlots()
      : world_(searchtest::PackageOf(Small(), Style(), {{kPinyinFile, searchtest::PinyinTableFile()}}),
               "R1") {
    view_ = world_.View(Style(), 500, 500, 1.0);
  }
  // Built in the initialiser list because the constructor body asks it for the view.
  searchtest::SearchWorld world_;
  MapView* view_;
};

TEST_F(SearchSlots, ClassStyleEntriesOfTheThreeTables) {
  const StyleBlock* s = view_->styleBlock;
  // The entry is an address inside the view's own style block, not a copy. Code 349 is point class
  // 49, and with 12 bytes an entry it sits at 8282 + 588 = 8870.
  EXPECT_EQ(Api_ClassStyle(view_, 349), reinterpret_cast<const char*>(s->bytes) + 8282 + 12 * 49);
  EXPECT_STREQ(Api_ClassStyle(view_, 349), "bank");
  EXPECT_STREQ(Api_ClassStyle(view_, 101), "park");
  EXPECT_STREQ(Api_ClassStyle(view_, 200), "street");
  // Codes between and beyond the three tables give null: 349 has an entry but 350 has none, and
  // 101 has one but 99 and 150 do not.
  for (int32_t code : {250, 99, 150, 350, 400, -1, 0}) EXPECT_EQ(Api_ClassStyle(view_, code), nullptr) << code;
  EXPECT_EQ(Api_ClassStyle(nullptr, 349), nullptr);
  // A view without a map has neither class styles nor features to find. The handle is kept and put
  // back so that the fixture ends with the view as it was made.
  MapHandle held = view_->mapCell;
  view_->mapCell = nullptr;
  EXPECT_EQ(Api_ClassStyle(view_, 349), nullptr);
  EXPECT_EQ(Api_FindFeatureById(view_, nullptr, nullptr, 0), nullptr);
  view_->mapCell = held;
}

TEST_F(SearchSlots, AFeatureFoundByIdCarriesItsClassStyle) {
  const kit::ObjId bank = 0xF9000001;
  // With no point given, the lookup is not limited to the tiles around a place.
  FoundFeature* f = Api_FindFeatureById(view_, &bank, nullptr, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->layerClass, 349);
  // Only four bytes are compared, so this check does not depend on what follows the name in the
  // entry.
  EXPECT_EQ(std::string(f->classStyle, 4), "bank");
  EXPECT_EQ(std::string(f->name), Gbk(u"人民银行"));
  const kit::ObjId missing = 0xF9000077;
  EXPECT_EQ(Api_FindFeatureById(view_, &missing, nullptr, 0), nullptr);
  EXPECT_EQ(Api_FindFeatureById(nullptr, &bank, nullptr, 0), nullptr);
}

TEST_F(SearchSlots, ALookupNearAPointSeesOnlyTheTilesThereWhileTheSlotSeesThemAll) {
  const kit::ObjId bank = 0xF9000001;
  // The region's one tile covers 0 to 10000 on both axes, so the far point lies outside it and the
  // bank cannot be found from there.
  const MapPointF near{500, 600}, far{50000, 50000};
  ASSERT_NE(Api_FindFeatureById(view_, &bank, &near, 0), nullptr);
  EXPECT_EQ(Api_FindFeatureById(view_, &bank, &far, 0), nullptr);
  FoundFeature* f = Api_FindFeatureByName(view_, &bank, 0, 0);
  ASSERT_NE(f, nullptr);
  // Pins the record's layout, since the next check reads the name by its raw offset. A field added
  // or widened before the name breaks code that reads the record this way.
  EXPECT_EQ(offsetof(FoundFeature, name), 14u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f) + 14), Gbk(u"人民银行"));
  EXPECT_EQ(std::string(f->classStyle, 4), "bank");
  const kit::ObjId street = 0x64000003, missing = 0xF9000077;
  ASSERT_NE(Api_FindFeatureByName(view_, &street, 0, 0), nullptr);
  EXPECT_EQ(std::string(Api_FindFeatureByName(view_, &street, 0, 0)->name), Gbk(u"人民路"));
  EXPECT_EQ(Api_FindFeatureByName(view_, &missing, 0, 0), nullptr);
  EXPECT_EQ(Api_FindFeatureByName(view_, nullptr, 0, 0), nullptr);
  EXPECT_EQ(Api_FindFeatureByName(nullptr, &bank, 0, 0), nullptr);
}

TEST_F(SearchSlots, AreasAtAPointWithNoRoomWriteNothing) {
  kit::ObjId ids[2] = {};
  char names[2][31];
  // Filled beforehand so that an untouched row can be told from one written as an empty name.
  std::memset(names, 'x', sizeof names);
  EXPECT_EQ(Api_AreasAtPoint(world_.handle(), 500, 600, 0, ids, names), 0);
  EXPECT_EQ(names[0][0], 'x');
  // There is room for two, but one area covers the point, so the answer is the number found and
  // not the capacity.
  ASSERT_EQ(Api_AreasAtPoint(world_.handle(), 500, 600, 2, ids, names), 1);
  EXPECT_EQ(ids[0], 0x01000002u);
  EXPECT_EQ(std::string(names[0]), Gbk(u"人民公园"));
  EXPECT_EQ(Api_AreasAtPoint(nullptr, 500, 600, 2, ids, names), 0);
}

// Collects the ids a search reports and adds up the engine's throttle word as seen from inside
// each callback. A word held at 1 through three hits gives 3; a word dropped early gives less.
struct Hits {
  MapEngine* engine;
  std::vector<kit::ObjId> ids;
  int throttled = 0;
  static int32_t On(void* user, const uint8_t*, const kit::ObjId* id, const char*, float, float) {
    auto* h = static_cast<Hits*>(user);
    h->ids.push_back(*id);
    // The word is a plain integer in the engine, so the atomic reference gives an atomic read
    // without changing its type.
    h->throttled += std::atomic_ref<int32_t>(h->engine->searchThrottle).load();
    return 1;
  }
};

TEST_F(SearchSlots, TheKeywordSearchConvertsItsTextAndHoldsTheThrottleWordWhileItRuns) {
  Hits h{world_.engine(), {}, 0};
  EXPECT_EQ(Api_KeywordSearch(world_.handle(), nullptr, Hits::On, &h, u"人民", 0), 1);
  // The hits come as point, road, area, which is not the order in which Small adds them.
  EXPECT_EQ(h.ids, (std::vector<kit::ObjId>{0xF9000001, 0x64000003, 0x01000002}));
  EXPECT_EQ(h.throttled, 3);
  // The word is back at 0 once the search has returned, so it marks a running search only.
  EXPECT_EQ(world_.engine()->searchThrottle, 0);
  h.ids.clear();
  // The % stands for the text between its neighbours, so the pattern fits 人民公园. The layer code
  // limits the search to the park's class.
  EXPECT_EQ(Api_KeywordSearch(world_.handle(), nullptr, Hits::On, &h, u"人民%园",
                              LayerCode(FeatureKind::kArea, 1)),
            1);
  EXPECT_EQ(h.ids, (std::vector<kit::ObjId>{0x01000002}));
  EXPECT_EQ(Api_KeywordSearch(nullptr, nullptr, Hits::On, &h, u"x", 0), 0);
}

TEST_F(SearchSlots, ANegativeLayerCodeOrNoCallbackStopsARunningSearch) {
  // Set to 1 first, so that the 0 read afterwards can only come from the slot call.
  Search_SetRun(1);
  EXPECT_EQ(Api_KeywordSearch(world_.handle(), nullptr, Hits::On, nullptr, u"x", -1), 0);
  EXPECT_EQ(Search_Run(), 0);
  Search_SetRun(1);
  EXPECT_EQ(Api_KeywordSearch(world_.handle(), nullptr, nullptr, nullptr, u"x", 0), 0);
  EXPECT_EQ(Search_Run(), 0);
  // A search the callback stops from inside through the slot.
  struct Stopper {
    static int32_t On(void* user, const uint8_t*, const kit::ObjId*, const char*, float, float) {
      ++*static_cast<int*>(user);
      // The negative layer code alone clears the run word; the map, callback and text may all be
      // null.
      Api_KeywordSearch(nullptr, nullptr, nullptr, nullptr, nullptr, -1);
      return 1;
    }
  };
  int seen = 0;
  // The text matches three features and the callback returns 1 as Hits::On does, so a single call
  // shows that the cleared run word ended the search. The stopped search still answers 1.
  EXPECT_EQ(Api_KeywordSearch(world_.handle(), nullptr, Stopper::On, &seen, u"人民", 0), 1);
  EXPECT_EQ(seen, 1);
}

TEST_F(SearchSlots, MatchKeywordsAndQueryMessages) {
  const std::string name = Gbk(u"人民银行");
  const std::string part = Gbk(u"银");
  const char* parts[] = {part.c_str()};
  EXPECT_EQ(Api_MatchKeywords(world_.handle(), 1, parts, name.c_str(), -1), 1);
  SearchRequest r;
  // Zeroed so that the fields a query does not set, the callback among them, start as null or 0.
  std::memset(&r, 0, sizeof r);
  r.map = world_.handle();
  // The answer is 0 here and for the queries that find something, so the tests below judge by the
  // callback's sum.
  EXPECT_EQ(Api_QueryMessage(601, &r), 0);
  struct Count {
    static int32_t On(int32_t query, void* record) {
      // Both queries' records are read as a NameHit to reach the user pointer, so that pointer has
      // to sit at the same place in each kind of record.
      auto* n = static_cast<int*>(static_cast<NameHit*>(record)->user);
      *n += query;
      return 0;
    }
  };
  int sum = 0;
  r.callback = Count::On;
  r.user = &sum;
  std::strcpy(r.key, "RM");
  EXPECT_EQ(Api_QueryMessage(kQueryNameIndex, &r), 0);
  // The callback adds the query's code, so the sum shows which query reported: 700 from the name
  // index, then 600 more from the crossroads.
  EXPECT_EQ(sum, 700);
  // The request is reused, so the key of the name query is cleared before the crossing fields are
  // filled.
  std::memset(r.key, 0, sizeof r.key);
  std::strcpy(r.crossing.roadName, Gbk(u"人民路").c_str());
  std::memset(r.crossing.category, 0xFF, 3);
  EXPECT_EQ(Api_QueryMessage(kQueryCrossroads, &r), 0);
  EXPECT_EQ(sum, 1300);
}

TEST_F(SearchSlots, TheKeyedIndexOfAMapAndOfAMapWithoutOne) {
  struct Values {
    std::vector<int32_t> values;
    static int32_t On(void* user, const kit::ObjId*, const void* entry, float, float) {
      int32_t v;
      // The entry arrives as an untyped pointer, so its value is copied out rather than read
      // through a cast that would assume alignment.
      std::memcpy(&v, entry, sizeof v);
      static_cast<Values*>(user)->values.push_back(v);
      return 1;
    }
  } got;
  // The run word outlives a single test, and an earlier one leaves it at 0. Setting it here keeps
  // the enumeration independent of the order in which tests run.
  Search_SetRun(1);
  const kit::ObjId street = 0x64000003;
  Api_EnumIndexRecords(world_.handle(), &street, Values::On, &got);
  EXPECT_EQ(got.values, (std::vector<int32_t>{8}));
  Api_EnumIndexRecords(nullptr, &street, Values::On, &got);
  tools::RegionMap bare = Small();
  bare.keyedIndex.clear();
  searchtest::SearchWorld other(searchtest::PackageOf(bare), "R1");
  Api_EnumIndexRecords(other.handle(), &street, Values::On, &got);
  // Still the one value from the first call: neither the null handle nor the map without an index
  // reached the callback.
  EXPECT_EQ(got.values.size(), 1u);
}

TEST_F(SearchSlots, TheEngineStartLoadsThePinyinTableOfTheMapPackage) {
  MapEngine* e = world_.engine();
  ASSERT_EQ(e->pinyin->count, 0);
  EXPECT_EQ(Api_EngineStart(e), 1);
  // One entry for each code from 0xB0A1 to 0xF7FE, both ends included: 63486 - 45217 + 1 = 18270.
  EXPECT_EQ(e->pinyin->count, 0xF7FE - 0xB0A1 + 1);
  char out[kPinyinOutputBytes];
  // The answer is the position of the match in characters, not bytes: M belongs to the second
  // character, which gives 1 although it starts at byte 2. No match and a null engine both give
  // -1.
  EXPECT_EQ(Api_PinyinMatch(e, "M", Gbk(u"人民银行").c_str(), out), 1);
  EXPECT_EQ(std::string(out, 2), "RM");
  EXPECT_EQ(Api_PinyinMatch(nullptr, "R", Gbk(u"人").c_str(), out), -1);
}

// A view's skin brings its own pinyin table: the first attach of a view
// with a style folder replaces the engine's table by the folder's
// "RoavelOprt_GB_PY_2.DAT", once per view; a folder without one leaves it.
TEST_F(SearchSlots, AViewsSkinPinyinFileReplacesTheEnginesTableOnce) {
  MapEngine* e = world_.engine();
  ASSERT_EQ(Api_EngineStart(e), 1);
  const std::string ren = Gbk(u"人");
  // A one-character table: 人 read as X.
  const auto code = static_cast<uint16_t>(static_cast<uint8_t>(ren[0]) << 8 | static_cast<uint8_t>(ren[1]));
  // Builds a whole table of one four-byte entry: the character's code with its low byte first, the
  // letter, and a zero. For 人, code 0xC8CB, the bytes are CB C8 X 00.
  auto table = [&](char letter) {
    return std::string{static_cast<char>(code & 0xFF), static_cast<char>(code >> 8), letter, '\0'};
  };
  std::filesystem::create_directories(world_.HostPath("skin"));
  std::filesystem::create_directories(world_.HostPath("other"));
  std::filesystem::create_directories(world_.HostPath("bare"));
  test::WriteHostFile(world_.HostPath("skin/RoavelOprt_GB_PY_2.DAT"), table('X'));
  test::WriteHostFile(world_.HostPath("other/RoavelOprt_GB_PY_2.DAT"), table('Y'));
  char out[kPinyinOutputBytes];
  ASSERT_EQ(Api_PinyinMatch(e, "R", ren.c_str(), out), 0) << "the package's table first";
  e->draw->backWidth = 160;  // the back buffer the registered views get
  e->draw->backHeight = 120;

  MapView* bare = MapView_Register(e, world_.handle(), nullptr, 0, "\\bare\\");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(Api_PinyinMatch(e, "R", ren.c_str(), out), 0) << "a folder without the file";
  MapView* view = MapView_Register(e, world_.handle(), nullptr, 0, "\\skin\\");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Api_PinyinMatch(e, "X", ren.c_str(), out), 0) << "the skin's table";
  EXPECT_EQ(Api_PinyinMatch(e, "R", ren.c_str(), out), -1);
  // A count of 1 shows that the skin's table took the place of the package's 18270 entries and was
  // not merged into them.
  EXPECT_EQ(e->pinyin->count, 1);
  // The same view is attached again with a folder whose table reads 人 as Y. X still matches
  // afterwards, so the second file was not taken.
  MapView_Attach(view, world_.handle(), nullptr, 0, "\\other\\");
  EXPECT_EQ(Api_PinyinMatch(e, "X", ren.c_str(), out), 0) << "read once per view";
  MapView_Release(bare, 0);
  MapView_Release(view, 0);
}

// Control code 2: the named road nearest to a point on every road layer
// (the view draws none of them here), its points copied within the
// capacity the caller gives, never beyond it.
TEST_F(SearchSlots, TheRoadQueryCopiesTheRoadsPointsWithinTheBufferItIsGiven) {
  struct Case {
    intptr_t capacity;
    int32_t copied;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {8, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    kit::ObjId id = 0;
    float distance = -1;
    // Eight bytes longer than the query's name field, so a write past the field would change a
    // 'z'.
    char name[kRoadQueryNameBytes + 8];
    std::memset(name, 'z', sizeof name);
    std::vector<float> points(2 * 8 + 2, -7.0f);  // one more point as a guard
    int32_t count = -1;
    RoadQuery q{&id, &distance, name, c.capacity, points.data(), &count};
    // Both input and output: the call moves the point onto the road, so each case needs a fresh
    // one.
    float at[2] = {500, 130};
    ASSERT_EQ(BaseApi_Control(2, view_, nullptr, &q, reinterpret_cast<intptr_t>(at)), 1);
    EXPECT_EQ(id, 0x64000003u);
    // The point is at y = 130 and the road at y = 100.
    EXPECT_FLOAT_EQ(distance, 30);
    EXPECT_EQ(std::string(name), Gbk(u"人民路"));
    EXPECT_EQ(name[kRoadQueryNameBytes], 'z') << "nothing written past the name's field";
    EXPECT_FLOAT_EQ(at[0], 500);
    EXPECT_FLOAT_EQ(at[1], 100) << "the point moved to the road";
    // The road has two points, so the count is the smaller of 2 and the capacity: 1 for a capacity
    // of 1, and 2 for a capacity of 8.
    EXPECT_EQ(count, c.copied);
    const float road[4] = {100, 100, 900, 100};
    for (int32_t i = 0; i < 2 * c.copied; ++i) EXPECT_FLOAT_EQ(points[i], road[i]);
    // All floats after the copied points must keep their filler, both the unused room and the
    // guard point.
    for (size_t i = 2 * c.copied; i < points.size(); ++i) EXPECT_EQ(points[i], -7.0f) << i;
  }
  // Far from every road: nothing found, the id invalid, nothing copied.
  kit::ObjId id = 0;
  int32_t count = -1;
  float points[4];
  RoadQuery q{&id, nullptr, nullptr, 2, points, &count};
  float far[2] = {5000, 5000};
  EXPECT_EQ(BaseApi_Control(2, view_, nullptr, &q, reinterpret_cast<intptr_t>(far)), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(kit::ObjId_IsValid(&id), 0) << "an invalid id";
  EXPECT_EQ(BaseApi_Control(2, nullptr, nullptr, &q, reinterpret_cast<intptr_t>(far)), 0);
  // The view draws no road layer: the pick of a road under the finger
  // finds none there.
  kit::PointF p{500, 130};
  float d = 0;
  // Unlike control code 2, this search looks only at the road layers the view draws, so it misses
  // a road 30 units away.
  EXPECT_EQ(Road_NearestNamed(view_, &id, nullptr, &d, &p), 0);
}

// Control code 2 asked for two roads: the nearest and the nearest of
// another name, not a second piece of the first.
TEST(RoadQueryTwo, TheSecondRoadIsTheNearestOfAnotherName) {
  tools::RegionMap m("R1");
  m.box = {0, 0, 1000, 1000};
  m.styleName = "S1";
  m.AddTile({0, 0, 1000, 1000});
  const auto street = LayerCode(FeatureKind::kRoad, 0);
  m.Add(1, street, Feature(0x64000003, Gbk(u"人民路"), {{100, 100}, {900, 100}}));  // 30 away
  m.Add(1, street, Feature(0x64000004, Gbk(u"人民路"), {{100, 165}, {900, 165}}));  // 35: its other piece
  m.Add(1, street, Feature(0x64000005, Gbk(u"解放路"), {{540, 0}, {540, 900}}));    // 40
  m.Add(1, street, Feature(0x64000006, Gbk(u"中山路"), {{455, 0}, {455, 900}}));    // 45
  searchtest::SearchWorld world(searchtest::PackageOf(m, Style(), {}), "R1");
  MapView* view = world.View(Style(), 500, 500, 1.0);
  struct Case {
    const char* what;
    intptr_t count;
    int32_t answer;
    uint32_t first, second;  // 0: the query's id left invalid
  } cases[] = {
      {"two: the nearest, then the nearest of another name", 2, 2, 0x64000003, 0x64000005},
      {"one", 1, 1, 0x64000003, 0},
      {"no count named: one", 0, 1, 0x64000003, 0},
      {"more than two: two", 5, 2, 0x64000003, 0x64000005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The 7 is a marker: a query that was not asked for keeps it, while one asked for without a
    // result gets an invalid id.
    kit::ObjId ids[2] = {7, 7};
    float distances[2] = {-1, -1};
    char names[2][kRoadQueryNameBytes] = {};
    RoadQuery q[2] = {{&ids[0], &distances[0], names[0], 0, nullptr, nullptr},
                      {&ids[1], &distances[1], names[1], 0, nullptr, nullptr}};
    float at[2] = {500, 130};
    // The number of queries travels in a pointer-sized argument as a plain value, not as an
    // address.
    EXPECT_EQ(BaseApi_Control(2, view, reinterpret_cast<void*>(c.count), q, reinterpret_cast<intptr_t>(at)),
              c.answer);
    EXPECT_EQ(ids[0], c.first);
    EXPECT_FLOAT_EQ(distances[0], 30);
    EXPECT_EQ(std::string(names[0]), Gbk(u"人民路"));
    EXPECT_FLOAT_EQ(at[1], 100) << "the point moved to the nearest road";
    if (c.second) {
      EXPECT_EQ(ids[1], c.second);
      EXPECT_FLOAT_EQ(distances[1], 40);
      EXPECT_EQ(std::string(names[1]), Gbk(u"解放路"));
    } else {
      EXPECT_EQ(ids[1], 7u) << "a query not asked for is not touched";
    }
  }
  // Near one road only: the second query's id invalid.
  kit::ObjId ids[2] = {7, 7};
  int32_t counts[2] = {-1, -1};
  RoadQuery q[2] = {{&ids[0], nullptr, nullptr, 0, nullptr, &counts[0]},
                    {&ids[1], nullptr, nullptr, 0, nullptr, &counts[1]}};
  // The first road is 40 units away. Its other piece, at 105, shares its name, and the roads of
  // other names are 355 and 440 away, so only one query is answered.
  float at[2] = {100, 60};
  EXPECT_EQ(BaseApi_Control(2, view, reinterpret_cast<void*>(intptr_t{2}), q, reinterpret_cast<intptr_t>(at)), 1);
  EXPECT_EQ(ids[0], 0x64000003u);
  EXPECT_EQ(kit::ObjId_IsValid(&ids[1]), 0);
  EXPECT_EQ(counts[1], 0);
}

// Control code 24 with the route written straight into the route record.
TEST_F(SearchSlots, PointsOfInterestAlongTheRouteGoToTheRequestsCallback) {
  auto route = std::make_unique<RouteRecord>();
  RouteResult& leg = route->legs[0];
  // The leg points into the record's own storage, so the record must stay where it is while the
  // leg is used.
  leg.points = route->points[0];
  // A straight leg along y = 600 passes exactly through the bank at x = 500, hence the expected
  // foot of 500 and distance of 0.
  leg.points[0] = {0, 600};
  leg.points[1] = {1000, 600};
  leg.pointCount = 2;
  route->legCount = 1;
  NavContext nav{};
  nav.engine = world_.engine();
  nav.route = route.get();
  // Nothing set on the context or the request names a map; the engine's catalog supplies it.
  world_.engine()->catalog->currentMap = world_.handle();
  struct Seen {
    std::vector<std::pair<std::string, float>> points;
    static int32_t On(PoiAroundRequest* request, const char* name, const uint8_t*,
                      const kit::ObjId*, float, float, float footX, float, int32_t, int32_t,
                      float distance) {
      static_cast<Seen*>(request->requester)->points.push_back({name, footX});
      EXPECT_EQ(distance, 0.0f);
      return 0;
    }
  } seen;
  PoiAroundRequest r{1, nullptr, 5.0f, 0.0f, nullptr, 0, &seen, Seen::On};
  EXPECT_EQ(BaseApi_Control(24, &nav, &r, nullptr, 0), 0);
  ASSERT_EQ(seen.points.size(), 1u);
  EXPECT_EQ(seen.points[0].first, Gbk(u"人民银行"));
  EXPECT_EQ(seen.points[0].second, 500.0f);
  // One layer; another; a layer that is no point layer; the square around a
  // centre; the run word.
  for (auto [layer, centre, half, run, want] :
       {std::tuple{349, 500.0f, 0.0f, 1, 1u}, std::tuple{348, 500.0f, 0.0f, 1, 0u},
        std::tuple{200, 500.0f, 0.0f, 1, 0u}, std::tuple{0, 900.0f, 100.0f, 1, 0u},
        std::tuple{0, 520.0f, 100.0f, 1, 1u}, std::tuple{0, 500.0f, 0.0f, 0, 0u}}) {
    seen.points.clear();
    const float point[2] = {centre, 600};
    PoiAroundRequest q{run, point, 5.0f, half, nullptr, layer, &seen, Seen::On};
    BaseApi_Control(24, &nav, &q, nullptr, 0);
    // The square reaches the given half size to each side of the centre: 900 with 100 covers x
    // from 800 to 1000 and misses the bank, while 520 with 100 covers 420 to 620 and holds it. A
    // half size of 0 sets no such limit.
    EXPECT_EQ(seen.points.size(), want) << layer << " " << centre;
  }
  // A leg of one point has no segment to search along, so the request that found the bank before
  // now finds nothing.
  route->legs[0].pointCount = 1;
  seen.points.clear();
  BaseApi_Control(24, &nav, &r, nullptr, 0);
  EXPECT_TRUE(seen.points.empty());
}

TEST(SearchSlotsTable, TheLoadedCoreFillsTheSearchSlots) {
  BaseApiRecord* record = BaseApi_Load();
  ASSERT_NE(record, nullptr);
  const BaseApiTable* t = record->api;
  // Comparing addresses proves that the table holds these very functions, so the direct calls in
  // the tests above also cover the slots.
  EXPECT_EQ(t->Api_FindFeatureByName, Api_FindFeatureByName);
  EXPECT_EQ(t->Api_PinyinMatch, Api_PinyinMatch);
  EXPECT_EQ(t->Api_AreasAtPoint, Api_AreasAtPoint);
  EXPECT_EQ(t->Api_ClassStyle, Api_ClassStyle);
  EXPECT_EQ(t->Api_KeywordSearch, Api_KeywordSearch);
  EXPECT_EQ(t->Api_MatchKeywords, Api_MatchKeywords);
  EXPECT_EQ(t->Api_QueryMessage, Api_QueryMessage);
  EXPECT_EQ(t->Api_EnumIndexRecords, Api_EnumIndexRecords);
  // The start slot loads the pinyin table before it makes the route engine.
  EXPECT_EQ(t->MapEngine_Start, Slot_MapEngineStart);
  EXPECT_NE(t->MapView_PickPois, nullptr);
  EXPECT_NE(t->MapView_PickAreas, nullptr);
  EXPECT_NE(t->MapView_PickRoad, nullptr);
  BaseApi_Exit();
}

// Table 18 of Small follows table 15 and is followed by table 19; cut to
// 20 bytes, its sub-header reads those 20 and zeros, not table 19's bytes.
TEST(MapReadTableEntry, ReadsAtMostTheTableAndAtMost64Bytes) {
  tools::MapPackage package = searchtest::PackageOf(Small());
  std::string member = tools::MapMemberBytes(package.maps[1], package.packed());
  const std::string twenty = searchtest::I32(20);
  // The member begins with eight bytes for each table, the size in the second four. Replacing four
  // bytes with four leaves every other table where it was.
  member.replace(8 * tools::kMemberCrossings + 4, 4, twenty);
  searchtest::SearchWorld world(tools::MapPackageBytes(package, {{"R1.mhw", member}}), package.maps,
                                "R1");
  uint8_t out[kTableSubHeaderSize];
  // The filler makes sure that the zeros found past the 20th byte were written by the reader.
  std::memset(out, 0xAA, sizeof out);
  ASSERT_EQ(Map_ReadTableEntry(world.map(), kTableCrossings, out), 1);
  for (int i = 20; i < kTableSubHeaderSize; ++i) EXPECT_EQ(out[i], 0) << i;
  ASSERT_EQ(Map_ReadTableEntry(world.map(), kTableNameIndex, out), 1);
  EXPECT_NE(out[4], 0);  // the size of the entries
  EXPECT_EQ(Map_ReadTableEntry(world.map(), kTableRouting, out), 0);  // absent
  // Even when the table is absent the output is cleared, so nothing of the name index read just
  // before remains at its start.
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(Map_ReadTableEntry(world.map(), 32, out), 0);
  EXPECT_EQ(Map_ReadTableEntry(nullptr, kTableCrossings, out), 0);
}

}  // namespace
