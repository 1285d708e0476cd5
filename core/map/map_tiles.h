// The tile table of a map (member entry 5): an i32 tile count n, then n
// records of 20 bytes; record t - 1 belongs to tile t. A tile's origin is
// its (min x, min y); features of tiles 1..n keep u16 offsets from it.
//
// Threads: read while the map opens (its BusyState 2), then read only by
// renderers, searches and routing until it closes; no word of its own.
#pragma once

#include <cstdint>

#include "kit/geom_point.h"

namespace kit {
struct PkgArchive;
}
struct MapContext;

struct TileRecord {
  float minX, minY, maxX, maxY;
  int32_t visible;  // written by the renderer
};
static_assert(sizeof(TileRecord) == 20);

// Reads the tile table into a pool block; the tile count becomes -1 when the
// map has no tile table or its count does not fit the table. Returns 1 when
// a tile table was read.
int32_t Map_LoadTileOrigins(MapContext* map);
// Releases the tile table when the tile count is above 0 and sets it to 0.
void Map_FreeTiles(MapContext* map);
// The tile's origin plus the u16 offsets packed in `offsets` (dx in the low
// half, dy in the high half). 0 with nothing written for a tile outside 1..n.
int32_t Tile_DecodePoint(const MapContext* map, int32_t tile, uint32_t offsets, kit::PointF* out);
