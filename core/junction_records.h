// The junction cache's entry as the core hands it out (control code 32):
// the roads that leave one routing node, with their bearings, neighbour
// points, classes and names. The maneuver analysis copies entries out of
// the cache; the junction-view plug-in copies a whole entry and reads it by
// field. A road's feature head (where its polyline lies in the loaded
// layer table) is the map wing's, kept here because the entry carries it.
//
// Threads: an entry is filled under the engine's BusyState 4 (see
// core/route/junction_cache.h) and copied whole by its readers.
#pragma once

#include <cstdint>

#include "kit/geom_point.h"
#include "kit/obj_id.h"

struct MapContext;
typedef MapContext** MapHandle;  // as the map engine names it

inline constexpr int32_t kJunctionRoads = 8;
inline constexpr int32_t kJunctionNameBytes = 32;

// Position, point count and point data of a feature.
struct FeatureHead {
  kit::PointF position;
  const int16_t* pointCount;
  const uint8_t* points;
  int32_t floatPoints;  // 1: float pairs (overview map)
};

struct JunctionRoad {
  float bearing;  // degrees, 0 to 360, counter-clockwise from map north
  int32_t reserved4;
  int32_t link;   // node slot of the neighbouring node, -1 unused
  uint8_t mask;   // bit j: a car arriving through connection j may not turn into this road
  uint8_t reserved13[3];
  float x, y;     // the neighbouring node
  int32_t layerCode;  // 200-249
  kit::ObjId roadId;
  FeatureHead head;   // the road's feature
  char name[kJunctionNameBytes];  // at most 30 bytes; empty for a stored name of 31 or more
};

struct JunctionCacheEntry {
  MapHandle map;  // null: free entry
  int32_t probe;  // map units
  int32_t region;
  int32_t link;
  float x, y;     // the point asked for
  JunctionRoad roads[kJunctionRoads];
};
