#include "core/search/nearest_road.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/map/layer_cursor.h"
#include "core/map/layer_table.h"
#include "core/map/map_context.h"
#include "core/map/map_nearby.h"
#include "core/map/map_table.h"
#include "core/map/style_block.h"
#include "core/search/feature_name.h"
#include "core/search/feature_pick.h"
#include "core/search/search_run.h"
#include "core/view/map_view.h"
#include "kit/geom_polyline.h"

namespace {

constexpr int32_t kRoadFirst = 200;
constexpr int kNameMax = kNearestRoadNameBytes - 2;  // 30 bytes

}  // namespace

namespace {

// The nearest named road; `drawnOnly`: among the layers the view draws.
// The best road's points go to `best` when given.
int32_t Nearest(MapView* view, bool drawnOnly, kit::ObjId* id, char* name, float* distance,
                kit::PointF* point, std::vector<kit::PointF>* best) {
  kit::ObjId_SetInvalid(id);
  const MapContext* map = view ? MapHandle_Context(view->mapCell) : nullptr;
  std::unique_ptr<FeaturePolyline> polyline(new (std::nothrow) FeaturePolyline);
  if (!map || !point || !polyline) return 0;
  Search_WaitForCatalog(view->engine);
  const double scale = view->requested.scale;
  const auto radius = static_cast<float>(scale * kPickReachPixels);
  std::vector<int32_t> cells(kCellListMax);
  cells.resize(static_cast<size_t>(
      Geom_CellsInBox(map, point->x, point->y, radius, cells.data(), kCellListMax)));
  float bestDistance = radius;
  kit::PointF foot = *point;
  bool found = false;
  for (int32_t l = 0; l < kLayersPerKind; ++l) {
    if (drawnOnly && (Style_RoadMode(view->styleBlock, l) <= 0 ||
                      !(scale < Style_RoadScale(view->styleBlock, l))))
      continue;
    for (int32_t tile : cells) {
      LayerCursor c;
      for (auto* f = Layer_First(map, tile, kRoadFirst + l, &c); f; f = Layer_Next(map, &c)) {
        const int length = *f->nameLength;
        if (length < 1 || length > kNameMax) continue;
        const int32_t n = Feature_DecodePolyline(map, f, polyline.get());
        kit::PointF at{};
        int32_t index = 0;
        float d = 0;
        if (!kit::Geom_PointOnPolyline(polyline->points, n, point->x, point->y, &at, &index,
                                       bestDistance, &d) ||
            !(d < bestDistance))
          continue;
        bestDistance = d;
        foot = at;
        std::memcpy(id, f->id, sizeof *id);
        if (name) Name_Copy(name, kNearestRoadNameBytes, f->name, static_cast<size_t>(length));
        if (best) best->assign(polyline->points, polyline->points + std::max(n, 0));
        found = true;
      }
    }
  }
  if (!found) return 0;
  *point = foot;
  if (distance) *distance = bestDistance;
  return 1;
}

}  // namespace

int32_t Road_NearestNamed(MapView* view, kit::ObjId* id, char* name, float* distance,
                          kit::PointF* point) {
  return Nearest(view, true, id, name, distance, point, nullptr);
}

int32_t Road_NearestNamedEngine(MapView* view, kit::ObjId* id, char* name, float* distance,
                                kit::PointF* point, float* points, int32_t capacity,
                                int32_t* count) {
  std::vector<kit::PointF> best;
  const int32_t found = Nearest(view, false, id, name, distance, point, &best);
  const size_t copied =
      found && points && capacity > 0 ? std::min(best.size(), static_cast<size_t>(capacity)) : 0;
  for (size_t i = 0; i < copied; ++i) {
    points[2 * i] = best[i].x;
    points[2 * i + 1] = best[i].y;
  }
  if (count) *count = static_cast<int32_t>(copied);
  return found;
}
