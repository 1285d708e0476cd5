// Lookup of a feature by its ObjId (all tiles, or the tiles near a point)
// and of its attribute bytes.
#include "core/search/feature_lookup.h"

#include <gtest/gtest.h>

#include <string>

#include "core/map/map_attr.h"
#include "core/map/map_context.h"
#include "core/search/search_run.h"
#include "tests/core/search/search_test_support.h"

namespace {

using searchtest::Feature;
using tools::FeatureKind;
using tools::LayerCode;

// Two tiles share the box, split at x = 10000, and tile 0 takes features outside both. The high
// byte of an id is its layer code minus 100: 0x03 gives 103, 0x68 (104) gives 204 and 0xD1 (209)
// gives 309. An id added here must agree with its layer, or a lookup would search the wrong one.
tools::RegionMap Things() {
  tools::RegionMap m("R1");
  m.box = {0, 0, 20000, 10000};
  m.AddTile({0, 0, 10000, 10000});
  m.AddTile({10000, 0, 20000, 10000});
  m.Add(1, LayerCode(FeatureKind::kArea, 3),
        Feature(0x03000001, "Lake", searchtest::Square(100, 100, 50), {3, 1, 0}));
  m.Add(2, LayerCode(FeatureKind::kRoad, 4),
        Feature(0x68000002, "Long road name of forty bytes, cut at 33", {{10100, 10}, {10200, 20}},
                {4, 2, 50}));
  m.Add(0, LayerCode(FeatureKind::kPoint, 9), Feature(0xD1000003, "Bank", {{15000.5f, 3.25f}}, {9, 1, 0}));
  m.Add(2, LayerCode(FeatureKind::kPoint, 9), Feature(0xD1000004, "Bank 2", {{10500, 500}}, {9, 2, 0}));
  return m;
}

class FeatureLookup : public ::testing::Test {
 protected:
  FeatureLookup() : world_(searchtest::PackageOf(Things()), "R1") { Search_SetRun(1); }
  searchtest::SearchWorld world_;
};

TEST_F(FeatureLookup, FindsAreasRoadsAndPointsByTheirIds) {
  struct Case {
    kit::ObjId id;
    int16_t layerClass;
    std::string name;
    float x, y;
    int32_t kind;
    // The expected point count, or -1 where pointCount must be null. The road is stored with two
    // points and reads 1, so the count leaves out the first point.
    int16_t points;
  } cases[] = {
      {0x03000001, 103, "Lake", 100, 100, kFoundArea, 4},
      {0x68000002, 204, "Long road name of forty bytes, cu", 10100, 10, kFoundRoad, 1},
      {0xD1000003, 309, "Bank", 15000.5f, 3.25f, kFoundPoint, -1},
      {0xD1000004, 309, "Bank 2", 10500, 500, kFoundPoint, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FoundFeature* f = Feature_FindById(world_.map(), &c.id, nullptr, 0);
    // The result lives in the map itself, so the next lookup on the same map overwrites it.
    ASSERT_EQ(f, &world_.map()->found);
    EXPECT_EQ(f->layerClass, c.layerClass);
    EXPECT_EQ(std::string(f->name), c.name);
    EXPECT_EQ(f->x, c.x);
    EXPECT_EQ(f->y, c.y);
    ASSERT_NE(f->id, nullptr);
    EXPECT_EQ(*f->id, c.id);
    if (c.points >= 0) {
      ASSERT_NE(f->pointCount, nullptr);
      EXPECT_EQ(*f->pointCount, c.points);
    } else {
      EXPECT_EQ(f->pointCount, nullptr);
    }
    int32_t kind = 0;
    FoundFeature copy;
    // This form fills a struct of the caller's and also tells the kind, so its result survives
    // later lookups.
    EXPECT_EQ(Feature_FindInTiles(world_.map(), &c.id, nullptr, 0, &copy, &kind, nullptr), 1);
    EXPECT_EQ(kind, c.kind);
  }
}

TEST_F(FeatureLookup, APointLimitsTheTilesSearched) {
  const kit::ObjId bank2 = 0xD1000004;
  // near lies in tile 2 with the feature. far lies in tile 1, and a reach of 10 around x = 500
  // stays well short of tile 2 at x = 10000.
  const kit::PointF near{10500, 500}, far{500, 500};
  EXPECT_NE(Feature_FindById(world_.map(), &bank2, &near, 10), nullptr);
  EXPECT_EQ(Feature_FindById(world_.map(), &bank2, &far, 10), nullptr);
  // Tile 0 (absolute positions) is always searched.
  const kit::ObjId bank = 0xD1000003;
  // Bank stands at x = 15000.5, far outside the reach, and is still found: the point chooses tiles
  // and does not measure the distance to the feature.
  EXPECT_NE(Feature_FindById(world_.map(), &bank, &far, 10), nullptr);
}

TEST_F(FeatureLookup, InvalidAndMissingIdsFindNothing) {
  const kit::ObjId invalid = 0xFF000001, missing = 0xD1000099, noLayer = 0x60000001;
  EXPECT_EQ(Feature_FindById(world_.map(), &invalid, nullptr, 0), nullptr);
  // An invalid id resets the layer class and the id of the map's result.
  EXPECT_EQ(world_.map()->found.layerClass, -1);
  EXPECT_EQ(world_.map()->found.id, nullptr);
  EXPECT_EQ(Feature_FindById(world_.map(), &missing, nullptr, 0), nullptr);
  // The class is worked out from the id before the search, so it reads 309 even though nothing was
  // found. Callers must test the returned pointer, not this field.
  EXPECT_EQ(world_.map()->found.layerClass, 309);
  EXPECT_EQ(Feature_FindById(world_.map(), &noLayer, nullptr, 0), nullptr);
  EXPECT_EQ(Feature_FindById(world_.map(), nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(Feature_FindById(nullptr, &missing, nullptr, 0), nullptr);
}

TEST_F(FeatureLookup, AttributesOfAFeatureAndOfOneNotFound) {
  Attr_EnsureLoaded(world_.map());
  uint8_t out[4];
  const kit::ObjId road = 0x68000002, bank2 = 0xD1000004, missing = 0xD1000099;
  EXPECT_EQ(Attr_OfFeature(world_.map(), &road, out), 1);
  // The three stored bytes 4, 2 and 50 (0x32) are followed by an FF fill. The buffer has no
  // terminator, so both strings are built with a length of 4.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), std::string("\x04\x02\x32\xFF", 4));
  EXPECT_EQ(Attr_OfFeature(world_.map(), &bank2, out), 1);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(Attr_OfFeature(world_.map(), &missing, out), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), std::string(4, '\xFF'));
}

}  // namespace
