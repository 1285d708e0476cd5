// The crossing index of a map member (table 18) and query 600 of base API
// slot 75: the crossroads of a named road.
//
// Table 18 begins with a 64-byte sub-header whose i32 at 32 and 36 are the
// offset (from the start of the map member) and the size of the crossing
// data; a size below 1 means no index. Crossing data, little-endian:
//   i32 record count N, records per block K, block count B
//   B i32  offset of each block from the start of the map member
//   N u32  ObjId of the road of record i
//   N u8   crossing count of record i
// Block b is a packed stretch (huffman.h) that decodes to records b x K to
// b x K + K - 1 one after the other. A record with c crossings is 6 + 6c
// bytes: {ObjId of the first crossing road, i32 x, i32 y}, then c - 1 steps
// {i16 id difference from the first id, i16 dx, i16 dy from the previous
// crossing}.
//
// A search gathers the crossings of every record of the first road piece
// with the name (at most 512), places each on the nearest piece of the same
// name, merges pieces of one road and reports through the request's
// callback; the map's attributes are loaded first for the category filter.
// Counts, offsets and sizes are checked against the data, the
// member and each decoded block: damaged data gives fewer crossings, never
// a read outside them. Runs on the caller's thread while the cancel word
// (search_run.h) is positive; all scratch belongs to the search.
#pragma once

#include <cstdint>

#include "core/search_records.h"
#include "kit/geom_point.h"
#include "kit/obj_id.h"

struct MapContext;

inline constexpr int32_t kCrossingsMax = 512;
inline constexpr float kCrossingTolerance = 50.0f;  // map units from a crossing to its road
inline constexpr float kCrossingMergeReach = 3200.0f;
inline constexpr int kCrossingHeadBytes = 12;
inline constexpr int kCrossingStepBytes = 6;

// One gathered crossing and the piece of the named road nearest to it.
struct CrossingMatch {
  int32_t distance;           // truncated map units
  kit::ObjId road;            // 0: none yet
  uint8_t attributes[kCategoryBytes];
  uint8_t marker;             // 0xFF once the attributes are fetched
};

// The work record of one search (on the heap).
struct CrossingWork {
  char name[kSearchRoadNameBytes];
  int32_t count;  // at most 512
  CrossingMatch matches[kCrossingsMax];
  kit::ObjId ids[kCrossingsMax];  // the crossing roads
  kit::PointF points[kCrossingsMax];
};

// Query 600 (other codes are passed over). Returns 0.
int32_t Search_OnQuery600(int32_t query, SearchRequest* request);
// A road name of at least 2 bytes: sets the cancel word to 1, reads the
// sub-header of table 18 and searches. Returns the crossings gathered.
int32_t Search_ByCrossing(MapContext** map, const char* roadName, SearchRequest* request);
int32_t Search_CrossroadsOf(MapContext** map, const char* roadName, const uint8_t* subHeader,
                            SearchRequest* request);

// The steps. Crossing_ForRoad appends the crossings of every record of the
// road; Crossing_DecodeBlock appends those of record `record` of a decoded
// block of `size` bytes whose records have the given counts (false when
// the counts run past the block); Crossing_ScanRoads gives every crossing
// the nearest piece of the road within 50 map units (Crossing_Locate for
// one piece's polyline); Search_Crossroad reports.
void Crossing_ForRoad(MapContext* map, const uint8_t* subHeader, const kit::ObjId* road,
                      CrossingWork* work);
bool Crossing_DecodeBlock(const uint8_t* block, uint32_t size, const uint8_t* counts,
                          int32_t records, int32_t record, CrossingWork* work);
void Crossing_ScanRoads(const MapContext* map, CrossingWork* work);
void Crossing_Locate(const kit::PointF* points, int32_t count, const kit::ObjId* piece,
                     CrossingWork* work);
void Search_Crossroad(const MapContext* map, CrossingWork* work, SearchRequest* request);
