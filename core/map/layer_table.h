// Layer tables of a map: areas, roads and points, each kind with 50 layers
// cut into tiles. A table is read whole (plain in packages up to version
// 2001, Huffman-packed above) into one block and walked in place.
//
// Geometry table (areas, roads; map member entries 7 and 9):
//   count block: (n + 1) x 50 u32 feature counts, run t x 50 + l being
//   tile t, layer l; then the runs in that order. A run of c features:
//   c ObjIds; c positions (tile 0: float x, y; tiles 1..n: u16 dx, dy from
//   the tile's origin); c i16 point counts padded to 4 x ((c + 1) / 2) bytes;
//   then each feature's points: i16 dx, dy steps (the overview map: float x,
//   y absolute pairs).
// Point geometry (entry 11): the same count block; a run holds c ids and c
// positions only.
// Name tables (entries 8, 10, 12): per run c u8 name lengths, then the c
// names, without terminators.
//
// Every count, point count and name length is checked against the table's
// size while the run index is built; a table that fails leaves its kind
// empty. A map without a tile table has tile 0 only. The tables are read and
// released by layer_load.h; their feature boxes are built by feature_boxes.h.
//
// Threads: tables are written by the loading (layer_load.h) and read in
// place by renderers, searches and matching while the map's BusyState or
// the engine's keeps them loaded (map_context.h); no word of their own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/map/map_engine.h"

struct MapContext;

enum LayerKind : int32_t { kLayerArea = 0, kLayerRoad = 1, kLayerPoint = 2 };
inline constexpr int kLayerKinds = 3;
inline constexpr int kLayersPerKind = 50;
inline constexpr uint32_t kEmptyNamesSize = 8;

// The kind of a layer code (100-149 areas, 200-249 roads, 300-349 points);
// false for any other code. (Inline: every step of a layer's walk asks.)
inline bool Layer_KindOf(int32_t layerCode, LayerKind* kind) {
  const int32_t k = layerCode / 100 - 1;
  if (layerCode < 100 || k >= kLayerKinds || layerCode % 100 >= kLayersPerKind) return false;
  *kind = static_cast<LayerKind>(k);
  return true;
}

// Where a run begins in the geometry and the name table, and how many
// features of the kind come before it. Entry t x 50 is tile t's start.
struct RunOffsets {
  uint32_t geometry;
  uint32_t names;
  uint32_t featuresBefore;
};

struct FeatureBox {
  float minX, minY, maxX, maxY;
};

// One kind of a map's layer tables.
struct LayerTable {
  uint8_t* geometry;      // count block first
  uint8_t* names;         // or the fast-map record's empty name area
  uint32_t geometrySize;  // bytes as read
  uint32_t namesSize;
  int32_t tiles;                 // n: the runs cover tiles 0 .. n
  RunOffsets* runs;              // (n + 1) x 50, heap
  int32_t loaded;                // 1 once read (possibly empty)
  int32_t ownGeometry;           // 1 when the block is the map's own pool block
  int32_t ownNames;
  int32_t named;                 // 0 when the names are the empty name area
  FeatureBox* boxes;             // areas and roads: tile 0's features in run order
  int32_t boxCount;              // 0 not built, -1 none
};

// The kind's table when it is loaded with its run index, else null.
const LayerTable* LayerTable_Walkable(const MapContext* map, LayerKind kind);

// Features of all runs of a table (0 when it has no run index).
uint64_t LayerTable_FeatureCount(const LayerTable* table);

enum class TableRole { kGeometry, kNames };
// Geometry and name entries of a kind in the table directory.
int32_t LayerTable_Entry(LayerKind kind, TableRole role);
// (size / 8 + 1) x 8: always the next multiple of 8 above the size.
inline int64_t LayerTable_Rounded(int64_t size) { return (size / 8 + 1) * 8; }
