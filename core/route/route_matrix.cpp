// The border cost matrices of one route mode read from the routing table
// (plain: one block per mode after the node data; packed: a Huffman stretch
// per region, read in runs of at most 1 MiB), and the block that holds them.
// Computing them by searches is route_matrix_compute.cpp's, above the search.
#include "core/route/route_matrix.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/map/huffman.h"
#include "core/map/map_context.h"
#include "core/map/map_member.h"
#include "core/map/mem_pool.h"
#include "core/route/route_net.h"
#include "core/route/route_net_file.h"
#include "kit/le_bytes.h"

namespace {

using routefile::Table;

constexpr int kModeTableWord = 4;  // packed routing sub-header: the per-mode tables
constexpr int64_t kRunSlack = 16;

// The position of a key in the header is also the number of its block or table: with keys {4, 9},
// key 9 gives 1, the second one. -1 when the file has no such mode.
int32_t ModeIndex(const RouteNetHeader& h, int32_t key) {
  for (int32_t i = 0; i < h.modeCount; ++i)
    if (h.modeKeys[i] == key) return i;
  return -1;
}

// The little-endian values read into the block, as numbers.
void DecodeValues(uint16_t* block, size_t count) {
  // Works in place: both bytes of an entry are loaded before that entry is overwritten, and no
  // later entry is touched.
  auto* bytes = reinterpret_cast<uint8_t*>(block);
  for (size_t i = 0; i < count; ++i) block[i] = kit::LoadLeU16(bytes + 2 * i);
}

bool ReadPlain(kit::PkgArchive** cell, MapContext* map, RouteNetwork* net, int32_t mode,
               int64_t bytes) {
  const Table t{map->directory[kTableRouting].offset, map->directory[kTableRouting].size};
  // Blocks of all modes have the same size and follow one another from region 0's offset: with 26
  // bytes a block, mode 2 starts 52 bytes in.
  const int64_t at = net->regions[0].matrixOffset + mode * bytes;
  // Testing `at` against the size first keeps the subtraction from going negative, and comparing
  // by subtraction avoids the sum at + bytes.
  if (net->regions[0].matrixOffset < 0 || at > t.size || bytes > t.size - at) return false;
  return routefile::Read(cell, t, at, net->matrices, bytes);
}

bool ReadPacked(kit::PkgArchive** cell, MapContext* map, RouteNetwork* net, int32_t mode) {
  const Table t{map->directory[kTableRouting].offset, map->directory[kTableRouting].size};
  // The sub-header is read relative to the routing table, but the offsets found in it and in the
  // pairs count from the start of the member.
  const Table member{0, routefile::MemberSize(cell)};
  uint8_t sub[kRouteSubHeaderBytes];
  if (!routefile::Read(cell, t, 0, sub, kRouteSubHeaderBytes)) return false;
  const int32_t regions = net->highestRegion + 1;
  std::vector<uint8_t> pairs(static_cast<size_t>(regions) * 8);
  // Each mode has one 8-byte pair per region, offset then size, regions without borders included:
  // with 10 regions, mode 1's pairs start 80 bytes after mode 0's.
  const int64_t at = kit::LoadLeI32(sub + 4 * kModeTableWord) +
                     static_cast<int64_t>(mode) * regions * 8;
  if (!routefile::Read(cell, member, at, pairs.data(), static_cast<int64_t>(pairs.size())))
    return false;
  // The scratch holds the longest run, no more than all the packed
  // matrices (a small map's fit a few pages of the heap, not a mapping).
  int64_t packedBytes = kRunSlack;
  // Clamping keeps a negative or huge size in a damaged table from distorting the sum; the run
  // check below then rejects that region.
  for (int32_t q = 0; q < regions; ++q)
    if (net->regions[q].borderCount > 0)
      packedBytes += std::clamp<int64_t>(kit::LoadLeI32(pairs.data() + 8 * q + 4), 0, static_cast<int64_t>(kMatrixScratch)) +
                     kHuffHeaderSize;
  const size_t scratchBytes = static_cast<size_t>(std::min<int64_t>(packedBytes, static_cast<int64_t>(kMatrixScratch)));
  void* scratchBlock = MemPool_Alloc(map->engine->pool, scratchBytes);
  if (!scratchBlock) return false;
  auto* scratch = static_cast<uint8_t*>(scratchBlock);
  auto* out = reinterpret_cast<uint8_t*>(net->matrices);
  bool ok = true;
  int32_t r = 0;
  while (ok && r < regions) {
    if (net->regions[r].borderCount == 0) {
      ++r;
      continue;
    }
    // A run: regions whose stretches follow one another and fit the scratch.
    const int64_t runStart = kit::LoadLeI32(pairs.data() + 8 * r);
    int64_t runBytes = 0;
    int32_t end = r;
    while (end < regions) {
      const int64_t offset = kit::LoadLeI32(pairs.data() + 8 * end);
      const int64_t size = kit::LoadLeI32(pairs.data() + 8 * end + 4);
      if (net->regions[end].borderCount == 0 && end > r) break;
      // The stored size leaves out the stretch's header, so a stretch at 1000 of size 200 must be
      // followed by one at 1200 + kHuffHeaderSize to share its run. A gap or a full scratch ends
      // the run, and the next one starts at that region.
      if (size < 0 || offset != runStart + runBytes ||
          static_cast<size_t>(runBytes + size + kRunSlack) > scratchBytes)
        break;
      runBytes += size + kHuffHeaderSize;
      ++end;
    }
    if (end == r || !routefile::Read(cell, member, runStart, scratch, runBytes)) {
      ok = false;  // a region's matrix beyond the scratch or the member
      break;
    }
    int64_t within = 0;
    for (int32_t q = r; q < end; ++q) {
      const int64_t size = kit::LoadLeI32(pairs.data() + 8 * q + 4);
      const RouteRegion& region = net->regions[q];
      const uint32_t raw = static_cast<uint32_t>(region.borderCount) * region.borderCount * 2;
      uint32_t decoded = 0;
      uint8_t* target = out;
      // A stretch opens with its decoded length, which must equal the region's own count: 3
      // borders need 3 * 3 * 2 = 18 bytes. Checking before and after decoding keeps each matrix at
      // its exact place in the block.
      if (raw > 0 && (kit::LoadLeU32(scratch + within) != raw ||
                      !Huff_DecodeBuffer(scratch + within, static_cast<size_t>(size) + kHuffHeaderSize,
                                         &target, raw, &decoded) ||
                      decoded != raw)) {
        ok = false;
        break;
      }
      // Matrices are packed in region order without gaps, the order RouteMatrix_PointRows walks;
      // regions skipped for having no borders take no space there either.
      out += raw;
      within += size + kHuffHeaderSize;
    }
    r = end;
  }
  // Failures in the loop clear `ok` instead of returning, so the scratch goes back to the pool on
  // every path.
  MemPool_Free(map->engine->pool, &scratchBlock);
  return ok;
}

}  // namespace

// One square matrix per region: regions with 3 and 2 borders give 9 + 4 = 13 entries, 26 bytes.
int64_t RouteMatrix_Entries(const RouteNetwork* net) {
  int64_t sum = 0;
  for (int32_t r = 0; r <= net->highestRegion; ++r)
    sum += static_cast<int64_t>(net->regions[r].borderCount) * net->regions[r].borderCount;
  return sum;
}

// Needs a block of RouteMatrix_Entries values. With regions of 3 and 2 borders the rows start at
// entries 0, 3, 6 and then 9, 11.
void RouteMatrix_PointRows(RouteNetwork* net) {
  const uint16_t* at = net->matrices;
  for (int32_t r = 0; r <= net->highestRegion; ++r) {
    RouteRegion& region = net->regions[r];
    for (int32_t j = 0; j < region.borderCount; ++j) {
      region.borders[j].row = at;
      at += region.borderCount;
    }
  }
}

void RouteMatrix_FreeBlock(MapContext* map, RouteNetwork* net) {
  void* block = net->matrices;
  MemPool_Free(map->engine->pool, &block);
  net->matrices = nullptr;
  net->matrixBytes = 0;
  // Rows point into the block just freed, so they are cleared with it; regions may be null here.
  for (int32_t r = 0; net->regions && r <= net->highestRegion; ++r)
    for (int32_t j = 0; j < net->regions[r].borderCount; ++j) net->regions[r].borders[j].row = nullptr;
}

// A block of the same size is kept with its old values and rows, so the caller must fill it anew.
// A network without borders still gets 2 bytes, so that null can only mean failure.
bool RouteMatrix_AllocateBlock(MapContext* map, RouteNetwork* net, size_t bytes) {
  if (net->matrices && net->matrixBytes == bytes) return true;
  void* old = net->matrices;
  MemPool_Free(map->engine->pool, &old);
  net->matrices = static_cast<uint16_t*>(MemPool_Alloc(map->engine->pool, bytes ? bytes : 2));
  net->matrixBytes = net->matrices ? bytes : 0;
  return net->matrices != nullptr;
}

int32_t RouteNet_SelectMode(MapContext* map, int32_t key) {
  RouteNetwork* net = RouteNet_Of(map);
  if (!net || !net->loaded) return 0;
  const int32_t mode = ModeIndex(net->header, key);
  // Recorded even when the file lacks the mode; the 0 returned then leaves the matrices and
  // `failure` as they were.
  net->modeKey = key;
  if (mode < 0) return 0;
  const bool packed = map->version > kPackageVersionPlain;
  // A packed region's matrix must decode from a stretch of at most 1 MiB.
  for (int32_t r = 0; packed && r <= net->highestRegion; ++r)
    if (static_cast<int64_t>(net->regions[r].borderCount) * net->regions[r].borderCount * 2 >
        static_cast<int64_t>(kHuffOneLeafMax)) {
      net->failure = "a region's border matrix is larger than its stretch can hold";
      return 0;
    }
  const int64_t bytes = 2 * RouteMatrix_Entries(net);
  // Checked before allocating, so damaged border counts cannot ask for a block larger than the
  // table itself.
  if (!packed && bytes > map->directory[kTableRouting].size) {
    net->failure = "the border matrices lie beyond their table";
    return 0;
  }
  if (!RouteMatrix_AllocateBlock(map, net, static_cast<size_t>(bytes))) return 0;
  bool ok;
  {
    // The archive cell belongs to the whole engine, so opening the member and reading from it
    // share one lock, released before the values are decoded.
    MapArchiveLock lock(map->engine);
    kit::PkgArchive** cell = &map->engine->archive;
    ok = Map_EnsureMember(cell, map) &&
         (packed ? ReadPacked(cell, map, net, mode) : ReadPlain(cell, map, net, mode, bytes));
  }
  if (!ok) {
    net->failure = "the border matrices of the routing network are damaged";
    RouteMatrix_FreeBlock(map, net);
    return 0;
  }
  DecodeValues(net->matrices, static_cast<size_t>(bytes / 2));
  RouteMatrix_PointRows(net);
  return 1;
}

void RouteNet_ReleaseBlocks(MapContext* map) {
  RouteNetwork* net = RouteNet_Of(map);
  if (!net) return;
  RouteMatrix_FreeBlock(map, net);
  net->modeCostsLoaded = 0;
}

// The row holds borderCount entries and stays valid until the block is freed or replaced; it is
// null while no matrices are held.
const uint16_t* RouteNet_MatrixRow(const MapContext* map, int32_t region, int32_t border) {
  const RouteRegion* r = RouteNet_Region(map, region);
  if (!r || border < 0 || border >= r->borderCount) return nullptr;
  return r->borders[border].row;
}
