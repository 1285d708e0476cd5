/*
 * Serialises a routing network into two tables, the routing table and the turn table, each in a
 * plain or a packed form. Small helpers append fixed-layout records to a ByteWriter, and the two
 * public table functions join them and fill in the offsets, which are known only once the data
 * before them has been laid down. Plain offsets count from the table's own start; packed ones
 * count from the member's start, so the caller must pass the offset at which the table will really
 * be placed. Inconsistent input throws std::invalid_argument, and no partial table is returned.
 */
#include "tools/lib/route_net_writer.h"

#include <cmath>
#include <stdexcept>

#include "tools/lib/byte_writer.h"
#include "tools/lib/huffman_writer.h"

namespace tools {

namespace {

constexpr size_t kSubHeader = 64;
constexpr size_t kRegionRecord = 100;
constexpr float kNoCost = 1e38f;

// The tile is read only for a packed position and must not be null then. Links are signed 16-bit
// values written by their bit pattern, so -1 becomes 0xFFFF.
void Node(ByteWriter& w, const RouteNodeRec& n, bool packedPosition, const MapBox* tile) {
  if (packedPosition) {
    // Offsets are taken in double and must be whole: a node at x 1000 in a tile starting at 400 is
    // stored as 600, while 600.5, -1 or 65536 throws rather than being rounded or wrapped.
    const double dx = static_cast<double>(n.at.x) - tile->minX;
    const double dy = static_cast<double>(n.at.y) - tile->minY;
    if (dx != std::floor(dx) || dy != std::floor(dy) || dx < 0 || dy < 0 || dx > 65535 ||
        dy > 65535)
      throw std::invalid_argument("a routing node lies beyond its tile's 16-bit offsets");
    w.U16(static_cast<uint16_t>(dx));
    w.U16(static_cast<uint16_t>(dy));
  } else {
    w.F32(n.at.x);
    w.F32(n.at.y);
  }
  w.U32(n.road[0]);
  w.U32(n.road[1]);
  for (int16_t v : n.next) w.U16(static_cast<uint16_t>(v));
  for (uint8_t v : n.ban) w.U8(v);
  for (uint16_t v : n.length) w.U16(v);
  for (uint8_t v : n.speed) w.U8(v);
}

// A border keeps its full float position even in the packed table, so it needs no tile. Twenty
// bytes follow the node; the region and twin numbers among them must fit 16 bits.
void Border(ByteWriter& w, const BorderRec& b) {
  Node(w, b.node, false, nullptr);
  w.I32(-1);
  w.F32(kNoCost);
  w.F32(kNoCost);
  w.U16(static_cast<uint16_t>(b.neighbourRegion));
  w.U16(static_cast<uint16_t>(b.twin));
  w.U32(0);
}

// With members the record grows by 34 bytes, a count and sixteen slots, whatever the number in
// use; unused slots are 0, so a reader has to go by the count.
void Junction(ByteWriter& w, const JunctionRec& j, bool withMembers) {
  for (int16_t v : j.arm) w.U16(static_cast<uint16_t>(v));
  for (uint8_t v : j.ban) w.U8(v);
  for (uint8_t v : j.armArc) w.U8(v);
  for (uint8_t v : j.memberSlot) w.U8(v);
  if (!withMembers) return;
  if (j.members.size() > 16) throw std::invalid_argument("a junction of more than 16 members");
  w.U16(static_cast<uint16_t>(j.members.size()));
  for (size_t m = 0; m < 16; ++m) w.U16(static_cast<uint16_t>(m < j.members.size() ? j.members[m] : 0));
}

void Header(ByteWriter& w, const RouteNetRec& net) {
  if (net.classCodes.size() != net.classSpeeds.size())
    throw std::invalid_argument("class codes and speeds differ in number");
  w.I32(static_cast<int32_t>(net.classCodes.size()));
  for (int32_t c : net.classCodes) w.I32(c);
  for (float s : net.classSpeeds) w.F32(s);
  w.F32(net.timeDivisor);
  w.F32(net.distanceScale);
  w.I32(static_cast<int32_t>(net.modeKeys.size()));
  for (int32_t k : net.modeKeys) w.I32(k);
  // Writes the last region's index, not the number of regions: five regions give 4.
  w.I32(static_cast<int32_t>(net.regions.size()) - 1);
}

// Fields take 44 bytes and zeros fill the record to 100, so a field added here must be added to
// the 44 as well. The packed form passes 0 for nodeData and matrices, since it keeps those offsets
// in tables of their own.
void Region(ByteWriter& w, const RouteRegionRec& r, int32_t firstBorder, int32_t nodeData,
            int32_t matrices) {
  w.I32(0);
  w.U32(0);
  w.I32(static_cast<int32_t>(r.nodes.size()));
  w.I32(nodeData);
  w.Zeros(8);
  w.I32(static_cast<int32_t>(r.junctions.size()));
  w.U32(0);
  w.I32(firstBorder);
  w.I32(static_cast<int32_t>(r.borders.size()));
  w.I32(matrices);
  w.Zeros(kRegionRecord - 44);
}

std::string NodesBytes(const RouteRegionRec& r, bool packed, const MapBox* tile) {
  ByteWriter w;
  for (const RouteNodeRec& n : r.nodes) Node(w, n, packed, tile);
  return w.bytes();
}

std::string NodeJunctionBytes(const RouteRegionRec& r) {
  ByteWriter w;
  // Writes one entry for each node even if nodeJunction is shorter; the nodes beyond its end get
  // -1.
  for (size_t k = 0; k < r.nodes.size(); ++k)
    w.U16(static_cast<uint16_t>(k < r.nodeJunction.size() ? r.nodeJunction[k] : -1));
  return w.bytes();
}

std::string JunctionsBytes(const RouteRegionRec& r, bool withMembers) {
  ByteWriter w;
  for (const JunctionRec& j : r.junctions) Junction(w, j, withMembers);
  return w.bytes();
}

// A mode's block holds the regions' square matrices end to end, so a region starts after the
// squares of those before it. With 0, 3 and 2 borders, region 2 starts at entry 9 and takes 4. The
// sizes must have passed CheckMatrices, as the reads here are not bounded.
std::string MatrixBytes(const RouteNetRec& net, size_t mode, size_t region) {
  size_t at = 0;
  for (size_t q = 0; q < region; ++q) at += net.regions[q].borders.size() * net.regions[q].borders.size();
  const size_t b = net.regions[region].borders.size();
  ByteWriter w;
  for (size_t i = 0; i < b * b; ++i) w.U16(net.matrices[mode][at + i]);
  return w.bytes();
}

void CheckMatrices(const RouteNetRec& net) {
  if (net.matrices.size() != net.modeKeys.size())
    throw std::invalid_argument("one matrix block per mode key");
  size_t entries = 0;
  for (const RouteRegionRec& r : net.regions) entries += r.borders.size() * r.borders.size();
  for (const auto& m : net.matrices)
    if (m.size() != entries) throw std::invalid_argument("a matrix block of the wrong size");
}

// Parts 0 and 1 hold one 32-bit value per slot, with -1 where there is no value; part 2 holds the
// turn records.
std::string TurnPart(const RouteRegionRec& r, int part) {
  ByteWriter w;
  const int slots = r.slots();
  if (part == 0) {
    for (int k = 0; k < slots; ++k) w.I32(-1);
  } else if (part == 1) {
    for (int k = 0; k < slots; ++k)
      w.I32(k < static_cast<int>(r.nodeRestrictions.size()) ? r.nodeRestrictions[k] : -1);
  } else {
    for (const TurnRec& t : r.turns) {
      w.I32(static_cast<int32_t>(t.entries.size()));
      // Fixed at nine entries, 40 bytes with the count: a turn of two entries is written as 2, the
      // two, then seven zeros.
      for (size_t i = 0; i < 9; ++i) w.I32(i < t.entries.size() ? t.entries[i] : 0);
    }
  }
  return w.bytes();
}

// Has to agree with the index in TurnTableBytes: a part left out takes no bytes, and only the
// index tells a reader so.
bool HasPart(const RouteRegionRec& r, int part) {
  return part == 0 ? r.firstTable : part == 1 ? !r.nodeRestrictions.empty() : !r.turns.empty();
}

}  // namespace

// Running sums with the total as an extra last element: 0, 3 and 2 borders give 0, 0, 3, 5, so
// region r's borders are those from first[r] up to first[r + 1].
std::vector<int32_t> FirstBorders(const RouteNetRec& net) {
  std::vector<int32_t> first;
  int32_t total = 0;
  for (const RouteRegionRec& r : net.regions) {
    first.push_back(total);
    total += static_cast<int32_t>(r.borders.size());
  }
  first.push_back(total);
  return first;
}

std::string RoutingTableBytes(const RouteNetRec& net, const RegionMap& map, bool packed,
                              size_t tableOffset) {
  if (net.regions.empty()) throw std::invalid_argument("a routing network without regions");
  CheckMatrices(net);
  const std::vector<int32_t> first = FirstBorders(net);
  const size_t regions = net.regions.size();
  if (!packed) {
    ByteWriter head;
    Header(head, net);
    const size_t regionsAt = head.size();
    // Room for the region records, which need offsets of data not yet built. The borders come
    // right behind, so head has its final size before any offset is taken from it.
    head.Zeros(kRegionRecord * regions);
    for (const RouteRegionRec& r : net.regions)
      for (const BorderRec& b : r.borders) Border(head, b);
    std::string data;
    std::vector<int32_t> nodeData;
    for (const RouteRegionRec& r : net.regions) {
      // Taken before the nodes are appended, so it points at the region's first node; the junction
      // data has no offset and is found by following the nodes.
      nodeData.push_back(static_cast<int32_t>(head.size() + data.size()));
      data += NodesBytes(r, false, nullptr);
      if (!r.junctions.empty()) data += NodeJunctionBytes(r) + JunctionsBytes(r, true);
    }
    const int32_t matrices = static_cast<int32_t>(head.size() + data.size());
    for (size_t m = 0; m < net.modeKeys.size(); ++m)
      for (size_t r = 0; r < regions; ++r) data += MatrixBytes(net, m, r);
    ByteWriter records;
    // Only region 0's record carries the matrices' offset; the blocks then run mode by mode, and
    // by region within a mode.
    for (size_t r = 0; r < regions; ++r)
      Region(records, net.regions[r], first[r], nodeData[r], r == 0 ? matrices : 0);
    std::string out = head.bytes();
    out.replace(regionsAt, records.size(), records.bytes());
    return out + data;
  }
  // Packed: everything after the sub-header, offsets from the member's start.
  ByteWriter body;
  // Byte 0 of body lies here in the member: with a table at 1000, base is 1064. Adding base turns
  // a body position into a stored offset, and subtracting it gives the place to patch.
  const size_t base = tableOffset + kSubHeader;
  Header(body, net);
  for (size_t r = 0; r < regions; ++r) Region(body, net.regions[r], first[r], 0, 0);
  const size_t borders = base + body.size();
  for (const RouteRegionRec& r : net.regions)
    for (const BorderRec& b : r.borders) Border(body, b);
  const size_t nodeOffsets = base + body.size();
  body.Zeros(4 * regions);
  for (size_t r = 0; r < regions; ++r) {
    // Patched before the empty-region check, so a region without nodes still gets an offset, the
    // same as that of the region after it.
    body.PatchU32(nodeOffsets - base + 4 * r, static_cast<uint32_t>(base + body.size()));
    const RouteRegionRec& region = net.regions[r];
    if (region.nodes.empty()) continue;
    // Region r is positioned against tile r, counted from 1, so region 0 can have no nodes in the
    // packed form.
    if (static_cast<int>(r) < 1 || static_cast<int>(r) > map.tileCount())
      throw std::invalid_argument("a routing region with nodes and no tile");
    body.Bytes(HuffmanPack(NodesBytes(region, true, &map.tile(static_cast<int>(r)))));
    if (!region.junctions.empty()) {
      body.Bytes(HuffmanPack(NodeJunctionBytes(region)));
      body.Bytes(HuffmanPack(JunctionsBytes(region, false)));
    }
  }
  const size_t modeTables = base + body.size();
  body.Zeros(8 * regions * net.modeKeys.size());
  for (size_t m = 0; m < net.modeKeys.size(); ++m)
    for (size_t r = 0; r < regions; ++r) {
      const std::string stretch = HuffmanPack(MatrixBytes(net, m, r));
      // Eight bytes a pair, mode first: with 3 regions, mode 1 and region 2 use the pair at 8 * (1
      // * 3 + 2) = 40.
      const size_t pair = modeTables - base + 8 * (m * regions + r);
      body.PatchU32(pair, static_cast<uint32_t>(base + body.size()));
      // The stored length leaves out 8 bytes of the packed block, while the offset beside it
      // points at the block's very start.
      body.PatchU32(pair + 4, static_cast<uint32_t>(stretch.size() - 8));
      body.Bytes(stretch);
    }
  ByteWriter sub;
  sub.U32(static_cast<uint32_t>(base));
  sub.U32(1);
  sub.U32(static_cast<uint32_t>(borders));
  sub.U32(0);
  sub.U32(static_cast<uint32_t>(modeTables));
  sub.U32(0);
  sub.U32(static_cast<uint32_t>(nodeOffsets));
  // Seven words are 28 bytes, and 36 zeros bring them to 64. The total must be exactly kSubHeader,
  // because base already counted on it.
  sub.Zeros(kSubHeader - sub.size());
  return sub.bytes() + body.bytes();
}

// The index has 16 bytes per region and tells which parts exist and how many turns there are. The
// plain form has no offsets, so its parts can be found only by walking them in order; the packed
// form adds one offset per region.
std::string TurnTableBytes(const RouteNetRec& net, bool packed, size_t tableOffset) {
  const size_t regions = net.regions.size();
  ByteWriter index;
  for (const RouteRegionRec& r : net.regions) {
    index.I32(r.firstTable ? 1 : 0);
    index.I32(r.nodeRestrictions.empty() ? 0 : 1);
    index.I32(static_cast<int32_t>(r.turns.size()));
    index.U32(0);
  }
  if (!packed) {
    std::string out = index.bytes();
    for (const RouteRegionRec& r : net.regions)
      for (int part = 0; part < 3; ++part)
        if (HasPart(r, part)) out += TurnPart(r, part);
    return out;
  }
  ByteWriter w;
  w.U32(static_cast<uint32_t>(tableOffset + kSubHeader));
  w.Zeros(kSubHeader - 4);
  const size_t offsets = w.size();
  w.Zeros(4 * regions);
  w.Bytes(HuffmanPack(index.bytes()));
  for (size_t r = 0; r < regions; ++r) {
    // Taken before the region's parts are written; a region with none shares its offset with the
    // next one, or points at the table's end if it is the last.
    w.PatchU32(offsets + 4 * r, static_cast<uint32_t>(tableOffset + w.size()));
    for (int part = 0; part < 3; ++part)
      if (HasPart(net.regions[r], part)) w.Bytes(HuffmanPack(TurnPart(net.regions[r], part)));
  }
  return w.bytes();
}

}  // namespace tools
