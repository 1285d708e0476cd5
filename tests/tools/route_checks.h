// Checks of planned routes that hold for any map: the shape of a route's
// line as a driver would drive it (where it turns back on itself, going
// back along the stretch it came by: a U-turn; the stretches it drives a
// second time in the same direction: a loop, or a line that jumps back and
// repeats a section), the network's dead ends where turning back is the
// only way on, and what a route costs by its route type. Points in map
// units (every region map of a package shares its projection, so a route
// across maps is measured as one line).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/nav_records.h"
#include "tools/lib/map_model.h"
#include "tools/route/route_planner.h"

namespace routeshape {

struct Shape {
  std::vector<MapPointF> turnBacks;  // where the line turns back, in order
  int32_t repeated = 0;              // stretches driven twice the same way
};

// `tolerance`: how far (map units) the line may lie beside the stretch it
// came by and still be going back along it, and how far back it must go.
Shape ShapeOf(const MapPointF* points, int32_t count, float tolerance);

// The turn-backs of a shape that lie farther than `reach` from every point
// of `allowed` (the network's dead ends, where turning is the only way on).
std::vector<MapPointF> TurnBacksAway(const Shape& shape, const std::vector<MapPointF>& allowed, float reach);

// "x,y" of a point for messages.
std::string Where(const MapPointF& p);

// The dead ends of a package's routing networks: ordinary nodes of one arc.
std::vector<MapPointF> DeadEnds(const tools::MapPackage& package);

// What the route type minimises, from the route's steps: metres for type 1,
// else seconds, those on the roads types 4 and 6 prefer counted half (road
// types of the classes as our compiler gives them). Each network step
// carries a fixed allowance: a road cut into more steps at region borders
// costs that much more.
inline constexpr double kStepAllowanceSeconds = 8;
double TypeCost(const routeplan::Route& route, int32_t type);

// Whether a route drives on a road that "avoid major roads" (type 3)
// keeps off: road types 2, 3 and 8 (motorways, elevated and fast roads).
bool OnMajorRoads(const routeplan::Route& route);

// The region map (by name) whose box holds a point in map units, empty for
// none; maps without a routing network (the overview) are passed.
std::string MapHolding(const tools::MapPackage& package, float x, float y);

// A route planned in map units, each end in the region map that holds it
// (MapHolding), with the leg's line (map units) when it was found.
struct PlannedLeg {
  routeplan::Route route;
  std::vector<MapPointF> points;
};
PlannedLeg PlanBetween(routeplan::RoutePlanner& planner, const tools::MapPackage& package, float fromX,
                       float fromY, float toX, float toY, int32_t type);

}  // namespace routeshape
