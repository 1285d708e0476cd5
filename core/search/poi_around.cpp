/*
 * Reports the points of one layer that lie close to a route. The walk goes tile by tile and puts
 * the cheap tests first: category, then position and square, and last the distance to the
 * polyline. The run word is read again before each tile and feature, so lowering it from another
 * thread ends the walk early with the count so far.
 */
#include "core/search/poi_around.h"

#include <atomic>
#include <cmath>

#include "core/map/layer_cursor.h"
#include "core/map/layer_table.h"
#include "core/map/map_attr.h"
#include "core/map/map_table.h"
#include "core/search/feature_name.h"
#include "core/search/search_run.h"
#include "kit/geom_polyline.h"

namespace {

bool Runs(const int32_t* word) {
  return std::atomic_ref<int32_t>(*const_cast<int32_t*>(word)).load() > 0;
}

}  // namespace

int32_t Search_PoiAround(const int32_t* runWord, void* user, float centreX, float centreY,
                         int32_t routeCount, const kit::PointF* route, float tolerance,
                         float halfSize, MapContext** mapHandle, int32_t layerCode,
                         const uint8_t* category, PoiAroundFn callback) {
  const MapContext* map = MapHandle_Context(mapHandle);
  if (!map || !runWord || !Runs(runWord)) return 0;
  LayerKind kind;
  if (!Layer_KindOf(layerCode, &kind) || kind != kLayerPoint) return 0;
  const LayerTable* table = LayerTable_Walkable(map, kLayerPoint);
  // The loop below includes the tile numbered `tiles`, so -1 stands for no table and gives no
  // passes, while 0 gives one.
  const int32_t tiles = table ? table->tiles : -1;
  int32_t found = 0;
  char name[256];
  for (int32_t tile = 0; tile <= tiles && Runs(runWord); ++tile) {
    const uint8_t* attributes = Attr_Locate(map, tile, layerCode);
    PointCursor cursor;
    for (auto* f = PointLayer_First(map, tile, layerCode, &cursor); f && Runs(runWord);
         f = PointLayer_Next(map, &cursor)) {
      // Counted before the filters, so a long stretch of rejected points still reaches the yield.
      Search_CountFeature();
      const uint8_t* own = attributes ? attributes + kAttrBytes * cursor.index : nullptr;
      if (!Category_Accepts(category, own)) continue;
      kit::PointF at{};
      if (!PointFeature_Position(map, f, &at)) continue;
      if (halfSize > 0 &&
          !(std::fabs(at.x - centreX) <= halfSize && std::fabs(at.y - centreY) <= halfSize))
        continue;
      kit::PointF foot{};
      int32_t next = 0;
      float distance = 0;
      if (!route || !kit::Geom_PointOnPolyline(route, routeCount, at.x, at.y, &foot, &next,
                                               tolerance, &distance))
        continue;
      // Counted before the callback runs, so the point at which the callback stops the walk is
      // included in the result.
      ++found;
      Name_Copy(name, sizeof name, f->name, *f->nameLength);
      if (callback &&
          callback(user, own, f->id, name, at.x, at.y, foot.x, foot.y, 0, next, distance) == 0)
        return found;
    }
  }
  return found;
}
