// "MapList.Dat", the region tree and the place indexes of the map folder,
// read for the place queries: a 32-byte header (not read), a directory of
// 128 little-endian 32-bit words, then the blocks the directory names:
//   words 0, 1    level-1 records (offset, size), 56 bytes each
//   word 2        level-2 records (offset), 60 bytes each, as many as the
//                 level-1 records announce (+32 of each)
//   word 4        level-3 records (offset), 44 bytes each, as many as the
//                 level-1 records announce (+40 of each); the level-2
//                 records take consecutive runs of them (+44 of each)
//   words 8, 9    place list (offset, size), 64-byte place records
//   words 12, 13  name index (offset, size): the place records sorted by
//                 their normalised names
//   words 16, 17  code index (offset, size): 12-byte {code, record index}
//                 sorted by normalised code
//   words 18, 19  map index (offset, size): 16-byte {map id, u16, u32,
//                 record index} sorted by those three
//   word 20       the place to start at when the navigator keeps no view
//                 of its own: 1 + its record number in the place list (0 or
//                 a number beyond the list: none)
// Record indexes of the code and map indexes count name-index records.
//
// The file comes from outside: every count, offset and size is checked
// against the file before anything is read through it, and a file that
// fails a check is not taken (the engine falls back to the map package's
// region list).
//
// Threads: the caller's; a loaded file belongs to one cursor's state.
#pragma once

#include <cstdint>

namespace kit {
struct PkgArchive;
}

inline constexpr char kMapListFileName[] = "MapList.Dat";
inline constexpr int32_t kMapListHeaderBytes = 32;
inline constexpr int32_t kMapListDirectoryWords = 128;
inline constexpr int32_t kMapListDataAt = kMapListHeaderBytes + 4 * kMapListDirectoryWords;
inline constexpr int32_t kMapListLevel1Bytes = 56;
inline constexpr int32_t kMapListLevel2Bytes = 60;
inline constexpr int32_t kMapListLevel3Bytes = 44;
inline constexpr int32_t kMapListPlaceBytes = 64;
inline constexpr int32_t kMapListCodeBytes = 12;
inline constexpr int32_t kMapListMapIndexBytes = 16;
inline constexpr int32_t kMapListStartPlaceWord = 20;

// Fields of the records.
inline constexpr int32_t kLevel1Level2Count = 32;
inline constexpr int32_t kLevel1Level3Count = 40;
inline constexpr int32_t kLevel2Name = 0;
inline constexpr int32_t kLevel2Level3Count = 44;
inline constexpr int32_t kLevel3MapId = 40;
inline constexpr int32_t kPlaceName = 0;
inline constexpr int32_t kPlaceLon = 24;
inline constexpr int32_t kPlaceLat = 28;
inline constexpr int32_t kPlaceCode = 32;
inline constexpr int32_t kPlaceMapId = 52;
inline constexpr int32_t kPlaceRank = 56;
inline constexpr int32_t kPlaceOrder = 60;
inline constexpr int32_t kCodeIndexRecord = 8;
inline constexpr int32_t kMapIndexRank = 4;
inline constexpr int32_t kMapIndexOrder = 8;
inline constexpr int32_t kMapIndexRecord = 12;

// One block of records of the file: where it starts and how many whole
// records it holds.
struct MapListBlock {
  int64_t offset;
  int64_t count;
};

// The region tree and the blocks of a checked file.
struct MapListFile {
  uint32_t directory[kMapListDirectoryWords];
  int64_t fileSize;
  int32_t level1Count;
  uint8_t* level1;  // level1Count records as read
  int32_t level2Count;
  uint8_t* level2;
  int32_t level3Count;
  uint8_t* level3;
  int32_t* level2First;  // per level-2 record: its first level-3 record
  MapListBlock places;
  MapListBlock names;
  MapListBlock codes;
  MapListBlock mapIndex;
};

// Reads and checks the file the archive's current entry holds (a plain
// file served as an archive of one entry). True when every block lies in
// the file, holds whole records and the region tree's counts add up; the
// arrays are then allocated in `file`. False leaves nothing allocated.
bool MapList_ReadFile(kit::PkgArchive** archive, MapListFile* file);
// Frees the arrays and zeroes the record.
void MapList_FreeFile(MapListFile* file);

// The level-2 entry whose level-3 records name the map, -1 when none.
int32_t MapList_Level2OfMap(const MapListFile* file, uint32_t mapId);

// The start place a checked file names (directory word 20): true with its
// longitude and latitude when the word names a record of the place list
// that can be read and lies on the globe.
bool MapList_StartPlace(kit::PkgArchive** archive, const MapListFile* file, float* lon, float* lat);

// Reads `count` records of `bytes` each from record `first` of the block
// into `out`; false when they are not all in the block or the read fails.
bool MapList_ReadRecords(kit::PkgArchive** archive, const MapListBlock& block, int32_t bytes,
                         int64_t first, int64_t count, uint8_t* out);
