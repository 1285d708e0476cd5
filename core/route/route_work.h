// The search work area of route planning (taken from the memory pool,
// zero-filled at every planning) and its open list: an array kept sorted by
// cost with binary insertion and walked by position, settled entries staying
// in place. Entries are numbered per node and arc: node k of the searched
// region owns entries 4k .. 4k + 3 (one per arc it is reached by); border
// node g of a map owns 4g (reached by crossing from its twin) and 4g + 1
// (reached inside its region). The predecessor of an entry is a node (or a
// global border index) and its arc byte the arc by which that predecessor
// was reached, so (predecessor, arc byte) is again an entry.
//
// Threads: the planning thread, under the engine's BusyState (one search at
// a time uses the area).
#pragma once

#include <cstdint>

#include "core/route/route_net.h"

struct MapEngine;

// Entry states.
inline constexpr uint8_t kEntryNew = '0';
inline constexpr uint8_t kEntryOpen = '1';
inline constexpr uint8_t kEntrySettled = '2';
inline constexpr uint8_t kNoArcByte = 255;

struct RouteWorkArea {
  int32_t openCount;
  int32_t predecessor[kWorkEntries];
  uint8_t arc[kWorkEntries];
  float cost[kWorkEntries];
  uint8_t state[kWorkEntries];
  uint8_t openArc[kWorkEntries];
  int32_t openNode[kWorkEntries];
};

// The area of the engine's route engine, zero-filled; taken from the pool
// when none is held. Null when the pool cannot give it. In the memory-saving
// mode (the fast-map record's mode 3) the first taking first gives the
// fast-map buffer back to the pool (the maps' area and point tables in it
// released, as an activation of no map releases them), so the area takes
// its room.
RouteWorkArea* RouteWork_Get(MapEngine* engine);
// Gives a taking back. Outside the memory-saving mode the engine keeps its
// area (it is returned when the route engine is destroyed); in it, the last
// taking given back returns the area to the pool and takes the fast-map
// buffer again at its size, with the tables of the map that held it.
void RouteWork_Release(MapEngine* engine);

// Entries 0 .. 4n - 1 (Nodes) or 0 .. 2n - 1 (BorderNodes): cost 1e38,
// state new, predecessor -1, arc byte 255; the open list is emptied. Counts
// beyond the area are cut to it.
void RouteWork_InitNodes(int32_t n, RouteWorkArea* work);
void RouteWork_InitBorderNodes(int32_t n, RouteWorkArea* work);

// Inserts (node, arc) with `cost` into the open list at or after position
// `lo` (positions before it are processed and never move); an entry that is
// open already leaves its old position first. `stride` is the number of
// entries per node (4, or 2 for the cross-map numbering). Costs that are not
// numbers are never inserted (they would break the order).
void OpenList_InsertStride(RouteWorkArea* work, int32_t lo, int32_t node, int32_t arc, float cost,
                           int32_t stride);
inline void OpenList_Insert(RouteWorkArea* work, int32_t lo, int32_t node, int32_t arc, float cost) {
  OpenList_InsertStride(work, lo, node, arc, cost, 4);
}
inline void OpenList_InsertBorder(RouteWorkArea* work, int32_t lo, int32_t node, int32_t arc,
                                  float cost) {
  OpenList_InsertStride(work, lo, node, arc, cost, 2);
}

// The entry number of (node, arc), -1 outside the area.
inline int32_t WorkEntry(int32_t node, int32_t arc, int32_t stride = 4) {
  if (node < 0 || arc < 0 || arc >= stride) return -1;
  const int64_t e = static_cast<int64_t>(node) * stride + arc;
  return e < kWorkEntries ? static_cast<int32_t>(e) : -1;
}
