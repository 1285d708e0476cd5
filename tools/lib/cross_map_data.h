// Cutting a map's roads into region maps and the cross-map data of a
// package of region maps: the cuts put a border point where a road crosses
// a region map's edge, the same float pair (whole map units) on both sides,
// so the two maps' border nodes are twins; each map's network gets a
// map-border entry there (NetworkOptions::mapBorders). From the networks
// come, per map, the border-to-border cost matrices of every route mode
// (with the flat search, over the map's whole network), the link table of
// lengths and times (member table 0), the boundary polygon (member table 6)
// and the province files ("pv_<province>.clb").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/map_model.h"
#include "tools/lib/province_writer.h"
#include "tools/lib/route_network.h"

namespace tools {

// A road before it is cut: global map units, whole numbers.
struct CutRoad {
  int layer = 201;
  std::string name;
  std::vector<MapPoint> points;
  std::vector<int64_t> keys;  // network node of each point, 0 none
  bool oneWay = false;
  int speedKmh = 0;
  std::array<uint8_t, 3> category{};
  int64_t source = 0;  // the caller's id (an OSM way)
};

// Region maps as a grid of boxes: x cuts between columns, y cuts between
// rows (whole numbers, ascending). Map (i, j) is i + columns * j.
struct RegionGrid {
  MapBox whole{};
  std::vector<float> xCuts;
  std::vector<float> yCuts;
  int columns() const { return static_cast<int>(xCuts.size()) + 1; }
  int rows() const { return static_cast<int>(yCuts.size()) + 1; }
  int count() const { return columns() * rows(); }
  MapBox Box(int map) const;
  // The map whose box holds the point (the lower one on a cut line).
  int MapAt(MapPoint p) const;
};

// A grid of about `side` map units per map over `whole` (at least one map).
RegionGrid MakeRegionGrid(const MapBox& whole, float side);

// The roads cut at every line of the grid, per map, and each map's border
// points (where its pieces end on a cut line, in the order they were made).
struct CutResult {
  std::vector<std::vector<CutRoad>> roads;
  std::vector<std::vector<MapPoint>> borders;
  int64_t cuts = 0;
};
CutResult CutRoads(const std::vector<CutRoad>& roads, const RegionGrid& grid);

// The cross-map data of a package whose maps have networks built with
// their map-border entries: the maps' province names are set (`provinceOf`
// per map; empty: no cross-map data for it), their link tables and boundary
// polygons (their boxes), and one province member per province. Matrices
// use the networks' mode keys; `costs` gives the flat search's road types
// and length factor. Returns the number of border nodes written.
int64_t AddCrossMapData(MapPackage* package, const std::vector<std::string>& provinceOf);

// A map box as a closed polygon of whole steps (each at most 32,767 units),
// for boundaries and coverage areas.
std::vector<MapPoint> BoxPolygon(const MapBox& box);

// The map-border entries of a network in province order (region by region,
// border by border): (region, border index).
std::vector<std::pair<int, int>> MapBorderEntries(const RouteNetRec& net);

}  // namespace tools
