// What an arc costs by route type, the road type of a class label and the
// class speeds of a map's routing header.
//
// Route types: 1 shortest distance; 2 fastest; 3 fastest avoiding road
// types 2, 3 and 8; 4 fastest preferring types 3 and 8; 5 fastest avoiding
// type 2; 6 fastest preferring type 2. Link-level costs are map units
// (type 1) or map units per km/h (the others).
//
// Threads: any; no busy word (costs are computed from what is given; the
// class speeds are read from a network the caller holds).
#pragma once

#include <cstdint>

#include "kit/obj_id.h"

struct MapContext;
struct RoadPreference;
struct RouteNode;

inline constexpr int32_t kRouteShortest = 1;
inline constexpr int32_t kRouteFastest = 2;
inline constexpr int32_t kRouteTypes = 6;
// Added to an arc's length before the division by its speed.
inline constexpr float kLinkCostAllowance = 8.0f;
// Class speed when a road's class is not in the header.
inline constexpr float kDefaultClassSpeed = 100.0f;
inline constexpr int32_t kFirstRoadClass = 200;
inline constexpr int32_t kLastRoadClass = 249;

// Road types of a class label (8-bit text in the map code page): the first
// word of the table found anywhere in the text, in the order 2 highway, 3
// motorway, 4 crossroad, 5 tunnel, 6 ferry, 7 bridge, 8 fastway, 9 circle;
// 1 for anything else and for no text.
int32_t RoadType_FromName(const char* text);
// The road type of class code c (200-249) by its label in the map's default
// style; 1 without a label.
int32_t Route_RoadTypeOfClass(const MapContext* map, int32_t classCode);

// The class speed (km/h) of a road's class (its id's class) from the map's
// routing header, 100.0 when the class is not 200-249 or not there or
// without a map.
float Route_ClassFactorOfId(const MapContext* map, kit::ObjId roadId);
float Route_ClassCodeFactor(const MapContext* map, int32_t classCode);

// Whether the route type never uses roads of class code c: a class outside
// 200-249 for types 3 to 6, or a road type the type avoids.
bool Route_TypeExcludesClass(const MapContext* map, int32_t type, int32_t classCode);

// The cost of arc `arc` of `node`: *cost comes in as the arc length x 10 and
// goes out as the link-level cost of the route type. Returns true when the
// arc is excluded: a class outside 200-249 for types 3 to 6, an avoided road
// type, a speed of 0 or a cost that is not a number for the types that
// divide by the speed. `classCode` -1 takes the class of the arc's road id.
bool Route_LinkCost(const RoadPreference* preference, const MapContext* map, int32_t type,
                    float* cost, const RouteNode& node, int32_t arc, int32_t classCode);
