// A synthetic city on a square grid for route planning tests and
// benchmarks: one region map of columns x rows intersections `spacing` map
// units apart, horizontal streets ("H<row> Street") and vertical avenues
// ("V<col> Avenue"), every tenth of them a primary road and the rest
// residential, every seventh residential one one-way (alternating), each
// street cut into features of a few blocks (cut in mid-block), features
// placed in square tiles of `tileBlocks` blocks (a tile's box covers its
// features, as the map compiler makes them). With `crossingEvery` above 1
// only every so many streets cross from one tile into the next; the others
// end short of the tile's edge, as local streets do.
//
// With `landmarks` (grids of 14 x 14 and more) the city also has a banned
// turn (no turn from H2 Street onto V2 Avenue at their crossing), a
// diagonal road whose ends make junction records at (4, 4) and (5, 5), a
// one-way roundabout in place of the crossing (7, 7) and a fork (a road
// from (10, 10) to the middle of the block that splits into two roads to
// (11, 11) and (11, 10)).
//
// The routing network comes from BuildRouteNetwork (route_network.h) with
// border matrices for the given mode keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/map_model.h"
#include "tools/lib/route_network.h"

namespace tools {

struct GridCityOptions {
  int columns = 20;
  int rows = 20;
  float spacing = 200;  // map units between streets
  int tileBlocks = 8;
  int pieceBlocks = 4;
  int crossingEvery = 1;
  bool landmarks = true;
  std::vector<int32_t> modeKeys = {1, 2, 3, 4, 5, 6};
  std::string version = "2.0.0.2";  // "2.0.0.1": plain tables
  double metresPerUnit = 1.0;
};

struct GridCity {
  MapPackage package;  // the region map "00000002" and the style "DAY"
  NetworkStats stats;
  GridCityOptions options;
  // The map position of intersection (column, row).
  MapPoint At(double column, double row) const {
    return {static_cast<float>(column * options.spacing + kMargin),
            static_cast<float>(row * options.spacing + kMargin)};
  }
  static constexpr float kMargin = 1000;
};

inline constexpr char kGridMapName[] = "00000002";

GridCity MakeGridCity(const GridCityOptions& options);

}  // namespace tools
