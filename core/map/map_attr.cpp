/*
 * Keeps a map's attribute block: one section each for areas, roads and points, with kAttrBytes per
 * feature in run order. Attr_EnsureLoaded reads it on first need under the archive lock, and
 * Attr_Load places the sections by the counts recorded in the sub-header or, without them, by the
 * loaded tables. The data pointer publishes the rest: it is stored last with release order and
 * read with acquire. Attr_Locate then turns a tile and layer into an address through the run
 * index.
 */
#include "core/map/map_attr.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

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

// The counts the sub-header records, when it carries its tag.
bool RecordedCounts(const uint8_t* subHeader, uint64_t counts[kLayerKinds]) {
  if (std::memcmp(subHeader + kAttrCountsTagAt, kAttrCountsTag, kAttrCountsAt - kAttrCountsTagAt))
    return false;
  for (int k = 0; k < kLayerKinds; ++k) counts[k] = kit::LoadLeU32(subHeader + kAttrCountsAt + 4 * k);
  return true;
}

std::atomic_ref<uint8_t*> DataWord(const AttrState& a) {
  return std::atomic_ref<uint8_t*>(const_cast<uint8_t*&>(a.data));
}

uint8_t* SectionOf(const AttrState& a, LayerKind kind) {
  return kind == kLayerArea ? a.area : kind == kLayerRoad ? a.road : a.point;
}

// The archive lock held.
void FreeHeld(MapContext* map) {
  AttrState& a = map->attributes;
  // Null is published before the free, so later calls find nothing; a pointer handed out earlier
  // is dead from here on.
  uint8_t* data = DataWord(a).exchange(nullptr);
  std::free(data);
  a = AttrState{};
}

}  // namespace

int32_t Attr_EnsureLoaded(MapContext* map) {
  if (Attr_Data(map)) return 1;
  MapArchiveLock lock(map->engine);
  kit::PkgArchive** cell = &map->engine->archive;
  if (!Map_EnsureMember(cell, map) || map->version < kPackageVersionPacked) return 0;
  std::atomic_ref<int32_t> loaded(map->attributes.loaded);
  // Marks the one attempt. A refusal leaves it set, so later calls answer from the data pointer
  // without reading again, until the attributes are freed.
  if (loaded.exchange(1)) return Attr_Data(map) ? 1 : 0;
  const MapTableEntry& entry = map->directory[kTableAttributes];
  uint8_t subHeader[kAttrSubHeaderSize];
  if (entry.size < kAttrSubHeaderSize || !MapTable_Present(cell, entry) ||
      !Member_ReadAt(cell, entry.offset, subHeader, kAttrSubHeaderSize))
    return 0;
  const AttrLoad result = Attr_Load(map, cell, subHeader);
  if (result == kAttrNotYet) loaded.store(0);  // tried again, e.g. once every kind is loaded
  return result == kAttrHeld ? 1 : 0;
}

AttrLoad Attr_Load(MapContext* map, kit::PkgArchive** cell, const uint8_t* subHeader) {
  AttrState& a = map->attributes;
  if (Attr_Data(map)) return kAttrHeld;
  const int32_t offset = kit::LoadLeI32(subHeader);
  const int32_t size = kit::LoadLeI32(subHeader + 4);
  if (size < 1) return kAttrRefused;
  uint64_t counts[kLayerKinds] = {};
  const bool recorded = RecordedCounts(subHeader, counts);
  for (int k = 0; k < kLayerKinds; ++k) {
    uint64_t loaded = 0;
    // A kind that is not loaded can only be placed by a recorded count, so without one the load
    // has to wait.
    if (!KnownCount(map, static_cast<LayerKind>(k), &loaded)) {
      if (!recorded) return kAttrNotYet;
    } else if (!recorded) {
      counts[k] = loaded;
    } else if (counts[k] != loaded) {
      return kAttrRefused;  // the counts do not describe this map's tables
    }
  }
  const uint64_t needed = kAttrBytes * (counts[kLayerArea] + counts[kLayerRoad] + counts[kLayerPoint]);
  // Recorded counts must fill the size exactly; counts taken from the tables only have to fit in
  // it.
  if (recorded ? needed != static_cast<uint64_t>(size) : needed > static_cast<uint64_t>(size))
    return kAttrRefused;
  auto* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
  if (!data) return kAttrNotYet;
  if (!Member_ReadAt(cell, offset, data, size)) {
    std::free(data);
    return kAttrNotYet;
  }
  a.size = static_cast<uint32_t>(size);
  a.area = data;
  // With 10 areas, 20 roads and 5 points, the roads begin at entry 10 and the points at entry 30.
  a.road = a.area + kAttrBytes * counts[kLayerArea];
  a.point = a.road + kAttrBytes * counts[kLayerRoad];
  for (int k = 0; k < kLayerKinds; ++k) a.counts[k] = counts[k];
  a.recorded = recorded ? 1 : 0;
  DataWord(a).store(data, std::memory_order_release);
  return kAttrHeld;
}

const uint8_t* Attr_Data(const MapContext* map) {
  return DataWord(map->attributes).load(std::memory_order_acquire);
}

const uint8_t* Attr_Locate(const MapContext* map, int32_t tile, int32_t layerCode) {
  const AttrState& a = map->attributes;
  LayerKind kind;
  if (!Attr_Data(map) || !Layer_KindOf(layerCode, &kind)) return nullptr;
  const LayerTable* t = LayerTable_Walkable(map, kind);
  if (!t || tile < 0 || tile > t->tiles) return nullptr;
  // Every kind loaded (read again since, too: recorded counts outlive the
  // areas and points) must have the count the sections were placed by; one
  // that does not shows the counts do not describe this map.
  for (int k = 0; k < kLayerKinds; ++k) {
    const LayerTable* other = LayerTable_Walkable(map, static_cast<LayerKind>(k));
    if (other && LayerTable_FeatureCount(other) != a.counts[k]) return nullptr;
  }
  // Tile 2 and code 207 give run 2 x 50 + 7 = 107; if 300 road features come before it, the
  // address lies 300 entries into the road section.
  size_t run = static_cast<size_t>(tile) * kLayersPerKind + layerCode % 100;
  return SectionOf(a, kind) + kAttrBytes * static_cast<size_t>(t->runs[run].featuresBefore);
}

const uint8_t* Attr_RoadRun(const MapContext* map, int32_t tile, int32_t layerCode) {
  LayerKind kind;
  // Only attributes with recorded counts serve here, as the others are dropped when the areas or
  // points are released.
  if (!Layer_KindOf(layerCode, &kind) || kind != kLayerRoad || !Attr_Data(map) ||
      !map->attributes.recorded)
    return nullptr;
  return Attr_Locate(map, tile, layerCode);
}

void Attr_Free(MapContext* map) {
  MapArchiveLock lock(map->engine);
  FreeHeld(map);
}

void Attr_KindReleased(MapContext* map) {
  MapArchiveLock lock(map->engine);
  // Without data the state is still reset below, which clears the mark of an earlier attempt and
  // lets Attr_EnsureLoaded read again.
  if (Attr_Data(map) && map->attributes.recorded) return;
  FreeHeld(map);
}
