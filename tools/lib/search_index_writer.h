// The search tables of a map member written from their format (integers
// little-endian, offsets from the start of the member unless said):
//
// Table 19, name index: a 64-byte sub-header {i32 offset of the entries,
//   i32 their size, zeros}, then entries of 12 bytes {char key[8] (zero
//   padded), u32 ObjId}, sorted by key in byte order (entries of one key
//   keep their given order).
//
// Table 18, crossing index: a 64-byte sub-header whose i32 at 32 and 36 are
//   the offset and the size of the crossing data; the crossing data
//   {i32 record count N, i32 records per block K, i32 block count B, B i32
//   block offsets, N u32 road ObjIds, N u8 crossing counts}; then the blocks,
//   each a Huffman stretch (huffman_writer.h) of up to K records. A record
//   of c crossings: {u32 first crossing road, i32 x, i32 y}, then c - 1
//   {i16 id difference from the first, i16 dx, i16 dy from the previous
//   crossing}. A road's crossings that do not fit one record (more than
//   255, an id difference or a step beyond 16 bits) go into several records
//   of the same road.
//
// Table 3, keyed index (offsets from the table's start): 24 zero bytes, i32
//   G (the last group; at least 1, so that the index is read), 4 zero bytes,
//   G + 1 group entries {i32 key count, i32 0}, the 16-byte key records of
//   group 0, then group 1, ... {u32 key, i16 entry count, 2 zero bytes, i32
//   offset of the entries, 4 zero bytes}, then the entries: group 0 {i32
//   value, f32 x, f32 y}, group g {i32 value, u16 dx, u16 dy} from tile g's
//   origin.
//
// The writers throw std::invalid_argument for what the format cannot hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/map_model.h"

namespace tools {

inline constexpr int kMemberKeyedIndex = 3;
inline constexpr int kMemberCrossings = 18;
inline constexpr int kMemberNameIndex = 19;
inline constexpr size_t kSearchSubHeader = 64;
inline constexpr size_t kNameKeyBytes = 8;
inline constexpr int kCrossingsPerBlock = 32;
inline constexpr size_t kCrossingCountMax = 255;

// The table as it stands at `tableOffset` of the member.
std::string NameIndexTableBytes(std::vector<NameIndexEntry> entries, size_t tableOffset);
std::string CrossingTableBytes(const std::vector<CrossingRecord>& records, size_t tableOffset,
                               int perBlock = kCrossingsPerBlock);
std::string KeyedIndexTableBytes(const RegionMap& map);

// A road's crossings as the records that hold them: sorted by crossing
// road, then cut where a record is full or an id or a step does not fit.
std::vector<CrossingRecord> CrossingRecordsOf(const CrossingRecord& road);

// The bytes of one crossing record (its crossings as given, which must fit).
std::string CrossingRecordBytes(const CrossingRecord& record);

}  // namespace tools
