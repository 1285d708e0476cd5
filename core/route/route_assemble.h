// Turning a node path found by a search into route steps and points, in
// the route engine's own result: one step per arc with its length, speed,
// time, road ids, road name and class and the points of its road between
// the two nodes, then an arrival step at the target.
//
// Threads: the planning thread, under the engine's BusyState 2 that the
// planning holds (route_plan.h); it writes only the route engine's result.
#pragma once

#include <cstdint>

#include "kit/obj_id.h"

struct FeaturePolyline;
struct MapContext;
struct RouteResult;
struct RouteResultBuffer;
struct RouteWorkArea;

// Name callback: (road name in the map code page, x, y of the node where the
// road begins, 0, 0); the arrival is reported with the name "目的地" (GBK).
typedef intptr_t (*RouteNameFn)(const char* name, float x, float y, intptr_t a, intptr_t b);
// Road callback: each road id met that differs from the last looked up.
typedef intptr_t (*RouteRoadFn)(kit::ObjId roadId);

struct RouteCallbacks {
  RouteNameFn name;
  RouteRoadFn road;
};

inline constexpr char kArrivalName[] = "\xC4\xBF\xB5\xC4\xB5\xD8";  // mudidi, destination
// Steps a piece holds before its arrival step, and the nodes a traced path
// keeps for them (the ones nearest the target: a longer path is cut at its
// start, never followed round a circle of damaged predecessors).
inline constexpr int32_t kPieceSteps = 2048;
inline constexpr int32_t kTracedNodes = kPieceSteps + 1;

// The step allowance (8 seconds at 1 km/h) in map units of the map.
float Route_StepAllowance(const MapContext* map, int32_t seconds);
// Appends the projection of a onto the road's polyline and the polyline's
// vertices strictly between the projections of a and b, in travel order;
// a's position alone when it cannot be projected. At most kResultPoints.
// Where a or b lies on the road more than once (a ring road closing at a
// node, a hairpin passing close by), the stretch whose length is nearest
// `arcLength` (map units; negative: the first nearest segments) is taken.
// On a ring drawn as one closed line both ways round join a and b; `way`
// says which one is driven: +1 in the order of the line's points, -1
// against it (0: unknown, the length alone decides).
void Route_AddRoadPoints(RouteResult* result, const FeaturePolyline* line, float ax, float ay,
                         float bx, float by, float arcLength = -1.0f, int32_t way = 0);
// The way along its road (as above) of a step from node `from` to the node
// reached by its arc `arc`: that node's odd arcs lead back to nodes behind
// it on the road, its even arcs to nodes ahead.
inline int32_t Route_ArcWay(int32_t arc) { return arc < 0 ? 0 : (arc & 1) ? 1 : -1; }
// Converts a result's totals from map units to metres and hours (the
// straight-line distance between its first and last point included).
void Route_FinishTotals(RouteResult* result, const MapContext* map);

// Traces the path back from (target, arc) in working region r through the
// work area's predecessors (at most kTracedNodes nodes) until *first, a
// negative predecessor or a slot in [rangeFirst, rangeEnd) (no range when
// the two are equal); *first becomes the path's first node. Writes the
// steps and points into the buffer's result (cleared first) and returns its
// point count.
int32_t Route_Assemble(RouteResultBuffer* buffer, RouteWorkArea* work, MapContext* map, int32_t r,
                       int32_t* first, int32_t* target, int32_t arc,
                       const RouteCallbacks& callbacks, int32_t rangeFirst, int32_t rangeEnd);
