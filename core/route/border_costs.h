// Province border costs: the province files ("pv_<province>.clb" members of
// the map package) give each region map's border nodes and, per route mode,
// the cost of crossing the map from each of its border nodes to each other
// one. The province list, the headers, the border points and the node
// records are read once; each map's cost matrix is read on demand into a
// cache bounded by a byte budget, the least recently used matrix leaving
// first. A leg through a map is estimated from the map's own link table
// (member table 0).
//
// Every count, offset, row and column comes from the file and is checked
// before it is used: a damaged province keeps no border nodes (its maps
// never take part in a route across maps), a matrix that cannot be read is
// never read from (its cells answer "unreachable"). A cost that cannot be
// true is refused where it is read: a matrix cell far below what the
// straight line between its two border nodes takes (half its length, or
// half its time at the fastest speed a route can cost, less a unit) reads
// as unreachable, and a leg's estimate from an unreachable cell or shorter
// than half that line is none.
//
// Threads: the navigation worker reads the provinces; matrices are loaded
// by whoever plans (under the navigator's BusyState) and by a render thread
// expanding estimated legs, which holds the same word. No lock of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/nav_records.h"

struct MapEngine;

inline constexpr int32_t kClbKeysMax = 16;
inline constexpr int32_t kClbProvincesMax = 1024;
inline constexpr int32_t kClbNameBytes = 12;           // a map name in a province file
inline constexpr int32_t kClbProvinceNameBytes = 32;   // in a "GisBase" record, from byte 21
inline constexpr int32_t kClbProvinceNameAt = 21;
inline constexpr int32_t kClbBlockBytes = 44;          // eight words, divisor, scale, key count
inline constexpr int32_t kClbPackedHeaderBytes = 64;
inline constexpr int32_t kClbBorderNodesMax = 32767;   // a twin's node index is 16 bits
inline constexpr float kClbUnreachable = 65535.0f;
inline constexpr uint16_t kClbUnreachableCell = 65535;
inline constexpr int32_t kClbInitialBudget = 12582912;
inline constexpr char kClbMemberFormat[] = "pv_%s.clb";

// Border node of a map: its twin across the border and the cross-map
// search's scratch.
struct BorderNode {
  int16_t twinMap;   // catalogue index, -1 none
  int16_t twinNode;  // -1 none
  int32_t predecessor;  // global corridor index reached from inside the map, -1
  float costCrossed;    // reached by crossing from the twin; 1e38 unreached
  float costInside;     // reached inside the map
  // The map and node the route crossed from (the twin, or another map's
  // border node at the very same point: a corner where three or four maps
  // meet, a junction on the line with an entry for each of its roads);
  // -1 none.
  int16_t crossedMap;
  int16_t crossedNode;
};

// One catalogue map's border data (a slice of its province's blocks).
struct MapBorders {
  float timeDivisor;
  float distanceScale;
  int32_t keys[kClbKeysMax];
  int32_t keyCount;
  int32_t firstIndex;  // in the current corridor; -1 outside it
  int32_t count;       // border nodes; 0 for a map no province names
  BorderNode* nodes;
  MapPointF* points;
  int32_t province;  // -1 none
  int32_t stamp;     // use clock at the last access
  int32_t matrixSize;  // bytes, 2 n^2, kept after release
  uint16_t* matrix;    // n x n, row = from-node; null when not loaded
  // Beyond the device's record: the metres of a map unit of the map's
  // projection ("GisJC"), 0 when unknown (its costs are then not checked).
  float metresPerUnit;
};

struct ClbProvince {
  int32_t header[8];
  char name[kClbProvinceNameBytes];
  int32_t mapCount;
  float timeDivisor;
  float distanceScale;
  int32_t keys[kClbKeysMax];
  int32_t keyCount;
  int32_t* mapIndex;  // catalogue index of each file map, -1 for a name not catalogued
  int32_t* counts;
  uint32_t packedHeader[16];
  // Beyond the device's record: what the reader checked.
  int32_t packed;
  int32_t nodeTotal;  // N
  int64_t squares;    // S
  int64_t dataOffset; // plain form: the border points
  void* nodeBlock;    // pool
  void* pointBlock;   // pool
};

struct ClbCache {
  int32_t lowMemory;
  int32_t clock;
  int64_t held;  // bytes of loaded matrices
  int32_t provinceCount;  // -1 until read
  int32_t preload;
  ClbProvince* provinces;
  MapEngine* engine;
  int32_t boundaryCapacity;
  // > 0 a byte limit with LRU eviction; < 0 one matrix at a time; 0 none.
  int32_t budget;
  MapBorders* borders;  // one per "GisBase" record
  int32_t borderMaps;
  int32_t modeKey;      // the mode last selected, -1
  int32_t loads;        // matrices read since creation (for the benchmarks)
  int32_t refusedCosts; // matrix cells refused since creation: below the straight line
  int64_t peakHeld;     // the most bytes of matrices held at once
  const char* failure;  // why the last province or matrix did not read
};

ClbCache* ClbCache_Create(MapEngine* engine);
void ClbCache_Destroy(ClbCache* cache);

// Reads the provinces once: 1 when at least the province list was read.
int32_t Clb_LoadProvinces(ClbCache* cache);
// Reads the provinces on first use, then frees every matrix and resets the
// stamps: 1, or 0 for a negative key or no province.
int32_t Clb_SelectMode(ClbCache* cache, int32_t key);
// The matrix value (row, column) of map `mapIndex` for `key` as a float,
// loading the matrix first; 65535 when it cannot be had or the cell is not
// in it.
float Clb_MatrixCost(ClbCache* cache, int32_t key, int32_t mapIndex, int32_t row, int32_t column);
void Clb_Release(ClbCache* cache);
void Clb_ResetUse(ClbCache* cache);
// The key whose matrices stand for `key` in map `mapIndex`'s province: the
// key itself when the province holds it (or cannot be told); for a time key
// (2 to 6) it does not hold, fastest (2) when held, as the leg estimates
// take it. The packages this project's map compiler writes carry all six
// types; a package with types 1 and 2 only still crosses maps by fastest
// costs for the others (each map's own part is searched by its own type).
int32_t Clb_CostKey(const ClbCache* cache, int32_t mapIndex, int32_t key);
// The matrix of a map read into its record: its size in bytes, 0 when
// nothing was read. Cells that cannot be true are made unreachable.
int32_t Clb_LoadMatrix(ClbCache* cache, int32_t key, int32_t mapIndex);

// The fastest a route's time can cost, km/h: arc speeds are bytes, and a
// preferred road's cost may be halved.
inline constexpr float kClbFastestKmh = 2.0f * 255.0f;
// The least a matrix cell of `key` can hold between border nodes a
// `straightMetres` apart (0 when the map's scale is unknown): half the
// line's cost less a unit, as the rounding of stored lengths allows.
float Clb_LeastCost(const MapBorders& b, int32_t key, float straightMetres);

// Time (hours) and length (metres) of crossing map `map` from border node
// `entry` to `exit` by the map's link table. 1, or 0 when the table, the
// key (and key 2) or the cell is not there.
int32_t Leg_Estimate(ClbCache* cache, int32_t key, int32_t map, int32_t entry, int32_t exit,
                     float* hours, float* metres);

// Whether a name may become part of a member or file name: not empty, no
// path separators, no "..", no commas (which split a package path).
bool Clb_SafeName(const char* name, size_t size);
