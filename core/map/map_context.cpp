#include "core/map/map_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/map/fast_map.h"
#include "core/map/layer_load.h"
#include "core/map/layer_table.h"
#include "core/map/map_member.h"
#include "core/map/map_table.h"
#include "core/map/map_tiles.h"
#include "kit/pkg.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

constexpr int kGisJcSize = kit::kGisJcBytes;

// Reads record `index` of a member of fixed-size records; false unless the
// whole record is there.
bool ReadRecord(MapContext* map, std::string_view member, int32_t index, void* record,
                int32_t size) {
  MapArchiveLock lock(map->engine);
  return Map_OpenPackageMember(&map->engine->archive, map->memberPrefix, member) &&
         Member_ReadAt(&map->engine->archive, static_cast<int64_t>(index) * size, record, size);
}

int32_t CatalogIndexOf(const MapCatalog* catalog, std::string_view name) {
  int64_t count = static_cast<int64_t>(std::max(catalog->firstKindCount, 0)) +
                  std::max(catalog->secondKindCount, 0);
  if (count > kCatalogEntries) count = kCatalogEntries;
  for (int32_t i = 0; i < count; ++i) {
    const RegionEntry& e = catalog->entries[i];
    if (FieldText(e.name, sizeof e.name) == name) return i;
  }
  return -1;
}

bool WritePrefix(MapContext* map) {
  const char* dir = map->engine->dataDir;
  int n = std::snprintf(map->memberPrefix, sizeof map->memberPrefix, "%.*s%s,",
                        static_cast<int>(FieldText(dir, sizeof map->engine->dataDir).size()), dir,
                        kMapPackage);
  return n > 0 && n < static_cast<int>(sizeof map->memberPrefix);
}

// The map's default style, whole; zero when the member is missing or
// shorter than a style block.
void ReadStyle(MapContext* map) {
  std::memset(&map->defaultStyle, 0, sizeof map->defaultStyle);
  std::string_view style = FieldText(map->base.styleName, sizeof map->base.styleName);
  if (style.empty()) return;
  MapArchiveLock lock(map->engine);
  if (!Map_OpenPackageMember(&map->engine->archive, map->memberPrefix, style)) return;
  if (kit::Pkg_Read(map->engine->archive, nullptr, -1, map->defaultStyle.bytes, kStyleBlockSize) !=
      kStyleBlockSize)
    std::memset(&map->defaultStyle, 0, sizeof map->defaultStyle);
}

bool Finite(const float* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

// A base record the map's frames can be set up from: a name, and boxes
// whose corners are numbers.
bool BaseIsUsable(const GisBase& b) {
  return !FieldText(b.name, sizeof b.name).empty() && Finite(b.box, 4) && Finite(b.boxDegrees, 4);
}

// Tells the user that map `name` cannot be opened and why.
void ShowUnusable(const char* name, const char16_t* why) {
  std::u16string text = u"Map ";
  for (const char* c = name; *c && text.size() < 64; ++c)
    text += static_cast<char16_t>(static_cast<unsigned char>(*c));
  text += u" cannot be opened: ";
  text += why;
  MessageBoxW(nullptr, text.c_str(), nullptr, MB_OK);
}

bool SlotFree(const RoadSlot& slot) { return slot.mapName[0] == '\0'; }

// The map table's slot that holds `map`, or null.
MapHandle HandleOf(MapContext* map) {
  MapEngine* engine = map->engine;
  if (!engine->maps) return nullptr;
  for (int i = 0; i < kMapSlots; ++i)
    if (MapHandle_Context(&engine->maps[i]) == map) return &engine->maps[i];
  return nullptr;
}

void FillSlot(RoadSlot* slot, MapContext** handle, int32_t geometry, int32_t names) {
  slot->map = handle;
  slot->geometrySize = geometry;
  slot->namesSize = names;
}

// The end part of the shared road buffer for a second map's road tables,
// when it does not reach into the first slot's tables.
bool SecondSlotTarget(MapContext* map, const FastMapRecord* fm, LayerTarget* target) {
  if (!fm->roadBuffer || fm->roadBufferSize <= 0) return false;
  int32_t geometry = 0, names = 0;
  LineLayer_Sizes(map, &map->engine->archive, &geometry, &names);
  int64_t need = static_cast<int64_t>(geometry) + names;
  int64_t start = (fm->roadBufferSize - need) & ~int64_t{7};
  int64_t firstEnd = static_cast<int64_t>(fm->roadSlots[0].geometrySize) +
                     fm->roadSlots[0].namesSize;
  if (start < firstEnd) return false;
  target->at = fm->roadBuffer + start;
  target->room = static_cast<size_t>(fm->roadBufferSize - start);
  return true;
}

// The room for the first slot's tables: the shared road buffer up to the
// second slot's tables when they lie in it, so that loading the first slot
// again never writes over them.
size_t FirstSlotRoom(const FastMapRecord* fm) {
  int64_t room = std::max(fm->roadBufferSize, 0);
  if (SlotFree(fm->roadSlots[1])) return static_cast<size_t>(room);
  if (const MapContext* second = MapHandle_Context(fm->roadSlots[1].map)) {
    const LayerTable& t = second->layers[kLayerRoad];
    for (const uint8_t* p : {t.geometry, t.names})
      if (FastMap_HoldsRoad(fm, p)) room = std::min<int64_t>(room, p - fm->roadBuffer);
  }
  return static_cast<size_t>(room);
}

// Road tables of a region map: through road slot 1 (the shared road buffer
// when there is one), else slot 2 (the buffer's end part), else buffers of
// the map's own.
void LoadRoads(MapContext** handle) {
  MapContext* map = *handle;
  FastMapRecord* fm = map->engine->fastMap;
  kit::PkgArchive** cell = &map->engine->archive;
  RoadSlot* slots = fm->roadSlots;
  int32_t geometry = 0, names = 0;
  if (SlotFree(slots[0])) {
    LayerTarget target{fm->roadBuffer, FirstSlotRoom(fm)};
    LineLayer_Load(map, cell, fm->roadBuffer ? &target : nullptr, slots[0].mapName, &geometry,
                   &names);
    FillSlot(&slots[0], handle, geometry, names);
  } else if (SlotFree(slots[1])) {
    LayerTarget target{};
    bool shared = SecondSlotTarget(map, fm, &target);
    LineLayer_Load(map, cell, shared ? &target : nullptr, slots[1].mapName, &geometry, &names);
    FillSlot(&slots[1], handle, geometry, names);
  } else {
    LineLayer_Load(map, cell, nullptr, nullptr, &geometry, &names);
  }
}

void LoadAllKinds(MapContext* map) {
  kit::PkgArchive** cell = &map->engine->archive;
  int32_t geometry = 0, names = 0;
  LineLayer_Load(map, cell, nullptr, nullptr, &geometry, &names);
  AreaLayer_Load(map, cell, nullptr, &geometry, &names);
  PointLayer_Load(map, cell, nullptr, &geometry, &names);
}

}  // namespace

void Map_ReleaseRoads(MapContext* map) {
  if (!map || map->overview) return;
  LineLayer_Free(map, map->engine->fastMap->roadSlots);
}

int32_t Map_ReloadRoadSlots(MapContext* first, MapContext* second) {
  if (!first || first->overview) return 0;
  MapHandle handle = HandleOf(first);
  if (!handle) return 0;
  RoadSlot* slots = first->engine->fastMap->roadSlots;
  MapContext* holder = SlotFree(slots[0]) ? nullptr : MapHandle_Context(slots[0].map);
  if (holder != first || !first->layers[kLayerRoad].loaded) {
    // The slot's map gives its tables up: left loaded, they would point into
    // room the first map's tables are read into.
    if (holder)
      LineLayer_Free(holder, slots);
    else
      slots[0] = RoadSlot{};
    // Loaded elsewhere (its own blocks, the second slot): read into the slot.
    if (first->layers[kLayerRoad].loaded) LineLayer_Free(first, slots);
    LoadRoads(handle);
  }
  if (second && second != first && !second->overview && SlotFree(slots[1]) &&
      !second->layers[kLayerRoad].loaded) {
    if (MapHandle other = HandleOf(second)) LoadRoads(other);
  }
  return 1;
}

MapContext* MapContext_Create(MapEngine* engine) {
  auto* map = kit::Zeroed<MapContext>();
  if (!map) return nullptr;
  map->engine = engine;
  map->catalogIndex = -1;
  map->routing.regions[0] = -1;
  map->routing.regions[1] = -1;
  map->routing.timeDivisor = 3.6f;
  map->routing.distanceScale = 10.0f;
  return map;
}

int32_t Map_OpenByName(MapContext** handle, const char* name) {
  if (!handle || !*handle || !name) return 0;
  MapContext* map = *handle;
  MapEngine* engine = map->engine;
  if (!WritePrefix(map)) return 0;
  map->catalogIndex = CatalogIndexOf(engine->catalog, name);
  if (map->catalogIndex < 0) return 0;

  uint8_t base[kGisBaseSize];
  if (!ReadRecord(map, "GisBase", map->catalogIndex, base, kGisBaseSize)) return 0;
  std::memcpy(&map->base, base, kGisBaseSize);
  if (!BaseIsUsable(map->base)) {
    ShowUnusable(name, u"its GisBase record has no name or a box that is not a number");
    return 0;
  }
  std::string_view baseMap = FieldText(engine->draw->baseMapName, sizeof engine->draw->baseMapName);
  map->overview = MapContext_Name(map) == baseMap ? 1 : 0;

  uint8_t jc[kGisJcSize];
  if (!ReadRecord(map, "GisJC", map->catalogIndex, jc, kGisJcSize)) return 0;
  map->projection = kit::GisJC_Decode(jc);
  if (!kit::GisJC_IsValid(map->projection)) {
    ShowUnusable(name, u"its GisJC projection record cannot convert positions");
    return 0;
  }

  if (!engine->fastMap->buffer) FastMap_Prepare(map->memberPrefix, engine, engine->fastMap);
  ReadStyle(map);
  Map_LoadTileOrigins(map);
  if (map->overview)
    LoadAllKinds(map);
  else
    LoadRoads(handle);
  return 1;
}
