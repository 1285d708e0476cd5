// The map behind a guided leg as the maneuver analysis sees it: the arms of
// a junction from the junction cache of the map's engine (with each arm's
// roundabout mark), and the map's own roundabout mark on a step's road. The
// navigator's guidance and the guide tool install the same services, so a
// drive or a comparison run through the tool measures what the car says.
//
// Threads: the caller's (the navigation worker under the navigator's word,
// or a tool); the cache itself is claimed through the engine's BusyState
// with its bounded wait, and an entry is copied out as soon as it is had
// (the junction view reads the same entries in place).
#pragma once

#include <cstdint>

#include "core/guide/maneuver.h"
#include "core/map/map_engine.h"

// What the services read: the leg's map (an engine slot; its engine must
// have a route engine for the junction cache) and, where the caller has
// them, the class labels of road classes (the navigator has none).
struct GuideMap {
  MapHandle map;
  const char* (*classLabel)(void* user, int32_t roadClass);
  void* labelUser;
};

// The guidance services over `g` (which must outlive their use): the
// junction cache, the roundabout marks and the class labels when given; no
// region-map following.
guide::GuideServices GuideMap_Services(GuideMap* g);

// The junction cache's entry of a node copied into the maneuver analysis's
// form: the roads in use with their links, neighbour points, bearings, turn
// masks, classes, names and roundabout marks; false when the cache has none
// (no map, no route engine, the node unreadable, the engine busy too long).
bool GuideMap_Junction(GuideMap* g, int32_t mapId, int32_t link, float x, float y, float probe,
                       guide::JunctionEntry* out);
