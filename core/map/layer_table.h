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
// empty. A map without a tile table has tile 0 only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/map/map_engine.h"

namespace kit {
struct PkgArchive;
}
struct MapContext;
struct MapTableEntry;
struct FastMapRecord;
struct RoadSlot;
struct FeaturePolyline;

enum LayerKind : int32_t { kLayerArea = 0, kLayerRoad = 1, kLayerPoint = 2 };
inline constexpr int kLayerKinds = 3;
inline constexpr int kLayersPerKind = 50;
inline constexpr uint32_t kEmptyNamesSize = 8;

// The kind of a layer code (100-149 areas, 200-249 roads, 300-349 points);
// false for any other code.
bool Layer_KindOf(int32_t layerCode, LayerKind* kind);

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

// The room a caller offers for tables (the fast-map buffer, the shared road
// buffer). A table that fits is placed at `at`, which then moves past its
// rounded size; one that does not fit goes to a pool block of the map's own.
struct LayerTarget {
  uint8_t* at;
  size_t room;
};

// One table as read: the block, its size and whether the map owns it.
struct TableBlock {
  uint8_t* data;
  uint32_t size;
  int32_t own;
};

enum class TableRole { kGeometry, kNames };

// Reads one table of the kind (the plain form). Refused (0) when the
// directory size is 0 or less, the table lies outside the member, or a
// geometry table belongs to the overview map and its tile count is not 1.
// The rounded size (size / 8 + 1) x 8 goes to *rounded. Holds the map
// archive lock for its sequence.
int32_t LayerTable_ReadPlain(kit::PkgArchive** cell, LayerTarget* target, MapContext* map,
                             LayerKind kind, TableRole role, TableBlock* out, int32_t* rounded);
// The packed form: a Huffman-packed stretch at the directory offset. A
// member without a selected entry shows "Data Error 2" (area and road
// geometry) or "Data Error 3" (their names). Progress goes to `progress`.
typedef void (*TableProgressFn)(void* context, uint64_t total, uint64_t done);
int32_t LayerTable_ReadPacked(kit::PkgArchive** cell, LayerTarget* target, MapContext* map,
                              LayerKind kind, TableRole role, TableBlock* out, int32_t* rounded,
                              TableProgressFn progress, void* context);

// Loads one kind (idempotent while loaded), with the load announcements to
// the host (map events 5, 6, 7 and the engine's table-load throttle word).
// The geometry table goes to the target first, the names after it. The two
// rounded sizes go to the cells given. Returns 1.
int32_t AreaLayer_Load(MapContext* map, kit::PkgArchive** cell, LayerTarget* target,
                       int32_t* geometrySize, int32_t* namesSize);
// Also copies the map's name into `nameCell` (12 bytes) when given.
int32_t LineLayer_Load(MapContext* map, kit::PkgArchive** cell, LayerTarget* target,
                       char* nameCell, int32_t* geometrySize, int32_t* namesSize);
int32_t PointLayer_Load(MapContext* map, kit::PkgArchive** cell, LayerTarget* target,
                        int32_t* geometrySize, int32_t* namesSize);
// The same without announcements.
int32_t AreaLayer_Read(MapContext* map, kit::PkgArchive** cell, LayerTarget* target,
                       int32_t* geometrySize, int32_t* namesSize);
int32_t LineLayer_Read(MapContext* map, kit::PkgArchive** cell, LayerTarget* target,
                       char* nameCell, int32_t* geometrySize, int32_t* namesSize);
int32_t PointLayer_Read(MapContext* map, kit::PkgArchive** cell, LayerTarget* target,
                        int32_t* geometrySize, int32_t* namesSize);

// The rounded sizes of the road tables without loading them (0 for an
// absent table). Returns 1.
int32_t LineLayer_Sizes(MapContext* map, kit::PkgArchive** cell, int32_t* geometrySize,
                        int32_t* namesSize);

// Release a kind: the attributes first, then (when loaded) the map's own
// blocks, the run index and the boxes; the loaded flag is cleared.
void AreaLayer_Free(MapContext* map);
void PointLayer_Free(MapContext* map);
// Also empties the road slot that holds this map, when slots are given.
void LineLayer_Free(MapContext* map, RoadSlot* slots);
// All three kinds, the engine's road slots and the tile table.
void Map_FreeLayers(MapContext** handle);

// The boxes of tile 0's features, built once per load and only when the map
// has a tile table; `polyline` is the decoding buffer.
void Map_BuildAreaBoxes(MapContext* map, FeaturePolyline* polyline);
void Map_BuildLineBoxes(MapContext* map, FeaturePolyline* polyline);

// The kind's table when it is loaded with its run index, else null.
const LayerTable* LayerTable_Walkable(const MapContext* map, LayerKind kind);

// Features of all runs of a table (0 when it has no run index).
uint64_t LayerTable_FeatureCount(const LayerTable* table);

// Geometry and name entries of a kind in the table directory.
int32_t LayerTable_Entry(LayerKind kind, TableRole role);
// (size / 8 + 1) x 8: always the next multiple of 8 above the size.
inline int64_t LayerTable_Rounded(int64_t size) { return (size / 8 + 1) * 8; }
