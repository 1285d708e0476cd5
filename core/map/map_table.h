// The engine's table of open maps: 128 slots, each holding a MapContext or
// null; a map handle is the address of a slot. A map name opened twice
// shares one slot. Changes to the table hold the map-table flag of the
// MapEngineHandle; loading and releasing the area and point tables of the
// maps holds its activation flag; a map's BusyState word is 2 while it
// opens, 3 while it closes, 1 while it is rendered and 4 while planning
// gives its tables in the fast-map buffer up or takes them back, or while
// a render request works on the routing data of an idle map (it details a
// route's estimated legs there, or releases its routing regions).
//
// Threads: the host's thread, the navigation worker and the planning open,
// close and activate maps; render threads read the slots. The words are
// those above: the table flag, the activation flag, each map's BusyState,
// and the engine's BusyState 7 around a load by name.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/map/map_engine.h"

// Engine BusyState codes held by this module.
inline constexpr int32_t kEngineBusySelect = 6;
inline constexpr int32_t kEngineBusyLoad = 7;
// Map BusyState codes.
inline constexpr int32_t kMapBusyRender = 1;
inline constexpr int32_t kMapBusyOpen = 2;
inline constexpr int32_t kMapBusyClose = 3;
inline constexpr int32_t kMapBusyFastMap = 4;  // its fast-map tables are released or reloaded
inline constexpr int32_t kMapBusyRouting = 4;  // a render request works on its routing data

// The map in a handle's slot, read atomically (the table changes the slot
// under its flag); null for a null handle or an empty slot.
inline MapContext* MapHandle_Context(MapHandle cell) {
  return cell ? std::atomic_ref<MapContext*>(*cell).load() : nullptr;
}

// What the table calls of the modules above the map wing when a map has
// opened (the routing network is read) and when it closes (the network is
// released before the layers). Installed by the core's composition root; a
// null entry does nothing.
struct MapTableHooks {
  void (*opened)(MapContext* map);
  void (*closing)(MapContext* map);
};
void MapTable_InstallHooks(const MapTableHooks* hooks);

// Frees a context that has left the table: its attributes and the record
// (its layers are released before by Map_FreeLayers).
void MapContext_Free(MapContext* map);

// Waits while the engine's BusyState is positive, holds 7 while it opens.
MapHandle MapEngine_LoadMap(MapEngine* engine, int32_t kind, const char* name,
                            const char* mode, intptr_t extra);
// Opens the map of catalogue entry `name`, or returns the slot that holds it
// already. Null when the open fails or all 128 slots are taken. `kind`,
// `mode` and `extra` are accepted and not used.
MapHandle MapEngine_OpenMap(MapEngine* engine, int32_t kind, const char* name, const char* mode,
                            intptr_t extra);
// Closes the map in the slot: waits until no one renders, opens or closes
// it, then (holding the activation flag, so no activation runs meanwhile)
// releases its tables and clears the slot. 1, or 0 when the handle is not a
// slot of its engine or the slot is empty.
int32_t MapEngine_CloseMap(MapHandle map);
// Slot 17: MapEngine_CloseMap when the map is one of the engine's, else 1.
int32_t MapEngine_ReleaseMap(MapEngine* engine, MapHandle map);
// 1 when the handle's map is in the engine's table, else 0.
int32_t MapEngine_OwnsMap(MapEngine* engine, MapHandle map);
// Slot index 0-127 of the handle's map in the engine's (or its own
// engine's) table, -1 when absent or null.
int32_t MapEngine_MapSlotOf(MapEngine* engine, MapHandle map);
int32_t MapEngine_FindMapSlot(MapHandle map);
// Releases the area and point tables of every other map that is not busy,
// then loads those of `map` (null: none) into the fast-map buffer, or into
// blocks of its own while another map still holds tables there.
void MapEngine_ActivateMap(MapEngine* engine, MapHandle map);
// The same for several maps at once (a frame that draws the maps around
// its own): the first takes the fast-map buffer when it is free, the
// others blocks of their own.
void MapEngine_ActivateMaps(MapEngine* engine, const MapHandle* maps, int32_t count);

// What giving the fast-map buffer up left to take back: the buffer's size
// and the map whose area and point tables were in it.
struct FastMapLoan {
  int32_t size;         // 0: nothing was given up
  MapHandle holder;     // null when no map had tables in the buffer
  MapContext* holderMap;
};
// For route planning short of memory: under the activation flag and the
// BusyState of the map whose tables are in the fast-map buffer (so no frame
// claims that map meanwhile), its area and point tables are released and the
// buffer goes back to the pool. A frame drawn before the buffer comes back
// finds those tables unloaded (or has its activation load them into blocks
// of the map's own). Refused (0, nothing changed) while that map is in use:
// rendered, opened, closed or searched. 1 when the buffer was given up.
int32_t MapEngine_LendFastMap(MapEngine* engine, FastMapLoan* loan);
// Takes the buffer from the pool again at its size (unless one was made
// meanwhile) and loads the area and point tables of the map that held them
// back into it, when that map is still open and not in use (else its next
// activation loads them). The loan is cleared.
void MapEngine_ReturnFastMap(MapEngine* engine, FastMapLoan* loan);
