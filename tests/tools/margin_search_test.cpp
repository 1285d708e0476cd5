// Searching a package whose region maps also draw their neighbours'
// features near their borders (a margin): the rural grid cut into 2 x 2
// region maps, with and without a margin of 1.5 km. Each search lists a
// feature once, and lists what it lists without the margin.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/rural_grid.h"
#include "tools/search/place_search.h"

namespace {

using Listing = std::vector<std::tuple<std::string, std::string, long, long>>;

// Each kind selects one PlaceSearch method in Search(). The switch there has no default, so a kind
// without a case would leave the list empty, which the test's ASSERT_FALSE rejects.
enum class Kind { kName, kInitials, kKeywords, kCrossroads };

// The name becomes the end of a generated test name, so it must be unique and made of letters,
// digits and underscores, as googletest demands.
struct SearchCase {
  const char* name;
  Kind kind;
  const char* text;
};

// googletest finds this by argument lookup and prints a failing case by its name instead of its
// raw bytes.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

Listing Search(const std::string& folder, const SearchCase& c) {
  placesearch::PlaceSearch search(folder);
  std::vector<placesearch::Match> found;
  placesearch::Query q;
  switch (c.kind) {
    case Kind::kName: found = search.ByName(c.text, q); break;
    case Kind::kInitials: found = search.ByInitials(c.text, q); break;
    case Kind::kKeywords: found = search.ByKeywords(c.text, q); break;
    case Kind::kCrossroads: found = search.Crossroads(c.text, q); break;
  }
  Listing out;
  // Positions become whole steps of 0.00001 degree, about a metre: longitude 1.502004 is kept as
  // 150200. Integers let listings from two packages be compared exactly and put in a set.
  for (const auto& m : found) out.push_back({m.name, m.category, std::lround(m.lon * 1e5), std::lround(m.lat * 1e5)});
  return out;
}

class MarginSearch : public ::testing::TestWithParam<SearchCase> {
 protected:
  // Runs once before the cases, since both packages serve every search. Only the border margin
  // differs between them, so a difference in the listings comes from the margin.
  static void SetUpTestSuite() {
    root_ = new test::DeviceRoot;
    for (double margin : {0.0, 1500.0}) {
      mapmake::RuralGridOptions o;
      o.regionSize = 10100;
      o.borderMargin = margin;
      const std::string folder = root_->Host(margin > 0 ? "margin" : "plain");
      std::filesystem::create_directories(folder);
      tools::SaveMapPackage(mapmake::MakeRuralGrid(o).package, folder + "/ROAVEL_MAP_A_2.PKG");
    }
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  static inline test::DeviceRoot* root_ = nullptr;
};

TEST_P(MarginSearch, AFeatureIsListedOnceAsWithoutTheMargin) {
  const Listing plain = Search(root_->Host("plain"), GetParam());
  const Listing margin = Search(root_->Host("margin"), GetParam());
  // Two empty listings would be equal and prove nothing, so the plain package has to find
  // something first.
  ASSERT_FALSE(plain.empty());
  // The set drops repeats: five entries with one feature twice give a set of four, and the size
  // check fails. Comparing sets also leaves the order of the listing out of the test.
  const std::set<Listing::value_type> once(margin.begin(), margin.end());
  EXPECT_EQ(once.size(), margin.size()) << "a feature listed more than once";
  EXPECT_EQ(once, std::set<Listing::value_type>(plain.begin(), plain.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Searches, MarginSearch,
    ::testing::Values(SearchCase{"NamesBeginningWithVillage", Kind::kName, "Village"},
                      SearchCase{"NamesBeginningWithFarmRoadN", Kind::kName, "Farm Road N"},
                      SearchCase{"VillagesByTheirFirstLetters", Kind::kInitials, "v"},
                      SearchCase{"TheLongWoodByKeyword", Kind::kKeywords, "Long Wood"},
                      SearchCase{"TheRoadsCrossingFarmRoadE5", Kind::kCrossroads, "Farm Road E5"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
