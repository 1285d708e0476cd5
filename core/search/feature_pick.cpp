/*
 * Answers which points, areas or road lie at a place on the map. The window picks first pass
 * through PickStart, which turns the pixel into map units, and then hand over to the map-unit
 * functions. Those gather candidate tiles and run ForPoints or ForAreasHolding layer by layer,
 * with a lambda that stores each hit and returns false to stop. That false ends only the current
 * layer, so each outer loop tests for itself whether to go on.
 */
#include "core/search/feature_pick.h"

#include <atomic>
#include <cmath>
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
#include "core/search/nearest_road.h"
#include "core/search/search_run.h"
#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "kit/geom_segments.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kAreaFirst = 100, kPointFirst = 300;
// Turns a label's full text size into the distance allowed on either side of its point.
constexpr float kLabelHalf = 0.5f;

const MapContext* ViewMap(const MapView* view) {
  return view ? MapHandle_Context(view->mapCell) : nullptr;
}

// The tiles overlapping the square around the point, in the caller's list.
std::vector<int32_t> CellsAround(const MapContext* map, kit::PointF at, float halfSize) {
  std::vector<int32_t> cells(kCellListMax);
  // The vector is cut to the number of tiles written; without this the unused zero entries would
  // be visited as tile 0.
  cells.resize(static_cast<size_t>(
      Geom_CellsInBox(map, at.x, at.y, halfSize, cells.data(), kCellListMax)));
  return cells;
}

// The test is a square with its edges included, not a circle: with half 5, a point 5 away in both
// x and y is inside.
bool Within(kit::PointF p, kit::PointF at, float half) {
  return std::fabs(p.x - at.x) <= half && std::fabs(p.y - at.y) <= half;
}

// Visits the points of a layer in the listed tiles; false from the visitor
// ends the walk, which then returns false.
template <class Fn>
bool ForPoints(const MapContext* map, const std::vector<int32_t>& cells, int32_t layerCode, Fn fn) {
  for (int32_t tile : cells) {
    PointCursor c;
    for (auto* f = PointLayer_First(map, tile, layerCode, &c); f; f = PointLayer_Next(map, &c)) {
      kit::PointF p{};
      // A point whose position cannot be had is passed over and does not end the walk; only the
      // visitor can do that.
      if (PointFeature_Position(map, f, &p) && !fn(f, p)) return false;
    }
  }
  return true;
}

// The areas of a layer in the listed tiles whose outline holds the point.
template <class Fn>
bool ForAreasHolding(const MapContext* map, const std::vector<int32_t>& cells, int32_t layerCode,
                     kit::PointF at, FeaturePolyline* outline, Fn fn) {
  for (int32_t tile : cells) {
    LayerCursor c;
    for (auto* f = Layer_First(map, tile, layerCode, &c); f; f = Layer_Next(map, &c)) {
      // One buffer serves every feature and is overwritten by each decode, so the test must follow
      // its own decode at once, using the point count that decode returned.
      const int32_t n = Feature_DecodePolyline(map, f, outline);
      if (kit::Geom_PointInPolygon(at.x, at.y, outline->points, n) && !fn(f)) return false;
    }
  }
  return true;
}

// The common start of a pick at a window point: a view with a map, the
// catalogue ready, the point in map units.
bool PickStart(MapView* view, int32_t x, int32_t y, kit::PointF* at) {
  // This test comes first because the next line reads `view->engine`, which a null view does not
  // have.
  if (!ViewMap(view)) return false;
  Search_WaitForCatalog(view->engine);
  return MapView_ScreenToMap(view, x, y, &at->x, &at->y) != 0;
}

kit::ObjId IdOf(const kit::ObjId* p) {
  kit::ObjId id;
  std::memcpy(&id, p, sizeof id);
  return id;
}

}  // namespace

int32_t Pick_PoisAt(MapView* view, kit::PointF at, int32_t maxCount, kit::ObjId* ids) {
  const MapContext* map = ViewMap(view);
  if (!map || !ids || maxCount <= 0) return 0;
  const double scale = view->requested.scale;
  // The reach is in pixels and the scale converts it to map units: at scale 2 the square extends
  // 96 units each way from the point.
  const std::vector<int32_t> cells =
      CellsAround(map, at, static_cast<float>(scale * kPickReachPixels));
  int32_t found = 0;
  for (int32_t l = 0; l < kLayersPerKind && found < maxCount; ++l) {
    if (Style_PointMode(view->styleBlock, l) <= 0) continue;
    // A text size of 16 at scale 2 gives 16 map units on each side of the point.
    const auto half =
        static_cast<float>(Style_PointTextSize(view->styleBlock, l) * scale * kLabelHalf);
    ForPoints(map, cells, kPointFirst + l, [&](const PointFeatureView* f, kit::PointF p) {
      // The write needs no bound of its own: the layer loop enters only with room left, and the
      // returned test stops the walk once the last slot is filled.
      if (Within(p, at, half)) ids[found++] = IdOf(f->id);
      return found < maxCount;
    });
  }
  return found;
}

int32_t Search_AreasAt(MapView* view, kit::PointF at, int32_t maxCount, kit::ObjId* ids) {
  const MapContext* map = ViewMap(view);
  if (!map || !ids || maxCount <= 0) return 0;
  // The outline buffer lives on the heap for this call only, and a failed allocation is reported
  // as no areas instead of throwing.
  std::unique_ptr<FeaturePolyline> outline(new (std::nothrow) FeaturePolyline);
  if (!outline) return 0;
  const double scale = view->requested.scale;
  // A half size of 0 shrinks the square to the point itself, which is enough because an area must
  // hold the point to count.
  const std::vector<int32_t> cells = CellsAround(map, at, 0);
  int32_t found = 0;
  for (int32_t l = 0; l < kLayersPerKind && found < maxCount; ++l) {
    // The limit must be strictly above the scale: a layer with limit 10 is passed over at scale 10
    // and tested at 9.
    if (Style_AreaMode(view->styleBlock, l) <= 0 || !(Style_AreaScale(view->styleBlock, l) > scale))
      continue;
    ForAreasHolding(map, cells, kAreaFirst + l, at, outline.get(), [&](const FeatureView* f) {
      ids[found++] = IdOf(f->id);
      return found < maxCount;
    });
  }
  return found;
}

int32_t MapView_PickPois(MapView* view, int32_t x, int32_t y, int32_t maxCount, kit::ObjId* ids) {
  kit::PointF at{};
  return PickStart(view, x, y, &at) ? Pick_PoisAt(view, at, maxCount, ids) : 0;
}

int32_t MapView_PickAreas(MapView* view, int32_t x, int32_t y, int32_t maxCount, kit::ObjId* ids) {
  kit::PointF at{};
  return PickStart(view, x, y, &at) ? Search_AreasAt(view, at, maxCount, ids) : 0;
}

int32_t MapView_PickRoad(MapView* view, int32_t x, int32_t y, kit::ObjId* id, float* mapX,
                         float* mapY) {
  kit::PointF at{};
  // Failing here leaves `id`, `mapX` and `mapY` unwritten.
  if (!PickStart(view, x, y, &at)) return 0;
  // The search takes its start point through `foot`; working on a copy keeps `at` unchanged for
  // the map position reported below.
  kit::PointF foot = at;
  float distance = 0;
  kit::ObjId found;
  const int32_t hit = Road_NearestNamed(view, &found, nullptr, &distance, &foot);
  if (id) *id = found;
  if (mapX) *mapX = at.x;
  if (mapY) *mapY = at.y;
  return hit;
}

int32_t Pick_FeaturesNear(MapView* view, float x, float y, int32_t layerCode, float halfSize,
                          PickedPointFn callback) {
  const MapContext* map = ViewMap(view);
  if (!map) return 0;
  Search_WaitForCatalog(view->engine);
  const kit::PointF at{x, y};
  const std::vector<int32_t> cells = CellsAround(map, at, halfSize);
  // The magnitude is taken because a negative half could never satisfy Within.
  const float half = std::fabs(halfSize);
  int32_t found = 0;
  for (int32_t l = 0; l < kLayersPerKind; ++l) {
    // A nonzero code outside the point layers matches no pass of this loop, so the result is 0.
    if (layerCode != 0 && layerCode != kPointFirst + l) continue;
    const bool going = ForPoints(map, cells, kPointFirst + l, [&](const PointFeatureView* f,
                                                                  kit::PointF p) {
      // Returning true here means "not this one, go on", since false would end the walk.
      if (!Within(p, at, half)) return true;
      PickedPoint point;
      // Zeroing the whole record leaves no stack bytes behind the name or in fields not set below.
      std::memset(&point, 0, sizeof point);
      point.id = IdOf(f->id);
      Name_Copy(point.name, sizeof point.name, f->name, *f->nameLength);
      point.x = p.x;
      point.y = p.y;
      // Counted before the callback runs, so the point at which the callback stops is part of the
      // result.
      ++found;
      return !(callback && callback(&point) < 0);
    });
    // A negative callback result must end the remaining layers as well, and ForPoints has only
    // left its own.
    if (!going) break;
  }
  return found;
}

int32_t Search_AreasAtPoint(MapContext* map, float x, float y, int32_t maxCount, kit::ObjId* ids,
                            char (*names)[kAreaNameBytes]) {
  if (!map || !ids || !names || maxCount <= 0) return 0;
  // Cleared before anything else can fail, so every name slot reads as empty even when the call
  // returns 0.
  std::memset(names, 0, static_cast<size_t>(maxCount) * kAreaNameBytes);
  std::unique_ptr<FeaturePolyline> outline(new (std::nothrow) FeaturePolyline);
  const LayerTable* table = LayerTable_Walkable(map, kLayerArea);
  if (!outline || !table) return 0;
  std::vector<int32_t> cells;
  // Every tile is listed, the last index included, so the cost grows with the whole map and not
  // with the surroundings of the point.
  for (int32_t t = 0; t <= table->tiles; ++t) cells.push_back(t);
  int32_t found = 0;
  for (int32_t code = kAreasAtPointFirst; code <= kAreasAtPointLast && found < maxCount; ++code)
    ForAreasHolding(map, cells, code, {x, y}, outline.get(), [&](const FeatureView* f) {
      ids[found] = IdOf(f->id);
      Name_Copy(names[found], kAreaNameBytes, f->name, *f->nameLength);
      // The index moves on only after both arrays are written, which keeps each id and its name in
      // the same slot.
      return ++found < maxCount;
    });
  return found;
}
