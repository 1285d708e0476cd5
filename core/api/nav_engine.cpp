#include "core/api/nav_engine.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/api/engine_setup.h"
#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/nav/nav_busy.h"
#include "core/nav/nav_context.h"
#include "core/nav/nav_services.h"
#include "core/nav/nav_thread.h"
#include "core/nav/nav_worker.h"
#include "core/nav/route_point.h"
#include "core/nav/settings_file.h"
#include "core/nav/start_marker.h"
#include "core/nav/view_command.h"
#include "core/view/map_view.h"
#include "core/view/view_frame.h"
#include "platform/platform.h"

namespace {

MapEngine* g_engine = nullptr;

constexpr DWORD kWorkerStartMs = 100;
constexpr DWORD kOpenPollMs = 100;
constexpr char kOpenMode[] = "sa";
constexpr float kMinSavedWidth = 0.0001f;  // degrees

int32_t CatalogTotal(const MapCatalog* c) {
  const int64_t total =
      static_cast<int64_t>(std::max(c->firstKindCount, 0)) + std::max(c->secondKindCount, 0);
  return static_cast<int32_t>(std::min<int64_t>(total, kCatalogEntries));
}

// The catalogue index of an entry name, -1 when none has it.
int32_t FindEntry(const MapCatalog* c, std::string_view name) {
  if (name.empty()) return -1;
  const int32_t total = CatalogTotal(c);
  for (int32_t i = 0; i < total; ++i)
    if (FieldText(c->entries[i].name, sizeof c->entries[i].name) == name) return i;
  return -1;
}

bool SavedViewValid(const NavViewState* v) {
  return v->centreLon > -180 && v->centreLon < 180 && v->centreLat > -90 && v->centreLat < 90 &&
         v->visibleWidthDeg > kMinSavedWidth && v->visibleWidthDeg < 360;
}

void SwitchRegion(NavContext* nav) {
  if (auto regionSwitch = NavServices_Get()->regionSwitch) regionSwitch(nav);
}

// Whether a saved view shows some of an installed map: the square of its
// half-width around its centre meets the current map's box in degrees, or
// the region lookup finds a map under its centre (which becomes current).
// A view the GPS dragged off every map would start on an empty screen. A
// map that is not open, or a box that is no box, cannot say: the view
// stands.
bool SavedViewOverMap(NavContext* nav) {
  MapCatalog* catalog = nav->engine->catalog;
  const MapContext* map = MapHandle_Context(catalog->currentMap);
  if (!map) return true;
  const float* box = map->base.boxDegrees;
  if (!(box[0] < box[2] && box[1] < box[3])) return true;  // a NaN corner fails too
  const NavViewState* v = nav->view;
  const float lon = v->centreLon, lat = v->centreLat, half = v->visibleWidthDeg;
  if (lon + half >= box[0] && lon - half <= box[2] && lat + half >= box[1] && lat - half <= box[3]) return true;
  const NavServices* s = NavServices_Get();
  const int32_t index = s->regionFindByPoint ? s->regionFindByPoint(nav, lon, lat) : -1;
  if (index < 0 || index >= CatalogTotal(catalog)) return false;
  if (index != catalog->currentIndex) {
    catalog->currentIndex = index;
    SwitchRegion(nav);
  }
  return true;
}

void FitMap(NavContext* nav) {
  const NavServices* s = NavServices_Get();
  if (s->viewOperate && nav->view->mainView)
    s->viewOperate(nav->view->mainView, kViewFitMap, 0, 0, 0, nullptr, nullptr, nullptr,
                   s->overlay);
  nav->route->legCount = 0;
}

// The start place the shell named, at the width it asked for; false when
// there is none.
// In geographic mode, as the first frame reads the view, the width in
// degrees is the distance from the centre to the edge.
bool GoToStartPlace(NavContext* nav) {
  NavViewState* v = nav->view;
  const NavServices* s = NavServices_Get();
  // Plane coordinates have no longitude and latitude to place it by.
  if (!(v->startWidthMetres > 0) || nav->engine->mode == 1) return false;
  const float lon = v->startLon, lat = v->startLat;
  if (!(lon > -180 && lon < 180 && lat > -90 && lat < 90)) return false;
  // The region map that holds it when the lookup knows; else the current
  // one, and the paint's switch by the view centre finds it.
  const int32_t index = s->regionFindByPoint ? s->regionFindByPoint(nav, lon, lat) : -1;
  MapCatalog* catalog = nav->engine->catalog;
  if (index >= 0 && index != catalog->currentIndex) {
    catalog->currentIndex = index;
    SwitchRegion(nav);
  }
  NavView_StoreCentre(v, lon, lat);
  v->visibleHeight = 0;
  v->visibleWidthDeg = v->startWidthMetres * 0.5f / kWidthMetresPerDegree;
  // The map-unit variables follow the first frame; written here for the
  // callers that read them before it.
  MapHandle map = catalog->currentMap;
  if (map && *map) {
    Map_LonLatToMap(map, &v->centreX, &v->centreY, lon, lat);
    v->visibleWidthUnits = Geo_MetresToMapUnits(map, v->startWidthMetres);
  }
  nav->route->legCount = 0;
  NavView_AskRedraw(v);
  return true;
}

// Without a saved view: the start place when the map folder names one, else
// the whole map.
void StartWithoutSavedView(NavContext* nav) {
  if (!GoToStartPlace(nav)) FitMap(nav);
}

// The region map of the settings (or the first) becomes the current one.
void SelectSavedMap(NavContext* nav, bool settingsRead, const char* mapName) {
  MapCatalog* catalog = nav->engine->catalog;
  if (settingsRead) {
    const int32_t index = FindEntry(catalog, FieldText(mapName, kSettingsNameBytes));
    if (index >= 0) {
      catalog->currentIndex = index;
      SwitchRegion(nav);
    }
    if (nav->engine->mode != 1 && (!SavedViewValid(nav->view) || !SavedViewOverMap(nav)))
      StartWithoutSavedView(nav);
  }
  if (catalog->currentIndex == -1) {
    catalog->currentIndex = 0;
    SwitchRegion(nav);
    StartWithoutSavedView(nav);
  }
}

// The route points again, now in map units of the current map, and the
// route's planning state.
void RestoreRoutePoints(NavContext* nav) {
  RouteRecord* route = nav->route;
  const MapCatalog* catalog = nav->engine->catalog;
  const NavViewState* view = nav->view;
  const int32_t legs = route->legCount;
  for (int32_t i = 0; i < kRoutePoints; ++i) {
    if (i < kRouteLegs) route->legs[i].pointCount = 0;
    if (legs <= 0) continue;
    if (i > legs) {
      RoutePt_Store(nav, i, view->centreLon, view->centreLat);
      if (int32_t* index = RoutePt_MapIndex(route, i)) *index = catalog->currentIndex;
    } else {
      RoutePt_Store(nav, i, route->routePoints[i].lon, route->routePoints[i].lat);
    }
  }
  route->planStartMap = nullptr;
  route->planDestMap = nullptr;
  GpsRecord* gps = nav->gps;
  if (legs > 0) {
    gps->carLon = route->routePoints[0].lon;
    gps->carLat = route->routePoints[0].lat;
    route->planStartMapIndex = route->startMapIndex;
    if (const int32_t* last = RoutePt_MapIndex(route, legs)) route->planDestMapIndex = *last;
    route->currentLeg = 0;
    route->currentResult = nullptr;
    route->replanFlag = 1;
    return;
  }
  gps->carLon = nav->car->carLon = view->centreLon;
  gps->carLat = nav->car->carLat = view->centreLat;
  RoutePt_Store(nav, 0, view->centreLon, view->centreLat);
  route->planStartMapIndex = route->planDestMapIndex = catalog->currentIndex;
}

// The base region map of the DrawState, opened as the first opened map.
void OpenBaseMap(NavContext* nav) {
  MapEngine* engine = nav->engine;
  const std::string_view base = FieldText(engine->draw->baseMapName,
                                          sizeof engine->draw->baseMapName);
  const int32_t index = FindEntry(engine->catalog, base);
  if (index < 0) return;  // no entry of that name: nothing to open
  NavBusy_Enter(nav, kNavBusyRegionMap, kOpenPollMs);
  RouteRecord* route = nav->route;
  route->firstOpenedMapIndex = index;
  char name[sizeof engine->catalog->entries[0].name + 1] = {};
  std::memcpy(name, base.data(), std::min(base.size(), sizeof name - 1));
  route->firstOpenedMap = MapEngine_LoadMap(engine, 0, name, kOpenMode, 0);
  NavBusy_Leave(nav, kNavBusyRegionMap);
}

}  // namespace

NavContext* NavEngine_Create() {
  MapEngine* engine = MapEngine_New();
  if (!engine) return nullptr;
  NavContext** holder = NavContext_Create(engine);
  if (!holder) {
    MapEngine_Free(engine);
    return nullptr;
  }
  g_engine = engine;
  return *holder;
}

void NavEngine_Destroy(NavContext* nav) {
  if (!nav) return;
  MapEngine* engine = nav->engine;
  StartMarker_Delete(engine->codePage, engine->catalog->startMarkerDir,
                     sizeof engine->catalog->startMarkerDir);
  NavThread_Stop(nav);
  if (MapView* main = nav->view->mainView) {
    nav->view->mainView = nullptr;
    MapView_Destroy(main);
  }
  MapEngine_Close(engine);
  MapEngine_Free(engine);
  nav->thread->stopFlag = 0;
  NavContext_Destroy(nav);
  g_engine = nullptr;
}

MapEngine* NavEngine_Current() { return g_engine; }

int32_t NavEngine_Start(NavContext* nav) {
  MapEngine* engine = nav->engine;
  NavViewState* view = nav->view;
  view->mainView = MapView_Register(engine, nullptr, nullptr, view->styleNumber, view->styleFolder);
  if (auto load = NavServices_Get()->regionCatalogLoad) load(nav, 0);
  nav->route->routeType = -1;  // the settings set it
  char mapName[kSettingsNameBytes];
  const bool read = Settings_Load(nav, 1, mapName) != 0;
  SelectSavedMap(nav, read, mapName);
  RestoreRoutePoints(nav);
  view->coordMode = 0;
  NavThread_Start(nav, NavEngine_WorkerThread);
  return 1;
}

DWORD NavEngine_WorkerThread(void* context) {
  auto* nav = static_cast<NavContext*>(context);
  const NavServices* s = NavServices_Get();
  if (NavThread_Sleep(nav, kWorkerStartMs)) {
    const int32_t costsReady = s->costDataPrepare ? s->costDataPrepare(nav, nav->route->routeType) : 0;
    if (NavThread_Sleep(nav, kWorkerStartMs)) {
      if (costsReady && s->neighbourTablePrepare) {
        // The table's stamp reads the engine's package, which a map opened
        // on the panel's thread replaces: it is built under the region word,
        // as every map is opened.
        NavBusy_Enter(nav, kNavBusyRegionMap, kOpenPollMs);
        s->neighbourTablePrepare(nav);
        NavBusy_Leave(nav, kNavBusyRegionMap);
      }
      OpenBaseMap(nav);
    }
  }
  NavThread_Loop(nav);
  return 0;
}
