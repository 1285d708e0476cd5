// The point a point of interest mapped as an area gets: inside its ring,
// whatever the ring's shape.
#include "tools/mapmake/label_point.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/geom_segments.h"

namespace {

using mapmake::GeoPoint;

// Only a result of 1 counts as inside; the coordinates are narrowed to float for the polygon test.
bool Inside(GeoPoint p, const std::vector<GeoPoint>& ring) {
  std::vector<kit::PointF> f;
  for (const GeoPoint& q : ring) f.push_back({static_cast<float>(q.lon), static_cast<float>(q.lat)});
  return kit::Geom_PointInPolygon(static_cast<float>(p.lon), static_cast<float>(p.lat), f.data(),
                                  static_cast<int32_t>(f.size())) == 1;
}

// The thin L has its centroid near (2.87, 2.87), outside arms one unit wide, so a plain centroid
// would fail there. The square and the triangle do contain theirs; the triangle also leaves out
// the repeated closing point and the C runs clockwise, so neither closing nor direction may
// matter.
TEST(LabelPoint, LiesInsideRingsWhoseCentroidDoesNot) {
  const struct {
    const char* shape;
    std::vector<GeoPoint> ring;
  } kCases[] = {
      {"square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}},
      {"open triangle", {{0, 0}, {6, 0}, {0, 3}}},
      {"thin L", {{0, 0}, {10, 0}, {10, 1}, {1, 1}, {1, 10}, {0, 10}, {0, 0}}},
      {"U", {{0, 0}, {9, 0}, {9, 9}, {8, 9}, {8, 1}, {1, 1}, {1, 9}, {0, 9}, {0, 0}}},
      {"C, clockwise", {{0, 0}, {0, 9}, {9, 9}, {9, 8}, {1, 8}, {1, 1}, {9, 1}, {9, 0}, {0, 0}}},
      {"ring", {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 5}, {1, 5}, {1, 8}, {8, 8}, {8, 1}, {1, 1},
                {1, 4}, {0, 4}, {0, 0}}},
  };
  for (const auto& c : kCases) {
    GeoPoint p = mapmake::LabelPoint(c.ring);
    EXPECT_TRUE(Inside(p, c.ring)) << c.shape << ": " << p.lon << "," << p.lat;
  }
  GeoPoint centre = mapmake::LabelPoint(kCases[0].ring);
  EXPECT_DOUBLE_EQ(centre.lon, 2);
  EXPECT_DOUBLE_EQ(centre.lat, 2);
}

TEST(LabelPoint, RingsWithoutWidthGiveTheMiddleOfTheirBox) {
  GeoPoint line = mapmake::LabelPoint({{0, 0}, {4, 2}});
  EXPECT_DOUBLE_EQ(line.lon, 2);
  EXPECT_DOUBLE_EQ(line.lat, 1);
  // The box spans 0 to 4 in longitude, so its middle is 2, while the mean of the four points would
  // be 1.5.
  GeoPoint flat = mapmake::LabelPoint({{0, 3}, {4, 3}, {2, 3}, {0, 3}});
  EXPECT_DOUBLE_EQ(flat.lon, 2);
  EXPECT_DOUBLE_EQ(flat.lat, 3);
  // An empty ring has no box and gives (0, 0).
  GeoPoint none = mapmake::LabelPoint({});
  EXPECT_DOUBLE_EQ(none.lon, 0);
  EXPECT_DOUBLE_EQ(none.lat, 0);
}

TEST(LabelPoint, RingAreaIsSignedByDirection) {
  const std::vector<GeoPoint> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  // The result is twice the area: a 2 by 2 square gives 8, positive when counterclockwise, and the
  // same points reversed give -8.
  EXPECT_DOUBLE_EQ(mapmake::RingArea2(square), 8);
  EXPECT_DOUBLE_EQ(mapmake::RingArea2({square.rbegin(), square.rend()}), -8);
}

}  // namespace
