// Picking under a touched point of a view: points of the shown layers
// within half their label, areas of the shown layers within their scale
// limit, the nearest named road, the points near a map point with their
// callback, and the areas at a point of slot 51 (bounded outlines of its
// own, names cut to 30 bytes).
#include "core/search/feature_pick.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/map/layer_cursor.h"
#include "core/map/map_context.h"
#include "core/search/nearest_road.h"
#include "core/view/view_frame.h"
#include "tests/core/search/search_test_support.h"
#include "tools/lib/style_writer.h"

namespace {

using searchtest::Feature;
using tools::FeatureKind;
using tools::LayerCode;

// These are layer numbers within their kind, not codes: point layer 4 has the code 304 and its ids
// begin with 0xCC. The style and the features must use the same numbers.
constexpr int kShownPoints = 4, kHiddenPoints = 5;
constexpr int kShownAreas = 2, kFineAreas = 3, kHiddenAreas = 4;

// A ring of `steps` zigzag steps around (x, y): many points.
std::vector<tools::MapPoint> Zigzag(float x, float y, int steps) {
  std::vector<tools::MapPoint> p;
  // x alternates between x and x + 1 while y climbs by one, so 6000 steps give 6001 points. The
  // three points after the loop close the ring along a side at x + 300, 6004 points in all.
  for (int i = 0; i <= steps; ++i) p.push_back({x + i % 2, y + i});
  p.push_back({x + 300, y + steps});
  p.push_back({x + 300, y});
  p.push_back({x, y});
  return p;
}

// Nearly everything here is laid around (1000, 1000), the point the tests touch. The small offsets
// of the points decide which reach takes them in, so moving one changes several expected counts.
tools::RegionMap Square() {
  tools::RegionMap m("R1");
  m.box = {0, 0, 10000, 10000};
  m.AddTile({0, 0, 5000, 5000});
  m.AddTile({5000, 0, 10000, 5000});
  const int points = LayerCode(FeatureKind::kPoint, kShownPoints);
  m.Add(0, points, Feature(0xCC000001, "t0 a", {{1003, 1000}}));
  m.Add(0, points, Feature(0xCC000002, "t0 b", {{1000, 1004}}));
  m.Add(1, points, Feature(0xCC000003, "t1 a", {{997, 1000}}));
  m.Add(1, points, Feature(0xCC000004, "t1 b", {{1000, 995}}));
  // Nine units off on both axes is about 12.7 in a straight line, yet this point is picked with a
  // reach of 10. The reach is therefore compared on each axis, as a box and not as a circle.
  m.Add(1, points, Feature(0xCC000005, "t1 c", {{1009, 1009}}));
  // Fifteen units off is outside the reach of 10 but inside the 20 used with Pick_FeaturesNear,
  // which counts it.
  m.Add(1, points, Feature(0xCC000006, "beyond half the label", {{1000, 1015}}));
  m.Add(1, LayerCode(FeatureKind::kPoint, kHiddenPoints),
        Feature(0xCD000007, "hidden", {{1000, 1000}}));
  m.Add(1, LayerCode(FeatureKind::kArea, kShownAreas),
        Feature(0x02000010, "Park with a name longer than thirty bytes",
                searchtest::Square(900, 900, 200)));
  // A ring longer than the decoding buffer: cut, never overrun.
  m.Add(1, LayerCode(FeatureKind::kArea, kShownAreas),
        Feature(0x02000011, "zigzag", Zigzag(3000, 500, 6000)));
  m.Add(1, LayerCode(FeatureKind::kArea, kFineAreas),
        Feature(0x03000012, "fine", searchtest::Square(900, 900, 200)));
  m.Add(1, LayerCode(FeatureKind::kArea, kHiddenAreas),
        Feature(0x04000013, "hidden", searchtest::Square(900, 900, 200)));
  // Two units from the touched point and without a name, so the road pick must pass over it.
  m.Add(1, LayerCode(FeatureKind::kRoad, 1), Feature(0x65000020, "", {{900, 1002}, {1100, 1002}}));
  m.Add(1, LayerCode(FeatureKind::kRoad, 1),
        Feature(0x65000021, "Main", {{900, 1010}, {1100, 1010}}));
  // The nearest road of all, one unit away and named, but its layer is switched off. A pick that
  // ignored the mode would return it instead of Main.
  m.Add(1, LayerCode(FeatureKind::kRoad, 2),
        Feature(0x66000022, "Hidden road", {{900, 1001}, {1100, 1001}}));
  return m;
}

std::string Style() {
  tools::StyleBlockBuilder s;
  // A label of 20 gives a reach of 10 on either side at the view's scale of 1.
  s.PointMode(kShownPoints, 1).PointTextSize(kShownPoints, 20);
  // The hidden layer has the same label size as the shown one, so that only its mode can keep it
  // out of a pick.
  s.PointMode(kHiddenPoints, 0).PointTextSize(kHiddenPoints, 20);
  s.AreaMode(kShownAreas, 1).AreaScale(kShownAreas, 10);
  s.AreaMode(kFineAreas, 1).AreaScale(kFineAreas, 0.5f);  // below the view's scale: not picked
  // The scale limit of 10 would let this layer through, which leaves mode 0 as the only ground for
  // leaving it out.
  s.AreaMode(kHiddenAreas, 0).AreaScale(kHiddenAreas, 10);
  s.RoadMode(1, 1).RoadScale(1, 10);
  s.RoadMode(2, 0).RoadScale(2, 10);
  return s.bytes();
}

class FeaturePick : public ::testing::Test {
 protected:
  FeaturePick() : world_(searchtest::PackageOf(Square()), "R1") {
    view_ = world_.View(Style(), 1000, 1000, 1.0);
  }
  // Tests name their points in map units and touch them through this conversion, so they do not
  // depend on the window's size or origin. POINT holds whole pixels, so a way back to map units
  // can be slightly off.
  POINT ScreenOf(float x, float y) {
    POINT p{};
    MapView_MapToScreen(view_, &p.x, &p.y, x, y);
    return p;
  }
  searchtest::SearchWorld world_;
  MapView* view_;
};

TEST_F(FeaturePick, PointsOfShownLayersWithinHalfTheirLabelInLayerTileAndTableOrder) {
  ASSERT_NE(view_, nullptr);
  const POINT at = ScreenOf(1000, 1000);
  kit::ObjId ids[8] = {};
  ASSERT_EQ(MapView_PickPois(view_, at.x, at.y, 8, ids), 5);
  const kit::ObjId order[] = {0xCC000001, 0xCC000002, 0xCC000003, 0xCC000004, 0xCC000005};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ids[i], order[i]) << i;
  kit::ObjId three[3] = {};
  // With room for three, the first three in search order are kept, not the nearest three:
  // 0xCC000002 at distance 4 stays ahead of 0xCC000003 at distance 3.
  ASSERT_EQ(MapView_PickPois(view_, at.x, at.y, 3, three), 3);
  EXPECT_EQ(three[2], 0xCC000003u);
  EXPECT_EQ(MapView_PickPois(view_, at.x, at.y, 0, three), 0);
  EXPECT_EQ(MapView_PickPois(nullptr, at.x, at.y, 3, three), 0);
}

TEST_F(FeaturePick, AreasOfShownLayersAboveTheViewsScale) {
  const POINT at = ScreenOf(1000, 1000);
  kit::ObjId ids[8] = {};
  // Three squares cover the point. The fine one drops out by its limit of 0.5 and the hidden one
  // by its mode, which leaves the park.
  ASSERT_EQ(MapView_PickAreas(view_, at.x, at.y, 8, ids), 1);
  EXPECT_EQ(ids[0], 0x02000010u);
  // The point lies inside the full zigzag ring, between its left edge and the side at x = 3300.
  // That side comes last in the point list, so the cut outline no longer encloses the point.
  const POINT zig = ScreenOf(3001, 600);
  EXPECT_EQ(MapView_PickAreas(view_, zig.x, zig.y, 8, ids), 0);
}

TEST_F(FeaturePick, TheNearestNamedRoadOfAShownLayer) {
  const POINT at = ScreenOf(1000, 1000);
  kit::ObjId id = 0;
  float x = 0, y = 0;
  ASSERT_EQ(MapView_PickRoad(view_, at.x, at.y, &id, &x, &y), 1);
  EXPECT_EQ(id, 0x65000021u);
  // The pick gives back the touched point in map units, not the place on the road, so y is 1000
  // here although Main runs at y = 1010. The tolerance of 1 covers the rounding to whole pixels.
  EXPECT_NEAR(x, 1000, 1);
  EXPECT_NEAR(y, 1000, 1);
  char name[kNearestRoadNameBytes];
  float distance = 0;
  // p goes in as the point to search from and comes back as the nearest point on the road, here
  // (1000, 1010), which is 10 units away.
  kit::PointF p{1000, 1000};
  ASSERT_EQ(Road_NearestNamed(view_, &id, name, &distance, &p), 1);
  EXPECT_STREQ(name, "Main");
  EXPECT_EQ(p.y, 1010.0f);
  EXPECT_EQ(distance, 10.0f);
  // No named road within 48 pixels: 0, and still the map point.
  const POINT far = ScreenOf(3000, 3000);
  EXPECT_EQ(MapView_PickRoad(view_, far.x, far.y, &id, &x, &y), 0);
  // A miss does not leave the earlier road in id: it is overwritten with an invalid one.
  EXPECT_EQ(kit::ObjId_IsValid(&id), 0);
  EXPECT_NEAR(x, 3000, 1);
  EXPECT_NEAR(y, 3000, 1);
}

TEST_F(FeaturePick, PointsNearAMapPointGoToTheCallbackUntilItSaysStop) {
  // The callback has no user argument, and a lambda can become a plain function pointer only
  // without captures, so the collected points need static storage. The clear keeps a repeated run
  // of the test from starting with old entries.
  static std::vector<PickedPoint> seen;
  seen.clear();
  auto all = [](const PickedPoint* p) -> int32_t {
    seen.push_back(*p);
    return 1;
  };
  // Layer 0 stands for every point layer. The seven are the five shown points, the one 15 units
  // off and the hidden one.
  EXPECT_EQ(Pick_FeaturesNear(view_, 1000, 1000, 0, 20, all), 7);  // hidden layers count here
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_STREQ(seen[0].name, "t0 a");
  EXPECT_EQ(seen[0].x, 1003.0f);
  // A layer code narrows the search to that layer. Without a callback the points are only counted.
  EXPECT_EQ(Pick_FeaturesNear(view_, 1000, 1000, LayerCode(FeatureKind::kPoint, kHiddenPoints),
                              20, nullptr),
            1);
  auto stop = [](const PickedPoint*) -> int32_t { return -1; };
  // The point on which the callback asks to stop is still counted, so the result is 1 and not 0.
  EXPECT_EQ(Pick_FeaturesNear(view_, 1000, 1000, 0, 20, stop), 1);
  // A reach of 5 takes in the points at 3, 4, 3 and 5 units and the hidden one at 0. The point
  // exactly 5 away counts, so the limit is inclusive.
  EXPECT_EQ(Pick_FeaturesNear(view_, 1000, 1000, 0, 5, nullptr), 5);
}

TEST_F(FeaturePick, AreasAtAPointDecodeIntoTheirOwnBufferAndCutTheirNames) {
  FeaturePolyline* shared = world_.engine()->workBuffer;
  // Marks the engine's shared buffer with values no decoding here would produce. They must still
  // stand after the search, or a caller using that buffer would lose its outline.
  shared->count = 4242;
  shared->points[0] = {7, 7};
  kit::ObjId ids[4] = {};
  char names[4][kAreaNameBytes];
  // A filler other than zero makes it visible which name slots the search writes.
  std::memset(names, 'x', sizeof names);
  // No view is passed, so neither modes nor scale limits apply and all three squares are reported,
  // in layer order.
  ASSERT_EQ(Search_AreasAtPoint(world_.map(), 1000, 1000, 4, ids, names), 3);
  EXPECT_EQ(ids[0], 0x02000010u);
  // The first 30 bytes of the name, ended by a terminator.
  EXPECT_EQ(std::string(names[0]), "Park with a name longer than t");
  EXPECT_EQ(ids[1], 0x03000012u);
  EXPECT_EQ(ids[2], 0x04000013u);
  EXPECT_EQ(names[3][0], '\0');  // zero-filled
  EXPECT_EQ(shared->count, 4242);
  EXPECT_EQ(shared->points[0].x, 7.0f);
  EXPECT_EQ(Search_AreasAtPoint(world_.map(), 3001, 600, 4, ids, names), 0);
  std::memset(names, 'x', sizeof names);
  EXPECT_EQ(Search_AreasAtPoint(world_.map(), 1000, 1000, 0, ids, names), 0);
  // With room for no areas, the names are left as they were, without even the zero fill.
  EXPECT_EQ(names[0][0], 'x');
  EXPECT_EQ(Search_AreasAtPoint(world_.map(), 1000, 1000, 1, ids, names), 1);
}

TEST_F(FeaturePick, PicksOnTwoThreadsAtOnceKeepToTheirOwnScratch) {
  const POINT at = ScreenOf(1000, 1000);
  // Each thread adds only to its own element, so the tally needs no lock. A comparison that fails
  // adds 1, and zero in both slots means that all 300 calls of each thread were right.
  std::vector<int> wrong(2);
  auto areas = [&](int slot) {
    for (int k = 0; k < 100; ++k) {
      kit::ObjId ids[8];
      char names[8][kAreaNameBytes];
      // Both threads read the same view and map at once, so scratch shared between calls would mix
      // up their outlines and change these counts.
      wrong[slot] += MapView_PickAreas(view_, at.x, at.y, 8, ids) != 1;
      wrong[slot] += Search_AreasAtPoint(world_.map(), 1000, 1000, 8, ids, names) != 3;
      wrong[slot] += Pick_FeaturesNear(view_, 1000, 1000, 0, 20, nullptr) != 7;
    }
  };
  std::thread one(areas, 0), two(areas, 1);
  one.join();
  two.join();
  EXPECT_EQ(wrong, (std::vector<int>{0, 0}));
}

}  // namespace
