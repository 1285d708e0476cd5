/*
 * Lays out streets as roads of keyed lattice points, cuts them into region maps and cuts each
 * map's roads again into four tiles. Every piece becomes both a map feature and a network road
 * under the same id, and the map's routing is built from these. Shared point keys join the roads,
 * so crossing streets and both sides of a tile edge must agree on them. Cross-map data comes last,
 * once the package holds all its maps.
 */
#include "tools/lib/region_city.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "tools/lib/cross_map_data.h"
#include "tools/lib/default_day_style.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/lib/route_network.h"

namespace tools {

namespace {

constexpr int kResidential = 200 + road_layer::kResidential;
constexpr int kPrimary = 200 + road_layer::kPrimary;
constexpr int kResidentialKmh = 30;
constexpr int kPrimaryKmh = 60;
constexpr int kPrimaryEvery = 5;
// Keys for tile-edge nodes start at 2^40, clear of the lattice keys, which for 24 x 24 run from 1
// to 576.
constexpr int64_t kEdgeKeys = int64_t{1} << 40;

}  // namespace

RegionCity MakeRegionCity(const RegionCityOptions& o) {
  RegionCity city;
  // Set before any point is made, as city.At reads the spacing from them.
  city.options = o;
  auto at = [&](int c, int r) { return city.At(c, r); };
  // Counted row by row from 1, which leaves 0 for points that are no intersection; with 24
  // columns, column 3 of row 2 gets 1 + 3 + 48 = 52, on its street and its avenue alike.
  auto key = [&](int c, int r) { return 1 + c + static_cast<int64_t>(r) * o.columns; };
  std::vector<CutRoad> roads;
  for (int r = 0; r < o.rows; ++r) {
    CutRoad road;
    road.layer = r % kPrimaryEvery == 0 ? kPrimary : kResidential;
    road.name = "H" + std::to_string(r) + " Street";
    for (int c = 0; c < o.columns; ++c) {
      road.points.push_back(at(c, r));
      road.keys.push_back(key(c, r));
    }
    roads.push_back(road);
  }
  for (int c = 0; c < o.columns; ++c) {
    CutRoad road;
    road.layer = c % kPrimaryEvery == 0 ? kPrimary : kResidential;
    road.name = "V" + std::to_string(c) + " Avenue";
    for (int r = 0; r < o.rows; ++r) {
      road.points.push_back(at(c, r));
      road.keys.push_back(key(c, r));
    }
    roads.push_back(road);
  }
  const MapBox whole{at(0, 0).x - RegionCity::kMargin / 2, at(0, 0).y - RegionCity::kMargin / 2,
                     at(o.columns - 1, o.rows - 1).x + RegionCity::kMargin / 2,
                     at(o.columns - 1, o.rows - 1).y + RegionCity::kMargin / 2};
  RegionGrid grid;
  grid.whole = whole;
  // Cuts in mid-block, so that no intersection lies on a border.
  for (int i = 1; i < o.mapsX; ++i) grid.xCuts.push_back(at(o.columns * i / o.mapsX, 0).x - o.spacing / 2);
  // With 24 rows, two maps down and spacing 200, the cut is at row 12, y 3400, less 100: 3300.
  for (int j = 1; j < o.mapsY; ++j) grid.yCuts.push_back(at(0, o.rows * j / o.mapsY).y - o.spacing / 2);
  const CutResult cut = CutRoads(roads, grid);
  city.cuts = cut.cuts;
  std::vector<std::string> provinces;
  for (int m = 0; m < grid.count(); ++m) {
    char name[12];
    std::snprintf(name, sizeof name, "%08d", m + 2);
    RegionMap map(name);
    map.styleName = "DAY";
    map.box = grid.Box(m);
    const MapBox& b = map.box;
    const float mx = (b.minX + b.maxX) / 2, my = (b.minY + b.maxY) / 2;
    RegionGrid tiles;
    tiles.whole = b;
    tiles.xCuts = {std::round(mx)};
    tiles.yCuts = {std::round(my)};
    for (int t = 0; t < tiles.count(); ++t) map.AddTile(tiles.Box(t));
    // Features stay within their tiles: the pieces are cut again at the
    // tiles' edges, where the two pieces share a network node.
    const CutResult byTile = CutRoads(cut.roads[static_cast<size_t>(m)], tiles);
    std::vector<NetworkRoad> net;
    uint32_t serial = 0;
    for (int t = 0; t < tiles.count(); ++t)
      for (CutRoad piece : byTile.roads[static_cast<size_t>(t)]) {
        for (size_t k = 0; k < piece.points.size(); ++k) {
          const MapPoint p = piece.points[k];
          // Strictly inside the map, so points on its outer border keep the keys they came with.
          const bool onTileEdge = (p.x == tiles.xCuts[0] || p.y == tiles.yCuts[0]) &&
                                  p.x > b.minX && p.x < b.maxX && p.y > b.minY && p.y < b.maxY;
          // Both pieces meeting at the edge compute the same key from the same coordinates: for
          // (1900, 1200) it is 2^40 + 1900 * 1000003 + 1200. The factor keeps points apart while y
          // stays between 0 and 1000002.
          if (piece.keys[k] == 0 && onTileEdge)
            piece.keys[k] = kEdgeKeys + static_cast<int64_t>(p.x) * 1000003 + static_cast<int64_t>(p.y);
        }
        MapFeature f;
        f.id = MakeObjId(piece.layer, ++serial);
        f.name = piece.name;
        f.points = piece.points;
        f.category = RoadAttributes(piece.layer - 200, 0, 0);
        map.Add(t + 1, piece.layer, f);
        net.push_back({f.id, piece.points, piece.keys, false, 0});
      }
    MapFeature coverage;
    coverage.id = MakeObjId(LayerCode(FeatureKind::kArea, area_layer::kCoverage), 1);
    coverage.points = BoxPolygon(map.box);
    coverage.category = AreaAttributes(area_layer::kCoverage, 0, 0);
    map.Add(0, LayerCode(FeatureKind::kArea, area_layer::kCoverage), coverage);
    if (o.landmarks) {
      // The middle of the block that holds the map's centre, clear of streets.
      const MapPoint block = city.At(std::floor((mx - RegionCity::kMargin) / o.spacing) + 0.5,
                                     std::floor((my - RegionCity::kMargin) / o.spacing) + 0.5);
      // Spacing 200 gives a 120-unit square with 40 units left to the street on each side.
      const float half = o.spacing * 0.3f;
      MapFeature park;
      park.id = MakeObjId(LayerCode(FeatureKind::kArea, area_layer::kGreen), 1);
      park.name = "Park";
      park.points = BoxPolygon({block.x - half, block.y - half, block.x + half, block.y + half});
      park.category = AreaAttributes(area_layer::kGreen, 0, 0);
      map.Add(0, LayerCode(FeatureKind::kArea, area_layer::kGreen), park);
      MapFeature fuel;
      fuel.id = MakeObjId(LayerCode(FeatureKind::kPoint, point_layer::kFuel), 1);
      fuel.name = "Fuel";
      fuel.points = {block};
      fuel.category = PointAttributes(point_layer::kFuel, 0);
      map.Add(0, LayerCode(FeatureKind::kPoint, point_layer::kFuel), fuel);
    }
    NetworkOptions options;
    options.classSpeeds = {{kResidential, kResidentialKmh}, {kPrimary, kPrimaryKmh}};
    options.modeKeys = o.modeKeys;
    options.mapBorders = cut.borders[static_cast<size_t>(m)];
    // Built from the finished map, so it follows the adding of tiles and features and precedes the
    // move into the package.
    map.routing = std::make_shared<RouteNetRec>(BuildRouteNetwork(map, net, {}, options, nullptr));
    city.package.maps.push_back(std::move(map));
    // One entry per map, in package order: with two columns, maps 0 and 1 go to row1, maps 2 and 3
    // to row2.
    provinces.push_back("row" + std::to_string(m / grid.columns() + 1));
  }
  city.package.version = o.version;
  city.package.styles.emplace_back("DAY", DefaultDayStyle().styleBlock);
  city.borderNodes = AddCrossMapData(&city.package, provinces);
  return city;
}

}  // namespace tools
