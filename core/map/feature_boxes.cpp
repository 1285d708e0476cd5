/*
 * Computes a bounding box for each area or road feature of tile 0 by decoding its polyline once.
 * Boxes are stored in the order the cursor visits features, layer by layer, so a box's index is
 * the feature's place in that order. The caller's polyline is scratch space, overwritten by each
 * feature.
 */
#include "core/map/feature_boxes.h"

#include <algorithm>
#include <cstdlib>

#include "core/map/layer_cursor.h"
#include "core/map/layer_table.h"
#include "core/map/map_context.h"
#include "kit/le_bytes.h"

namespace {

void BuildBoxes(MapContext* map, LayerKind kind, FeaturePolyline* polyline) {
  LayerTable* t = &map->layers[kind];
  if (!t->loaded || !t->runs || t->boxCount != 0 || map->tileCount < 0) return;
  // The features before the last layer plus that layer's own count give the total: 40 before and 3
  // in it make 43 boxes.
  uint64_t count = t->runs[kLayersPerKind - 1].featuresBefore +
                   kit::LoadLeU32(t->geometry + 4 * (kLayersPerKind - 1));  // tile 0
  if (count == 0) {
    // Marks the table as examined and empty; 0 would make each later call count again.
    t->boxCount = -1;
    return;
  }
  auto* boxes = static_cast<FeatureBox*>(std::calloc(count, sizeof(FeatureBox)));
  // boxCount stays 0, so a later call tries again.
  if (!boxes) return;
  size_t i = 0;
  for (int32_t layer = 0; layer < kLayersPerKind; ++layer) {
    LayerCursor cursor;
    // Kind 1 and layer 5 give code 205.
    int32_t code = 100 * (kind + 1) + layer;
    for (const FeatureView* f = Layer_First(map, 0, code, &cursor); f; f = Layer_Next(map, &cursor)) {
      // The index advances before decoding, so a feature without points keeps its zeroed box and
      // later boxes stay aligned.
      FeatureBox& b = boxes[i++];
      int32_t n = Feature_DecodePolyline(map, f, polyline);
      if (n == 0) continue;
      b = {polyline->points[0].x, polyline->points[0].y, polyline->points[0].x,
           polyline->points[0].y};
      for (int32_t k = 1; k < n; ++k) {
        b.minX = std::min(b.minX, polyline->points[k].x);
        b.minY = std::min(b.minY, polyline->points[k].y);
        b.maxX = std::max(b.maxX, polyline->points[k].x);
        b.maxY = std::max(b.maxY, polyline->points[k].y);
      }
    }
  }
  // Stored only after the whole array is filled.
  t->boxes = boxes;
  t->boxCount = static_cast<int32_t>(count);
}

}  // namespace

void Map_BuildAreaBoxes(MapContext* map, FeaturePolyline* polyline) {
  BuildBoxes(map, kLayerArea, polyline);
}

void Map_BuildLineBoxes(MapContext* map, FeaturePolyline* polyline) {
  BuildBoxes(map, kLayerRoad, polyline);
}
