/*
 * Answers repeated reads of a region's stretches from memory and decodes the others through
 * routefile::ReadStretch. StretchCache_Read matches on selected member, offset and length
 * together; a miss is decoded straight into the caller's buffer, then copied into the list. A
 * running read count stamps each entry, and the stamps decide which one leaves when the byte
 * budget runs short.
 */
#include "core/route/stretch_cache.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/route/route_net_file.h"
#include "kit/pkg.h"

namespace {

struct Kept {
  int32_t member;  // the archive entry
  int64_t at, end;
  uint64_t used;  // the read count when last read
  std::vector<uint8_t> bytes;
};

int32_t SelectedMember(kit::PkgArchive* const* cell) { return cell && *cell ? (*cell)->current : -1; }

}  // namespace

struct StretchCache {
  std::vector<Kept> kept;
  // Sum of the sizes in kept, adjusted with each addition and eviction.
  int64_t bytes = 0;
  uint64_t reads = 0;
  int64_t decodes = 0;
};

StretchCache* StretchCache_Create() { return new (std::nothrow) StretchCache(); }

void StretchCache_Free(StretchCache* cache) { delete cache; }

int64_t StretchCache_Decodes(const StretchCache* cache) { return cache ? cache->decodes : 0; }

bool StretchCache_Read(StretchCache* cache, kit::PkgArchive** cell, int64_t at, void* out, uint32_t raw,
                       int64_t* end) {
  if (!cache) return routefile::ReadStretch(cell, at, out, raw, end);
  const int32_t member = SelectedMember(cell);
  ++cache->reads;
  for (Kept& k : cache->kept) {
    if (k.member != member || k.at != at || k.bytes.size() != raw) continue;
    if (raw) std::memcpy(out, k.bytes.data(), raw);
    *end = k.end;
    k.used = cache->reads;
    return true;
  }
  ++cache->decodes;
  if (!routefile::ReadStretch(cell, at, out, raw, end)) return false;
  if (member < 0 || raw > kStretchCacheLargest) return true;
  // Room is made before adding: with 400 KiB kept, a 128 KiB stretch would make 528 KiB, so the
  // entry with the lowest stamp goes first.
  while (cache->bytes + raw > kStretchCacheBytes && !cache->kept.empty()) {
    size_t oldest = 0;
    for (size_t i = 1; i < cache->kept.size(); ++i)
      if (cache->kept[i].used < cache->kept[oldest].used) oldest = i;
    cache->bytes -= static_cast<int64_t>(cache->kept[oldest].bytes.size());
    // List order means nothing, so the last entry can fill the gap.
    cache->kept[oldest] = std::move(cache->kept.back());
    cache->kept.pop_back();
  }
  const auto* decoded = static_cast<const uint8_t*>(out);
  cache->kept.push_back({member, at, *end, cache->reads, std::vector<uint8_t>(decoded, decoded + raw)});
  cache->bytes += raw;
  return true;
}
