#include "tools/mapmake/rural_grid.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "tools/lib/map_layer_plan.h"
#include "tools/mapmake/default_style.h"
#include "tools/mapmake/map_names.h"
#include "tools/mapmake/package_members.h"
#include "tools/mapmake/search_indexes.h"

namespace mapmake {

namespace {

namespace rl = tools::road_layer;
namespace pl = tools::point_layer;
using tools::FeatureKind;
using tools::LayerCode;

constexpr double kWinding = 80;          // how far a farm road strays from its line
constexpr double kShapeStep = 100;       // between the shape points of a winding road
constexpr double kCarriagewayHalf = 15;  // half the gap between the divided road's carriageways
constexpr double kVillageStreet = 400;
constexpr int kFarmSpeed = 40;
constexpr int kVillageSpeed = 30;
constexpr int kTrunkSpeed = 80;
constexpr int kMotorwaySpeed = 110;
constexpr int kLinkSpeed = 50;
// Node keys by kind, apart from one another.
constexpr int64_t kCrossingKeys = 1;
constexpr int64_t kEastboundKeys = 100000;
constexpr int64_t kWestboundKeys = 200000;
constexpr int64_t kMotorwayKeys = 300000;
constexpr int kColumnsPerRow = 100;

struct Line {
  std::vector<PlanePoint> points;
  std::vector<int64_t> nodes;
};

class Writer {
 public:
  Writer(PackageBuilder* builder, NameEncoder* names) : builder_(builder), names_(names) {}

  void Road(Line line, int layer, const std::string& name, uint8_t flags, int speed, bool noCars = false) {
    SourceFeature f;
    f.noCars = noCars;
    f.layerCode = LayerCode(FeatureKind::kRoad, layer);
    f.name = names_->Encode(name, kLineNameLimit);
    f.points = std::move(line.points);
    f.nodes = std::move(line.nodes);
    f.category = tools::RoadAttributes(layer, flags, speed);
    builder_->Add(std::move(f));
  }

  void Area(std::vector<PlanePoint> ring, int layer, const std::string& name) {
    SourceFeature f;
    f.layerCode = LayerCode(FeatureKind::kArea, layer);
    f.name = names_->Encode(name, kLineNameLimit);
    f.points = std::move(ring);
    f.category = tools::AreaAttributes(layer, 1, 0);
    builder_->Add(std::move(f));
  }

  void Place(PlanePoint at, const std::string& name) {
    SourceFeature f;
    f.layerCode = LayerCode(FeatureKind::kPoint, pl::kVillage);
    f.name = names_->Encode(name, kPointNameLimit);
    f.points = {at};
    f.category = tools::PointAttributes(pl::kVillage, 1);
    builder_->Add(std::move(f));
  }

 private:
  PackageBuilder* builder_;
  NameEncoder* names_;
};

// A stretch from a to b (nodes ka, kb) that winds `side` of its line and
// back, with shape points between.
Line Winding(PlanePoint a, PlanePoint b, int64_t ka, int64_t kb, double side) {
  const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
  const int steps = std::max(1, static_cast<int>(length / kShapeStep));
  Line l;
  for (int s = 0; s <= steps; ++s) {
    const double t = static_cast<double>(s) / steps;
    const double off = side * kWinding * std::sin(2 * std::numbers::pi * t);
    l.points.push_back({a.x + t * dx - off * dy / length, a.y + t * dy + off * dx / length});
    l.nodes.push_back(s == 0 ? ka : s == steps ? kb : 0);
  }
  return l;
}

Line Straight(PlanePoint a, PlanePoint b, int64_t ka, int64_t kb) { return {{a, b}, {ka, kb}}; }

}  // namespace

MapProjection RuralGridProjection() {
  return MapProjection::Anchored({kRuralLon, kRuralLat}, {kRuralOrigin, kRuralOrigin}, 1.0);
}

RuralGrid MakeRuralGrid(const RuralGridOptions& options) {
  RuralGrid grid;
  grid.options = options;
  const MapProjection projection = RuralGridProjection();
  BuildOptions build;
  build.version = options.version;
  build.regionSize = options.regionSize;
  build.borderMargin = options.borderMargin;
  build.tileSize = options.tileSize;
  build.styleName = kDefaultStyleName;
  PackageBuilder builder(projection, build);
  NameEncoder names(options.codePage, false);
  Writer w(&builder, &names);

  const double s = options.spacing, o = kRuralOrigin;
  const int columns = static_cast<int>(options.width / s), rows = static_cast<int>(options.height / s);
  const int middle = rows / 2;  // the divided road's row
  auto at = [&](int i, int j) { return PlanePoint{o + i * s, o + j * s}; };
  auto key = [](int i, int j) { return kCrossingKeys + i + static_cast<int64_t>(kColumnsPerRow) * j; };
  auto side = [](int i, int j) { return (i + j) % 2 ? 1.0 : -1.0; };
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= columns; ++i)
      if (j != middle) grid.crossings.push_back({static_cast<float>(at(i, j).x), static_cast<float>(at(i, j).y)});

  // Farm roads running east, one road a stretch between crossings.
  for (int j = 0; j <= rows; ++j) {
    if (j == middle) continue;
    for (int i = 0; i < columns; ++i)
      w.Road(Winding(at(i, j), at(i + 1, j), key(i, j), key(i + 1, j), side(i, j)), rl::kUnclassified,
             "Farm Road E" + std::to_string(j), 0, kFarmSpeed);
  }
  // Farm roads running north; at the divided road they meet each
  // carriageway at a node of its own, joined by a short stretch.
  const double my = at(0, middle).y;
  for (int i = 0; i <= columns; ++i) {
    const std::string name = "Farm Road N" + std::to_string(i);
    const PlanePoint south{at(i, middle).x, my - kCarriagewayHalf}, north{at(i, middle).x, my + kCarriagewayHalf};
    for (int j = 0; j < rows; ++j) {
      if (j + 1 == middle) {
        w.Road(Winding(at(i, j), south, key(i, j), kEastboundKeys + i, side(i, j)), rl::kUnclassified, name, 0,
               kFarmSpeed);
      } else if (j == middle) {
        w.Road(Straight(south, north, kEastboundKeys + i, kWestboundKeys + i), rl::kUnclassified, name, 0,
               kFarmSpeed);
        w.Road(Winding(north, at(i, j + 1), kWestboundKeys + i, key(i, j + 1), side(i, j)), rl::kUnclassified,
               name, 0, kFarmSpeed);
      } else {
        w.Road(Winding(at(i, j), at(i, j + 1), key(i, j), key(i, j + 1), side(i, j)), rl::kUnclassified, name,
               0, kFarmSpeed);
      }
    }
  }
  // The divided road: eastbound south of westbound, each one way.
  for (int i = 0; i < columns; ++i) {
    const PlanePoint ea{at(i, middle).x, my - kCarriagewayHalf}, eb{at(i + 1, middle).x, my - kCarriagewayHalf};
    const PlanePoint wa{at(i + 1, middle).x, my + kCarriagewayHalf}, wb{at(i, middle).x, my + kCarriagewayHalf};
    w.Road(Straight(ea, eb, kEastboundKeys + i, kEastboundKeys + i + 1), rl::kTrunk, "Valley Road", tools::kRoadOneWay,
           kTrunkSpeed);
    w.Road(Straight(wa, wb, kWestboundKeys + i + 1, kWestboundKeys + i), rl::kTrunk, "Valley Road", tools::kRoadOneWay,
           kTrunkSpeed);
    grid.carriageways.push_back({{static_cast<float>((ea.x + eb.x) / 2), static_cast<float>(ea.y)}, 1});
    grid.carriageways.push_back({{static_cast<float>((wa.x + wb.x) / 2), static_cast<float>(wa.y)}, -1});
  }
  // The motorway over the grid, in stretches shorter than a tile, and its
  // two interchanges with the farm crossings nearest to a quarter and three
  // quarters of its way.
  const PlanePoint m0{o + 0.5 * s, o + 0.3 * s}, m1{o + options.width - 0.5 * s, o + options.height - 0.3 * s};
  const double mLength = std::hypot(m1.x - m0.x, m1.y - m0.y);
  const int pieces = static_cast<int>(std::ceil(mLength / (options.tileSize * 0.8)));
  std::vector<PlanePoint> joints;
  for (int k = 0; k <= pieces; ++k) {
    const double t = static_cast<double>(k) / pieces;
    joints.push_back({m0.x + t * (m1.x - m0.x), m0.y + t * (m1.y - m0.y)});
  }
  for (int k = 0; k < pieces; ++k)
    w.Road(Straight(joints[k], joints[k + 1], kMotorwayKeys + k, kMotorwayKeys + k + 1), rl::kMotorway, "A1", 0,
           kMotorwaySpeed);
  for (int quarter : {1, 3}) {
    const int k = pieces * quarter / 4;
    const int i = static_cast<int>(std::lround((joints[k].x - o) / s));
    int j = static_cast<int>(std::lround((joints[k].y - o) / s));
    if (j == middle) ++j;
    w.Road(Straight(joints[k], at(i, j), kMotorwayKeys + k, key(i, j)), rl::kMotorwayLink, "A1 Exit " + std::to_string(quarter),
           tools::kRoadLink, kLinkSpeed);
  }
  // Villages: a place and a dead-end street from their crossing.
  int village = 0;
  for (int j = 1; j < rows; ++j)
    for (int i = 1; i < columns; ++i) {
      if (j == middle || (3 * i + 5 * j) % 7 != 0) continue;
      const std::string name = "Village " + std::to_string(++village);
      const PlanePoint c = at(i, j);
      const double d = kVillageStreet / std::numbers::sqrt2;
      w.Road(Straight(c, {c.x + d, c.y + d}, key(i, j), 0), rl::kResidential, name + " Street", 0, kVillageSpeed);
      w.Place({c.x + d / 2, c.y + d / 2 + 30}, name);
      grid.villages.push_back({{static_cast<float>(c.x), static_cast<float>(c.y)},
                               {static_cast<float>(c.x + d / 2), static_cast<float>(c.y + d / 2 + 30)}});
    }

  // A private lane (closed to cars) from a crossing half way into the block
  // north-east of it.
  {
    const PlanePoint c = at(columns / 2 + 1, 1);
    const PlanePoint end{c.x + 0.7 * s, c.y + 0.7 * s};
    w.Road(Straight(c, end, key(columns / 2 + 1, 1), 0), rl::kUnclassified, "Private Lane", 0, kFarmSpeed, true);
    grid.privateLane = {static_cast<float>((c.x + end.x) / 2), static_cast<float>((c.y + end.y) / 2)};
    grid.privateLaneCrossing = {static_cast<float>(c.x), static_cast<float>(c.y)};
  }

  if (options.dividedParts) {
    // The pocket: a ring of streets 400 units a side in the middle of the
    // block north-east of crossing (1, 6), a street west off it, and a
    // footpath (closed to cars) from the ring south to the farm road.
    const PlanePoint c{at(1, 6).x + s / 2, at(1, 6).y + s / 2};
    constexpr double kRing = 200, kRow = 150;
    constexpr int64_t kPocketKeys = 400000;
    const PlanePoint sw{c.x - kRing, c.y - kRing}, se{c.x + kRing, c.y - kRing}, ne{c.x + kRing, c.y + kRing},
        nw{c.x - kRing, c.y + kRing}, row{nw.x - kRow, c.y};
    w.Road(Line{{sw, se, ne}, {kPocketKeys + 1, kPocketKeys + 2, kPocketKeys + 3}}, rl::kResidential,
           "Estate Close", 0, kVillageSpeed);
    w.Road(Line{{ne, nw, {nw.x, c.y}, sw}, {kPocketKeys + 3, kPocketKeys + 4, kPocketKeys + 5, kPocketKeys + 1}},
           rl::kResidential, "Estate Close", 0, kVillageSpeed);
    w.Road(Straight({nw.x, c.y}, row, kPocketKeys + 5, kPocketKeys + 6), rl::kResidential, "Estate Row", 0,
           kVillageSpeed);
    w.Road(Straight({c.x, sw.y}, {c.x, at(1, 6).y + kWinding + 20}, 0, 0), rl::kUnclassified, "Estate Path", 0,
           kVillageSpeed, true);
    grid.pocketStreet = {static_cast<float>((nw.x + row.x) / 2), static_cast<float>(c.y)};
    grid.pocketRing = {static_cast<float>(sw.x), static_cast<float>(sw.y), static_cast<float>(ne.x),
                       static_cast<float>(ne.y)};
    // The one-way stub: 600 units north-west from crossing (5, 2), driven
    // away from the crossing only.
    const PlanePoint from = at(5, 2);
    const double d = 600 / std::numbers::sqrt2;
    const PlanePoint end{from.x - d, from.y + d};
    w.Road(Straight(from, end, key(5, 2), 0), rl::kResidential, "Quarry Road", tools::kRoadOneWay, kVillageSpeed);
    grid.stubCrossing = {static_cast<float>(from.x), static_cast<float>(from.y)};
    grid.stubEnd = {static_cast<float>(end.x), static_cast<float>(end.y)};
    // The one-way lane: 600 units from a dead end south-east of crossing
    // (8, 6) into that crossing, driven toward the crossing only (it leads
    // everywhere and is reached from nowhere).
    const PlanePoint into = at(8, 6);
    const PlanePoint dead{into.x + d, into.y - d};
    w.Road(Straight(dead, into, 0, key(8, 6)), rl::kResidential, "Mill Lane", tools::kRoadOneWay, kVillageSpeed);
    grid.laneCrossing = {static_cast<float>(into.x), static_cast<float>(into.y)};
    grid.laneEnd = {static_cast<float>(dead.x), static_cast<float>(dead.y)};
    // The island: a street 3 km east of the grid.
    const PlanePoint i{o + options.width + 3000, o + options.height / 2};
    w.Road(Straight({i.x - 200, i.y}, {i.x + 200, i.y}, kPocketKeys + 10, kPocketKeys + 11), rl::kResidential,
           "Island Street", 0, kVillageSpeed);
    grid.island = {static_cast<float>(i.x - 100), static_cast<float>(i.y)};
  }

  // A long wood between the first two rows of farm roads from the west,
  // 14 km long: centred in the west half, it reaches far into the east.
  const double wx0 = o + 0.75 * s, wx1 = o + 7.75 * s, wy0 = o + 1.15 * s, wy1 = o + 1.45 * s;
  w.Area({{wx0, wy0}, {wx1, wy0}, {wx1, wy1}, {wx0, wy1}, {wx0, wy0}}, tools::area_layer::kForest, "Long Wood");
  grid.longWood = {static_cast<float>(wx0), static_cast<float>(wy0), static_cast<float>(wx1), static_cast<float>(wy1)};

  grid.package = builder.Build(&grid.stats);
  AddCodePageTable(&grid.package, names);
  AddSearchIndexes(&grid.package, builder.junctions(), builder.addresses(),
                   NameKeysOf(grid.package, options.codePage));
  AddDefaultStyle(&grid.package, build.styleName, options.codePage);
  return grid;
}

}  // namespace mapmake
