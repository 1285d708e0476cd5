// Route planning wired into the engine by the composition root: the route
// engine made at the engine's start (slot 32) and destroyed when the engine
// closes (slot 18) or is freed, the map table's hooks that read a map's
// routing network when it opens and release it when it closes, the services
// route planning calls (road features by id, planning progress as NavEvent
// 22), and the route slots of the base API table.
//
// Threads: the host's thread for the slots and the engine's start and
// close; the map table's hooks run where a map opens or closes; planning
// holds the engine's BusyState 2 (route_plan.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/map/map_engine.h"
#include "kit/obj_id.h"

struct FeaturePolyline;

// Installs the map table's hooks and the route services (process-wide).
void RouteSetup_Install();

// Slot 32: MapEngine_Start, then the route engine for the data directory
// (made once; 1 also when it cannot be made: planning then finds nothing).
int32_t Slot_MapEngineStart(MapEngine* engine);
// Destroys the engine's route engine (slot 18 and the engine's end).
void RouteSetup_DestroyEngine(MapEngine* engine);

// The road feature `id` near (x, y) in the road layer of its class: name,
// class and polyline. 1 when found.
int32_t Route_FindRoadFeature(MapContext* map, kit::ObjId id, float x, float y, char* name,
                              size_t nameSize, int32_t* classCode, FeaturePolyline* polyline);

// Slots 48, 72, 130 to 134.
int32_t Route_AlwaysTrue();
int32_t Api_RoadTypeOf(void* ignored, const char* classLabel);
float Route_LinkClassFactor(MapHandle map, const kit::ObjId* roadId);
float Route_DefaultFactor();
int32_t Route_FactorZeroA();
// Slot 133: code 67 gives the road of `roadId` (the first of the step's
// two ids) the routing speed `value` in the map's planning from the next
// planning on, and its class factor (slot 130) takes that away again; the
// point (`name`) is not used. 1 when set; other codes change nothing (0).
int32_t Route_SetRoadFactor(MapHandle map, const kit::ObjId* roadId, const void* name,
                            int32_t code, float value);
int32_t RouteNet_Refresh(MapHandle map);
