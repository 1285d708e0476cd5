#include "core/map/map_engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/draw/layer_draw.h"
#include "core/draw/text_out.h"
#include "core/map/draw_state.h"
#include "core/map/fast_map.h"
#include "core/map/layer_cursor.h"
#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/map/mem_pool.h"
#include "core/view/map_view.h"
#include "kit/code_page.h"
#include "kit/code_page_file.h"
#include "kit/path_pair.h"
#include "kit/pkg.h"

namespace {

constexpr char kCodePageFile[] = "MapCodePage.T";

template <class T>
T* Zeroed(size_t count = 1) {
  return static_cast<T*>(std::calloc(count, sizeof(T)));
}

bool Complete(const MapEngine* e) {
  return e->catalog && e->workBuffer && e->draw && e->fastMap && e->viewRequests && e->pool &&
         e->codePage && e->textOut && e->namePair && e->maps && e->views;
}

void CloseAllMaps(MapEngine* engine) {
  if (!engine->maps) return;
  for (int i = 0; i < kMapSlots; ++i) MapEngine_ReleaseMap(engine, &engine->maps[i]);
}

// Loads the code-page table from a path field that may lack its zero.
int32_t LoadCodePage(MapEngine* engine, const char* field, size_t size) {
  char path[kit::kPkgPathMax];
  std::string_view text = FieldText(field, size);
  if (text.size() >= sizeof path) return -1;
  std::memcpy(path, text.data(), text.size());
  path[text.size()] = '\0';
  DrawState* draw = engine->draw;
  return kit::CodePage_LoadTables(engine->codePage, path, draw->codePage, draw->codePageVariant);
}

}  // namespace

MapEngineHandle* MapEngine_Create() {
  auto* handle = Zeroed<MapEngineHandle>();
  auto* engine = Zeroed<MapEngine>();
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
  if (engine->draw) engine->draw->drawMode = 2;
  engine->fastMap = Zeroed<FastMapRecord>();
  engine->viewRequests = Zeroed<ViewRequest>(2);
  engine->pool = MemPool_Init();
  engine->codePage = kit::CodePageTable_Create();
  engine->textOut = TextOut_Create(engine);
  engine->namePair = kit::PathPair_Create(engine);
  engine->maps = Zeroed<MapContext*>(kMapSlots);
  engine->views = Zeroed<MapView*>(kMapSlots);
  Render_InstallPasses();
  if (Complete(engine)) return handle;
  MapEngine_Free(engine);
  return nullptr;
}

MapEngine* MapEngine_New() {
  MapEngineHandle* handle = MapEngine_Create();
  return handle ? handle->engine : nullptr;
}

int32_t MapEngine_Free(MapEngine* engine) {
  if (!engine) return 0;
  MapView_DisposeAll(engine);
  std::free(engine->workBuffer);
  if (engine->fastMap) {
    CloseAllMaps(engine);
    FastMap_ReleaseBuffers(engine, engine->fastMap);
    std::free(engine->fastMap);
  }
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
  std::free(engine->maps);
  std::free(engine->views);
  std::free(engine->handle);
  std::free(engine);
  return 1;
}

void MapEngine_Destroy(MapEngineHandle* handle) {
  if (!handle) return;
  if (handle->engine)
    MapEngine_Free(handle->engine);
  else
    std::free(handle);
}

char* MapEngine_SetDataDir(MapEngine* engine, const char* path) {
  if (path) {
    size_t n = strnlen(path, sizeof engine->dataDir - 1);
    std::memcpy(engine->dataDir, path, n);
    engine->dataDir[n] = '\0';
  }
  return engine->dataDir;
}

int32_t MapEngine_Start(MapEngine* engine) {
  DrawState_Defaults(engine->draw);
  MapEngine_CreateBackBuffer(engine);
  MapEngine_CreateGeodesy(engine);
  return 1;
}

int32_t MapEngine_Close(MapEngine* engine) {
  kit::CodePage_LoadTables(engine->codePage, "", -1, engine->draw->codePageVariant);
  MapView_DisposeAll(engine);
  CloseAllMaps(engine);
  return 1;
}

int32_t Api_SetCodePage(MapEngine* engine, int32_t codePage, int32_t variant) {
  DrawState* draw = engine->draw;
  draw->codePage = codePage;
  draw->codePageVariant = variant;
  if (!draw->mapEventFn) return draw->codePage;
  MapEvent_Notify(engine, MAPEV_CODE_PAGE, codePage, 0);
  char path[sizeof engine->dataDir + sizeof kCodePageFile];
  std::string_view dir = FieldText(engine->dataDir, sizeof engine->dataDir);
  std::snprintf(path, sizeof path, "%.*s%s", static_cast<int>(dir.size()), dir.data(),
                kCodePageFile);
  if (LoadCodePage(engine, path, sizeof path) < 0)
    LoadCodePage(engine, draw->codePagePath2, sizeof draw->codePagePath2);
  MapEvent_Notify(engine, MAPEV_CODE_PAGE, codePage, 1);
  return draw->codePage;
}

void Api_SetNamePair(MapEngine* engine, const char* current, const char* next) {
  if (engine) kit::PathPair_Set(engine->namePair, current, next);
}

void Api_GetNamePair(MapEngine* engine, char* current, char* next) {
  if (engine) kit::PathPair_Get(engine->namePair, current, next);
}
