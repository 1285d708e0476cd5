// Reading and releasing the layer tables of a map (layer_table.h describes
// them): the plain and the Huffman-packed form, placed in the room a caller
// offers or in pool blocks of the map's own, with the run index built and
// checked as a table is read.
//
// Threads: the thread that opens a map (its BusyState 2) or the map table's
// activation (the engine handle's `activationBusy`), reading through the
// map archive under MapArchiveLock; the engine's `loadingThrottle` is
// raised while a table is read, so render threads back off.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/map/layer_table.h"

namespace kit {
struct PkgArchive;
}
struct MapContext;
struct RoadSlot;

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

// Release a kind: the attributes first (for areas and points only those
// that do not live with the roads, map_attr.h), then (when loaded) the
// map's own blocks, the run index and the boxes; the loaded flag is cleared.
void AreaLayer_Free(MapContext* map);
void PointLayer_Free(MapContext* map);
// Also empties the road slot that holds this map, when slots are given.
void LineLayer_Free(MapContext* map, RoadSlot* slots);
// All three kinds, the engine's road slots and the tile table.
void Map_FreeLayers(MapContext** handle);
