/*
 * Keeps the table of open maps and decides whose area and point tables lie in the shared fast-map
 * buffer. Opening looks the name up and fills a slot under one hold of the table flag. Closing
 * first marks the map busy, then takes the activation flag and after it the table flag; code that
 * needs both must keep that order, or two threads can block each other. Activation, lending and
 * returning the buffer run under the activation flag, so the buffer does not change hands between
 * them.
 */
#include "core/map/map_table.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "core/map/fast_map.h"
#include "core/map/layer_load.h"
#include "core/map/layer_table.h"
#include "core/map/map_attr.h"
#include "core/map/map_context.h"
#include "core/map/mem_pool.h"
#include "kit/busy.h"
#include "kit/geodesy.h"
#include "kit/pkg.h"
#include "platform/platform.h"

namespace {

constexpr DWORD kFlagPollMs = 100;
constexpr DWORD kEnginePollMs = 10;

std::atomic<void (*)(MapContext*)> g_opened{nullptr};
std::atomic<void (*)(MapContext*)> g_closing{nullptr};

// Atomic because render threads read the slots through MapHandle_Context without holding the table
// flag.
void SlotStore(MapContext** slot, MapContext* map) {
  std::atomic_ref<MapContext*>(*slot).store(map);
}

int32_t BusyOf(MapContext* map) { return std::atomic_ref<int32_t>(map->busy).load(); }

// Compares addresses and never reads the map, so EnterClosing can ask about a map that another
// thread closed while it slept.
int32_t SlotOf(MapEngine* engine, const MapContext* map) {
  if (!engine || !engine->maps || !map) return -1;
  for (int32_t i = 0; i < kMapSlots; ++i)
    if (MapHandle_Context(&engine->maps[i]) == map) return i;
  return -1;
}

enum class Lookup { kFound, kAbsent, kClosing };

// The slot holding a map of this name, unless that map is closing.
Lookup FindByName(MapEngine* engine, std::string_view name, MapHandle* found) {
  for (int32_t i = 0; i < kMapSlots; ++i) {
    MapContext* m = MapHandle_Context(&engine->maps[i]);
    if (!m || MapContext_Name(m) != name) continue;
    // A closing map keeps its slot and name until the close ends. Returning its slot would hand
    // out a map about to be freed, and reporting it absent would open a second copy beside it.
    if (BusyOf(m) == kMapBusyClose) return Lookup::kClosing;
    *found = &engine->maps[i];
    return Lookup::kFound;
  }
  return Lookup::kAbsent;
}

MapHandle FirstEmptySlot(MapEngine* engine) {
  for (int32_t i = 0; i < kMapSlots; ++i)
    if (!MapHandle_Context(&engine->maps[i])) return &engine->maps[i];
  return nullptr;
}

// Opens a new context into an empty slot; the map-table flag is held.
MapHandle OpenIntoSlot(MapEngine* engine, MapContext* map, const char* name) {
  MapHandle slot = FirstEmptySlot(engine);
  if (!slot) return nullptr;
  // The context enters the slot before the open because Map_OpenByName works through the handle;
  // its busy word already says that it is opening.
  SlotStore(slot, map);
  if (!Map_OpenByName(slot, name)) {
    // The slot is emptied before the layers are freed, so no new reader finds the half-opened map
    // there. The address of the local pointer then serves as the handle.
    SlotStore(slot, nullptr);
    Map_FreeLayers(&map);
    return nullptr;
  }
  map->routing.regions[0] = -1;
  map->routing.regions[1] = -1;
  // The number of map units in one metre. These routing fields are set before the opened hook
  // runs, so the hook can use them.
  map->routing.unitScale = kit::Geo_MetresToUnits(map->projection, 1.0f);
  map->routing.mode = 0;
  if (auto opened = g_opened.load()) opened(map);
  return slot;
}

// A new context for the name, opened into an empty slot; the map-table flag
// is held. Its BusyState is 2 while it opens.
MapHandle OpenNew(MapEngine* engine, const char* name) {
  MapContext* map = MapContext_Create(engine);
  if (!map) return nullptr;
  kit::BusyState_TryEnter(&map->busy, kMapBusyOpen);
  MapHandle slot = OpenIntoSlot(engine, map, name);
  kit::BusyState_Leave(&map->busy, kMapBusyOpen);
  // On failure the context is in no slot, either because none was empty or because OpenIntoSlot
  // cleared it, so it can be freed here.
  if (!slot) MapContext_Free(map);
  return slot;
}

// Marks the map closing once no one renders, opens or closes it, checking
// under the map-table flag that it is still in its slot.
bool EnterClosing(MapEngine* engine, MapContext* map) {
  int32_t* table = &engine->handle->mapTableBusy;
  for (;;) {
    kit::Busy_Enter(table, kFlagPollMs);
    if (SlotOf(engine, map) < 0) {
      kit::Busy_Leave(table);
      return false;
    }
    bool entered = kit::BusyState_TryEnter(&map->busy, kMapBusyClose);
    kit::Busy_Leave(table);
    if (entered) return true;
    // Sleeps with the table flag released, so other opens and closes can go on. When two threads
    // close the same map, the second waits here, then finds the map gone and gives up.
    Sleep(kFlagPollMs);
  }
}

bool HoldsFastMapTables(const FastMapRecord* fm, const MapContext* map) {
  for (LayerKind kind : {kLayerArea, kLayerPoint}) {
    const LayerTable& t = map->layers[kind];
    if (t.loaded && (FastMap_Holds(fm, t.geometry) || FastMap_Holds(fm, t.names))) return true;
  }
  return false;
}

// Whether a map other than `map` still has tables in the fast-map buffer.
bool FastMapInUse(MapEngine* engine, const MapContext* map) {
  for (int32_t i = 0; i < kMapSlots; ++i) {
    MapContext* m = MapHandle_Context(&engine->maps[i]);
    if (m && m != map && HoldsFastMapTables(engine->fastMap, m)) return true;
  }
  return false;
}

void ReleaseIdleMaps(MapEngine* engine, const MapHandle* keep, int32_t keepCount) {
  for (int32_t i = 0; i < kMapSlots; ++i) {
    MapContext* m = MapHandle_Context(&engine->maps[i]);
    // A busy map keeps its tables, possibly in the fast-map buffer; LoadActiveTables then gives
    // the next map blocks of its own.
    if (!m || BusyOf(m) > 0) continue;
    bool kept = false;
    for (int32_t k = 0; k < keepCount && !kept; ++k) kept = MapHandle_Context(keep[k]) == m;
    if (kept) continue;
    AreaLayer_Free(m);
    PointLayer_Free(m);
  }
}

// Area and point tables into the fast-map buffer at the offsets its sizes
// give, or into blocks of the map's own while the buffer is in use.
void LoadActiveTables(MapEngine* engine, MapContext* map) {
  FastMapRecord* fm = engine->fastMap;
  // `room` is the part of the buffer still free: its start and the bytes left.
  LayerTarget room{fm->buffer, static_cast<size_t>(std::max(fm->bufferSize, 0))};
  LayerTarget* target = fm->buffer && !FastMapInUse(engine, map) ? &room : nullptr;
  kit::PkgArchive* archive = nullptr;
  if (!target) {
    // Blocks of the map's own: the buffer's sizes stay those of its tables.
    int32_t geometry = 0, names = 0;
    if (!map->layers[kLayerArea].loaded) AreaLayer_Load(map, &archive, nullptr, &geometry, &names);
    if (!map->layers[kLayerPoint].loaded) PointLayer_Load(map, &archive, nullptr, &geometry, &names);
    kit::Pkg_Close(archive);
    return;
  }
  if (!map->layers[kLayerArea].loaded) {
    AreaLayer_Load(map, &archive, target, &fm->areaGeometrySize, &fm->areaNamesSize);
  } else {
    size_t areas = static_cast<size_t>(std::max(fm->areaGeometrySize, 0)) +
                   static_cast<size_t>(std::max(fm->areaNamesSize, 0));
    // The area tables are already loaded, so the point tables go behind them: with 300 + 100 bytes
    // of areas in a buffer of 1,000, the start moves by 400 and 600 bytes remain. The start must
    // move first, because both lines take the minimum against the room before it shrinks. The
    // minimum also keeps the unsigned room from wrapping below zero.
    room.at += std::min(areas, room.room);
    room.room -= std::min(areas, room.room);
  }
  if (!map->layers[kLayerPoint].loaded)
    PointLayer_Load(map, &archive, target, &fm->pointGeometrySize, &fm->pointNamesSize);
  kit::Pkg_Close(archive);
}

}  // namespace

void MapTable_InstallHooks(const MapTableHooks* hooks) {
  // Null hooks clear both entries.
  g_opened.store(hooks ? hooks->opened : nullptr);
  g_closing.store(hooks ? hooks->closing : nullptr);
}

void MapContext_Free(MapContext* map) {
  if (!map) return;
  Attr_Free(map);
  if (map->searchIndex && map->freeSearchIndex) map->freeSearchIndex(map->searchIndex);
  std::free(map);
}

MapHandle MapEngine_LoadMap(MapEngine* engine, int32_t kind, const char* name, const char* mode,
                            intptr_t extra) {
  kit::BusyState_Enter(&engine->busy, kEngineBusyLoad, kEnginePollMs);
  MapHandle map = MapEngine_OpenMap(engine, kind, name, mode, extra);
  kit::BusyState_Leave(&engine->busy, kEngineBusyLoad);
  return map;
}

MapHandle MapEngine_OpenMap(MapEngine* engine, int32_t, const char* name, const char*, intptr_t) {
  if (!engine || !name) return nullptr;
  int32_t* table = &engine->handle->mapTableBusy;
  for (;;) {
    {
      // One hold covers both the lookup and the opening, so two threads asking for the same name
      // cannot create two contexts. The guard ends before the sleep below, because the closing
      // thread needs this flag to clear its slot.
      kit::BusyGuard held(table, kFlagPollMs);
      MapHandle found = nullptr;
      Lookup lookup = FindByName(engine, name, &found);
      if (lookup == Lookup::kFound) return found;
      if (lookup == Lookup::kAbsent) return OpenNew(engine, name);
    }
    Sleep(kFlagPollMs);  // the map of this name is closing: wait until it has gone
  }
}

int32_t MapEngine_CloseMap(MapHandle handle) {
  MapContext* map = MapHandle_Context(handle);
  if (!map) return 0;
  MapEngine* engine = map->engine;
  if (!EnterClosing(engine, map)) return 0;
  // The hook runs without the table flag, while the map is still in its slot and marked closing.
  if (auto closing = g_closing.load()) closing(map);
  MapEngineHandle* h = engine->handle;
  kit::BusyGuard activation(&h->activationBusy, kFlagPollMs);
  {
    kit::BusyGuard table(&h->mapTableBusy, kFlagPollMs);
    // The slot is still there: EnterClosing saw the map in the table, and its closing mark keeps
    // other closers out.
    MapHandle slot = &engine->maps[SlotOf(engine, map)];
    Map_FreeLayers(slot);
    kit::BusyState_Leave(&map->busy, kMapBusyClose);
    SlotStore(slot, nullptr);
    // The handle may be a pointer cell outside the table that holds the same context; it is
    // cleared too, so that it does not keep a freed address.
    if (handle != slot) SlotStore(handle, nullptr);
  }
  MapContext_Free(map);
  return 1;
}

int32_t MapEngine_ReleaseMap(MapEngine* engine, MapHandle map) {
  if (!engine || !map || !MapHandle_Context(map) || !MapEngine_OwnsMap(engine, map)) return 1;
  return MapEngine_CloseMap(map);
}

int32_t MapEngine_OwnsMap(MapEngine* engine, MapHandle map) {
  return MapEngine_MapSlotOf(engine, map) >= 0 ? 1 : 0;
}

int32_t MapEngine_MapSlotOf(MapEngine* engine, MapHandle map) {
  // The lookup goes by context, not by handle address, so a cell outside the table that holds an
  // open map also gives that map's slot.
  return SlotOf(engine, MapHandle_Context(map));
}

int32_t MapEngine_FindMapSlot(MapHandle map) {
  MapContext* m = MapHandle_Context(map);
  return m ? SlotOf(m->engine, m) : -1;
}

void MapEngine_ActivateMap(MapEngine* engine, MapHandle map) {
  MapEngine_ActivateMaps(engine, &map, map ? 1 : 0);
}

void MapEngine_ActivateMaps(MapEngine* engine, const MapHandle* maps, int32_t count) {
  kit::BusyGuard activation(&engine->handle->activationBusy, kFlagPollMs);
  // Releasing comes before loading so that the buffer can be free for the first map of the list.
  ReleaseIdleMaps(engine, maps, count);
  for (int32_t i = 0; i < count; ++i) {
    MapContext* given = MapHandle_Context(maps[i]);
    // Closing needs the activation flag held here before it frees layers, so a map found in its
    // slot stays there while its tables load.
    if (given && SlotOf(engine, given) >= 0) LoadActiveTables(engine, given);
  }
}

int32_t MapEngine_LendFastMap(MapEngine* engine, FastMapLoan* loan) {
  *loan = FastMapLoan{};
  if (!engine || !engine->fastMap || !engine->maps) return 0;
  FastMapRecord* fm = engine->fastMap;
  kit::BusyGuard activation(&engine->handle->activationBusy, kFlagPollMs);
  if (!fm->buffer) return 0;
  // Only one map at a time loads its tables into the buffer.
  MapHandle holder = nullptr;
  for (int32_t i = 0; i < kMapSlots && !holder; ++i) {
    MapContext* m = MapHandle_Context(&engine->maps[i]);
    if (m && HoldsFastMapTables(fm, m)) holder = &engine->maps[i];
  }
  MapContext* map = MapHandle_Context(holder);
  if (map) {
    // Tries once and does not wait: a map in use refuses the loan.
    if (!kit::BusyState_TryEnter(&map->busy, kMapBusyFastMap)) return 0;
    // Searches are marked in a word of their own, so holding the BusyState does not rule them out.
    // The state just entered is left again before refusing.
    if (kit::Busy_Read(&map->searchBusy)) {
      kit::BusyState_Leave(&map->busy, kMapBusyFastMap);
      return 0;
    }
    AreaLayer_Free(map);
    PointLayer_Free(map);
    kit::BusyState_Leave(&map->busy, kMapBusyFastMap);
  }
  *loan = FastMapLoan{fm->bufferSize, holder, map};
  // The pool gets the address of a local copy, and the record's own pointer and size are cleared
  // below. Without a holder the buffer is given up all the same, and the loan carries a null map.
  void* block = fm->buffer;
  MemPool_Free(engine->pool, &block);
  fm->buffer = nullptr;
  fm->bufferSize = 0;
  return 1;
}

void MapEngine_ReturnFastMap(MapEngine* engine, FastMapLoan* loan) {
  // Copied and cleared first, so a second return of the same loan finds size 0 and does nothing.
  const FastMapLoan given = *loan;
  *loan = FastMapLoan{};
  if (!engine || !engine->fastMap || given.size <= 0) return;
  FastMapRecord* fm = engine->fastMap;
  kit::BusyGuard activation(&engine->handle->activationBusy, kFlagPollMs);
  // A map opened meanwhile may have made a buffer of its own size.
  if (!fm->buffer) {
    fm->buffer = static_cast<uint8_t*>(MemPool_Alloc(engine->pool, static_cast<size_t>(given.size)));
    // If the pool cannot supply the block, the size stays 0 and the function ends below with the
    // map's tables unloaded.
    fm->bufferSize = fm->buffer ? given.size : 0;
  }
  MapContext* map = given.holderMap;
  // The slot may have been emptied or given to another map since the loan, so it must still hold
  // the same context before its tables are loaded.
  if (!fm->buffer || !map || MapHandle_Context(given.holder) != map) return;
  if (!kit::BusyState_TryEnter(&map->busy, kMapBusyFastMap)) return;
  LoadActiveTables(engine, map);
  kit::BusyState_Leave(&map->busy, kMapBusyFastMap);
}
