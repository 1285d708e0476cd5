// The decoded bytes of a routing member's latest stretches (node, junction
// and turn data), kept for the next load of the same region: a search held
// to two working regions walks back into a region it returned a moment
// before, and decoding its stretches again was most of such a reload. The
// bytes are the member's as decoded, never what a planning splices into a
// region's arrays. Least recently read stretches go first past a budget.
//
// Threads: whoever loads regions (route_regions.h), under the engine's or
// the navigator's BusyState word and the engine's map archive lock.
#pragma once

#include <cstdint>

namespace kit {
struct PkgArchive;
}

struct StretchCache;

inline constexpr int64_t kStretchCacheBytes = 512 * 1024;
// Larger stretches are decoded every time.
inline constexpr int64_t kStretchCacheLargest = kStretchCacheBytes / 4;

// An empty cache; null when memory runs out (reads then decode every time).
StretchCache* StretchCache_Create();
void StretchCache_Free(StretchCache* cache);

// routefile::ReadStretch of the selected member, from the cache when it
// holds that member's stretch at `at` with `raw` bytes; a stretch decoded
// here is kept. A null cache decodes.
bool StretchCache_Read(StretchCache* cache, kit::PkgArchive** cell, int64_t at, void* out, uint32_t raw,
                       int64_t* end);

// Stretches decoded through the cache since it was made (for tests and
// benchmarks).
int64_t StretchCache_Decodes(const StretchCache* cache);
