// The named road nearest to a map point of a view, as the map matching
// finds it for a tap on a road: within 48 pixels of the view's scale,
// among the road layers the view draws (mode above 0 and the view's scale
// below the layer's limit; every road layer for the engine's query of
// control code 2) and roads with a name of 1 to 30 bytes. The decoded
// polylines belong to the call; the engine's query copies the road's
// points within the buffer its caller says the size of.
//
// Threads: the caller's (the host's thread through the base API); no busy
// word of its own (decoded polylines belong to the call).
#pragma once

#include <cstdint>

#include "kit/geom_point.h"
#include "kit/obj_id.h"

struct MapView;

inline constexpr int kNearestRoadNameBytes = 32;

// 1 when a road was found: *id, *point (replaced by the foot point on the
// road), *distance and `name` (kNearestRoadNameBytes, when given) are
// written. 0 with *id invalid otherwise.
int32_t Road_NearestNamed(MapView* view, kit::ObjId* id, char* name, float* distance,
                          kit::PointF* point);
// The same over every road layer, drawn by the view or not (control code
// 2), and the road's decoded points copied into `points` (x and y floats)
// up to `capacity` points, their number to *count (0 when none was found).
int32_t Road_NearestNamedEngine(MapView* view, kit::ObjId* id, char* name, float* distance,
                                kit::PointF* point, float* points, int32_t capacity,
                                int32_t* count);
