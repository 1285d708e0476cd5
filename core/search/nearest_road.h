// The named road nearest to a map point of a view, as the map matching
// finds it for a tap on a road: within 48 pixels of the view's scale,
// among the road layers the view draws (mode above 0 and the view's scale
// below the layer's limit; every road layer for the engine's query of
// control code 2, which may ask for the two nearest) and roads with a name
// of 1 to 30 bytes. The decoded polylines belong to the call.
//
// Threads: the caller's (the host's thread through the base API); no busy
// word of its own (decoded polylines belong to the call).
#pragma once

#include <cstdint>
#include <vector>

#include "kit/geom_point.h"
#include "kit/obj_id.h"

struct MapView;

inline constexpr int kNearestRoadNameBytes = 32;

// 1 when a road was found: *id, *point (replaced by the foot point on the
// road), *distance and `name` (kNearestRoadNameBytes, when given) are
// written. 0 with *id invalid otherwise.
int32_t Road_NearestNamed(MapView* view, kit::ObjId* id, char* name, float* distance,
                          kit::PointF* point);
// The engine's query of control code 2: up to `want` (1 or 2) named roads
// over every road layer, drawn by the view or not, nearest first, each of
// another name than the ones before it (a second piece of the nearest road
// is not a second road). Each found road's points are kept with it.
struct NearestRoad {
  kit::ObjId id;
  char name[kNearestRoadNameBytes];
  float distance;   // map units from the point
  kit::PointF foot;  // the point on the road nearest to the given one
  std::vector<kit::PointF> points;
};
inline constexpr int32_t kNearestRoadsMax = 2;
// The roads found (0 to `want`, at most kNearestRoadsMax) into `out`.
int32_t Road_NearestNamedRoads(MapView* view, kit::PointF point, int32_t want, NearestRoad* out);
