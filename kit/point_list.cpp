/*
 * Keeps a list of point records in memory and mirrors it in a file. The edits change the heap
 * block and then rewrite the whole file through PointList_Save, which serialises the list with
 * FileImage and hands the bytes to SmallFile_Replace. Loading runs the other way: ReadFile opens
 * the path, ReadRecords checks the header and decodes a new block, and the two load functions
 * decide whether that block goes into the list or is freed. PointList_Init has to come first,
 * because the loads and PointList_Reset free whatever the record pointer holds.
 */
#include "kit/point_list.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "kit/small_file.h"
#include "kit/system_text.h"
#include "kit/user_notice.h"
#include "platform/platform.h"

namespace kit {
namespace {

constexpr float kLongitudeLimit = 180.0f;
constexpr float kLatitudeLimit = 90.0f;
constexpr WCHAR kFirstPrintable = 0x20;
constexpr WCHAR kDelete = 0x7F;
constexpr WCHAR kNoCharacter = 0xFFFD;  // what a byte without a character decodes to
// Bytes 0x81 to 0xFE may begin a two-byte character; PointRecord_NameSound accepts one of them cut
// off at the end of a name.
constexpr uint8_t kFirstLeadByte = 0x81;
constexpr uint8_t kNoLeadByte = 0xFF;

void SetDefaultPath(PointList* list) {
  std::memset(list->path, 0, sizeof list->path);
  std::memcpy(list->path, kPointListDefaultPath, sizeof kPointListDefaultPath);
}

// Path, current and pending stay as they are, and the file is not touched; callers save when the
// change should reach it.
void MakeEmpty(PointList* list) {
  std::free(list->records);
  list->records = nullptr;
  list->count = 0;
}

// The list's path as UTF-16; false when it is not terminated within its
// field or does not convert.
bool WidePath(const PointList* list, WCHAR (&wide)[kPkgPathMax]) {
  // The bounded scan stops at the field's 128 bytes, so a path without a zero is refused before
  // code that expects terminated text sees it.
  if (strnlen(list->path, sizeof list->path) >= sizeof list->path) return false;
  return Pkg_PathToWide(list->path, wide);
}

// Fields are stored one by one in little-endian order, so the file does not depend on the
// machine's byte order. Two records give 12 + 2 x 60 = 132 bytes, the second starting at 72.
std::vector<uint8_t> FileImage(const PointList* list) {
  const int32_t records = list->count > 0 && list->records ? list->count : 0;
  std::vector<uint8_t> image(kPointListHeaderSize +
                             static_cast<size_t>(records) * kPointRecordSize);
  std::memcpy(image.data(), kPointListVersion, kPointListVersionSize);
  StoreLeU32(image.data() + kPointListVersionSize, static_cast<uint32_t>(list->count));
  uint8_t* out = image.data() + kPointListHeaderSize;
  for (int32_t i = 0; i < records; ++i, out += kPointRecordSize) {
    const PointRecord& r = list->records[i];
    StoreLeF32(out, r.x);
    StoreLeF32(out + 4, r.y);
    std::memcpy(out + 8, r.data, sizeof r.data);
  }
  return image;
}

bool ReadExactly(HANDLE file, void* buffer, uint64_t count) {
  auto* at = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    DWORD piece = count > kPkgReadPiece ? kPkgReadPiece : static_cast<DWORD>(count);
    DWORD got = 0;
    // This is the system's ReadFile: the namespace's own function of that name is declared further
    // down and would hide it if moved above this point. A short read, as at the end of the file,
    // counts as failure.
    if (!ReadFile(file, at, piece, &got, nullptr) || got != piece) return false;
    at += got;
    count -= got;
  }
  return true;
}

// What a read of a list file found: the whole records in a new block.
struct FileRecords {
  // Starting as refused lets the early returns below report a bad file without setting anything.
  PointListRead read = PointListRead::kRefused;
  int32_t count = 0;
  // Nothing frees this automatically; whoever receives the result must free the block or give it
  // to a list.
  PointRecord* records = nullptr;
};

// The records the file holds. A file that is not a whole point list is
// refused, or with `salvage` gives the whole records it holds (kDamaged
// when it promised more).
FileRecords ReadRecords(HANDLE file, bool salvage) {
  FileRecords out;
  DWORD high = 0;
  // A low half of 0xFFFFFFFF is also a possible size, so only the last error tells failure apart,
  // and a stale one must be cleared first.
  SetLastError(ERROR_SUCCESS);
  const DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return out;
  const uint64_t size = static_cast<uint64_t>(high) << 32 | low;
  uint8_t header[kPointListHeaderSize];
  if (size < kPointListHeaderSize || !ReadExactly(file, header, sizeof header)) return out;
  if (std::memcmp(header, kPointListVersion, kPointListVersionSize) != 0 &&
      std::memcmp(header, kPointListOldVersion, kPointListVersionSize) != 0)
    return out;
  const int32_t promised = LoadLeI32(header + kPointListVersionSize);
  if (promised < 0) return out;
  out.read = PointListRead::kWhole;
  if (promised == 0) return out;
  // A file of 200 bytes holds (200 - 12) / 60 = 3 whole records, the last 8 bytes being ignored.
  // If it promises 5, a salvaging read gives 3 and kDamaged, a plain one refuses it.
  const uint64_t held = (size - kPointListHeaderSize) / kPointRecordSize;
  int32_t n = promised;
  if (static_cast<uint64_t>(promised) > held) {  // a count the file does not hold
    if (!salvage || held == 0) {
      out.read = salvage ? PointListRead::kDamaged : PointListRead::kRefused;
      return out;
    }
    n = static_cast<int32_t>(held);
    out.read = PointListRead::kDamaged;
  }
  const uint64_t bytes = static_cast<uint64_t>(n) * kPointRecordSize;
  std::vector<uint8_t> image(static_cast<size_t>(bytes));
  auto* block = static_cast<PointRecord*>(std::malloc(static_cast<size_t>(bytes)));
  if (!block || !ReadExactly(file, image.data(), bytes)) {
    std::free(block);
    // Refused rather than damaged, so that PointList_LoadSound does not rewrite the file after a
    // mere lack of memory or a failed read.
    out.read = PointListRead::kRefused;
    return out;
  }
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* in = image.data() + static_cast<size_t>(i) * kPointRecordSize;
    block[i].x = LoadLeF32(in);
    block[i].y = LoadLeF32(in + 4);
    std::memcpy(block[i].data, in + 8, sizeof block[i].data);
  }
  out.count = n;
  out.records = block;
  return out;
}

// Reads the list's file; a missing file is whole and empty.
FileRecords ReadFile(const PointList* list, bool salvage) {
  WCHAR path[kPkgPathMax];
  HANDLE file = WidePath(list, path)
                    ? CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr)
                    : INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) {
    FileRecords none;
    none.read = PointListRead::kWhole;
    return none;
  }
  FileRecords out = ReadRecords(file, salvage);
  CloseHandle(file);
  return out;
}

// A new block with the pending record at `index` among the old ones; the
// list is unchanged when there is no memory.
void InsertAt(PointList* list, int32_t index) {
  // The index must lie in 0..old, which both callers ensure. With 3 records and index 1, one
  // record is copied before the pending one and two after it.
  const int32_t old = list->count > 0 && list->records ? list->count : 0;
  auto* block = static_cast<PointRecord*>(
      std::malloc(static_cast<size_t>(old + 1) * sizeof(PointRecord)));
  if (!block) return;
  if (index > 0) std::memcpy(block, list->records, static_cast<size_t>(index) * sizeof(PointRecord));
  block[index] = list->pending;
  if (old > index)
    std::memcpy(block + index + 1, list->records + index,
                static_cast<size_t>(old - index) * sizeof(PointRecord));
  std::free(list->records);
  list->records = block;
  list->count = old + 1;
  PointList_Save(list);
}

}  // namespace

// The old pointer is overwritten unread, so this suits a fresh record; on a list that holds
// records it would leak their block.
int32_t PointList_Init(PointList* list) {
  SetDefaultPath(list);
  list->count = 0;
  list->records = nullptr;
  return 0;
}

int32_t PointList_Reset(PointList* list) {
  SetDefaultPath(list);
  MakeEmpty(list);
  return 1;
}

void PointList_Save(PointList* list) {
  WCHAR path[kPkgPathMax];
  if (!WidePath(list, path)) return;
  const std::vector<uint8_t> image = FileImage(list);
  SmallFile_Replace(path, image.data(), image.size());
}

void PointList_Load(PointList* list) {
  const FileRecords got = ReadFile(list, false);
  MakeEmpty(list);
  if (got.read != PointListRead::kWhole || got.count == 0) {
    std::free(got.records);
    return;
  }
  list->records = got.records;
  list->count = got.count;
}

PointListRead PointList_LoadSound(PointList* list, PointRecordCheck keep) {
  // The check compacts the block in place: `kept` never passes `i`, so no unread record is
  // overwritten. If the second of three is refused, the third moves to index 1 and two remain.
  FileRecords got = ReadFile(list, true);
  MakeEmpty(list);
  int32_t kept = 0;
  for (int32_t i = 0; i < got.count; ++i)
    if (!keep || keep(got.records[i])) got.records[kept++] = got.records[i];
  if (kept < got.count) got.read = PointListRead::kDamaged;
  if (kept == 0) {
    std::free(got.records);
  } else {
    list->records = got.records;
    list->count = kept;
  }
  // The file matches the list again: what was left out leaves the file
  // too. A refused file is no list this reader knows and stays as it is.
  if (got.read == PointListRead::kDamaged) PointList_Save(list);
  return got.read;
}

void PointList_TellDamage(const PointList* list, PointListRead read) {
  if (read == PointListRead::kWhole) return;
  char file[kPointPathSize];
  std::memcpy(file, list->path, sizeof file);
  file[sizeof file - 1] = '\0';
  // The wording follows the list's present count, so call this before the list is edited.
  Notice_DamagedFile(file, list->count > 0 ? "its damaged records are left out" : "the list starts empty");
}

bool PointRecord_OnGlobe(float x, float y) {
  return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= kLongitudeLimit &&
         std::fabs(y) <= kLatitudeLimit;
}

bool PointRecord_NameSound(const uint8_t* field, size_t size) {
  if (!field) return false;
  // The limit of 52 bytes matches the wide buffer below, which has room for 53 characters. An
  // empty name passes.
  if (size > sizeof(PointRecord::data)) size = sizeof(PointRecord::data);
  size_t n = 0;
  while (n < size && field[n]) ++n;
  const auto clean = [field](size_t length) {
    if (length == 0) return true;
    WCHAR wide[sizeof(PointRecord::data) + 1];
    const int32_t got = SystemText_ToWide(reinterpret_cast<const char*>(field), static_cast<int32_t>(length),
                                          wide, static_cast<int32_t>(sizeof wide / sizeof wide[0]));
    if (got <= 0) return false;
    for (int32_t i = 0; i < got; ++i)
      if (wide[i] < kFirstPrintable || wide[i] == kDelete || wide[i] == kNoCharacter) return false;
    return true;
  };
  if (clean(n)) return true;
  // If a 5-byte name fails and ends in 0xB0, its first 4 bytes decide. A lone lead byte is
  // refused, since n must exceed 1.
  return n > 1 && field[n - 1] >= kFirstLeadByte && field[n - 1] != kNoLeadByte && clean(n - 1);
}

// Only the coordinates are set here; the pending record's 52 data bytes go in as the caller left
// them.
void PointList_Append(PointList* list, float x, float y, intptr_t) {
  list->pending.x = x;
  list->pending.y = y;
  InsertAt(list, list->count > 0 ? list->count : 0);
}

void PointList_Insert(PointList* list, int32_t index) {
  const int32_t count = list->count > 0 ? list->count : 0;
  InsertAt(list, index < 0 ? 0 : index > count ? count : index);
}

int32_t PointList_Delete(PointList* list, int32_t index) {
  if (index >= list->count) return -2;
  // A negative index also gets here on an empty list, and an empty file is then written.
  if (index < 0) {
    MakeEmpty(list);
  } else {
    // With 5 records and index 1, three move down; for the last record nothing moves. The block
    // keeps its size.
    std::memmove(list->records + index, list->records + index + 1,
                 static_cast<size_t>(list->count - index - 1) * sizeof(PointRecord));
    --list->count;
  }
  PointList_Save(list);
  return index;
}

int32_t PointList_Replace(PointList* list) {
  // Inserting and deleting do not adjust `current`, so the caller must keep it on the intended
  // record.
  const int32_t index = list->current;
  if (index < 0 || index >= list->count) return -1;
  list->records[index] = list->pending;
  PointList_Save(list);
  return index;
}

}  // namespace kit
