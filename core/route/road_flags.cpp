/*
 * Looks a road up by id in the tiles around a point and reads its flags byte from the tile's
 * attribute table, whose rows follow the order of the layer's features.
 */
#include "core/route/road_flags.h"

#include <cstring>

#include "core/map/layer_cursor.h"
#include "core/map/map_attr.h"
#include "core/map/map_context.h"
#include "core/map/map_nearby.h"
#include "core/route/route_cost.h"

namespace {

constexpr float kNearTiles = 1.0f;
constexpr int32_t kFlagsByte = 1;

}  // namespace

int32_t Route_RoadFlags(MapContext* map, kit::ObjId id, float x, float y) {
  const int32_t layer = kit::ObjId_Class(&id);
  if (!map || layer < kFirstRoadClass || layer > kLastRoadClass || !Attr_EnsureLoaded(map)) return -1;
  int32_t cells[kCellListMax];
  const int32_t n = Geom_CellsInBox(map, x, y, kNearTiles, cells, kCellListMax);
  for (int32_t c = 0; c < n; ++c) {
    const uint8_t* attributes = Attr_Locate(map, cells[c], layer);
    if (!attributes) continue;
    LayerCursor cursor;
    for (const FeatureView* f = Layer_First(map, cells[c], layer, &cursor); f; f = Layer_Next(map, &cursor)) {
      kit::ObjId fid;
      std::memcpy(&fid, f->id, sizeof fid);
      // The cursor's index picks the row: with three bytes a road, index 4 reads byte 4 * 3 + 1 =
      // 13.
      if (fid == id) return attributes[kAttrBytes * cursor.index + kFlagsByte];
    }
  }
  return -1;
}
