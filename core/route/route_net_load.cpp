// Reading a map's routing network (the header, the region table and the
// border nodes, in either file form) and freeing it with every block the
// regions and the matrices hold: this file sits above route_regions.cpp and
// route_matrix.cpp, whose blocks it gives back.
#include "core/route/route_net.h"

#include <cstdlib>
#include <vector>

#include "core/map/map_context.h"
#include "core/map/map_member.h"
#include "core/route/route_net_file.h"
#include "core/route/route_regions.h"
#include "core/route/stretch_cache.h"
#include "kit/le_bytes.h"
#include "kit/zeroed.h"

namespace {

using routefile::Table;

// Packed sub-header words.
constexpr int kHeaderWord = 0;   // the header and the region table
// Word indexes into the sub-header, 4 bytes each. The offsets found there count from the start of
// the member, not of the routing table.
constexpr int kPresentWord = 1;  // above 0 when the network is there
constexpr int kBorderWord = 2;   // the border records of all regions

Table TableOf(const MapContext* map, int32_t entry) {
  return {map->directory[entry].offset, map->directory[entry].size};
}

// One decoded region record; false with a reason when a count is impossible.
bool DecodeRegion(const uint8_t* p, RouteRegion* r, const char** failure) {
  *r = RouteRegion{};
  // Only part of the 100-byte record is taken. The pointers stay null from the reset above, so a
  // region starts without nodes, junctions or borders.
  r->nodeCount = kit::LoadLeI32(p + 8);
  r->nodeDataOffset = kit::LoadLeI32(p + 12);
  r->junctionCount = kit::LoadLeI32(p + 24);
  r->firstBorder = kit::LoadLeI32(p + 32);
  r->borderCount = kit::LoadLeI32(p + 36);
  r->matrixOffset = kit::LoadLeI32(p + 40);
  // The four counts are 12 bytes apart, at bytes 56, 68, 80 and 92. Only the plain form uses them,
  // to step over the arrays.
  for (int i = 0; i < 4; ++i) r->extraCount[i] = kit::LoadLeI32(p + 56 + 12 * i);
  if (r->nodeCount < 0 || r->borderCount < 0 || r->junctionCount < 0) {
    *failure = "a routing region has a negative count";
    return false;
  }
  // The limit is 0x18000 / 4 = 24576 slots, two of them for the route ends, so nodes and borders
  // together may reach 24574. The sum is made in 64 bits because two large counts could overflow
  // 32.
  if (static_cast<int64_t>(r->nodeCount) + r->borderCount + kEndSlots > kRegionSlotsMax) {
    *failure = "a routing region holds more node slots than a search can hold";
    return false;
  }
  if (r->junctionCount > r->nodeCount) {
    *failure = "a routing region has more junctions than nodes";
    return false;
  }
  for (int i = 0; i < 4; ++i)
    if (r->extraCount[i] < 0) {
      *failure = "a routing region has a negative count";
      return false;
    }
  return true;
}

// The border records of every region in the block, with their pointers set;
// checks neighbour regions, twins and the border nodes' arcs.
bool CheckBorders(RouteNetwork* net, const char** failure) {
  const int32_t n = net->highestRegion;
  for (int32_t r = 0; r <= n; ++r) {
    const RouteRegion& region = net->regions[r];
    for (int32_t i = 0; i < region.borderCount; ++i) {
      const RegionBorder& b = region.borders[i];
      // Once this passes, a border with a neighbour region of 1 or more can use its twin directly
      // as an index into that region's borders. Region 0 is no neighbour, like any negative
      // number.
      if (b.neighbourRegion >= 1) {
        if (b.neighbourRegion > n || b.twin < 0 ||
            b.twin >= net->regions[b.neighbourRegion].borderCount) {
          *failure = "a border node's twin lies outside its neighbouring region";
          return false;
        }
      }
      // The two end slots are left out of the limit: a stored arc may lead to an ordinary node or
      // a border image, but not to a temporary route end. Negative values pass, as -1 means no
      // neighbour.
      const int32_t limit = region.nodeCount + region.borderCount;
      for (int a = 0; a < kNodeArcs; ++a)
        if (b.node.next[a] >= limit) {
          *failure = "a border node's neighbour lies outside its region";
          return false;
        }
    }
  }
  return true;
}

// The running totals of the border indexes; the total must fit a search.
bool CheckBorderIndexes(RouteNetwork* net, const char** failure) {
  // Border counts of 3, 0 and 2 require first indexes of 0, 3 and 3 and give a total of 5.
  // AllocateBorders relies on this to cut the block into parts, and RouteNet_RegionOfBorder to
  // search the first indexes by halves.
  int64_t total = 0;
  for (int32_t r = 0; r <= net->highestRegion; ++r) {
    const RouteRegion& region = net->regions[r];
    if (region.firstBorder != total) {
      *failure = "a routing region's first border index does not follow the one before";
      return false;
    }
    total += region.borderCount;
  }
  if (total + kEndSlots > kRegionSlotsMax) {
    *failure = "the map holds more border nodes than a search can hold";
    return false;
  }
  net->totalBorders = static_cast<int32_t>(total);
  return true;
}

// Allocates the network's border records (one heap block) and points each
// region at its part.
bool AllocateBorders(RouteNetwork* net) {
  // No borders is a success: the block and the regions' border pointers stay null.
  if (net->totalBorders == 0) return true;
  auto* borders = kit::Zeroed<RegionBorder>(static_cast<size_t>(net->totalBorders));
  if (!borders) return false;
  net->borderBlock = reinterpret_cast<uint8_t*>(borders);
  for (int32_t r = 0; r <= net->highestRegion; ++r) {
    RouteRegion& region = net->regions[r];
    // These point into the one block, so a region's borders must not be freed on their own.
    region.borders = region.borderCount ? borders + region.firstBorder : nullptr;
  }
  return true;
}

// Reads the header, N and the region records at `at`; the byte after them
// goes to *end.
bool ReadRegionTable(kit::PkgArchive** cell, MapContext* map, RouteNetwork* net, const Table& t,
                     int64_t at, int64_t* end) {
  int64_t next = 0;
  if (!routefile::ReadHeader(cell, t, at, &net->header, &next, &net->failure)) return false;
  uint8_t word[4];
  if (!routefile::Read(cell, t, next, word, 4)) {
    net->failure = "the routing region count lies beyond its table";
    return false;
  }
  const int32_t n = kit::LoadLeI32(word);
  // Region r is tile r, so the two counts must agree. The table still holds n + 1 records, as
  // region 0 has one too.
  if (n < 0 || n != map->tileCount) {
    net->failure = "the routing network's region count differs from the map's tile count";
    return false;
  }
  const int64_t bytes = static_cast<int64_t>(n + 1) * kRouteRegionBytes;
  // Tested before the buffer is made, so a count too large for the table does not lead to a huge
  // allocation.
  if (bytes > t.size) {
    net->failure = "the routing region table lies beyond its table";
    return false;
  }
  std::vector<uint8_t> records(static_cast<size_t>(bytes));
  if (!routefile::Read(cell, t, next + 4, records.data(), bytes)) {
    net->failure = "the routing region table lies beyond its table";
    return false;
  }
  net->regions = kit::Zeroed<RouteRegion>(static_cast<size_t>(n) + 1);
  if (!net->regions) {
    net->failure = "no memory for the routing regions";
    return false;
  }
  // Set only once the array exists, because the loops over regions, those that free included, run
  // up to this number. If a record below is refused, the array stays with the network and
  // KeepHeaderOnly frees it.
  net->highestRegion = n;
  for (int32_t r = 0; r <= n; ++r)
    if (!DecodeRegion(records.data() + static_cast<size_t>(r) * kRouteRegionBytes,
                      &net->regions[r], &net->failure))
      return false;
  *end = next + 4 + bytes;
  // Has to pass before AllocateBorders, which uses each first index as an offset into its block.
  return CheckBorderIndexes(net, &net->failure);
}

// Plain form: after the region records, each region's four arrays (skipped)
// and its borders.
bool ReadPlainBorders(kit::PkgArchive** cell, RouteNetwork* net, const Table& t, int64_t at) {
  if (!AllocateBorders(net)) {
    net->failure = "no memory for the border nodes";
    return false;
  }
  std::vector<uint8_t> bytes;
  for (int32_t r = 0; r <= net->highestRegion; ++r) {
    RouteRegion& region = net->regions[r];
    // Items are 4 bytes each, so counts of 3, 0, 1 and 2 move the position by 24 bytes. The
    // regions lie back to back, so a region's place depends on the counts of all those before it.
    for (int i = 0; i < 4; ++i) at += 4 * static_cast<int64_t>(region.extraCount[i]);
    const int64_t size = static_cast<int64_t>(region.borderCount) * kRegionBorderBytes;
    bytes.resize(static_cast<size_t>(size));
    if (at > t.size || !routefile::Read(cell, t, at, bytes.data(), size)) {
      net->failure = "the border nodes lie beyond their table";
      return false;
    }
    for (int32_t i = 0; i < region.borderCount; ++i)
      routefile::DecodeBorder(bytes.data() + static_cast<size_t>(i) * kRegionBorderBytes,
                              &region.borders[i]);
    at += size;
  }
  return true;
}

// Here the border records of all regions lie together in global index order and unpacked, so one
// read takes them all. The offset counts from the start of the member, which is why a table
// spanning the whole member is passed.
bool ReadPackedBorders(kit::PkgArchive** cell, RouteNetwork* net, const Table& member,
                       int64_t at) {
  if (!AllocateBorders(net)) {
    net->failure = "no memory for the border nodes";
    return false;
  }
  const int64_t size = static_cast<int64_t>(net->totalBorders) * kRegionBorderBytes;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!routefile::Read(cell, member, at, bytes.data(), size)) {
    net->failure = "the border nodes lie beyond the map member";
    return false;
  }
  // The regions' pointers already lead into this block, so filling it by global index fills each
  // region's part.
  auto* borders = reinterpret_cast<RegionBorder*>(net->borderBlock);
  for (int32_t g = 0; g < net->totalBorders; ++g)
    routefile::DecodeBorder(bytes.data() + static_cast<size_t>(g) * kRegionBorderBytes,
                            &borders[g]);
  return true;
}

// The calls that take the map come first: they find the network through it and still need the
// regions and border records, so the arrays go after them and the record last. The caller clears
// the map's pointer afterwards.
void FreeNetwork(MapContext* map, RouteNetwork* net) {
  if (!net) return;
  RouteNet_ReleaseBlocks(map);
  if (net->regions) {
    for (int32_t r = 0; r <= net->highestRegion; ++r) RouteRegions_Release(map, r, true);
  }
  std::free(net->regions);
  std::free(net->borderBlock);
  std::free(net->turns);
  std::free(net->turnData);
  for (uint16_t* block : net->computed) std::free(block);
  StretchCache_Free(net->stretches);
  std::free(net);
}

// A fresh network in the map (the old one released).
RouteNetwork* NewNetwork(MapContext* map) {
  // When memory runs out the map is left with a null network, and Load returns 0.
  RouteNet_Free(map);
  auto* net = kit::Zeroed<RouteNetwork>();
  map->routing.network = net;
  return net;
}

// Runs after a failed load as well, when the region array may be null. The two factors are copied
// into the map because cost conversions such as MatrixValue read them there, not in the network's
// header.
void ClearRunTime(MapContext* map, RouteNetwork* net) {
  for (int32_t r = 0; net->regions && r <= net->highestRegion; ++r) {
    RouteRegion& region = net->regions[r];
    region.endsAttached = 0;
    for (int32_t i = 0; i < region.borderCount; ++i) region.borders[i].row = nullptr;
  }
  map->routing.regions[0] = -1;
  map->routing.regions[1] = -1;
  map->routing.timeDivisor = net->header.timeDivisor;
  map->routing.distanceScale = net->header.distanceScale;
}

// A map without a readable network: the header of the first catalogued map
// whose network header reads, and N + 1 empty regions (N the tile count).
void KeepHeaderOnly(MapContext* map, RouteNetwork* net, const char* failure) {
  // The load may have failed at any step, so the array and the block can each be null or filled.
  // No region has been made a working one yet, so there are no node arrays to give back first.
  RouteRegion* regions = net->regions;
  std::free(net->borderBlock);
  // Cleared so that FreeNetwork does not free the block a second time.
  net->borderBlock = nullptr;
  net->totalBorders = 0;
  net->loaded = 0;
  net->failure = failure;
  net->highestRegion = map->tileCount > 0 ? map->tileCount : 0;
  std::free(regions);
  net->regions = kit::Zeroed<RouteRegion>(static_cast<size_t>(net->highestRegion) + 1);
  // With -1, loops that run up to the highest region do nothing.
  if (!net->regions) net->highestRegion = -1;
  MapEngine* engine = map->engine;
  const MapCatalog* catalog = engine->catalog;
  // Load still holds the archive lock here, which this search needs because it opens other maps'
  // members through the engine's shared archive. An entry that fails at any step is passed over
  // for the next.
  for (int32_t i = 0; i < catalog->firstKindCount + catalog->secondKindCount && i < kCatalogEntries;
       ++i) {
    MapTableEntry directory[kMapTables];
    int32_t version = 0;
    if (!catalog->entries[i].name[0]) continue;
    kit::PkgArchive** cell = &engine->archive;
    if (!Map_OpenMember(cell, engine, i, directory, &version)) continue;
    const Table t{directory[kTableRouting].offset, directory[kTableRouting].size};
    if (!MapTable_Present(cell, directory[kTableRouting])) continue;
    int64_t at = 0, end = 0;
    const char* ignored = nullptr;
    if (version > kPackageVersionPlain) {
      uint8_t sub[kRouteSubHeaderBytes];
      if (!routefile::Read(cell, t, 0, sub, kRouteSubHeaderBytes)) continue;
      // The word counts from the start of the member while t starts at the table: with the table
      // at 4000, a word of 5000 gives 1000. A result outside the table makes ReadHeader fail, and
      // the search goes on.
      at = kit::LoadLeI32(sub + 4 * kHeaderWord) - t.offset;
    }
    // Read into a local, so a header that fails halfway does not spoil the one in the network.
    RouteNetHeader h;
    if (routefile::ReadHeader(cell, t, at, &h, &end, &ignored)) {
      net->header = h;
      return;
    }
  }
}

// The common part of both forms; `packed` chooses where things lie.
int32_t Load(MapContext* map, bool packed) {
  RouteNetwork* net = NewNetwork(map);
  if (!net) return 0;
  // RouteNet_Free leaves the map's two factors alone, so they carry over into the new header. A
  // map without a routing table keeps them if no catalogued header can be read, since ClearRunTime
  // copies the header's values back.
  net->header.timeDivisor = map->routing.timeDivisor;
  net->header.distanceScale = map->routing.distanceScale;
  bool ok = false;
  {
    MapArchiveLock lock(map->engine);
    kit::PkgArchive** cell = &map->engine->archive;
    const MapTableEntry& entry = map->directory[kTableRouting];
    if (!Map_EnsureMember(cell, map) || map->tileCount <= 0 || !MapTable_Present(cell, entry)) {
      net->failure = "the map has no routing network";
    } else if (!packed) {
      // In the plain form offsets count from the routing table, so the reads are bounded by it;
      // the borders start where the region records end.
      const Table t = TableOf(map, kTableRouting);
      int64_t end = 0;
      ok = ReadRegionTable(cell, map, net, t, 0, &end) && ReadPlainBorders(cell, net, t, end);
    } else {
      const Table t = TableOf(map, kTableRouting);
      // Stands for the whole member, as the packed offsets count from its start.
      const Table member{0, routefile::MemberSize(cell)};
      uint8_t sub[kRouteSubHeaderBytes];
      int64_t end = 0;
      if (!routefile::Read(cell, t, 0, sub, kRouteSubHeaderBytes)) {
        net->failure = "the routing sub-header lies beyond its table";
      } else if (kit::LoadLeI32(sub + 4 * kPresentWord) <= 0) {
        net->failure = "the map has no routing network";
      } else {
        // The region table must come first, since it yields the border total that the second read
        // needs.
        ok = ReadRegionTable(cell, map, net, member, kit::LoadLeI32(sub + 4 * kHeaderWord), &end) &&
             ReadPackedBorders(cell, net, member, kit::LoadLeI32(sub + 4 * kBorderWord));
      }
    }
    // Waits until all regions are read, because a twin may lie in a later region.
    if (ok) ok = CheckBorders(net, &net->failure);
    if (!ok) KeepHeaderOnly(map, net, net->failure);
  }
  net->loaded = ok ? 1 : 0;
  // Needed on both paths: a network with only a header must also start without working regions and
  // pass its factors to the map.
  ClearRunTime(map, net);
  return ok ? 1 : 0;
}

}  // namespace

int32_t RouteNet_Load(MapContext* map) { return Load(map, true); }
int32_t RouteNet_LoadPlain(MapContext* map) { return Load(map, false); }

// The result is 1 even when nothing was read; whether a network is there shows in its loaded
// field, and the reason in RouteNet_Failure.
int32_t RouteNet_Reload(MapContext* map) {
  if (!map) return 1;
  if (map->version > kPackageVersionPlain)
    RouteNet_Load(map);
  else
    RouteNet_LoadPlain(map);
  return 1;
}

void RouteNet_Free(MapContext* map) {
  if (!map) return;
  RouteNetwork* net = map->routing.network;
  // The map must still point to the network during this call, so the pointer is cleared only
  // afterwards. A map without a network passes through unharmed.
  FreeNetwork(map, net);
  map->routing.network = nullptr;
  map->routing.regions[0] = -1;
  map->routing.regions[1] = -1;
}
