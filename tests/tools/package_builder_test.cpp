// Packages built from features in map units, read back through the engine.
#include "tools/mapmake/package_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "kit/obj_id.h"
#include "tests/support/test_support.h"
#include "tests/tools/map_walk.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/map_package_writer.h"
#include "tools/mapmake/map_geometry.h"

namespace {

using mapmake::PlanePoint;
using mapmake::SourceFeature;
using tools::FeatureKind;
using tools::LayerCode;

const int kBuilding = LayerCode(FeatureKind::kArea, tools::area_layer::kBuildingLow);
const int kCoverage = LayerCode(FeatureKind::kArea, tools::area_layer::kCoverage);
const int kWater = LayerCode(FeatureKind::kArea, tools::area_layer::kWater);
const int kResidential = LayerCode(FeatureKind::kRoad, tools::road_layer::kResidential);
const int kPrimary = LayerCode(FeatureKind::kRoad, tools::road_layer::kPrimary);
const int kFuel = LayerCode(FeatureKind::kPoint, tools::point_layer::kFuel);

// The anchor lies at 20,000, 20,000, the corner where the four region cells meet. The meridian
// 116.4 and the scale 1.0 are expected again in the maps read back.
mapmake::MapProjection Plane() {
  return mapmake::MapProjection::Anchored({116.4, 39.9}, {20000, 20000}, 1.0);
}

SourceFeature Feature(int code, std::string name, std::vector<PlanePoint> points) {
  SourceFeature f;
  f.layerCode = code;
  f.name = std::move(name);
  f.points = std::move(points);
  // The remainder is below 100 and fits a byte; the fixed 7 and 9 let the attributes be recognised
  // when read back.
  f.category = {static_cast<uint8_t>(code % 100), 7, 9};
  return f;
}

// Five points: the first is repeated to close the ring.
std::vector<PlanePoint> Square(double x, double y, double side) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
}

std::vector<PlanePoint> Circle(double x, double y, double r, int n) {
  std::vector<PlanePoint> ring;
  for (int k = 0; k < n; ++k)
    ring.push_back({x + r * std::cos(2 * 3.14159265358979 * k / n), y + r * std::sin(2 * 3.14159265358979 * k / n)});
  // Copying the first point closes the ring exactly, which a computed cosine of the full turn
  // might not. The ring has n + 1 points.
  ring.push_back(ring.front());
  return ring;
}

// The features of the tests: a crowd of buildings, roads long and short, a
// huge ring, points, in four region cells of 20 km.
std::vector<SourceFeature> Features() {
  std::vector<SourceFeature> f;
  // Rows of 20 at steps of 50, 15 rows in all, so the squares of 20.4 do not touch and the crowd
  // covers less than 1000 by 1000. Every seventh has a name, starting with bytes outside ASCII;
  // the others share the empty name.
  for (int i = 0; i < 300; ++i)
    f.push_back(Feature(kBuilding, i % 7 ? "" : "\xB4\xF3\xCF\xC3" + std::to_string(i),
                        Square(5000 + (i % 20) * 50, 5000 + (i / 20) * 50, 20.4)));
  std::vector<PlanePoint> longRoad;  // 30 km: larger than a tile, so in tile 0
  // Point 1900 is at x = 20,000, exactly on the border between two regions.
  for (int k = 0; k <= 3000; ++k) longRoad.push_back({1000.0 + 10 * k, 15000.25});
  f.push_back(Feature(kPrimary, "Long", longRoad));
  f.push_back(Feature(kResidential, "East", {{25000, 5000}, {26000, 5200.6}}));
  f.push_back(Feature(kResidential, "North", {{5000, 25000}, {5300, 25400}}));
  f.push_back(Feature(kResidential, "NorthEast", {{25000, 25000}, {25300, 25400}}));
  f.push_back(Feature(kPrimary, "Far", {{1000, 30000}, {39000, 30500}}));  // a 38 km step
  // Both points round to 3000, 3000.
  f.push_back(Feature(kResidential, "Tiny", {{3000.1, 3000.1}, {3000.3, 3000.2}}));
  std::vector<PlanePoint> zigzag;  // 12,001 points: cut into pieces
  // The alternating y keeps any three neighbours off one straight line, so no point is redundant.
  for (int k = 0; k <= 12000; ++k) zigzag.push_back({2000.0 + k, 18000.0 + (k % 2)});
  f.push_back(Feature(kResidential, "Zigzag", zigzag));
  // Spans 27,000 to 33,000 by 7,000 to 13,000, inside one region, with 6,001 points.
  f.push_back(Feature(kWater, "Lake", Circle(30000, 10000, 3000, 6000)));
  // The points climb diagonally: two fall in the first cell, the third at 21,000, 19,000 in the
  // cell east of it, and the last two in the northeast cell.
  for (int i = 0; i < 5; ++i)
    f.push_back(Feature(kFuel, "Fuel" + std::to_string(i), {{3000.0 + 9000 * i, 3000.0 + 8000 * i}}));
  return f;
}

// Builds, saves and reads back the package anew for each test, with the format version as
// parameter. Tests compare walked_, what the engine read, with a fresh call of Features() or with
// the counts in stats_.
class BuiltPackage : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    mapmake::BuildOptions options;
    options.version = GetParam();
    options.regionSize = 20000;
    options.tileSize = 4000;
    // A fixed origin puts the region borders at 0, 20,000 and 40,000, on which the expected cuts
    // and map names depend.
    options.gridOrigin = PlanePoint{0, 0};
    mapmake::PackageBuilder builder(plane_, options);
    // Features() returns a new list, so its elements can be moved from here.
    for (SourceFeature& f : Features()) builder.Add(std::move(f));
    package_ = builder.Build(&stats_);
    std::string path = root_.Host("p.pkg");
    tools::SaveMapPackage(package_, path);
    walked_ = mapwalk::WalkPackage(path);
  }

  mapmake::MapProjection plane_ = Plane();
  test::DeviceRoot root_;
  tools::MapPackage package_;
  mapmake::BuildStats stats_;
  mapwalk::WalkedPackage walked_;
};

TEST_P(BuiltPackage, MapsComeInGridOrderWithTheOverviewLast) {
  // Four regions and the overview; the assertion guards the indexing below.
  ASSERT_EQ(walked_.maps.size(), 5u);
  const char* names[] = {"00000002", "00000003", "00000004", "00000005", "00000001"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(walked_.maps[i].name, names[i]);
    EXPECT_EQ(walked_.maps[i].overview, i == 4 ? 1 : 0);
    EXPECT_EQ(walked_.maps[i].version, std::string(GetParam()) == "2.0.0.2" ? 2002 : 2001);
    EXPECT_EQ(std::string(walked_.maps[i].base.styleName), "DAY");
    EXPECT_EQ(walked_.maps[i].projection.centralMeridian, 116.4);
    EXPECT_EQ(walked_.maps[i].projection.rotationS, 1.0);
  }
  EXPECT_EQ(walked_.maps[4].tiles.size(), 1u);
  EXPECT_EQ(walked_.messageBoxes, 0);
  EXPECT_TRUE(walked_.arcTableRead);
  EXPECT_EQ(stats_.regionMaps, 4);
}

TEST_P(BuiltPackage, EveryFeatureReadsBackOnceWithItsNameAndWholePoints) {
  // Source features that stay whole, keyed by name and layer.
  std::multiset<std::pair<int, std::string>> want, got;
  for (const SourceFeature& f : Features()) {
    // These three do not come back point for point: one collapses, one is cut by its length and
    // one gets extra points in its long steps.
    if (f.name == "Tiny" || f.name == "Zigzag" || f.name == "Far") continue;
    // The lake is entered before it is skipped, so it still has to turn up once although its
    // points are not compared.
    want.insert({f.layerCode, f.name});
    if (f.name == "Lake") continue;  // thinned
    // Find it in the region maps and compare its points after rounding.
    const mapwalk::WalkedFeature* found = nullptr;
    // The unnamed buildings share one name, so the rounded first point tells them apart. For a
    // road cut at a border it also picks the first piece.
    for (const auto* w : mapwalk::FeaturesOf(walked_, f.layerCode))
      if (w->name == f.name && w->points[0].x == std::round(f.points[0].x) &&
          w->points[0].y == std::round(f.points[0].y))
        found = w;
    ASSERT_NE(found, nullptr) << f.name;
    std::vector<tools::MapPoint> whole = mapmake::WholePoints(f.points);
    // A routed road that crosses a region border is cut there ("Long" at
    // x = 20,000, one of its own points): its pieces, joined where one ends
    // and the next begins, give it back.
    std::vector<kit::PointF> joined = found->points;
    for (const mapwalk::WalkedFeature* piece = found; piece;) {
      const kit::PointF end = piece->points.back();
      piece = nullptr;
      // Testing for the end before looking for a next piece stops closed rings and single points
      // at once; they would otherwise find themselves as their own continuation.
      if (end.x == whole.back().x && end.y == whole.back().y) break;
      for (const auto* w : mapwalk::FeaturesOf(walked_, f.layerCode))
        if (w->name == f.name && w->points.front().x == end.x && w->points.front().y == end.y) piece = w;
      // The shared point is dropped from the later piece: "Long" has 1,901 points up to the border
      // and 1,101 from it, and joins to 3,001.
      if (piece) joined.insert(joined.end(), piece->points.begin() + 1, piece->points.end());
    }
    ASSERT_EQ(joined.size(), whole.size()) << f.name;
    for (size_t i = 0; i < whole.size(); ++i) {
      EXPECT_EQ(joined[i].x, whole[i].x);
      EXPECT_EQ(joined[i].y, whole[i].y);
    }
    // The plain format may leave attributes out; the packed one must have them.
    EXPECT_TRUE(found->hasAttributes || std::string(GetParam()) == "2.0.0.1");
    if (found->hasAttributes) {
      EXPECT_EQ(found->attributes, f.category);
    }
  }
  // A piece that goes on from where a piece of the same road ends is that
  // road's, counted once (points and rings begin where they end).
  std::set<std::tuple<int, std::string, float, float>> ends;
  // The overview is left out because it repeats features of the regions.
  for (const auto& m : walked_.maps)
    if (!m.overview)
      for (const auto& w : m.features) ends.insert({w.layerCode, w.name, w.points.back().x, w.points.back().y});
  // "Long" is counted at x = 1000, where nothing ends, but not again at x = 20,000, where its
  // first piece ends. Coverage is left out because it is not among the source features.
  for (const auto& m : walked_.maps)
    if (!m.overview)
      for (const auto& w : m.features)
        if (w.layerCode != kCoverage && w.name != "Zigzag" && w.name != "Far" &&
            ((w.points.front().x == w.points.back().x && w.points.front().y == w.points.back().y) ||
             !ends.count({w.layerCode, w.name, w.points.front().x, w.points.front().y})))
          got.insert({w.layerCode, w.name});
  // Comparing multisets finds lost features as well as doubled ones.
  EXPECT_EQ(got, want);
}

TEST_P(BuiltPackage, LongStepsAreSplitAndLongLinesCutAndHugeRingsThinned) {
  EXPECT_EQ(stats_.collapsed, 1);  // "Tiny" rounds to one point
  // Only "Zigzag" is counted; the cut of "Long" at the region border is not.
  EXPECT_EQ(stats_.linesCut, 1);
  EXPECT_EQ(stats_.ringsThinned, 1);
  // "Far" has one step of 38,000, more than the 32,767 checked below.
  EXPECT_GT(stats_.stepsSplit, 0);
  auto pieces = 0;
  for (const auto* w : mapwalk::FeaturesOf(walked_, kResidential)) {
    if (w->name != "Zigzag") continue;
    ++pieces;
    EXPECT_LE(w->points.size(), mapmake::kMaxPolylinePoints);
  }
  EXPECT_EQ(pieces, 3);
  for (const auto& m : walked_.maps)
    for (const auto& w : m.features)
      for (size_t i = 1; i < w.points.size() && !m.overview; ++i) {
        // 32,767 is the largest signed 16-bit value, so each step between neighbours has to stay
        // within it on both axes.
        EXPECT_LE(std::fabs(w.points[i].x - w.points[i - 1].x), 32767.0f);
        EXPECT_LE(std::fabs(w.points[i].y - w.points[i - 1].y), 32767.0f);
      }
  const auto lakes = mapwalk::FeaturesOf(walked_, kWater);
  ASSERT_EQ(lakes.size(), 1u);
  EXPECT_LE(lakes[0]->points.size(), mapmake::kMaxPolylinePoints);
  // The lower bound catches thinning that goes too far and loses the round shape.
  EXPECT_GT(lakes[0]->points.size(), 100u);
}

TEST_P(BuiltPackage, TilesHoldTheirFeaturesWithinCapsAndReach) {
  int buildingTiles = 0;
  for (const auto& m : walked_.maps) {
    if (m.overview) continue;
    // Counts features by tile and layer, while the set checks that ids are unique within a map;
    // the same id may occur in another map.
    std::map<std::pair<int, int>, int> perRun;
    std::set<uint32_t> ids;
    for (const auto& w : m.features) {
      EXPECT_TRUE(ids.insert(w.id).second) << "id " << w.id << " twice in " << m.name;
      // ObjId_Class takes a pointer, so it gets a copy of the id.
      kit::ObjId id = w.id;
      EXPECT_EQ(kit::ObjId_Class(&id), w.layerCode);
      ++perRun[{w.tile, w.layerCode}];
      // Tile 0 has no record of its own; the others are numbered from 1, hence the index less one.
      if (w.tile == 0) continue;
      const TileRecord& t = m.tiles.at(w.tile - 1);
      for (const kit::PointF& p : w.points) {
        EXPECT_GE(p.x, t.minX);
        EXPECT_LE(p.x, t.maxX);
        EXPECT_GE(p.y, t.minY);
        EXPECT_LE(p.y, t.maxY);
      }
      // A tile of 4,000 may be overhung by a feature no larger than a tile, so its box can reach
      // 8,000. Larger features go to tile 0.
      EXPECT_LE(t.maxX - t.minX, 4000.0f + 4000.0f);
    }
    for (const auto& [run, n] : perRun) {
      if (run.second == kBuilding && run.first > 0) ++buildingTiles;
      if (run.second / 100 == 1) {
        EXPECT_LE(n, 128) << "tile " << run.first;
      }
    }
    // The index operator adds a zero for a missing run, so a region without coverage fails here as
    // well.
    EXPECT_EQ(perRun[std::make_pair(0, kCoverage)], 1) << m.name;
  }
  // The crowd would fit one tile by size, so only the cap divides it: two runs of 128 hold just
  // 256.
  EXPECT_GE(buildingTiles, 3);  // 300 buildings in one spot need several tiles
  // The 30 km road is larger than a tile: tile 0.
  for (const auto* w : mapwalk::FeaturesOf(walked_, kPrimary)) {
    // Even cut at the border, its pieces of 19,000 and 11,000 are longer than a tile.
    if (w->name == "Long") {
      EXPECT_EQ(w->tile, 0);
    }
  }
}

TEST_P(BuiltPackage, CatalogueBoxesHoldTheirFeaturesAndTheOverviewHoldsTheMajorClasses) {
  for (const auto& m : walked_.maps) {
    for (const auto& w : m.features)
      for (const kit::PointF& p : w.points) {
        // The box is ordered minimum x, minimum y, maximum x, maximum y.
        EXPECT_GE(p.x, m.base.box[0]);
        EXPECT_GE(p.y, m.base.box[1]);
        EXPECT_LE(p.x, m.base.box[2]);
        EXPECT_LE(p.y, m.base.box[3]);
      }
    // The box in degrees must hold the southwest and northeast corners of the plane box; it may be
    // larger but not smaller.
    mapmake::GeoPoint sw = plane_.Inverse(m.base.box[0], m.base.box[1]);
    mapmake::GeoPoint ne = plane_.Inverse(m.base.box[2], m.base.box[3]);
    EXPECT_LE(m.base.boxDegrees[0], sw.lon);
    EXPECT_LE(m.base.boxDegrees[1], sw.lat);
    EXPECT_GE(m.base.boxDegrees[2], ne.lon);
    EXPECT_GE(m.base.boxDegrees[3], ne.lat);
  }
  EXPECT_EQ(walked_.maps.back().base.extent, mapmake::kOverviewExtent);
  EXPECT_EQ(walked_.maps.front().base.extent, mapmake::kRegionExtent);
  // Primary roads and the lake reach the overview; buildings and fuel do not.
  EXPECT_EQ(mapwalk::FeaturesOf(walked_, kPrimary, true).size(), 2u);
  EXPECT_EQ(mapwalk::FeaturesOf(walked_, kWater, true).size(), 1u);
  EXPECT_TRUE(mapwalk::FeaturesOf(walked_, kBuilding, true).empty());
  EXPECT_TRUE(mapwalk::FeaturesOf(walked_, kFuel, true).empty());
  EXPECT_EQ(mapwalk::FeaturesOf(walked_, kCoverage, true).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(PlainAndPacked, BuiltPackage, ::testing::Values("2.0.0.1", "2.0.0.2"));

TEST(PackageBuilder, RefusesNothingToWriteAndBadSizes) {
  mapmake::MapProjection plane = Plane();
  mapmake::PackageBuilder empty(plane, {});
  // A builder without features throws on Build, not on construction.
  EXPECT_THROW(empty.Build(nullptr), std::invalid_argument);
  mapmake::BuildOptions big;
  big.tileSize = 40000;  // tile and feature together would pass the 16-bit offsets
  // The size is checked in the constructor, before any feature is added.
  EXPECT_THROW(mapmake::PackageBuilder(plane, big), std::invalid_argument);
  mapmake::PackageBuilder builder(plane, {});
  // A position too far out is refused by Add itself, so it does not wait for Build.
  EXPECT_THROW(builder.Add(Feature(kFuel, "far", {{2e7, 0}})), std::out_of_range);
}

}  // namespace
