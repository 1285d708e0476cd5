// The routing tables of a map member (directory entries 1 and 2) written
// from their format: the network (header with road classes and speeds,
// route-mode keys, regions with their nodes, border nodes and junctions,
// border cost matrices) and the turn restrictions. Integers little-endian.
//
// Region r is tile r of the map; region 0 (tile 0) holds nothing. A region's
// node slots are its nodes, then an image of each border node, then two
// slots left free for temporary route ends.
//
// RouteNode (40 bytes): f32 x, y; u32 road id of arcs 0/1, of arcs 2/3;
//   i16 neighbour[4] (-1 none); u8 ban[4] (bit u of ban i: leaving by i
//   after arriving by u is banned); u16 length[4] in units of 10 map units
//   (0xFFFF: no arc); u8 speed[4] km/h.
// RegionBorder (60 bytes): the node; i32 predecessor (-1), f32 two costs
//   (1e38), i16 neighbouring region (below 1: none), i16 twin, 4 zero bytes.
// RouteJunction (74 bytes plain, the first 40 packed): i16 arm[8] (-1 ends);
//   u8 ban[8]; u8 arm arc[8] (255 none); u8 member slot[8] (255 none); i16
//   member count; i16 member[16].
// RouteRegion (100 bytes): i32 0; 4 zero bytes; i32 node count; i32 plain
//   node data offset; 8 zero bytes; i32 junction count; 4 zero; i32 first
//   border index; i32 border count; i32 plain matrix offset (region 0);
//   then zeros (the four plain arrays are written empty).
// Header: i32 n, i32 class code[n], f32 class speed[n], f32 time divisor,
//   f32 distance scale, i32 m, i32 mode key[m]; then i32 N and N + 1
//   regions.
//
// Plain form (offsets from the start of the table): header and regions, the
// borders region by region, each region's nodes (and, with junctions, its
// i16 node-to-junction entries and its junctions), then the matrices of
// each mode (u16, border count squared per region, region by region).
// Packed form (offsets from the start of the member): a 64-byte sub-header
// {H0 header, H1 1, H2 borders, 0, H4 per-mode tables, 0, H6 node offsets},
// the header and regions, all borders (not packed), N + 1 i32 offsets of
// the regions' node data, the data as Huffman stretches (36-byte nodes
// {u16 dx, u16 dy from the tile's origin; bytes 8-39}, the node-to-junction
// entries, 40-byte junctions), per mode N + 1 pairs {offset, packed size}
// and the matrix stretches back to back.
//
// Turn table: N + 1 index entries {i32 first table flag, i32 node table
// flag, i32 record count, 4 zero bytes}, then per region the first table
// and the node table (i32 per node slot) when flagged and its 40-byte
// records {i32 count 2-9, i32 entry[9] = (region << 16) | node}. Packed:
// a 64-byte sub-header whose word 0 is the offset of N + 1 i32 offsets of
// the regions' data, followed by the index as a stretch; each region's
// parts are stretches.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/lib/map_model.h"

namespace tools {

inline constexpr uint32_t kInvalidRoadId = 0xFF000000u;
inline constexpr uint16_t kNoArcLength = 0xFFFF;
inline constexpr int kRoutingTable = 1;
inline constexpr int kTurnTable = 2;

struct RouteNodeRec {
  MapPoint at{};
  std::array<uint32_t, 2> road{kInvalidRoadId, kInvalidRoadId};
  std::array<int16_t, 4> next{-1, -1, -1, -1};
  std::array<uint8_t, 4> ban{};
  std::array<uint16_t, 4> length{kNoArcLength, kNoArcLength, kNoArcLength, kNoArcLength};
  std::array<uint8_t, 4> speed{};
};

struct BorderRec {
  RouteNodeRec node;
  int16_t neighbourRegion = 0;
  int16_t twin = -1;
};

struct JunctionRec {
  std::array<int16_t, 8> arm{-1, -1, -1, -1, -1, -1, -1, -1};
  std::array<uint8_t, 8> ban{};
  std::array<uint8_t, 8> armArc{255, 255, 255, 255, 255, 255, 255, 255};
  std::array<uint8_t, 8> memberSlot{255, 255, 255, 255, 255, 255, 255, 255};
  std::vector<int16_t> members;  // in node order (the packed form rebuilds them so)
};

struct TurnRec {
  std::vector<int32_t> entries;  // (region << 16) | node, in travel order
};

struct RouteRegionRec {
  std::vector<RouteNodeRec> nodes;
  std::vector<BorderRec> borders;
  std::vector<int16_t> nodeJunction;  // per node; empty: none
  std::vector<JunctionRec> junctions;
  std::vector<TurnRec> turns;
  std::vector<int32_t> nodeRestrictions;  // per node slot (-2, -1 or a record); empty: no table
  bool firstTable = false;                // write the first table (all -1)
  int slots() const { return static_cast<int>(nodes.size() + borders.size()) + 2; }
};

struct RouteNetRec {
  std::vector<int32_t> classCodes;
  std::vector<float> classSpeeds;
  float timeDivisor = 3.6f;
  float distanceScale = 10.0f;
  std::vector<int32_t> modeKeys;
  // The road type of each road layer code for route types 3 to 6 (1 when
  // absent): the matrices of those types were computed by it, and so are
  // the costs across region maps. Not written: the map's style labels say
  // it to the engine.
  std::map<int, int> roadTypes;
  std::vector<RouteRegionRec> regions;  // region r is tile r; regions[0] empty
  // Per mode key, all regions' matrices region by region (border count
  // squared values each).
  std::vector<std::vector<uint16_t>> matrices;
};

// The first global border index of each region and the total.
std::vector<int32_t> FirstBorders(const RouteNetRec& net);

// Table 1 and table 2. `tableOffset` is where the table will lie in the
// member (the packed form's offsets count from the member's start). Throws
// std::invalid_argument for what the format cannot hold (a packed node
// beyond its tile's offsets, matrices of the wrong size).
std::string RoutingTableBytes(const RouteNetRec& net, const RegionMap& map, bool packed,
                              size_t tableOffset);
std::string TurnTableBytes(const RouteNetRec& net, bool packed, size_t tableOffset);

}  // namespace tools
