/*
 * Reads the catalogue of region maps, makes one entry's map current, and finds or opens a
 * neighbouring map. Catalogue kind 0 is loaded before kind 1, whose entries start where the first
 * kind's count ends. A caller writes the wanted index into the catalogue and Region_Switch makes
 * the open map, main view and route legs agree with it, or puts the index back. Map handles are
 * shared between the catalogue and the route record, so closing goes through Region_CloseMap,
 * which clears those references. Region_Switch and Region_AutoSelect take no busy word themselves;
 * Region_ReloadMap and Region_FindByPoint take it around their work.
 */
#include "core/nav/region_maps.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/map/fast_map.h"
#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/nav/guide_panel.h"
#include "core/nav/nav_busy.h"
#include "core/nav/nav_event.h"
#include "core/nav/nav_services.h"
#include "core/route/cross_map.h"
#include "core/route/map_at_point.h"
#include "core/view/map_view.h"
#include "kit/busy.h"
#include "kit/path_pair.h"
#include "kit/le_bytes.h"
#include "kit/pkg.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

// The worker looks at the current map without the busy word (its idle
// check): the switch publishes the handle whole.
void SetCurrentMap(MapCatalog* c, MapHandle map) { std::atomic_ref<MapHandle>(c->currentMap).store(map); }

constexpr char kOpenMode[] = "sa";
constexpr char kSecondFolder[] = "map\\";
constexpr int32_t kFastMapCatalogMode = 3;
constexpr float kTrailStepMax = 100.0f;
constexpr float kTrailPerExtent = 0.004f;
constexpr DWORD kBusyPollMs = 30;

struct ExtentDistance {
  int32_t below;  // extent values below this
  float distance;
};
// Ascending order matters, because Region_MatchDistance takes the first row whose limit is above
// the extent.
constexpr ExtentDistance kMatchDistances[] = {
    {10000, 40.0f}, {25001, 60.0f}, {30001, 100.0f}, {50000, 180.0f}};
constexpr float kMatchDistanceLargest = 800.0f;

RegionSwitch* SwitchOf(NavContext* nav) { return static_cast<RegionSwitch*>(nav->regionSwitch); }

// The index of the map that is really open, which may differ from the catalogue's wanted
// currentIndex. A null context or an index outside the loaded entries gives -1, so the result is
// either usable as an index or negative.
int32_t CatalogIndexOf(const MapEngine* engine, const MapContext* map) {
  if (!map) return -1;
  const int32_t i = map->catalogIndex;
  return i >= 0 && i < MapCatalog_Count(engine->catalog) ? i : -1;
}

// Ownership is asked before the context is read: the route record can still hold a handle whose
// map is gone, and the short-circuit keeps such a handle from being looked into.
bool OwnedOpen(MapEngine* engine, void* handle) {
  auto h = static_cast<MapHandle>(handle);
  return h && MapEngine_OwnsMap(engine, h) && MapHandle_Context(h);
}

// The entry's name as a terminated string (at most 11 characters).
void EntryName(const RegionEntry& e, char (&out)[kMapNameSize]) {
  // The length is bounded because the name field is not relied on to hold a terminator; the
  // terminator is written after the copy.
  const size_t n = strnlen(e.name, kMapNameSize - 1);
  std::memcpy(out, e.name, n);
  out[n] = 0;
}

// Both words, each taken with a bounded wait.
bool EnterBoth(NavContext* nav, int32_t code) {
  // Polls every 30 ms for at most 30,000 ms. On false the callers return at once, without
  // NavBusy_Leave.
  return NavBusy_EnterWithin(nav, code, kBusyPollMs, kRegionBusyWaitMs);
}

}  // namespace

RegionSwitch* RegionSwitch_Create(NavContext* nav) {
  // The zeroed record matters: a nonzero switching or lookAhead flag would make Region_Switch or
  // Region_AutoSelect refuse to run.
  auto* s = kit::Zeroed<RegionSwitch>();
  if (s) s->nav = nav;
  return s;
}
void RegionSwitch_Free(RegionSwitch* s) { std::free(s); }
RegionLookup* RegionLookup_Create(NavContext* nav) {
  auto* l = kit::Zeroed<RegionLookup>();
  if (l) l->nav = nav;
  return l;
}
void RegionLookup_Free(RegionLookup* l) { std::free(l); }

const RegionEntry* RegionCatalog_Entry(const MapCatalog* c, int32_t index) {
  return c && index >= 0 && index < MapCatalog_Count(c) ? &c->entries[index] : nullptr;
}

// The limits are exclusive: 9,999 gives 40, 10,000 gives 60, 25,000 still 60, 25,001 gives 100,
// and 50,000 or more falls through to 800.
float Region_MatchDistance(int32_t extent) {
  for (const ExtentDistance& d : kMatchDistances)
    if (extent < d.below) return d.distance;
  return kMatchDistanceLargest;
}

// Collects the member's bytes first and touches the entries only afterwards. A package that can't
// be opened or read in full leaves no records, so that kind's count becomes 0 and the result is
// still 1: the return value does not tell whether entries were found.
int32_t RegionCatalog_Load(NavContext* nav, int32_t kind) {
  if (kind != 0 && kind != 1) return 0;
  MapEngine* engine = nav->engine;
  MapCatalog* c = engine->catalog;
  char folder[sizeof c->mapDir + 1] = {};
  if (kind == 0) {
    std::memcpy(folder, c->mapDir, strnlen(c->mapDir, sizeof c->mapDir));
  } else {
    const size_t n = strnlen(c->baseDir, sizeof c->baseDir);
    // The folder constant's size includes its terminator, so the test leaves room for it: 4
    // characters and the zero need 5 bytes after the base directory.
    if (n + sizeof kSecondFolder > sizeof c->secondMapDir) return 1;  // no room: no second kind
    std::memcpy(c->secondMapDir, c->baseDir, n);
    std::memcpy(c->secondMapDir + n, kSecondFolder, sizeof kSecondFolder);
    std::memcpy(folder, c->secondMapDir, n + sizeof kSecondFolder);
  }
  if (engine->fastMap) engine->fastMap->mode = kFastMapCatalogMode;
  char path[kit::kPkgPathMax];
  std::vector<uint8_t> records;
  const int n = std::snprintf(path, sizeof path, "%s%s,%s", folder, kMapPackage, kGisBaseMember);
  // snprintf returns the length it wanted to write, so a value of the buffer's size or more means
  // a cut path, which must not be opened.
  if (n > 0 && n < static_cast<int>(sizeof path)) {
    kit::PkgArchive* a = kit::Pkg_Open(nullptr, path, "rb");
    if (a && a->current >= 0) {
      const uint32_t size = a->entries[a->current].size;
      // Rounds down to whole records so that a trailing fragment is never parsed: 500 bytes give 2
      // records, 432 bytes.
      records.resize(size / kGisBaseRecordBytes * kGisBaseRecordBytes);
      if (!records.empty() &&
          kit::Pkg_Read(a, nullptr, -1, records.data(), static_cast<int32_t>(records.size())) !=
              static_cast<int32_t>(records.size()))
        records.clear();
    }
    kit::Pkg_Close(a);
  }
  // The two kinds together never pass the catalogue.
  const int32_t first = kind == 0 ? 0 : std::clamp(c->firstKindCount, 0, kCatalogEntries);
  const int32_t room = kCatalogEntries - first;
  const int32_t count = std::min<int32_t>(static_cast<int32_t>(records.size() / kGisBaseRecordBytes), room);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* r = records.data() + static_cast<size_t>(i) * kGisBaseRecordBytes;
    RegionEntry& e = c->entries[first + i];
    // Clearing the whole field and copying at most one byte less than its size keeps the stored
    // name terminated, also over a longer name from an earlier load.
    std::memset(e.name, 0, sizeof e.name);
    std::memcpy(e.name, r + kRegionNameAt, strnlen(reinterpret_cast<const char*>(r + kRegionNameAt), sizeof e.name - 1));
    e.extent = kit::LoadLeI32(r + kRegionExtentAt);
    for (int k = 0; k < 4; ++k) e.box[k] = kit::LoadLeF32(r + kRegionBoxAt + 4 * k);
  }
  if (kind == 0) {
    c->firstKindCount = count;
    // A reload of the first kind can grow its count, so the second count is cut to what is left;
    // otherwise MapCatalog_Count could run past the entries.
    c->secondKindCount = std::clamp(c->secondKindCount, 0, kCatalogEntries - count);
  } else {
    c->secondKindCount = count;
  }
  return 1;
}

bool Region_SwitchOpens(NavContext* nav, int32_t index) {
  const RouteRecord* route = nav->route;
  if (!RegionCatalog_Entry(nav->engine->catalog, index)) return false;
  // Both conditions are needed: once the first opened map is closed, its index can be opened like
  // any other.
  return !(OwnedOpen(nav->engine, route->firstOpenedMap) && index == route->firstOpenedMapIndex);
}

// Clears the catalogue's and the route's copies of the handle, but a caller's local copy keeps its
// old value, so callers read the fields again or compare handles before closing another. A handle
// already emptied gives 0.
int32_t Region_CloseMap(NavContext* nav, MapHandle map) {
  if (!map || !*map) return 0;
  MapEngine* engine = nav->engine;
  MapEngine_ReleaseMap(engine, map);
  RouteRecord* route = nav->route;
  if (engine->catalog->currentMap == map) SetCurrentMap(engine->catalog, nullptr);
  if (route->planDestMap == map) route->planDestMap = nullptr;
  if (route->planStartMap == map) route->planStartMap = nullptr;
  if (route->firstOpenedMap == map) route->firstOpenedMap = nullptr;
  *map = nullptr;
  return 1;
}

// Works in a fixed order: check the request, take the view off its map, close maps no longer
// wanted, load the new one, put the view on it, then choose the route leg that lies in it.
int32_t Region_Switch(NavContext* nav) {
  MapEngine* engine = nav->engine;
  MapCatalog* c = engine->catalog;
  RegionSwitch* rs = SwitchOf(nav);
  RouteRecord* route = nav->route;
  NavViewState* view = nav->view;
  // With no map open k is -1. The early exits use k to set the wanted index back to what is really
  // open.
  const int32_t k = CatalogIndexOf(engine, MapHandle_Context(c->currentMap));
  if (!rs || rs->switching || k == c->currentIndex) {
    c->currentIndex = k;
    return 0;
  }
  // An index from data or settings that names no entry: nothing to switch to.
  const RegionEntry* entry = RegionCatalog_Entry(c, c->currentIndex);
  if (!entry) {
    c->currentIndex = k;
    return 0;
  }
  if (!Region_SwitchOpens(nav, c->currentIndex)) {
    // Without an open map there is no index to go back to, so the requested one stays.
    if (k >= 0) c->currentIndex = k;
    return 0;
  }
  // There is no return between here and the line that clears the flag; one added there would block
  // every later switch.
  rs->switching = 1;
  // Stale ends are dropped here because the code below dereferences both handles.
  if (!OwnedOpen(engine, route->planStartMap)) route->planStartMap = nullptr;
  if (!OwnedOpen(engine, route->planDestMap)) route->planDestMap = nullptr;
  MapView* mainView = view->mainView;
  // The view is unpublished and detached before any map is closed, so it is not left attached to a
  // released map.
  NavView_PublishMainView(view, nullptr);
  if (mainView) MapView_Attach(mainView, nullptr, view->mapWindow, view->styleNumber, view->styleFolder);
  Nav_PostEvent(nav, kNavEventRegionSwitched, 0, 0);
  route->currentResult = nullptr;
  nav->track->shown = 0;
  Nav_SelectLeg(nav, nullptr);
  kit::PathPair_Set(engine->namePair, "", "");
  MapEngine_SetDataDir(engine, c->currentIndex < c->firstKindCount ? c->mapDir : c->secondMapDir);
  auto start = static_cast<MapHandle>(route->planStartMap);
  auto dest = static_cast<MapHandle>(route->planDestMap);
  // When the two ends are open on different maps, one is closed: the destination if it is not the
  // planned one, else the start if that is not, else the destination.
  if (start && dest && *start && *dest && *start != *dest) {
    const int32_t di = CatalogIndexOf(engine, *dest), si = CatalogIndexOf(engine, *start);
    if (di != route->planDestMapIndex) Region_CloseMap(nav, dest);
    else if (si != route->planStartMapIndex) Region_CloseMap(nav, start);
    else Region_CloseMap(nav, dest);
  }
  // Read only now, since the closing above may have cleared it. A current map that is also a route
  // end stays open.
  MapHandle current = c->currentMap;
  if (current && *current && current != route->planStartMap && current != route->planDestMap) {
    Region_CloseMap(nav, current);
    SetCurrentMap(c, nullptr);
  }
  char name[kMapNameSize];
  EntryName(*entry, name);
  MapHandle opened = MapEngine_LoadMap(engine, 0, name, kOpenMode, 0);
  SetCurrentMap(c, MapHandle_Context(opened) ? opened : nullptr);
  // An extent of 10,000 gives a step of 40; from about 25,000 on the cap of 100 holds.
  nav->gps->trailStep = std::min(kTrailStepMax, static_cast<float>(entry->extent) * kTrailPerExtent);
  if (c->currentMap) {
    if (mainView) {
      MapView_Attach(mainView, c->currentMap, view->mapWindow, view->styleNumber, view->styleFolder);
    } else {
      mainView = MapView_Register(engine, c->currentMap, view->mapWindow, view->styleNumber,
                                  view->styleFolder);
    }
    if (mainView)
      MapView_BindParams(mainView, &view->centreLon, &view->centreLat, &view->visibleHeight,
                         &view->visibleWidthDeg, &view->centreX, &view->centreY,
                         &view->visibleHeightMetres, &view->visibleWidthUnits, &view->coordMode,
                         &view->anchor.x, &view->anchor.y, &view->redrawFlag, &view->rotationSin,
                         &view->rotationCos, &view->rotationValue, &view->rotationBase);
  } else {
    // The load failed: the view has no map to show, so it is destroyed and null is published
    // below.
    if (mainView) MapView_Destroy(mainView);
    mainView = nullptr;
    Nav_PostEvent(nav, kNavEventRegionFailed, 0, 0);
  }
  NavView_AskRedraw(view);
  route->matchDistance = Region_MatchDistance(entry->extent);
  NavView_PublishMainView(view, mainView);
  // The panel's 2D/3D switch reaches the view's own perspective switch
  // through this pointer; the new view starts in the mode the shell chose.
  view->perspective = MapView_GetPerspective(mainView);
  if (view->perspective) *view->perspective = view->perspectiveValue;
  if (route->legCount > 0) {
    // Takes the first leg planned in the new map that has at least 2 points. With leg maps 4, 7, 9
    // and new index 7, leg 1 is selected if it has them; when none fits, a replan is asked for.
    for (int32_t i = 0; i < route->legCount && i < kRouteLegs; ++i)
      if (route->legMapIndex[i] == c->currentIndex && route->legs[i].pointCount >= 2) {
        route->currentLeg = i;
        route->currentResult = &route->legs[i];
        Nav_SelectLeg(nav, route->currentResult);
        break;
      }
    if (route->currentResult) {
      route->remainingLength = route->currentResult->length;
      route->remainingTime = route->currentResult->time;
      route->replanFlag = 0;
      nav->car->stepWord = -1;
    } else {
      route->replanFlag = 1;
    }
    const CrossMapState* cm = engine->crossMap;
    // Ready cross-map costs override the search above: leg 0 becomes current whichever map it lies
    // in, and the replan request is withdrawn.
    if (cm && cm->costsReady) {
      route->currentLeg = 0;
      route->currentResult = &route->legs[0];
      Nav_SelectLeg(nav, route->currentResult);
      route->replanFlag = 0;
      nav->car->stepWord = -1;
    }
  }
  route->nextManeuverDistance = 0;
  rs->switching = 0;
  // Called after the switching flag is cleared, so the service sees the switch as finished.
  if (auto reset = NavServices_Get()->followReset) reset(nav);
  return 1;
}

int32_t Region_FindByPoint(NavContext* nav, float lon, float lat) {
  // A timed-out wait gives -1 too, so the caller can't tell it from "no map here".
  if (!EnterBoth(nav, kNavBusyFollow)) return -1;
  const int32_t index = Region_MapIndexAt(nav, lon, lat);
  NavBusy_Leave(nav, kNavBusyFollow);
  return index;
}

int32_t Region_MapIndexAt(NavContext* nav, float lon, float lat) {
  MapEngine* engine = nav->engine;
  MapCatalog* c = engine->catalog;
  const RegionEntry* entry = RegionCatalog_Entry(c, c->currentIndex);
  if (!MapHandle_Context(c->currentMap) || !entry) return -1;
  const CrossMapState* cm = engine->crossMap;
  const float width = nav->view->visibleWidthUnits;
  // The one visible width is held against both sides of the box, so the shorter side decides: for
  // a box 5,000 by 3,000, a width of 4,000 gives -1.
  if (cm && cm->costsReady && width <= entry->box[2] - entry->box[0] &&
      width <= entry->box[3] - entry->box[1])
    return Region_MapAtPoint(nav, lon, lat);
  return -1;
}

int32_t Region_MapAtPoint(NavContext* nav, float lon, float lat) {
  MapCatalog* c = nav->engine->catalog;
  const CrossMapState* cm = nav->engine->crossMap;
  // Another map's index serves a planning across maps, which cannot run
  // before the worker has read the cross-map cost data: until then a
  // point is planned in the current map.
  if (!cm || !std::atomic_ref<int32_t>(const_cast<int32_t&>(cm->costsReady)).load()) return -1;
  MapContext* map = MapHandle_Context(c->currentMap);
  kit::PointF at{};
  if (!map || !Geo_ToMapUnits(&at, map, lon, lat)) return -1;
  return RouteMap_AtPoint(c->currentMap, at.x, at.y);
}

// Null also means that the neighbour is already held as destination, or that no border is near,
// not just a failed load. The metres value is a local copy, so handing its address on leaves the
// caller's value alone.
MapHandle Region_AutoSelect(NavContext* nav, float x, float y, float metres) {
  MapEngine* engine = nav->engine;
  MapCatalog* c = engine->catalog;
  RegionSwitch* rs = SwitchOf(nav);
  RouteRecord* route = nav->route;
  if (!rs || rs->lookAhead || !MapHandle_Context(c->currentMap)) return nullptr;
  const CrossMapState* cm = engine->crossMap;
  if (!cm || !cm->costsReady) return nullptr;
  rs->lookAhead = 1;
  const int32_t n = RouteMap_NearestBorder(c->currentMap, x, y, &metres);
  MapHandle opened = nullptr;
  auto dest = static_cast<MapHandle>(route->planDestMap);
  const bool held = dest && MapHandle_Context(dest) && MapHandle_Context(dest)->catalogIndex == n;
  const RegionEntry* entry = RegionCatalog_Entry(c, n);
  if (n >= 0 && entry && !held && n != c->currentIndex) {
    auto start = static_cast<MapHandle>(route->planStartMap);
    // The current map is spared in both tests. When both ends share one handle, this line skips it
    // and the next closes it, so it is released once.
    if (dest && *dest && dest != c->currentMap && dest != start) Region_CloseMap(nav, dest);
    if (start && *start && start != c->currentMap) Region_CloseMap(nav, start);
    // Holding the current map as the route's start keeps the current-map cleanup in Region_Switch
    // from closing it.
    route->planStartMap = c->currentMap;
    char name[kMapNameSize];
    EntryName(*entry, name);
    opened = MapEngine_LoadMap(engine, 0, name, kOpenMode, 0);
    route->planDestMap = opened;
  }
  rs->lookAhead = 0;
  return opened;
}

int32_t Region_ReloadMap(NavContext* nav) {
  if (!nav || !EnterBoth(nav, kNavBusyRegionMap)) return 0;
  int32_t switched = 0;
  for (int32_t t = 0; t < kRegionReloadTries && !switched; ++t) {
    // The pause falls between tries, at most 19 times or 1.9 seconds, and the navigator's word
    // stays held throughout.
    if (t > 0) Sleep(kRegionReloadPollMs);
    switched = Region_Switch(nav);
    // Nothing to switch to (the current map is the one asked for) is done.
    if (!switched && MapHandle_Context(nav->engine->catalog->currentMap) &&
        CatalogIndexOf(nav->engine, MapHandle_Context(nav->engine->catalog->currentMap)) ==
            nav->engine->catalog->currentIndex)
      break;
  }
  // The event is posted only when no map is open at all; a refused switch that leaves the old map
  // in place is not reported as a failure.
  if (!switched && !MapHandle_Context(nav->engine->catalog->currentMap))
    Nav_PostEvent(nav, kNavEventRegionFailed, 0, 0);
  // Cleared on success and failure alike, and before the word is given back: the worker's next
  // cycle then selects the current map into the main view again.
  std::atomic_ref<int32_t>(nav->engine->catalog->ready).store(0);
  NavBusy_Leave(nav, kNavBusyRegionMap);
  return switched;
}

void Region_Reload(NavContext* nav) { Region_ReloadMap(nav); }
