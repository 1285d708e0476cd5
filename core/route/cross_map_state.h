// The cross-map planning state of an engine (its crossMap): whether the
// province costs and the neighbour table are ready, the route mode they
// were prepared for, the legs of the last route across maps with the
// border points where they leave each map, the province cost cache and the
// boundary of one other map kept for lookups by position. Made with the
// route engine, freed with it.
//
// Threads: planning writes the legs under the navigator's BusyState; the
// render thread expanding estimated legs takes the same word.
#pragma once

#include <cstdint>

#include "core/nav_records.h"

struct ClbCache;
struct MapEngine;

inline constexpr int32_t kCrossMapLegs = 256;
inline constexpr int32_t kLegEstimated = 0;
inline constexpr int32_t kLegDetailed = 3;

struct CrossMapLeg {
  int32_t map;        // catalogue index of the map crossed
  int32_t entryNode;  // border node where the route enters it; -1 for the start map
  int32_t exitNode;   // where it leaves; -1 for the destination map
  int32_t stepIndex;  // first step after the leg once detailed; -1 while estimated
  float time;         // hours
  float length;       // metres
  int32_t state;      // kLegEstimated or kLegDetailed
};

struct CrossMapState {
  int32_t costsReady;      // the province costs are read for the current mode
  int32_t neighboursReady;  // -1 while the neighbour table is made, 1 ready
  int32_t modeKey;          // -1 at start
  RouteResult* result;      // the leg the cross-map route is built into
  int32_t legCount;
  CrossMapLeg legs[kCrossMapLegs];
  MapPointF legPoints[kCrossMapLegs];
  ClbCache* clb;
  // The boundary of one other map (member table 6), for lookups by position.
  int32_t boundaryMap;  // -1 none
  uint8_t* boundary;    // pool block of clb->boundaryCapacity bytes
  int32_t boundaryBytes;
  int32_t polygonCount;
  const char* failure;  // why the last stage found no route, or null
  // The last stage crossed into the destination's map, and the
  // destination was reached from none of the borders it crossed by: the
  // start's part of the network goes on into that map, the destination's
  // road is what no route reaches.
  int32_t destinationUnreached;
  // The last stage crossed into no border of the destination's map: the
  // start's part of the network reaches nothing beyond the maps it spans.
  int32_t endMapUnreached;
  int32_t expanded;     // legs detailed by render threads (for tests and benchmarks)
};

// The engine's state with its cost cache (engine->crossMap); null when
// memory runs out. Destroy frees both and clears the engine's field.
CrossMapState* CrossMap_Create(MapEngine* engine);
void CrossMap_Destroy(MapEngine* engine);
