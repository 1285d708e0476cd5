// The flags of a road feature (the second of its three attribute bytes):
// one-way, bridge, tunnel, roundabout, toll, link. The maneuver analysis
// reads a route step's road through it, so that a roundabout the map marks
// is a roundabout whatever its class label says.
//
// Threads: the caller's (the navigation worker or a tool); the map's
// attributes are loaded once on first use.
#pragma once

#include <cstdint>

#include "kit/obj_id.h"

struct MapContext;

inline constexpr uint8_t kRoadFlagOneWay = 1;
inline constexpr uint8_t kRoadFlagRoundabout = 8;

// The flags byte of road `id` found in the tiles at (x, y) (a road is held
// by the tiles it passes through, or by tile 0); -1 when the map has no
// attributes or the road is not there.
int32_t Route_RoadFlags(MapContext* map, kit::ObjId id, float x, float y);
