#include "core/route/route_engine.h"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "core/map/map_engine.h"
#include "core/map/mem_pool.h"
#include "core/route/route_ends.h"
#include "core/route/route_result.h"
#include "core/route/route_work.h"
#include "kit/zeroed.h"

namespace {

// Installed tables live as long as the process, so a planning may go on
// with the table it read while another is installed.
const RouteServices kNoServices{};
std::atomic<const RouteServices*> g_services{&kNoServices};
std::mutex g_servicesLock;
std::deque<RouteServices>& KeptServices() {
  static std::deque<RouteServices> kept;
  return kept;
}

}  // namespace

RouteEngine* RouteEngine_Create(const char*, MapEngine* engine) {
  if (!engine) return nullptr;
  auto* re = kit::Zeroed<RouteEngine>();
  if (!re) return nullptr;
  re->engine = engine;
  re->result = RouteResult_Create(engine);
  re->preference = kit::Zeroed<RoadPreference>();
  re->ends = kit::Zeroed<RouteEnds>();
  re->along = kit::Zeroed<RouteAlong>();
  if (!re->result || !re->preference || !re->ends || !re->along) {
    RouteEngine_Destroy(re);
    return nullptr;
  }
  re->preference->engine = engine;
  kit::ObjId_SetInvalid(&re->preference->roadId);
  re->preference->mapId = -1;
  re->preference->factor = 1.0f;
  RouteEnds_Init(re->ends, engine);
  re->along->engine = engine;
  engine->routeEngine = re;
  return re;
}

void RouteEngine_Destroy(RouteEngine* re) {
  if (!re) return;
  RouteResult_Destroy(re->result);
  std::free(re->preference);
  std::free(re->ends);
  std::free(re->along);
  if (re->work && re->engine) {
    void* block = re->work;
    MemPool_Free(re->engine->pool, &block);
  }
  if (re->engine && re->engine->routeEngine == re) re->engine->routeEngine = nullptr;
  std::free(re);
}

const RouteServices* RouteServices_Get() { return g_services.load(); }

void RouteServices_Install(const RouteServices* services) {
  if (!services) {
    g_services.store(&kNoServices);
    return;
  }
  std::lock_guard<std::mutex> held(g_servicesLock);
  KeptServices().push_back(*services);
  g_services.store(&KeptServices().back());
}
