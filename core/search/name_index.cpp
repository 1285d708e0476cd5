/*
 * Answers a name query from the sorted entries stored in the map archive, without loading the
 * whole index. Search_OnQuery700 passes the request to Search_ByName, which raises the cancel word
 * and reads the sub-header; Search_NameIndex then checks the entry range, finds a match by binary
 * search and reads one window around it. Report turns each matching entry into a callback if its
 * feature is found. Archive reads take the lock one at a time, and it is not held by these
 * functions during the callback.
 */
#include "core/search/name_index.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/map/map_context.h"
#include "core/map/map_member.h"
#include "core/map/map_sub_header.h"
#include "core/map/map_table.h"
#include "core/search/feature_lookup.h"
#include "core/search/feature_name.h"
#include "core/search/search_run.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"

namespace {

// The entries of the index within the map member.
struct Entries {
  int64_t offset;
  int32_t count;
};

// Compares the key with an entry's key over the key's length, the entry
// key taken as a text of at most 8 bytes.
int Compare(const char* key, size_t length, const uint8_t* entry) {
  // Positive when the key sorts after the entry. "AB" equals an entry "ABC", as only the key's
  // length counts; a ninth key byte meets 0 and makes the key greater.
  for (size_t i = 0; i < length; ++i) {
    const int e = i < static_cast<size_t>(kNameKeyBytes) ? entry[i] : 0;
    const int d = static_cast<unsigned char>(key[i]) - e;
    if (d != 0) return d;
    if (e == 0) break;
  }
  return 0;
}

bool Matches(const char* key, size_t length, const uint8_t* entry) {
  return length == 0 || Compare(key, length, entry) == 0;
}

// Reads entries [first, first + count) under the map archive lock.
bool ReadEntries(MapContext* map, const Entries& e, int32_t first, int32_t count, uint8_t* out) {
  // The archive has one current member, so selecting it and reading from it must happen under the
  // same lock.
  MapArchiveLock lock(map->engine);
  kit::PkgArchive** cell = &map->engine->archive;
  return Map_EnsureMember(cell, map) &&
         Member_ReadAt(cell, e.offset + static_cast<int64_t>(first) * kNameEntryBytes, out,
                       count * kNameEntryBytes);
}

// The entries the sub-header names, when they lie within the member.
bool EntriesOf(MapContext* map, const uint8_t* subHeader, Entries* e) {
  const int32_t offset = kit::LoadLeI32(subHeader);
  const int32_t size = kit::LoadLeI32(subHeader + 4);
  // Guarantees at least one entry. Bytes beyond the last whole entry are ignored: a size of 30
  // gives 2 entries.
  if (offset < 0 || size < kNameEntryBytes) return false;
  MapArchiveLock lock(map->engine);
  kit::PkgArchive** cell = &map->engine->archive;
  if (!Map_EnsureMember(cell, map)) return false;
  const kit::PkgArchive* a = *cell;
  // Summed in 64 bits, as two large 32-bit values could overflow. The current member is the map's
  // only after Map_EnsureMember.
  if (static_cast<int64_t>(offset) + size > a->entries[a->current].size) return false;
  e->offset = offset;
  e->count = size / kNameEntryBytes;
  return true;
}

void Report(MapContext* map, const uint8_t* entry, SearchRequest* request) {
  kit::ObjId id = kit::LoadLeU32(entry + kNameKeyBytes);
  FoundFeature found;
  if (!Feature_FindInTiles(map, &id, nullptr, 0, &found, nullptr, nullptr)) return;
  NameHit hit;
  std::memset(&hit, 0, sizeof hit);
  hit.user = request->user;
  hit.id = id;
  // A key of 8 bytes has no closing zero in the entry, hence the bounded length and the ninth byte
  // for the zero.
  Name_Copy(hit.key, kNameKeyBytes + 1, reinterpret_cast<const char*>(entry),
            strnlen(reinterpret_cast<const char*>(entry), kNameKeyBytes));
  Name_Copy(hit.name, sizeof hit.name, found.name, std::strlen(found.name));
  hit.x = found.x;
  hit.y = found.y;
  if (request->callback) request->callback(kQueryNameIndex, &hit);
}

}  // namespace

int32_t Search_OnQuery700(int32_t query, SearchRequest* request) {
  if (query != kQueryNameIndex || !request) return 0;
  Search_ByName(request->map, request->key, request);
  return 0;
}

int32_t Search_ByName(MapContext** map, const char* key, SearchRequest* request) {
  // Search_NameIndex does not raise the cancel word itself; called while it is 0, it examines
  // nothing and returns 0.
  Search_SetRun(1);
  MapContext* m = MapHandle_Context(map);
  uint8_t subHeader[kTableSubHeaderSize];
  if (!m || !key || !Map_ReadTableEntry(m, kTableNameIndex, subHeader)) return 0;
  return Search_NameIndex(map, key, subHeader, request);
}

int32_t Search_NameIndex(MapContext** mapHandle, const char* key, const uint8_t* subHeader,
                         SearchRequest* request) {
  MapContext* map = MapHandle_Context(mapHandle);
  Entries e{};
  if (!map || !key || !subHeader || !request || !EntriesOf(map, subHeader, &e)) return 0;
  const size_t length = strnlen(key, kSearchKeyBytes);
  const int32_t n = e.count;
  uint8_t entry[kNameEntryBytes];
  int32_t lo = 0, hi = n, mid = 0;
  while (length > 0 && Search_Running()) {
    // The entry count is at most 2147483647 / 12, so this sum cannot overflow.
    mid = (lo + hi) / 2;
    if (!ReadEntries(map, e, mid, 1, entry)) return 0;
    const int c = Compare(key, length, entry);
    if (c == 0) break;
    (c < 0 ? hi : lo) = mid;
    // True once at most one entry is left between the bounds. As lo moves to mid and not past it,
    // the loop would otherwise never end.
    if (lo == (lo + hi) / 2) {
      mid = lo;
      break;
    }
  }
  // The loop can stop on an entry it never compared: with 5 entries and a key before entry 1, it
  // tests 2 and 1, then settles on 0. It may also have been cancelled, so the entry is read and
  // tested here.
  if (length > 0 && (!ReadEntries(map, e, mid, 1, entry) || !Matches(key, length, entry)))
    return 0;
  // Up to 100 entries before the match and 99 after it: 250 gives 150 to 349, while 40 gives 0 to
  // 199. An empty key leaves mid at 0 and takes the first window.
  const int32_t start = mid > kNameWindow / 2 ? mid - kNameWindow / 2 : 0;
  const int32_t end = std::min(n, start + kNameWindow);
  std::vector<uint8_t> window(static_cast<size_t>(end - start) * kNameEntryBytes);
  if (end <= start || !ReadEntries(map, e, start, end - start, window.data())) return 0;
  // Counts the window entries looked at, matching or not, so the result is not the number of hits.
  int32_t examined = 0;
  for (int32_t i = 0; i < end - start && Search_Running(); ++i, ++examined) {
    const uint8_t* w = window.data() + static_cast<size_t>(i) * kNameEntryBytes;
    if (Matches(key, length, w)) Report(map, w, request);
  }
  return examined;
}
