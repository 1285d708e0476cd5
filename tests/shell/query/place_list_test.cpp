// "MapList.Dat" as the map compiler and the demo city write it, read back
// through the place query engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/query/query_engine.h"
#include "tests/shell/query/query_fixture.h"
#include "tools/lib/text_codes.h"
#include "tools/mapmake/demo_city.h"
#include "tools/mapmake/map_names.h"
#include "tools/mapmake/place_list.h"

namespace {

using test::Collect;
using test::HeldCursor;
using test::Reported;

std::string Utf8(const std::string& gbk) { return tools::Utf8OfGbk(gbk); }

TEST(PlaceList, TheDemoCitysPlacesListUnderItsCityInBothRegionMaps) {
  mapmake::DemoCityOptions demo;
  mapmake::DemoCityReport report;
  const tools::MapPackage package = mapmake::DemoCityPackage(demo, &report);
  mapmake::PlaceListOptions options;
  options.countryName = tools::GbkOf(u"中国");
  options.areaName = tools::GbkOf(u"清河市");
  mapmake::PlaceListStats stats;
  const tools::MapListModel model = mapmake::PlaceList(
      package, "", options, [](const std::string& s) { return tools::GbkOf(tools::Utf16Of(s)); }, &stats);
  EXPECT_EQ(stats.level1, 1);
  EXPECT_EQ(stats.level2, 1);
  EXPECT_EQ(stats.level3, 2) << "the west and east maps; the overview map is no place of its own";
  EXPECT_GE(stats.places, 19);  // the city, six districts, twelve neighbourhoods

  test::QueryFolder folder;
  folder.WriteMapList(tools::MapList_Build(model, {}));
  HeldCursor held;
  ASSERT_EQ(Query_Mode(held.cursor), 1);
  QueryKey key{};
  QueryKey_Reset(&key);
  Reported all;
  Query_Run(&key, held.cursor, "", Collect, &all);
  std::vector<std::string> names;
  for (const std::string& n : all.names) names.push_back(Utf8(n));
  EXPECT_NE(std::find(names.begin(), names.end(), "清河市"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "城东区"), names.end());
  // Every place carries the city as its area, whichever map holds it.
  key.index = 0;
  Reported first;
  Query_Run(&key, held.cursor, "", Collect, &first);
  EXPECT_EQ(Utf8(std::string(held.cursor->level2Name, strnlen(held.cursor->level2Name, 24))), "清河市");
  ASSERT_LT(held.cursor->key.mapId, package.maps.size());
  EXPECT_FALSE(package.maps[held.cursor->key.mapId].overview);
}

TEST(PlaceList, ARealExtractsAdministrativeAreasMakeTheTreeAndPlacesWithTheirCodes) {
  const std::string extract = std::string(ROAVEL_SHARED_DATA) + "/osm/andorra.osm.pbf";
  if (!std::filesystem::exists(extract)) GTEST_SKIP() << extract << " is absent";
  tools::MapPackage package;
  tools::RegionMap map("00000001");
  map.boxDegrees = {1.40f, 42.42f, 1.79f, 42.66f};
  package.maps.push_back(map);
  mapmake::NameEncoder encoder(1252, false);
  mapmake::PlaceListOptions options;
  options.codePage = 1252;
  options.compare = mapmake::CompareTableOf(encoder.CodePageMember());
  mapmake::PlaceListStats stats;
  const tools::MapListModel model = mapmake::PlaceList(
      package, extract, options, [&](const std::string& s) { return encoder.Encode(s, tools::kMapListNameBytes); },
      &stats);
  EXPECT_GT(stats.areas, 5);
  ASSERT_EQ(model.tree.size(), 1u);
  EXPECT_EQ(model.tree[0].name, "Andorra");
  ASSERT_EQ(model.tree[0].regions.size(), 1u);
  EXPECT_EQ(model.tree[0].regions[0].maps.size(), 1u);
  bool capital = false;
  for (const tools::MapListPlace& p : model.places)
    if (p.name == "Andorra la Vella") {
      capital = true;
      EXPECT_NEAR(p.lon, 1.52, 0.05);
      EXPECT_NEAR(p.lat, 42.51, 0.05);
    }
  EXPECT_TRUE(capital);
}

}  // namespace
