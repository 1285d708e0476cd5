// A synthetic city cut into region maps, for planning across maps: a
// lattice of columns x rows intersections `spacing` map units apart (every
// fifth street a primary road, the rest residential), cut into mapsX x
// mapsY region maps in mid-block, each map in 2 x 2 tiles (routing
// regions), with its network, map-border entries, link table, boundary and
// a province per row of maps ("row1", "row2", ...). With one map it is the
// same city whole, to compare routes with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/map_model.h"

namespace tools {

struct RegionCityOptions {
  int columns = 24;
  int rows = 24;
  float spacing = 200;
  int mapsX = 2;
  int mapsY = 2;
  std::vector<int32_t> modeKeys = {1, 2};
  std::string version = "2.0.0.2";
  // A park and a fuel station in a block near each map's centre (areas and
  // points a frame of the map draws).
  bool landmarks = false;
};

struct RegionCity {
  MapPackage package;
  RegionCityOptions options;
  int64_t cuts = 0;
  int64_t borderNodes = 0;
  MapPoint At(double column, double row) const {
    return {static_cast<float>(column * options.spacing + kMargin),
            static_cast<float>(row * options.spacing + kMargin)};
  }
  static constexpr float kMargin = 1000;
};

// Map names "00000002", "00000003", ... in row order.
RegionCity MakeRegionCity(const RegionCityOptions& options);

}  // namespace tools
