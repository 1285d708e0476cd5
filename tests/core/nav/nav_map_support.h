// A navigator over a map for the following, planning and route-point
// tests: the route fixture's engine with its map open as the current region
// map (positions in map units: the engine's coordinate mode 1), a
// navigation context on that engine with a main view of the map, NavEvents
// recorded, and a scripted leg planner that can stand behind the route
// engine's planner pointer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/nav/nav_services.h"
#include "core/nav_records.h"
#include "core/route/route_ends.h"
#include "core/route/route_plan.h"
#include "tests/core/route/route_test_support.h"

namespace navmap {

struct Event {
  int32_t code;
  intptr_t a;
  intptr_t b;
};

// One call of the scripted planner.
struct PlanCall {
  int32_t type;
  bool withMatch;
  RouteStartMatch match;
  int32_t leg;  // the leg's index in the route record
  int32_t heldCount;  // the engine's candidate count when the planner ran
  bool heldStartCleared;  // the current match of the map was cleared by then
};

class NavOnMap {
 public:
  // `mapName` names the region map opened (the grid city's by default).
  explicit NavOnMap(const tools::MapPackage& package, const std::string& mapName = tools::kGridMapName);
  ~NavOnMap();
  NavOnMap(const NavOnMap&) = delete;
  NavOnMap& operator=(const NavOnMap&) = delete;

  NavContext* nav() const { return nav_; }
  MapEngine* engine() const { return route_.engine(); }
  MapHandle handle() const { return route_.handle(); }
  MapContext* map() const { return route_.map(); }
  MapView* view() const { return view_; }
  RouteRecord* route() const { return nav_->route; }

  std::vector<Event> events;
  std::vector<int32_t> Codes() const;
  int32_t Count(int32_t code) const;

  // The scripted planner: `answers` says, call by call, whether a route is
  // found (a straight leg of two points and two steps); calls past the
  // script find none.
  void UseScriptedPlanner(std::vector<bool> answers);
  std::vector<PlanCall> calls;

  // A fix: position (map units), speed km/h and course in radians.
  void Fix(float x, float y, float speed, float course);

 private:
  static intptr_t OnEvent(CallbackPair* pair, int32_t code, intptr_t a, intptr_t b);
  static RouteResult* Scripted(MapEngine* engine, int32_t passThrough, const RouteStartMatch* match,
                               MapView* mainView, const RoutePlanRequest* request);
  routetest::RouteFixture route_;
  NavContext* nav_ = nullptr;
  MapView* view_ = nullptr;
  std::vector<bool> answers_;
  NavServices saved_{};
};

}  // namespace navmap
