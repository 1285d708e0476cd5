// The region maps' texts: the place that names a map (by rank, population,
// nearness to the centre), its name cut to 20 bytes in GBK and code page
// 1252, and a compiled extract's catalogue records read back by the engine.
#include "tools/mapmake/region_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tests/tools/map_walk.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/osm_compiler.h"
#include "tools/mapmake/osm_rules.h"

namespace {

using mapmake::NamingPlace;
using mapmake::NamingPlaces;

// Ranks as PlaceRank gives them: the smaller number is the more important place, and -1 stands for
// a value that is no place at all.
constexpr int kCity = 0, kTown = 1, kVillage = 2, kSuburb = 3, kHamlet = 4;

// The length -1 makes the conversion run through the terminating zero and count it, so n - 1 drops
// it again. A failed conversion returns 0 and gives an empty string.
std::string Gbk(const char16_t* text) {
  char out[256] = {};
  const int n = WideCharToMultiByte(936, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return n > 0 ? std::string(out, n - 1) : std::string();
}

// Reads one text of 21 bytes, at most 20 of them characters, starting at byte `at`, and cuts it at
// its first zero. Without a zero, find returns npos and the whole field is kept. It serves the
// bare texts and the catalogue record alike, as both begin with the same layout.
std::string Field(const std::string& shellPart, size_t at) {
  const std::string field = shellPart.substr(at, 21);
  return field.substr(0, field.find('\0'));
}

// The match is exact and minds the case: "City" is as unknown as "farm" or an empty value, and all
// three give -1.
TEST(PlaceRank, CitiesComeBeforeTownsVillagesAndTheSmallerPlaces) {
  const struct {
    const char* value;
    int rank;
  } cases[] = {{"city", kCity},      {"town", kTown},     {"village", kVillage},
               {"suburb", kSuburb},  {"hamlet", kHamlet}, {"quarter", 5},
               {"neighbourhood", 6}, {"isolated_dwelling", 7}, {"locality", 8},
               {"farm", -1},         {"", -1},            {"City", -1}};
  for (const auto& c : cases) EXPECT_EQ(mapmake::PlaceRank(c.value), c.rank) << c.value;
}

// A space, comma or point counts as a separator only before a group of three digits: "1.234.567"
// is 1234567, but "12.5" stops at 12 and "1,23" at 1. Reading ends at the first other character,
// so "9000;8500" gives 9000. Text that starts with no number, and null, give 0; a number too large
// is held at 2^40.
TEST(ParsePopulation, ReadsTheNumberWithItsThousandsSeparators) {
  const struct {
    const char* value;
    int64_t people;
  } cases[] = {{"22151", 22151},      {"22 151", 22151},     {"22,151", 22151},
               {"1.234.567", 1234567}, {"9000;8500", 9000},   {" 350 ", 350},
               {"12.5", 12},           {"1,23", 1},           {"about 300", 0},
               {"", 0},                {nullptr, 0},          {"99999999999999999999", int64_t{1} << 40}};
  for (const auto& c : cases)
    EXPECT_EQ(mapmake::ParsePopulation(c.value), c.people) << (c.value ? c.value : "(none)");
}

// The box 0..1000 on both axes, its centre at (500, 500).
constexpr tools::MapBox kBox{0, 0, 1000, 1000};

// The order of the criteria is kind, population, distance to the centre, then name; a later one
// counts only when all before it tie. Middle at (450, 520) is 50 and 20 units off the centre and
// beats Corner, 400 off on both axes. Beta and Alpha are both 100 units away with 10 people each,
// so the name decides. The point (1000.4, -0.5) counts as (1000, 0), which is on the edge and so
// inside.
TEST(NamingPlaces, TheMostImportantPlaceInsideTheBoxNamesTheMap) {
  const struct {
    const char* what;
    std::vector<NamingPlace> places;
    const char* name;  // nullptr: none
  } cases[] = {
      {"a city beats a bigger town",
       {{kTown, 50000, {500, 500}, "Big Town"}, {kCity, 1000, {900, 900}, "Small City"}},
       "Small City"},
      {"a town beats a village nearer the centre",
       {{kVillage, 0, {500, 500}, "Village"}, {kTown, 0, {10, 10}, "Town"}},
       "Town"},
      {"a hamlet comes after a suburb",
       {{kHamlet, 900, {500, 500}, "Hamlet"}, {kSuburb, 0, {100, 100}, "Suburb"}},
       "Suburb"},
      {"the larger population breaks a tie of kinds",
       {{kTown, 3000, {500, 500}, "Near"}, {kTown, 7000, {950, 950}, "Far"}},
       "Far"},
      {"without a population the nearest to the centre",
       {{kTown, 0, {100, 100}, "Corner"}, {kTown, 0, {450, 520}, "Middle"}},
       "Middle"},
      {"all else equal, the smaller name",
       {{kVillage, 10, {400, 500}, "Beta"}, {kVillage, 10, {600, 500}, "Alpha"}},
       "Alpha"},
      {"a city outside the box names nothing",
       {{kCity, 900000, {1500, 500}, "Outside"}, {kHamlet, 0, {500, -1}, "Below"}},
       nullptr},
      {"a place on the box's edge is inside", {{kHamlet, 0, {1000, 0}, "Edge"}}, "Edge"},
      {"a place whose rounded point is on the edge is inside",
       {{kHamlet, 0, {1000.4, -0.5}, "Rounded"}},
       "Rounded"},
      {"no place names nothing", {}, nullptr},
  };
  for (const auto& c : cases) {
    // Each case runs with its places in both orders, so a result that merely came from the first
    // or last place listed fails one of the two.
    for (bool reversed : {false, true}) {
      std::vector<NamingPlace> places = c.places;
      if (reversed) std::reverse(places.begin(), places.end());
      const NamingPlaces index(places);
      const NamingPlace* found = index.PlaceIn(kBox);
      if (!c.name) {
        EXPECT_EQ(found, nullptr) << c.what;
      } else {
        // An ASSERT rather than an EXPECT, since the next line dereferences the pointer.
        ASSERT_NE(found, nullptr) << c.what;
        EXPECT_EQ(found->name, c.name) << c.what << (reversed ? " (listed the other way)" : "");
      }
    }
  }
}

// A package holds whole units while the nodes keep fractions, so the lookup allows half a unit on
// each axis. Vila (100.2, 200.7) and Encamp (100.4, 200.6) both round to (100, 201), where the
// town wins over the hamlet. Canillo's 300.5 is exactly half a unit from 300 and still matches;
// from 301 its 299.6 is 1.4 away and does not.
TEST(NamingPlaces, APackagesRoundedPointFindsItsPlaceNode) {
  const NamingPlaces index({{kHamlet, 0, {100.2, 200.7}, "Vila"},
                            {kTown, 7000, {100.4, 200.6}, "Encamp"},
                            {kVillage, 0, {299.6, 300.5}, "Canillo"}});
  const struct {
    const char* what;
    mapmake::PlanePoint at;
    const char* name;  // nullptr: none
  } cases[] = {
      {"of two nodes rounded to the point, the more important", {100, 201}, "Encamp"},
      {"a node half a unit off on one axis", {300, 300}, "Canillo"},
      {"nothing more than half a unit away", {301, 300}, nullptr},
      {"nothing where no place is", {500, 500}, nullptr},
  };
  for (const auto& c : cases) {
    const NamingPlace* found = index.PlaceAt(c.at);
    if (!c.name) {
      EXPECT_EQ(found, nullptr) << c.what;
    } else {
      ASSERT_NE(found, nullptr) << c.what;
      EXPECT_EQ(found->name, c.name) << c.what;
    }
  }
}

// Four fields of 21 bytes make the 84: caption at 0, province at 21, spoken name at 42 and region
// name at 63. A name of 20 bytes still leaves its closing zero; one of 21 is refused with an
// exception rather than cut, so callers must shorten it first.
TEST(ShellTexts, TheNameIsTheCaptionTheSpokenNameAndTheRegionName) {
  const std::string texts = mapmake::ShellTexts("Ordino");
  ASSERT_EQ(texts.size(), 84u);
  EXPECT_EQ(Field(texts, 0), "Ordino");
  EXPECT_EQ(texts.substr(21, 21), std::string(21, '\0')) << "the province is the cross-map data's";
  EXPECT_EQ(Field(texts, 42), "Ordino");
  EXPECT_EQ(Field(texts, 63), "Ordino");
  EXPECT_EQ(mapmake::ShellTexts(std::string(20, 'x')).substr(63), std::string(20, 'x') + '\0');
  EXPECT_THROW(mapmake::ShellTexts(std::string(21, 'x')), std::invalid_argument);
}

// One region map with the place, one without, and the overview map.
tools::MapPackage ThreeMaps() {
  // The tests rely on this order: index 0 holds the place at (500, 500), index 1 lies beside it,
  // and index 2 is the overview. The overview's box holds the place too, so its texts stay empty
  // because of its flag and not for want of a place.
  tools::MapPackage package;
  package.maps.emplace_back("00000002");
  package.maps.back().box = kBox;
  package.maps.emplace_back("00000003");
  package.maps.back().box = {1000, 0, 2000, 1000};
  package.maps.emplace_back("00000001");
  package.maps.back().box = {0, 0, 2000, 1000};
  package.maps.back().overview = true;
  return package;
}

// A name over 20 bytes is cut back to a word end if that keeps enough of it, otherwise to the last
// whole character that fits. In GBK "Sant Julià de Lòria" takes 21 bytes, one too many, and falls
// back to "Sant Julià de" with 14. "Les Escaldes-Engordany" has 22, but its word end after 3 bytes
// would leave too little, so it is cut at 20.
TEST(NameRegionMaps, ANameIsCutWithinTwentyBytesNeverInsideACharacter) {
  const struct {
    int32_t codePage;
    const char* utf8;
    std::string written;
  } cases[] = {
      {936, "Ordino", "Ordino"},
      {936, "北京市朝阳区望京街道办事处", Gbk(u"北京市朝阳区望京街道")},  // ten of thirteen
      {936, "A北京市朝阳区望京街道办", Gbk(u"A北京市朝阳区望京街")},     // 19 bytes: the 10th character would end at 21
      {936, "Sant Julià de Lòria", Gbk(u"Sant Julià de")},            // à and ò are two bytes each
      {1252, "Sant Julià de Lòria", "Sant Juli\xE0 de L\xF2ria"},      // 19 bytes, whole
      {1252, "Les Escaldes-Engordany", "Les Escaldes-Engorda"},       // no word end late enough
      {1252, "Llanfairpwllgwyngyllgogerychwyrndrobwll", "Llanfairpwllgwyngyll"},
      {1252, "北京", "bei jing"},                                      // transliterated as names are
  };
  for (const auto& c : cases) {
    tools::MapPackage package = ThreeMaps();
    mapmake::NameEncoder encoder(c.codePage, false);
    const int named =
        mapmake::NameRegionMaps(&package, NamingPlaces({{kTown, 0, {500, 500}, c.utf8}}), &encoder);
    EXPECT_EQ(named, 1) << c.utf8;
    EXPECT_EQ(package.maps[0].shellPart, mapmake::ShellTexts(c.written)) << c.utf8;
    // Checks the table above and not the code: an expected text over 20 bytes would be a mistake
    // in the case itself.
    EXPECT_LE(c.written.size(), 20u);
    EXPECT_TRUE(package.maps[1].shellPart.empty()) << "a map without a place keeps empty texts";
    EXPECT_TRUE(package.maps[2].shellPart.empty()) << "the overview map keeps empty texts";
    // The catalogue record carries them at 0, 42 and 63.
    const std::string record = tools::GisBaseRecord(package.maps[0]);
    EXPECT_EQ(Field(record, 63), c.written) << c.utf8;
    // A map with empty texts still gets its 84 bytes in the record, all zero, so whatever follows
    // them keeps its offset.
    EXPECT_EQ(tools::GisBaseRecord(package.maps[1]).substr(0, 84), std::string(84, '\0'));
  }
}

// Three clusters of nodes about 2.5 km apart along latitude 42.5: two
// towns and a village, a city smaller than the town beside it with a
// hamlet, and a fuel station without any place. With 1 km region cells
// each cluster is a region map of its own.
std::string Extract() {
  struct Node {
    int id;
    double lon, lat;
    std::vector<std::pair<const char*, const char*>> tags;
  };
  const Node nodes[] = {
      {1, 1.5000, 42.5000, {{"highway", "crossing"}}},
      {2, 1.5010, 42.5010, {{"place", "town"}, {"name", "Encamp"}, {"population", "7000"}}},
      {3, 1.5020, 42.5005, {{"place", "town"}, {"name", "Sant Julià de Lòria"}, {"population", "9 600"}}},
      {4, 1.5015, 42.5015, {{"place", "village"}, {"name", "Canillo"}, {"population", "50000"}}},
      {11, 1.5300, 42.5000, {{"place", "town"}, {"name", "Escaldes"}, {"population", "14000"}}},
      {12, 1.5310, 42.5010, {{"place", "city"}, {"name", "Andorra la Vella;AlV"}, {"population", "2000"}}},
      {13, 1.5305, 42.5012, {{"place", "hamlet"}, {"name", "Santa Coloma"}}},
      {21, 1.5600, 42.5000, {{"amenity", "fuel"}, {"name", "Repsol"}}},
      {22, 1.5610, 42.5010, {}},
      {23, 1.5600, 42.5010, {{"place", "village"}}},  // no name: names nothing
  };
  std::ostringstream x;
  // Ten significant digits write the coordinates in full; the stream's default of six would only
  // just hold 42.5005.
  x.precision(10);
  x << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n";
  for (const Node& n : nodes) {
    x << "<node id=\"" << n.id << "\" version=\"1\" lat=\"" << n.lat << "\" lon=\"" << n.lon << "\">";
    // Values are written as they are, without XML escaping, so a tag in the table must not hold a
    // quote, an ampersand or an angle bracket.
    for (const auto& [k, v] : n.tags) x << "<tag k=\"" << k << "\" v=\"" << v << "\"/>";
    x << "</node>\n";
  }
  // The way joins the two nodes of the third cluster. Its name belongs to a road and not to a
  // place, so that map stays unnamed all the same.
  x << "<way id=\"100\" version=\"1\"><nd ref=\"21\"/><nd ref=\"22\"/>"
       "<tag k=\"highway\" v=\"residential\"/><tag k=\"name\" v=\"Carrer\"/></way>\n";
  return x.str() + "</osm>\n";
}

// In the first cluster "9 600" reads as 9600 and beats Encamp's 7000, while Canillo's 50000 do not
// help a village against a town. In the second the city with 2000 people beats the town with
// 14000, and of "Andorra la Vella;AlV" only the part before the semicolon is used.
TEST(CompileOsm, EachRegionMapIsNamedAfterItsMostImportantPlace) {
  const struct {
    int32_t codePage;
    std::string towns, city;
  } cases[] = {{936, Gbk(u"Sant Julià de"), "Andorra la Vella"},
               {1252, "Sant Juli\xE0 de L\xF2ria", "Andorra la Vella"}};
  for (const auto& c : cases) {
    test::DeviceRoot root;
    test::WriteHostFile(root.Host("x.osm"), Extract());
    mapmake::CompileOptions o;
    o.input = root.Host("x.osm");
    o.output = root.Host("x.pkg");
    o.codePage = c.codePage;
    o.regionKm = 1;
    o.pinyin = false;
    const mapmake::CompileReport report = mapmake::CompileOsm(o);
    EXPECT_EQ(report.build.regionMaps, 3) << c.codePage;
    // Three region maps but two names: the third cluster has only a fuel station and a village
    // without a name.
    EXPECT_EQ(report.namedMaps, 2) << c.codePage;
    const mapwalk::WalkedPackage walked = mapwalk::WalkPackage(o.output);
    // Three region maps and the overview, which comes last. The loop below indexes all four, so a
    // wrong count has to stop the test here.
    ASSERT_EQ(walked.maps.size(), 4u);
    const struct {
      const char* what;
      std::string name;
    } maps[] = {{"the towns' map: the larger town", c.towns},
                {"the city's map: the city, not the larger town", c.city},
                {"the fuel station's map: no place", ""},
                {"the overview map", ""}};
    for (size_t m = 0; m < 4; ++m) {
      const GisBaseTexts& t = walked.maps[m].base.texts;
      // The length is bounded by the field's 21 bytes, so a text without a closing zero is not
      // read past its end.
      EXPECT_EQ(std::string(t.caption, strnlen(t.caption, 21)), maps[m].name) << maps[m].what;
      EXPECT_EQ(std::string(t.spokenName, strnlen(t.spokenName, 21)), maps[m].name) << maps[m].what;
      EXPECT_EQ(std::string(t.regionName, strnlen(t.regionName, 21)), maps[m].name) << maps[m].what;
    }
    // The same extract gives the same package.
    const std::string first = test::ReadHostFile(o.output);
    // Only the output path changes, and the first package's bytes were read before this, so the
    // comparison also shows that the path does not find its way into the package.
    o.output = root.Host("again.pkg");
    mapmake::CompileOsm(o);
    EXPECT_EQ(test::ReadHostFile(o.output), first) << c.codePage;
  }
}

}  // namespace
