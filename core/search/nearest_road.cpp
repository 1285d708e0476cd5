/*
 * Finds the named roads closest to a map point. One shared routine walks the map cells around the
 * point for one road layer after another, decodes the roads with a usable name, measures their
 * distance and inserts them into a short list sorted by distance, with one entry per name. One
 * entry point asks it for a single road among the drawn layers and hands the parts back through
 * pointers; the other covers every road layer and keeps the decoded points as well.
 */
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

// The `want` nearest named roads of distinct names, nearest first;
// `drawnOnly`: among the layers the view draws. Their points are kept when
// `keepPoints`.
int32_t Nearest(MapView* view, bool drawnOnly, kit::PointF point, int32_t want, bool keepPoints,
                NearestRoad* out) {
  const MapContext* map = view ? MapHandle_Context(view->mapCell) : nullptr;
  std::unique_ptr<FeaturePolyline> polyline(new (std::nothrow) FeaturePolyline);
  want = std::clamp(want, 0, kNearestRoadsMax);
  if (!map || !polyline || want == 0) return 0;
  Search_WaitForCatalog(view->engine);
  const double scale = view->requested.scale;
  const auto radius = static_cast<float>(scale * kPickReachPixels);
  std::vector<int32_t> cells(kCellListMax);
  cells.resize(static_cast<size_t>(
      Geom_CellsInBox(map, point.x, point.y, radius, cells.data(), kCellListMax)));
  int32_t found = 0;
  for (int32_t l = 0; l < kLayersPerKind; ++l) {
    // Both tests must pass: with a layer limit of 5, a view scale of 4.9 searches the layer and a
    // scale of 5 skips it.
    if (drawnOnly && (Style_RoadMode(view->styleBlock, l) <= 0 ||
                      !(scale < Style_RoadScale(view->styleBlock, l))))
      continue;
    for (int32_t tile : cells) {
      LayerCursor c;
      for (auto* f = Layer_First(map, tile, kRoadFirst + l, &c); f; f = Layer_Next(map, &c)) {
        const int length = *f->nameLength;
        if (length < 1 || length > kNameMax) continue;
        // Only a road nearer than the last one kept can take a place.
        const float limit = found == want ? out[found - 1].distance : radius;
        const int32_t n = Feature_DecodePolyline(map, f, polyline.get());
        kit::PointF at{};
        int32_t index = 0;
        float d = 0;
        // The strict comparison makes a tie lose, so once the list is full a road as far away as
        // the last one kept does not displace it.
        if (!kit::Geom_PointOnPolyline(polyline->points, n, point.x, point.y, &at, &index, limit,
                                       &d) ||
            !(d < limit))
          continue;
        char name[kNearestRoadNameBytes];
        Name_Copy(name, sizeof name, f->name, static_cast<size_t>(length));
        // A road of a name kept already replaces that one only when nearer.
        int32_t same = 0;
        while (same < found && std::strcmp(out[same].name, name) != 0) ++same;
        if (same < found && !(d < out[same].distance)) continue;
        int32_t slot = same < found ? same : std::min(found, want - 1);
        if (same == found && found < want) ++found;
        // Moves farther roads down over the slot being given up. With `want` 2 and roads kept at 5
        // and 9, a new name at 3 starts at slot 1, the road at 5 overwrites the one at 9, and the
        // new road lands in slot 0.
        for (; slot > 0 && d < out[slot - 1].distance; --slot) out[slot] = std::move(out[slot - 1]);
        NearestRoad& r = out[slot];
        std::memcpy(&r.id, f->id, sizeof r.id);
        std::memcpy(r.name, name, sizeof name);
        r.distance = d;
        r.foot = at;
        if (keepPoints) r.points.assign(polyline->points, polyline->points + std::max(n, 0));
        else r.points.clear();
      }
    }
  }
  return found;
}

}  // namespace

int32_t Road_NearestNamed(MapView* view, kit::ObjId* id, char* name, float* distance,
                          kit::PointF* point) {
  // Set before the point is checked, so a return of 0 leaves the id invalid on each path.
  kit::ObjId_SetInvalid(id);
  NearestRoad road;
  if (!point || Nearest(view, true, *point, 1, false, &road) == 0) return 0;
  *id = road.id;
  if (name) std::memcpy(name, road.name, sizeof road.name);
  *point = road.foot;
  if (distance) *distance = road.distance;
  return 1;
}

int32_t Road_NearestNamedRoads(MapView* view, kit::PointF point, int32_t want, NearestRoad* out) {
  return out ? Nearest(view, false, point, want, true, out) : 0;
}
