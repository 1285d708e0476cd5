// The keyed index of a map member (table 3), enumerated by base API slot
// 76: for a key ObjId, records of a value and a position (this project's
// maps key the house numbers of a street by the street's ObjId).
//
// Table 3, offsets from the table's start, little-endian:
//   0   24 bytes not read
//   24  i32 G: the index has G + 1 tile groups (group g belongs to tile g)
//   28  4 bytes not read
//   32  G + 1 group entries {i32 key count k, i32 not read}
//   32 + 8 (G + 1)  16-byte key records, group 0's first: {ObjId key, i16
//       entry count n, 2 bytes, i32 offset of the entries from the table's
//       start, 4 bytes}
//   at a key's offset, n entries: group 0 {i32 value, f32 x, f32 y};
//       group g >= 1 {i32 value, u16 dx, u16 dy} from the origin of tile g
// An index of G = 0 is never enumerated. Counts, offsets and entry runs are
// checked against the table: a damaged index gives fewer records, never a
// read outside it.
//
// The engine keeps one cache of the last map's groups and key records,
// known by the full path of that map's member; one enumeration runs at a
// time (the cache's busy flag: a second call returns at once).
//
// Threads: the caller's (the host's thread through slot 76).
#pragma once

#include <cstdint>

#include "core/search_records.h"
#include "kit/obj_id.h"
#include "kit/pkg.h"

struct MapContext;

inline constexpr int kKeyedHeaderBytes = 32;
inline constexpr int kKeyedGroupBytes = 8;
inline constexpr int kKeyedKeyBytes = 16;
inline constexpr int kKeyedEntryBytes0 = 12;  // group 0
inline constexpr int kKeyedEntryBytes = 8;    // groups 1..G
inline constexpr int32_t kKeyedBatch = 100;

struct KeyedGroup {
  int32_t keyCount;
  const uint8_t* keys;  // its first key record in `keyRecords`
};

struct KeyedIndexCache {
  int32_t busy;
  char mapPath[kit::kPkgPathMax];  // the member whose index is held; empty: none
  int32_t groupLast;               // G
  KeyedGroup* groups;              // G + 1, heap
  uint8_t* keyRecords;             // heap
  uint8_t batch[kKeyedBatch * kKeyedEntryBytes0];
};

// A zero-filled cache; null when memory runs out.
KeyedIndexCache* KeyedIndex_Create();
void KeyedIndex_Free(KeyedIndexCache* cache);

// Calls fn(user, key, entry, x, y) for every entry of every key record
// equal to the key, groups in order, while the cancel word (search_run.h)
// is positive; a result of 0 ends the enumeration. Nothing without a
// callback or a key, while another enumeration runs, or when the map has no
// index of at least two groups.
void KeyedIndex_Enumerate(KeyedIndexCache* cache, MapContext* map, const kit::ObjId* key,
                          IndexRecordFn fn, void* user);
