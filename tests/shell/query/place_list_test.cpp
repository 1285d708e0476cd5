// "MapList.Dat" as the map compiler and the demo city write it, read back
// through the place query engine.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kit/pkg.h"
#include "shell/query/maplist_file.h"
#include "shell/query/query_engine.h"
#include "tests/shell/query/query_fixture.h"
#include "tests/support/test_support.h"
#include "tools/lib/text_codes.h"
#include "tools/mapmake/demo_city.h"
#include "tools/mapmake/map_names.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/mapmake/place_list.h"
#include "tools/mapmake/region_texts.h"

namespace {

using test::Collect;
using test::HeldCursor;
using test::Reported;

// Builds place lists from the demo city or from map extracts, writes their bytes to a query folder
// and checks what the shell's reader and query engine find there. PlacesExtract makes a small OSM
// text, CurrentPlaces compiles it and locates the current place of each region map, and
// StartPlaceOf reads the start place from the finished bytes. Names are stored in the list's code
// page, so GBK names are converted to UTF-8 before they are compared with literals. The two
// Andorra tests need an extract from the shared data folder and are skipped without it.
std::string Utf8(const std::string& gbk) { return tools::Utf8OfGbk(gbk); }

// The start place "MapList.Dat" of these bytes names (directory word 20),
// read through the shell's reader: its name, or "" when none is named.
std::string StartPlaceOf(const std::string& bytes) {
  // Declared first and so destroyed last: the folder with the file outlives the archive that is
  // open on it.
  test::QueryFolder folder;
  folder.WriteMapList(bytes);
  kit::PkgArchive* archive = kit::Pkg_Open(nullptr, "\\maps\\MapList.Dat", "rb");
  std::string name;
  MapListFile file;
  // The order of the conditions matters: the archive pointer is tested before `current` is read
  // through it, and the file is parsed only when an entry was found.
  if (archive && archive->current >= 0 && MapList_ReadFile(&archive, &file)) {
    float lon = 0, lat = 0;
    // Decides whether the directory word names a usable place. Only then is the name read, which
    // also keeps the n - 1 below from wrapping round when the word is 0.
    if (MapList_StartPlace(&archive, &file, &lon, &lat)) {
      // The word counts from 1, while records are read from index 0. A list that starts at its
      // first place holds 1 here, and record 0 is read.
      const uint32_t n = file.directory[kMapListStartPlaceWord];
      uint8_t record[kMapListPlaceBytes];
      if (MapList_ReadRecords(&archive, file.places, kMapListPlaceBytes, n - 1, 1, record))
        name.assign(reinterpret_cast<const char*>(record), strnlen(reinterpret_cast<const char*>(record), 24));
    }
    // Belongs to the successful read, so it stands inside that branch and runs whether or not a
    // start place was found.
    MapList_FreeFile(&file);
  }
  kit::Pkg_Close(archive);
  return name;
}

TEST(PlaceList, TheDemoCitysPlacesListUnderItsCityInBothRegionMapsAndNameNoStartPlace) {
  mapmake::DemoCityOptions demo;
  mapmake::DemoCityReport report;
  const tools::MapPackage package = mapmake::DemoCityPackage(demo, &report);
  mapmake::PlaceListOptions options;
  options.countryName = tools::GbkOf(u"中国");
  options.areaName = tools::GbkOf(u"清河市");
  mapmake::PlaceListStats stats;
  // The extract path is empty, so the places can come only from the package's own layers. The
  // country and area names from the options serve as the two upper levels of the tree.
  const tools::MapListModel model = mapmake::PlaceList(
      package, "", options, [](const std::string& s) { return tools::GbkOf(tools::Utf16Of(s)); }, &stats);
  EXPECT_EQ(stats.level1, 1);
  EXPECT_EQ(stats.level2, 1);
  EXPECT_EQ(stats.level3, 2) << "the west and east maps; the overview map is no place of its own";
  EXPECT_GE(stats.places, 19);  // the city, six districts, twelve neighbourhoods
  // Known by their layers alone, its places name no start place: the
  // navigator shows the demo city's whole map first, as before.
  EXPECT_EQ(model.startPlace, -1);
  EXPECT_EQ(StartPlaceOf(tools::MapList_Build(model, {})), "");

  test::QueryFolder folder;
  folder.WriteMapList(tools::MapList_Build(model, {}));
  HeldCursor held;
  // The queries below rely on this mode, so the test stops here if the engine did not take up the
  // list.
  ASSERT_EQ(Query_Mode(held.cursor), 1);
  QueryKey key{};
  // Zeroing is not enough to begin with: index 0 is a value with a meaning of its own, as the
  // second query below uses it to ask for the first place.
  QueryKey_Reset(&key);
  Reported all;
  // Collect is called back for the places found and gathers their names in `all`, still in GBK.
  Query_Run(&key, held.cursor, "", Collect, &all);
  std::vector<std::string> names;
  for (const std::string& n : all.names) names.push_back(Utf8(n));
  EXPECT_NE(std::find(names.begin(), names.end(), "清河市"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "城东区"), names.end());
  // Every place carries the city as its area, whichever map holds it.
  key.index = 0;
  // The result list is only there because the callback needs one; what counts is the state that
  // the query leaves in the cursor.
  Reported first;
  Query_Run(&key, held.cursor, "", Collect, &first);
  // The field is 24 bytes wide and may be full without a terminator, so its length is bounded
  // before the string is made.
  EXPECT_EQ(Utf8(std::string(held.cursor->level2Name, strnlen(held.cursor->level2Name, 24))), "清河市");
  // An ASSERT, because the next line uses the map number as an index into the package.
  ASSERT_LT(held.cursor->key.mapId, package.maps.size());
  EXPECT_FALSE(package.maps[held.cursor->key.mapId].overview);
}

TEST(PlaceList, ARealExtractsAdministrativeAreasMakeTheTreeAndPlacesWithTheirCodes) {
  const std::string extract = std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf";
  // The extract is not part of every checkout, so its absence skips the test instead of failing
  // it.
  if (!std::filesystem::exists(extract)) GTEST_SKIP() << extract << " is absent";
  tools::MapPackage package;
  // The region map has a box but no layers, so the places in the list must come from the extract
  // itself.
  tools::RegionMap map("00000001");
  // West, south, east and north in degrees.
  map.boxDegrees = {1.40f, 42.42f, 1.79f, 42.66f};
  package.maps.push_back(map);
  mapmake::NameEncoder encoder(1252, false);
  mapmake::PlaceListOptions options;
  options.codePage = 1252;
  // The compare table comes from the same encoder that writes the names, so both follow code page
  // 1252.
  options.compare = mapmake::CompareTableOf(encoder.CodePageMember());
  mapmake::PlaceListStats stats;
  const tools::MapListModel model = mapmake::PlaceList(
      package, extract, options, [&](const std::string& s) { return encoder.Encode(s, tools::kMapListNameBytes); },
      &stats);
  EXPECT_GT(stats.areas, 5);
  // The tree's size is asserted before its first element is used, and the same is done for the
  // regions below.
  ASSERT_EQ(model.tree.size(), 1u);
  EXPECT_EQ(model.tree[0].name, "Andorra");
  ASSERT_EQ(model.tree[0].regions.size(), 1u);
  EXPECT_EQ(model.tree[0].regions[0].maps.size(), 1u);
  // Without this flag the test would pass when the loop never meets the capital, because the
  // position checks stand inside the condition.
  bool capital = false;
  for (const tools::MapListPlace& p : model.places)
    if (p.name == "Andorra la Vella") {
      capital = true;
      // 0.05 degrees is about 4 km east to west at this latitude and about 5.5 km north to south:
      // near enough to identify the town without fixing the exact node.
      EXPECT_NEAR(p.lon, 1.52, 0.05);
      EXPECT_NEAR(p.lat, 42.51, 0.05);
    }
  EXPECT_TRUE(capital);
}

// The texts are put into the XML as they are, so they must not contain quotes, ampersands or angle
// brackets.
struct PlaceNode {
  double lon, lat;
  const char* place;
  const char* name;
  const char* population;  // nullptr: untagged
};

// An extract of place nodes beside a short road and, when named, a district
// (boundary=administrative, admin_level 7) drawn round all of them.
std::string PlacesExtract(const std::vector<PlaceNode>& places, const char* district) {
  std::ostringstream x;
  x.precision(10);
  x << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n";
  // Leaves the element open, so that a place can add its tags before it is closed. Each caller has
  // to write the closing tag itself.
  auto node = [&](int id, double lon, double lat) {
    x << "<node id=\"" << id << "\" version=\"1\" lat=\"" << lat << "\" lon=\"" << lon << "\">";
  };
  // Places count up from 1, the corner nodes start at 1001, the ways at 2001 and the relation at
  // 3001. The node ranges stay apart as long as there are no more than 1000 places.
  int id = 1;
  for (const PlaceNode& p : places) {
    node(id++, p.lon, p.lat);
    x << "<tag k=\"place\" v=\"" << p.place << "\"/><tag k=\"name\" v=\"" << p.name << "\"/>";
    if (p.population) x << "<tag k=\"population\" v=\"" << p.population << "\"/>";
    x << "</node>\n";
  }
  // The first four points are the district's corners and the last two the ends of the road. The
  // centre of the rectangle is 1.505, 42.505, where several cases put the place that must not win.
  const double corners[][2] = {{1.48, 42.48}, {1.53, 42.48}, {1.53, 42.53}, {1.48, 42.53}, {1.50, 42.49}, {1.51, 42.49}};
  // All six nodes are written even without a district; the first four are then simply not referred
  // to by any way.
  for (int c = 0; c < 6; ++c) {
    node(1001 + c, corners[c][0], corners[c][1]);
    x << "</node>\n";
  }
  x << "<way id=\"2001\" version=\"1\"><nd ref=\"1005\"/><nd ref=\"1006\"/>"
       "<tag k=\"highway\" v=\"residential\"/><tag k=\"name\" v=\"Carrer\"/></way>\n";
  // The way repeats node 1001 at its end to close the ring, and the relation makes that ring its
  // outer boundary.
  if (district) {
    x << "<way id=\"2002\" version=\"1\"><nd ref=\"1001\"/><nd ref=\"1002\"/><nd ref=\"1003\"/>"
         "<nd ref=\"1004\"/><nd ref=\"1001\"/></way>\n"
         "<relation id=\"3001\" version=\"1\"><member type=\"way\" ref=\"2002\" role=\"outer\"/>"
         "<tag k=\"type\" v=\"boundary\"/><tag k=\"boundary\" v=\"administrative\"/>"
         "<tag k=\"admin_level\" v=\"7\"/><tag k=\"name\" v=\""
      << district << "\"/></relation>\n";
  }
  return x.str() + "</osm>\n";
}

struct CurrentPlace {
  std::string place;    // as the navigator locates the map's current place
  std::string caption;  // the name the map carries in its catalogue record
};

// Compiles an extract and its place list as roavel_mapc does and locates
// the current place of every region map in turn; `mapList` receives the
// place list's bytes.
std::vector<CurrentPlace> CurrentPlaces(const std::string& extract, double regionKm, int32_t codePage,
                                        std::string* mapList) {
  // Holds the package file that the compiler writes. The checks work on the copy in memory, which
  // is received through o.package.
  test::DeviceRoot root;
  mapmake::CompileOptions o;
  o.input = extract;
  o.output = root.Host("ROAVEL_MAP_A_2.PKG");
  o.regionKm = regionKm;
  o.codePage = codePage;
  o.pinyin = false;
  tools::MapPackage package;
  o.package = &package;
  std::vector<mapmake::NamingPlace> named;
  // Filled while the map is compiled, so CompileOsm has to run before the list is moved into the
  // ranking below.
  o.places = &named;
  mapmake::CompileOsm(o);
  mapmake::NameEncoder encoder(codePage, false);
  mapmake::PlaceListOptions options;
  options.codePage = codePage;
  options.compare = mapmake::CompareTableOf(encoder.CodePageMember());
  // Takes over the places, so `named` must not be used afterwards. The options keep only a pointer
  // to the ranking, which therefore has to live until PlaceList has returned.
  const mapmake::NamingPlaces ranking(std::move(named));
  options.ranking = &ranking;
  const tools::MapListModel model = mapmake::PlaceList(
      package, extract, options, [&](const std::string& s) { return encoder.Encode(s, tools::kMapListNameBytes); },
      nullptr);
  tools::MapListKeyRules rules;
  // The keys get the same code page and compare table as the names, so the finished list is built
  // under one set of rules.
  rules.codePage = codePage;
  rules.compare = options.compare;
  *mapList = tools::MapList_Build(model, rules);

  test::QueryFolder folder;
  folder.WriteMapList(*mapList);
  std::vector<CurrentPlace> found;
  // The index counts the overview map too, because it is the map's number in the package. Skipped
  // maps therefore still use up a number, and SetCurrentMap gets the right one.
  for (size_t m = 0; m < package.maps.size(); ++m) {
    if (package.maps[m].overview) continue;
    folder.SetCurrentMap(static_cast<int32_t>(m));
    // A fresh cursor for each map, so that a failed lookup yields an empty name and not the one
    // found for the map before.
    QueryCursor place{};
    Query_LocateCurrent(nullptr, &place);
    // The caption is the first text of this part and ends at its first zero byte.
    const std::string& texts = package.maps[m].shellPart;
    found.push_back({std::string(place.placeName, strnlen(place.placeName, sizeof place.placeName)),
                     texts.substr(0, texts.find('\0'))});
  }
  return found;
}

// The kind of place decides before the population does: a city of 2000 comes before a town of
// 14000, while between two towns 9000 beats 3000. Neither the order in the extract nor a position
// at the centre may change that.
TEST(PlaceList, TheCurrentPlaceOfACompiledMapIsItsMostImportantPlace) {
  const struct {
    const char* what;
    std::vector<PlaceNode> places;
    const char* district;
    const char* current;
  } cases[] = {
      {"a town before the villages listed ahead of it",
       {{1.500, 42.500, "village", "Fontaneda", nullptr},
        {1.501, 42.501, "village", "Juberri", nullptr},
        {1.520, 42.520, "town", "Vella", nullptr}},
       nullptr, "Vella"},
      {"the larger town, though the other lies at the centre",
       {{1.505, 42.505, "town", "Near", "3000"}, {1.500, 42.500, "town", "Far", "9000"},
        {1.510, 42.510, "village", "Edge", nullptr}},
       nullptr, "Far"},
      {"a city before a larger town",
       {{1.500, 42.500, "town", "Escaldes", "14000"}, {1.510, 42.510, "city", "Capital", "2000"}},
       nullptr, "Capital"},
      {"a town before the district drawn round it",
       {{1.500, 42.500, "village", "Aixovall", nullptr}, {1.510, 42.505, "town", "Vella", "22000"}},
       "Parish", "Vella"},
      {"a suburb before a hamlet at the centre",
       {{1.505, 42.495, "hamlet", "Middle", nullptr}, {1.500, 42.500, "suburb", "Outskirt", nullptr}},
       nullptr, "Outskirt"},
  };
  for (const auto& c : cases) {
    test::DeviceRoot root;
    const std::string extract = root.Host("places.osm");
    test::WriteHostFile(extract, PlacesExtract(c.places, c.district));
    std::string first, again;
    const std::vector<CurrentPlace> found = CurrentPlaces(extract, 0, 1252, &first);
    // A region size of 0 gives a single region map, and the checks below look only at that one.
    ASSERT_EQ(found.size(), 1u) << c.what;
    EXPECT_EQ(found[0].place, c.current) << c.what;
    EXPECT_EQ(found[0].caption, c.current) << c.what << ": the place the map is named after";
    // Compiles the same extract again in a new folder and compares the lists byte for byte, so
    // that any dependence on the run itself would show up.
    CurrentPlaces(extract, 0, 1252, &again);
    EXPECT_EQ(again, first) << c.what << ": the same extract gives the same place list";
  }
}

// Here the choice is made once for the whole list and not for each map, so the last case needs two
// towns in different region maps, the larger one in the later map.
TEST(PlaceList, ACompiledMapNamesItsMostImportantPlaceToStartAt) {
  const struct {
    const char* what;
    std::vector<PlaceNode> places;
    // With 2 km the rectangle of about 4 by 5.5 km is split into several region maps; 0 keeps it
    // in one.
    double regionKm;
    const char* start;
  } cases[] = {
      {"a town before the villages listed ahead of it",
       {{1.500, 42.500, "village", "Fontaneda", nullptr}, {1.520, 42.520, "town", "Vella", nullptr}}, 0, "Vella"},
      {"the larger town, though the other lies at the centre",
       {{1.505, 42.505, "town", "Near", "3000"}, {1.500, 42.500, "town", "Far", "9000"}}, 0, "Far"},
      {"a city before a larger town", {{1.500, 42.500, "town", "Escaldes", "14000"}, {1.510, 42.510, "city", "Capital", "2000"}},
       0, "Capital"},
      {"the larger town of two region maps, in the second",
       {{1.481, 42.481, "town", "Small", "3000"}, {1.529, 42.529, "town", "Large", "9000"}}, 2, "Large"},
  };
  for (const auto& c : cases) {
    test::DeviceRoot root;
    const std::string extract = root.Host("places.osm");
    test::WriteHostFile(extract, PlacesExtract(c.places, nullptr));
    std::string mapList;
    const std::vector<CurrentPlace> maps = CurrentPlaces(extract, c.regionKm, 1252, &mapList);
    if (c.regionKm > 0) {
      // Makes sure that the extract really was split; with a single map the case would show no
      // more than the ones before it.
      EXPECT_GT(maps.size(), 1u) << c.what;
    }
    EXPECT_EQ(StartPlaceOf(mapList), c.start) << c.what;
  }
}

TEST(PlaceList, AStartPlaceWordBeyondTheListOrOffTheGlobeNamesNone) {
  tools::MapListModel model;
  model.tree = {{"Land", {{"Area", {{"00000002", 0}}}}}};
  // Longitude 200 lies beyond the 180 degrees that exist, so the second place is in the list but
  // cannot be started at.
  model.places = {{"Vella", 1.52f, 42.5f, "", 0, 2, 0}, {"Nowhere", 200.0f, 42.5f, "", 0, 2, 1}};
  tools::MapListKeyRules rules;
  const struct {
    const char* what;
    int32_t start;
    const char* named;
  } cases[] = {{"the first place", 0, "Vella"},
               {"none", -1, ""},
               {"a place off the globe", 1, ""}};
  for (const auto& c : cases) {
    // In the model the start place is an index from 0, with -1 for none; in the file it becomes a
    // word counted from 1.
    model.startPlace = c.start;
    EXPECT_EQ(StartPlaceOf(tools::MapList_Build(model, rules)), c.named) << c.what;
  }
  // A word past the list's end, as a damaged file would hold it.
  model.startPlace = 0;
  std::string bytes = tools::MapList_Build(model, rules);
  // The list has two places, so 1 and 2 are the words that point into it and 3 is the first one
  // past its end.
  const uint32_t beyond = 3;
  // The directory begins at byte 32 and has words of four bytes; word 20 is therefore at byte 112.
  // Only this word is overwritten, so the rest of the file stays well formed.
  std::memcpy(&bytes[32 + 4 * tools::kMapListStartPlaceWord], &beyond, 4);
  EXPECT_EQ(StartPlaceOf(bytes), "") << "a word past the list";
}

TEST(PlaceList, AndorrasCurrentPlaceIsItsCapital) {
  const std::string extract = std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf";
  if (!std::filesystem::exists(extract)) GTEST_SKIP() << extract << " is absent";
  std::string mapList;
  // As roavel_mapc compiles it by default: one region map, code page 936.
  const std::vector<CurrentPlace> found = CurrentPlaces(extract, mapmake::CompileOptions{}.regionKm,
                                                        mapmake::CompileOptions{}.codePage, &mapList);
  // Asserted, because the checks below read the first element.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].place, "Andorra la Vella");
  EXPECT_EQ(found[0].caption, "Andorra la Vella");
  EXPECT_EQ(StartPlaceOf(mapList), "Andorra la Vella") << "where the navigator starts";
}

}  // namespace
