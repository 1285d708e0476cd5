/*
 * Builds and tears down the route engine of a map engine. Create gathers the parts first and
 * checks them together, so that one failure path can hand a half-filled object to Destroy. Only
 * after that check are the defaults set and the object published in the engine's routeEngine
 * field. Destroy compares that field with its argument to tell a published object from one that
 * failed on the way.
 */
#include "core/route/route_engine.h"

#include <cstdlib>

#include "core/map/map_engine.h"
#include "core/map/mem_pool.h"
#include "core/route/cross_map.h"
#include "core/route/junction_cache.h"
#include "core/route/road_match.h"
#include "core/route/route_ends.h"
#include "core/route/route_plan.h"
#include "core/route/route_result.h"
#include "core/route/route_work.h"
#include "kit/zeroed.h"

RouteEngine* RouteEngine_Create(const char*, MapEngine* engine) {
  if (!engine) return nullptr;
  auto* re = kit::Zeroed<RouteEngine>();
  if (!re) return nullptr;
  re->engine = engine;
  re->result = RouteResult_Create(engine);
  re->preference = kit::Zeroed<RoadPreference>();
  re->roadFactors = kit::Zeroed<RoadFactorTable>();
  re->ends = kit::Zeroed<RouteEnds>();
  re->along = kit::Zeroed<RouteAlong>();
  re->junctions = JunctionWork_Create();
  re->planner = Route_PlanBetweenMaps;
  re->regionReloaded = RouteEnds_Resplice;
  // Remembers whether this call made the match area. On failure the object is not published yet,
  // so Destroy leaves the area alone, and one that existed before survives.
  const bool madeArea = !engine->matchArea && MatchArea_Create(engine);
  if (!re->result || !re->preference || !re->roadFactors || !re->ends || !re->along || !re->junctions ||
      !engine->matchArea || (!engine->crossMap && !CrossMap_Create(engine))) {
    if (madeArea) MatchArea_Destroy(engine);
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
  CrossMap_Destroy(re->engine);
  std::free(re->preference);
  std::free(re->roadFactors);
  std::free(re->ends);
  std::free(re->along);
  JunctionWork_Destroy(re->junctions);
  // Has to come before the field is cleared below, as both steps depend on the same comparison.
  if (re->engine && re->engine->routeEngine == re) MatchArea_Destroy(re->engine);
  if (re->work && re->engine) {
    void* block = re->work;
    MemPool_Free(re->engine->pool, &block);
  }
  if (re->engine && re->engine->routeEngine == re) re->engine->routeEngine = nullptr;
  std::free(re);
}

