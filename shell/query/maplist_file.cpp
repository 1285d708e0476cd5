/*
 * Loads the region tree into memory and keeps the place list and the indexes as offset and count
 * pairs, whose records are read on demand. The directory comes first, then the level-1 records,
 * whose announced counts size the other two levels; running sums then tie each level-2 record to
 * its level-3 records. Later record reads need the archive still open on the same entry as well as
 * the loaded structure.
 */
#include "shell/query/maplist_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "kit/zeroed.h"

namespace {

// Reads go through the archive's seek, which takes 32-bit positions.
constexpr int64_t kLargestPosition = INT32_MAX;

bool ReadAt(kit::PkgArchive** archive, int64_t offset, void* out, int64_t size) {
  // Both values are narrowed to 32 bits below, so larger ones are refused first. A short read also
  // counts as a failure.
  if (offset < 0 || size < 0 || offset > kLargestPosition || size > kLargestPosition) return false;
  if (size == 0) return true;
  if (kit::Pkg_Seek(*archive, nullptr, -1, static_cast<int32_t>(offset), 0) < 0) return false;
  return kit::Pkg_Read(*archive, nullptr, -1, out, static_cast<int32_t>(size)) == size;
}

// A block of whole records inside the file, after the directory.
bool Block(const MapListFile& f, int64_t offset, int64_t size, int32_t recordBytes,
           MapListBlock* block) {
  // An empty block is valid whatever offset the directory gives; it gets a fixed one, so later
  // reads find a count of 0.
  if (size == 0) {
    *block = {kMapListDataAt, 0};
    return true;
  }
  // With 64-byte records a size of 130 is refused, while 128 gives 2 records.
  if (offset < kMapListDataAt || size < 0 || size % recordBytes != 0) return false;
  // Both values come from 32-bit words, so the 64-bit sum cannot wrap.
  if (offset + size > f.fileSize) return false;
  *block = {offset, size / recordBytes};
  return true;
}

// The records the level-1 records announce, summed as counts that must
// not be negative.
bool Announced(const MapListFile& f, int32_t field, int64_t* total) {
  *total = 0;
  for (int32_t i = 0; i < f.level1Count; ++i) {
    const int32_t n = kit::LoadLeI32(f.level1 + static_cast<size_t>(i) * kMapListLevel1Bytes + field);
    if (n < 0) return false;
    *total += n;
  }
  return true;
}

uint8_t* ReadArray(kit::PkgArchive** archive, const MapListFile& f, int64_t offset, int64_t count,
                   int32_t recordBytes) {
  const int64_t size = count * recordBytes;
  // One byte is allocated for an empty level, so a null pointer means failure to the caller.
  if (count == 0) return kit::Zeroed<uint8_t>(1);
  if (offset < kMapListDataAt || offset + size > f.fileSize) return nullptr;
  auto* out = static_cast<uint8_t*>(kit::Zeroed_Alloc(static_cast<size_t>(size), 1));
  if (out && !ReadAt(archive, offset, out, size)) {
    std::free(out);
    return nullptr;
  }
  return out;
}

// Gives the level-2 records consecutive runs of the level-3 records; the
// runs must stay within them.
bool LinkLevels(MapListFile* f) {
  // The extra element keeps the allocation from being empty when there are no level-2 records.
  f->level2First = kit::Zeroed<int32_t>(static_cast<size_t>(f->level2Count) + 1);
  if (!f->level2First) return false;
  // Level-2 counts of 3, 0 and 2 give first records 0, 3 and 3, with `next` ending at 5. The sum
  // may stay below the level-3 count; records left over belong to no level-2 entry.
  int64_t next = 0;
  for (int32_t i = 0; i < f->level2Count; ++i) {
    uint8_t* rec = f->level2 + static_cast<size_t>(i) * kMapListLevel2Bytes;
    const int32_t n = kit::LoadLeI32(rec + kLevel2Level3Count);
    if (n < 0 || next + n > f->level3Count) return false;
    f->level2First[i] = static_cast<int32_t>(next);
    next += n;
  }
  // The slots that hold pointers on the device are cleared in memory.
  for (int32_t i = 0; i < f->level3Count; ++i)
    std::memset(f->level3 + static_cast<size_t>(i) * kMapListLevel3Bytes + 36, 0, 4);
  return true;
}

}  // namespace

bool MapList_ReadFile(kit::PkgArchive** archive, MapListFile* f) {
  // Zeroed before the first check, so the arrays not yet allocated are null when a failure frees
  // the structure.
  std::memset(f, 0, sizeof *f);
  if (!archive || !*archive || (*archive)->current < 0) return false;
  f->fileSize = (*archive)->entries[(*archive)->current].size;
  uint8_t dir[4 * kMapListDirectoryWords];
  // The header and directory take 32 + 4 * 128 = 544 bytes; a shorter file is refused before
  // reading.
  if (f->fileSize < kMapListDataAt || !ReadAt(archive, kMapListHeaderBytes, dir, sizeof dir))
    return false;
  for (int i = 0; i < kMapListDirectoryWords; ++i) f->directory[i] = kit::LoadLeU32(dir + 4 * i);
  const uint32_t* w = f->directory;

  MapListBlock level1{};
  if (!Block(*f, w[0], w[1], kMapListLevel1Bytes, &level1) || level1.count > INT32_MAX / 2)
    return false;
  f->level1Count = static_cast<int32_t>(level1.count);
  int64_t level2Total = 0, level3Total = 0;
  // The order matters: the counts are summed from the level-1 array just read, and the 64-bit
  // totals are held against the file size before they are narrowed and used for allocations.
  bool ok = (f->level1 = ReadArray(archive, *f, level1.offset, level1.count, kMapListLevel1Bytes)) &&
            Announced(*f, kLevel1Level2Count, &level2Total) &&
            Announced(*f, kLevel1Level3Count, &level3Total) &&
            level2Total * kMapListLevel2Bytes <= f->fileSize &&
            level3Total * kMapListLevel3Bytes <= f->fileSize;
  if (ok) {
    f->level2Count = static_cast<int32_t>(level2Total);
    f->level3Count = static_cast<int32_t>(level3Total);
    ok = (f->level2 = ReadArray(archive, *f, w[2], level2Total, kMapListLevel2Bytes)) &&
         (f->level3 = ReadArray(archive, *f, w[4], level3Total, kMapListLevel3Bytes)) &&
         LinkLevels(f) && Block(*f, w[8], w[9], kMapListPlaceBytes, &f->places) &&
         Block(*f, w[12], w[13], kMapListPlaceBytes, &f->names) &&
         Block(*f, w[16], w[17], kMapListCodeBytes, &f->codes) &&
         Block(*f, w[18], w[19], kMapListMapIndexBytes, &f->mapIndex);
  }
  if (!ok) MapList_FreeFile(f);
  return ok;
}

void MapList_FreeFile(MapListFile* f) {
  std::free(f->level1);
  std::free(f->level2);
  std::free(f->level3);
  std::free(f->level2First);
  // Null pointers and zero counts are left, so freeing twice does nothing.
  std::memset(f, 0, sizeof *f);
}

int32_t MapList_Level2OfMap(const MapListFile* f, uint32_t mapId) {
  for (int32_t i = 0; i < f->level2Count; ++i) {
    // These counts were checked against the level-3 array by LinkLevels, so the inner loop stays
    // inside it. The first entry in file order wins when several hold the map.
    const int32_t n =
        kit::LoadLeI32(f->level2 + static_cast<size_t>(i) * kMapListLevel2Bytes + kLevel2Level3Count);
    for (int32_t j = 0; j < n; ++j) {
      const uint8_t* rec =
          f->level3 + static_cast<size_t>(f->level2First[i] + j) * kMapListLevel3Bytes;
      if (kit::LoadLeU32(rec + kLevel3MapId) == mapId) return i;
    }
  }
  return -1;
}

bool MapList_ReadRecords(kit::PkgArchive** archive, const MapListBlock& block, int32_t bytes,
                         int64_t first, int64_t count, uint8_t* out) {
  // `bytes` must be the record size the block was checked with, as the count is in units of it.
  if (first < 0 || count < 0 || first + count > block.count) return false;
  return ReadAt(archive, block.offset + first * bytes, out, count * bytes);
}

bool MapList_StartPlace(kit::PkgArchive** archive, const MapListFile* file, float* lon, float* lat) {
  // Word 1 means record 0 and word 5 record 4; a number beyond the list is refused by the record
  // read.
  const uint32_t named = file->directory[kMapListStartPlaceWord];
  if (named == 0) return false;
  uint8_t record[kMapListPlaceBytes];
  if (!MapList_ReadRecords(archive, file->places, kMapListPlaceBytes, int64_t{named} - 1, 1, record))
    return false;
  const float x = kit::LoadLeF32(record + kPlaceLon), y = kit::LoadLeF32(record + kPlaceLat);
  // Written as a negated conjunction so that NaN, which fails every comparison, is refused too.
  if (!(x > -180 && x < 180 && y > -90 && y < 90)) return false;
  *lon = x;
  *lat = y;
  return true;
}
