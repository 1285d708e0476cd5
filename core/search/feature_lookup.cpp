/*
 * Finds one feature by walking tile runs and comparing ids. The class in the id picks the layer
 * kind, the kind picks the layer table, and the tiles of that table are walked in ascending order
 * or as a list near a point, so the first match wins. Feature_FindInTiles does the work for the
 * found record, and Feature_FindById stores its result in the map. Attr_OfFeature makes its own
 * walk over every tile, because it needs the feature's index within a run to reach its attribute
 * bytes.
 */
#include "core/search/feature_lookup.h"

#include <cstring>
#include <vector>

#include "core/map/layer_table.h"
#include "core/map/map_attr.h"
#include "core/map/map_context.h"
#include "core/map/map_nearby.h"
#include "core/search/feature_name.h"
#include "core/search/search_run.h"

namespace {

// The tiles to search: all, or those near the point.
int32_t TilesToSearch(const MapContext* map, int32_t tiles, const kit::PointF* near,
                      float halfSize, std::vector<int32_t>* list) {
  if (near) {
    // The list is first grown to the full capacity so the callee can write into it, then cut to
    // the number of tiles it reports.
    list->resize(kCellListMax);
    list->resize(static_cast<size_t>(
        Geom_CellsInBox(map, near->x, near->y, halfSize, list->data(), kCellListMax)));
  } else {
    list->clear();
    // `tiles` is the last tile's index, not a count: a value of 3 lists tiles 0, 1, 2 and 3.
    for (int32_t t = 0; t <= tiles; ++t) list->push_back(t);
  }
  return static_cast<int32_t>(list->size());
}

bool SameId(const kit::ObjId* a, const kit::ObjId* b) {
  kit::ObjId x, y;
  // Copying both ids into locals means neither pointer has to be aligned for an ObjId.
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return kit::ObjId_Compare(&x, &y) == 0;
}

void Clear(FoundFeature* out, int16_t layerClass) {
  std::memset(out, 0, sizeof *out);
  out->layerClass = layerClass;
}

}  // namespace

int32_t Feature_FindInTiles(const MapContext* map, const kit::ObjId* id, const kit::PointF* near,
                            float halfSize, FoundFeature* out, int32_t* kind, FeatureView* view) {
  FoundFeature found;
  // Each exit copies `found`, so a rejected id hands back a zeroed record with class -1, never
  // stale data.
  Clear(&found, -1);
  const int32_t layerClass = kit::ObjId_Class(id);
  LayerKind k;
  if (!map || layerClass < 0 || !Layer_KindOf(layerClass, &k)) {
    if (out) *out = found;
    return 0;
  }
  // From here on a miss still reports the valid class, with the other fields zero.
  found.layerClass = static_cast<int16_t>(layerClass);
  const LayerTable* table = LayerTable_Walkable(map, k);
  std::vector<int32_t> tiles;
  // Without a walkable table the count is 0, and the call ends as an ordinary miss.
  const int32_t count = table ? TilesToSearch(map, table->tiles, near, halfSize, &tiles) : 0;
  for (int32_t i = 0; i < count; ++i) {
    if (k == kLayerPoint) {
      PointCursor c;
      for (auto* f = PointLayer_First(map, tiles[i], layerClass, &c); f;
           f = PointLayer_Next(map, &c)) {
        if (!SameId(f->id, id)) continue;
        Name_Copy(found.name, sizeof found.name, f->name, *f->nameLength);
        kit::PointF at{};
        PointFeature_Position(map, f, &at);
        found.x = at.x;
        found.y = at.y;
        found.id = f->id;
        if (kind) *kind = kFoundPoint;
        if (out) *out = found;
        return 1;
      }
    } else {
      LayerCursor c;
      for (auto* f = Layer_First(map, tiles[i], layerClass, &c); f; f = Layer_Next(map, &c)) {
        if (!SameId(f->id, id)) continue;
        Name_Copy(found.name, sizeof found.name, f->name, *f->nameLength);
        FeatureHead head{};
        Feature_Head(map, f, &head);
        found.x = head.position.x;
        found.y = head.position.y;
        found.pointCount = head.pointCount;
        found.points = head.points;
        found.id = f->id;
        // Points were handled in the other branch, so a kind that is not an area can be reported
        // as a road.
        if (kind) *kind = k == kLayerArea ? kFoundArea : kFoundRoad;
        if (view) *view = *f;
        if (out) *out = found;
        return 1;
      }
    }
  }
  if (out) *out = found;
  return 0;
}

FoundFeature* Feature_FindById(MapContext* map, const kit::ObjId* id, const kit::PointF* near,
                               float halfSize) {
  if (!map) return nullptr;
  FoundFeature found;
  const int32_t hit = Feature_FindInTiles(map, id, near, halfSize, &found, nullptr, nullptr);
  // The record is replaced on a miss too, so a pointer returned earlier then shows the cleared
  // result. Callers must copy what they need before the next lookup.
  map->found = found;
  return hit ? &map->found : nullptr;
}

int32_t Attr_OfFeature(const MapContext* map, const kit::ObjId* id, uint8_t out[4]) {
  std::memset(out, 0xFF, 4);
  const int32_t layerClass = kit::ObjId_Class(id);
  LayerKind k;
  if (!map || layerClass < 0 || !Layer_KindOf(layerClass, &k)) return 0;
  const LayerTable* table = LayerTable_Walkable(map, k);
  // -1 keeps the loop below from running at all, since tile 0 already exceeds it.
  const int32_t tiles = table ? table->tiles : -1;
  for (int32_t tile = 0; tile <= tiles && Search_Running(); ++tile) {
    const uint8_t* attributes = Attr_Locate(map, tile, layerClass);
    // The result is 1 here although no id was compared; `out` keeps its four 0xFF bytes.
    if (!attributes) return 1;
    if (k == kLayerPoint) {
      PointCursor c;
      for (auto* f = PointLayer_First(map, tile, layerClass, &c); f; f = PointLayer_Next(map, &c))
        if (SameId(f->id, id)) {
          // Attributes lie in feature order, kAttrBytes each, so with 3 bytes the feature at index
          // 5 starts at byte 15. The fourth output byte keeps the 0xFF set at the start.
          std::memcpy(out, attributes + kAttrBytes * c.index, kAttrBytes);
          return 1;
        }
    } else {
      LayerCursor c;
      for (auto* f = Layer_First(map, tile, layerClass, &c); f; f = Layer_Next(map, &c))
        if (SameId(f->id, id)) {
          std::memcpy(out, attributes + kAttrBytes * c.index, kAttrBytes);
          return 1;
        }
    }
  }
  return 0;
}
