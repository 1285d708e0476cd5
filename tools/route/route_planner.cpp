#include "tools/route/route_planner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "core/base_api.h"
#include "core/guide/maneuver.h"
#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/nav_records.h"
#include "core/route/border_costs.h"
#include "core/route/cross_map.h"
#include "core/route/route_cost.h"
#include "core/route/route_assemble.h"
#include "core/route/route_ends.h"
#include "core/route/route_engine.h"
#include "core/route/route_net.h"
#include "core/route/route_plan.h"
#include "core/route/route_result.h"
#include "kit/code_page.h"
#include "kit/geodesy.h"
#include "tools/lib/text_codes.h"
#include "tools/render/map_session.h"

namespace routeplan {

namespace {

constexpr double kSecondsPerHour = 3600;
constexpr double kKiloPerUnit = 0.001;
constexpr size_t kMostStops = kRoutePoints;
constexpr double kMapReach = 500;  // map units
constexpr int kNewtonSteps = 2;
constexpr int kMapsKeptOpen = kMapSlots / 2;  // maps earlier routes opened, kept for the next
const struct {
  const char* name;
  int32_t type;
} kTypes[] = {{"shortest", 1},         {"fastest", 2},         {"avoid-major", 3},
              {"prefer-motorways", 4}, {"avoid-highways", 5}, {"prefer-highways", 6}};

// Turn words: the side and straightness from the guidance's own turn
// classes (the turn at the junction measured as the maneuvers measure it,
// 180 straight on, below it to the right), slight and sharp within them.
constexpr float kStraightOn = 180.0f;
constexpr float kSlight = 20.0f;  // degrees off straight on within the straight class
constexpr float kSharp = 135.0f;  // degrees off straight on: a sharp turn

std::string TurnOf(float turn, bool sameName) {
  const float off = std::fabs(turn - kStraightOn);
  const std::string side = turn > kStraightOn ? "left" : "right";
  switch (guide::Maneuver_TurnClass(turn, sameName)) {
    case guide::kTurnStraight:
      return off < kSlight ? "straight" : "slight " + side;
    case guide::kTurnRight:
    case guide::kTurnLeft:
      return off >= kSharp ? "sharp " + side : side;
    default:
      return "u-turn";
  }
}

std::string Escaped(const std::string& s, bool json) {
  std::string out;
  for (char c : s) {
    if (json && (c == '"' || c == '\\')) out += '\\';
    if (!json && c == '&') out += "&amp;";
    else if (!json && c == '<') out += "&lt;";
    else if (!json && c == '>') out += "&gt;";
    else if (!json && c == '"') out += "&quot;";
    else if (json && static_cast<unsigned char>(c) < 0x20) out += ' ';
    else out += c;
  }
  return out;
}

bool Onward(const std::string& turn) {
  return turn == "straight" || turn == "slight left" || turn == "slight right";
}

// Steps as a driver reads them: the network's steps (one a stretch between
// two routing nodes) joined while the road goes on (the same name and
// class, straight or slightly bending), stretches of no length (where the
// route passes from one region into the next) folded into the next step.
std::vector<Step> Joined(const std::vector<Step>& steps) {
  std::vector<Step> out;
  for (const Step& s : steps) {
    if (!out.empty() && out.back().metres == 0 && out.back().turn != "depart" &&
        out.back().turn != "via" && s.turn != "arrive") {
      Step t = s;
      if (Onward(t.turn) && !Onward(out.back().turn)) t.turn = out.back().turn;
      t.at = out.back().at;
      out.back() = t;
    } else if (!out.empty() && s.turn != "arrive" && Onward(s.turn) && s.road == out.back().road &&
               s.roadClass == out.back().roadClass) {
      out.back().metres += s.metres;
      out.back().seconds += s.seconds;
      continue;
    } else {
      out.push_back(s);
      continue;
    }
    // A folded step may now continue the one before it.
    if (out.size() >= 2 && Onward(out.back().turn) && out.back().road == out[out.size() - 2].road &&
        out.back().roadClass == out[out.size() - 2].roadClass) {
      out[out.size() - 2].metres += out.back().metres;
      out[out.size() - 2].seconds += out.back().seconds;
      out.pop_back();
    }
  }
  return out;
}

}  // namespace

int32_t RouteTypeOf(const std::string& name) {
  for (const auto& t : kTypes)
    if (name == t.name) return t.type;
  return 0;
}

bool PrepareCrossMap(MapEngine* engine, int32_t type) {
  CrossMapState* s = engine ? engine->crossMap : nullptr;
  if (!s) return false;
  if (!s->costsReady || s->modeKey != type) {
    if (!CrossMap_PrepareCosts(engine, type)) return false;
    s->neighboursReady = 0;
  }
  return s->neighboursReady == 1 || CrossMap_PrepareNeighbours(engine);
}

void ExpandLegs(render::MapSession& session, MapEngine* engine) {
  ExpandLegs(engine, [&session](const std::string& name) { return session.OpenMap(name); });
}

void ExpandLegs(MapEngine* engine, const MapOpener& open) {
  CrossMapState* s = engine ? engine->crossMap : nullptr;
  if (!s) return;
  for (int32_t i = 1; i + 1 < s->legCount; ++i) {
    if (s->legs[i].state == kLegDetailed) continue;
    const RegionEntry* e = s->legs[i].map >= 0 && s->legs[i].map < MapCatalog_Count(engine->catalog)
                               ? &engine->catalog->entries[s->legs[i].map]
                               : nullptr;
    if (e) Route_ExpandLegsInMap(open(std::string(FieldText(e->name, sizeof e->name))), false);
  }
}

std::string MapAt(render::MapSession& session, const MapOpener& open, LonLat g) {
  const BaseApiTable* api = BaseApi_Record()->api;
  // Every map of a package shares its projection: one conversion serves,
  // with the first region map (a point outside every map must not open
  // them all: a package may hold more maps than the engine holds open).
  const render::RegionInfo* first = nullptr;
  for (const render::RegionInfo& r : session.Regions())
    if (!r.overview && !first) first = &r;
  float x = 0, y = 0;
  if (!first || !api->Map_LonLatToMap(open(first->name), &x, &y, static_cast<float>(g.lon),
                                      static_cast<float>(g.lat)))  // slot 40
    return {};
  if (const render::RegionInfo* at = session.RegionAt(x, y)) return at->name;
  std::string best;
  double bestDistance = kMapReach;
  for (const render::RegionInfo& r : session.Regions()) {
    if (r.overview) continue;
    const double dx = std::max({0.0, static_cast<double>(r.box[0]) - x, x - static_cast<double>(r.box[2])});
    const double dy = std::max({0.0, static_cast<double>(r.box[1]) - y, y - static_cast<double>(r.box[3])});
    const double d = std::hypot(dx, dy);
    if (d <= bestDistance) {
      bestDistance = d;
      best = r.name;
    }
  }
  return best;
}

namespace {

// The roads of a region map a route end at a point may go on (its own
// roads, routed, not a margin's copies): the nearest one and the one a
// planning in that map takes (an ordinary road preferred to a special one
// a little nearer); distances in map units, kNoRoad for none.
constexpr float kNoRoad = 1e30f;
struct EndRoads {
  float nearest = kNoRoad;
  bool nearestOrdinary = false;
  float taken = kNoRoad;
  bool takenOrdinary = false;
};
EndRoads RoadsNear(MapHandle h, float x, float y, int32_t type) {
  EndRoads e;
  MapContext* map = MapHandle_Context(h);
  kit::PointF foot{};
  kit::ObjId road = 0;
  if (!map) return e;
  if (Route_FindUsableLink(map, type, x, y, &foot, &road, false)) {
    e.nearest = std::hypot(foot.x - x, foot.y - y);
    e.nearestOrdinary = Route_RoadTypeOfClass(map, kit::ObjId_Class(&road)) == 1;
  }
  if (Route_FindUsableLink(map, type, x, y, &foot, &road, true)) {
    e.taken = std::hypot(foot.x - x, foot.y - y);
    e.takenOrdinary = Route_RoadTypeOfClass(map, kit::ObjId_Class(&road)) == 1;
  }
  return e;
}

}  // namespace

std::string MapOfEnd(render::MapSession& session, const MapOpener& open, LonLat g, int32_t type) {
  const BaseApiTable* api = BaseApi_Record()->api;
  std::string chosen = MapAt(session, open, g);
  if (chosen.empty()) return chosen;
  float x = 0, y = 0;
  if (!api->Map_LonLatToMap(open(chosen), &x, &y, static_cast<float>(g.lon), static_cast<float>(g.lat)))
    return chosen;
  // The roads near the point in every map whose box lies near enough; the
  // end goes where one map would put it: on the nearest road, or on an
  // ordinary road a little farther than a nearest special one (a motorway
  // beside the point) that the same search finds, whichever map holds each.
  struct Near {
    std::string map;
    EndRoads roads;
    size_t order = 0;  // in the package's catalogue
  };
  std::vector<Near> near{{chosen, RoadsNear(open(chosen), x, y, type)}};
  // The other maps nearest first, while a road of theirs could lie nearer
  // than the nearest one found so far or be an ordinary one within reach of
  // it. A point in a map with no road of its own widens the reach map by
  // map until a road is found, instead of opening every map of the package.
  const std::vector<render::RegionInfo>& regions = session.Regions();
  std::vector<std::pair<float, size_t>> others;
  for (size_t i = 0; i < regions.size(); ++i) {
    const render::RegionInfo& r = regions[i];
    if (r.overview || r.name == chosen) continue;
    const float dx = std::max({0.0f, r.box[0] - x, x - r.box[2]});
    const float dy = std::max({0.0f, r.box[1] - y, y - r.box[3]});
    others.push_back({std::hypot(dx, dy), i});
  }
  std::stable_sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  float nearestSoFar = near[0].roads.nearest;
  for (const auto& [distance, i] : others) {
    if (!(distance < nearestSoFar + kOrdinaryWithin)) break;
    near.push_back({regions[i].name, RoadsNear(open(regions[i].name), x, y, type), i});
    nearestSoFar = std::min(nearestSoFar, near.back().roads.nearest);
  }
  // Equal distances are settled in the catalogue's order, the chosen map first.
  std::stable_sort(near.begin() + 1, near.end(), [](const Near& a, const Near& b) { return a.order < b.order; });
  const Near* nearest = &near[0];
  for (const Near& n : near)
    if (n.roads.nearest < nearest->roads.nearest) nearest = &n;
  if (nearest->roads.nearestOrdinary || nearest->roads.nearest < kOrdinaryFrom) return nearest->map;
  // Only roads the search finds at the radius that first finds the
  // nearest one are compared with it.
  const float radius = Route_SearchRadiusFor(MapHandle_Context(open(nearest->map)), nearest->roads.nearest);
  const Near* ordinary = nullptr;
  for (const Near& n : near)
    if (n.roads.takenOrdinary && n.roads.taken - nearest->roads.nearest < kOrdinaryWithin &&
        n.roads.taken <= radius && (!ordinary || n.roads.taken < ordinary->roads.taken))
      ordinary = &n;
  return ordinary ? ordinary->map : nearest->map;
}

struct RoutePlanner::Impl {
  render::MapSession session;
  const BaseApiTable* api;
  MapEngine* engine;
  std::map<std::string, MapHandle> open;
  // The engine's output blocks of a leg, left unfilled: a route writes the
  // few it returns (a command's run would otherwise zero 230 KB).
  std::unique_ptr<MapPointF[]> points{new MapPointF[kLegPoints]};
  std::unique_ptr<RouteStep[]> steps{new RouteStep[kLegSteps]};
  bool positions = true;  // points and step positions in degrees
  RouteResult lastLeg{0, -1.0f, 0, 0, nullptr, 0, nullptr};
  MapHandle lastMap = nullptr;

  static render::SessionOptions Options(const std::string& folder, int32_t codePage) {
    render::SessionOptions o;
    o.dataFolder = folder;
    o.codePage = codePage;
    o.fonts = false;
    return o;
  }

  Impl(const std::string& folder, int32_t codePage)
      : session(Options(folder, codePage)), api(BaseApi_Record()->api), engine(session.Engine()) {
    if (!engine->routeEngine && !RouteEngine_Create(engine->dataDir, engine))
      throw std::runtime_error("the route engine cannot be made");
  }

  MapHandle Handle(const std::string& name) {
    auto it = open.find(name);
    if (it != open.end()) return it->second;
    return open[name] = session.OpenMap(name);
  }

  std::string Utf8(const char* text) {
    if (std::strcmp(text, kArrivalName) == 0) return {};
    WCHAR wide[kit::kCodePageText];
    kit::CodePage_AnsiToWideNoShape(engine->codePage, text, -1, wide);
    return tools::Utf8Of(wide);
  }

  // The position of a map point in degrees: the engine's conversion (slot
  // 39, in floats, which keep a latitude to about 0.4 m), refined by
  // Newton steps through the projection's forward in doubles, so that
  // lengths measured along the route's points are the route's own.
  LonLat Geo(MapHandle h, MapPointF p) {
    float lon = 0, lat = 0;
    api->Map_MapToLonLat(h, p.x, p.y, &lon, &lat);  // slot 39
    const MapContext* map = MapHandle_Context(h);
    const kit::GisJC& jc = map->projection;
    auto forward = [&](double lo, double la, double* x, double* y) {
      double px = 0, py = 0;
      if (!kit::Geodesy_Forward(engine->geodesy, lo - jc.centralMeridian, la, &px, &py)) return false;
      const double dx = px - jc.eastOffset, dy = py - jc.northOffset;
      *x = (jc.rotationC * dy + jc.rotationS * dx) / jc.metresPerUnit;
      *y = (jc.rotationS * dy - jc.rotationC * dx) / jc.metresPerUnit;
      return true;
    };
    LonLat g{lon, lat};
    constexpr double kStep = 1e-6;  // degrees
    for (int i = 0; i < kNewtonSteps; ++i) {
      double x, y, xl, yl, xa, ya;
      if (!forward(g.lon, g.lat, &x, &y) || !forward(g.lon + kStep, g.lat, &xl, &yl) ||
          !forward(g.lon, g.lat + kStep, &xa, &ya))
        return {lon, lat};
      const double a = (xl - x) / kStep, b = (xa - x) / kStep, c = (yl - y) / kStep, d = (ya - y) / kStep;
      const double det = a * d - b * c;
      if (!std::isfinite(det) || det == 0) return {lon, lat};
      const double ex = p.x - x, ey = p.y - y;
      g.lon += (d * ex - b * ey) / det;
      g.lat += (a * ey - c * ex) / det;
    }
    return g;
  }

  std::string MapAt(LonLat g) {
    return routeplan::MapAt(session, [this](const std::string& name) { return Handle(name); }, g);
  }

  std::string MapOfEnd(LonLat g, int32_t type) {
    return routeplan::MapOfEnd(session, [this](const std::string& name) { return Handle(name); }, g, type);
  }

  // One leg appended to the route; false with the failure when none.
  bool PrepareCrossMap(int32_t type) { return routeplan::PrepareCrossMap(engine, type); }
  void ExpandLegs() {
    routeplan::ExpandLegs(engine, [this](const std::string& name) { return Handle(name); });
  }

  // Before a new route: once the maps earlier routes opened pass
  // kMapsKeptOpen, they are closed (slot 17), as the navigator closes the
  // maps a route has left. A package may hold more region maps than the
  // engine's table (kMapSlots); one route opens only the maps about its
  // ends and those it passes, so a planner that plans route after route
  // across such a package would otherwise fill the table.
  void CloseEarlierMaps() {
    if (open.size() <= static_cast<size_t>(kMapsKeptOpen)) return;
    for (auto& [name, handle] : open)
      if (handle && *handle) api->MapEngine_ReleaseMap(engine, handle);  // slot 17
    open.clear();
    lastMap = nullptr;
  }

  bool Leg(MapHandle h, LonLat from, LonLat to, int32_t type, Route* route, bool units = false,
           MapHandle endMap = nullptr) {
    RouteResult leg{0, -1.0f, 0, 0, points.get(), 0, steps.get()};
    // The engine's coordinate mode 1 takes the request's ends as map units.
    const int32_t mode = engine->mode;
    if (units) engine->mode = 1;
    RoutePlanRequest q{};
    q.startMap = h;
    q.endMap = endMap ? endMap : h;
    q.startLon = static_cast<float>(from.lon);
    q.startLat = static_cast<float>(from.lat);
    q.endLon = static_cast<float>(to.lon);
    q.endLat = static_cast<float>(to.lat);
    q.routeType = type;
    q.leg = &leg;
    const bool planned = Route_PlanBetweenMaps(engine, 0, nullptr, nullptr, &q) != nullptr;
    engine->mode = mode;
    if (planned) ExpandLegs();
    if (!planned || leg.length < 0) {
      const char* why = RoutePlan_Failure(engine);
      route->failure = why ? why : "no route";
      return false;
    }
    const MapContext* map = MapHandle_Context(h);
    // Every leg through the maps between is planned, and the total is what
    // the steps add up to, before the route is told.
    if (CrossMap_EstimatedLegs(engine) > 0) {
      route->failure = "a region map the route crosses could not be planned through";
      return false;
    }
    if (!Route_TotalAddsUp(engine, leg, map)) {
      route->failure = "the route's length disagrees with its own steps: the map data is damaged";
      return false;
    }
    // How far the route begins and ends from the points asked (every map
    // of a package shares its projection).
    float fx = static_cast<float>(from.lon), fy = static_cast<float>(from.lat);
    float tx = static_cast<float>(to.lon), ty = static_cast<float>(to.lat);
    if (!units) {
      api->Map_LonLatToMap(h, &fx, &fy, static_cast<float>(from.lon), static_cast<float>(from.lat));  // slot 40
      api->Map_LonLatToMap(h, &tx, &ty, static_cast<float>(to.lon), static_cast<float>(to.lat));
    }
    const MapPointF head = leg.points[0], tail = leg.points[leg.pointCount - 1];
    const double begins = Geo_UnitsToMetres(MapHandle_Context(h), std::hypot(head.x - fx, head.y - fy));
    const double ends = Geo_UnitsToMetres(MapHandle_Context(h), std::hypot(tail.x - tx, tail.y - ty));
    const int32_t moved = engine->routeEngine->result->movedEnds;
    if (route->offMetres.empty()) {
      route->offMetres.push_back(begins);
      route->moved.push_back((moved & kMovedStart) != 0);
    } else {
      route->offMetres.back() = std::max(route->offMetres.back(), begins);
      route->moved.back() = route->moved.back() || (moved & kMovedStart) != 0;
    }
    route->offMetres.push_back(ends);
    route->moved.push_back((moved & kMovedDestination) != 0);
    lastLeg = leg;
    lastMap = h;
    route->metres += leg.length;
    route->seconds += leg.time * kSecondsPerHour;
    const bool first = route->steps.empty();
    if (positions)
      for (int32_t i = route->points.empty() ? 0 : 1; i < leg.pointCount; ++i)
        route->points.push_back(Geo(h, leg.points[i]));
    for (int32_t k = 0; k < leg.stepCount; ++k) {
      const RouteStep& s = leg.steps[k];
      const bool arrival = std::strcmp(s.roadName, kArrivalName) == 0 || k + 1 == leg.stepCount;
      Step out;
      out.road = Utf8(s.roadName);
      out.metres = Geo_UnitsToMetres(map, s.length);
      out.seconds = Geo_UnitsToMetres(map, s.time) * kKiloPerUnit * kSecondsPerHour;
      out.roadClass = s.roadClass;
      const int32_t at = std::clamp(s.firstPoint, 0, std::max(0, leg.pointCount - 1));
      if (positions) out.at = leg.pointCount > 0 ? Geo(h, leg.points[at]) : from;
      if (arrival && out.metres == 0) {
        out.turn = "arrive";
        if (positions) out.at = leg.pointCount > 0 ? Geo(h, leg.points[leg.pointCount - 1]) : to;
      } else if (k == 0) {
        out.turn = first ? "depart" : "via";
      } else {
        // The junction that ends the step before, as the guidance measures it.
        const guide::ManeuverRoute mr{&leg, static_cast<float>(map->projection.metresPerUnit), 0, 0, nullptr, {}};
        float turn = kStraightOn, approach = 0, departure = 0;
        guide::Maneuver_JunctionGeometry(mr, k - 1, guide::kProbeUnits, &turn, &approach, &departure);
        out.turn = TurnOf(turn, std::strcmp(leg.steps[k - 1].roadName, s.roadName) == 0);
      }
      route->steps.push_back(std::move(out));
    }
    return true;
  }
};

RoutePlanner::RoutePlanner(const std::string& dataFolder, int32_t codePage)
    : impl_(std::make_unique<Impl>(dataFolder, codePage)) {}

const RouteResult& RoutePlanner::LastLeg() const { return impl_->lastLeg; }
MapHandle RoutePlanner::LastMap() const { return impl_->lastMap; }

RoutePlanner::~RoutePlanner() = default;

std::string RoutePlanner::MapAt(LonLat p) { return impl_->MapAt(p); }

RoutePlanner::Counts RoutePlanner::SearchCounts() {
  Counts c;
  for (const auto& [name, handle] : impl_->open)
    if (const RouteNetwork* net = RouteNet_Of(MapHandle_Context(handle))) {
      c.settledEntries += net->settledEntries;
      c.regionLoads += net->regionLoads;
    }
  return c;
}



RoutePlanner::CrossCounts RoutePlanner::CrossMapCounts() {
  CrossCounts c;
  if (const CrossMapState* s = impl_->engine->crossMap) {
    c.matrixLoads = s->clb ? s->clb->loads : 0;
    c.peakBytes = s->clb ? s->clb->peakHeld : 0;
    c.legs = s->legCount;
  }
  return c;
}

void RoutePlanner::KeepPositions(bool keep) { impl_->positions = keep; }

Route RoutePlanner::Plan(const std::vector<LonLat>& stops, int32_t routeType) {
  Route route;
  if (stops.size() < 2 || stops.size() > kMostStops) {
    route.failure = "a route needs a start, a destination and at most five via points";
    return route;
  }
  impl_->CloseEarlierMaps();
  std::vector<std::string> maps;
  for (const LonLat& s : stops) {
    const std::string map = impl_->MapOfEnd(s, routeType);
    if (map.empty()) {
      char where[64];
      std::snprintf(where, sizeof where, "%.6f,%.6f", s.lon, s.lat);
      route.failure = std::string("the point ") + where + " lies in no region map of the package";
      return route;
    }
    maps.push_back(map);
  }
  route.map = maps.front();
  // Legs across region maps go through the cross-map stage: the province
  // costs and the neighbour table first, as the navigator's worker makes
  // them. A package cut into region maps plans within one map through it as
  // well (the best route may leave the map and come back).
  const bool across = std::any_of(maps.begin(), maps.end(), [&](const std::string& m) { return m != maps.front(); });
  const bool prepared = impl_->PrepareCrossMap(routeType);
  if (across && !prepared) {
    route.failure = "the map package has no data for routes across its region maps";
    return route;
  }
  for (size_t i = 0; i + 1 < stops.size(); ++i) {
    // A via's arrival gives way to the next leg's start.
    if (i > 0 && !route.steps.empty() && route.steps.back().turn == "arrive") route.steps.pop_back();
    if (!impl_->Leg(impl_->Handle(maps[i]), stops[i], stops[i + 1], routeType, &route, false,
                    impl_->Handle(maps[i + 1]))) {
      route.steps.clear();
      route.points.clear();
      route.offMetres.clear();
      route.moved.clear();
      route.metres = route.seconds = 0;
      return route;
    }
  }
  route.networkSteps = static_cast<int32_t>(route.steps.size());
  route.steps = Joined(route.steps);
  route.found = true;
  return route;
}

Route RoutePlanner::PlanInUnits(const std::string& map, float fromX, float fromY, float toX, float toY,
                                int32_t routeType, const std::string& toMap) {
  Route route;
  route.map = map;
  impl_->CloseEarlierMaps();
  // As Plan: a package cut into region maps plans within one map through
  // the cross-map stage too (the route may leave the map and come back).
  const bool prepared = impl_->PrepareCrossMap(routeType);
  if (!toMap.empty() && toMap != map && !prepared) {
    route.failure = "the map package has no data for routes across its region maps";
    return route;
  }
  if (impl_->Leg(impl_->Handle(map), {fromX, fromY}, {toX, toY}, routeType, &route, true,
                 toMap.empty() ? nullptr : impl_->Handle(toMap))) {
    route.networkSteps = static_cast<int32_t>(route.steps.size());
    route.steps = Joined(route.steps);
    route.found = true;
  }
  return route;
}

std::string GpxOf(const Route& route) {
  std::ostringstream o;
  o.precision(9);
  o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<gpx version=\"1.1\" creator=\"roavel_route\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    << " <rte>\n  <name>" << static_cast<long long>(std::lround(route.metres)) << " m, "
    << static_cast<long long>(std::lround(route.seconds)) << " s</name>\n";
  for (const Step& s : route.steps)
    o << "  <rtept lat=\"" << s.at.lat << "\" lon=\"" << s.at.lon << "\"><name>"
      << Escaped(s.turn + (s.road.empty() ? "" : " " + s.road), false) << "</name></rtept>\n";
  o << " </rte>\n <trk>\n  <name>route</name>\n  <trkseg>\n";
  for (const LonLat& p : route.points) o << "   <trkpt lat=\"" << p.lat << "\" lon=\"" << p.lon << "\"/>\n";
  o << "  </trkseg>\n </trk>\n</gpx>\n";
  return o.str();
}

std::string GeoJsonOf(const Route& route) {
  std::ostringstream o;
  o.precision(9);
  o << "{\"type\":\"FeatureCollection\",\"features\":[\n"
    << "{\"type\":\"Feature\",\"properties\":{\"metres\":" << std::lround(route.metres)
    << ",\"seconds\":" << std::lround(route.seconds) << "},\"geometry\":{\"type\":\"LineString\","
    << "\"coordinates\":[";
  for (size_t i = 0; i < route.points.size(); ++i)
    o << (i ? "," : "") << "[" << route.points[i].lon << "," << route.points[i].lat << "]";
  o << "]}}";
  for (const Step& s : route.steps)
    o << ",\n{\"type\":\"Feature\",\"properties\":{\"road\":\"" << Escaped(s.road, true)
      << "\",\"turn\":\"" << s.turn << "\",\"metres\":" << std::lround(s.metres)
      << ",\"seconds\":" << std::lround(s.seconds) << "},\"geometry\":{\"type\":\"Point\","
      << "\"coordinates\":[" << s.at.lon << "," << s.at.lat << "]}}";
  o << "\n]}\n";
  return o.str();
}

}  // namespace routeplan
