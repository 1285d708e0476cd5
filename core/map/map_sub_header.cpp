/*
 * Reads the opening bytes of one table of a map member under a single hold of the archive lock.
 */
#include "core/map/map_sub_header.h"

#include <algorithm>
#include <cstring>

#include "core/map/map_context.h"
#include "core/map/map_member.h"

int32_t Map_ReadTableEntry(MapContext* map, int32_t table, uint8_t out[kTableSubHeaderSize]) {
  std::memset(out, 0, kTableSubHeaderSize);
  if (!map || table < 0 || table >= kMapTables) return 0;
  MapArchiveLock lock(map->engine);
  kit::PkgArchive** cell = &map->engine->archive;
  if (!Map_EnsureMember(cell, map)) return 0;
  const MapTableEntry& entry = map->directory[table];
  if (!MapTable_Present(cell, entry)) return 0;
  // A 40-byte table fills 40 bytes and leaves the last 24 zero.
  const int32_t size = std::min(entry.size, kTableSubHeaderSize);
  return Member_ReadAt(cell, entry.offset, out, size) ? 1 : 0;
}
