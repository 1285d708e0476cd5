/*
 * Supplies the maps that route tests plan on and turns the engine's network back into the writer's
 * model. MakeHandPackage builds a package from hand-drawn tiles and roads, SmallGrid and Grid16
 * give grid cities, and a RouteFixture opens such a package in an engine. Plan then routes inside
 * the opened map into a Leg, while Decoded walks the same network region by region. SlotAt and
 * PolylineUnits need no engine, as they read just a model or a route.
 */
#include "tests/core/route/route_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "tools/lib/map_layer_plan.h"
#include "tools/lib/map_package_writer.h"

#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "core/route/route_plan.h"

namespace routetest {

// The result only points into the two vectors, so a copied Leg would still refer to the first
// one's blocks; hand it on by pointer, as Plan takes it.
Leg::Leg() : steps(kLegSteps), points(kLegPoints) {
  result.steps = steps.data();
  result.points = points.data();
  result.length = -1.0f;
}

RouteFixture::RouteFixture(const tools::MapPackage& package, const std::string& map)
    : maps_(package) {
  RouteEngine_Create("\\", maps_.engine());
  handle_ = maps_.Open(map);
}

RouteFixture::~RouteFixture() = default;

MapContext* RouteFixture::map() const { return MapHandle_Context(handle_); }

RouteResult* RouteFixture::Plan(MapPointF from, MapPointF to, int32_t type, Leg* leg,
                                const RouteStartMatch* match) {
  return Route_PlanInMap(0, match, handle_, 0, handle_, from.x, from.y, to.x, to.y, type, nullptr,
                         nullptr, &leg->result);
}

// The loop starts at 0 and appends an entry for each number up to highestRegion, even an empty
// one, so out.regions[r] is region r. Each region is loaded right before it is copied; a null node
// block gives a region with borders but no nodes.
tools::RouteNetRec RouteFixture::Decoded() {
  MapContext* m = map();
  const RouteNetwork* net = RouteNet_Of(m);
  tools::RouteNetRec out;
  for (int32_t i = 0; i < net->header.classCount; ++i) {
    out.classCodes.push_back(net->header.classCodes[i]);
    out.classSpeeds.push_back(net->header.classSpeeds[i]);
  }
  out.timeDivisor = net->header.timeDivisor;
  out.distanceScale = net->header.distanceScale;
  auto copy = [](const RouteNode& n) {
    tools::RouteNodeRec r;
    r.at = {n.x, n.y};
    r.road = {n.road[0], n.road[1]};
    for (int a = 0; a < 4; ++a) {
      r.next[a] = n.next[a];
      r.ban[a] = n.ban[a];
      r.length[a] = n.length[a];
      r.speed[a] = n.speed[a];
    }
    return r;
  };
  for (int32_t r = 0; r <= net->highestRegion; ++r) {
    tools::RouteRegionRec region;
    RouteNet_LoadRegions(m, r, -1);
    const RouteRegion& rr = net->regions[r];
    for (int32_t k = 0; k < rr.nodeCount && rr.nodes; ++k) region.nodes.push_back(copy(rr.nodes[k]));
    for (int32_t i = 0; i < rr.borderCount; ++i) {
      tools::BorderRec b;
      b.node = copy(rr.borders[i].node);
      b.neighbourRegion = rr.borders[i].neighbourRegion;
      b.twin = rr.borders[i].twin;
      region.borders.push_back(b);
    }
    if (rr.junctionCount > 0 && rr.nodes) {
      for (int32_t k = 0; k < rr.nodeCount; ++k) region.nodeJunction.push_back(rr.nodeJunction[k]);
      for (int32_t j = 0; j < rr.junctionCount; ++j) {
        const RouteJunction& jn = rr.junctions[j];
        tools::JunctionRec rec;
        for (int k = 0; k < 8; ++k) {
          rec.arm[k] = jn.arm[k];
          rec.ban[k] = jn.ban[k];
          rec.armArc[k] = jn.armArc[k];
          rec.memberSlot[k] = jn.memberSlot[k];
        }
        for (int m2 = 0; m2 < jn.memberCount; ++m2) rec.members.push_back(jn.member[m2]);
        region.junctions.push_back(rec);
      }
    }
    // Borders have slots too, so the table is copied by slot count and not by nodeCount: 3 nodes
    // and 2 borders give 5 entries. A region without a table keeps both vectors empty.
    if (net->turns && net->turns[r].nodeTable) {
      const TurnIndexEntry& t = net->turns[r];
      const int32_t slots = RouteRegion_Slots(rr);
      region.nodeRestrictions.assign(t.nodeTable, t.nodeTable + slots);
      for (int32_t k = 0; k < t.recordCount; ++k)
        region.turns.push_back({std::vector<int32_t>(t.records[k].entry, t.records[k].entry + t.records[k].count)});
    }
    out.regions.push_back(std::move(region));
  }
  RouteNet_LoadRegions(m, -1, -1);
  return out;
}

// The hand map needs at least one tile, since the box grows from the first. The change runs after
// the network is built and before the map gets it. The returned net is the object the map was
// given, so altering it later alters the package's model too.
HandPackage MakeHandPackage(const HandMap& hand,
                            const std::function<void(tools::RouteNetRec&)>& change) {
  tools::RegionMap m(tools::kGridMapName);
  m.extent = hand.extent;
  m.styleName = "DAY";
  tools::MapBox box = hand.tiles.front();
  for (const tools::MapBox& t : hand.tiles) {
    m.AddTile(t);
    box = {std::min(box.minX, t.minX), std::min(box.minY, t.minY), std::max(box.maxX, t.maxX),
           std::max(box.maxY, t.maxY)};
  }
  m.box = box;
  HandPackage out;
  std::vector<tools::NetworkRoad> roads;
  std::map<int, uint32_t> serial;
  for (const HandRoad& r : hand.roads) {
    tools::MapFeature f;
    // Serials count from 1 within each layer: roads of layers 201, 201 and 205 get 1, 2 and 1.
    f.id = tools::MakeObjId(r.layer, ++serial[r.layer]);
    f.name = r.name;
    f.points = r.points;
    if (r.flags) f.category = tools::RoadAttributes(r.layer - 200, r.flags, 0);
    int tile = 0;
    // Tiles are numbered from 1 and the first match ends the loop, so a road that starts on an
    // edge shared by tiles 1 and 2 goes to tile 1.
    for (int t = 1; t <= m.tileCount() && !tile; ++t) {
      const tools::MapBox& b = m.tile(t);
      if (r.points[0].x >= b.minX && r.points[0].x <= b.maxX && r.points[0].y >= b.minY &&
          r.points[0].y <= b.maxY)
        tile = t;
    }
    m.Add(tile, r.layer, f);
    roads.push_back({f.id, r.points, r.keys, r.oneWay, 0});
    out.ids.push_back(f.id);
  }
  tools::NetworkOptions options;
  options.classSpeeds = {{201, 30}, {205, 60}, {208, 100}};
  options.modeKeys = hand.modeKeys;
  out.net = std::make_shared<tools::RouteNetRec>(
      tools::BuildRouteNetwork(m, roads, hand.restrictions, options, nullptr));
  if (change) change(*out.net);
  m.routing = out.net;
  out.package.maps.push_back(std::move(m));
  out.package.styles.emplace_back("DAY", tools::EmptyStyleBlock());
  return out;
}

int SlotAt(const tools::RouteNetRec& net, int region, tools::MapPoint at, bool border) {
  const tools::RouteRegionRec& r = net.regions[static_cast<size_t>(region)];
  if (!border) {
    for (size_t k = 0; k < r.nodes.size(); ++k)
      if (r.nodes[k].at.x == at.x && r.nodes[k].at.y == at.y) return static_cast<int>(k);
    return -1;
  }
  // A border's slot follows the ordinary nodes: with 3 nodes, the second border (i = 1) is slot 4.
  for (size_t i = 0; i < r.borders.size(); ++i)
    if (r.borders[i].node.at.x == at.x && r.borders[i].node.at.y == at.y)
      return static_cast<int>(r.nodes.size() + i);
  return -1;
}

tools::GridCity SmallGrid(int columns, int rows, const std::string& version) {
  tools::GridCityOptions o;
  o.columns = columns;
  o.rows = rows;
  o.version = version;
  return tools::MakeGridCity(o);
}

const tools::GridCity& Grid16() {
  static const tools::GridCity city = SmallGrid(16, 16);
  return city;
}

MapPointF Grid16At(double column, double row, float dx, float dy) {
  const tools::MapPoint p = Grid16().At(column, row);
  return {p.x + dx, p.y + dy};
}

double PolylineUnits(const RouteResult& r) {
  double sum = 0;
  // Fewer than two points give 0; the points (0, 0), (3, 4) and (3, 10) give 5 + 6 = 11.
  for (int32_t i = 1; i < r.pointCount; ++i)
    sum += std::hypot(static_cast<double>(r.points[i].x) - r.points[i - 1].x,
                      static_cast<double>(r.points[i].y) - r.points[i - 1].y);
  return sum;
}

}  // namespace routetest
