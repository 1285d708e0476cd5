#include "core/map/map_attr.h"

#include <atomic>
#include <cstdlib>

#include "core/map/layer_table.h"
#include "core/map/map_context.h"
#include "core/map/map_member.h"
#include "kit/le_bytes.h"

namespace {

// Features of a loaded kind (0 when its tables are absent); false when the
// kind is not loaded, so its count is unknown.
bool KnownCount(const MapContext* map, LayerKind kind, uint64_t* count) {
  if (!std::atomic_ref<int32_t>(const_cast<int32_t&>(map->layers[kind].loaded)).load())
    return false;
  *count = LayerTable_FeatureCount(&map->layers[kind]);
  return true;
}

uint8_t* SectionOf(const AttrState& a, LayerKind kind) {
  return kind == kLayerArea ? a.area : kind == kLayerRoad ? a.road : a.point;
}

}  // namespace

int32_t Attr_EnsureLoaded(MapContext* map) {
  MapArchiveLock lock(map->engine);
  kit::PkgArchive** cell = &map->engine->archive;
  if (!Map_EnsureMember(cell, map) || map->version < kPackageVersionPacked) return 0;
  std::atomic_ref<int32_t> loaded(map->attributes.loaded);
  if (loaded.exchange(1)) return map->attributes.data ? 1 : 0;
  const MapTableEntry& entry = map->directory[kTableAttributes];
  uint8_t subHeader[kAttrSubHeaderSize];
  if (entry.size < kAttrSubHeaderSize || !MapTable_Present(cell, entry) ||
      !Member_ReadAt(cell, entry.offset, subHeader, kAttrSubHeaderSize))
    return 0;
  if (Attr_Load(map, cell, subHeader)) return 1;
  loaded.store(0);  // tried again once every kind is loaded
  return 0;
}

int32_t Attr_Load(MapContext* map, kit::PkgArchive** cell, const uint8_t* subHeader) {
  AttrState& a = map->attributes;
  if (a.data) return 1;
  int32_t offset = kit::LoadLeI32(subHeader);
  int32_t size = kit::LoadLeI32(subHeader + 4);
  uint64_t areas = 0, roads = 0, points = 0;
  if (size < 1 || !KnownCount(map, kLayerArea, &areas) || !KnownCount(map, kLayerRoad, &roads) ||
      !KnownCount(map, kLayerPoint, &points))
    return 0;
  if (kAttrBytes * (areas + roads + points) > static_cast<uint64_t>(size)) return 0;
  auto* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
  if (!data) return 0;
  if (!Member_ReadAt(cell, offset, data, size)) {
    std::free(data);
    return 0;
  }
  a.data = data;
  a.size = static_cast<uint32_t>(size);
  a.area = data;
  a.road = a.area + kAttrBytes * areas;
  a.point = a.road + kAttrBytes * roads;
  return 1;
}

const uint8_t* Attr_Locate(const MapContext* map, int32_t tile, int32_t layerCode) {
  const AttrState& a = map->attributes;
  LayerKind kind;
  if (!a.data || !Layer_KindOf(layerCode, &kind)) return nullptr;
  const LayerTable* t = LayerTable_Walkable(map, kind);
  if (!t || tile < 0 || tile > t->tiles) return nullptr;
  size_t run = static_cast<size_t>(tile) * kLayersPerKind + layerCode % 100;
  return SectionOf(a, kind) + kAttrBytes * static_cast<size_t>(t->runs[run].featuresBefore);
}

const uint8_t* Attr_RoadRun(const MapContext* map, int32_t tile, int32_t layerCode) {
  LayerKind kind;
  if (!Layer_KindOf(layerCode, &kind) || kind != kLayerRoad) return nullptr;
  return Attr_Locate(map, tile, layerCode);
}

void Attr_Free(MapContext* map) {
  std::free(map->attributes.data);
  map->attributes = AttrState{};
}
