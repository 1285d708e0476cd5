// An open region map of the map package "ROAVEL_MAP_A_2.PKG": its records
// from the package-wide members ("GisBase", "GisJC", the style member), the
// table directory of its map member "<name>.mhw", its layer tables, tiles
// and attributes, and the opening of a map into it (the members are read
// through map_member.h). A map handle (MapHandle) is the address of the
// engine's slot that holds the context.
//
// Threads: a map is opened by whoever asks for it through the map table
// (the host's thread, the navigation worker, the planning), and read by the
// render threads of the views that show it, the planning and matching, and
// the searches. Which word guards what:
//  - `busy`, the map's BusyState: 2 while it opens (everything is written
//    then), 3 while it closes, 1 while a frame draws it, 4 while planning
//    takes its tables out of the fast-map buffer or puts them back (map_table.h);
//  - `layers`: loaded and released under the engine handle's
//    `activationBusy` (the area and point tables in the fast-map buffer) or
//    while the map opens; walked in place by renderers and searches while
//    the map's BusyState or the engine's is held;
//  - `searchBusy`: one keyword search of the map at a time (a busy flag;
//    the fast-map lending waits for it to clear);
//  - `routing`: the network and its working regions, under the engine's
//    BusyState 2 or 3 or the navigator's word (route_net.h);
//  - `found`: the last lookup by id (slot 49), the caller's thread;
//  - the records read at opening (`base`, `projection`, `directory`,
//    `defaultStyle`, `tiles`, `attributes`) are not changed until the map closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/map/layer_table.h"
#include "core/map/map_attr.h"
#include "core/gis_base.h"
#include "core/map/map_engine.h"
#include "core/map/map_tiles.h"
#include "core/map/style_block.h"
#include "core/search_records.h"
#include "kit/geodesy.h"

inline constexpr const char* kMapPackage = kit::kMapPackageName;  // "ROAVEL_MAP_A_2.PKG"
inline constexpr int kFastMapParaSize = 40;
inline constexpr int kMapTables = 32;
inline constexpr int kMapDirectorySize = 8 * kMapTables;
inline constexpr int kMemberPrefixSize = 128;
inline constexpr int32_t kPackageVersionOther = 1001;
inline constexpr int32_t kPackageVersionPlain = 2001;
inline constexpr int32_t kPackageVersionPacked = 2002;

// Entries of the map member's table directory.
enum MapTableId : int32_t {
  kTableRouting = 1,
  kTableTurns = 2,
  kTableKeyedIndex = 3,
  kTableTiles = 5,
  kTableAreaGeometry = 7,
  kTableAreaNames = 8,
  kTableRoadGeometry = 9,
  kTableRoadNames = 10,
  kTablePointGeometry = 11,
  kTablePointNames = 12,
  kTableAttributes = 15,
  kTableCrossings = 18,
  kTableNameIndex = 19,
};

// One directory entry: offset from the start of the member and size; a size
// of 0 or less means the table is absent.
struct MapTableEntry {
  int32_t offset;
  int32_t size;
};
static_assert(sizeof(MapTableEntry) == 8);


struct RouteNetwork;

// The routing words of a map that opening and closing touch; the routing
// network keeps the rest (the route wing reads it in and frees it).
struct MapRouting {
  float timeDivisor;    // 3.6
  float distanceScale;  // 10.0
  float unitScale;      // map units of one metre
  int32_t mode;
  int32_t regions[2];  // working routing regions, -1 for none
  RouteNetwork* network;
};

struct MapContext {
  MapEngine* engine;
  int32_t directoryRead;  // the directory and the version have been read
  int32_t version;        // 1001, 2001 or 2002
  MapTableEntry directory[kMapTables];
  int32_t overview;    // named like the DrawState's base map: float point data, all kinds loaded
  FoundFeature found;  // the last lookup by id through base API slot 49
  int32_t searchBusy;  // keyword search
  int32_t busy;        // map BusyState: 1 rendering, 2 opening, 3 closing, 4 fast-map tables
  char memberPrefix[kMemberPrefixSize];
  kit::GisJC projection;
  int32_t catalogIndex;  // -1 until found
  GisBase base;
  StyleBlock defaultStyle;  // zero when the map has no style member
  LayerTable layers[kLayerKinds];         // areas, roads, points
  MapRouting routing;
  int32_t currentTile;  // -1
  int32_t tileCount;    // -1 when the map has no tile table
  TileRecord* tiles;    // tile t is tiles[t - 1]; from the memory pool
  AttrState attributes;
  // What the search keeps of the map's names (its index, built by the
  // search under `searchBusy`), freed with the context by its own function.
  void* searchIndex;
  void (*freeSearchIndex)(void* index);
};

// A text field that may lack its zero, up to the zero or the field's end.
inline std::string_view FieldText(const char* field, size_t size) {
  size_t n = 0;
  while (n < size && field[n]) ++n;
  return {field, n};
}
// The map's name from its base record.
inline std::string_view MapContext_Name(const MapContext* map) {
  return FieldText(map->base.name, sizeof map->base.name);
}

// A new zero-filled context with the catalogue index and both working
// routing regions -1, the time divisor 3.6 and the distance scale 10.0;
// null when memory runs out. The map table frees it (MapContext_Free).
MapContext* MapContext_Create(MapEngine* engine);

// Opens the map of the catalogue entry `name` into the context in *handle
// (steps: member prefix, catalogue index, "GisBase", overview flag, "GisJC",
// the fast-map buffer, the style member, the tile table, the road tables and
// for the overview map all its tables). Returns 1, or 0 when the name is not
// in the catalogue or "GisBase" or "GisJC" does not give the whole record;
// also 0, with a message box that says why, when the base record has no
// name or a box corner that is not a number, or the projection record
// cannot drive a conversion (kit::GisJC_IsValid).
int32_t Map_OpenByName(MapContext** handle, const char* name);

// For route planning short of memory: the road tables of a region map are
// released (its road slot emptied) while the search runs, then loaded again
// through the engine's first road slot, whose previous map gives its road
// tables up; `second`, when another map whose road tables are not loaded and
// the second slot is free, goes to the end of the shared road buffer.
// Returns 0 when `first` is not an open region map.
void Map_ReleaseRoads(MapContext* map);
int32_t Map_ReloadRoadSlots(MapContext* first, MapContext* second);
