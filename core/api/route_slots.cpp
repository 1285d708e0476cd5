#include "core/api/route_slots.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/api/search_slots.h"
#include "core/map/layer_cursor.h"
#include "core/map/map_context.h"
#include "core/map/map_nearby.h"
#include "core/map/map_table.h"
#include "core/nav/nav_event.h"
#include "core/nav/nav_services.h"
#include "core/nav/region_maps.h"
#include "core/route/cross_map.h"
#include "core/route/junction_cache.h"
#include "core/route/road_factors.h"
#include "core/route/road_match.h"
#include "core/route/route_cost.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"

namespace {

// A road feature passes through the nodes on it: the tiles at the point
// hold it (or tile 0 does).
constexpr float kNearTiles = 1.0f;

// Planning progress goes to the shell as NavEvent 22 (percentage, 0).
void PlanningProgress(MapEngine* engine, int32_t percent) {
  if (NavContext* nav = engine ? engine->nav : nullptr) Nav_PostEvent(nav, NAVEV_PLAN_PROGRESS, percent, 0);
}

void NetworkOpened(MapContext* map) { RouteNet_Reload(map); }
// A closing map's road matches and junction entries go first: they point
// into its tables.
void NetworkClosing(MapContext* map) {
  MapEngine* engine = map ? map->engine : nullptr;
  for (int32_t i = 0; engine && engine->maps && i < kMapSlots; ++i) {
    // Other threads open and close maps into the table's slots meanwhile.
    if (std::atomic_ref<MapContext*>(engine->maps[i]).load() != map) continue;
    RoadMatch_ResetMap(engine, &engine->maps[i]);
    Junction_GetRoads(1, engine, &engine->maps[i], map->catalogIndex, 0, 0, 0, 0);
  }
  RouteNet_Free(map);
}

}  // namespace

int32_t Route_FindRoadFeature(MapContext* map, kit::ObjId id, float x, float y, char* name,
                              size_t nameSize, int32_t* classCode, FeaturePolyline* polyline) {
  if (nameSize) name[0] = 0;
  polyline->count = 0;
  const int32_t layer = kit::ObjId_Class(&id);
  if (!map || layer < kFirstRoadClass || layer > kLastRoadClass) return 0;
  int32_t cells[kCellListMax];
  const int32_t n = Geom_CellsInBox(map, x, y, kNearTiles, cells, kCellListMax);
  for (int32_t c = 0; c < n; ++c) {
    LayerCursor cursor;
    for (const FeatureView* f = Layer_First(map, cells[c], layer, &cursor); f;
         f = Layer_Next(map, &cursor)) {
      kit::ObjId fid;
      std::memcpy(&fid, f->id, sizeof fid);
      if (fid != id) continue;
      if (nameSize) {
        const size_t length = std::min<size_t>(*f->nameLength, nameSize - 1);
        std::memcpy(name, f->name, length);
        name[length] = 0;
      }
      *classCode = layer;
      Feature_DecodePolyline(map, f, polyline);
      return 1;
    }
  }
  return 0;
}

void RouteSetup_Install() {
  static const MapTableHooks hooks{NetworkOpened, NetworkClosing};
  MapTable_InstallHooks(&hooks);
  RouteServices services{};
  services.findRoad = Route_FindRoadFeature;
  services.progress = PlanningProgress;
  services.planMultiMap = Route_PlanMultiMap;
  RouteServices_Install(&services);
  // The navigator's region maps.
  // Entries already installed (by a test, or a module of its own) stay.
  NavServices nav = *NavServices_Get();
  if (!nav.regionCatalogLoad) nav.regionCatalogLoad = RegionCatalog_Load;
  if (!nav.regionSwitch) nav.regionSwitch = Region_Switch;
  if (!nav.regionFindByPoint) nav.regionFindByPoint = Region_MapIndexAt;
  if (!nav.regionFollowCar)
    nav.regionFollowCar = [](NavContext* n, float x, float y, float reach) { Region_AutoSelect(n, x, y, reach); };
  NavServices_Install(&nav);
}

// Starting the engine loads the pinyin table (the search's start), then makes
// the route engine once.
int32_t Slot_MapEngineStart(MapEngine* engine) {
  Api_EngineStart(engine);
  if (!engine->routeEngine) RouteEngine_Create(engine->dataDir, engine);
  return 1;
}

void RouteSetup_DestroyEngine(MapEngine* engine) {
  if (engine) RouteEngine_Destroy(engine->routeEngine);
}

int32_t Route_AlwaysTrue() { return 1; }

int32_t Api_RoadTypeOf(void*, const char* classLabel) { return RoadType_FromName(classLabel); }

float Route_LinkClassFactor(MapHandle map, const kit::ObjId* roadId) {
  if (!roadId) return kDefaultClassSpeed;
  return Route_ClassFactorOfId(MapHandle_Context(map), *roadId);
}

float Route_DefaultFactor() { return kDefaultClassSpeed; }

int32_t Route_FactorZeroA() { return 0; }

int32_t Route_SetRoadFactor(MapHandle map, const kit::ObjId* roadId, const void*, int32_t code, float value) {
  MapContext* context = map ? MapHandle_Context(map) : nullptr;
  RouteEngine* re = context && context->engine ? context->engine->routeEngine : nullptr;
  if (!roadId || !re || code != kRoadFactorSpeedCode) return 0;
  return RoadFactors_Set(re->roadFactors, context->catalogIndex, *roadId, value,
                         Route_ClassFactorOfId(context, *roadId))
             ? 1
             : 0;
}

int32_t RouteNet_Refresh(MapHandle map) { return RouteNet_Reload(MapHandle_Context(map)); }
