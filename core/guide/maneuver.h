// Maneuver analysis: the up to four maneuvers ahead of the car on the
// current leg, in the guidance record's four ManeuverEntry records that the
// voice prompts, the shell, the panel and the junction view read in place:
// for each junction where something is said or shown, the turn class, the
// change of road kind, the approach and departure bearings, the distance
// from the maneuver before and the road taken, and for the first the three
// spoken distances.
//
// Threads: the navigation worker (per position) and base API slot 2, both
// under the navigator's word; the module keeps no state between calls.
//
// A step runs along its own road from the junction that ends the step
// before to its own last point, the junction the maneuver is made at: so
// the road before the junction ending step j is step j's and the road taken
// is step j+1's (the arrival step is named after nothing). Junction arms
// come from the road-match junction cache, reached through GuideServices;
// where the cache has no entry (a step on a road of no road class, a node
// it cannot read, an engine busy beyond its wait) or is not installed at
// all, the route's own polyline gives the turn: an unknown junction is
// measured, never taken as straight on unseen.
#pragma once

#include <cstdint>

#include "core/guide/prompt_tables.h"
#include "core/nav_records.h"

namespace guide {

inline constexpr int kManeuvers = 4;
inline constexpr int kJunctionRoads = 8;
inline constexpr float kProbeUnits = 32.0f;            // junction probe, map units
inline constexpr float kRoundaboutProbeUnits = 128.0f;
// How far around a point the region map that holds it is looked for
// (metres; the follower's car and the maneuvers' junctions alike).
inline constexpr float kRegionFollowReach = 2400.0f;

enum TurnClass : int32_t {
  kTurnRight = 1,
  kTurnStraight = 2,
  kTurnLeft = 3,
  kTurnBack = 4,
  kKeepRight = 5,
  kKeepLeft = 6,
  kKeepMiddle = 7,
};

// One road of a junction as the junction cache holds it.
struct JunctionRoad {
  kit::ObjId roadId;
  int32_t link;        // its link index, -1 when none
  MapPointF point;     // the neighbouring node along it
  float bearing;       // degrees counter-clockwise from north, leaving the junction
  uint8_t turnMask;    // bit k set: a car arriving by road k may not turn into this one
  uint8_t roundabout;  // 1: the map marks this road as a roundabout
  int16_t roadClass;
  char name[32];
};
struct JunctionEntry {
  MapPointF point;
  int32_t roadCount;  // at most kJunctionRoads; roads by slot, link -1 for an unused one
  JunctionRoad roads[kJunctionRoads];
};

// What maneuver analysis calls of the modules around it. Null entries: no
// class labels (every road is ordinary), no junction cache (the route's
// polyline gives the turns), no region-map selection.
struct GuideServices {
  const char* (*classLabel)(void* user, int32_t roadClass);
  bool (*junction)(void* user, int32_t mapId, int32_t link, float x, float y, float probe,
                   JunctionEntry* out);
  void (*regionFollow)(void* user, float x, float y, float reach);
  // Whether the map marks the road of a step (leaving the point (x, y)) as a
  // roundabout; null: the class label and name alone tell.
  bool (*roundabout)(void* user, const RouteStep& step, float x, float y);
  void* user;
};

// The route the maneuvers are read from.
struct ManeuverRoute {
  const RouteResult* leg;
  float metresPerUnit;  // of the leg's map
  int32_t unitMode;     // 1 miles
  int32_t forkMode;     // the route record's; 0 unless something sets it
  const PromptTables* tables;
  GuideServices services;
};

// The first record: valid -1, class 2, kind 1, no step, no distance, no
// name; the other three its copies.
void Maneuver_ResetEntries(ManeuverEntry entries[kManeuvers]);

// Fills the records from step k on and returns the step of the first
// maneuver (also in *next); `nextRoadName` (128 bytes, may be null) gets the
// name of the road of the next maneuver.
int32_t Maneuver_StepInfo(const ManeuverRoute& route, int32_t k, int32_t* next, int32_t regionFlag,
                          ManeuverEntry entries[kManeuvers], char* nextRoadName);

// Classifies the junction that ends step j; may merge the kinds before and
// after. Always 1.
int32_t Maneuver_Classify(const ManeuverRoute& route, int32_t j, float probe, int32_t* turnClass,
                          float* approach, float* departure, int32_t* kindBefore,
                          int32_t* kindAfter);

// The turn and bearings at the junction ending step j from the route's
// polyline: turn 180 when either side is shorter than 2 units.
void Maneuver_JunctionGeometry(const ManeuverRoute& route, int32_t j, float probe, float* turn,
                               float* approach, float* departure);

// A straight-on junction (turn class 2 in *turnClass) ending step j refined
// by the other arms of its cache entry into keep left, right or middle;
// other classes stay.
void Maneuver_JunctionArms(const ManeuverRoute& route, const JunctionEntry& entry, int32_t j,
                           int32_t* turnClass, float turn, float approach, int32_t kindBefore,
                           int32_t kindAfter);

// Turn class of a turn value (0-360): v is 30 when the names before and
// after are equal, else 15.
int32_t Maneuver_TurnClass(float turn, bool sameName);

// 1 when the id's layer class is a road class (200-249).
int32_t Maneuver_IsRoadClass(kit::ObjId id);

// Counts the roundabout's exits into the second record's class: the roads
// met from the junction entering the ring up to the one leaving it, less
// the ring's own (by the map's mark or the class label and name).
void Maneuver_RoundaboutExits(const ManeuverRoute& route, ManeuverEntry entries[kManeuvers]);

// Degrees counter-clockwise from north of the direction (dx, dy), 0-360.
float Maneuver_Bearing(float dx, float dy);

}  // namespace guide
