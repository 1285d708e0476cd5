// The keyword search through the name index gives what the walk over every
// feature gives: for a table of keys on every layer of the demo city's maps
// and of the Andorra extract compiled at code page 1252 (../shared/data;
// skipped when absent), the same features with the same names, places and
// attribute bytes in the same order, while it reads far fewer features.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/search/keyword_search.h"
#include "core/search/name_grams.h"
#include "core/search/search_run.h"
#include "kit/code_page.h"
#include "tests/support/test_support.h"
#include "tests/tools/osm_reference.h"
#include "tools/lib/map_package_writer.h"
#include "tools/lib/text_codes.h"
#include "tools/mapmake/demo_city.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/render/map_session.h"

namespace {

struct Hit {
  kit::ObjId id;
  std::string name;
  float x, y;
  const uint8_t* attributes;
  bool operator==(const Hit&) const = default;
};

int32_t Collect(void* user, const uint8_t* attributes, const kit::ObjId* id, const char* name, float x, float y) {
  static_cast<std::vector<Hit>*>(user)->push_back({*id, name, x, y, attributes});
  return 1;
}

// The walk of one layer with the text keyed and split as the search does.
std::vector<Hit> Walked(MapContext* map, const std::string& text, int32_t layer) {
  char key[kit::kCodePageKey];
  NameKey_Of(map, text.c_str(), kKeywordTextMax, key);
  std::vector<const char*> parts;
  for (char* p = key; parts.size() < kKeywordPartsMax;) {
    parts.push_back(p);
    char* separator = std::strchr(p, '%');
    if (!separator) break;
    *separator = '\0';
    p = separator + 1;
  }
  std::vector<Hit> hits;
  const int32_t n = static_cast<int32_t>(parts.size());
  if (layer >= 300)
    Search_KeywordInPoints(map, n, parts.data(), layer, nullptr, Collect, &hits, nullptr);
  else
    Search_KeywordInLayers(map, n, parts.data(), layer, nullptr, Collect, &hits, nullptr);
  return hits;
}

// Every layer of every region map of the session's package: the indexed
// search against the walk; the hits over all keys are counted in *total.
void CompareEveryLayer(render::MapSession& session, const std::vector<std::string>& keys, size_t* total) {
  for (const render::RegionInfo& region : session.Regions()) {
    if (region.overview) continue;
    SCOPED_TRACE(region.name);
    MapHandle handle = session.OpenMap(region.name);
    MapEngine_ActivateMap(session.Engine(), handle);
    MapContext* map = *handle;
    Search_SetRun(1);
    for (const std::string& text : keys) {
      SCOPED_TRACE(text);
      for (int32_t hundreds = 100; hundreds <= 300; hundreds += 100)
        for (int32_t layer = hundreds; layer < hundreds + kLayersPerKind; ++layer) {
          std::vector<Hit> indexed;
          Search_Keyword(map, nullptr, Collect, &indexed, text.c_str(), layer);
          const std::vector<Hit> walked = Walked(map, text, layer);
          ASSERT_EQ(indexed, walked) << "layer " << layer;
          *total += indexed.size();
        }
    }
    const auto* grams = static_cast<const NameGrams*>(map->searchIndex);
    EXPECT_GT(NameGrams_Count(grams, kLayerPoint) + NameGrams_Count(grams, kLayerRoad), 0u);
  }
}

TEST(KeywordIndex, TheDemoCityGivesTheWalksFeaturesInTheWalksOrderForEveryKey) {
  test::DeviceRoot root;
  mapmake::DemoCityOptions options;
  options.size = 3;  // a few businesses a block besides the streets
  mapmake::DemoCityReport report;
  tools::SaveMapPackage(mapmake::DemoCityPackage(options, &report), root.Host(tools::kMapPackageFile));
  render::SessionOptions o;
  o.dataFolder = root.dir();
  o.fonts = false;
  render::MapSession session(o);
  std::vector<std::string> keys;
  for (const char* utf8 : {"人", "中山", "中山北", "路", "北%路", "大道", "公园", "店%1", "1", "12", "A", "b%c",
                           "街%", "%", "", "山%山", "中山北路人民大道商店"})
    keys.push_back(tools::Recode(utf8, "UTF-8", "GBK"));
  size_t hits = 0;
  CompareEveryLayer(session, keys, &hits);
  EXPECT_GT(hits, 100u);
}

TEST(KeywordIndex, CompiledAndorraGivesTheWalksFeaturesInTheWalksOrderForEveryKey) {
  if (!std::filesystem::exists(osmref::kExtract)) GTEST_SKIP() << osmref::kExtract << " is missing";
  test::DeviceRoot root;
  mapmake::CompileOptions c;
  c.input = osmref::kExtract;
  c.output = root.Host(tools::kMapPackageFile);
  c.codePage = 1252;
  c.pinyin = false;
  mapmake::CompileOsm(c);
  render::SessionOptions o;
  o.dataFolder = root.dir();
  o.codePage = 1252;
  o.fonts = false;
  render::MapSession session(o);
  std::vector<std::string> keys;
  for (const char* utf8 : {"Avinguda", "meritxell", "Carrer%de", "de la", "bp", "Esso", "é", "Préc", "Sant%Julià",
                           "ca", "a", "%", "xx", "Ctra%Gral"})
    keys.push_back(tools::Recode(utf8, "UTF-8", "CP1252"));
  size_t hits = 0;
  CompareEveryLayer(session, keys, &hits);
  EXPECT_GT(hits, 100u);
}

}  // namespace
