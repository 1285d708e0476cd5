// Map matching: a point (the car, or a point the user picked) put onto the
// road network of a map. Up to eight candidate roads near the point are
// scored by distance, by how far the road's direction is from the heading
// and by the speed, kept sorted, and the best becomes the engine's current
// match, with what following, re-planning and the guidance need of it: the
// foot point, the routing nodes ahead and behind (and whether the car may
// drive that way), the roads at the node ahead, the distance to it and the
// name of the road beyond.
//
// Threads: the caller's (the navigation worker per fix, the window thread
// for API calls). A search holds the engine's BusyState 3, claimed with a
// bounded wait, and the matching busy flag of the route engine's junction
// work: a second search while one runs returns none at once.
#pragma once

#include <cstdint>

#include "core/map/layer_cursor.h"
#include "core/road_match_record.h"
#include "core/map/map_engine.h"
#include "kit/obj_id.h"

struct RouteRegion;
struct JunctionWork;

inline constexpr int32_t kMatchCandidates = 8;
inline constexpr int32_t kMatchSpare = 8;     // an insertion that falls off the end lands here
inline constexpr int32_t kMatchCurrent = 9;
inline constexpr int32_t kMatchPrevious = 10;
inline constexpr int32_t kMatchSlots = 11;
inline constexpr float kClearedRoadSpeed = 50.0f;
inline constexpr int32_t kEngineBusyMatch = 3;
inline constexpr int32_t kEngineBusyJunction = 4;
// A search waits this long at most for the engine's word (a planning may
// hold it for seconds); then it finds nothing rather than waiting for ever.
inline constexpr DWORD kMatchBusyPollMs = 10;
inline constexpr DWORD kMatchBusyWaitMs = 2000;
// Border links followed from the node ahead into neighbouring regions: one
// hop normally; a twin that points back, or a chain of borders, stops here.
inline constexpr int32_t kBorderHopsMax = 4;

// The engine's matches: the sorted candidates, the spare slot, the current
// and the previous match (engine->matchArea).
struct MatchArea {
  int32_t count;
  RoadMatch matches[kMatchSlots];
};

// All ids invalid, records zeroed, name empty, node indexes -1, road speed
// 50.0, the map set to `map` (or none).
void RoadMatch_Clear(RoadMatch* match, MapHandle map);

// The engine's match area, zeroed with every match cleared; null (the
// engine's field null) when memory runs out. Made and freed with the route
// engine.
MatchArea* MatchArea_Create(MapEngine* engine);
void MatchArea_Destroy(MapEngine* engine);

// Matches (x, y) of the view's current map; radius in metres, speed in
// km/h, heading in radians clockwise from north. Returns candidate 0 or
// null; *count (when given) receives the candidate count.
RoadMatch* Match_FindRoadCandidates(MapView* view, float x, float y, float radius, float speed,
                                    float heading, int32_t* count);
// The same on a map of the engine (the view's map above).
RoadMatch* Match_FindInMap(MapEngine* engine, MapHandle map, float x, float y, float radius,
                           float speed, float heading, int32_t* count);

// The score of a candidate: d metres away, a degrees off the heading, at v
// km/h on a road whose speed value is s.
float Match_CandidateScore(float d, float a, float v, float s);

// Fills junctionDistance, aheadName and the first neighbour cursor. 0 when
// the match is not of this map, else 1.
int32_t Match_RoadDetails(MapHandle map, RoadMatch* match);
// Clears the previous match and makes the current one a copy of `match`, or
// clears it when null. Returns 1.
int32_t Match_SetHeld(MapEngine* engine, const RoadMatch* match);
// Clears every candidate, the current and the previous match of `map`
// (when a map closes and before a planning replaces its road tables).
void RoadMatch_ResetMap(MapEngine* engine, MapHandle map);

// The matched road's own name (NUL-terminated, cut to size - 1 bytes).
void RoadMatch_Name(const RoadMatch* match, char* name, size_t size);

// The road feature `id` among the tiles at (x, y): its cursor. 1 found.
int32_t Match_FindFeature(const MapContext* map, kit::ObjId id, float x, float y, LayerCursor* out);
// The first tile after tile 0 that holds the point (the routing region
// there), -1 none.
int32_t Match_RegionAt(const MapContext* map, float x, float y);
