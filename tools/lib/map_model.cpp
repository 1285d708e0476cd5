/*
 * Stores a region map's features by kind, tile and layer, in one flat list of runs per kind.
 * AddTile extends those lists, Add appends to the run a layer code selects, and Place picks the
 * tile itself before calling Add. A tile has to be added before features can go into it.
 */
#include "tools/lib/map_model.h"

#include <cmath>
#include <stdexcept>

namespace tools {

namespace {

size_t RunIndex(int tile, int layer) { return static_cast<size_t>(tile) * kLayersPerKind + layer; }

// Whether the position can be kept as u16 offsets from the tile's origin.
bool FitsTile(const MapBox& t, MapPoint p) {
  double dx = static_cast<double>(p.x) - t.minX;
  double dy = static_cast<double>(p.y) - t.minY;
  // Lying inside the box is not enough: with an origin of 100, x 150.5 gives the offset 50.5,
  // which u16 cannot hold.
  return p.x >= t.minX && p.x <= t.maxX && p.y >= t.minY && p.y <= t.maxY &&
         dx == std::floor(dx) && dy == std::floor(dy) && dx <= 65535 && dy <= 65535;
}

}  // namespace

FeatureKind KindOfLayer(int layerCode) {
  int kind = layerCode / 100 - 1;
  // The first test catches codes below 100, whose kind comes out wrong: 50 / 100 - 1 is -1.
  if (layerCode < 100 || kind >= kFeatureKinds || layerCode % 100 >= kLayersPerKind)
    throw std::invalid_argument("no such layer code: " + std::to_string(layerCode));
  return static_cast<FeatureKind>(kind);
}

int RegionMap::AddTile(const MapBox& box) {
  tiles_.push_back(box);
  for (auto& runs : runs_) runs.resize(RunIndex(tileCount() + 1, 0));
  return tileCount();
}

MapFeature& RegionMap::Add(int tile, int layerCode, MapFeature feature) {
  FeatureKind kind = KindOfLayer(layerCode);
  if (tile < 0 || tile > tileCount()) throw std::invalid_argument("no such tile");
  if (feature.points.empty()) throw std::invalid_argument("a feature needs its position");
  auto& runs = runs_[static_cast<int>(kind)];
  // Still empty when no tile was added before this kind's first feature; tile 0 then gets its 50
  // runs here.
  if (runs.empty()) runs.resize(RunIndex(tileCount() + 1, 0));
  auto& run = runs[RunIndex(tile, layerCode % 100)];
  run.push_back(std::move(feature));
  return run.back();
}

int RegionMap::Place(int layerCode, MapFeature feature) {
  int chosen = 0;
  // Without points the loop is skipped and Add throws; where boxes overlap, the lowest tile number
  // wins.
  for (int t = 1; t <= tileCount() && !feature.points.empty(); ++t) {
    if (FitsTile(tiles_[t - 1], feature.points[0])) {
      chosen = t;
      break;
    }
  }
  Add(chosen, layerCode, std::move(feature));
  return chosen;
}

const std::vector<MapFeature>& RegionMap::Run(FeatureKind kind, int tile, int layer) const {
  static const std::vector<MapFeature> kEmpty;
  const auto& runs = runs_[static_cast<int>(kind)];
  size_t r = RunIndex(tile, layer);
  return r < runs.size() ? runs[r] : kEmpty;
}

int RegionMap::FeatureCount(FeatureKind kind) const {
  size_t n = 0;
  for (const auto& run : runs_[static_cast<int>(kind)]) n += run.size();
  return static_cast<int>(n);
}

}  // namespace tools
