// Route planning fixtures: a map package with a routing network (a grid
// city of tools/lib/grid_city.h, or any package), an engine with its route
// engine over it, a leg to plan into, and the network as the engine decodes
// it turned back into the writer's model, for the flat reference search.
#pragma once

#include <cstdint>
#include <functional>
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

// A map made by hand: tiles and roads (each road is a feature of the tile
// that holds its first point, else of tile 0), its network built by the
// compiler's builder and then changed as a test wants.
struct HandRoad {
  std::string name;
  std::vector<tools::MapPoint> points;
  std::vector<int64_t> keys;  // network node of each point, 0 none
  bool oneWay = false;
  int layer = 201;
  uint8_t flags = 0;  // the attribute flags (tools::RoadFlag); 0 leaves the bytes zero
};
struct HandMap {
  std::vector<tools::MapBox> tiles;
  std::vector<HandRoad> roads;
  std::vector<tools::NetworkRestriction> restrictions;
  std::vector<int32_t> modeKeys{1, 2};
  int32_t extent = 10000;
};
// The package, the ids the roads got (in order) and the network's model.
struct HandPackage {
  tools::MapPackage package;
  std::vector<uint32_t> ids;
  std::shared_ptr<tools::RouteNetRec> net;
};
HandPackage MakeHandPackage(const HandMap& hand,
                            const std::function<void(tools::RouteNetRec&)>& change = {});
// The slot of the node at a position in a region of a model, -1 none
// (ordinary nodes first, then border images).
int SlotAt(const tools::RouteNetRec& net, int region, tools::MapPoint at, bool border = false);

// The 16 x 16 grid city (made once, with matrices of every route type) and
// a point of it: crossing (column, row) moved by (dx, dy) map units.
const tools::GridCity& Grid16();
MapPointF Grid16At(double column, double row, float dx = 0, float dy = 0);

// The grid city with default options and the given changes.
tools::GridCity SmallGrid(int columns = 20, int rows = 20, const std::string& version = "2.0.0.2");

// The route's length in map units along its points.
double PolylineUnits(const RouteResult& r);

}  // namespace routetest
