// The region maps' catalogue records ("GisBase" of the map package in the
// map folder) for the host and the plug-ins, a region map's spoken name,
// and making a region map the current one by its index.
//
// Threads: the host's window thread.
#pragma once

#include <cstdint>
#include <string>

struct GisBase;
struct NavCoreContext;

// Copies min(maximum, records in the member) records; 0 when the member
// cannot be opened or nothing is asked for.
int32_t MapBase_ReadAll(NavCoreContext* context, GisBase* records, int32_t maximum);
// Record `index`: 1, 0 when the member cannot be opened or the index is past
// its end, -1 for a negative index.
int32_t MapBase_ReadOne(GisBase* record, int32_t index);
// A region map's spoken name, bounded to its field.
std::string NavCore_MapSpokenName(const GisBase* base);
// 0 for an index outside the catalogue, 1 when it is current already or has
// become current (the view keeps the old extent when the new map's would
// widen it).
int32_t NavCore_OpenAsCurrentMap(NavCoreContext* context, int32_t index);
