// The 64-byte sub-header that begins several tables of a map member (the
// routing tables 1 and 2, the attribute table 15, the crossing index 18 and
// the name index 19): where a table keeps its data and how much.
//
// Threads: the caller's, which holds the map archive through
// MapArchiveLock (map_member.h) for the select and the read.
#pragma once

#include <cstdint>

struct MapContext;

inline constexpr int kTableSubHeaderSize = 64;

// Zeroes `out`, selects the map member in the engine's map archive and,
// when table `table` is present (a positive size within the member), reads
// its first bytes into `out`: 64, or the whole table when it is shorter
// (the rest stays zero). Returns 1 when read, else 0.
int32_t Map_ReadTableEntry(MapContext* map, int32_t table, uint8_t out[kTableSubHeaderSize]);
