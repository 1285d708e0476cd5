#include "core/route/route_reach.h"

#include <algorithm>
#include <map>

#include "core/route/route_net.h"
#include "core/route/route_search.h"
#include "core/route/route_work.h"

bool Route_Reach(RouteWorkArea* work, MapContext* map, int32_t type, int32_t r, int32_t node,
                 RouteReach* reach) {
  reach->entries = 0;
  reach->leaves = false;
  reach->roads.clear();
  RouteNetwork* net = RouteNet_Of(map);
  RouteRegion* region = RouteNet_Region(map, r);
  if (!work || !net || !net->regions || !region || !region->nodes) return false;
  const int32_t slots = RouteRegion_Slots(*region);
  if (node < 0 || node >= slots) return false;
  RouteWork_InitNodes(slots, work);
  Route_ExpandRegion(work, map, type, r, node, 0);
  Route_ClearBorderCosts(net);
  // With borders the search keeps their costs for the region level; without,
  // it looks for a slot no node has and so runs until nothing is left.
  int32_t target = region->borderCount > 0 ? -1 : slots, arc = 0;
  Route_SearchLinks(true, work, map, r, &target, &arc, slots, type, region->nodeCount,
                    region->nodeCount + region->borderCount);
  std::vector<bool> reached(static_cast<size_t>(slots), false);
  for (int32_t l = 0; l < work->openCount; ++l) {
    const int32_t h = work->openNode[l];
    const int32_t e = WorkEntry(h, work->openArc[l]);
    if (h < 0 || h >= slots || e < 0 || work->state[e] != kEntrySettled) continue;
    reached[static_cast<size_t>(h)] = true;
    ++reach->entries;
  }
  // A road counts when it has an arc at a node of the region, and is whole
  // when the search reached every such node.
  std::map<kit::ObjId, bool> whole;
  const int32_t real = region->nodeCount + region->borderCount;
  for (int32_t k = 0; k < real; ++k) {
    const RouteNode& n = region->nodes[k];
    for (int32_t b = 0; b < 2; ++b) {
      if (n.next[2 * b] < 0 && n.next[2 * b + 1] < 0) continue;
      auto [it, added] = whole.emplace(n.road[b], true);
      it->second = it->second && reached[static_cast<size_t>(k)];
    }
  }
  for (const auto& [road, all] : whole)
    if (all) reach->roads.push_back(road);
  if (Route_SeedRegionLevel(work, map, type, r) > 0) {
    Route_SearchRegions(work, map, type, -1, -1);
    reach->entries += work->openCount;
  }
  for (int32_t q = 0; q <= net->highestRegion && !reach->leaves; ++q)
    for (int32_t i = 0; i < net->regions[q].borderCount; ++i) {
      const RegionBorder& b = net->regions[q].borders[i];
      if (b.neighbourRegion < 1 && b.costIn < kNoCost) reach->leaves = true;
    }
  return true;
}
