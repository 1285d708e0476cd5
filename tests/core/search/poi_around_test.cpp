// Points of interest along the route: the route's polyline written straight
// into the route record, the corridor, the square around the centre, the
// category filter, the run word and the callback's stop.
#include "core/search/poi_around.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/map/map_attr.h"
#include "core/map/map_context.h"
#include "core/nav_records.h"
#include "tests/core/search/search_test_support.h"

namespace {

using searchtest::Feature;
using tools::FeatureKind;
using tools::LayerCode;

// Searches for points along a planned route and checks which are reported, in what order and with
// what foot point on the line. The fixture opens a two-tile map and writes a three-point route
// into a route record; Search passes that line to Search_PoiAround and gathers the callback's
// reports in a Collected. The return value is kept in found_ and the run word in run_, so a test
// can change the word or the route between searches.
constexpr int kFuel = LayerCode(FeatureKind::kPoint, 4);

tools::RegionMap Highway() {
  tools::RegionMap m("R1");
  m.box = {0, 0, 20000, 10000};
  m.AddTile({0, 0, 10000, 10000});
  m.AddTile({10000, 0, 20000, 10000});
  // Distances from the route decide the results: this point is 10 off the first segment, the next
  // 200 off it, the third 10 off the second segment and the last on the line itself.
  m.Add(1, kFuel, Feature(0xCC000001, "on the route", {{1000, 1010}}, {4, 1, 0}));
  m.Add(1, kFuel, Feature(0xCC000002, "off the corridor", {{2000, 1200}}, {4, 1, 0}));
  m.Add(2, kFuel, Feature(0xCC000003, "on the second leg", {{12010, 3000}}, {4, 2, 0}));
  m.Add(0, kFuel, Feature(0xCC000004, "far along", {{12000, 8000}}, {4, 1, 0}));
  return m;
}

struct Hit {
  kit::ObjId id;
  std::string name;
  float footX, footY;
  int32_t next;
  float distance;
};

struct Collected {
  std::vector<Hit> hits;
  // Index of the hit at which the callback returns 0 to stop the walk. The default of -1 is never
  // reached, as the first hit has index 0.
  int stopAfter = -1;
  static int32_t On(void* user, const uint8_t* attributes, const kit::ObjId* id, const char* name,
                    float, float, float footX, float footY, int32_t zero, int32_t next,
                    float distance) {
    auto* c = static_cast<Collected*>(user);
    // These checks run for each reported point, in addition to what the test itself compares.
    EXPECT_EQ(zero, 0);
    EXPECT_NE(attributes, nullptr);
    c->hits.push_back({*id, name, footX, footY, next, distance});
    return static_cast<int>(c->hits.size()) - 1 == c->stopAfter ? 0 : 1;
  }
};

class PoiAround : public ::testing::Test {
 protected:
  PoiAround() : world_(searchtest::PackageOf(Highway()), "R1"), route_(new RouteRecord()) {
    // The callback expects attributes with each point, so they are loaded before a search.
    Attr_EnsureLoaded(world_.map());
    // The planned route: one leg of three points, written as routing would.
    RouteResult& leg = route_->legs[0];
    // The leg only points into the record's own point storage, so the pointer must be set before
    // the points are written through it.
    leg.points = route_->points[0];
    leg.points[0] = {0, 1000};
    leg.points[1] = {12000, 1000};
    leg.points[2] = {12000, 9000};
    leg.pointCount = 3;
    route_->legCount = 1;
  }
  // A halfSize of 0 sets no square: searches centred on 0, 0 still report points 12,000 away.
  std::vector<Hit> Search(float tolerance, float halfSize, float cx, float cy,
                          const uint8_t* category = nullptr, int stopAfter = -1) {
    Collected c;
    c.stopAfter = stopAfter;
    const RouteResult& leg = route_->legs[0];
    found_ = Search_PoiAround(&run_, &c, cx, cy, leg.pointCount, leg.points, tolerance, halfSize,
                              world_.handle(), kFuel, category, Collected::On);
    return c.hits;
  }
  searchtest::SearchWorld world_;
  std::unique_ptr<RouteRecord> route_;
  int32_t run_ = 1;
  int32_t found_ = 0;
};

std::vector<kit::ObjId> Ids(const std::vector<Hit>& hits) {
  std::vector<kit::ObjId> out;
  for (const Hit& h : hits) out.push_back(h.id);
  return out;
}

TEST_F(PoiAround, PointsWithinTheCorridorWithTheirFootOnTheRoute) {
  std::vector<Hit> hits = Search(50, 0, 0, 0);
  // The point added under 0 comes ahead of those added under 1 and 2, so the order follows neither
  // the ids nor the route.
  ASSERT_EQ(Ids(hits), (std::vector<kit::ObjId>{0xCC000004, 0xCC000001, 0xCC000003}));
  EXPECT_EQ(found_, 3);
  const Hit& first = hits[1];
  EXPECT_EQ(first.name, "on the route");
  EXPECT_EQ(first.footX, 1000.0f);
  EXPECT_EQ(first.footY, 1000.0f);
  EXPECT_EQ(first.next, 0);  // the route's segment, as kit::Geom_PointOnPolyline gives it
  EXPECT_EQ(first.distance, 10.0f);
  // The foot lies on the second segment, from point 1 to point 2.
  EXPECT_EQ(hits[2].next, 1);
  // A tolerance of 300 also takes in the point 200 off the line.
  EXPECT_EQ(Ids(Search(300, 0, 0, 0)).size(), 4u);
}

TEST_F(PoiAround, TheSquareAroundTheCentreAndTheCategoryFilter) {
  // The square spans -2000 to 4000 on both axes. The point at 2000, 1200 is inside it but still
  // dropped by the corridor, so both conditions have to hold.
  EXPECT_EQ(Ids(Search(50, 3000, 1000, 1000)), (std::vector<kit::ObjId>{0xCC000001}));
  // Only the third point carries 4, 2; the 0xFF in the last place does not keep out its 0 there.
  const uint8_t second[] = {4, 2, 0xFF};
  EXPECT_EQ(Ids(Search(50, 0, 0, 0, second)), (std::vector<kit::ObjId>{0xCC000003}));
}

TEST_F(PoiAround, TheRunWordAndTheCallbacksZeroEndTheWalk) {
  EXPECT_EQ(Search(50, 0, 0, 0, nullptr, 0).size(), 1u);
  // The hit at which the callback stops the walk is still counted.
  EXPECT_EQ(found_, 1);
  run_ = 0;
  EXPECT_TRUE(Search(50, 0, 0, 0).empty());
  EXPECT_EQ(found_, 0);
  run_ = 1;
  route_->legs[0].pointCount = 1;  // no polyline
  EXPECT_TRUE(Search(50, 0, 0, 0).empty());
  // The count is given as 3, since the leg's own was just set to 1; the 0 must come from the null
  // handle. The null user also means the callback must not run, as it would write through it.
  EXPECT_EQ(Search_PoiAround(&run_, nullptr, 0, 0, 3, route_->legs[0].points, 50, 0, nullptr,
                             kFuel, nullptr, Collected::On),
            0);
  // Here the handle is valid and the layer is of the road kind, which gives 0 as well.
  EXPECT_EQ(Search_PoiAround(&run_, nullptr, 0, 0, 3, route_->legs[0].points, 50, 0,
                             world_.handle(), LayerCode(FeatureKind::kRoad, 4), nullptr,
                             Collected::On),
            0);
}

}  // namespace
