// Route ends: a route starts and ends at any point, not at routing nodes.
// The nearest road of each end point is found, a temporary node is put on
// it at the point's projection (one of the two end slots after a region's
// nodes) and connected to the nodes before and after it on that road, and
// for the search it is spliced into the network (its neighbours' arcs lead
// to it); afterwards the neighbours are put back as they were.
//
// Threads: the planning thread, under the engine's BusyState 2.
#pragma once

#include <cstdint>

#include "core/route/route_net.h"
#include "kit/geom_point.h"

struct LinkFilter;
struct MapEngine;

// What a planning needs of the car's road match (map matching keeps it):
// the road the car is on, the routing node ahead of it and how far that is.
struct RouteStartMatch {
  kit::ObjId roadId;
  int32_t linkAhead;       // node slot ahead of the car in its region, -1 none
  float junctionDistance;  // metres to that node
};

// A neighbour of a temporary node as it was before the splice.
struct EndSave {
  int32_t index;  // node slot, -1 for none
  RouteNode node;
  int32_t junctionIndex;  // its junction, -1 for none
  RouteJunction junction;
};

struct RouteEnds {
  MapEngine* engine;
  MapContext** endMap;  // the end point's map handle while a planning runs
  int32_t endRegion;
  int32_t endSlot;  // -1 at the start of a planning
  RouteNode startImage;
  RouteNode endImage;
  EndSave startSave[2];
  EndSave endSave[2];
};

void RouteEnds_Init(RouteEnds* ends, MapEngine* engine);

// An ordinary road (road type 1) is preferred to a nearer special one that
// lies at least kOrdinaryFrom map units from the point when it is less than
// kOrdinaryWithin farther.
inline constexpr float kOrdinaryFrom = 2.1f;
inline constexpr float kOrdinaryWithin = 300.0f;

// The road of the map's classes nearest to (x, y): its projection of the
// point and its road id. `radius` >= 0: one search within it; below 0: from
// 500 m (2,000 m for maps of extent 30,000 and more) growing by 2, 3, 4, ...
// times until something is found or it passes 1,000,000 map units. With
// `preferOrdinary`, an ordinary road (road type 1) within 300 of the
// nearest one is taken instead of a special one. 1 found, 0 none.
// With `filter`, only roads it keeps are candidates.
int32_t Route_FindNearestLink(MapContext* map, int32_t classCount, const int32_t* classCodes,
                              float x, float y, float radius, bool preferOrdinary,
                              kit::PointF* point, kit::ObjId* road,
                              const LinkFilter* filter = nullptr);

// The radius of Route_FindNearestLink's automatic search at which a road
// `distance` map units from the point is first found (candidates beyond it
// are not compared); 0 beyond the search's limit.
float Route_SearchRadiusFor(const MapContext* map, float distance);

// Connects temporary node t of working region r to the nodes among the
// first `next` slots on its roads (arcs 0/1 ahead and behind on its first
// road, 2/3 on its second), then saves its neighbours by arcs 0 and 1.
void RouteEnds_SplitLink(MapContext* map, int32_t r, int32_t next, int32_t t, EndSave* save);
// Splices t in: its neighbours' arcs (and junction arms) lead to it. 1, or 0
// when r is not a working region.
int32_t RouteEnds_Attach(MapContext* map, int32_t r, int32_t t, EndSave* save);
// Attach for the start node, then the preference of the car's road and the
// start bans (the start is not left against a one-way road, nor, with a
// match, away from the node ahead of the car).
int32_t RouteEnds_AttachStart(const RouteStartMatch* match, MapContext* map, int32_t r, int32_t t,
                              EndSave* save);
// Puts the saved neighbours back. 1, or 0 when r is not working or nothing
// was attached.
int32_t RouteEnds_Detach(MapContext* map, int32_t r, EndSave* save);
// After region r of `map` was read again: the end node of the planning that
// runs in it, spliced in again (the route engine's regionReloaded hook).
void RouteEnds_Resplice(MapContext* map, int32_t r);
