/*
 * Links border nodes to their twins on other maps, either by reading the pairs from the cache file
 * or by matching positions. NeiBrd_Build tries NeiBrd_Load first, and only when that refuses the
 * file does it run NeiBrd_Pair and then NeiBrd_Save. The file holds bare pairs without keys, so
 * loading and saving have to walk the maps and their nodes in the same order, and the border nodes
 * must be in cache->borders before any of this runs.
 */
#include "core/route/neighbour_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/map/map_context.h"
#include "core/map/map_engine.h"
#include "core/route/border_costs.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "kit/small_file.h"

namespace {

bool FilePath(const ClbCache* cache, char* out, size_t size) {
  const MapCatalog* c = cache->engine->catalog;
  std::string_view dir = FieldText(c->mapDir, sizeof c->mapDir);
  // The two parts are joined with nothing between them, and a path cut short by the buffer is
  // refused below.
  const int n = std::snprintf(out, size, "%.*s%s", static_cast<int>(dir.size()), dir.data(),
                              kNeighbourFile);
  return n > 0 && static_cast<size_t>(n) < size;
}

int64_t NodeTotal(const ClbCache* cache) {
  int64_t total = 0;
  for (int32_t i = 0; i < cache->borderMaps; ++i) total += std::max(cache->borders[i].count, 0);
  return total;
}

// A twin names a catalogued map with border data and one of its nodes, or
// is -1/-1.
bool TwinValid(const ClbCache* cache, int16_t map, int16_t node) {
  if (map == -1 && node == -1) return true;
  return map >= 0 && map < cache->borderMaps && node >= 0 && node < cache->borders[map].count;
}

void ClearTwins(ClbCache* cache) {
  for (int32_t i = 0; i < cache->borderMaps; ++i) {
    MapBorders& b = cache->borders[i];
    for (int32_t k = 0; k < b.count; ++k) b.nodes[k].twinMap = b.nodes[k].twinNode = -1;
  }
}

// Touching edges count as overlap, so maps that only share a border line are still compared.
bool Overlap(const RegionEntry& a, const RegionEntry& b) {
  return a.box[0] <= b.box[2] && b.box[0] <= a.box[2] && a.box[1] <= b.box[3] &&
         b.box[1] <= a.box[3];
}

bool Inside(const MapPointF& p, const RegionEntry& e) {
  return p.x >= e.box[0] && p.x <= e.box[2] && p.y >= e.box[1] && p.y <= e.box[3];
}

}  // namespace

int32_t NeiBrd_Stamp(const ClbCache* cache) {
  const kit::PkgArchive* a = cache && cache->engine ? cache->engine->archive : nullptr;
  if (!a || a->entryCount <= 0 || !a->entries) return 0;
  const kit::PkgEntry& last = a->entries[a->entryCount - 1];
  // The end of the last entry is cut to 32 bits. A result of 0 is refused by NeiBrd_Load, just as
  // when no package is open.
  return static_cast<int32_t>(last.offset + last.size);
}

int32_t NeiBrd_Load(ClbCache* cache) {
  if (!cache || !cache->borders) return 0;
  char path[kit::kPkgPathMax];
  WCHAR wide[kit::kPkgPathMax];
  if (!FilePath(cache, path, sizeof path) || !kit::Pkg_PathToWide(path, wide)) return 0;
  const int64_t total = NodeTotal(cache);
  const int64_t expected = kNeighbourHeaderBytes + 4 * total;
  // One byte more than the file may hold tells a longer file from an exact one.
  std::vector<uint8_t> bytes(static_cast<size_t>(expected) + 1);
  const int64_t read = kit::SmallFile_Read(wide, bytes.data(), bytes.size());
  // With 10 nodes 76 bytes are expected and 77 asked for, so an 80-byte file reads as 77 and is
  // refused.
  if (read != expected) return 0;
  const int32_t stamp = NeiBrd_Stamp(cache);
  if (stamp == 0 || kit::LoadLeI32(bytes.data() + kNeighbourStampAt) != stamp) return 0;
  const uint8_t* pairs = bytes.data() + kNeighbourHeaderBytes;
  // All pairs are checked before the first is stored, so a bad one near the end leaves the twins
  // as they were.
  for (int64_t g = 0; g < total; ++g)
    if (!TwinValid(cache, static_cast<int16_t>(kit::LoadLeU16(pairs + 4 * g)),
                   static_cast<int16_t>(kit::LoadLeU16(pairs + 4 * g + 2))))
      return 0;
  int64_t g = 0;
  for (int32_t i = 0; i < cache->borderMaps; ++i) {
    MapBorders& b = cache->borders[i];
    for (int32_t k = 0; k < b.count; ++k, ++g) {
      b.nodes[k].twinMap = static_cast<int16_t>(kit::LoadLeU16(pairs + 4 * g));
      b.nodes[k].twinNode = static_cast<int16_t>(kit::LoadLeU16(pairs + 4 * g + 2));
    }
  }
  return 1;
}

void NeiBrd_Pair(ClbCache* cache) {
  if (!cache || !cache->borders) return;
  ClearTwins(cache);
  const MapCatalog* c = cache->engine->catalog;
  const int32_t maps = std::min(cache->borderMaps, kCatalogEntries);
  for (int32_t i = 0; i < maps; ++i) {
    MapBorders& a = cache->borders[i];
    // Starting after i, two maps meet once, and a match sets both ends together.
    for (int32_t j = i + 1; j < maps; ++j) {
      MapBorders& b = cache->borders[j];
      if (a.count == 0 || b.count == 0 || !Overlap(c->entries[i], c->entries[j])) continue;
      // Each node pairs with the nearest node of the other map within the
      // tolerance that has no twin yet, one to one: where two roads cross
      // the line between the maps within a few units of each other (a
      // bridge over a road there), each keeps its own twin, which the
      // compiler puts on the very same point.
      for (int32_t k = 0; k < a.count; ++k) {
        // A node already paired with an earlier map keeps that twin.
        if (a.nodes[k].twinMap != -1 || !Inside(a.points[k], c->entries[j])) continue;
        int32_t best = -1;
        float nearest = 0;
        for (int32_t l = 0; l < b.count; ++l) {
          if (b.nodes[l].twinMap != -1) continue;
          const float dx = std::fabs(a.points[k].x - b.points[l].x);
          const float dy = std::fabs(a.points[k].y - b.points[l].y);
          // The tolerance applies to each axis, so a node 3 units off both ways still qualifies.
          // Among those left the squared distance decides: offsets (2, 2) give 8 and beat (3, 0)
          // with 9, and a tie keeps the lower index.
          if (dx > kTwinTolerance || dy > kTwinTolerance) continue;
          const float d = dx * dx + dy * dy;
          if (best < 0 || d < nearest) {
            best = l;
            nearest = d;
          }
        }
        if (best < 0) continue;
        a.nodes[k].twinMap = static_cast<int16_t>(j);
        a.nodes[k].twinNode = static_cast<int16_t>(best);
        b.nodes[best].twinMap = static_cast<int16_t>(i);
        b.nodes[best].twinNode = static_cast<int16_t>(k);
      }
    }
  }
}

int32_t NeiBrd_Save(const ClbCache* cache) {
  if (!cache || !cache->borders) return 0;
  char path[kit::kPkgPathMax];
  WCHAR wide[kit::kPkgPathMax];
  if (!FilePath(cache, path, sizeof path) || !kit::Pkg_PathToWide(path, wide)) return 0;
  // The vector starts zeroed, so the bytes between the version text and the stamp are 0.
  std::vector<uint8_t> bytes(static_cast<size_t>(kNeighbourHeaderBytes + 4 * NodeTotal(cache)));
  std::memcpy(bytes.data(), kNeighbourVersion, sizeof kNeighbourVersion);
  kit::StoreLeU32(bytes.data() + kNeighbourStampAt, static_cast<uint32_t>(NeiBrd_Stamp(cache)));
  size_t at = kNeighbourHeaderBytes;
  for (int32_t i = 0; i < cache->borderMaps; ++i) {
    const MapBorders& b = cache->borders[i];
    for (int32_t k = 0; k < b.count; ++k, at += 4) {
      // A missing twin, -1, is stored as 0xFFFF and comes back as -1 through the int16_t cast in
      // NeiBrd_Load.
      kit::StoreLeU16(bytes.data() + at, static_cast<uint16_t>(b.nodes[k].twinMap));
      kit::StoreLeU16(bytes.data() + at + 2, static_cast<uint16_t>(b.nodes[k].twinNode));
    }
  }
  return kit::SmallFile_Replace(wide, bytes.data(), bytes.size()) ? 1 : 0;
}

int32_t NeiBrd_Build(ClbCache* cache) {
  if (NeiBrd_Load(cache)) return 1;
  NeiBrd_Pair(cache);
  // The result of the save is not needed here: the twins in memory are already set, and without a
  // valid file the next start pairs again.
  NeiBrd_Save(cache);
  return 1;
}
