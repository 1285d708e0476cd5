// The route planning slots of the base API table and its extension table,
// and the route engine made by the engine's start and ended by its close.
#include "core/api/route_slots.h"

#include <gtest/gtest.h>

#include "core/base_api.h"
#include "core/map/map_context.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "tests/core/route/route_test_support.h"

namespace {

TEST(RouteSlots, TheTableHandsOutTheRouteSlots) {
  BaseApiRecord* record = BaseApi_Load();
  ASSERT_NE(record, nullptr);
  const BaseApiTable* t = record->api;
  EXPECT_EQ(t->Route_AlwaysTrue(), 1);
  EXPECT_EQ(t->Api_RoadTypeOf(nullptr, "HIGHWAY"), 2);
  EXPECT_EQ(t->Api_RoadTypeOf(nullptr, "\xBB\xB7\xB5\xBA"), 9);  // huandao
  EXPECT_EQ(t->Route_DefaultFactor(), 100.0f);
  EXPECT_EQ(t->Route_FactorZeroA(), 0);
  kit::ObjId id = 0x65000001;
  EXPECT_EQ(t->Route_SetRoadFactor(nullptr, &id, "x", 201, 5.0f), 0);
  EXPECT_EQ(t->Route_LinkClassFactor(nullptr, &id), 100.0f);
  EXPECT_NE(record->ext->Route_AlongPoints, nullptr);
  // Slot 32 makes the route engine, slot 18 ends it.
  MapEngine* engine = record->engine;
  t->MapEngine_SetDataDir(engine, "\\");
  EXPECT_EQ(engine->routeEngine, nullptr);
  t->MapEngine_Start(engine);
  ASSERT_NE(engine->routeEngine, nullptr);
  EXPECT_EQ(engine->routeEngine->engine, engine);
  EXPECT_EQ(engine->routeEngine->preference->factor, 1.0f);
  t->MapEngine_Close(engine);
  EXPECT_EQ(engine->routeEngine, nullptr);
  BaseApi_Exit();
}

// A map opened through the engine's table has its network read; slot 134
// reads it again; slot 130 gives the speed of a road's class from it.
TEST(RouteSlots, MapsOpenWithTheirNetworkAndSlot134ReadsItAgain) {
  const tools::GridCity city = routetest::SmallGrid(14, 14);
  routetest::RouteFixture f(city.package);
  MapContext* m = f.map();
  ASSERT_NE(RouteNet_Of(m), nullptr);
  EXPECT_EQ(RouteNet_Of(m)->loaded, 1);
  RouteNet_LoadRegions(m, 1, 2);
  EXPECT_EQ(RouteNet_Refresh(f.handle()), 1);
  EXPECT_EQ(m->routing.regions[0], -1);
  EXPECT_EQ(RouteNet_Of(m)->loaded, 1);
  kit::ObjId residential = 0x65000001, primary = 0x69000001, other = 0x10000001;
  EXPECT_EQ(Route_LinkClassFactor(f.handle(), &residential), 30.0f);
  EXPECT_EQ(Route_LinkClassFactor(f.handle(), &primary), 60.0f);
  EXPECT_EQ(Route_LinkClassFactor(f.handle(), &other), 100.0f);
}

}  // namespace
