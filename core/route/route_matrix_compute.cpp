// The border cost matrices of a route mode the routing table does not hold,
// computed by link-level searches from every border node of every region
// (and kept in the network for the next planning that needs them). Above the
// search it runs; reading the matrices is route_matrix.cpp's.
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/route/route_cost.h"
#include "core/route/route_matrix.h"
#include "core/route/route_net.h"
#include "core/route/route_search.h"
#include "core/route/route_work.h"

namespace {

constexpr float kSecondsPerHour = 3600.0f;
constexpr float kKilo = 0.001f;

// Turns a search cost into a matrix entry, rounded down. For kRouteShortest, 5000 metres at a
// distance scale of 10 give 500. For another key, a scaled cost of 20 at a time divisor of 1 gives
// 20 * 0.001 * 3600 = 72.
uint16_t MatrixValue(const MapContext* map, int32_t key, float cost) {
  if (!(cost < kNoCost)) return kUnreachable;
  const float metres = Geo_UnitsToMetres(map, cost);
  const float value = key == kRouteShortest
                          ? metres / map->routing.distanceScale
                          : metres * kKilo * kSecondsPerHour * map->routing.timeDivisor;
  // Tested before the cast, since converting a float outside the range of uint16_t is undefined.
  // The negated comparison also sends a NaN to kUnreachable.
  if (!(value < static_cast<float>(kUnreachable))) return kUnreachable;
  return static_cast<uint16_t>(value);
}

// Every region's rows by searches from its border nodes; the working
// regions are given back afterwards.
bool Compute(MapContext* map, RouteNetwork* net, int32_t key) {
  RouteWorkArea* work = RouteWork_Get(map->engine);
  if (!work) return false;
  // The loop replaces the working regions, so the caller's pair is noted here and loaded again at
  // the end, after a failure too.
  const int32_t keepA = map->routing.regions[0], keepB = map->routing.regions[1];
  uint16_t* row = net->matrices;
  bool ok = true;
  for (int32_t r = 0; r <= net->highestRegion && ok; ++r) {
    RouteRegion& region = net->regions[r];
    if (region.borderCount == 0) continue;
    if (!RouteNet_Working(map, r)) RouteNet_LoadRegions(map, r, -1);
    if (!region.nodes) {
      ok = false;
      break;
    }
    const int32_t slots = RouteRegion_Slots(region);
    // The row pointer runs on from region to region, so regions with 3 and 2 borders fill 9 + 4
    // entries in a row.
    for (int32_t j = 0; j < region.borderCount; ++j, row += region.borderCount) {
      RouteWork_InitNodes(slots, work);
      Route_ExpandRegion(work, map, key, r, region.nodeCount + j, 0);
      // A border the search does not reach keeps kNoCost and so becomes kUnreachable in the row.
      for (int32_t k = 0; k < region.borderCount; ++k) {
        region.borders[k].predecessor = -1;
        region.borders[k].costIn = kNoCost;
        region.borders[k].costOut = kNoCost;
      }
      int32_t none = -1, arc = 0;
      Route_SearchLinks(true, work, map, r, &none, &arc, slots, key, region.nodeCount,
                        region.nodeCount + region.borderCount);
      for (int32_t k = 0; k < region.borderCount; ++k)
        row[k] = MatrixValue(map, key, region.borders[k].costIn);
    }
  }
  RouteNet_LoadRegions(map, keepA, keepB);
  RouteWork_Release(map->engine);
  return ok;
}

}  // namespace

int32_t RouteNet_PrepareMode(MapContext* map, int32_t key) {
  RouteNetwork* net = RouteNet_Of(map);
  if (!net || net->modeCostsLoaded) return -1;
  if (!net->loaded) return 0;
  // Set before the attempt, so after a failure too further calls return -1 until
  // RouteNet_ReleaseBlocks clears it.
  net->modeCostsLoaded = 1;
  if (RouteNet_SelectMode(map, key)) return 1;
  const size_t bytes = static_cast<size_t>(2 * RouteMatrix_Entries(net));
  if (!RouteMatrix_AllocateBlock(map, net, bytes)) {
    net->failure = "no memory for the border matrices";
    return 0;
  }
  net->modeKey = key;
  RouteMatrix_PointRows(net);
  const bool cacheable = key >= 1 && key < static_cast<int32_t>(std::size(net->computed));
  if (cacheable && net->computed[key] && net->computedBytes[key] == bytes) {
    std::memcpy(net->matrices, net->computed[key], bytes);
    return 2;
  }
  if (!Compute(map, net, key)) {
    RouteMatrix_FreeBlock(map, net);
    return 0;
  }
  if (cacheable) {
    std::free(net->computed[key]);
    // A map without borders needs 0 bytes, for which malloc may return null; asking for 2 keeps
    // the entry usable. If this copy cannot be had, the mode still works and is computed again
    // next time.
    net->computed[key] = static_cast<uint16_t*>(std::malloc(bytes ? bytes : 2));
    net->computedBytes[key] = net->computed[key] ? bytes : 0;
    if (net->computed[key]) std::memcpy(net->computed[key], net->matrices, bytes);
  }
  return 2;
}
