// Tag rules of the map compiler read directly: the first of several values,
// what a dropped object is reported as and which roads are roundabouts.
#include "tools/mapmake/osm_rules.h"

#include <gtest/gtest.h>

#include <osmium/builder/attr.hpp>
#include <osmium/memory/buffer.hpp>
#include <osmium/osm/node.hpp>

#include <string>
#include <utility>
#include <vector>

#include "tools/lib/map_layer_plan.h"

namespace {

// A single semicolon ends a value and a doubled one stands for a semicolon within it, so "A;;B;C"
// gives "A;B". Blank values are passed over until one has text.
TEST(FirstValue, TakesTheFirstNonEmptyValueWithDoubledSemicolonsKept) {
  const std::pair<const char*, const char*> kCases[] = {
      {"Avinguda Meritxell", "Avinguda Meritxell"},
      {"Avigunda Sant Antoni; Avinguda Fiter i Rossell", "Avigunda Sant Antoni"},
      {" A ; B", "A"},
      {";B", "B"},
      {" ; ;C", "C"},
      {"A;;B;C", "A;B"},
      {"A;", "A"},
      {";", ""},
      {"", ""},
  };
  for (const auto& [value, first] : kCases) EXPECT_EQ(mapmake::FirstValue(value), first) << value;
  // Null counts as no value, just like an empty string.
  EXPECT_EQ(mapmake::FirstValue(nullptr), "");
}

// Puts the tags on a throwaway node, because osmium tag lists live inside a buffer. The reason is
// returned as a string of its own, since the buffer ends with this call.
std::string ReasonOf(const std::vector<std::pair<std::string, std::string>>& tags) {
  using namespace osmium::builder::attr;
  osmium::memory::Buffer buffer{1024, osmium::memory::Buffer::auto_grow::yes};
  // add_node returns an offset, which stays good when the buffer grows and moves its memory.
  const size_t at = osmium::builder::add_node(buffer, _id(1), _tags(tags));
  return mapmake::DropReason(buffer.get<osmium::Node>(at).tags());
}

// The rows go from specific to general: a key that names a kind of object is reported with its
// value, even beside ele; ele alone gives just the key; address parts and mapper's notes give
// fixed reasons. The order of the tags does not decide, as the power and barrier row shows.
TEST(DropReason, NamesTheTagAndValueOrTheKindOfTagsLeft) {
  const struct {
    std::vector<std::pair<std::string, std::string>> tags;
    std::string reason;
  } kCases[] = {
      {{{"highway", "footway"}, {"name", "Camí"}}, "highway=footway"},
      {{{"landuse", "farmland"}}, "landuse=farmland"},
      {{{"landuse", "vineyard"}, {"source", "survey"}}, "landuse=vineyard"},
      {{{"natural", "peak"}, {"ele", "2942"}}, "natural=peak"},
      {{{"power", "tower"}, {"barrier", "fence"}}, "barrier=fence"},  // barrier comes first
      {{{"office", "company"}}, "office=company"},
      {{{"ele", "1200"}, {"created_by", "JOSM"}}, "ele"},
      {{{"addr:street", "Carrer Major"}, {"addr:housenumber", "3"}}, mapmake::kAddressReason},
      {{{"created_by", "JOSM"}, {"fixme", "position"}}, mapmake::kNotesReason},
  };
  for (const auto& c : kCases) EXPECT_EQ(ReasonOf(c.tags), c.reason) << c.tags.front().first;
}

// junction=roundabout and junction=circular count even on an open way. Otherwise the way must be
// closed and one-way, in either direction, and not a service road.
TEST(RoadRules, RingsDrivenOneWayRoundAreRoundaboutsToTheDriver) {
  using namespace osmium::builder::attr;
  const struct {
    std::vector<std::pair<std::string, std::string>> tags;
    bool closed;
    bool roundabout;
  } kCases[] = {
      {{{"highway", "primary"}, {"junction", "roundabout"}}, false, true},
      {{{"highway", "secondary"}, {"junction", "circular"}}, false, true},
      {{{"highway", "primary"}, {"junction", "yes"}, {"oneway", "yes"}}, true, true},
      {{{"highway", "residential"}, {"oneway", "yes"}}, true, true},
      {{{"highway", "primary"}, {"oneway", "-1"}}, true, true},
      {{{"highway", "primary"}, {"junction", "yes"}, {"oneway", "yes"}}, false, false},
      {{{"highway", "tertiary"}}, true, false},  // a two-way loop
      {{{"highway", "service"}, {"oneway", "yes"}}, true, false},  // a car park's loop
  };
  for (const auto& c : kCases) {
    osmium::memory::Buffer buffer{1024, osmium::memory::Buffer::auto_grow::yes};
    // A node can stand in for a way because ClassifyRoad is given only the tags; whether the way
    // is closed comes from the table.
    const size_t at = osmium::builder::add_node(buffer, _id(1), _tags(c.tags));
    auto road = mapmake::ClassifyRoad(buffer.get<osmium::Node>(at).tags());
    // Stops the test before an empty result is dereferenced below.
    ASSERT_TRUE(road) << c.tags.front().second;
    mapmake::MarkRing(&*road, c.closed);
    EXPECT_EQ((road->flags & tools::kRoadRoundabout) != 0, c.roundabout)
        << c.tags.front().second << (c.closed ? " closed" : " open") << ", " << c.tags.back().first
        << "=" << c.tags.back().second;
    // The first row has no oneway tag, so the flag has to come from the rules and not from the
    // data.
    if (c.roundabout) {
      EXPECT_NE(road->flags & tools::kRoadOneWay, 0) << "a roundabout is one-way";
    }
  }
}

}  // namespace
