// Routes of a map package planned the way the navigator plans them: the
// core started on a data folder (render::MapSession), the region map that
// holds the stops opened, and each leg planned through the planning entry
// (Route_PlanBetweenMaps) in longitude and latitude. The steps come back
// with their road names in UTF-8, their lengths and times, and the turn
// onto each road measured from the route's points; the whole route as a
// polyline in longitude and latitude, written as GPX or GeoJSON for any
// map viewer.
//
// One RoutePlanner (one core session) lives in a process at a time; its
// calls run on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/map/map_engine.h"
#include "core/nav_records.h"

namespace render {
class MapSession;
}

namespace routeplan {

struct LonLat {
  double lon = 0, lat = 0;
};

struct Step {
  std::string road;   // UTF-8; empty for a road without a name
  std::string turn;   // "depart", "straight", "slight left", "left", "sharp left", "u-turn", ... "arrive"
  double metres = 0;
  double seconds = 0;
  int32_t roadClass = 0;  // 200-249
  LonLat at;              // where the step begins
};

struct Route {
  bool found = false;
  std::string failure;  // why no route was found
  double metres = 0;
  double seconds = 0;
  // The steps joined while the road goes on (the same road, straight or
  // slightly bending); the network's own steps, one between two routing
  // nodes, were `networkSteps`.
  std::vector<Step> steps;
  int32_t networkSteps = 0;
  std::vector<LonLat> points;  // the polyline, legs joined
  std::string map;             // the region map planned in
  // Per stop (start, vias, destination): metres from the point asked to
  // where the route begins, passes it or ends. An end no route joins on its
  // nearest road is put on the nearest one that does, which may lie farther.
  std::vector<double> offMetres;
  // Per stop: whether it went on a road other than its nearest, since no
  // route joined the nearest one.
  std::vector<bool> moved;
};

// Beyond this many metres from its point asked, a stop of a route is told.
inline constexpr double kStopToldMetres = 50;

// Route types by the options of the route command: "shortest" 1,
// "fastest" 2, "avoid-major" 3, "prefer-motorways" 4, "avoid-highways" 5,
// "prefer-highways" 6; 0 for an unknown name.
int32_t RouteTypeOf(const std::string& name);

class RoutePlanner {
 public:
  // Starts the core on the folder that holds ROAVEL_MAP_A_2.PKG. Code page
  // 0: 936, or 1252 when the package carries MapCodePage.T. Throws
  // std::runtime_error with a message for people.
  explicit RoutePlanner(const std::string& dataFolder, int32_t codePage = 0);
  ~RoutePlanner();
  RoutePlanner(const RoutePlanner&) = delete;
  RoutePlanner& operator=(const RoutePlanner&) = delete;

  // Whether routes carry their points and their steps' positions in
  // degrees (the default). Each position is the engine's conversion refined
  // through the projection, which took half of a route command's time: a
  // caller that prints only the steps and the total goes without them
  // (`points` stays empty and each step's `at` 0,0).
  void KeepPositions(bool keep);

  // A route through two to seven stops (start, vias, destination), leg by
  // leg, all within one region map. Not found (with the failure) when a
  // stop lies in no region map, the stops lie in different region maps or
  // a leg finds no route.
  Route Plan(const std::vector<LonLat>& stops, int32_t routeType);

  // One leg in a region map with its ends in map units (for synthetic maps
  // without a real projection, and for checks at exact node positions);
  // with `toMap` the destination lies in that region map. As Plan, a leg
  // within one map of a package cut into region maps goes through the
  // cross-map stage too, so it may leave the map and come back.
  Route PlanInUnits(const std::string& map, float fromX, float fromY, float toX, float toY,
                    int32_t routeType, const std::string& toMap = "");

  // The region map holding a position, empty for none.
  std::string MapAt(LonLat p);
  // What the searches did so far over the maps opened: entries settled and
  // routing regions read (for benchmarks).
  struct Counts {
    int64_t settledEntries = 0;
    int64_t regionLoads = 0;
  };
  Counts SearchCounts();
  // What routes across region maps cost so far: province matrices read,
  // the most bytes the matrix cache held at once, legs of the last route.
  struct CrossCounts {
    int64_t matrixLoads = 0;
    int64_t peakBytes = 0;
    int32_t legs = 0;
  };
  CrossCounts CrossMapCounts();

  // The last leg planned as the navigator holds it (map units, network
  // steps), valid until the next Plan, and the map it lies in.
  const RouteResult& LastLeg() const;
  MapHandle LastMap() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Opens (or finds open) a region map of the session by name.
using MapOpener = std::function<MapHandle(const std::string& name)>;
// The region map whose own cell holds a position (the session's lookup by
// boxes and boundaries), else the one whose box lies nearest to it within
// 500 map units (a point a little off a map's edge still finds its roads);
// empty for none.
std::string MapAt(render::MapSession& session, const MapOpener& open, LonLat g);
// The region map a route end is put on a road of: the one whose road a
// planning in one map would take, comparing the maps near the point (a
// point near a border, or off the roads of its own cell): the nearest road
// the route type may use, or an ordinary road less than 300 units farther
// than a special one (a motorway) nearest to it, as in one map, so that
// the end goes on the same road however the package is cut.
std::string MapOfEnd(render::MapSession& session, const MapOpener& open, LonLat g, int32_t type);

// Prepares the engine's cross-map data for a route type (the province
// costs, the neighbour table), as the navigator's worker makes them, so
// that planning may cross region maps and a route within one map may leave
// it and come back; false when the package has none.
bool PrepareCrossMap(MapEngine* engine, int32_t type);
// Details the estimated legs of the last plan through the maps between
// (opened through the session), as the render thread does when it draws them.
void ExpandLegs(render::MapSession& session, MapEngine* engine);
// The same, the maps opened through `open`.
void ExpandLegs(MapEngine* engine, const MapOpener& open);

// The route as a GPX 1.1 document (the polyline as a track, the steps as
// route points named by road and turn), and as a GeoJSON feature
// collection (the polyline with its length and time, a point per step).
std::string GpxOf(const Route& route);
std::string GeoJsonOf(const Route& route);

}  // namespace routeplan
