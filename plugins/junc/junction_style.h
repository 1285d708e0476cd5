// The look of the map under a junction picture: the style block of a view
// cloned for the picture is restyled in place so that its roads read as a
// schematic (grey roads with yellow borders) and, at a junction on plain
// roads, only the plain and roundabout road layers are drawn. (The route
// goes over the clone's frame in the plug-in's own route colours.)
//
// Threads: the host's window thread, on a clone it alone draws.
#pragma once

#include "plugins/junc/junc.h"

// The road layer class codes: layer n of the block is class 200 + n.
inline constexpr int32_t kJuncRoadClassBase = 200;

// Restyles the clone's style block with the plug-in's road colours;
// `record`'s first side word switches the other road layers off. False
// when the clone has no style block.
bool JunctionStyle_Apply(const JuncState* state, MapView* clone, const JunctionRecord& record);
