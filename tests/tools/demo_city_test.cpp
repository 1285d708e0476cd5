// The demo city: the same bytes on every run, and what the README's demo
// and later cross-map work rely on.
#include "tools/mapmake/demo_city.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tests/tools/map_walk.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/map_package_writer.h"

namespace {

using tools::FeatureKind;
using tools::LayerCode;

// Names in the walked package are compared as GBK bytes. The length -1 makes the conversion count
// the terminator, which n - 1 then drops: 中山北路 gives n = 9 and a string of 8 bytes. A text that
// does not fit in 256 bytes converts to 0 and comes back empty.
std::string Gbk(const char16_t* text) {
  char out[256] = {};
  int n = WideCharToMultiByte(936, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return n > 0 ? std::string(out, n - 1) : std::string();
}

// The package is built, written to a device folder and walked once for the whole suite. The tests
// share that one walk, so none may change it.
class DemoCity : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mapmake::DemoCityOptions options;  // no pinyin table: the city itself
    bytes_ = new std::string(tools::MapPackageBytes(mapmake::DemoCityPackage(options, &report_)));
    root_ = new test::DeviceRoot;
    test::WriteHostFile(root_->Host("demo.pkg"), *bytes_);
    // The walk reads the file back, so it has to follow the write into root_.
    walked_ = new mapwalk::WalkedPackage(mapwalk::WalkPackage(root_->Host("demo.pkg")));
  }
  static void TearDownTestSuite() {
    delete walked_;
    delete root_;
    delete bytes_;
  }

  // The pointers lead into walked_ and hold only until the suite is torn down.
  static std::vector<const mapwalk::WalkedFeature*> Road(int layer) {
    return mapwalk::FeaturesOf(*walked_, LayerCode(FeatureKind::kRoad, layer));
  }

  static inline mapmake::DemoCityReport report_;
  static inline std::string* bytes_;
  static inline test::DeviceRoot* root_;
  static inline mapwalk::WalkedPackage* walked_;
};

TEST_F(DemoCity, IsTheSameOnEveryRun) {
  mapmake::DemoCityReport again;
  // A separate report keeps the second build from touching the counts in report_, which another
  // test reads.
  EXPECT_EQ(tools::MapPackageBytes(mapmake::DemoCityPackage({}, &again)), *bytes_);
}

TEST_F(DemoCity, TwoRegionMapsSideBySideAndTheOverviewOpenAndWalk) {
  // An assertion that stops the test, because maps[0] to maps[2] are indexed below.
  ASSERT_EQ(walked_->maps.size(), 3u);
  EXPECT_EQ(walked_->maps[0].name, "00000002");
  EXPECT_EQ(walked_->maps[1].name, "00000003");
  EXPECT_EQ(walked_->maps[2].name, "00000001");
  EXPECT_EQ(walked_->maps[2].overview, 1);
  EXPECT_EQ(walked_->messageBoxes, 0);
  // West and east of the line x = 12,000, meeting on it.
  EXPECT_LE(walked_->maps[0].base.box[0], 0.0f);
  EXPECT_GE(walked_->maps[1].base.box[2], 24000.0f);
  for (int m = 0; m < 2; ++m) {
    for (const auto& w : walked_->maps[m].features) {
      // Dividing by 100 drops the layer and leaves the feature's kind, as 203 / 100 = 2; only
      // roads are held to their side of the border.
      if (w.layerCode / 100 != 2) continue;
      for (const auto& p : w.points) {
        if (m == 0) {
          EXPECT_LE(p.x, mapmake::kDemoBorderX) << w.name;
        } else {
          // Equality is allowed on both sides, since a road cut at the border has its end point on
          // the line in either map.
          EXPECT_GE(p.x, mapmake::kDemoBorderX) << w.name;
        }
      }
    }
  }
  // Roads cross: pieces in both maps end on the border.
  int onBorder[2] = {0, 0};
  // The comparison is exact, so an end that merely comes near the border is not counted. A piece
  // with both ends on it counts once.
  for (int m = 0; m < 2; ++m)
    for (const auto& w : walked_->maps[m].features)
      if (w.layerCode / 100 == 2 &&
          (w.points.front().x == mapmake::kDemoBorderX || w.points.back().x == mapmake::kDemoBorderX))
        ++onBorder[m];
  EXPECT_GE(onBorder[0], 20);
  // A piece ending on the border without its counterpart in the other map makes the counts differ.
  EXPECT_EQ(onBorder[0], onBorder[1]);
  // The city's centre lies where the plane says.
  const kit::GisJC& jc = walked_->maps[0].projection;
  // The plane is rebuilt from the projection stored in the package, so the check covers the values
  // as written.
  mapmake::MapProjection plane({jc.metresPerUnit, jc.unused, jc.centralMeridian, jc.rotationC,
                                jc.rotationS, jc.eastOffset, jc.northOffset});
  mapmake::GeoPoint centre = plane.Inverse(mapmake::kDemoCentreX, mapmake::kDemoCentreY);
  EXPECT_NEAR(centre.lon, mapmake::kDemoCentreLon, 1e-5);
  // 1e-6 radians is about 5.7e-5 degrees, just inside this tolerance.
  EXPECT_NEAR(centre.lat, mapmake::kDemoCentreLat, 6e-5);  // the inverse's 1e-6 radians
}

TEST_F(DemoCity, HasAFewHundredNamedStreetsRingsAndAMotorway) {
  int streets = 0;
  for (const char* key : {"residential", "tertiary", "secondary", "primary"})
    streets += static_cast<int>(report_.generated[key]);
  EXPECT_GE(streets, 200);
  std::set<std::string> names;
  for (int layer : {tools::road_layer::kResidential, tools::road_layer::kTertiary,
                    tools::road_layer::kSecondary, tools::road_layer::kPrimary})
    for (const auto* w : Road(layer)) names.insert(w->name);
  // The set counts a street once however many pieces it is cut into, hence a lower bound than for
  // the generated streets.
  EXPECT_GE(names.size(), 150u);
  EXPECT_TRUE(names.count(Gbk(u"中山北路"))) << "the avenue's northern section";
  EXPECT_TRUE(names.count(Gbk(u"人民东大道")));
  EXPECT_TRUE(names.count(Gbk(u"一环路")));
  std::set<std::string> trunk;
  for (const auto* w : Road(tools::road_layer::kTrunk)) trunk.insert(w->name);
  EXPECT_TRUE(trunk.count(Gbk(u"二环路")));
  auto motorway = Road(tools::road_layer::kMotorway);
  ASSERT_GE(motorway.size(), 4u);  // two carriageways, each in both maps
  for (const auto* w : motorway) {
    EXPECT_EQ(w->name, Gbk(u"城南高速"));
    EXPECT_TRUE(w->attributes[1] & tools::kRoadOneWay);
  }
  EXPECT_EQ(Road(tools::road_layer::kMotorwayLink).size(), 4u);
}

TEST_F(DemoCity, TheRiverIsBridgedAndSomeStreetsAreOneWay) {
  int bridges = 0, oneWay = 0;
  for (int layer = 0; layer < tools::kLayersPerKind; ++layer)
    for (const auto* w : Road(layer)) {
      // Comparing with 0 adds 1 per bridge rather than the value of the flag's bit.
      bridges += (w->attributes[1] & tools::kRoadBridge) != 0;
      // Motorway pieces are all one-way and would swell the count of streets.
      oneWay += layer != tools::road_layer::kMotorway && (w->attributes[1] & tools::kRoadOneWay);
    }
  EXPECT_GE(bridges, 10);
  EXPECT_GE(oneWay, 20);
  auto water = mapwalk::FeaturesOf(*walked_, LayerCode(FeatureKind::kArea, tools::area_layer::kWater));
  std::set<std::string> waters;
  for (const auto* w : water) waters.insert(w->name);
  EXPECT_TRUE(waters.count(Gbk(u"清水河")));
  EXPECT_TRUE(waters.count(Gbk(u"镜湖")));
}

TEST_F(DemoCity, BuildingsCarryTheirHeightsInTheirLayerAndAttributes) {
  int counted = 0;
  for (int layer : {tools::area_layer::kBuildingLow, tools::area_layer::kBuildingMid,
                    tools::area_layer::kBuildingTall}) {
    auto buildings = mapwalk::FeaturesOf(*walked_, LayerCode(FeatureKind::kArea, layer));
    EXPECT_GE(buildings.size(), 100u) << layer;
    for (const auto* b : buildings) {
      // The layer is worked out again from the stored height, so a building filed under the wrong
      // layer fails.
      EXPECT_EQ(tools::BuildingLayer(b->attributes[2]), layer);
      EXPECT_EQ(b->points.size(), 5u);
      ++counted;
    }
  }
  // The three layers' own minimums guarantee only 300 together.
  EXPECT_GE(counted, 1500);
}

TEST_F(DemoCity, PointsOfInterestOfSeveralCategoriesAndPlaces) {
  int categories = 0;
  // Each layer holding at least one point adds 1, however many points it has.
  for (int layer = tools::point_layer::kFuel; layer < tools::kLayersPerKind; ++layer)
    categories += !mapwalk::FeaturesOf(*walked_, LayerCode(FeatureKind::kPoint, layer)).empty();
  EXPECT_GE(categories, 10);
  auto city = mapwalk::FeaturesOf(*walked_, LayerCode(FeatureKind::kPoint, tools::point_layer::kCity));
  // A city point repeated in the second region map would make this 2.
  ASSERT_EQ(city.size(), 1u);
  EXPECT_EQ(city[0]->name, Gbk(u"清河市"));
  auto overviewCity = mapwalk::FeaturesOf(
      *walked_, LayerCode(FeatureKind::kPoint, tools::point_layer::kCity), true);
  EXPECT_EQ(overviewCity.size(), 1u);
  // The limits are in bytes: 30 bytes hold 15 Chinese characters in GBK.
  for (const auto& m : walked_->maps)
    for (const auto& w : m.features) EXPECT_LE(w.name.size(), w.layerCode / 100 == 3 ? 255u : 30u);
}

}  // namespace
