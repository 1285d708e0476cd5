/*
 * Turns road commands into slot numbers and keeps copies of matched roads with their names, which
 * RoadList_Road hands out while the list is open.
 */
#include "panel/base/road_list.h"

#include <cstdlib>
#include <cstring>

int32_t RoadList_Number(const char* command) {
  constexpr size_t kPrefix = sizeof kRoadCommand - 1;
  if (!command || std::strncmp(command, kRoadCommand, kPrefix) != 0) return -1;
  const char* rest = command + kPrefix;
  // Refuses the sign or blank that strtol would accept.
  if (*rest < '0' || *rest > '9') return -1;
  const long n = std::strtol(rest, nullptr, 10);
  // "ChangeOnRoad_12" becomes 8, one past the last slot, so RoadList_Road answers null for it.
  return n > kRoadListMax ? kRoadListMax : static_cast<int32_t>(n);
}

const PanelRoad* RoadList_Road(const PanelRoads* list, int32_t n) {
  if (!list || !list->open || n < 0 || n >= list->count) return nullptr;
  const PanelRoad* road = &list->roads[n];
  return kit::ObjId_IsValid(&road->match.roadId) ? road : nullptr;
}

void RoadList_Rename(PanelRoad* road) {
  road->name[0] = '\0';
  const FeatureView& f = road->match.cursor.feature;
  if (!f.nameLength || !f.name) return;
  size_t length = *f.nameLength;
  // A 70-byte name keeps 63 bytes, leaving one for the terminator.
  if (length > sizeof road->name - 1) length = sizeof road->name - 1;
  std::memcpy(road->name, f.name, length);
  road->name[length] = '\0';
}

void RoadList_Keep(PanelRoads* list, int32_t n, const RoadMatch& match) {
  PanelRoad* road = &list->roads[n];
  road->match = match;
  // Must follow the copy, because the name is read from the slot's own match.
  RoadList_Rename(road);
}
