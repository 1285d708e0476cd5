// The routing network's records as a search reads them: the network of a
// map, its regions, the region of a point or of a border, and the arcs of a
// node. Reading and freeing the network is route_net_load.cpp's.
#include "core/route/route_net.h"

#include <cstring>

#include "core/map/map_context.h"
#include "core/map/map_nearby.h"

RouteNetwork* RouteNet_Of(const MapContext* map) { return map ? map->routing.network : nullptr; }

const char* RouteNet_Failure(const MapContext* map) {
  const RouteNetwork* net = RouteNet_Of(map);
  return net ? net->failure : "the map has no routing network";
}

RouteRegion* RouteNet_Region(const MapContext* map, int32_t r) {
  const RouteNetwork* net = RouteNet_Of(map);
  if (!net || !net->regions || r < 0 || r > net->highestRegion) return nullptr;
  return &net->regions[r];
}

int32_t RouteNet_RegionAt(const MapContext* map, float x, float y) {
  int32_t cells[2];
  if (Geom_CellsInBox(map, x, y, 0, cells, 2) == 2) return cells[1];
  return Geom_CellsInBox(map, x, y, kRegionEdgeSlack, cells, 2) == 2 ? cells[1] : -1;
}

int32_t RouteNet_RegionOfBorder(const MapContext* map, int32_t global) {
  const RouteNetwork* net = RouteNet_Of(map);
  if (!net || !net->regions || global < 0 || global >= net->totalBorders) return -1;
  int32_t lo = 0, hi = net->highestRegion;
  while (lo < hi) {
    const int32_t mid = (lo + hi + 1) / 2;
    if (net->regions[mid].firstBorder <= global)
      lo = mid;
    else
      hi = mid - 1;
  }
  // The last region that starts at or before the index holds it (regions
  // without borders share their first index with the next one).
  const RouteRegion& r = net->regions[lo];
  return global < r.firstBorder + r.borderCount ? lo : -1;
}

int32_t RouteJunction_ArmTo(const RouteJunction& j, int32_t node, int32_t member) {
  int32_t other = kJunctionArms;
  for (int32_t k = 0; k < kJunctionArms && j.arm[k] >= 0; ++k) {
    if (j.arm[k] != node) continue;
    const int32_t s = j.memberSlot[k];
    if (s < j.memberCount && j.member[s] == member) return k;
    if (other == kJunctionArms) other = k;
  }
  return other;
}

int32_t RouteNode_ArcTo(const RouteNode& n, int32_t slot) {
  for (int32_t i = 0; i < kNodeArcs; ++i)
    if (n.next[i] == slot) return i;
  return -1;
}

void RouteNode_ClearArcs(RouteNode* n) {
  for (int i = 0; i < kNodeArcs; ++i) {
    n->next[i] = -1;
    n->ban[i] = 0;
    n->length[i] = kNoArc;
  }
}

void RouteNode_Clear(RouteNode* n) {
  std::memset(n, 0, sizeof *n);
  kit::ObjId_SetInvalid(&n->road[0]);
  kit::ObjId_SetInvalid(&n->road[1]);
}
