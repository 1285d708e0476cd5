// Region maps: the catalogue of region maps read from the package's
// "GisBase" member, the switch of the current region map to the
// catalogue's current index (with the main view, the route's legs and the
// road-match distance following it), the region map at a position, the
// neighbouring map opened ahead of a border crossing, and the reload that
// retries the switch.
//
// Catalogue names are copied bounded (11 characters and a terminator), the
// two kinds' counts together never pass the catalogue, and every index that
// comes from data or settings is checked before an entry is touched. The
// reload retries a failed switch a bounded number of times, then posts
// event 3 and gives the navigator's word back.
//
// Threads: the navigation worker (start, reload), route planning and the
// per-fix update, under the navigator's BusyState; the switch and the
// look-ahead have busy flags of their own against nested calls.
#pragma once

#include <cstdint>

#include "core/map/map_engine.h"
#include "core/nav_records.h"

inline constexpr char kGisBaseMember[] = "GisBase";
inline constexpr int32_t kGisBaseRecordBytes = 216;
inline constexpr int32_t kRegionNameAt = 84;
inline constexpr int32_t kRegionExtentAt = 96;
inline constexpr int32_t kRegionBoxAt = 184;
inline constexpr int32_t kNavEventRegionSwitched = 1;
inline constexpr int32_t kNavEventRegionFailed = 3;
inline constexpr int32_t kRegionReloadTries = 20;
inline constexpr DWORD kRegionReloadPollMs = 100;
inline constexpr DWORD kRegionBusyWaitMs = 30000;
inline constexpr float kLookAheadMetres = 24000.0f;
inline constexpr float kLookAheadWidthMetres = 50000.0f;

struct RegionSwitch {
  NavContext* nav;
  int32_t switching;  // 1 while Region_Switch runs
  int32_t lookAhead;  // 1 while Region_AutoSelect runs
};

struct RegionLookup {
  NavContext* nav;
};

RegionSwitch* RegionSwitch_Create(NavContext* nav);
void RegionSwitch_Free(RegionSwitch* s);
RegionLookup* RegionLookup_Create(NavContext* nav);
void RegionLookup_Free(RegionLookup* l);

// Reads the catalogue of kind 0 (the map directory) or 1 (the base
// directory's "map\" folder, after the first kind's entries). 1, or 0 for
// another kind.
int32_t RegionCatalog_Load(NavContext* nav, int32_t kind);
// The catalogue entry `index`, null when it is not one of the loaded ones.
const RegionEntry* RegionCatalog_Entry(const MapCatalog* catalog, int32_t index);
// The road-match distance for a map's extent value.
float Region_MatchDistance(int32_t extent);

// Makes the catalogue's current index the current region map: 1 when it
// switched, 0 when nothing had to (or could) be done.
int32_t Region_Switch(NavContext* nav);
// Whether Region_Switch to catalogue index `index` opens that map: 0 when
// it keeps the current map instead (an index naming no entry, or the first
// opened map's while that map is open: it is never made current).
bool Region_SwitchOpens(NavContext* nav, int32_t index);
// Releases a map and clears every reference to it. 1, 0 for null.
int32_t Region_CloseMap(NavContext* nav, MapHandle map);
// The catalogue index of the map at a position (slot 19), -1 none. Takes
// the navigator's word with a bounded wait.
int32_t Region_FindByPoint(NavContext* nav, float lon, float lat);
// The same for callers inside the navigator, which hold its word already
// (clearing the route, re-selecting the view's map) or have seen it free:
// the navigator's region lookup service. Like slot 19 it answers only while
// the cross-map cost data is ready and the view shows no more than the
// current map's box in either direction.
int32_t Region_MapIndexAt(NavContext* nav, float lon, float lat);
// The catalogue index of the map holding a position (degrees), whatever the
// view shows: the position in the current map's units asked of the map
// lookup by position. -1 without a current map, when no map holds it, or
// while the cross-map cost data is not read (no route across maps can be
// planned then). For route points (start, destination), which may lie in a
// map the zoomed-out view shows beyond the current one.
int32_t Region_MapAtPoint(NavContext* nav, float lon, float lat);
// Opens the map across the nearest border within `metres` of (x, y) as the
// route's destination handle: the handle, or null.
MapHandle Region_AutoSelect(NavContext* nav, float x, float y, float metres);
// The switch under the navigator's word 8, retried every 100 ms at most
// kRegionReloadTries times; event 3 when it never succeeds. 1 when it
// switched.
int32_t Region_ReloadMap(NavContext* nav);
// Slot 20: Region_ReloadMap for callers that need no answer.
void Region_Reload(NavContext* nav);
