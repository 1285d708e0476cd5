/*
 * Measures planned routes and the maps they run on for the route tests. PlanBetween plans a leg
 * and copies its line, ShapeOf reduces that line to turn-backs and repeated stretches, and
 * TurnBacksAway drops the turn-backs that lie near allowed points, such as those DeadEnds
 * collects. TypeCost and OnMajorRoads work from the route's steps instead, looking up each step's
 * road class in the plan's table of road types.
 */
#include "tests/tools/route_checks.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "tools/lib/map_layer_plan.h"
#include "tools/lib/route_net_writer.h"

namespace routeshape {

namespace {

constexpr float kSamePoint = 0.05f;  // map units: points this near are one

bool Same(const MapPointF& a, const MapPointF& b) {
  return std::fabs(a.x - b.x) <= kSamePoint && std::fabs(a.y - b.y) <= kSamePoint;
}

}  // namespace

Shape ShapeOf(const MapPointF* points, int32_t count, float tolerance) {
  Shape shape;
  std::vector<MapPointF> p;
  // Each point is compared with the last one kept, not the last one read, so a run of tiny moves
  // still yields a point once it adds up. Without this, a doubled vertex would part the two
  // stretches of a turn and hide it.
  for (int32_t i = 0; i < count; ++i)
    if (p.empty() || !Same(p.back(), points[i])) p.push_back(points[i]);
  for (size_t i = 1; i + 1 < p.size(); ++i) {
    // Going back: the next point lies beside the stretch just driven and
    // behind the turning point, farther than the tolerance (the foot of a
    // node a hair beside a vertex is no turn).
    const double ax = p[i].x - p[i - 1].x, ay = p[i].y - p[i - 1].y;
    const double bx = p[i + 1].x - p[i].x, by = p[i + 1].y - p[i].y;
    const double a = std::hypot(ax, ay), b = std::hypot(bx, by);
    if (!(a > 0) || !(b > 0)) continue;
    const double along = (ax * bx + ay * by) / a;  // of the next stretch, along the last
    const double beside = std::fabs(ax * by - ay * bx) / a;
    if (along < -tolerance && beside <= tolerance) shape.turnBacks.push_back(p[i]);
  }
  // Stretches by their ends, rounded to the point tolerance.
  auto cell = [](float v) { return static_cast<int64_t>(std::llround(v / kSamePoint)); };
  // The key runs from start to end, so driving a stretch the other way is a different key and no
  // repeat.
  std::map<std::tuple<int64_t, int64_t, int64_t, int64_t>, int> seen;
  // Counting only at the second pass adds a stretch once, even if it is driven three times.
  for (size_t i = 1; i < p.size(); ++i)
    if (++seen[{cell(p[i - 1].x), cell(p[i - 1].y), cell(p[i].x), cell(p[i].y)}] == 2) ++shape.repeated;
  return shape;
}

std::vector<MapPointF> TurnBacksAway(const Shape& shape, const std::vector<MapPointF>& allowed, float reach) {
  std::vector<MapPointF> away;
  for (const MapPointF& t : shape.turnBacks) {
    bool near = false;
    for (const MapPointF& a : allowed)
      if (std::hypot(a.x - t.x, a.y - t.y) <= reach) {
        near = true;
        break;
      }
    if (!near) away.push_back(t);
  }
  return away;
}

std::string Where(const MapPointF& p) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f,%.1f", p.x, p.y);
  return text;
}

std::vector<MapPointF> DeadEnds(const tools::MapPackage& package) {
  std::vector<MapPointF> out;
  for (const tools::RegionMap& m : package.maps)
    if (m.routing)
      for (const tools::RouteRegionRec& r : m.routing->regions)
        for (const tools::RouteNodeRec& n : r.nodes) {
          int arcs = 0;
          for (int16_t v : n.next) arcs += v >= 0;
          if (arcs == 1) out.push_back({n.at.x, n.at.y});
        }
  return out;
}

double TypeCost(const routeplan::Route& route, int32_t type) {
  if (type == 1) return route.metres;
  static const std::map<int, int> kRoadTypes = tools::RoadTypesOfPlan();
  double cost = 0;
  for (const routeplan::Step& s : route.steps) {
    const auto t = kRoadTypes.find(s.roadClass);
    // A class missing from the table counts as road type 1, which no route type prefers, so its
    // seconds count in full.
    const int road = t == kRoadTypes.end() ? 1 : t->second;
    const bool preferred = (type == 4 && (road == 3 || road == 8)) || (type == 6 && road == 2);
    // For type 4, 100 s on road type 3 and 60 s on road type 1 cost 50 + 60 = 110.
    cost += s.seconds * (preferred ? 0.5 : 1.0);
  }
  return cost;
}

bool OnMajorRoads(const routeplan::Route& route) {
  static const std::map<int, int> kRoadTypes = tools::RoadTypesOfPlan();
  for (const routeplan::Step& s : route.steps) {
    const auto t = kRoadTypes.find(s.roadClass);
    if (t != kRoadTypes.end() && (t->second == 2 || t->second == 3 || t->second == 8) && s.metres > 0) return true;
  }
  return false;
}

std::string MapHolding(const tools::MapPackage& package, float x, float y) {
  // Box edges count as inside, so a point on a shared border goes to the first such map in package
  // order.
  for (const tools::RegionMap& m : package.maps)
    if (m.routing && x >= m.box.minX && x <= m.box.maxX && y >= m.box.minY && y <= m.box.maxY) return m.name;
  return {};
}

PlannedLeg PlanBetween(routeplan::RoutePlanner& planner, const tools::MapPackage& package, float fromX,
                       float fromY, float toX, float toY, int32_t type) {
  PlannedLeg p;
  p.route = planner.PlanInUnits(MapHolding(package, fromX, fromY), fromX, fromY, toX, toY, type,
                                MapHolding(package, toX, toY));
  // The leg belongs to the planner, so its points are copied out here; a route not found leaves
  // them empty.
  const RouteResult& leg = planner.LastLeg();
  if (p.route.found) p.points.assign(leg.points, leg.points + leg.pointCount);
  return p;
}

}  // namespace routeshape
