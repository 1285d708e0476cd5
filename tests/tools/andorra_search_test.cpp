// The searches on a real extract (Andorra, ../shared/data), checked against
// the extract itself as osmium-tool lists it: every named road the compiler
// kept is found by its full name and by a prefix, and the crossroads of 50
// named streets are the pairs of named road ways that share a node, at the
// node's place. Skipped when the extract or osmium is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/map_walk.h"
#include "tests/tools/osm_reference.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/text_codes.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/search/place_search.h"

namespace {

using osmref::kExtract;
constexpr size_t kNameLimit = 30;
constexpr double kNearMetres = 2.0;  // whole map units of 1 m, the projection's own rounding

std::string Utf8Of1252(const std::string& text) { return tools::Recode(text, "CP1252", "UTF-8"); }

struct NamedRoad {
  std::string name;  // UTF-8
  std::string category;
};

class AndorraSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(kExtract) || std::system("command -v osmium > /dev/null") != 0)
      return;
    root_ = new test::DeviceRoot;
    mapmake::CompileOptions o;
    o.input = kExtract;
    o.output = root_->Host("ROAVEL_MAP_A_2.PKG");
    o.codePage = 1252;
    o.regionKm = 0;  // one region map: every junction lies within it
    o.pinyin = false;
    report_ = new mapmake::CompileReport(mapmake::CompileOsm(o));
    roads_ = new std::vector<NamedRoad>;
    std::set<std::pair<std::string, int>> seen;
    const mapwalk::WalkedPackage walked = mapwalk::WalkPackage(o.output);
    for (const auto& m : walked.maps) {
      if (m.overview) continue;
      for (const auto& f : m.features) {
        const tools::LayerClass* c = tools::FindLayerClass(f.layerCode);
        if (f.layerCode / 100 == 2 && !f.name.empty() && c && seen.insert({f.name, f.layerCode}).second)
          roads_->push_back({Utf8Of1252(f.name), c->key});
      }
    }
    search_ = new placesearch::PlaceSearch(root_->dir());
  }
  static void TearDownTestSuite() {
    delete search_;
    delete roads_;
    delete report_;
    delete root_;
    search_ = nullptr;
  }
  void SetUp() override {
    if (!search_) GTEST_SKIP() << kExtract << " or osmium-tool is missing";
  }

  static inline test::DeviceRoot* root_ = nullptr;
  static inline mapmake::CompileReport* report_ = nullptr;
  static inline std::vector<NamedRoad>* roads_ = nullptr;
  static inline placesearch::PlaceSearch* search_ = nullptr;
};

bool Holds(const std::vector<placesearch::Match>& matches, const NamedRoad& road) {
  return std::any_of(matches.begin(), matches.end(), [&](const placesearch::Match& m) {
    return m.name == road.name && m.category == road.category;
  });
}

// The first half of a name (whole characters).
std::string Prefix(const std::string& utf8) {
  size_t n = std::max<size_t>(1, utf8.size() / 2);
  while (n < utf8.size() && (static_cast<uint8_t>(utf8[n]) & 0xC0) == 0x80) ++n;
  return utf8.substr(0, n);
}

TEST_F(AndorraSearch, EveryNamedRoadIsFoundByItsFullNameAndByAPrefix) {
  ASSERT_GT(roads_->size(), 150u);
  placesearch::Query all;
  size_t byName = 0, byPrefix = 0, byIndex = 0;
  for (const NamedRoad& road : *roads_) {
    const bool whole = Holds(search_->ByName(road.name, all), road);
    const bool prefix = Holds(search_->ByName(Prefix(road.name), all), road);
    EXPECT_TRUE(whole) << road.name;
    EXPECT_TRUE(prefix) << road.name << " by " << Prefix(road.name);
    byName += whole;
    byPrefix += prefix;
    byIndex += Holds(search_->ByInitials(road.name, all), road);
  }
  std::printf("Andorra: %zu named roads (name and class), found by full name %zu, by a prefix %zu, "
              "through the name index by their letters %zu\n",
              roads_->size(), byName, byPrefix, byIndex);
}

// A crossing as osmium shows it: the other road's name and the shared node.
struct Crossing {
  std::string name;  // code page 1252 as written, or whole when longer than the limit
  mapmake::GeoPoint at;
};

// The named road ways of the compiler's classes with their nodes, and the
// crossings of each street name: pairs of ways of different names that
// share a node.
std::map<std::string, std::vector<Crossing>> CrossingsOsmiumShows() {
  std::set<int64_t> roadWays;
  for (const osmref::OsmiumClass& c : osmref::kRoads)
    for (const osmref::OplObject& o : osmref::ParseOpl(osmref::Osmium(
             "tags-filter -R -f opl,add_metadata=false -o - " + kExtract + " " + c.expressions)))
      if (o.type == 'w') roadWays.insert(o.id);
  struct Use {
    std::string name;
    mapmake::GeoPoint at;
  };
  std::map<int64_t, std::vector<Use>> nodes;
  for (const osmref::OplObject& o : osmref::ParseOpl(osmref::Osmium(
           "add-locations-to-ways -f opl,add_metadata=false -o - " + kExtract))) {
    if (o.type != 'w' || !roadWays.count(o.id) || osmref::RoadName(o.tags).empty()) continue;
    bool ok = false;
    const std::string name = osmref::Cp1252(osmref::RoadName(o.tags), &ok);
    if (!ok || name.empty()) continue;
    for (size_t i = 0; i < o.nodeIds.size(); ++i) nodes[o.nodeIds[i]].push_back({name, o.nodes[i]});
  }
  std::map<std::string, std::vector<Crossing>> crossings;
  std::set<std::tuple<std::string, std::string, int64_t>> seen;
  for (const auto& [node, uses] : nodes)
    for (const Use& a : uses)
      for (const Use& b : uses)
        if (a.name != b.name && seen.insert({a.name, b.name, node}).second)
          crossings[a.name].push_back({b.name, b.at});
  return crossings;
}

bool SameName(const std::string& written, const std::string& whole) {
  return osmref::WrittenAs(written, whole, kNameLimit);
}

TEST_F(AndorraSearch, CrossroadsOfFiftyStreetsAreTheNamedWaysSharingANode) {
  const std::map<std::string, std::vector<Crossing>> osmium = CrossingsOsmiumShows();
  std::vector<std::string> streets;
  for (const auto& [name, list] : osmium)
    if (name.size() <= kNameLimit) streets.push_back(name);
  ASSERT_GE(streets.size(), 50u);
  const size_t step = streets.size() / 50;
  // Distances in the map's plane: the node projected as the compiler does,
  // the crossing in map units as the search reports it.
  const mapmake::MapProjection plane(report_->projection);
  auto metres = [&](const placesearch::Match& g, const Crossing& w) {
    const mapmake::PlanePoint p = plane.Forward(w.at);
    return std::hypot(p.x - g.x, p.y - g.y) * report_->projection.metresPerUnit;
  };
  placesearch::Query all;
  int agreeing = 0, pairs = 0;
  double farthest = 0;
  for (size_t k = 0; k < 50; ++k) {
    const std::string& street = streets[k * step];
    SCOPED_TRACE(Utf8Of1252(street));
    const std::vector<placesearch::Match> got = search_->Crossroads(Utf8Of1252(street), all);
    const std::vector<Crossing>& want = osmium.at(street);
    bool same = !got.empty();
    // Every crossing reported is a node osmium shows, and every node osmium
    // shows is reported, with the same road's name, within a few metres.
    auto near = [&](const placesearch::Match& g, const Crossing& w) {
      return SameName(osmref::Cp1252(g.name, &same), w.name) && metres(g, w) <= kNearMetres;
    };
    for (const placesearch::Match& g : got) {
      const bool found = std::any_of(want.begin(), want.end(), [&](const Crossing& w) { return near(g, w); });
      EXPECT_TRUE(found) << g.name << " at " << g.lon << "," << g.lat;
      same = same && found;
    }
    for (const Crossing& w : want) {
      double best = 1e9;
      for (const placesearch::Match& g : got)
        if (bool ok = false; SameName(osmref::Cp1252(g.name, &ok), w.name))
          best = std::min(best, metres(g, w));
      EXPECT_LE(best, kNearMetres) << Utf8Of1252(w.name);
      same = same && best <= kNearMetres;
      if (best <= kNearMetres) farthest = std::max(farthest, best);
    }
    agreeing += same;
    pairs += static_cast<int>(want.size());
  }
  EXPECT_EQ(agreeing, 50);
  std::printf("Andorra: crossroads of 50 streets (%d crossings osmium shows): %d agree, "
              "positions within %.2f m\n", pairs, agreeing, farthest);
}

}  // namespace
