// Which region map holds a position, and which neighbouring map lies
// across the nearest border: from the current map's own boundary (its area
// layer 149), the boundary tables (member table 6) of the other maps, one
// of them kept in the cross-map state's cache, and the paired border nodes.
//
// A boundary table is checked against its size before a polygon is read:
// its polygon count (1 to 1,024), each polygon's delta count and the sum
// 4 + 12 P + 4 sum(k). A table that does not add up holds no polygon.
//
// Threads: the caller's (route points, the per-fix update, the region
// lookup); loading a boundary takes the engine's BusyState 5 with a bounded
// wait.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"

struct MapBorders;

inline constexpr int32_t kBoundaryTable = 6;
inline constexpr int32_t kBoundaryPolygonsMax = 1024;
inline constexpr int32_t kBoundaryDeltasMax = 5119;
inline constexpr int32_t kBoundaryLayer = 149;
inline constexpr int32_t kEngineBusyBoundary = 5;

// A boundary table's polygons, checked: the count, or -1 when the table's
// counts do not add up to its size (or P is out of range).
int32_t Boundary_Check(const uint8_t* table, int64_t size);
// Whether polygon `index` of a checked table holds (x, y).
bool Boundary_Holds(const uint8_t* table, int32_t index, float x, float y);

// The catalogue index of the map holding (x, y) (map units), -1 none.
int32_t RouteMap_AtPoint(MapHandle map, float x, float y);
// The map across the nearest paired border node of the current map within
// *metres (when given; written back), -1 none or the current map itself.
int32_t RouteMap_NearestBorder(MapHandle map, float x, float y, float* metres);
// The border record of the catalogue map named `name`, and its index.
MapBorders* Border_RecordByName(MapEngine* engine, const char* name, int32_t* index);
// Reads map i's boundary into the cache: 1, or 0 (empty, unreadable, busy).
int32_t Boundary_Load(MapEngine* engine, int32_t i);
