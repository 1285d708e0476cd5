/*
 * Loads a map's tile table from its archive member into one pool block and turns packed feature
 * offsets into map points. A load frees the old table, marks the count -1, then reads, checks and
 * decodes, so a failed load leaves -1 behind. Freeing and decoding points both go by that count.
 */
#include "core/map/map_tiles.h"

#include "core/map/map_context.h"
#include "core/map/map_member.h"
#include "core/map/mem_pool.h"
#include "kit/le_bytes.h"

namespace {

constexpr int32_t kTileRecordSize = sizeof(TileRecord);

// Decodes the records read into the block, in place.
void DecodeRecords(TileRecord* tiles, int32_t count) {
  auto* bytes = reinterpret_cast<uint8_t*>(tiles);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* p = bytes + static_cast<size_t>(i) * kTileRecordSize;
    TileRecord r{kit::LoadLeF32(p), kit::LoadLeF32(p + 4), kit::LoadLeF32(p + 8),
                 kit::LoadLeF32(p + 12), kit::LoadLeI32(p + 16)};
    // Working in place is sound because r is loaded whole before the same 20 bytes are
    // overwritten.
    tiles[i] = r;
  }
}

int32_t ReadTiles(MapContext* map) {
  kit::PkgArchive** cell = &map->engine->archive;
  if (!Map_EnsureMember(cell, map)) return 0;
  const MapTableEntry& entry = map->directory[kTableTiles];
  uint8_t head[4];
  if (!MapTable_Present(cell, entry) || !Member_ReadAt(cell, entry.offset, head, 4)) return 0;
  int32_t count = kit::LoadLeI32(head);
  // The division rounds down to whole records: a size of 64 leaves 60 bytes, so a count above 3 is
  // refused. This also bounds the byte count below.
  if (count < 0 || (entry.size - 4) / kTileRecordSize < count) return 0;
  map->currentTile = -1;
  if (count == 0) {
    map->tileCount = 0;
    return 1;
  }
  int32_t bytes = count * kTileRecordSize;
  void* block = MemPool_Alloc(map->engine->pool, static_cast<size_t>(bytes));
  if (!block) return 0;
  if (!Member_ReadAt(cell, static_cast<int64_t>(entry.offset) + 4, block, bytes)) {
    MemPool_Free(map->engine->pool, &block);
    return 0;
  }
  map->tiles = static_cast<TileRecord*>(block);
  DecodeRecords(map->tiles, count);
  map->tileCount = count;
  return 1;
}

}  // namespace

int32_t Map_LoadTileOrigins(MapContext* map) {
  MapArchiveLock lock(map->engine);
  Map_FreeTiles(map);
  // Must follow the free, which skips a count not above 0 and would leak the old block.
  map->tileCount = -1;
  return ReadTiles(map);
}

void Map_FreeTiles(MapContext* map) {
  if (map->tileCount <= 0) return;
  void* block = map->tiles;
  MemPool_Free(map->engine->pool, &block);
  // MemPool_Free cleared only the local pointer.
  map->tiles = nullptr;
  map->tileCount = 0;
}

int32_t Tile_DecodePoint(const MapContext* map, int32_t tile, uint32_t offsets, kit::PointF* out) {
  if (!map->tiles || tile < 1 || tile > map->tileCount) return 0;
  const TileRecord& t = map->tiles[tile - 1];
  // Offsets of 0x0002000A add 10 to min x and 2 to min y.
  out->x = t.minX + static_cast<float>(offsets & 0xFFFFu);
  out->y = t.minY + static_cast<float>(offsets >> 16);
  return 1;
}
