#include "tests/core/route/route_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "core/route/route_plan.h"

namespace routetest {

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

tools::GridCity SmallGrid(int columns, int rows, const std::string& version) {
  tools::GridCityOptions o;
  o.columns = columns;
  o.rows = rows;
  o.version = version;
  return tools::MakeGridCity(o);
}

double PolylineUnits(const RouteResult& r) {
  double sum = 0;
  for (int32_t i = 1; i < r.pointCount; ++i)
    sum += std::hypot(static_cast<double>(r.points[i].x) - r.points[i - 1].x,
                      static_cast<double>(r.points[i].y) - r.points[i - 1].y);
  return sum;
}

}  // namespace routetest
