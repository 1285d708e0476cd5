// The name index of a map member (table 19) and query 700 of base API slot
// 75: names found by a key of up to 8 characters.
//
// Table 19 begins with a 64-byte sub-header whose first two i32 are the
// offset (from the start of the map member) and the size of the entries;
// entries of 12 bytes {char key[8], ObjId}, sorted by key in byte order, a
// key shorter than 8 bytes padded with zeros. The entry count is size / 12.
//
// A search compares the key with the entries' keys over the key's length
// (a key longer than 8 bytes matches no entry), finds one matching entry by
// binary search and reports the matches among the 200 entries around it,
// in key order, each feature looked up by its id. Entries are read through
// the engine's map archive, one select-seek-read at a time; the features
// come from the map's loaded layer tables. Runs on the caller's thread
// while the cancel word (search_run.h) is positive.
#pragma once

#include <cstdint>

#include "core/search_records.h"

struct MapContext;

inline constexpr int kNameEntryBytes = 12;
inline constexpr int32_t kNameWindow = 200;

// Query 700 (other codes are passed over): sets the cancel word to 1, reads
// the sub-header of the request's map and searches its key. Returns 0.
int32_t Search_OnQuery700(int32_t query, SearchRequest* request);
// The same for a map and key: returns the number of index entries examined.
int32_t Search_ByName(MapContext** map, const char* key, SearchRequest* request);
// The search with the sub-header read: the request's callback gets a
// NameHit for every matching entry whose feature is found. The key is read
// up to its zero or its 64th byte. Entries that do not lie within the map
// member are refused. Returns the entries examined.
int32_t Search_NameIndex(MapContext** map, const char* key, const uint8_t* subHeader,
                         SearchRequest* request);
