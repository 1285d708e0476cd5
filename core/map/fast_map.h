// The engine's fast-map record: the buffers that hold tables of several maps.
// The fast-map buffer holds the area and point tables of the one map in use;
// the two road slots record the maps whose road tables were loaded through
// them (in the shared road buffer when there is one).
//
// Threads: the map table fills and empties the buffers under the engine
// handle's `activationBusy` (map_table.h); planning short of memory borrows
// and returns the fast-map buffer under the same flag; renderers read the
// tables in place while they hold the map's BusyState 1.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"

inline constexpr int32_t kFastMapRouteMode = 3;       // the route engine may take the buffer
inline constexpr int32_t kFastMapRouteMinimum = 1474564;

struct RoadSlot {
  char mapName[12];  // empty: the slot is free
  MapContext** map;
  int32_t geometrySize;
  int32_t namesSize;
};

struct FastMapRecord {
  int32_t mode;
  int32_t bufferSize;
  uint8_t* buffer;  // pool block
  int32_t areaGeometrySize;
  int32_t areaNamesSize;
  int32_t pointGeometrySize;
  int32_t pointNamesSize;
  int32_t roadBufferSize;
  uint8_t* roadBuffer;  // pool block
  RoadSlot roadSlots[2];
  uint8_t emptyNames[8];  // serves as an empty name table
};

// Sizes and allocates the fast-map buffer from the member "FastMapPara"
// (`memberPrefix` + name): a = the i32 at 32 + the i32 at 36; in mode 3 a is
// at least 1,474,564, in other modes a of 0 or less gives no buffer; the
// size is (a / 8 + 16) x 8. An existing buffer is freed first. Returns 1
// when a buffer was allocated.
int32_t FastMap_Prepare(const char* memberPrefix, MapEngine* engine, FastMapRecord* record);
// Returns both buffers to the engine's pool.
void FastMap_ReleaseBuffers(MapEngine* engine, FastMapRecord* record);
// Whether `p` lies in the fast-map buffer.
bool FastMap_Holds(const FastMapRecord* record, const void* p);
// Whether `p` lies in the shared road buffer.
bool FastMap_HoldsRoad(const FastMapRecord* record, const void* p);
