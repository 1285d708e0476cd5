// Map packages read back the way the system reads them: the package saved
// as ROAVEL_MAP_A_2.PKG under a fresh device root, its catalogue filled from
// its "GisBase" member, every map opened through the map engine (areas and
// points activated, attributes loaded) and every feature walked with the
// layer cursors and decoded.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/map/map_context.h"
#include "core/map/map_tiles.h"
#include "kit/geom_point.h"

namespace mapwalk {

struct WalkedFeature {
  int32_t layerCode;
  int32_t tile;
  uint32_t id;
  std::string name;  // bytes in the map code page
  std::vector<kit::PointF> points;  // decoded polyline (a point: its position)
  std::array<uint8_t, 3> attributes{};
  bool hasAttributes = false;
};

struct WalkedMap {
  std::string name;
  GisBase base;
  kit::GisJC projection;
  int32_t overview;
  int32_t version;
  std::vector<TileRecord> tiles;
  std::vector<WalkedFeature> features;
  int64_t tableFeatures[3];  // LayerTable_FeatureCount of areas, roads, points
};

struct WalkedPackage {
  std::vector<WalkedMap> maps;  // catalogue order
  bool arcTableRead = false;    // "GisJW" found and read by the projection
  int messageBoxes = 0;         // "Data Error" boxes shown while reading
};

// Reads the package file at `hostPath`; a map that does not open fails the
// calling test (ADD_FAILURE) and is left out.
WalkedPackage WalkPackage(const std::string& hostPath);

// The features of one layer code in the maps whose overview flag is
// `overview`.
std::vector<const WalkedFeature*> FeaturesOf(const WalkedPackage& p, int32_t layerCode,
                                             bool overview = false);

}  // namespace mapwalk
