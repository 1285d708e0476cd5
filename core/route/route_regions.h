// The node, junction and turn data of single routing regions: read into
// pool blocks when a region becomes a working region and returned when it
// stops being one (route_net.h keeps the working regions).
//
// Threads: whoever plans or matches, under the engine's or the navigator's
// BusyState word (route_net.h); reads hold the engine's map archive lock.
#pragma once

#include <cstdint>

struct MapContext;

// Reads region r's nodes (with its border images), junctions and turn data.
// False, with the network's failure set and no arrays held, when the data is
// damaged or memory runs out. Nothing is read while the arrays are held.
bool RouteRegions_Load(MapContext* map, int32_t r);
// Returns region r's node arrays (and, with `turns`, its turn data) to the pool.
void RouteRegions_Release(MapContext* map, int32_t r, bool turns);
