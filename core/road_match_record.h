// The road-match record: one road near a point, as map matching found it
// (core/route/road_match.h), with the feature cursor it was found through.
// The panel reads these records in place when it offers the roads near the
// car to choose from, so the record lives with the core's shared records.
//
// Threads: plain values; the matching that fills them holds the engine's
// busy state (core/route/road_match.h), a copy is its holder's.
#pragma once

#include <cstdint>

#include "kit/geom_point.h"
#include "kit/obj_id.h"

struct MapContext;
typedef MapContext** MapHandle;  // as the map engine names it

inline constexpr int32_t kMatchNeighbours = 8;
inline constexpr int32_t kMatchNameBytes = 32;

// An area or road feature as the cursor shows it.
struct FeatureView {
  int32_t tile;
  const kit::ObjId* id;
  const kit::PointF* position;    // tile 0
  const uint32_t* tilePosition;   // tiles 1..n: dx in the low half, dy in the high half
  const int16_t* pointCount;
  const uint8_t* nameLength;
  const uint8_t* points;  // i16 dx, dy steps; float x, y pairs in the overview map
  const char* name;       // nameLength bytes, no terminator
};

struct LayerCursor {
  int32_t tile;
  int32_t layerCode;
  const uint8_t* geometryRun;
  const uint8_t* nameRun;
  int32_t count;
  int32_t index;
  FeatureView feature;
};

// One matched road.
struct RoadMatch {
  kit::ObjId roadId;
  LayerCursor cursor;  // as the feature was found: same feature.id, same feature instance
  float roadSpeed;     // the class speed factor of the road (50.0 cleared)
  MapHandle matchMap;
  int32_t region;  // routing region of the foot point, -1 none
  float footX, footY;
  int32_t linkAhead;   // node slot ahead of the car in the region, -1 none
  int32_t slotAhead;   // arc (or junction arm) at the node ahead that leads back, -1 none
  int32_t linkBehind;  // node slot behind the car, -1 none
  float score;         // lower is better
  float distance;      // metres from the point to the foot point
  float headingDiff;   // degrees, 0 to 90
  kit::ObjId neighbourIds[kMatchNeighbours];  // roads at the node ahead, the matched one last
  LayerCursor neighbourCursors[kMatchNeighbours];  // [0]: the road ahead
  char aheadName[kMatchNameBytes];  // the road ahead, NUL-terminated
  float junctionDistance;           // metres along the road to the node ahead
  kit::ObjId behindRoadId;          // the other road at the node behind
  uint8_t reserved[32];
  int32_t reservedWord;
};
