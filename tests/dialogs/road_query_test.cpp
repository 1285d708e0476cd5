// The road and name query dialogs on the demo city, run modally in the
// tests' host over the real core: typed characters and pinyin initials find
// streets, OK shows the chosen one on the map and keeps it as a recent
// destination, the crossing query lists crossings, the distance toggle
// lists points nearest first, and the input method's busy word stops a
// search.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dialogs/kinds/road_kind.h"
#include "dialogs/kinds/road_query.h"
#include "dialogs/kinds/road_rows.h"
#include "dialogs/lists/voice_picker.h"
#include "dialogs/records/dlg_records.h"
#include "dialogs/records/result_rows.h"
#include "outside/esr/esr_api.h"
#include "platform/platform.h"
#include "programs/ime/ime_api.h"
#include "tests/dialogs/dialog_host.h"
#include "tests/dialogs/fake_recogniser.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/text_codes.h"
#include "tools/mapmake/demo_city.h"

namespace {

using test::DialogHost;
using test::FakeRecogniser;
using test::ModalDriver;

std::string Utf8(const char* gbk, size_t size) { return tools::Utf8OfGbk(std::string(gbk, strnlen(gbk, size))); }

test::SkinOptions MapSkin() {
  test::SkinOptions o;
  o.mapTables = true;
  return o;
}

std::string Selection(const DialogHost& host) {
  return Utf8(reinterpret_cast<const char*>(host.core()->shared->display->selection), 128);
}

// Opens the dialog, types, moves to the list, goes down `down` rows and
// chooses with OK; the chosen place's name, or "" when nothing was chosen.
struct Choice {
  int32_t result = 0;
  std::string name;
  int32_t row = -1;
};
Choice Choose(DialogHost& host, int32_t code, const std::u16string& typed, int down = 0,
              const std::function<void(ModalDriver&)>& before = {}) {
  Choice c;
  c.result = host.DoModal(code, [&](ModalDriver& d) {
    host.Tick(d);
    if (before) before(d);
    if (!typed.empty()) {
      d.Type(typed);
      host.Tick(d);
    }
    d.Key(VK_RETURN);  // to the list
    for (int i = 0; i < down; ++i) d.Key(VK_DOWN);
    d.Key(VK_RETURN);
    if (host.host()->dialogWindow) d.Key(VK_ESCAPE);
  });
  c.row = host.host()->resultRow;
  if (c.result == kMsgDlgAccepted) c.name = Selection(host);
  return c;
}

// The recent destinations file's names, newest first.
std::vector<std::string> RecentNames(const DialogHost& host) {
  const std::string bytes = test::ReadHostFile(host.root() + "/Storage/RntAddr");
  std::vector<std::string> names;
  if (bytes.size() < 12) return names;
  int32_t count = 0;
  std::memcpy(&count, bytes.data() + 8, 4);
  for (int32_t i = 0; i < count && 12 + 60u * (i + 1) <= bytes.size(); ++i)
    names.push_back(Utf8(bytes.data() + 12 + 60 * i + 8, 31));
  return names;
}

class RoadQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::DemoCity().empty()) GTEST_SKIP() << "no demo city in this build";
  }
};

TEST_F(RoadQuery, TypedCharactersAndInitialsFindTheStreetAndOkShowsItAndKeepsIt) {
  DialogHost host(test::DemoCity(), MapSkin(), 0);
  struct Case {
    const char* what;
    std::u16string typed;
  } const cases[] = {{"the street's first characters", u"中山北"}, {"its pinyin initials", u"zsbl"}};
  for (const Case& c : cases) {
    const Choice chosen = Choose(host, MSGDLG_ROAD, c.typed);
    EXPECT_EQ(chosen.result, kMsgDlgAccepted) << c.what;
    EXPECT_EQ(chosen.name.rfind("中山北路", 0), 0u) << c.what << ": " << chosen.name;
    const NavViewState* view = host.core()->shared->view;
    EXPECT_NEAR(view->centreLon, 112.239, 0.01) << c.what;
    EXPECT_NEAR(view->centreLat, 30.014, 0.01) << c.what;
  }
  const std::vector<std::string> recent = RecentNames(host);
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0], "中山北路");
}

// The demo city holds 中山北路 in two pieces inside its unnamed built-up
// area: the core's search over the road classes finds two features of that
// exact name at two places, which the same-street merge lists as one row;
// its line ends at the name (no empty "[]").
TEST_F(RoadQuery, AStreetKeptInPiecesIsListedOnceAndUnnamedAreasAddNoAreaText) {
  DialogHost host(test::DemoCity(), MapSkin(), 0);
  struct Pieces {
    std::string name;
    std::set<std::pair<int32_t, int32_t>> places;  // whole map units
  } pieces{tools::GbkOf(u"中山北路"), {}};
  const BaseApiTable* api = host.core()->api;
  const MapHandle map = host.core()->shared->catalog->currentMap;
  ASSERT_NE(map, nullptr);
  for (int32_t layer = 200; layer < 250; ++layer)
    api->Api_KeywordSearch(
        map, nullptr,
        [](void* user, const uint8_t*, const kit::ObjId*, const char* name, float x, float y) -> int32_t {
          auto* p = static_cast<Pieces*>(user);
          if (name && p->name == name) p->places.insert({static_cast<int32_t>(x), static_cast<int32_t>(y)});
          return 1;
        },
        &pieces, u"中山北路", layer);
  EXPECT_EQ(pieces.places.size(), 2u) << "the street as the map stores it";
  for (int down = 0; down < 2; ++down) {
    const Choice c = Choose(host, MSGDLG_ROAD, u"中山北", down);
    EXPECT_EQ(c.result, kMsgDlgAccepted);
    EXPECT_EQ(c.row, 0) << "one row, however far down";
    EXPECT_EQ(c.name, "中山北路");
    EXPECT_EQ(Utf8(host.host()->chosenAreaText, sizeof host.host()->chosenAreaText), "");
  }
}

// The districts of the tests' place list (rank 4 of map 1) and the one a
// point lies in: the nearest, on the ground (a degree of longitude is
// shorter than one of latitude here).
struct District {
  const char* name;
  uint16_t order;
  float lon, lat;
};
constexpr District kDistricts[] = {{"老城区", 1, 112.29f, 30.00f}, {"城东区", 2, 112.36f, 30.00f},
                                   {"城西区", 3, 112.24f, 30.00f}, {"江北区", 4, 112.30f, 30.04f},
                                   {"城南区", 5, 112.29f, 29.97f}, {"高新区", 6, 112.39f, 30.00f}};
const District& DistrictAt(double lon, double lat) {
  const District* best = &kDistricts[0];
  double bestSquared = 1e30;
  for (const District& d : kDistricts) {
    const double dx = (lon - d.lon) * 0.866, dy = lat - d.lat;
    if (dx * dx + dy * dy < bestSquared) {
      bestSquared = dx * dx + dy * dy;
      best = &d;
    }
  }
  return *best;
}

void ChooseDistrict(DialogHost& host, const District* d) {
  QueryCursor& place = host.currentPlace();
  QueryKey_Reset(&place.key);
  if (!d) return;
  place.key.mapId = 1;
  place.key.rank = 4;
  place.key.order = d->order;
  place.lon = d->lon;
  place.lat = d->lat;
}

// A street name found all over the west of the city: with no place chosen
// its rows lie in several districts; once a district is the current place
// every row lies in it and the chosen row carries the district's code.
TEST_F(RoadQuery, AChosenDistrictListsOnlyTheResultsThatLieInIt) {
  DialogHost host(test::DemoCity(), MapSkin(), 0);
  const NavViewState* view = host.core()->shared->view;
  constexpr int kRows = 6;
  std::set<std::string> seen;
  for (int row = 0; row < kRows; ++row) {
    if (Choose(host, MSGDLG_ROAD, u"路", row).result != kMsgDlgAccepted) break;
    seen.insert(DistrictAt(view->centreLon, view->centreLat).name);
    EXPECT_EQ(host.host()->chosenRegionCode, -1) << "no place chosen, no region code";
  }
  ASSERT_GT(seen.size(), 1u) << "the street names of several districts";
  for (const District& district : kDistricts) {
    if (!seen.count(district.name)) continue;
    ChooseDistrict(host, &district);
    for (int row = 0; row < kRows; ++row) {
      const Choice c = Choose(host, MSGDLG_ROAD, u"路", row);
      ASSERT_EQ(c.result, kMsgDlgAccepted) << district.name;
      EXPECT_STREQ(DistrictAt(view->centreLon, view->centreLat).name, district.name) << c.name;
      EXPECT_EQ(host.host()->chosenRegionCode, static_cast<int32_t>(4u | district.order << 8 | 0xFFu << 24));
    }
  }
  ChooseDistrict(host, nullptr);
}

TEST_F(RoadQuery, OneCharacterKeyOrdersRowsByPositionThenLength) {
  DialogHost host(test::DemoCity(), MapSkin(), 0);
  std::vector<std::string> names;
  for (int row = 0; row < 4; ++row) names.push_back(Choose(host, MSGDLG_ROAD, u"桥", row).name);
  auto position = [](const std::string& utf8) {
    const std::string gbk = tools::GbkOf(tools::Utf16Of(utf8));
    return gbk.find(tools::GbkOf(u"桥"));
  };
  for (size_t i = 1; i < names.size(); ++i) {
    ASSERT_FALSE(names[i].empty());
    const std::string a = tools::GbkOf(tools::Utf16Of(names[i - 1])), b = tools::GbkOf(tools::Utf16Of(names[i]));
    EXPECT_TRUE(position(names[i - 1]) < position(names[i]) ||
                (position(names[i - 1]) == position(names[i]) && a.size() <= b.size()))
        << names[i - 1] << " before " << names[i];
  }
}

// The demo city with a named business in every block: more places than a
// list holds.
TEST_F(RoadQuery, AnEmptyNameQueryListsAtMost256Rows) {
  test::DeviceRoot scratch;
  mapmake::DemoCityOptions options;
  options.size = 1;
  mapmake::DemoCityReport report;
  const std::string package = scratch.Host(tools::kMapPackageFile);
  tools::SaveMapPackage(mapmake::DemoCityPackage(options, &report), package);
  DialogHost host(package, MapSkin(), 1);  // the larger region map
  const int32_t result = host.DoModal(MSGDLG_NAME_FIRST, [&](ModalDriver& d) {
    host.Tick(d);
    d.Key(VK_RETURN);
    for (int i = 0; i < 300; ++i) d.Key(VK_DOWN);
    d.Key(VK_RETURN);
  });
  EXPECT_EQ(result, kMsgDlgAccepted);
  EXPECT_EQ(host.host()->resultRow, 255);
}

// A word found in the names of places of several classes, where all places
// list other classes first: "站" ends the fuel and gas stations' names and
// is in the names of the places by the station ("车站饭店", "车站大药房"),
// which sort before them; "车站" begins names of restaurants and of other
// places alike. A category lists only the places of its classes (down
// to its last row, the rows past it being that row again); all places, the
// others too.
TEST_F(RoadQuery, ACategorysNameQueryListsOnlyThePlacesOfItsClasses) {
  DialogHost host(test::DemoCity(), MapSkin(), 0);
  auto endsWith = [](const std::string& name, std::initializer_list<const char*> ends) {
    for (const char* e : ends)
      if (name.size() >= std::strlen(e) && name.compare(name.size() - std::strlen(e), std::string::npos, e) == 0)
        return true;
    return false;
  };
  struct Case {
    const char* what;
    int32_t category;
    std::u16string typed;
    std::initializer_list<const char*> ends;  // of the names of the category's classes
    bool onlyThose;
  } const cases[] = {{"fuel stations", 1, u"站", {"加油站", "加气站"}, true},
                     {"all places", 0, u"站", {"加油站", "加气站"}, false},
                     {"restaurants", 2, u"车站", {"饭店", "面馆", "酒家"}, true},
                     {"all places", 0, u"车站", {"饭店", "面馆", "酒家"}, false}};
  for (const Case& c : cases) {
    int others = 0;
    for (int row = 0; row < 5; ++row) {
      const std::string name = Choose(host, MSGDLG_NAME_FIRST + c.category, c.typed, row).name;
      ASSERT_FALSE(name.empty()) << c.what << ", row " << row;
      others += !endsWith(name, c.ends);
      if (c.onlyThose) {
        EXPECT_TRUE(endsWith(name, c.ends)) << c.what << ": " << name;
      }
    }
    if (!c.onlyThose) {
      EXPECT_GT(others, 0) << c.what << ": the word is found in other classes";
    }
  }
}

TEST_F(RoadQuery, ARoadPlusACrossingListsTheirCrossings) {
  DialogHost host(test::DemoCity(), MapSkin(), 0);
  const Choice chosen = Choose(host, MSGDLG_ROAD, u"中山北路+育才");
  EXPECT_EQ(chosen.result, kMsgDlgAccepted);
  EXPECT_EQ(chosen.name, "中山北路 + 育才西街");
  EXPECT_NEAR(host.core()->shared->view->centreLat, 30.0211, 0.001);
}

// The crossing query in two steps: the road chosen in the first (289)
// opens the second (290), where Cancel goes back to the first with the
// road and a space in the edit; the road chosen again and a crossing typed
// in the second list "road + crossing".
TEST_F(RoadQuery, TheCrossingQueryTakesARoadThenItsCrossingAndCancelGoesBackToTheRoad) {
  DialogHost host(test::DemoCity(), MapSkin(), 0);
  int32_t second = 0, back = 0;
  std::u16string secondText, backText;
  const int32_t result = host.DoModal(MSGDLG_ROAD_CROSS, [&](ModalDriver& d) {
    host.Tick(d);
    d.Type(u"中山北");
    host.Tick(d);
    d.Key(VK_RETURN);  // to the list
    d.Key(VK_RETURN);  // the road: the second step
    second = host.host()->dialogCode;
    secondText = test::DialogEditText(host.host()->dialogWindow);
    d.Key(VK_ESCAPE);  // back to the first
    back = host.host()->dialogCode;
    backText = test::DialogEditText(host.host()->dialogWindow);
    host.Tick(d);
    d.Key(VK_RETURN);
    d.Key(VK_RETURN);  // the road again
    d.Type(u"育才");
    host.Tick(d);
    d.Key(VK_RETURN);
    d.Key(VK_RETURN);
  });
  EXPECT_EQ(second, MSGDLG_ROAD_CROSS2);
  EXPECT_EQ(secondText, u" ");
  EXPECT_EQ(back, MSGDLG_ROAD_CROSS);
  EXPECT_EQ(backText, u"中山北路 ");
  EXPECT_EQ(result, kMsgDlgAccepted);
  EXPECT_EQ(Selection(host), "中山北路 + 育才西街");
}

// The core's crossroads queries, counted.
int g_crossroads = 0;
int32_t (*g_query)(int32_t, SearchRequest*) = nullptr;
int32_t CountingQuery(int32_t query, SearchRequest* request) {
  if (query == kQueryCrossroads) ++g_crossroads;
  return g_query(query, request);
}

// "+B": a crossing without its road searches nothing (its empty road would
// match every road of the map, each then asked for its crossings).
TEST_F(RoadQuery, ACrossingWithoutItsRoadListsNothingAndAsksForNoCrossroads) {
  DialogHost host(test::DemoCity(), MapSkin(), 0);
  BaseApiTable* api = host.core()->api;
  g_query = api->Api_QueryMessage;
  api->Api_QueryMessage = CountingQuery;
  struct Case {
    const char* what;
    std::u16string typed;
    int32_t result;
    bool asked;
  } const cases[] = {{"a crossing alone", u"+育才", kMsgDlgClosed, false},
                     {"a road and its crossing", u"中山北路+育才", kMsgDlgAccepted, true}};
  for (const Case& c : cases) {
    g_crossroads = 0;
    EXPECT_EQ(Choose(host, MSGDLG_ROAD, c.typed).result, c.result) << c.what;
    EXPECT_EQ(g_crossroads > 0, c.asked) << c.what;
  }
  api->Api_QueryMessage = g_query;
}

// A "%" in the crossing text stands for any characters between its parts.
TEST_F(RoadQuery, APercentInTheCrossingTextSkipsTheCharactersBetweenItsParts) {
  DialogHost host(test::DemoCity(), MapSkin(), 0);
  const Choice chosen = Choose(host, MSGDLG_ROAD, u"中山北路+育%西");
  EXPECT_EQ(chosen.result, kMsgDlgAccepted);
  EXPECT_EQ(chosen.name, "中山北路 + 育才西街");
}

// A device without a "+" on its keyboard: the host's plus key types it
// into the edit, so the crossing query is reached from the keys alone.
TEST_F(RoadQuery, TheDevicesPlusKeyTypesThePlusOfACrossing) {
  DialogHost host(test::DemoCity(), MapSkin(), 0);
  constexpr int32_t kPlusKey = 121;  // the key the shell's settings name
  host.host()->plusKey = kPlusKey;
  const Choice chosen = Choose(host, MSGDLG_ROAD, u"", 0, [&](ModalDriver& d) {
    d.Type(u"中山北路");
    d.Key(kPlusKey);
    d.Type(u"育才");
    host.Tick(d);
  });
  EXPECT_EQ(chosen.result, kMsgDlgAccepted);
  EXPECT_EQ(chosen.name, "中山北路 + 育才西街");
}

// The screen's pixels of the result-count label (the test skin's place
// for it) and how many of them are not its ground (its first pixel, left
// of the centred text).
struct CountLabel {
  std::vector<uint16_t> pixels;
  int32_t inked = 0;
};
CountLabel ReadCountLabel() {
  LONG stride = 0;
  const uint16_t* screen = Platform_ScreenPixels(&stride);
  CountLabel label;
  const uint16_t ground = screen[330 * (stride / 2) + 560];
  for (int y = 330; y < 360; ++y)
    for (int x = 560; x < 790; ++x) {
      label.pixels.push_back(screen[y * (stride / 2) + x]);
      label.inked += label.pixels.back() != ground;
    }
  return label;
}

// The result count after a search: a typed text no name holds says "0"
// and a word ("0 个结果" on the demo city) instead of leaving the label
// empty beside a blank list; a text that finds names counts them.
TEST_F(RoadQuery, ASearchThatFindsNothingSaysZeroResultsAndOneThatFindsCountsThem) {
  DialogHost host(test::DemoCity(), MapSkin(), 0);
  CountLabel none, found;
  host.DoModal(MSGDLG_ROAD, [&](ModalDriver& d) {
    host.Tick(d);
    d.Type(u"qqqq");
    host.Tick(d);
    none = ReadCountLabel();
    for (int i = 0; i < 4; ++i) d.Char(u'\b');  // as the keyboard's backspace sends it
    d.Type(u"中山北");
    host.Tick(d);
    found = ReadCountLabel();
    d.Key(VK_ESCAPE);
  });
  EXPECT_GT(none.inked, 20) << "the label says nothing of no results";
  EXPECT_GT(found.inked, 20) << "the count of the results";
  EXPECT_NE(none.pixels, found.pixels);
}

TEST_F(RoadQuery, TheInputMethodWritingStopsTheSearchAtItsNextResult) {
  DialogHost host(test::DemoCity(), MapSkin(), 0);
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(ime::kStateSize), ime::StateName().c_str());
  ASSERT_NE(mapping, nullptr);
  auto* block = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, ime::kStateSize));
  ASSERT_NE(block, nullptr);
  const int32_t writing = 3;
  std::memcpy(block + ime::kPointCountAt, &writing, 4);
  const Choice whileWriting = Choose(host, MSGDLG_ROAD, u"中山");
  EXPECT_EQ(whileWriting.result, kMsgDlgClosed) << "no rows while the user writes";
  const int32_t idle = 0;
  std::memcpy(block + ime::kPointCountAt, &idle, 4);
  const Choice after = Choose(host, MSGDLG_ROAD, u"中山");
  EXPECT_EQ(after.result, kMsgDlgAccepted);
  UnmapViewOfFile(block);
  CloseHandle(mapping);
}

TEST_F(RoadQuery, TheSpeechRoadQueryOffersTheMapsNamesInBatchesAndSearchesAndSpeaksTheOneHeard) {
  DialogHost host(test::DemoCity(), MapSkin(), 0);
  SpeechRecognizer recogniser = FakeRecogniser::Binding();
  SpeechRecognizer* holder = &recogniser;
  host.host()->speechRecognizer = &holder;
  FakeRecogniser::heard = tools::GbkOf(u"中山北路");
  FakeRecogniser::grammars.clear();
  std::string chosen;
  // Where the edit stands, once the step is over: the name heard, never
  // the recogniser's figures (its level and count of samples).
  bool nameShown = false;
  std::vector<std::string> figures;
  Platform_ClearDrawText();
  const int32_t result = host.DoModal(10274, [&](ModalDriver& d) {
    host.Tick(d);       // the voice step: recording, names, candidates, the pick
    UpdateWindow(host.host()->dialogWindow);
    for (int i = 0; i < Platform_DrawTextCount(); ++i) {
      WCHAR text[64] = {};
      if (!Platform_GetDrawText(i, nullptr, text, 64, nullptr, nullptr)) continue;
      const std::u16string t(text);
      nameShown = nameShown || t == u"中山北路";
      if (t.find(u", ") != std::u16string::npos && t.find_first_not_of(u"-0123456789, ") == std::u16string::npos)
        figures.push_back(tools::Utf8Of(text));
    }
    d.Key(VK_RETURN);   // the list has the focus: the first row
  });
  Platform_ClearDrawText();
  EXPECT_TRUE(nameShown) << "the name heard stands where the edit is";
  EXPECT_TRUE(figures.empty()) << figures.front();
  EXPECT_EQ(result, kMsgDlgAccepted);
  EXPECT_EQ(Selection(host).rfind("中山北路", 0), 0u) << Selection(host);
  // The map's street names, then the candidates' grammar: the one name heard.
  ASSERT_GE(FakeRecogniser::grammars.size(), 2u);
  for (const std::string& g : FakeRecogniser::grammars) EXPECT_LE(g.size(), 32u * 1024u);
  EXPECT_EQ(FakeRecogniser::grammars.back(), FakeRecogniser::heard + "\r\n");
  ASSERT_FALSE(host.spoken.empty());
  EXPECT_EQ(host.spoken.back(), FakeRecogniser::heard);
  host.host()->speechRecognizer = nullptr;
}

// Names given to the picker one by one, as a search over a large map finds
// them: they reach the recogniser in batches before the buffer fills, a
// name is cut before its bracket, and the step stops once eight are heard.
TEST(VoicePickerGrammar, NamesGoInBatchesCutAtTheirBracketAndTheStepStopsAtEightCandidates) {
  const DlgGlobals saved = g_dlg;
  MsgDlgHostContext host{};
  MsgDlgHandle handle{};
  handle.host = &host;
  SpeechRecognizer recogniser = FakeRecogniser::Binding();
  SpeechRecognizer* holder = &recogniser;
  host.speechRecognizer = &holder;
  g_dlg.handle = &handle;
  RoadQueryDialog dialog{};
  const std::unique_ptr<VoicePicker, void (*)(VoicePicker*)> picker(VoicePicker_Create(RECT{0, 0, 100, 20}),
                                                                     VoicePicker_Free);
  dialog.voice = picker.get();
  ASSERT_NE(dialog.voice, nullptr);
  g_dlg.objects[kKindRoadName] = &dialog;
  dialog.voice->phase = 1;
  FakeRecogniser::grammars.clear();
  FakeRecogniser::heard = "Carrer 1500";
  int32_t given = 0;
  for (; given < 8000; ++given) {
    const std::string name = "Carrer " + std::to_string(given) + (given % 2 ? " (nou)" : "");
    if (VoicePicker_AddName(dialog.voice, name.c_str()) == 0) break;
  }
  EXPECT_EQ(given, 8000) << "fewer than eight heard: the search goes on";
  ASSERT_GE(FakeRecogniser::grammars.size(), 2u);
  for (const std::string& g : FakeRecogniser::grammars) {
    EXPECT_LE(g.size(), 32u * 1024u);
    EXPECT_EQ(g.find("(nou)"), std::string::npos);
  }
  ASSERT_EQ(dialog.voice->candidateCount, 1);
  EXPECT_STREQ(dialog.voice->candidates[0], "Carrer 1500");
  // A name heard in each batch: the eighth ends the collecting.
  int32_t answer = 1;
  for (int32_t i = 0; i < 20 && answer != 0; ++i) {
    FakeRecogniser::heard = "Heard " + std::to_string(i);
    answer = VoicePicker_AddName(dialog.voice, FakeRecogniser::heard.c_str());
    for (const size_t batches = FakeRecogniser::grammars.size();
         answer != 0 && FakeRecogniser::grammars.size() == batches;)
      answer = VoicePicker_AddName(dialog.voice, "Padding");
  }
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(dialog.voice->candidateCount, kVoiceCandidates);
  EXPECT_STREQ(dialog.voice->candidates[kVoiceCandidates - 1], "Heard 6");
  g_dlg = saved;
}

TEST(VoicePickerGrammar, ALineIsFoundByItsNumberAndNumbersTheGrammarLacksFindNothing) {
  const std::string grammar = "Avinguda Meritxell\r\nCarrer Major\r\nPlaca del Poble";
  struct Case {
    int32_t line;
    bool found;
    const char* text;
  } const cases[] = {{0, true, "Avinguda Meritxell"}, {1, true, "Carrer Major"}, {2, true, "Placa del Poble"},
                     {3, false, ""}, {-1, false, ""}, {1 << 30, false, ""}};
  for (const Case& c : cases) {
    char out[31];
    EXPECT_EQ(VoicePicker_GrammarLine(grammar.c_str(), static_cast<int32_t>(grammar.size()), c.line, out, sizeof out),
              c.found)
        << c.line;
    EXPECT_STREQ(out, c.text) << c.line;
  }
  char out[8];
  EXPECT_TRUE(VoicePicker_GrammarLine(grammar.c_str(), static_cast<int32_t>(grammar.size()), 0, out, sizeof out));
  EXPECT_STREQ(out, "Avingud") << "cut to the room given";
  EXPECT_FALSE(VoicePicker_GrammarLine(grammar.c_str(), 0, 0, out, sizeof out)) << "an empty grammar";
}

// A 32-bit DIB of the given size, its first row at the top, as the dialogs
// draw into.
HBITMAP TopDownDib32(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// The name heard, where the edit stands, on the ground it stands on: the
// dialog's text colour given, never the drawing context's black.
TEST(VoicePickerMeter, TheNameHeardIsDrawnInTheDialogsTextColourOnItsGround) {
  struct Case {
    const char* ground;
    COLORREF back, text;
  } const cases[] = {{"a dark dialog, light text", 0x00382212, 0x00F0F0F0},
                     {"a night dialog, grey text", 0x0014100A, 0x00E4DAD6},
                     {"a light dialog, dark text", 0x00F0E8E1, 0x00241810}};
  // A COLORREF as a 32-bit DIB holds it (0x00RRGGBB).
  auto packed = [](COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); };
  constexpr int kWidth = 240, kHeight = 40;
  test::DeviceRoot root;
  test::WriteHostFile(root.Host("font.ttf"), test::ReadHostFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  ASSERT_EQ(AddFontResourceW(u"\\font.ttf"), 1);
  for (const Case& c : cases) {
    void* bits = nullptr;
    HBITMAP bitmap = TopDownDib32(kWidth, kHeight, &bits);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    LOGFONTW log{};
    log.lfHeight = -24;  // the dialog's font, as its layout makes it
    HFONT font = CreateFontIndirectW(&log);
    SelectObject(dc, font);
    const RECT all{0, 0, kWidth, kHeight};
    HBRUSH ground = CreateSolidBrush(c.back);
    FillRect(dc, &all, ground);
    DeleteObject(ground);
    SetTextColor(dc, 0x00000000);  // what an earlier drawing left in the context
    const std::unique_ptr<VoicePicker, void (*)(VoicePicker*)> picker(VoicePicker_Create(RECT{8, 4, 232, 36}),
                                                                      VoicePicker_Free);
    ASSERT_NE(picker, nullptr);
    VoicePicker_SetLevel(picker.get(), nullptr, 0, 0, 17983);  // the recording over: no bar
    VoicePicker_SetHeard(picker.get(), nullptr, "Carrer Major");
    VoicePicker_DrawMeter(picker.get(), dc, c.text);
    const auto* pixels = static_cast<const uint32_t*>(bits);
    int inText = 0, black = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) {
      inText += (pixels[i] & 0xFFFFFF) == packed(c.text);
      black += (pixels[i] & 0xFFFFFF) == 0;
    }
    EXPECT_GT(inText, 20) << c.ground << ": the name in the text colour";
    EXPECT_EQ(black, 0) << c.ground << ": nothing drawn black";
    EXPECT_EQ(GetTextColor(dc), 0x00000000u) << c.ground << ": the context's colour given back";
    DeleteDC(dc);
    DeleteObject(font);
    DeleteObject(bitmap);
  }
  RemoveFontResourceW(u"\\font.ttf");
}

// The texts drawn since the record was cleared.
std::vector<std::u16string> DrawnTexts() {
  std::vector<std::u16string> texts;
  for (int i = 0; i < Platform_DrawTextCount(); ++i) {
    WCHAR text[64] = {};
    HDC dc = nullptr;
    RECT rect{};
    UINT format = 0;
    if (Platform_GetDrawText(i, &dc, text, 64, &rect, &format)) texts.emplace_back(text);
  }
  return texts;
}

// What stands where the edit is, through a voice step: the level bar while
// the recording runs, nothing once it ends (its end reports the count of
// samples, 16,068 here, which is no text for the user), then the name the
// recogniser picked.
TEST(VoicePickerMeter, TheFieldShowsTheNameHeardAndNeverTheRecognisersFigures) {
  constexpr int kWidth = 240, kHeight = 40;
  void* bits = nullptr;
  HBITMAP bitmap = TopDownDib32(kWidth, kHeight, &bits);
  ASSERT_NE(bitmap, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  const auto* pixels = static_cast<const uint32_t*>(bits);
  auto barPixels = [&] {
    int n = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) n += (pixels[i] & 0xFFFFFF) == 0x0000FF;  // the meter's blue
    return n;
  };
  auto clear = [&] {
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    Platform_ClearDrawText();
  };
  const std::unique_ptr<VoicePicker, void (*)(VoicePicker*)> picker(VoicePicker_Create(RECT{8, 4, 232, 36}),
                                                                    VoicePicker_Free);
  ASSERT_NE(picker, nullptr);
  VoicePicker_Begin(picker.get());
  const struct {
    const char* moment;
    int32_t level, more, value;
    const char* heard;  // null: nothing picked yet
    bool bar;
    std::vector<std::u16string> texts;
  } cases[] = {{"recording", 1100, 1, 3200, nullptr, true, {}},
               {"the recording's end", 0, 0, 16068, nullptr, false, {}},
               {"the name picked", 0, 0, 16068, "Carrer Major", false, {u"Carrer Major"}}};
  for (const auto& c : cases) {
    clear();
    VoicePicker_SetLevel(picker.get(), nullptr, c.level, c.more, c.value);
    if (c.heard) VoicePicker_SetHeard(picker.get(), nullptr, c.heard);
    VoicePicker_DrawMeter(picker.get(), dc, 0x00000000);
    EXPECT_EQ(barPixels() > 0, c.bar) << c.moment;
    EXPECT_EQ(DrawnTexts(), c.texts) << c.moment;
  }
  // A new step forgets the name of the last one.
  VoicePicker_Begin(picker.get());
  clear();
  VoicePicker_DrawMeter(picker.get(), dc, 0x00000000);
  EXPECT_TRUE(DrawnTexts().empty());
  Platform_ClearDrawText();
  DeleteDC(dc);
  DeleteObject(bitmap);
}

// The crossings of two roads arrive road by road, in the order the core
// finds them: the rows are kept in match order (where the key "中山" ends
// in the text, then its length, then the text), each with its whole text
// up to a row's 77 bytes, a crossing already listed once, and 128 at most.
TEST(CrossingRows, TheCrossingsOfTwoRoadsAreKeptInMatchOrderWholeAndOnce) {
  const DlgGlobals saved = g_dlg;
  g_dlg = DlgGlobals{};
  auto d = std::make_unique<RoadQueryDialog>();
  d->region.chosen = -1;
  ResultRows_Reset(g_dlg.rows, &d->rowCount);
  Text_Normalize(tools::GbkOf(u"中山").c_str(), d->key);
  const std::u16string longest(40, u'长');
  auto expand = [&](const std::u16string& road, const std::vector<std::u16string>& crossings) {
    std::vector<int32_t> at;
    std::strcpy(d->roadName, tools::GbkOf(road).c_str());
    for (const std::u16string& c : crossings)
      at.push_back(RoadQuery_AddCrossingRow(d.get(), tools::GbkOf(c).c_str(), 7, 1.0f, 2.0f, -1));
    return at;
  };
  expand(u"中山北路", {u"育才西街", u"解放街", u"人民东街"});
  expand(u"北中山路", {u"育才街"});
  expand(u"中山南路", {u"长江中下游地区第一大街", longest, u"和平街"});
  EXPECT_EQ(expand(u"中山北路", {u"解放街"}), std::vector<int32_t>{-1}) << "listed already";
  std::vector<std::string> texts;
  for (int32_t i = 0; i < d->rowCount; ++i) texts.push_back(tools::Utf8OfGbk(g_dlg.rows[i].text));
  const std::string cut = tools::Utf8Of(u"中山南路 + " + longest.substr(0, 33));
  EXPECT_EQ(texts, (std::vector<std::string>{"中山北路 + 解放街", "中山南路 + 和平街", "中山北路 + 人民东街",
                                              "中山北路 + 育才西街", "中山南路 + 长江中下游地区第一大街", cut,
                                              "北中山路 + 育才街"}));
  EXPECT_EQ(std::strlen(g_dlg.rows[5].text), 77u) << "cut on a whole character";
  EXPECT_EQ(g_dlg.rows[0].extra, 7);
  EXPECT_EQ(g_dlg.rows[0].matchPosition, 2);
  // At most 128 rows.
  std::strcpy(d->roadName, tools::GbkOf(u"中山北路").c_str());
  int32_t last = 0;
  for (int i = 0; i < 200 && last >= 0; ++i)
    last = RoadQuery_AddCrossingRow(d.get(), ("c" + std::to_string(1000 + i)).c_str(), 7, 0, 0, -1);
  EXPECT_EQ(last, -1);
  EXPECT_EQ(d->rowCount, kRoadCrossingRows);
  g_dlg = saved;
}

// The search edits keep at most 30 bytes: the 31st is refused, also as the
// second byte of a wide character.
TEST(SearchEdits, TheThirtyFirstByteIsRefused) {
  struct Case {
    const char* what;
    std::u16string typed;
    std::u16string kept;
  } const cases[] = {{"35 letters", std::u16string(35, u'a'), std::u16string(30, u'a')},
                     {"29 letters and a wide character", std::u16string(29, u'a') + u"中", std::u16string(29, u'a')},
                     {"28 letters and a wide character", std::u16string(28, u'a') + u"中",
                      std::u16string(28, u'a') + u"中"}};
  for (const int32_t code : {static_cast<int32_t>(MSGDLG_ROAD), static_cast<int32_t>(MSGDLG_SELECT_MAP)})
    for (const Case& c : cases) {
      DialogHost host;
      std::u16string text;
      host.DoModal(code, [&](ModalDriver& d) {
        d.Type(c.typed);
        text = test::DialogEditText(host.host()->dialogWindow);
        d.Key(VK_ESCAPE);
      });
      EXPECT_EQ(text, c.kept) << code << ": " << c.what;
    }
}

TEST(RoadQueryFilter, AClassNameTakesAFilterWhenOneOfItsWordsOccursInIt) {
  struct Case {
    const char* filter;
    const char* className;
    bool allPoi;
    bool takes;
  } const cases[] = {{"", "anything", false, true},      {"All POI", "bank", true, true},
                     {"All POI", "bank", false, false},  {"fuel,", "fuel", false, true},
                     {"food,fuel,", "fuel-station", false, true}, {"bank,", "fuel", false, false},
                     {"fuel,", "", false, false}};
  for (const Case& c : cases)
    EXPECT_EQ(RoadQuery_FilterTakes(c.filter, c.className, c.allPoi), c.takes) << c.filter << " / " << c.className;
}

}  // namespace
