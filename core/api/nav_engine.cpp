#include "core/api/nav_engine.h"

#include "core/api/engine_setup.h"
#include "core/nav/nav_context.h"

namespace {

MapEngine* g_engine = nullptr;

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
  NavThread_Stop(nav);
  MapEngine_Free(nav->engine);
  nav->thread->stopFlag = 0;
  NavContext_Destroy(nav);
  g_engine = nullptr;
}

MapEngine* NavEngine_Current() { return g_engine; }
