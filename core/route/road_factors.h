// Road factors: the routing speeds users gave single roads (base slot 133,
// the route list's roads marked to avoid), which replace an arc's own speed
// in the link costs of the roads they name, so a re-planned route leaves a
// road made slow. The route engine keeps the live table; each planning
// takes a copy at its start (RouteEnds_AttachStart), so a search never reads
// a table being written.
//
// Threads: slot 133 writes the live table on the host's thread, a planning
// copies it on the planning thread; the table's busy flag guards both (an
// atomic test-and-set). The copy is the planning's own.
#pragma once

#include <cstdint>

#include "kit/obj_id.h"

inline constexpr int32_t kRoadFactors = 128;
// Slot 133's code that sets a road's speed.
inline constexpr int32_t kRoadFactorSpeedCode = 67;

struct RoadFactor {
  int32_t mapId;  // catalogue index of the road's map
  kit::ObjId roadId;
  float speed;    // km/h, above 0
};

struct RoadFactorTable {
  int32_t busy;
  int32_t count;
  RoadFactor entries[kRoadFactors];
};

// Gives the road a speed; a speed equal to `classSpeed` (the road's own,
// slot 130) takes the entry away. False, nothing changed, for a speed that
// is not above 0 and finite, or a full table.
bool RoadFactors_Set(RoadFactorTable* table, int32_t mapId, kit::ObjId road, float speed,
                     float classSpeed);
// The speed given to the road, 0 for none. Reads without the flag: for a
// planning's own copy.
float RoadFactors_Speed(const RoadFactorTable& table, int32_t mapId, kit::ObjId road);
// The live table copied under its flag.
void RoadFactors_Copy(RoadFactorTable* to, RoadFactorTable* from);
