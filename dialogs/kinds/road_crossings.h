// The crossings of a road: the road query's "A+B" and the crossing query's
// second step expand each road they find into the roads that cross it (the
// core's crossroads query), once a road per search, listing those whose
// name matches the crossing text as "road + crossing".
//
// Threads: the window thread, inside the core's keyword search; the
// crossroads query calls back on it.
#pragma once

#include "dialogs/kinds/road_query.h"

// Lists the crossings of the road `name` (once per search: a road already
// expanded is passed over).
void RoadQuery_ExpandRoad(RoadQueryDialog* dialog, const char* name);
