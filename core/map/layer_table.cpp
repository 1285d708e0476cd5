/*
 * Finds a kind's table and directory entries, and counts features through the run index built at
 * load.
 */
#include "core/map/layer_table.h"

#include <atomic>

#include "core/map/map_context.h"
#include "kit/le_bytes.h"

int32_t LayerTable_Entry(LayerKind kind, TableRole role) {
  return kTableAreaGeometry + 2 * kind + (role == TableRole::kNames ? 1 : 0);
}

const LayerTable* LayerTable_Walkable(const MapContext* map, LayerKind kind) {
  const LayerTable* t = &map->layers[kind];
  if (!std::atomic_ref<int32_t>(const_cast<int32_t&>(t->loaded)).load()) return nullptr;
  // Loaded without runs means an empty kind.
  return t->runs ? t : nullptr;
}

uint64_t LayerTable_FeatureCount(const LayerTable* table) {
  if (!table->runs) return 0;
  size_t last = static_cast<size_t>(table->tiles + 1) * kLayersPerKind - 1;
  // With 120 features before the last run and 5 in it, the total is 125.
  return table->runs[last].featuresBefore + kit::LoadLeU32(table->geometry + 4 * last);
}
