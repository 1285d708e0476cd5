/*
 * Sizes, allocates and frees the pool blocks that hold map tables, and tells whether a pointer
 * lies in one of them. The size comes from a package member read under the archive lock. Each
 * block's pointer and size are kept in step, so the range tests answer false once a block is
 * released.
 */
#include "core/map/fast_map.h"

#include <algorithm>
#include <limits>

#include "core/map/map_context.h"
#include "core/map/map_member.h"
#include "core/map/mem_pool.h"
#include "kit/le_bytes.h"

namespace {

constexpr int kParaFirst = 32;
constexpr int kParaSecond = 36;
constexpr int64_t kBufferSlack = 128;

// The summed sizes of "FastMapPara"; false when the member is missing or
// shorter than its record.
bool ReadPara(const char* prefix, MapEngine* engine, int64_t* a) {
  // Held over both the open and the read, since both work through the engine's one shared archive
  // handle.
  MapArchiveLock lock(engine);
  uint8_t para[kFastMapParaSize];
  if (!Map_OpenPackageMember(&engine->archive, prefix, "FastMapPara") ||
      !Member_ReadAt(&engine->archive, 0, para, kFastMapParaSize))
    return false;
  *a = static_cast<int64_t>(kit::LoadLeI32(para + kParaFirst)) +
       kit::LoadLeI32(para + kParaSecond);
  return true;
}

void FreeBlock(MapEngine* engine, uint8_t** block) {
  void* p = *block;
  MemPool_Free(engine->pool, &p);
  *block = nullptr;
}

}  // namespace

int32_t FastMap_Prepare(const char* memberPrefix, MapEngine* engine, FastMapRecord* record) {
  // Freed and zeroed before anything can fail, so each return of 0 leaves a record without a
  // buffer.
  FreeBlock(engine, &record->buffer);
  record->bufferSize = 0;
  int64_t a = 0;
  if (!ReadPara(memberPrefix, engine, &a)) return 0;
  if (record->mode == kFastMapRouteMode) a = std::max<int64_t>(a, kFastMapRouteMinimum);
  if (a <= 0) return 0;
  // Rounding down drops at most 7 bytes, which the slack more than covers: 1005 gives 1000 + 128 =
  // 1128, and the route minimum gives 1,474,688.
  int64_t size = (a / 8) * 8 + kBufferSlack;
  // The record keeps the size as an int32_t, so a larger sum is refused rather than cut.
  if (size > std::numeric_limits<int32_t>::max()) return 0;
  record->buffer = static_cast<uint8_t*>(MemPool_Alloc(engine->pool, static_cast<size_t>(size)));
  if (!record->buffer) return 0;
  record->bufferSize = static_cast<int32_t>(size);
  return 1;
}

void FastMap_ReleaseBuffers(MapEngine* engine, FastMapRecord* record) {
  FreeBlock(engine, &record->buffer);
  FreeBlock(engine, &record->roadBuffer);
  record->bufferSize = 0;
  record->roadBufferSize = 0;
}

bool FastMap_Holds(const FastMapRecord* record, const void* p) {
  auto* q = static_cast<const uint8_t*>(p);
  // The end is exclusive: a pointer just past the last byte is not held.
  return record->buffer && q >= record->buffer && q < record->buffer + record->bufferSize;
}

bool FastMap_HoldsRoad(const FastMapRecord* record, const void* p) {
  auto* q = static_cast<const uint8_t*>(p);
  return record->roadBuffer && q >= record->roadBuffer &&
         q < record->roadBuffer + record->roadBufferSize;
}
