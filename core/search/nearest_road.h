// The named road nearest to a map point of a view, as the map matching
// finds it for a tap on a road: within 48 pixels of the view's scale,
// among the road layers the view draws (mode above 0 and the view's scale
// below the layer's limit) and roads with a name of 1 to 30 bytes. The
// decoded polylines belong to the call.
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
