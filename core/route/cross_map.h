// The cross-map route stage: when a route's start and destination lie in
// different region maps, the start map's search (which reached its map
// borders) is continued over a corridor of maps by a label-setting search
// over their border nodes (crossing a border costs nothing, crossing a map
// costs its province matrix value), the destination map is searched from
// the border nodes so reached, and the walk back lists the maps crossed as
// legs. The start and destination maps' parts are planned in detail at
// once; the legs through the maps between carry estimates until a render
// thread opens their maps and details them (Route_ExpandLegsInMap).
//
// The corridor is bounded by the work area (two entries per border node):
// a larger one gives no route and says so. Predecessor chains are bounded
// by the legs the state holds.
//
// Threads: the planning thread under the navigator's BusyState; the render
// thread's expansion takes that word too, or skips the frame's expansion.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"
#include "core/route/cross_map_state.h"

struct MapContext;
struct RouteWorkArea;

inline constexpr float kCorridorSameMap = 100000.0f;
inline constexpr float kCorridorNear = 300000.0f;
inline constexpr float kCorridorWide = 1000000.0f;
inline constexpr int32_t kCorridorNodesMax = 0x18000 / 2 - 2;
// The navigator's word while legs are detailed: the code of the navigator's
// map drawing, which also keeps planning out.
inline constexpr int32_t kNavBusyExpand = 12;

// The navigation worker's preparation at start: the province costs for a
// route mode (1 when they are ready; the stage runs only then), then the
// neighbour table (its ready flag -1 while it is made, 1 after).
int32_t CrossMap_PrepareCosts(MapEngine* engine, int32_t modeKey);
int32_t CrossMap_PrepareNeighbours(MapEngine* engine);
// Planning waits this long at most for the neighbour table.
inline constexpr DWORD kNeighbourPollMs = 30;
inline constexpr DWORD kNeighbourWaitMs = 30000;

// Matrix budget by free physical memory.
int32_t CrossMap_Budget(uint64_t availableBytes);

// The maps whose box centres lie within `radius` of the segment between the
// start and end maps' centres (every map when those are one map or share a
// centre), in catalogue order. Returns the count written to `list`.
int32_t Route_SelectCorridorMaps(MapEngine* engine, float radius, int32_t start, int32_t end,
                                 int16_t* list, int32_t capacity);

// The corridor search from the start map's border costs: the number of
// settled crossings into the end map; -3 when the corridor holds more border
// nodes than the work area.
int32_t Route_CorridorSearch(MapEngine* engine, float radius, RouteWorkArea* work,
                             MapContext* start, MapContext* end, int32_t modeKey);

// The stage's entry (RouteServices::planMultiMap): 1 when it ran; -1 when
// no route joins the start and the destination (the destination's region
// is reached from no border the stage reached, or the start map's piece to
// where the route leaves it is not found); 0 when the stage could not run
// (its data not ready, a corridor too large). The failure says which.
int32_t Route_PlanMultiMap(RouteWorkArea* work, MapContext* startMap, int32_t startRegion,
                           MapContext* endMap, int32_t endRegion, int32_t modeKey,
                           RouteResult* result, int32_t startNode, int32_t endNode);
// Whether a route within `map` goes through the stage as well: the cost
// data and the neighbour table are ready and the map has border nodes that
// pair with another map's.
bool CrossMap_CoversMap(const MapContext* map);
// A new planning starts: the legs of the last one are dropped.
void CrossMap_ClearLegs(MapEngine* engine);
// The legs of the last planning that still carry estimates.
int32_t CrossMap_EstimatedLegs(const MapEngine* engine);
// Whether the route's length is what its steps and its legs still
// estimated add up to (each step's length in metres of its own map: its
// map id's scale, else `map`'s), within what float sums round off. A route
// whose length disagrees with its own steps is damaged (a cost read as a
// length that was none, a piece counted and not drawn) and is not
// reported.
bool Route_TotalAddsUp(const MapEngine* engine, const RouteResult& route, const MapContext* map);
// Before a planning goes through the stage: short of memory (under 18 MiB
// free) with the ends in different maps, the stage runs in its low-memory
// mode and the end map's road tables make room until the stage loads them
// again (the start map's too, and the fast-map buffer until planning ends).
// Otherwise the mode is cleared. True when the low-memory mode was chosen:
// a planning that fails then loads the road tables back itself, since the
// stage may stop before it would.
bool CrossMap_ChooseMemoryMode(MapContext* start, MapContext* end);

// The legs from the border node `entry` of the end map back to the start
// map (or one leg for the whole route when entry < 0). False when the start
// map's piece, from the start to where the route leaves the map, cannot be
// planned: the route would jump from its start to the border.
bool Route_ExtractLegs(MapContext* endMap, int32_t entry, MapContext* startMap, int32_t startRegion,
                       int32_t modeKey, int32_t startNode, RouteResult* result);

// Details the estimated legs through `map` (on the render thread when it
// opens a map for a frame). Takes the navigator's word when it is free and
// returns the legs detailed, 0 when there was nothing to do, -1 when a word
// was held (the legs stay estimated until a later frame). The engine's word
// is taken too, unless `inFrame`: the caller draws a frame, which holds it
// as kEngineBusyRender already and so keeps planning out for the expansion.
int32_t Route_ExpandLegsInMap(MapHandle map, bool inFrame);

// Why the last stage failed, or null.
const char* CrossMap_Failure(const MapEngine* engine);
// Whether the last stage failed with the route inside the destination's
// map: borders of that map were crossed, and the destination was reached
// from none of them.
bool CrossMap_DestinationUnreached(const MapEngine* engine);
// Whether the last stage failed without crossing into the destination's
// map at all.
bool CrossMap_EndMapUnreached(const MapEngine* engine);
