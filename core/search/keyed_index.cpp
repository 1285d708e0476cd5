/*
 * Enumerates the entries stored under a key in a map's table 3. KeyedIndex_Enumerate builds the
 * member's path, reloads the cache when that path differs from the held one, then compares the key
 * with each record and streams the matching entries through a fixed batch buffer. Groups and key
 * records stay in memory between calls, while entries are read anew each time. The busy flag
 * covers the cache and its batch for the whole enumeration, so every exit after taking it must
 * release it.
 */
#include "core/search/keyed_index.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/map/map_context.h"
#include "core/map/map_member.h"
#include "core/map/map_tiles.h"
#include "core/search/search_run.h"
#include "kit/busy.h"
#include "kit/le_bytes.h"
#include "kit/zeroed.h"

namespace {

constexpr int kGroupLastAt = 24;

// The path of the map's member, as the member is opened: the catalogue's
// map folder, the package, a comma and "<name>.mhw". False when it does not
// fit.
bool MemberPath(const MapContext* map, char* out) {
  const MapCatalog* catalog = map->engine->catalog;
  if (map->catalogIndex < 0 || map->catalogIndex >= kCatalogEntries) return false;
  std::string_view dir = FieldText(catalog->mapDir, sizeof catalog->mapDir);
  std::string_view name = FieldText(catalog->entries[map->catalogIndex].name, kMapNameSize);
  const int n = std::snprintf(out, kit::kPkgPathMax, "%.*s%s,%.*s.mhw",
                              static_cast<int>(dir.size()), dir.data(), kMapPackage,
                              static_cast<int>(name.size()), name.data());
  // snprintf returns the length it wanted to write, so a result equal to the buffer size already
  // means the path was cut.
  return n > 0 && n < kit::kPkgPathMax;
}

// Emptying the path along with the pointers marks the cache as holding nothing, so the next
// enumeration loads again, even after a failed load.
void Forget(KeyedIndexCache* cache) {
  std::free(cache->groups);
  std::free(cache->keyRecords);
  cache->groups = nullptr;
  cache->keyRecords = nullptr;
  cache->groupLast = 0;
  cache->mapPath[0] = '\0';
}

// Reads the groups and key records of table 3 into the cache; false when
// the map has no index of two groups or more, or it does not fit its table.
bool Load(KeyedIndexCache* cache, MapContext* map, const char* path) {
  MapArchiveLock lock(map->engine);
  kit::PkgArchive** cell = &map->engine->archive;
  // The member is made ready before its directory entry is used below.
  if (!Map_EnsureMember(cell, map)) return false;
  const MapTableEntry& table = map->directory[kTableKeyedIndex];
  if (!MapTable_Present(cell, table) || table.size < kKeyedHeaderBytes) return false;
  uint8_t header[kKeyedHeaderBytes];
  if (!Member_ReadAt(cell, table.offset, header, kKeyedHeaderBytes)) return false;
  // Held in 64 bits so that adding 1 and multiplying by the entry size cannot overflow before the
  // size checks.
  const int64_t g = kit::LoadLeI32(header + kGroupLastAt);
  if (g < 1) return false;
  const int64_t groupBytes = kKeyedGroupBytes * (g + 1);
  // With g = 3 the four group entries take 32 bytes, so the key records start at byte 64 of the
  // table.
  if (kKeyedHeaderBytes + groupBytes > table.size) return false;
  std::vector<uint8_t> groupTable(static_cast<size_t>(groupBytes));
  if (!Member_ReadAt(cell, static_cast<int64_t>(table.offset) + kKeyedHeaderBytes,
                     groupTable.data(), static_cast<int32_t>(groupBytes)))
    return false;
  int64_t keys = 0;
  for (int64_t i = 0; i <= g; ++i) {
    const int32_t k = kit::LoadLeI32(groupTable.data() + kKeyedGroupBytes * i);
    // A negative count would lower the sum and let a later group's slice run past the records, so
    // the whole index is refused.
    if (k < 0) return false;
    keys += k;
  }
  const int64_t keyBytes = kKeyedKeyBytes * keys;
  // Checked before allocating, so the counts in the table cannot ask for more memory than the
  // table's own size allows.
  if (kKeyedHeaderBytes + groupBytes + keyBytes > table.size) return false;
  auto* groups = kit::Zeroed<KeyedGroup>(static_cast<size_t>(g + 1));
  // The extra byte keeps the request above zero when there are no keys; malloc(0) may return null,
  // which would look like a failure.
  auto* records = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(keyBytes) + 1));
  if (!groups || !records ||
      !Member_ReadAt(cell, table.offset + kKeyedHeaderBytes + groupBytes, records,
                     static_cast<int32_t>(keyBytes))) {
    std::free(groups);
    std::free(records);
    return false;
  }
  const uint8_t* at = records;
  for (int64_t i = 0; i <= g; ++i) {
    groups[i].keyCount = kit::LoadLeI32(groupTable.data() + kKeyedGroupBytes * i);
    // Each group points into the one shared block, so `keyRecords` owns the memory and the groups
    // must never free their `keys`.
    groups[i].keys = at;
    at += static_cast<size_t>(kKeyedKeyBytes) * groups[i].keyCount;
  }
  // The cache is filled only after every read has succeeded, so a failure above leaves it as
  // Forget left it.
  cache->groups = groups;
  cache->keyRecords = records;
  cache->groupLast = static_cast<int32_t>(g);
  std::memcpy(cache->mapPath, path, kit::kPkgPathMax);
  return true;
}

// Reads `count` entries of `size` bytes at `offset` of table 3 into the
// cache's batch.
bool ReadBatch(KeyedIndexCache* cache, MapContext* map, int64_t offset, int32_t count,
               int32_t size) {
  // The archive is locked for one batch at a time, so it is not held while the callback runs.
  MapArchiveLock lock(map->engine);
  kit::PkgArchive** cell = &map->engine->archive;
  return Map_EnsureMember(cell, map) &&
         Member_ReadAt(cell, map->directory[kTableKeyedIndex].offset + offset, cache->batch,
                       count * size);
}

// The entries of one key record; false when the callback ended the walk.
bool EnumerateRecord(KeyedIndexCache* cache, MapContext* map, int32_t group,
                     const uint8_t* record, const kit::ObjId* key, IndexRecordFn fn, void* user) {
  // The count is sign-extended from 16 bits, so 0xFFFF becomes -1 and is refused below.
  const int32_t n = static_cast<int16_t>(kit::LoadLeU16(record + 4));
  const int64_t offset = kit::LoadLeI32(record + 8);
  const int32_t size = group == 0 ? kKeyedEntryBytes0 : kKeyedEntryBytes;
  // Three 8-byte entries at offset 1000 need a table of at least 1024 bytes. A record that fails
  // is skipped, and true lets the enumeration go on to the next one.
  if (n < 0 || offset < 0 || offset + static_cast<int64_t>(n) * size >
                                 map->directory[kTableKeyedIndex].size)
    return true;
  // A record of 250 entries is read as batches of 100, 100 and 50.
  for (int32_t done = 0; done < n && Search_Running();) {
    const int32_t batch = std::min(kKeyedBatch, n - done);
    // A failed read drops the rest of this record only.
    if (!ReadBatch(cache, map, offset + static_cast<int64_t>(done) * size, batch, size)) return true;
    for (int32_t i = 0; i < batch && Search_Running(); ++i) {
      // `entry` points into the batch buffer, which the next read overwrites, so a callback must
      // copy what it wants to keep.
      const uint8_t* entry = cache->batch + static_cast<size_t>(size) * i;
      kit::PointF at{};
      if (group == 0) {
        at = {kit::LoadLeF32(entry + 4), kit::LoadLeF32(entry + 8)};
      } else if (!Tile_DecodePoint(map, group, kit::LoadLeU32(entry + 4), &at)) {
        // An entry whose position cannot be decoded is left out and does not reach the callback.
        continue;
      }
      if (fn(user, key, entry, at.x, at.y) == 0) return false;
    }
    done += batch;
  }
  return true;
}

}  // namespace

KeyedIndexCache* KeyedIndex_Create() { return kit::Zeroed<KeyedIndexCache>(); }

void KeyedIndex_Free(KeyedIndexCache* cache) {
  if (!cache) return;
  Forget(cache);
  std::free(cache);
}

void KeyedIndex_Enumerate(KeyedIndexCache* cache, MapContext* map, const kit::ObjId* key,
                          IndexRecordFn fn, void* user) {
  // The flag is tried last: a call refused for its arguments never takes it, so this return has
  // nothing to release.
  if (!cache || !map || !key || !fn || !kit::Busy_TryEnter(&cache->busy)) return;
  char path[kit::kPkgPathMax] = {};
  const bool named = MemberPath(map, path);
  // A path that cannot be built also drops the held index, so the old map's records are never used
  // for this one.
  if (!named || std::strncmp(path, cache->mapPath, sizeof path) != 0) {
    Forget(cache);
    if (!named || !Load(cache, map, path)) {
      kit::Busy_Leave(&cache->busy);
      return;
    }
  }
  bool going = true;
  // The group number is passed on as the tile number for decoding positions, and `groupLast` is
  // itself a valid group.
  for (int32_t g = 0; g <= cache->groupLast && going && Search_Running(); ++g) {
    const KeyedGroup& group = cache->groups[g];
    for (int32_t k = 0; k < group.keyCount && going && Search_Running(); ++k) {
      const uint8_t* record = group.keys + static_cast<size_t>(kKeyedKeyBytes) * k;
      kit::ObjId recordKey = kit::LoadLeU32(record);
      // Records are compared one by one without relying on any order, so a key that occurs several
      // times has all its records enumerated.
      if (kit::ObjId_Compare(&recordKey, key) == 0)
        going = EnumerateRecord(cache, map, g, record, key, fn, user);
    }
  }
  kit::Busy_Leave(&cache->busy);
}
