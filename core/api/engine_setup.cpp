/*
 * Builds the map engine with its records, frees it, and connects the draw, route and drive
 * modules. MapEngine_Create allocates everything first, checks it once through Complete, and
 * installs the render passes and services only for a whole engine. MapEngine_Free takes apart a
 * finished or a half-made engine, which is why creation can use it on failure. Handle and engine
 * point at each other and are freed together.
 */
#include "core/api/engine_setup.h"

#include <atomic>
#include <cstdlib>

#include "core/api/drive_slots.h"
#include "core/api/route_slots.h"
#include "core/api/search_slots.h"
#include "core/draw/layer_draw.h"
#include "core/draw/text_out.h"
#include "core/map/draw_state.h"
#include "core/map/fast_map.h"
#include "core/map/layer_cursor.h"
#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/map/mem_pool.h"
#include "core/route/cross_map.h"
#include "core/route/cross_map_state.h"
#include "core/route/route_net.h"
#include "core/search/keyed_index.h"
#include "core/search/pinyin_table.h"
#include "core/view/map_view.h"
#include "core/view/render_passes.h"
#include "core/view/moving_objects.h"
#include "core/view/style_load.h"
#include "core/view/view_motion.h"
#include "kit/code_page.h"
#include "kit/code_page_file.h"
#include "kit/path_pair.h"
#include "kit/pkg.h"
#include "kit/zeroed.h"

namespace {

using kit::Zeroed;

constexpr float kPromptLeadTime = 3.0f;  // s

// Creation checks its allocations here in one place; a record added to MapEngine_Create must be
// listed here too, or its failure goes unnoticed.
bool Complete(const MapEngine* e) {
  return e->catalog && e->workBuffer && e->draw && e->fastMap && e->viewRequests && e->pool &&
         e->codePage && e->textOut && e->namePair && e->pinyin && e->keyedIndex && e->maps &&
         e->views && e->motion && e->movingObjects;
}

void CloseAllMaps(MapEngine* engine) {
  // The slot array is null when its own allocation failed in MapEngine_Create.
  if (!engine->maps) return;
  for (int i = 0; i < kMapSlots; ++i) MapEngine_ReleaseMap(engine, &engine->maps[i]);
}

// The view's text: the text output of its engine.
int32_t ViewText(MapView* view, HDC dc, const char* text, int32_t byteCount, RECT* rect,
                 UINT flags, int32_t pixelSize, COLORREF colour, intptr_t extra) {
  return TextOut_Draw(view->engine ? view->engine->textOut : nullptr, dc, text, byteCount, rect,
                      flags, pixelSize, colour, extra);
}

// The cross-map cost data, written by the worker while frames are drawn.
int32_t CrossMapReady(const MapEngine* engine) {
  const CrossMapState* s = engine->crossMap;
  // atomic_ref needs a non-const object, hence the const_cast; the flag is only read. Without a
  // cross-map state the answer is 0.
  return s && std::atomic_ref<int32_t>(const_cast<int32_t&>(s->costsReady)).load() ? 1 : 0;
}

void ReleaseRegions(MapContext* map) { RouteNet_LoadRegions(map, -1, -1); }

// The passes of the style, layer and label modules, the text output and
// the route wing's part, for the frame renderer and the render thread.
void InstallRenderPasses() {
  // Value initialisation leaves a pass that is not set below null.
  RenderPasses passes{};
  passes.loadStyles = MapView_LoadStyles;
  passes.areaLayer = Render_AreaLayer;
  passes.roadLayer = Render_RoadLayer;
  passes.poiLayer = Render_PoiLayer;
  passes.areaSecondPass = Render_AreaSecondPass;
  passes.overlays = Render_Overlays;
  passes.text = ViewText;
  passes.loadPinyin = Api_LoadPinyin;
  passes.crossMapReady = CrossMapReady;
  passes.expandLegs = Route_ExpandLegsInMap;
  passes.releaseRegions = ReleaseRegions;
  RenderPasses_Install(&passes);
}

}  // namespace

MapEngineHandle* MapEngine_Create() {
  auto* handle = Zeroed<MapEngineHandle>();
  auto* engine = Zeroed<MapEngine>();
  // The two are not linked yet, so each is freed alone; free accepts null for the one that failed.
  if (!handle || !engine) {
    std::free(handle);
    std::free(engine);
    return nullptr;
  }
  handle->engine = engine;
  engine->handle = handle;
  engine->catalog = Zeroed<MapCatalog>();
  engine->workBuffer = Zeroed<FeaturePolyline>();
  engine->draw = Zeroed<DrawState>();
  // Until Complete has run a record may be null, so it is tested before use.
  if (engine->draw) engine->draw->drawMode = 2;
  engine->fastMap = Zeroed<FastMapRecord>();
  engine->viewRequests = Zeroed<ViewRequest>(2);
  engine->pool = MemPool_Init();
  engine->codePage = kit::CodePageTable_Create();
  engine->textOut = TextOut_Create(engine);
  engine->namePair = kit::PathPair_Create(engine);
  engine->pinyin = Pinyin_Create();
  engine->keyedIndex = KeyedIndex_Create();
  engine->maps = Zeroed<MapContext*>(kMapSlots);
  engine->views = Zeroed<MapView*>(kMapSlots);
  engine->promptLeadTime = kPromptLeadTime;
  engine->motion = MotionState_Create(engine);
  engine->movingObjects = MovingObjects_Create(engine);
  // The engine already points at its handle, so MapEngine_Free releases both.
  if (!Complete(engine)) {
    MapEngine_Free(engine);
    return nullptr;
  }
  InstallRenderPasses();
  RouteSetup_Install();
  DriveSetup_Install();
  return handle;
}

MapEngine* MapEngine_New() {
  MapEngineHandle* handle = MapEngine_Create();
  return handle ? handle->engine : nullptr;
}

int32_t MapEngine_Free(MapEngine* engine) {
  if (!engine) return 0;
  // Views are disposed of while the maps and the engine's records still exist; the maps are closed
  // before the fast-map buffers and the slot array go.
  MapView_DisposeAll(engine);
  std::free(engine->workBuffer);
  // After a failed creation records can be null. free takes null, but the fast-map and back-buffer
  // releases run only for a record that exists.
  if (engine->fastMap) {
    CloseAllMaps(engine);
    FastMap_ReleaseBuffers(engine, engine->fastMap);
    std::free(engine->fastMap);
  }
  RouteSetup_DestroyEngine(engine);
  std::free(engine->viewRequests);
  MapEngine_FreeGeodesy(engine);
  kit::Pkg_Close(engine->archive);
  MemPool_Exit(engine->pool);
  kit::CodePageTable_Destroy(engine->codePage);
  TextOut_Destroy(engine->textOut);
  std::free(engine->catalog);
  if (engine->draw) DrawState_ReleaseBackBuffer(engine->draw);
  std::free(engine->draw);
  kit::PathPair_Destroy(engine->namePair);
  Pinyin_Free(engine->pinyin);
  KeyedIndex_Free(engine->keyedIndex);
  MotionState_Free(engine->motion);
  MovingObjects_Free(engine->movingObjects);
  std::free(engine->maps);
  std::free(engine->views);
  // The handle goes with its engine, so a MapEngineHandle pointer kept by a caller is dead after
  // this call.
  std::free(engine->handle);
  std::free(engine);
  return 1;
}

void MapEngine_Destroy(MapEngineHandle* handle) {
  if (!handle) return;
  // MapEngine_Free frees the handle through the engine's back pointer; freeing it here as well
  // would be a double free.
  if (handle->engine)
    MapEngine_Free(handle->engine);
  else
    std::free(handle);
}

// The engine and its records stay allocated, so MapEngine_Free is still needed afterwards. Neither
// engine nor engine->draw may be null, as both are read at once.
int32_t MapEngine_Close(MapEngine* engine) {
  kit::CodePage_LoadTables(engine->codePage, "", -1, engine->draw->codePageVariant);
  MapView_DisposeAll(engine);
  CloseAllMaps(engine);
  RouteSetup_DestroyEngine(engine);
  return 1;
}
