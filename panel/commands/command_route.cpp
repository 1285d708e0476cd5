// The route family: the start point, the destination and the stops set at
// the map cursor, the route cleared (also from the wait bar of a route
// being calculated), shown whole, its stops reordered and
// planned again, and the availability of the route and simulation buttons.
#include <cstdlib>
#include <cstring>

#include "panel/base/command_split.h"
#include "panel/base/gbk_names.h"
#include "panel/base/panel.h"
#include "panel/base/skin_name.h"
#include "panel/commands/command_families.h"
#include "panel/pages/page_change.h"
#include "panel/view/route_points.h"

namespace {

// Runs the route buttons and decides which of them can be pressed. Oprt_RouteState works out
// availability from the leg count, the maps the route was planned on and whether a simulation
// runs. Oprt_RouteRun takes the point and name under the map cursor and hands them to the
// functions that set the start, add a stop or clear the route. Those call the core and also keep
// the route-point records in the page tail, from which the route can be planned again.
constexpr int32_t kMaxLegs = 6;
constexpr int32_t kSpeedSteps = 64;
constexpr int32_t kSelectionNameBytes = 128;
// The bar of the calculation's wait picture: the route being calculated is
// given up (the core lets the calculation in hand finish, then drops it).
constexpr char kCancelCalculation[] = "Cancel_Cal_Route";

constexpr char kStartPointGbk[] = "\xC9\xE8\xCE\xAA\xC6\xF0\xB5\xE3";   // 设为起点
constexpr char kDestinationGbk[] = "\xC9\xE8\xCE\xAA\xC4\xBF\xB1\xEA";  // 设为目标
constexpr char kCancelRouteGbk[] = "\xC8\xA1\xCF\xFB\xC2\xB7\xCF\xDF";  // 取消路线
constexpr char kRouteMapGbk[] = "\xC2\xB7\xCF\xDF\xC8\xAB\xCD\xBC";     // 路线全图
constexpr char kRouteMenuGbk[] = "\xC2\xB7\xCF\xDF\xB2\xCB\xB5\xA5";    // 路线菜单
constexpr char kRouteListGbk[] = "\xC2\xB7\xCF\xDF\xD0\xC5\xCF\xA2";    // 路线信息
constexpr char kAddStopGbk[] = "\xBC\xD3\xCD\xBE\xBE\xAD\xB5\xD8";      // 加途经地
constexpr char kAddStop2Gbk[] = "\xCD\xBE\xBE\xAD\xB5\xD8\xB5\xE3";     // 途经地点
constexpr char kSequenceGbk[] = "\xD7\xD4\xB6\xAF\xC5\xC5\xD0\xF2";     // 自动排序
constexpr char kSequence2Gbk[] = "\xCD\xBE\xBE\xAD\xC5\xC5\xD0\xF2";    // 途经排序
constexpr char kDelStopGbk[] = "\xCD\xBE\xBE\xAD\xC9\xBE\xB3\xFD";      // 途经删除
constexpr char kRerouteGbk[] = "\xBB\xD6\xB8\xB4\xC2\xB7\xCF\xDF";      // 恢复路线

void Rename(char* name, const char* to) {
  // The caller's buffer must have room for the new name and its zero: "Stop Simulation" needs 16
  // bytes where "Simulation" took 11.
  if (name) std::memcpy(name, to, std::strlen(to) + 1);
}

const RouteRecord* Route() { return Panel()->core->route; }

bool Routed() {
  // A route counts only when its first leg has at least two points, enough to draw a line.
  const RouteRecord* r = Route();
  return r->legCount >= 1 && r->legs[0].pointCount > 1;
}

bool SameMaps() {
  const RouteRecord* r = Route();
  return r->planStartMapIndex == r->planDestMapIndex;
}

// The map cursor's position and the first name found there.
void Cursor(float* lon, float* lat, char* name, size_t size) {
  const DisplayBlock* d = Panel()->core->display;
  *lon = d->cursorLon;
  *lat = d->cursorLat;
  // The copy stops at the first zero, at 128 bytes or one byte short of the buffer, whichever
  // comes first. With a 128-byte buffer that leaves at most 127 bytes and the zero, even if the
  // selection has no zero of its own.
  size_t n = 0;
  while (n + 1 < size && n < static_cast<size_t>(kSelectionNameBytes) && d->selection[n]) ++n;
  std::memcpy(name, d->selection, n);
  name[n] = '\0';
}

OprtPageTail* Tail() { return &Panel()->pages->area.tail; }

}  // namespace

// Each branch works out whether its button can be pressed, and the end turns that into type 1 or
// -1. Returns 0 for a name outside the family, with type and checked untouched.
int32_t Oprt_RouteState(char* name, const OprtButton*, int32_t* type, int32_t* checked) {
  PanelState* p = Panel();
  if (!p || !p->core || !name) return 0;
  const RouteRecord* r = Route();
  const NavSettings* n = p->core->settings;
  const bool simulating = Panel_Simulation() != 0;
  const int32_t legs = r->legCount;
  bool live = false;
  if (Command_Is(name, kRouteMenuGbk, "Route Menu") || Command_Is(name, kRouteMapGbk, "Route Map")) {
    live = Routed();
  } else if (Command_Is(name, kCancelRouteGbk, "Cancel Route") || Command_Starts(name, kCancelCalculation)) {
    // A result in hand is enough even when there are no legs yet, so a calculation can be given up
    // before it has produced a route.
    live = legs > 0 || r->currentResult != nullptr;
  } else if (Command_Starts(name, "Del Route") || Command_Is(name, kRouteListGbk, "Route List")) {
    live = Routed() && !simulating;
  } else if (Command_Is(name, kAddStopGbk, "Add Stop") || Command_Starts(name, kAddStop2Gbk)) {
    // A stop can be added only to a route that lies wholly on the current map and has 1 to 5 legs;
    // the sixth leg is the last allowed. Oprt_AddStopPoint tests the maps and the upper limit
    // again.
    live = SameMaps() && r->planStartMapIndex == p->core->catalog->currentIndex && !simulating &&
           legs > 0 && legs < kMaxLegs;
  } else if (Command_Is(name, kSequence2Gbk, "Stop Sequence") || Command_Starts(name, kSequenceGbk)) {
    // Each stop adds a leg, so more than two legs means at least two stops, the fewest that can be
    // put in another order.
    live = !simulating && legs > 2;
  } else if (Command_Is(name, kDelStopGbk, "Del Stop")) {
    // Two legs mean one stop, the least there must be to delete.
    live = !simulating && legs > 1;
  } else if (Command_Starts(name, "Simulation2") || Command_Starts(name, "Simulation3")) {
    // These two names leave at once, so their type stays as the caller gave it.
    return 1;
  } else if (Command_Is(name, gbk::kSimulation, "Simulation")) {
    live = Routed();
    // The name follows the simulation: "Simulation" turns into "Stop Simulation" while one runs,
    // and the branch for the latter turns it back afterwards.
    if (simulating) Rename(name, "Stop Simulation");
  } else if (Command_Starts(name, "Stop Simulation2")) {
    live = simulating;
  } else if (Command_Is(name, gbk::kStopSimulation, "Stop Simulation")) {
    live = Routed();
    if (!simulating) Rename(name, "Simulation");
  } else if (Command_Starts(name, "MoniSpeed_")) {
    const char* rest = name + 10;
    if (Command_Starts(rest, "Increase")) {
      // The step can go up while it is below 64 and down while it is above 1, and only during a
      // simulation.
      live = simulating && n->simSpeedStep < kSpeedSteps;
    } else if (Command_Starts(rest, "Decrease")) {
      live = simulating && n->simSpeedStep > 1;
    } else {
      live = simulating;
      *checked = std::atoi(rest) == n->simSpeedStep ? 1 : 0;
    }
  } else {
    return 0;
  }
  *type = live ? 1 : -1;
  return 1;
}

int32_t Oprt_RouteRun(const char* name, const OprtButton* button) {
  PanelState* p = Panel();
  if (!p || !p->core || !name) return 0;
  const BaseApiTable* api = p->api;
  MapView* view = Panel_MainView();
  float lon = 0, lat = 0;
  char place[kSelectionNameBytes];
  // The cursor's place is read once for all branches, though only the start, destination and stop
  // commands use it.
  Cursor(&lon, &lat, place, sizeof place);
  if (Command_Is(name, kStartPointGbk, "Start Point")) {
    Oprt_SetStartPoint(lon, lat, place);
  } else if (Command_Is(name, kDestinationGbk, "Destination")) {
    Oprt_SetDestName(lon, lat, place);
  } else if (Command_Is(name, kCancelRouteGbk, "Cancel Route") || Command_Starts(name, "Del Route") ||
             Command_Starts(name, kCancelCalculation)) {
    Oprt_ClearRoute();
  } else if (const char* rest = Command_Starts(name, kRouteMapGbk)   ? name + std::strlen(kRouteMapGbk)
                                : Command_Starts(name, "Route Map") ? name + 9
                                                            : nullptr) {
    // A suffix that begins with an underscore, as in "Route Map_", skips fitting the route to the
    // view; the target page is opened all the same.
    if (rest[0] != '_' && view && api->Api_FitRoute) api->Api_FitRoute(view);  // 141
  } else if (Command_Is(name, kAddStopGbk, "Add Stop") || Command_Starts(name, kAddStop2Gbk)) {
    Oprt_AddStopPoint(lon, lat, place);
  } else if (Command_Is(name, kSequenceGbk, "Stop Sequence") || Command_Starts(name, kSequence2Gbk)) {
    // A route across two maps is not reordered, and returning here also skips the page change.
    if (!SameMaps()) return 0;
    if (view && api->Api_OptimiseWaypoints) api->Api_OptimiseWaypoints(view);  // 140
  } else if (Command_Is(name, kRerouteGbk, "Reroute")) {
    if (Route()->legCount > 0 && view && api->Api_ReplanAll) api->Api_ReplanAll(view);  // 115
  } else {
    return 0;
  }
  // The page changes even when the core refused the point, since the results of the calls above
  // are not looked at.
  if (button) Oprt_GoToPage(button->targetPage, button->targetButton);
  return 1;
}

// Sets the start in the core first and fills record 0 only when that succeeded, so a refused point
// does not replace the old record. Returns the core's result, or 0 when the view or the call is
// not there.
int32_t Oprt_SetStartPoint(float lon, float lat, const char* name) {
  PanelState* p = Panel();
  MapView* view = Panel_MainView();
  if (!p || !p->core || !view || !p->api->Api_SetStart) return 0;
  const int32_t result = p->api->Api_SetStart(view, lon, lat);  // 137
  if (result) {
    Oprt_FillRoutePoint(&Tail()->routePoints[0], lon, lat, name, p->core->catalog->currentIndex);
    Oprt_ForgetNoStart();
  }
  return result;
}

int32_t Oprt_AddStopPoint(float lon, float lat, const char* name) {
  PanelState* p = Panel();
  MapView* view = Panel_MainView();
  if (!p || !p->core || !view || !p->api->Api_SetWaypoint) return 0;
  const RouteRecord* r = Route();
  if (r->legCount >= kMaxLegs || !SameMaps() || r->planStartMapIndex != p->core->catalog->currentIndex)
    return 0;
  const int32_t result = p->api->Api_SetWaypoint(view, lon, lat);  // 138
  // The count is read again because the new stop changes it, and the new value is also the
  // record's index: the first stop makes two legs and goes into record 2.
  const int32_t legs = Route()->legCount;
  if (result && legs >= 2 && legs < kOprtRoutePoints)
    Oprt_FillRoutePoint(&Tail()->routePoints[legs], lon, lat, name, p->core->catalog->currentIndex);
  return result;
}

int32_t Oprt_ClearRoute() {
  PanelState* p = Panel();
  if (!p) return 1;
  MapView* view = Panel_MainView();
  if (p->core && view && p->api->Api_ClearRoute) p->api->Api_ClearRoute(view);  // 142
  if (!p->pages) return 1;
  // The loop begins at 1, so the start record survives. The destination and the stops lose their
  // map index and name, and stops without a name are passed over by Oprt_ReplanFromRecords.
  for (int32_t i = 1; i < kOprtRoutePoints; ++i) {
    RoutePointRecord& r = Tail()->routePoints[i];
    r.mapIndex = -1;
    r.name[0] = '\0';
  }
  return 1;
}
