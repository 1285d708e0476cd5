#include "kit/point_list.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "kit/small_file.h"
#include "platform/platform.h"

namespace kit {
namespace {

void SetDefaultPath(PointList* list) {
  std::memset(list->path, 0, sizeof list->path);
  std::memcpy(list->path, kPointListDefaultPath, sizeof kPointListDefaultPath);
}

void MakeEmpty(PointList* list) {
  std::free(list->records);
  list->records = nullptr;
  list->count = 0;
}

// The list's path as UTF-16; false when it is not terminated within its
// field or does not convert.
bool WidePath(const PointList* list, WCHAR (&wide)[kPkgPathMax]) {
  if (strnlen(list->path, sizeof list->path) >= sizeof list->path) return false;
  return Pkg_PathToWide(list->path, wide);
}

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
    if (!ReadFile(file, at, piece, &got, nullptr) || got != piece) return false;
    at += got;
    count -= got;
  }
  return true;
}

// The records the file holds, in a new block; false for any file that is
// not a whole point list.
bool ReadRecords(HANDLE file, int32_t* count, PointRecord** records) {
  DWORD high = 0;
  SetLastError(ERROR_SUCCESS);
  const DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
  const uint64_t size = static_cast<uint64_t>(high) << 32 | low;
  uint8_t header[kPointListHeaderSize];
  if (size < kPointListHeaderSize || !ReadExactly(file, header, sizeof header)) return false;
  if (std::memcmp(header, kPointListVersion, kPointListVersionSize) != 0 &&
      std::memcmp(header, kPointListOldVersion, kPointListVersionSize) != 0)
    return false;
  const int32_t n = LoadLeI32(header + kPointListVersionSize);
  if (n <= 0) return false;
  const uint64_t bytes = static_cast<uint64_t>(n) * kPointRecordSize;
  if (bytes > size - kPointListHeaderSize) return false;  // a count the file does not hold
  std::vector<uint8_t> image(static_cast<size_t>(bytes));
  if (!ReadExactly(file, image.data(), bytes)) return false;
  auto* block = static_cast<PointRecord*>(std::malloc(static_cast<size_t>(bytes)));
  if (!block) return false;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* in = image.data() + static_cast<size_t>(i) * kPointRecordSize;
    block[i].x = LoadLeF32(in);
    block[i].y = LoadLeF32(in + 4);
    std::memcpy(block[i].data, in + 8, sizeof block[i].data);
  }
  *count = n;
  *records = block;
  return true;
}

// A new block with the pending record at `index` among the old ones; the
// list is unchanged when there is no memory.
void InsertAt(PointList* list, int32_t index) {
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
  WCHAR path[kPkgPathMax];
  HANDLE file = WidePath(list, path)
                    ? CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr)
                    : INVALID_HANDLE_VALUE;
  int32_t count = 0;
  PointRecord* records = nullptr;
  const bool read = file != INVALID_HANDLE_VALUE && ReadRecords(file, &count, &records);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  MakeEmpty(list);
  if (!read) return;
  list->records = records;
  list->count = count;
}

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
  if (index < 0) {
    MakeEmpty(list);
  } else {
    std::memmove(list->records + index, list->records + index + 1,
                 static_cast<size_t>(list->count - index - 1) * sizeof(PointRecord));
    --list->count;
  }
  PointList_Save(list);
  return index;
}

int32_t PointList_Replace(PointList* list) {
  const int32_t index = list->current;
  if (index < 0 || index >= list->count) return -1;
  list->records[index] = list->pending;
  PointList_Save(list);
  return index;
}

}  // namespace kit
