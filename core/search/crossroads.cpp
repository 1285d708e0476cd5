/*
 * Finds the crossroads of a named road and reports them through the request's callback. A query
 * passes from Search_OnQuery600 through Search_ByCrossing to Search_CrossroadsOf, which allocates
 * one CrossingWork that the later steps share. Crossing_ForRoad fills its ids and points from the
 * packed index, Crossing_ScanRoads then assigns each point a road piece, and Search_Crossroad
 * groups, filters and reports. That order is needed, since each step reads what the one before it
 * left in the record.
 */
#include "core/search/crossroads.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/map/huffman.h"
#include "core/map/layer_cursor.h"
#include "core/map/layer_table.h"
#include "core/map/map_attr.h"
#include "core/map/map_context.h"
#include "core/map/map_member.h"
#include "core/map/map_sub_header.h"
#include "core/map/map_table.h"
#include "core/search/feature_lookup.h"
#include "core/search/search_run.h"
#include "kit/geom_polyline.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "kit/zeroed.h"

namespace {

constexpr int kHeaderBytes = 12;
constexpr int kDataAt = 32;  // sub-header: offset and size of the crossing data
constexpr int kRoadFirst = 200;
constexpr int kRoadNameMin = 2;
constexpr int kRoadNameMax = 30;

// The tables of the crossing data, read whole.
struct CrossingTables {
  // After ReadTables succeeds, blocks * perBlock >= records, so record / perBlock is a valid index
  // into blockOffsets.
  int32_t records = 0, perBlock = 0, blocks = 0;
  std::vector<int32_t> blockOffsets;
  std::vector<kit::ObjId> roads;
  std::vector<uint8_t> counts;
};

// The 12-byte head plus 6 bytes for each further crossing: 3 crossings take 12 + 2 * 6 = 24 bytes.
// A count of 0 still gives 6, so an empty record takes up space and has to be stepped over.
int64_t RecordBytes(uint8_t count) { return 6 + 6 * static_cast<int64_t>(count); }

// Reads and checks the header and tables: K >= 1, B >= ceil(N / K), all
// within the data, the data within the member.
bool ReadTables(MapContext* map, const uint8_t* subHeader, CrossingTables* t) {
  const int32_t offset = kit::LoadLeI32(subHeader + kDataAt);
  const int32_t size = kit::LoadLeI32(subHeader + kDataAt + 4);
  if (offset < 0 || size < kHeaderBytes) return false;
  // Held across selecting the member and reading it, because both go through the engine's one
  // archive cell.
  MapArchiveLock lock(map->engine);
  kit::PkgArchive** cell = &map->engine->archive;
  if (!Map_EnsureMember(cell, map)) return false;
  const kit::PkgArchive* a = *cell;
  if (static_cast<int64_t>(offset) + size > a->entries[a->current].size) return false;
  uint8_t header[kHeaderBytes];
  if (!Member_ReadAt(cell, offset, header, kHeaderBytes)) return false;
  t->records = kit::LoadLeI32(header);
  t->perBlock = kit::LoadLeI32(header + 4);
  t->blocks = kit::LoadLeI32(header + 8);
  const int64_t n = t->records, k = t->perBlock, b = t->blocks;
  // The 64-bit product cannot overflow. With N = 10 and K = 4 at least 3 blocks are needed; 2
  // would leave records 8 and 9 without an offset.
  if (n < 0 || k < 1 || b < 0 || b * k < n) return false;
  // Four bytes for each block offset, then four for the road id and one for the crossing count of
  // each record. The sum is compared with the data size before allocating, so a damaged count
  // cannot ask for more memory than the data could fill.
  const int64_t tables = 4 * b + 5 * n;
  if (kHeaderBytes + tables > size) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(tables));
  if (!Member_ReadAt(cell, static_cast<int64_t>(offset) + kHeaderBytes, bytes.data(),
                     static_cast<int32_t>(tables)))
    return false;
  const uint8_t* p = bytes.data();
  t->blockOffsets.resize(static_cast<size_t>(b));
  // Steps p past the value and reads from where it stood, so p ends at the start of the next
  // table.
  for (auto& o : t->blockOffsets) o = kit::LoadLeI32((p += 4) - 4);
  t->roads.resize(static_cast<size_t>(n));
  for (auto& r : t->roads) r = kit::LoadLeU32((p += 4) - 4);
  t->counts.assign(p, p + n);
  return true;
}

// Decodes block b from the member; empty when it cannot be had.
struct Block {
  // Owned, and released with std::free; null whenever the last decode failed, which
  // Crossing_ForRoad tests before using it.
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  ~Block() { std::free(bytes); }
};

// Drops the previous block first, so a failure leaves the holder empty instead of holding another
// block's records.
bool DecodeBlock(MapContext* map, int32_t offset, Block* block) {
  std::free(block->bytes);
  block->bytes = nullptr;
  block->size = 0;
  if (offset < 0) return false;
  MapArchiveLock lock(map->engine);
  kit::PkgArchive** cell = &map->engine->archive;
  if (!Map_EnsureMember(cell, map)) return false;
  const kit::PkgArchive* a = *cell;
  if (static_cast<int64_t>(offset) + kHuffHeaderSize > a->entries[a->current].size) return false;
  if (kit::Pkg_Seek(*cell, nullptr, -1, offset, 0) < 0) return false;
  if (!Huff_ReadMemberMalloc(cell, &block->bytes, 0, &block->size)) {
    block->bytes = nullptr;
    block->size = 0;
    return false;
  }
  return true;
}

// Crossings past kCrossingsMax are dropped without an error, which keeps count a valid bound for
// all three arrays.
void Append(CrossingWork* work, kit::ObjId id, float x, float y) {
  if (work->count >= kCrossingsMax) return;
  work->ids[work->count] = id;
  work->points[work->count] = {x, y};
  ++work->count;
}

// An exact byte comparison, so case matters; names outside 2 to 30 bytes match nothing.
bool NameEquals(const char* name, size_t length, const char* featureName, uint8_t featureLength) {
  return featureLength == length && length >= kRoadNameMin && length <= kRoadNameMax &&
         std::memcmp(name, featureName, length) == 0;
}

// Visits every road feature of every tile named `name` (the search's rule).
template <class Fn>
bool ForEachNamedRoad(const MapContext* map, const char* name, Fn fn) {
  const size_t length = strnlen(name, kSearchRoadNameBytes);
  const LayerTable* table = LayerTable_Walkable(map, kLayerRoad);
  // Without a walkable road layer the bound is -1 and the loop below runs zero times; otherwise
  // the tile numbered `tiles` is visited too.
  const int32_t tiles = table ? table->tiles : -1;
  for (int32_t tile = 0; tile <= tiles && Search_Running(); ++tile)
    for (int32_t l = 0; l < kLayersPerKind; ++l) {
      LayerCursor c;
      // A visitor that returns false ends the whole walk, not just this layer.
      for (auto* f = Layer_First(map, tile, kRoadFirst + l, &c); f; f = Layer_Next(map, &c))
        if (NameEquals(name, length, f->name, *f->nameLength) && !fn(f)) return false;
    }
  return true;
}

bool SameAttributes(const CrossingMatch& a, const CrossingMatch& b) {
  return std::memcmp(a.attributes, b.attributes, kCategoryBytes) == 0;
}

void Report(const CrossingWork* work, int32_t i, SearchRequest* request) {
  CrossroadHit hit;
  std::memset(&hit, 0, sizeof hit);
  hit.user = request->user;
  hit.road = work->matches[i].road;
  std::memcpy(hit.roadName, work->name, sizeof hit.roadName);
  hit.crossing = work->ids[i];
  hit.x = work->points[i].x;
  hit.y = work->points[i].y;
  if (request->callback) request->callback(kQueryCrossroads, &hit);
}

}  // namespace

int32_t Search_OnQuery600(int32_t query, SearchRequest* request) {
  if (query != kQueryCrossroads || !request) return 0;
  Search_ByCrossing(request->map, request->crossing.roadName, request);
  return 0;
}

// Sets the run word before anything else because the loops below it stop when Search_Running
// fails. A caller that enters at Search_CrossroadsOf must have the word set already, or no road is
// found and the result is 0.
int32_t Search_ByCrossing(MapContext** map, const char* roadName, SearchRequest* request) {
  if (!roadName || strnlen(roadName, kSearchRoadNameBytes) < kRoadNameMin) return 0;
  Search_SetRun(1);
  MapContext* m = MapHandle_Context(map);
  uint8_t subHeader[kTableSubHeaderSize];
  if (!m || !Map_ReadTableEntry(m, kTableCrossings, subHeader)) return 0;
  return Search_CrossroadsOf(map, roadName, subHeader, request);
}

int32_t Search_CrossroadsOf(MapContext** mapHandle, const char* roadName, const uint8_t* subHeader,
                            SearchRequest* request) {
  MapContext* map = MapHandle_Context(mapHandle);
  if (!map || !roadName || !subHeader || !request ||
      kit::LoadLeI32(subHeader + kDataAt + 4) < 1)
    return 0;
  // The zero fill matters: road 0 means no piece assigned yet, and the name copied below stays
  // NUL-terminated because at most kSearchRoadNameBytes - 1 bytes are written.
  auto* work = kit::Zeroed<CrossingWork>();
  if (!work) return 0;
  // The category filter needs the attributes, which a keyword search may
  // not have loaded yet.
  Attr_EnsureLoaded(map);
  const size_t length = strnlen(roadName, kSearchRoadNameBytes - 1);
  std::memcpy(work->name, roadName, length);
  kit::ObjId first = 0;
  bool found = false;
  // Stops at the first piece with the name; its id alone selects the index records.
  ForEachNamedRoad(map, work->name, [&](const FeatureView* f) {
    std::memcpy(&first, f->id, sizeof first);
    found = true;
    return false;
  });
  if (found) {
    Crossing_ForRoad(map, subHeader, &first, work);
    Crossing_ScanRoads(map, work);
    Search_Crossroad(map, work, request);
  }
  // Counts gathered crossings, not reported ones: those with no piece in reach or refused by the
  // filter are included.
  const int32_t count = work->count;
  std::free(work);
  return count;
}

void Crossing_ForRoad(MapContext* map, const uint8_t* subHeader, const kit::ObjId* road,
                      CrossingWork* work) {
  CrossingTables t;
  if (!ReadTables(map, subHeader, &t)) return;
  Block block;
  int32_t held = -1;
  // Walks all records without stopping at a match, since one road may own several. With K = 4 and
  // N = 10, record 9 lies in block 2, whose first record is 8; that block holds min(4, 2) = 2
  // records, and the wanted one is number 1 in it.
  for (int32_t i = 0; i < t.records && Search_Running(); ++i) {
    if (t.roads[static_cast<size_t>(i)] != *road) continue;
    const int32_t b = i / t.perBlock;
    if (b != held) {
      // Noted before decoding, so a block that fails is not tried again for its other records;
      // they are skipped by the null test below.
      held = b;
      if (!DecodeBlock(map, t.blockOffsets[static_cast<size_t>(b)], &block)) continue;
    }
    if (!block.bytes) continue;
    const int32_t firstRecord = b * t.perBlock;
    const int32_t inBlock = std::min<int32_t>(t.perBlock, t.records - firstRecord);
    Crossing_DecodeBlock(block.bytes, block.size, t.counts.data() + firstRecord, inBlock,
                         i - firstRecord, work);
  }
}

bool Crossing_DecodeBlock(const uint8_t* block, uint32_t size, const uint8_t* counts,
                          int32_t records, int32_t record, CrossingWork* work) {
  if (!block || record < 0 || record >= records) return false;
  int64_t at = 0;
  // Records have no offsets of their own, so the start is the sum of the sizes before it: counts
  // {2, 0, 3} put record 2 at 18 + 6 = 24, and the block must then hold at least 48 bytes.
  for (int32_t r = 0; r < record; ++r) at += RecordBytes(counts[r]);
  const uint8_t c = counts[record];
  if (at + RecordBytes(c) > size) return false;
  if (c == 0) return true;
  const uint8_t* p = block + at;
  const kit::ObjId head = kit::LoadLeU32(p);
  // Kept in 64 bits so that adding steps from damaged data cannot overflow.
  int64_t x = kit::LoadLeI32(p + 4), y = kit::LoadLeI32(p + 8);
  Append(work, head, static_cast<float>(x), static_cast<float>(y));
  p += kCrossingHeadBytes;
  for (int k = 1; k < c; ++k, p += kCrossingStepBytes) {
    const auto diff = static_cast<int16_t>(kit::LoadLeU16(p));
    x += static_cast<int16_t>(kit::LoadLeU16(p + 2));
    y += static_cast<int16_t>(kit::LoadLeU16(p + 4));
    // The id difference is taken from the head each time, while x and y accumulate. Sign extension
    // and unsigned wraparound make a difference of -5 give head - 5.
    Append(work, head + static_cast<uint32_t>(static_cast<int32_t>(diff)),
           static_cast<float>(x), static_cast<float>(y));
  }
  return true;
}

void Crossing_ScanRoads(const MapContext* map, CrossingWork* work) {
  // One heap buffer is reused for all pieces. If it cannot be had, no crossing gets a road and so
  // none is reported.
  std::unique_ptr<FeaturePolyline> polyline(new (std::nothrow) FeaturePolyline);
  if (!polyline) return;
  ForEachNamedRoad(map, work->name, [&](const FeatureView* f) {
    const int32_t count = Feature_DecodePolyline(map, f, polyline.get());
    kit::ObjId id;
    std::memcpy(&id, f->id, sizeof id);
    Crossing_Locate(polyline->points, count, &id, work);
    return true;
  });
}

void Crossing_Locate(const kit::PointF* points, int32_t count, const kit::ObjId* piece,
                     CrossingWork* work) {
  for (int32_t i = 0; i < work->count; ++i) {
    kit::PointF foot{};
    int32_t index = 0;
    float distance = 0;
    if (!kit::Geom_PointOnPolyline(points, count, work->points[i].x, work->points[i].y, &foot,
                                   &index, kCrossingTolerance, &distance))
      continue;
    CrossingMatch& m = work->matches[i];
    const auto whole = static_cast<int32_t>(distance);
    // The first piece in reach is taken whatever its distance, as the zeroed field would otherwise
    // look like a perfect fit. Later ones must be nearer in whole units: after 12.9, a piece at
    // 12.3 does not replace it, since both truncate to 12.
    if (m.road == 0 || whole < m.distance) {
      m.distance = whole;
      m.road = *piece;
    }
  }
}

void Search_Crossroad(const MapContext* map, CrossingWork* work, SearchRequest* request) {
  const int32_t n = work->count;
  CrossingMatch* m = work->matches;
  for (int32_t i = 0; i < n; ++i) {
    if (m[i].road == 0 || m[i].marker == 0xFF) continue;
    uint8_t bytes[4];
    Attr_OfFeature(map, &m[i].road, bytes);
    // Fetches once per road and shares the bytes with its later crossings; the marker keeps them
    // from being looked up again.
    for (int32_t k = i; k < n; ++k)
      if (m[k].road == m[i].road && m[k].marker != 0xFF) {
        std::memcpy(m[k].attributes, bytes, kCategoryBytes);
        m[k].marker = 0xFF;
      }
  }
  // Needs the attributes from the loop above. Going upwards lets merges chain: with equal
  // attributes and y, and x at 0, 3000 and 6000, the second takes the first's road, and the third
  // then joins through the second although it is 6000 from the first.
  for (int32_t j = 0; j < n; ++j)
    for (int32_t k = j + 1; k < n; ++k)
      if (m[j].road && m[k].road && m[j].road != m[k].road && SameAttributes(m[j], m[k]) &&
          std::fabs(work->points[j].x - work->points[k].x) < kCrossingMergeReach &&
          std::fabs(work->points[j].y - work->points[k].y) < kCrossingMergeReach)
        m[k].road = m[j].road;
  const uint8_t* filter = request->crossing.category;
  // An uncancelled pass clears every road, so the next pass finds none and ends the loop.
  for (bool any = true; any && Search_Running();) {
    any = false;
    for (int32_t i = 0; i < n && Search_Running(); ++i) {
      if (m[i].road == 0) continue;
      any = true;
      // One test stands for the group, because crossings sharing a road here have equal
      // attributes. An accepted road is reported together: roads {7, 9, 7} come out as crossings
      // 0, 2, 1.
      if (Category_Accepts(filter, m[i].attributes)) {
        Report(work, i, request);
        for (int32_t k = i + 1; k < n; ++k)
          if (m[k].road == m[i].road) {
            Report(work, k, request);
            // Cleared only after Report, which reads the road from this record; the zero keeps the
            // crossing from being reported twice.
            m[k].road = 0;
          }
      }
      m[i].road = 0;
    }
  }
}
