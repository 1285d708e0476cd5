// Searching a package cut into region maps lists a street once, as the
// map whole does: the rural grid's farm roads, its divided road and its
// motorway run through every map, cut at each border into a piece in each.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/rural_grid.h"
#include "tools/search/place_search.h"

namespace {

using Rows = std::map<std::pair<std::string, std::string>, int>;  // (name, category) -> rows

enum class Kind { kName, kInitials, kKeywords };

// Opens the folder afresh for each call, runs the one search that `kind` picks with a default
// Query, and counts the matches by name and category. Two streets that share a name but not a
// category stay apart.
Rows Search(const std::string& folder, Kind kind, const char* text) {
  placesearch::PlaceSearch search(folder);
  placesearch::Query q;
  std::vector<placesearch::Match> found;
  switch (kind) {
    case Kind::kName: found = search.ByName(text, q); break;
    case Kind::kInitials: found = search.ByInitials(text, q); break;
    case Kind::kKeywords: found = search.ByKeywords(text, q); break;
  }
  Rows rows;
  // A new key starts at zero, so a street found once ends at 1, and one listed for each of its
  // pieces in two maps ends at 2.
  for (const placesearch::Match& m : found) ++rows[{m.name, m.category}];
  return rows;
}

TEST(RegionSearch, AStreetCutByRegionBordersIsOneRowAsInOneMap) {
  test::DeviceRoot root;
  // The first entry is the reference: the loop below searches it by its folder name and compares
  // cuts[1] and cuts[2] with it, so the order matters.
  const struct Cut {
    const char* folder;
    double cell;
  } cuts[] = {{"whole", 0}, {"cells-2x2", 10100}, {"cells-3x3", 7000}};
  for (const Cut& c : cuts) {
    mapmake::RuralGridOptions o;
    o.regionSize = c.cell;
    std::filesystem::create_directories(root.Host(c.folder));
    tools::SaveMapPackage(mapmake::MakeRuralGrid(o).package, root.Host(std::string(c.folder) + "/ROAVEL_MAP_A_2.PKG"));
  }
  const struct Query {
    const char* what;
    Kind kind;
    const char* text;
  } queries[] = {{"farm roads by name", Kind::kName, "Farm Road"},
                 {"the divided road by name", Kind::kName, "Valley"},
                 {"the motorway by name", Kind::kName, "A1"},
                 {"names by their first letters", Kind::kInitials, "f"},
                 {"the motorway by keyword", Kind::kKeywords, "A1"}};
  for (const Query& q : queries) {
    SCOPED_TRACE(q.what);
    const Rows whole = Search(root.Host("whole"), q.kind, q.text);
    // Without this, a search that finds nothing anywhere would pass every comparison below.
    ASSERT_FALSE(whole.empty());
    for (const auto& [street, n] : whole) EXPECT_EQ(n, 1) << street.first << " in the map whole";
    for (const Cut& c : {cuts[1], cuts[2]}) {
      SCOPED_TRACE(c.folder);
      const Rows cut = Search(root.Host(c.folder), q.kind, q.text);
      for (const auto& [street, n] : cut) EXPECT_EQ(n, 1) << street.first << " listed " << n << " times";
      // Equal sizes, together with each street of the whole map being present in the cut one, make
      // the two sets of keys the same: nothing is lost and nothing is added.
      EXPECT_EQ(cut.size(), whole.size());
      for (const auto& [street, n] : whole) EXPECT_TRUE(cut.count(street)) << street.first << " missing";
    }
  }
}

}  // namespace
