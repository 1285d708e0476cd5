// Roads cut at the lines between region maps (tools/lib/cross_map_data.h):
// a road is cut where it goes on into another map, and only there, so each
// cut gives one piece on either side, ending on the same point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/lib/cross_map_data.h"

namespace {

using tools::MapPoint;

struct CutCase {
  const char* name;
  std::vector<MapPoint> points;
  int cuts;
  std::vector<int> piecesPerMap;  // maps 0 (west) and 1 (east)
};

class RoadCuts : public ::testing::TestWithParam<CutCase> {};

TEST_P(RoadCuts, ARoadIsCutWhereItGoesOnIntoAnotherMap) {
  tools::RegionGrid grid;
  grid.whole = {0, 0, 2000, 1000};
  grid.xCuts = {1000};
  tools::CutRoad road;
  road.points = GetParam().points;
  road.keys.assign(road.points.size(), 0);
  const tools::CutResult out = tools::CutRoads({road}, grid);
  EXPECT_EQ(out.cuts, GetParam().cuts);
  ASSERT_EQ(out.roads.size(), 2u);
  for (int m = 0; m < 2; ++m) {
    EXPECT_EQ(static_cast<int>(out.roads[static_cast<size_t>(m)].size()), GetParam().piecesPerMap[static_cast<size_t>(m)])
        << "map " << m;
    // Every cut leaves a border point in both maps, the same point.
    EXPECT_EQ(static_cast<int>(out.borders[static_cast<size_t>(m)].size()), GetParam().cuts) << "map " << m;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RoadCuts,
    ::testing::Values(CutCase{"CrossingBetweenPoints", {{500, 500}, {1500, 600}}, 1, {1, 1}},
                      CutCase{"CrossingAtAPoint", {{500, 500}, {1000, 520}, {1500, 600}}, 1, {1, 1}},
                      // A winding road whose bend reaches the line exactly and turns back.
                      CutCase{"TouchingTheLineAndTurningBack", {{1200, 100}, {1000, 400}, {1200, 700}}, 0, {0, 1}},
                      CutCase{"TouchingFromTheWest", {{800, 100}, {1000, 400}, {800, 700}}, 0, {1, 0}},
                      CutCase{"CrossingTwice", {{800, 100}, {1200, 400}, {800, 700}}, 2, {2, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
