/*
 * Loads single routing regions from the map package into pool blocks, checks them and gives the
 * blocks back. RouteNet_LoadRegions and RouteNet_EnsureRegion settle which two regions are
 * working, release the others and call RouteRegions_Load, which holds the archive lock around
 * LoadRegion. LoadRegion picks the plain or the packed reader by the map's version, checks the
 * indices it read, copies the border images in and reads the turn data last. A load that fails
 * part-way is undone by RouteRegions_Release, so a non-null `nodes` marks a region that is held.
 * The turn index and the stretch cache belong to the network and serve all its regions.
 */
#include "core/route/route_regions.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/map/map_context.h"
#include "core/map/map_member.h"
#include "core/map/map_tiles.h"
#include "core/map/mem_pool.h"
#include "core/map/map_engine.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "core/route/route_net_file.h"
#include "core/route/stretch_cache.h"
#include "kit/le_bytes.h"
#include "kit/zeroed.h"

namespace {

using routefile::Table;

constexpr int kTurnIndexWord = 0;   // packed turn sub-header: the region offset table
// Counted in 4-byte words from the start of the sub-header, so word 6 is read at byte 24.
constexpr int kNodeOffsetWord = 6;  // packed routing sub-header: the node offset table

// A count of 0 gives null without asking the pool, so a caller must look at the count before
// taking null for a lack of memory, as LoadRegion does for junctions.
template <class T>
T* PoolArray(MapContext* map, size_t count) {
  if (count == 0) return nullptr;
  return static_cast<T*>(MemPool_Alloc(map->engine->pool, count * sizeof(T)));
}

// The pool takes the address of a void pointer, hence the local copy. Clearing the caller's cell
// keeps a later release from returning the same block twice.
template <class T>
void PoolFree(MapContext* map, T** cell) {
  void* block = *cell;
  MemPool_Free(map->engine->pool, &block);
  *cell = nullptr;
}

bool Fail(RouteNetwork* net, const char* why) {
  net->failure = why;
  return false;
}

// The node arcs of a loaded region lead to its nodes and border images.
bool CheckNodes(const RouteRegion& r) {
  // Valid targets are the nodes followed by the border images: with 10 nodes and 2 borders, 11
  // passes and 12 fails. A negative entry means no arc and passes.
  const int32_t limit = r.nodeCount + r.borderCount;
  for (int32_t k = 0; k < r.nodeCount; ++k)
    for (int a = 0; a < kNodeArcs; ++a)
      if (r.nodes[k].next[a] >= limit) return false;
  return true;
}

// Junction entries, arms, arcs and member slots within what the region holds.
bool CheckJunctions(const RouteRegion& r) {
  const int32_t limit = r.nodeCount + r.borderCount;
  // A negative entry is a node without a junction.
  for (int32_t k = 0; k < r.nodeCount; ++k)
    if (r.nodeJunction[k] >= r.junctionCount) return false;
  for (int32_t j = 0; j < r.junctionCount; ++j) {
    const RouteJunction& jn = r.junctions[j];
    // Checked before the loop below, which uses the count to index member[].
    if (jn.memberCount < 0 || jn.memberCount > kJunctionMembers) return false;
    for (int m = 0; m < jn.memberCount; ++m)
      if (jn.member[m] < 0 || jn.member[m] >= r.nodeCount) return false;
    for (int k = 0; k < kJunctionArms; ++k) {
      // The first negative arm ends the list; entries behind it are not looked at.
      if (jn.arm[k] < 0) break;
      if (jn.arm[k] >= limit) return false;
      if (jn.armArc[k] != kNoArmByte && jn.armArc[k] >= kNodeArcs) return false;
      if (jn.memberSlot[k] != kNoArmByte && jn.memberSlot[k] >= jn.memberCount) return false;
    }
  }
  return true;
}

// Packed junctions carry no members: node k with table entry j joins
// junction j while it has room.
void BuildMembers(RouteRegion* r) {
  for (int32_t k = 0; k < r->nodeCount; ++k) {
    // This runs before CheckJunctions, so the table entry is still unchecked file data and needs
    // its own range test.
    const int16_t j = r->nodeJunction[k];
    if (j < 0 || j >= r->junctionCount) continue;
    RouteJunction& jn = r->junctions[j];
    // Nodes come in rising order, so once a junction is full the higher-numbered ones are left out
    // of member[], though their nodeJunction still names it.
    if (jn.memberCount < kJunctionMembers) jn.member[jn.memberCount++] = static_cast<int16_t>(k);
  }
}

// Plain layout: the node records at nodeDataOffset, then a 16-bit junction number per node, then
// the junctions, without gaps. `at` steps over them: with 100 nodes the junction numbers take the
// 200 bytes after the records.
bool ReadPlainNodes(kit::PkgArchive** cell, MapContext* map, RouteRegion* r) {
  if (r->nodeCount == 0) return true;
  const Table t{map->directory[kTableRouting].offset, map->directory[kTableRouting].size};
  std::vector<uint8_t> bytes(static_cast<size_t>(r->nodeCount) * kRouteNodeBytes);
  int64_t at = r->nodeDataOffset;
  if (!routefile::Read(cell, t, at, bytes.data(), static_cast<int64_t>(bytes.size()))) return false;
  for (int32_t k = 0; k < r->nodeCount; ++k)
    routefile::DecodeNode(bytes.data() + static_cast<size_t>(k) * kRouteNodeBytes, &r->nodes[k]);
  // Without junctions, nodeJunction keeps the -1 that LoadRegion filled in.
  if (r->junctionCount == 0) return true;
  at += static_cast<int64_t>(bytes.size());
  bytes.resize(static_cast<size_t>(r->nodeCount) * 2);
  if (!routefile::Read(cell, t, at, bytes.data(), static_cast<int64_t>(bytes.size()))) return false;
  for (int32_t k = 0; k < r->nodeCount; ++k)
    r->nodeJunction[k] = static_cast<int16_t>(kit::LoadLeU16(bytes.data() + 2 * k));
  at += static_cast<int64_t>(bytes.size());
  bytes.resize(static_cast<size_t>(r->junctionCount) * kJunctionBytes);
  if (!routefile::Read(cell, t, at, bytes.data(), static_cast<int64_t>(bytes.size()))) return false;
  for (int32_t j = 0; j < r->junctionCount; ++j)
    routefile::DecodeJunction(bytes.data() + static_cast<size_t>(j) * kJunctionBytes,
                              &r->junctions[j], true);
  return true;
}

// The network's stretch cache, made at its first use.
StretchCache* Stretches(RouteNetwork* net) {
  // The flag is set whatever the creation returns, so a failed one is not repeated at each read.
  if (!net->stretchesMade) {
    net->stretches = StretchCache_Create();
    net->stretchesMade = 1;
  }
  return net->stretches;
}

bool ReadPackedNodes(kit::PkgArchive** cell, MapContext* map, int32_t index, RouteRegion* r) {
  if (r->nodeCount == 0) return true;
  const Table t{map->directory[kTableRouting].offset, map->directory[kTableRouting].size};
  uint8_t sub[kRouteSubHeaderBytes];
  if (!routefile::Read(cell, t, 0, sub, kRouteSubHeaderBytes)) return false;
  // The offsets in a packed map count from the start of the map member, not of the routing table,
  // so the reads below go through a table spanning the whole member.
  const Table member{0, routefile::MemberSize(cell)};
  uint8_t word[4];
  // The region's own offset word lies 4 * index bytes into this table, at byte 20 for region 5.
  const int64_t offsets = kit::LoadLeI32(sub + 4 * kNodeOffsetWord);
  if (!routefile::Read(cell, member, offsets + 4 * static_cast<int64_t>(index), word, 4))
    return false;
  int64_t at = kit::LoadLeI32(word);
  StretchCache* stretches = Stretches(RouteNet_Of(map));
  std::vector<uint8_t> bytes(static_cast<size_t>(r->nodeCount) * kPackedNodeBytes);
  // The read also moves `at` on to the next stretch. Node records, junction numbers and junctions
  // therefore have to be read in this order.
  if (!StretchCache_Read(stretches, cell, at, bytes.data(), static_cast<uint32_t>(bytes.size()), &at))
    return false;
  for (int32_t k = 0; k < r->nodeCount; ++k) {
    const uint8_t* p = bytes.data() + static_cast<size_t>(k) * kPackedNodeBytes;
    kit::PointF position{};
    // The first 4 bytes of a packed node are its position, which needs the region's index to
    // decode; the rest of the record starts at byte 4.
    if (!Tile_DecodePoint(map, index, kit::LoadLeU32(p), &position)) return false;
    r->nodes[k].x = position.x;
    r->nodes[k].y = position.y;
    routefile::DecodeNodeTail(p + 4, &r->nodes[k]);
  }
  if (r->junctionCount == 0) return true;
  bytes.resize(static_cast<size_t>(r->nodeCount) * 2);
  if (!StretchCache_Read(stretches, cell, at, bytes.data(), static_cast<uint32_t>(bytes.size()), &at))
    return false;
  for (int32_t k = 0; k < r->nodeCount; ++k)
    r->nodeJunction[k] = static_cast<int16_t>(kit::LoadLeU16(bytes.data() + 2 * k));
  bytes.resize(static_cast<size_t>(r->junctionCount) * kPackedJunctionBytes);
  if (!StretchCache_Read(stretches, cell, at, bytes.data(), static_cast<uint32_t>(bytes.size()), &at))
    return false;
  for (int32_t j = 0; j < r->junctionCount; ++j)
    routefile::DecodeJunction(bytes.data() + static_cast<size_t>(j) * kPackedJunctionBytes,
                              &r->junctions[j], false);
  // Needs both the junction numbers and the decoded junctions, and has to come before
  // CheckJunctions, which tests the members too.
  BuildMembers(r);
  return true;
}

// The turn index of every region: where each region's turn data lies.
// Absent or damaged: no restrictions are known (turnsRead -1).
void ReadTurnIndex(kit::PkgArchive** cell, MapContext* map, RouteNetwork* net) {
  if (net->turnsRead) return;
  // Set before anything can fail, so a missing or damaged index is tried once and later loads go
  // on without restrictions.
  net->turnsRead = -1;
  const MapTableEntry& entry = map->directory[kTableTurns];
  if (!MapTable_Present(cell, entry)) return;
  const int32_t regions = net->highestRegion + 1;
  auto* turns = kit::Zeroed<TurnIndexEntry>(static_cast<size_t>(regions));
  auto* data = kit::Zeroed<int64_t>(static_cast<size_t>(regions));
  std::vector<uint8_t> bytes(static_cast<size_t>(regions) * kTurnIndexBytes);
  const Table t{entry.offset, entry.size};
  bool ok = turns && data;
  int64_t at = 0;
  if (ok && map->version > kPackageVersionPlain) {
    const Table member{0, routefile::MemberSize(cell)};
    uint8_t sub[kRouteSubHeaderBytes];
    std::vector<uint8_t> offsets(static_cast<size_t>(regions) * 4);
    ok = routefile::Read(cell, t, 0, sub, kRouteSubHeaderBytes);
    const int64_t table = ok ? kit::LoadLeI32(sub + 4 * kTurnIndexWord) : 0;
    ok = ok && routefile::Read(cell, member, table, offsets.data(), static_cast<int64_t>(offsets.size()));
    // The packed index entries follow directly after the offset words, one word per region.
    ok = ok && routefile::ReadStretch(cell, table + static_cast<int64_t>(offsets.size()), bytes.data(),
                                      static_cast<uint32_t>(bytes.size()), &at);
    for (int32_t r = 0; ok && r < regions; ++r) data[r] = kit::LoadLeI32(offsets.data() + 4 * r);
  } else if (ok) {
    ok = routefile::Read(cell, t, 0, bytes.data(), static_cast<int64_t>(bytes.size()));
    at = static_cast<int64_t>(bytes.size());
  }
  for (int32_t r = 0; ok && r < regions; ++r) {
    routefile::DecodeTurnIndex(bytes.data() + static_cast<size_t>(r) * kTurnIndexBytes, &turns[r]);
    const TurnIndexEntry& e = turns[r];
    // A count the table could not hold is refused here, before ReadTurns sizes its buffers by it.
    if (e.recordCount < 0 || e.recordCount > t.size / kTurnRecordBytes) ok = false;
    if (map->version > kPackageVersionPlain) continue;
    // Plain: the regions' data follow one another after the index.
    const int64_t slots = RouteRegion_Slots(net->regions[r]);
    // Kept as an offset from the start of the member, as in packed maps, so ReadTurnPart reads
    // both kinds alike.
    data[r] = entry.offset + at;
    // A region with 100 slots, only firstFlag set and 3 records moves `at` by 400 bytes plus 3
    // records. One wrong slot count would shift every region after it.
    at += (e.firstFlag ? 4 * slots : 0) + (e.nodeFlag ? 4 * slots : 0) +
          static_cast<int64_t>(e.recordCount) * kTurnRecordBytes;
    if (at > t.size) ok = false;
  }
  if (!ok) {
    std::free(turns);
    std::free(data);
    return;
  }
  net->turns = turns;
  net->turnData = data;
  net->turnsRead = 1;
}

// The whole of a region's turn data as it lies at `at`: tables of node slots
// and records, plain or each a packed stretch.
bool ReadTurnPart(kit::PkgArchive** cell, RouteNetwork* net, bool packed, int64_t* at, void* out,
                  int64_t bytes) {
  // The packed read moves *at itself; the plain one does so below, so the next part is read right
  // behind this one either way.
  if (packed) return StretchCache_Read(Stretches(net), cell, *at, out, static_cast<uint32_t>(bytes), at);
  const Table member{0, routefile::MemberSize(cell)};
  if (!routefile::Read(cell, member, *at, out, bytes)) return false;
  *at += bytes;
  return true;
}

// Reads up to two slot tables and then the records, in file order. The blocks stay in locals until
// everything has been read, so each failure path has to return them itself.
bool ReadTurns(kit::PkgArchive** cell, MapContext* map, RouteNetwork* net, int32_t index) {
  ReadTurnIndex(cell, map, net);
  // Without an index the region still loads, just with no turn restrictions.
  if (net->turnsRead != 1) return true;
  TurnIndexEntry& e = net->turns[index];
  const RouteRegion& r = net->regions[index];
  const int32_t slots = RouteRegion_Slots(r);
  const bool packed = map->version > kPackageVersionPlain;
  int64_t at = net->turnData[index];
  std::vector<uint8_t> bytes;
  int32_t* tables[2] = {nullptr, nullptr};
  const int32_t flags[2] = {e.firstFlag, e.nodeFlag};
  for (int i = 0; i < 2; ++i) {
    if (!flags[i]) continue;
    bytes.resize(static_cast<size_t>(slots) * 4);
    tables[i] = PoolArray<int32_t>(map, static_cast<size_t>(slots));
    if (!tables[i] || !ReadTurnPart(cell, net, packed, &at, bytes.data(), static_cast<int64_t>(bytes.size()))) {
      PoolFree(map, &tables[0]);
      PoolFree(map, &tables[1]);
      return false;
    }
    for (int32_t k = 0; k < slots; ++k) tables[i][k] = kit::LoadLeI32(bytes.data() + 4 * k);
  }
  TurnRecord* records = nullptr;
  if (e.recordCount > 0) {
    bytes.resize(static_cast<size_t>(e.recordCount) * kTurnRecordBytes);
    records = PoolArray<TurnRecord>(map, static_cast<size_t>(e.recordCount));
    bool ok = records && ReadTurnPart(cell, net, packed, &at, bytes.data(), static_cast<int64_t>(bytes.size()));
    for (int32_t i = 0; ok && i < e.recordCount; ++i) {
      routefile::DecodeTurnRecord(bytes.data() + static_cast<size_t>(i) * kTurnRecordBytes, &records[i]);
      // A restriction needs at least two entries, and more than kTurnEntriesMax is taken as
      // damage.
      if (records[i].count < 2 || records[i].count > kTurnEntriesMax) ok = false;
    }
    if (!ok) {
      PoolFree(map, &records);
      PoolFree(map, &tables[0]);
      PoolFree(map, &tables[1]);
      return Fail(net, "a turn restriction of the routing network is damaged");
    }
  }
  e.firstTable = tables[0];
  e.nodeTable = tables[1];
  e.records = records;
  return true;
}

// The entry's flags and record count stay, so the region's turn data can be read again later.
void ReleaseTurns(MapContext* map, RouteNetwork* net, int32_t r) {
  if (!net->turns) return;
  TurnIndexEntry& e = net->turns[r];
  PoolFree(map, &e.firstTable);
  PoolFree(map, &e.nodeTable);
  PoolFree(map, &e.records);
}

bool LoadRegion(kit::PkgArchive** cell, MapContext* map, RouteNetwork* net, int32_t index) {
  RouteRegion* r = &net->regions[index];
  // Fresh arrays hold no spliced route ends.
  r->endsAttached = 0;
  if (map->overview || !Map_EnsureMember(cell, map) ||
      !MapTable_Present(cell, map->directory[kTableRouting]))
    return Fail(net, "the map has no routing network");
  const int32_t slots = RouteRegion_Slots(*r);
  r->nodes = PoolArray<RouteNode>(map, static_cast<size_t>(slots));
  r->nodeJunction = PoolArray<int16_t>(map, static_cast<size_t>(slots));
  if (r->junctionCount > 0)
    r->junctions = PoolArray<RouteJunction>(map, static_cast<size_t>(r->junctionCount));
  if (!r->nodes || !r->nodeJunction || (r->junctionCount > 0 && !r->junctions))
    return Fail(net, "no memory for a routing region");
  // Covers the slots behind the file's nodes as well, which the readers do not fill.
  std::memset(r->nodes, 0, sizeof(RouteNode) * static_cast<size_t>(slots));
  for (int32_t k = 0; k < slots; ++k) r->nodeJunction[k] = -1;
  const bool read = map->version > kPackageVersionPlain ? ReadPackedNodes(cell, map, index, r)
                                                        : ReadPlainNodes(cell, map, r);
  ++net->regionLoads;
  if (!read) return Fail(net, "a routing region's nodes lie beyond the map member or do not decode");
  // Must pass before a search follows these numbers as array indices.
  if (!CheckNodes(*r) || !CheckJunctions(*r))
    return Fail(net, "a routing region's nodes or junctions point outside the region");
  // Border i takes slot nodeCount + i, the slot node arcs use to reach it: with 100 nodes, border
  // 2 is slot 102.
  for (int32_t i = 0; i < r->borderCount; ++i) {
    r->nodes[r->nodeCount + i] = r->borders[i].node;
    r->nodeJunction[r->nodeCount + i] = -1;
  }
  return ReadTurns(cell, map, net, index);
}

// The test for r >= 0 matters because -1 marks an empty working place and would otherwise match
// it.
bool IsWorking(const MapContext* map, int32_t r) {
  return r >= 0 && (map->routing.regions[0] == r || map->routing.regions[1] == r);
}

}  // namespace

bool RouteRegions_Load(MapContext* map, int32_t r) {
  RouteNetwork* net = RouteNet_Of(map);
  RouteRegion* region = RouteNet_Region(map, r);
  if (!net || !region || !net->loaded) return false;
  if (region->nodes) return true;
  bool ok;
  {
    MapArchiveLock lock(map->engine);
    ok = LoadRegion(&map->engine->archive, map, net, r);
  }
  // Takes back whatever was allocated before the failure, turn data included.
  if (!ok) RouteRegions_Release(map, r, true);
  return ok;
}

void RouteRegions_Release(MapContext* map, int32_t r, bool turns) {
  RouteNetwork* net = RouteNet_Of(map);
  RouteRegion* region = RouteNet_Region(map, r);
  if (!net || !region) return;
  PoolFree(map, &region->nodes);
  PoolFree(map, &region->nodeJunction);
  PoolFree(map, &region->junctions);
  // Route ends spliced into the node arrays are gone with them.
  region->endsAttached = 0;
  if (turns) ReleaseTurns(map, net, r);
}

int32_t RouteNet_LoadRegions(MapContext* map, int32_t a, int32_t b) {
  RouteNetwork* net = RouteNet_Of(map);
  if (!net || !net->regions || net->highestRegion < 0) return 0;
  if (a > net->highestRegion) a = -1;
  if (b > net->highestRegion) b = -1;
  // Asking for one region twice keeps the present second one: with 3 and 7 working, (3, 3) leaves
  // 3 and 7.
  if (a >= 0 && a == b) b = map->routing.regions[1];
  // Runs while routing.regions still holds the old pair, since IsWorking decides by it whether
  // turn data is returned too. Releasing first also gives the pool room for the new regions.
  for (int32_t r = 0; r <= net->highestRegion; ++r)
    if (r != a && r != b) RouteRegions_Release(map, r, IsWorking(map, r));
  if (a < 0 && b < 0) {
    map->routing.regions[0] = -1;
    map->routing.regions[1] = -1;
    return 1;
  }
  // A region whose arrays are held keeps them (and what is spliced into them).
  if (a >= 0 && !RouteRegions_Load(map, a)) a = -1;
  if (b >= 0 && !RouteRegions_Load(map, b)) b = -1;
  map->routing.regions[0] = a;
  map->routing.regions[1] = b;
  return 1;
}

bool RouteNet_Working(const MapContext* map, int32_t r) {
  const RouteRegion* region = RouteNet_Region(map, r);
  return region && region->nodes && IsWorking(map, r);
}

// Puts r in the second working place and keeps the first: with 3 and 7 working, asking for 9
// leaves 3 and 9 and releases 7. A non-null return only means that r exists; its `nodes` is null
// when the load failed.
RouteRegion* RouteNet_EnsureRegion(MapContext* map, int32_t r) {
  RouteRegion* region = RouteNet_Region(map, r);
  if (!region) return nullptr;
  if (!RouteNet_Working(map, r)) {
    RouteNet_LoadRegions(map, map->routing.regions[0], r);
    const RouteEngine* re = map->engine ? map->engine->routeEngine : nullptr;
    // Called after the load so that the hook sees the new working pair.
    if (re && re->regionReloaded) re->regionReloaded(map, r);
  }
  return region;
}
