// Route planning fixtures: a map package with a routing network (a grid
// city of tools/lib/grid_city.h, or any package), an engine with its route
// engine over it, a leg to plan into, and the network as the engine decodes
// it turned back into the writer's model, for the flat reference search.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/map/map_engine.h"
#include "core/nav_records.h"
#include "tests/core/map/map_test_support.h"
#include "tools/lib/grid_city.h"
#include "tools/lib/route_flat.h"
#include "tools/lib/route_net_writer.h"

struct RouteStartMatch;

namespace routetest {

// A leg with its own blocks of kLegSteps steps and kLegPoints points.
struct Leg {
  Leg();
  RouteResult result{};
  std::vector<RouteStep> steps;
  std::vector<MapPointF> points;
};

class RouteFixture {
 public:
  explicit RouteFixture(const tools::MapPackage& package, const std::string& map = tools::kGridMapName);
  ~RouteFixture();

  MapEngine* engine() const { return maps_.engine(); }
  MapHandle handle() const { return handle_; }
  MapContext* map() const;

  // Route_PlanInMap within the map from and to points in map units; the
  // leg holds the route. Returns the planning's result (null: no route).
  RouteResult* Plan(MapPointF from, MapPointF to, int32_t type, Leg* leg,
                    const RouteStartMatch* match = nullptr);

  // The network as the engine decodes it, region by region.
  tools::RouteNetRec Decoded();

 private:
  maptest::MapEngineFixture maps_;
  MapHandle handle_ = nullptr;
};

// The grid city with default options and the given changes.
tools::GridCity SmallGrid(int columns = 20, int rows = 20, const std::string& version = "2.0.0.2");

// The route's length in map units along its points.
double PolylineUnits(const RouteResult& r);

}  // namespace routetest
