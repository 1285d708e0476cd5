// The alternative-road list: the roads near the car that the driver may
// say they are on, as the map matching found them when the list opened,
// with each road's name. The dispatcher opens and closes it (commands/
// alternative_roads.h); the painter shows the names on the buttons of the
// road page ("ChangeOnRoad_n").
//
// Threads: the host's window thread, like the rest of the panel; no busy
// word. The records are copies: the navigation worker matches every fix
// into the engine's candidate area, and a list read in place there would
// change under the driver's finger between showing a road and choosing it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/road_match_record.h"

inline constexpr int32_t kRoadListMax = 8;        // the engine keeps eight candidates
inline constexpr int32_t kRoadNameBytes = 64;     // a road's name, NUL-terminated
inline constexpr float kRoadListMaxMetres = 40.0f;  // roads farther from the car are not offered
inline constexpr char kRoadCommand[] = "ChangeOnRoad_";

struct PanelRoad {
  RoadMatch match;
  char name[kRoadNameBytes];
};

struct PanelRoads {
  int32_t open;        // 1 while the list is open
  int32_t count;       // roads kept, 0 to kRoadListMax
  int32_t savedPage;   // the page shown when the list opened
  PanelRoad roads[kRoadListMax];
};

// The road number a command names: "ChangeOnRoad_" and a number (n), or -1
// ("ChangeOnRoad_Back", another command, no digit after the prefix).
int32_t RoadList_Number(const char* command);
// Road n while the list is open and its record is valid (a road id that is
// not invalid), else null.
const PanelRoad* RoadList_Road(const PanelRoads* list, int32_t n);
// Copies a match into road slot n with the road's own name read from its
// feature (cut to fit); n must be below kRoadListMax.
void RoadList_Keep(PanelRoads* list, int32_t n, const RoadMatch& match);
// The road's name again from its record (after the engine filled in the
// details).
void RoadList_Rename(PanelRoad* road);
