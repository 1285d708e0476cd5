// The crossings of a road: the road query's "A+B" and the crossing query's
// second step expand each road they find into the roads that cross it (the
// core's crossroads query), once a road per search, listing those whose
// name matches the crossing text as "road + crossing", in match order.
//
// Threads: the window thread, inside the core's keyword search; the
// crossroads query calls back on it.
#pragma once

#include "dialogs/kinds/road_query.h"

// Lists the crossings of the road `name` (once per search: a road already
// expanded is passed over); `position` is where the road's name matched the
// pinyin key, -1 when the rows find the key themselves.
void RoadQuery_ExpandRoad(RoadQueryDialog* dialog, const char* name, int32_t position);
