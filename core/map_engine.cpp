/*
 * Allocates the engine with everything it owns and frees it again; handle and engine point at each
 * other, so either one leads to the other.
 */
#include "core/map_engine.h"

#include <cstdlib>

#include "core/mem_pool.h"

namespace {

template <class T>
T* Zeroed(size_t count = 1) {
  return static_cast<T*>(std::calloc(count, sizeof(T)));
}

}  // namespace

MapEngineHandle* MapEngine_Create() {
  auto* handle = Zeroed<MapEngineHandle>();
  auto* engine = Zeroed<MapEngine>();
  handle->engine = engine;
  engine->handle = handle;
  engine->catalog = Zeroed<MapCatalog>();
  engine->workBuffer = Zeroed<uint8_t>(kRenderWorkBuffer);
  engine->draw = Zeroed<DrawState>();
  engine->draw->drawMode = 2;
  engine->viewRequests = Zeroed<ViewRequest>(2);
  engine->pool = MemPool_Init();
  engine->maps = Zeroed<MapContext*>(kMapSlots);
  engine->views = Zeroed<MapView*>(kMapSlots);
  return handle;
}

// The handle is not lost here: MapEngine_Free reaches it through engine->handle and frees it with
// the engine.
MapEngine* MapEngine_New() { return MapEngine_Create()->engine; }

int32_t MapEngine_Free(MapEngine* engine) {
  if (!engine) return 0;
  std::free(engine->workBuffer);
  std::free(engine->viewRequests);
  MemPool_Exit(engine->pool);
  std::free(engine->catalog);
  std::free(engine->draw);
  // Frees the slot arrays, not the maps and views their slots point to.
  std::free(engine->maps);
  std::free(engine->views);
  std::free(engine->handle);
  std::free(engine);
  return 1;
}
