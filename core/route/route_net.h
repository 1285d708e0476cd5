// The routing network of a region map (member tables 1 and 2): the header
// with the road classes, their speeds and the route modes that have border
// cost matrices; the regions (region r is tile r of the map), each with its
// routing nodes of four arcs, its complex junctions and its border nodes;
// the border cost matrices of one route mode; and the turn restrictions.
//
// At map open only the header, the region table and the border nodes are
// read; node, junction and turn data are held for at most two regions at a
// time (the working regions, map->routing.regions), the matrices for one
// mode at a time. Two file forms: plain (package version up to 2001) and
// packed (above 2001: bulk data in Huffman stretches).
//
// Every count, offset and index is checked against what the file holds
// before it is used: a damaged network does not load (searches then find
// nothing) and its reason is kept (RouteNet_Failure). Node arrays come from
// the engine's memory pool; a region whose arrays cannot be had has none.
//
// The records' lookups are route_net.cpp's; reading and freeing the network
// route_net_load.cpp's, above the working regions (route_regions.cpp) and
// the matrices (route_matrix.cpp, computed in route_matrix_compute.cpp)
// whose blocks it frees.
//
// Threads: whoever plans or matches, under the engine's or the navigator's
// BusyState word; one search uses the working regions at a time. Reads go
// through the engine's map archive under its lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/obj_id.h"

struct MapContext;
struct RouteWorkArea;
struct StretchCache;

// Limits of the format.
inline constexpr int32_t kRouteClassMax = 50;
inline constexpr int32_t kRouteModeMax = 16;
inline constexpr int32_t kNodeArcs = 4;
inline constexpr uint16_t kNoArc = 0xFFFF;        // arc length: the arc does not exist
inline constexpr uint16_t kUnreachable = 0xFFFF;  // matrix value
inline constexpr int32_t kJunctionArms = 8;
inline constexpr int32_t kJunctionMembers = 16;
inline constexpr uint8_t kNoArmByte = 255;
inline constexpr int32_t kTurnEntriesMax = 9;
inline constexpr int32_t kEndSlots = 2;  // temporary route-end nodes after a region's nodes
// A search entry of the work area per node and arc; the work area holds
// this many, so a region may hold a quarter of it in node slots and a map a
// quarter of it in border nodes.
inline constexpr int32_t kWorkEntries = 0x18000;
inline constexpr int32_t kRegionSlotsMax = kWorkEntries / kNodeArcs;
inline constexpr size_t kMatrixScratch = 1u << 20;  // the packed matrices are read through it
inline constexpr float kNoCost = 1e38f;

// File record sizes.
inline constexpr int32_t kRouteNodeBytes = 40;
inline constexpr int32_t kPackedNodeBytes = 36;
inline constexpr int32_t kRegionBorderBytes = 60;
inline constexpr int32_t kRouteRegionBytes = 100;
inline constexpr int32_t kJunctionBytes = 74;
inline constexpr int32_t kPackedJunctionBytes = 40;
inline constexpr int32_t kTurnIndexBytes = 16;
inline constexpr int32_t kTurnRecordBytes = 40;
inline constexpr int32_t kRouteSubHeaderBytes = 64;

// A routing node: 40 bytes, the same in memory and in the plain file.
struct RouteNode {
  float x;
  float y;
  kit::ObjId road[2];        // road[0]: arcs 0 and 1; road[1]: arcs 2 and 3
  int16_t next[kNodeArcs];   // neighbour slot of arc i, -1 for none
  uint8_t ban[kNodeArcs];    // bit u of ban[i]: leaving by i after arriving by u is banned
  uint16_t length[kNodeArcs];  // units of 10 map units; kNoArc: no arc
  uint8_t speed[kNodeArcs];    // km/h
};
static_assert(sizeof(RouteNode) == kRouteNodeBytes);
static_assert(offsetof(RouteNode, next) == 16);
static_assert(offsetof(RouteNode, ban) == 24);
static_assert(offsetof(RouteNode, length) == 28);
static_assert(offsetof(RouteNode, speed) == 36);

// The road id of arc i's pair.
inline kit::ObjId RouteNode_Road(const RouteNode& n, int32_t arc) { return n.road[arc >> 1]; }
// The arc of `n` whose neighbour is `slot`, -1 when none.
int32_t RouteNode_ArcTo(const RouteNode& n, int32_t slot);
// A node with every neighbour -1, every ban 0, every length kNoArc.
void RouteNode_ClearArcs(RouteNode* n);
// All bytes 0 and both road ids invalid.
void RouteNode_Clear(RouteNode* n);

// A border node: the node itself (its arcs lead into its own region), the
// region-level search's scratch, and the other side of the border.
struct RegionBorder {
  RouteNode node;
  int32_t predecessor;     // global border index during a region-level search, -1
  float costOut;           // reached from the neighbouring region, link-level units
  float costIn;            // reached inside the region, link-level units
  int16_t neighbourRegion;  // below 1: none
  int16_t twin;             // border index in the neighbouring region
  const uint16_t* row;      // this border's row of the current matrix
};

// A complex junction: member nodes that count as one node, entered and left
// by arms (the neighbours outside it).
struct RouteJunction {
  int16_t arm[kJunctionArms];        // arm node slots; -1 ends the list
  uint8_t ban[kJunctionArms];        // bit w of ban[k]: leaving by arm k after entering by arm w is banned
  uint8_t armArc[kJunctionArms];     // arc of the arm node that leads into the junction; 255 none
  uint8_t memberSlot[kJunctionArms];  // member joined to arm k; 255 none
  int16_t memberCount;
  int16_t member[kJunctionMembers];
};
static_assert(sizeof(RouteJunction) == kJunctionBytes);

// The arm of junction j whose node is `node`, joined to member `member`:
// two members may have arms to one node (a loop road out of the junction
// and back to it through one node), and the bans of each are its own. An
// arm to `node` joined to no member, or to another member, when none is
// joined to `member`; kJunctionArms when no arm leads to `node`.
int32_t RouteJunction_ArmTo(const RouteJunction& j, int32_t node, int32_t member);

// A banned path: the move from entry n-2 into entry n-1 is banned after the
// path arrived at n-2 through entries 0 .. n-3. Entries are (region << 16) | node.
struct TurnRecord {
  int32_t count;  // 2 to 9
  int32_t entry[kTurnEntriesMax];
};
static_assert(sizeof(TurnRecord) == kTurnRecordBytes);

// Node-restriction table values.
inline constexpr int32_t kTurnLookUp = -2;
inline constexpr int32_t kTurnNone = -1;

struct TurnIndexEntry {
  int32_t firstFlag;  // nonzero: the region has a first table (read, not used)
  int32_t nodeFlag;   // nonzero: the region has a node-restriction table
  int32_t recordCount;
  int32_t* firstTable;  // node slots x int32 while the region works
  int32_t* nodeTable;
  TurnRecord* records;
};

struct RouteRegion {
  int32_t endsAttached;  // 1 while a temporary route-end node is spliced in
  RouteNode* nodes;      // node count + border count + 2 slots (working regions)
  int32_t nodeCount;
  int32_t nodeDataOffset;  // plain form: from the start of the routing table
  RouteJunction* junctions;
  int16_t* nodeJunction;  // per node slot: junction or -1
  int32_t junctionCount;
  RegionBorder* borders;
  int32_t firstBorder;  // global index of the first border
  int32_t borderCount;
  int32_t matrixOffset;  // plain form, region 0: the matrices from the start of the routing table
  int32_t extraCount[4];  // plain form: four arrays routing does not use (skipped)
};

// Node slots of a region: ordinary nodes, border images, two end slots.
inline int32_t RouteRegion_Slots(const RouteRegion& r) {
  return r.nodeCount + r.borderCount + kEndSlots;
}

struct RouteNetHeader {
  int32_t modeKeys[kRouteModeMax];  // route types with matrices, in block order
  int32_t modeCount;
  float timeDivisor;    // seconds per metre-per-km/h
  float distanceScale;  // metres per unit of a distance-mode matrix
  int32_t classCount;
  int32_t classCodes[kRouteClassMax];
  float classSpeeds[kRouteClassMax];  // km/h
};

// The network of one map, heap; map->routing.network.
struct RouteNetwork {
  RouteNetHeader header;
  int32_t loaded;         // 1 when the regions were read
  int32_t highestRegion;  // N: regions 0 .. N
  RouteRegion* regions;
  int32_t totalBorders;
  uint8_t* borderBlock;  // the border records (and the plain form's arrays)
  TurnIndexEntry* turns;  // read on first use
  int64_t* turnData;      // member offset of each region's turn data
  int32_t turnsRead;      // 1 read, -1 absent or damaged (no restrictions are known)
  int32_t modeKey;  // the mode of the held matrices, 0 none
  int32_t modeCostsLoaded;
  uint16_t* matrices;  // pool block
  size_t matrixBytes;
  // Matrices the engine computed for route modes 1 to 6 that the file does
  // not hold (heap, kept until the network is freed): a planning that needs
  // them again copies them in. Computing loads every region in turn, which
  // would drop the route ends a planning has spliced in; computed once,
  // before the ends are spliced, they are never computed mid-planning.
  uint16_t* computed[7];
  size_t computedBytes[7];
  // Decoded stretches kept between region loads (stretch_cache.h), made at
  // the first region load; null when memory ran out.
  StretchCache* stretches;
  int32_t stretchesMade;
  const char* failure;  // why the network or a region did not load, or null
  // Counts for benchmarks, kept from the network's reading on: entries the
  // searches settled and regions whose node data were read.
  int64_t settledEntries;
  int64_t regionLoads;
};

// The network of a map (null before the first reload).
RouteNetwork* RouteNet_Of(const MapContext* map);

// Reads the network by package version, clears every border's matrix row
// and sets both working regions to -1. Returns 1. Base API slot 134 and the
// map table's open call it.
int32_t RouteNet_Reload(MapContext* map);
// The packed and the plain form; both release the old network first.
// 1 when the regions were read; 0 otherwise (then only the header, from the
// first catalogued map whose network reads, and N + 1 empty regions).
int32_t RouteNet_Load(MapContext* map);
int32_t RouteNet_LoadPlain(MapContext* map);
// Releases the working regions, all region data, the region array, the
// border block, the turn index and the matrices; then the record itself.
void RouteNet_Free(MapContext* map);
// Why the last load or region load failed, or null.
const char* RouteNet_Failure(const MapContext* map);

// Makes a and b the working regions (either may be -1). 1, or 0 when the map
// has no regions.
int32_t RouteNet_LoadRegions(MapContext* map, int32_t a, int32_t b);
// The region, made a working region if it was not (then the route engine's
// regionReloaded hook splices the end node of a planning in it in again);
// null for a region out of range.
RouteRegion* RouteNet_EnsureRegion(MapContext* map, int32_t r);
// The region without loading; null out of range or without a network.
RouteRegion* RouteNet_Region(const MapContext* map, int32_t r);
// Whether r is a working region whose node arrays are held.
bool RouteNet_Working(const MapContext* map, int32_t r);

// The border matrices of a mode: 1 when the mode's matrices were read from
// the file, 0 otherwise.
int32_t RouteNet_SelectMode(MapContext* map, int32_t modeKey);
// -1 without a network or while a mode is held, 1 read, 2 computed (by
// searches in every region with borders; needs the engine's route engine),
// 0 when neither was possible.
int32_t RouteNet_PrepareMode(MapContext* map, int32_t modeKey);
// Returns the matrices to the pool and clears the rows and the held flag.
void RouteNet_ReleaseBlocks(MapContext* map);
// The row of border `border` of region r in the held matrices, null when
// none is held or the indexes are out of range.
const uint16_t* RouteNet_MatrixRow(const MapContext* map, int32_t region, int32_t border);

// The routing region of a point in map units: the first tile (1..n) whose
// rectangle holds it. A point a hair outside every tile takes the first
// tile within kRegionEdgeSlack of it: positions in the map are whole units,
// and a foot computed in floats on a road along a tile's outer edge (where
// no tile lies beyond) may land a few hundredths of a unit outside it.
// -1 when no tile is that near.
inline constexpr float kRegionEdgeSlack = 1.0f;
int32_t RouteNet_RegionAt(const MapContext* map, float x, float y);

// The region holding a global border index (binary search over the first
// indexes), -1 when none.
int32_t RouteNet_RegionOfBorder(const MapContext* map, int32_t global);

// 1 when the move from `node` (reached by `arc`) to `next` in working
// region r is allowed, 0 when a turn restriction bans it (the path so far is
// read from the work area's predecessors).
int32_t Turn_CheckPath(const RouteWorkArea* work, MapContext* map, int32_t r, int32_t next,
                       int32_t node, int32_t arc);
