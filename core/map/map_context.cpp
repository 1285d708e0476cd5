#include "core/map/map_context.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/map/fast_map.h"
#include "kit/busy.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "platform/platform.h"

namespace {

constexpr char kVersionPlain[] = "ROAVEL_MAP_PKG 2.0.0.1";
constexpr char kVersionPacked[] = "ROAVEL_MAP_PKG 2.0.0.2";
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

void ReadStyle(MapContext* map) {
  std::string_view style = FieldText(map->base.styleName, sizeof map->base.styleName);
  if (style.empty()) return;
  MapArchiveLock lock(map->engine);
  if (!Map_OpenPackageMember(&map->engine->archive, map->memberPrefix, style)) return;
  kit::Pkg_Read(map->engine->archive, nullptr, -1, map->defaultStyle.bytes, kStyleBlockSize);
}

bool SlotFree(const RoadSlot& slot) { return slot.mapName[0] == '\0'; }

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
    LayerTarget target{fm->roadBuffer, static_cast<size_t>(std::max(fm->roadBufferSize, 0))};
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

void DecodeDirectory(const uint8_t* bytes, MapTableEntry* directory) {
  for (int i = 0; i < kMapTables; ++i) {
    directory[i].offset = kit::LoadLeI32(bytes + 8 * i);
    directory[i].size = kit::LoadLeI32(bytes + 8 * i + 4);
  }
}

}  // namespace

MapArchiveLock::MapArchiveLock(MapEngine* engine) : flag_(engine ? &engine->archiveBusy : nullptr) {
  if (flag_) kit::Busy_Enter(flag_, 1);
}

MapArchiveLock::~MapArchiveLock() {
  if (flag_) kit::Busy_Leave(flag_);
}

void Map_ShowDataError(int n) {
  char16_t text[] = u"Data Error 0";
  text[11] = static_cast<char16_t>(u'0' + n);
  MessageBoxW(nullptr, text, nullptr, MB_OK);
}

MapContext* MapContext_Create(MapEngine* engine) {
  auto* map = static_cast<MapContext*>(std::calloc(1, sizeof(MapContext)));
  if (!map) return nullptr;
  map->engine = engine;
  map->catalogIndex = -1;
  map->routing.regions[0] = -1;
  map->routing.regions[1] = -1;
  map->routing.timeDivisor = 3.6f;
  map->routing.distanceScale = 10.0f;
  return map;
}

void MapContext_Free(MapContext* map) {
  if (!map) return;
  Attr_Free(map);
  std::free(map);
}

bool Map_OpenPackageMember(kit::PkgArchive** cell, const char* prefix, std::string_view member) {
  char path[kit::kPkgPathMax];
  int n = std::snprintf(path, sizeof path, "%s%.*s", prefix, static_cast<int>(member.size()),
                        member.data());
  if (n <= 0 || n >= static_cast<int>(sizeof path)) return false;
  *cell = kit::Pkg_OpenInGroup(*cell, -1, path, "rb");
  return *cell && (*cell)->current >= 0;
}

int32_t Pkg_GetVersion(kit::PkgArchive* const* cell) {
  if (!cell || !*cell) return kPackageVersionOther;
  std::string_view header = FieldText((*cell)->header, sizeof (*cell)->header);
  if (header == kVersionPlain) return kPackageVersionPlain;
  if (header == kVersionPacked) return kPackageVersionPacked;
  return kPackageVersionOther;
}

bool MapTable_Present(kit::PkgArchive* const* cell, const MapTableEntry& entry) {
  if (entry.size <= 0 || entry.offset < 0 || !cell || !*cell) return false;
  const kit::PkgArchive* a = *cell;
  if (a->current < 0 || a->current >= a->entryCount) return false;
  return static_cast<int64_t>(entry.offset) + entry.size <= a->entries[a->current].size;
}

bool Member_ReadAt(kit::PkgArchive** cell, int64_t offset, void* buffer, int32_t size) {
  if (!cell || !*cell || offset < 0 || size < 0) return false;
  const kit::PkgArchive* a = *cell;
  if (a->current < 0 || a->current >= a->entryCount) return false;
  if (offset + size > a->entries[a->current].size) return false;
  if (kit::Pkg_Seek(*cell, nullptr, -1, static_cast<int32_t>(offset), 0) < 0) return false;
  return kit::Pkg_Read(*cell, nullptr, -1, buffer, size) == size;
}

int32_t Map_OpenMember(kit::PkgArchive** cell, MapEngine* engine, int32_t catalogIndex,
                       MapTableEntry* directory, int32_t* version) {
  const MapCatalog* catalog = engine->catalog;
  bool opened = false;
  if (catalogIndex >= 0 && catalogIndex < kCatalogEntries) {
    std::string_view dir = FieldText(catalog->mapDir, sizeof catalog->mapDir);
    std::string_view name = FieldText(catalog->entries[catalogIndex].name, kMapNameSize);
    char path[kit::kPkgPathMax];
    int n = std::snprintf(path, sizeof path, "%.*s%s,%.*s.mhw", static_cast<int>(dir.size()),
                          dir.data(), kMapPackage, static_cast<int>(name.size()), name.data());
    if (n > 0 && n < static_cast<int>(sizeof path)) {
      *cell = kit::Pkg_OpenInGroup(*cell, catalogIndex, path, "rb");
      opened = *cell && (*cell)->current >= 0;
    }
  }
  uint8_t bytes[kMapDirectorySize];
  if (opened && directory) opened = Member_ReadAt(cell, 0, bytes, kMapDirectorySize);
  if (!opened) {
    Map_ShowDataError(1);
    return 0;
  }
  if (directory) DecodeDirectory(bytes, directory);
  if (version) *version = Pkg_GetVersion(cell);
  return 1;
}

int32_t Map_EnsureMember(kit::PkgArchive** cell, MapContext* map) {
  if (map->directoryRead)
    return Map_OpenMember(cell, map->engine, map->catalogIndex, nullptr, nullptr);
  MapTableEntry directory[kMapTables];
  int32_t version = 0;
  if (!Map_OpenMember(cell, map->engine, map->catalogIndex, directory, &version)) return 0;
  std::memcpy(map->directory, directory, sizeof directory);
  map->version = version;
  map->directoryRead = 1;
  return 1;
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
  std::string_view baseMap = FieldText(engine->draw->baseMapName, sizeof engine->draw->baseMapName);
  map->overview = MapContext_Name(map) == baseMap ? 1 : 0;

  uint8_t jc[kGisJcSize];
  if (!ReadRecord(map, "GisJC", map->catalogIndex, jc, kGisJcSize)) return 0;
  map->projection = kit::GisJC_Decode(jc);

  if (!engine->fastMap->buffer) FastMap_Prepare(map->memberPrefix, engine, engine->fastMap);
  ReadStyle(map);
  Map_LoadTileOrigins(map);
  if (map->overview)
    LoadAllKinds(map);
  else
    LoadRoads(handle);
  return 1;
}
