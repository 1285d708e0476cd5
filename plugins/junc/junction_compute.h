// The junction ahead as the junction view draws it: which roads leave the
// junction that ends a route step, which of them the route comes in by and
// leaves by, the turn class, the road kinds either side and whether the
// junction lies on plain roads (the side words), all worked out through the
// engine's maneuver helpers that the core hands out by control code.
//
// Threads: Junction_Compute runs where the navigation event arrives (the
// navigation worker, which holds the navigator's word while it posts); it
// writes only the record it is given. The helpers' own threads are the
// core's.
#pragma once

#include <cstdint>

#include "core/base_api.h"
#include "core/junction_records.h"
#include "kit/obj_id.h"

// The engine functions, by the control code that hands each out.
struct JuncEngine {
  int32_t (*isRoadClass)(kit::ObjId id);  // 28
  void (*geometry)(MapView* view, int32_t step, float probe, float* turn, float* approach,
                   float* departure);  // 29
  void (*arms)(MapView* view, int32_t step, int32_t* turnClass, float turn, float approach,
               int32_t kindBefore, int32_t kindAfter);  // 30
  void (*mergeKinds)(const int32_t* turnClass, int32_t* first, int32_t* second);  // 31
  JunctionCacheEntry* (*roads)(int32_t clear, MapHandle map, int32_t mapId, int32_t link, float x,
                               float y, int32_t probe);  // 32
  int32_t (*roadKind)(const char* classLabel, const char* roadName);  // 80
  char* (*classStyle)(MapView* view, int32_t classCode);             // 81
};

inline constexpr int32_t kJuncEngineCodes[] = {28, 29, 30, 31, 32, 80, 81};

// Fetches the seven functions through the core's control request; false
// (and the table zeroed) when any is missing.
bool JuncEngine_Bind(JuncEngine* engine,
                     int32_t (*control)(int32_t code, void* a1, void* a2, void* a3, intptr_t a4));

// The road kind (engine function 80) of the label of a class's style
// entry in `view` (engine function 81); 1 for a class without an entry.
int32_t Junction_ClassKind(const JuncEngine& engine, MapView* view, int32_t classCode);

// The leg the junctions are read from, with the view and map they lie in.
struct JuncRoute {
  const RouteResult* leg;
  MapView* view;
  MapHandle map;
};

inline constexpr float kJunctionProbe = 32.0f;   // map units around the node
inline constexpr float kArmSkipUnits = 2.0f;     // a road ending this near the node is no arm
inline constexpr float kArmMatchUnits = 1.0f;    // a road reaching a step's end is that step's
inline constexpr float kArmNearestDegrees = 10.0f;
inline constexpr int32_t kJuncRoundabout = 9;    // road kind of entering a roundabout

// One junction as the view shows it.
struct JunctionRecord {
  int32_t step;  // the route step the junction ends, -1 none
  JunctionCacheEntry entry;
  bool skipped[kJunctionRoads];  // unused, or ending at the node itself
  int32_t turnClass;             // 1 to 4, refined to 5 to 7 at forks
  float incoming;                // degrees: the direction the car arrives in
  float outgoing;                // degrees: the direction it leaves in
  int32_t kindBefore, kindAfter;  // road kinds (1 ordinary, 9 roundabout, ...)
  int32_t inArm, outArm;          // indexes into entry.roads, -1 none
  int32_t side[2];                // 1 until a plain road (kind 1) or another kind clears it
};

// The record for a step before anything is known.
void JunctionRecord_Reset(JunctionRecord* record, int32_t step);

// Works out the junction that ends `step` of the leg into `record`: true
// when done; false (the record keeps its defaults) when the step does not
// run between road objects, has no road after it, or the junction cache
// has no entry for its node.
bool Junction_Compute(const JuncEngine& engine, const JuncRoute& route, int32_t step, float probe,
                      JunctionRecord* record);
