#include "tools/mapmake/package_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "tools/lib/cross_map_data.h"
#include "tools/lib/map_layer_plan.h"
#include "tools/mapmake/map_geometry.h"

namespace mapmake {

namespace detail {

// A feature with whole geometry, ready for a map.
struct PlacedFeature {
  int layerCode;
  tools::FeatureKind kind;
  std::string name;
  std::vector<tools::MapPoint> points;
  std::array<uint8_t, 3> category;
  tools::MapBox box;
  size_t source;  // the Add call it came from
  // Roads: the network node of each point (0 for none), the source way and
  // whether cars may not use it.
  std::vector<int64_t> nodes;
  int64_t way = 0;
  bool noCars = false;
  // A piece of a road cut at region borders: a point inside the region cell
  // the cut made it for (NaN for any other feature). A piece that runs
  // along a cell's line has the middle of its box on that line, which
  // would place it in the cell beyond.
  double cellX = std::nan(""), cellY = std::nan("");

  double anchorX() const { return (box.minX + box.maxX) / 2; }
  double anchorY() const { return (box.minY + box.maxY) / 2; }
  // Gives up the geometry, nodes and name once no map needs them.
  void Release() {
    std::vector<tools::MapPoint>().swap(points);
    std::vector<int64_t>().swap(nodes);
    std::string().swap(name);
  }
};

// A road placed into a region map, with the ObjId it got.
struct PlacedRoad {
  PlacedFeature* feature;
  uint32_t id;
};

}  // namespace detail

namespace {

using detail::PlacedFeature;
using detail::PlacedRoad;
using tools::FeatureKind;
using tools::LayerCode;
using tools::MapBox;
using tools::MapPoint;
using tools::RegionMap;

// Most features of one layer a tile holds before it is split: what the
// renderer draws of one (tile, layer) for areas and roads.
constexpr size_t kTileCap[tools::kFeatureKinds] = {128, 2048, 1024};
constexpr double kSmallestTile = 64;
constexpr double kLargestTile = 30000;  // a tile and a feature as large stay within 16-bit offsets
constexpr double kOffsetReach = 65535;
// The overview map keeps detail down to 1/4,000 of the data's extent, and
// areas at least 16 times that size.
constexpr double kOverviewDetail = 4000;
constexpr double kOverviewSmallestArea = 16;
constexpr int kFirstRegionNumber = 2;

double Width(const MapBox& b) { return b.maxX - b.minX; }
double Height(const MapBox& b) { return b.maxY - b.minY; }
double Side(const MapBox& b) { return std::max(Width(b), Height(b)); }

std::string MapName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "%08d", number);
  return name;
}

MapBox Intersect(const MapBox& a, const MapBox& b) {
  return {std::max(a.minX, b.minX), std::max(a.minY, b.minY), std::min(a.maxX, b.maxX),
          std::min(a.maxY, b.maxY)};
}

// Ids in run order: a serial per layer code within one map.
class IdCounter {
 public:
  uint32_t Next(int layerCode) { return tools::MakeObjId(layerCode, ++serial_[layerCode]); }

 private:
  std::map<int, uint32_t> serial_;
};

uint32_t AddToMap(RegionMap* map, int tile, const PlacedFeature& f, std::vector<MapPoint> points,
                  IdCounter* ids, std::map<int, int64_t>* counts, bool drawnOnly = false) {
  const uint32_t id = ids->Next(f.layerCode);
  std::array<uint8_t, 3> attributes = f.category;
  if (drawnOnly) attributes[1] |= tools::kRoadDrawnOnly;
  map->Add(tile, f.layerCode, {id, f.name, std::move(points), attributes});
  ++(*counts)[f.layerCode];
  return id;
}

void AddCoverage(RegionMap* map, const MapBox& coverage, IdCounter* ids,
                 std::map<int, int64_t>* counts) {
  int code = LayerCode(FeatureKind::kArea, tools::area_layer::kCoverage);
  std::vector<MapPoint> ring = RectangleRing(coverage);
  SplitLongSteps(&ring);
  map->Add(0, code,
           {ids->Next(code), "", std::move(ring),
            tools::AreaAttributes(tools::area_layer::kCoverage, 0, 0)});
  ++(*counts)[code];
}

// A node of the tiling: a square of the region's cell and the features
// whose boxes are centred in it.
struct TileNode {
  MapBox rect;
  std::vector<PlacedFeature*> features;
};

bool OverCap(const std::vector<PlacedFeature*>& features) {
  std::map<int, size_t> perLayer;
  for (PlacedFeature* f : features)
    if (++perLayer[f->layerCode] > kTileCap[static_cast<int>(f->kind)]) return true;
  return false;
}

// Splits a node into quarters until it is no larger than the tile size and
// no layer of it is over its cap; the leaves with features become tiles.
void Tile(TileNode node, double tileSize, std::vector<TileNode>* leaves) {
  if (node.features.empty()) return;
  double side = Side(node.rect);
  if (side <= kSmallestTile || (side <= tileSize && !OverCap(node.features))) {
    leaves->push_back(std::move(node));
    return;
  }
  float midX = std::floor((node.rect.minX + node.rect.maxX) / 2);
  float midY = std::floor((node.rect.minY + node.rect.maxY) / 2);
  TileNode quarters[4] = {{{node.rect.minX, node.rect.minY, midX, midY}, {}},
                          {{midX, node.rect.minY, node.rect.maxX, midY}, {}},
                          {{node.rect.minX, midY, midX, node.rect.maxY}, {}},
                          {{midX, midY, node.rect.maxX, node.rect.maxY}, {}}};
  for (PlacedFeature* f : node.features)
    quarters[(f->anchorX() < midX ? 0 : 1) + (f->anchorY() < midY ? 0 : 2)].features.push_back(f);
  for (TileNode& q : quarters) Tile(std::move(q), tileSize, leaves);
}

MapBox BoxOfFeatures(const std::vector<PlacedFeature*>& features) {
  MapBox b = features.front()->box;
  for (PlacedFeature* f : features) b = Union(b, f->box);
  return b;
}

bool WithinReach(const PlacedFeature& f, const MapBox& tile) {
  return f.points[0].x - tile.minX <= kOffsetReach && f.points[0].y - tile.minY <= kOffsetReach;
}

bool InBox(const MapBox& b, double x, double y) {
  return x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY;
}

// Boxes that cover the stretches of the roads lying in none of the tiles
// (a road crossing ground where no feature of the map is centred, such as a
// road longer than a tile, kept with absolute positions): one box a square
// of the tile grid over the cell, padded by a unit. The routing regions are
// the tiles, and a stretch in none is no road to the network.
std::vector<MapBox> RoadGaps(const std::vector<PlacedFeature*>& members, const std::vector<MapBox>& tiles,
                             const MapBox& cell, double tileSize) {
  std::map<std::pair<int64_t, int64_t>, MapBox> gaps;
  auto covered = [&](double x, double y) {
    return std::any_of(tiles.begin(), tiles.end(), [&](const MapBox& t) { return InBox(t, x, y); });
  };
  auto square = [&](double x, double y) {
    return std::make_pair(static_cast<int64_t>(std::floor((x - cell.minX) / tileSize)),
                          static_cast<int64_t>(std::floor((y - cell.minY) / tileSize)));
  };
  auto add = [&](double x, double y, std::pair<int64_t, int64_t> key) {
    auto [it, fresh] = gaps.try_emplace(key, MapBox{static_cast<float>(x), static_cast<float>(y),
                                                    static_cast<float>(x), static_cast<float>(y)});
    MapBox& b = it->second;
    if (!fresh) {
      b.minX = std::min(b.minX, static_cast<float>(x));
      b.minY = std::min(b.minY, static_cast<float>(y));
      b.maxX = std::max(b.maxX, static_cast<float>(x));
      b.maxY = std::max(b.maxY, static_cast<float>(y));
    }
  };
  std::vector<double> ts;  // where a segment is cut, from 0 to 1
  for (PlacedFeature* f : members) {
    if (f->kind != FeatureKind::kRoad) continue;
    for (size_t i = 0; i + 1 < f->points.size(); ++i) {
      const double ax = f->points[i].x, ay = f->points[i].y;
      const double dx = f->points[i + 1].x - ax, dy = f->points[i + 1].y - ay;
      // Cut where the segment meets a tile's edge or a line of the grid
      // between its ends.
      ts.assign({0.0, 1.0});
      auto cuts = [&](double edge, double a, double d) {
        if (d == 0) return;
        const double t = (edge - a) / d;
        if (t > 0 && t < 1) ts.push_back(t);
      };
      for (const MapBox& t : tiles) {
        cuts(t.minX, ax, dx), cuts(t.maxX, ax, dx), cuts(t.minY, ay, dy), cuts(t.maxY, ay, dy);
      }
      const double lx = std::min(ax, ax + dx), hx = std::max(ax, ax + dx);
      const double ly = std::min(ay, ay + dy), hy = std::max(ay, ay + dy);
      for (double g = cell.minX + std::ceil((lx - cell.minX) / tileSize) * tileSize; g <= hx; g += tileSize) cuts(g, ax, dx);
      for (double g = cell.minY + std::ceil((ly - cell.minY) / tileSize) * tileSize; g <= hy; g += tileSize) cuts(g, ay, dy);
      std::sort(ts.begin(), ts.end());
      for (size_t k = 0; k + 1 < ts.size(); ++k) {
        const double t0 = std::max(0.0, ts[k]), t1 = std::min(1.0, ts[k + 1]);
        if (t1 <= t0) continue;
        const double tm = (t0 + t1) / 2;
        if (covered(ax + tm * dx, ay + tm * dy)) continue;
        const auto key = square(ax + tm * dx, ay + tm * dy);
        add(ax + t0 * dx, ay + t0 * dy, key);
        add(ax + t1 * dx, ay + t1 * dy, key);
      }
    }
  }
  std::vector<MapBox> out;
  for (const auto& [key, b] : gaps)
    out.push_back({std::floor(b.minX) - 1, std::floor(b.minY) - 1, std::ceil(b.maxX) + 1, std::ceil(b.maxY) + 1});
  return out;
}

RegionMap BuildRegion(const std::string& name, const MapBox& cellRect, const MapBox& coverage,
                      const std::vector<PlacedFeature*>& members,
                      const std::vector<PlacedFeature*>& margin,
                      const MapProjection& projection, const BuildOptions& options,
                      BuildStats* stats, std::vector<PlacedRoad>* roads) {
  RegionMap m(name);
  m.extent = kRegionExtent;
  m.styleName = options.styleName;
  m.projection = projection.record();
  // Features larger than a tile keep absolute positions in tile 0. The
  // map's own features are tiled as they are without a margin, so its tiles
  // (the routing network's regions) and its features' ids stay as they are;
  // the neighbours' features near the border, drawn here too, follow in
  // tiles of their own, their roads marked drawn only (route ends and road
  // matching pass them).
  auto tiling = [&](const std::vector<PlacedFeature*>& features, float grow,
                    std::vector<PlacedFeature*>* absolute, std::vector<TileNode>* leaves) {
    TileNode root{{cellRect.minX - grow, cellRect.minY - grow, cellRect.maxX + grow, cellRect.maxY + grow}, {}};
    for (PlacedFeature* f : features)
      (Side(f->box) > options.tileSize ? *absolute : root.features).push_back(f);
    Tile(std::move(root), options.tileSize, leaves);
  };
  std::vector<PlacedFeature*> absolute, absoluteCopies;
  std::vector<TileNode> leaves, copyLeaves;
  tiling(members, 0, &absolute, &leaves);
  tiling(margin, static_cast<float>(options.borderMargin), &absoluteCopies, &copyLeaves);

  IdCounter ids;
  AddCoverage(&m, coverage, &ids, &stats->regionFeatures);
  auto place = [&](int tile, PlacedFeature* f, bool copy) {
    const bool road = f->kind == FeatureKind::kRoad;
    const uint32_t id = AddToMap(&m, tile, *f, f->points, &ids, &stats->regionFeatures, road && copy);
    if (road && !copy) roads->push_back({f, id});
  };
  auto placeAll = [&](const std::vector<PlacedFeature*>& whole,
                      const std::vector<TileNode>& tiled, bool copy) {
    for (PlacedFeature* f : whole) place(0, f, copy);
    stats->absolute += static_cast<int64_t>(whole.size());
    for (const TileNode& leaf : tiled) {
      MapBox tileBox = BoxOfFeatures(leaf.features);
      int tile = m.AddTile(tileBox);
      for (PlacedFeature* f : leaf.features) {
        if (!WithinReach(*f, tileBox)) throw std::logic_error("a feature beyond its tile's reach");
        place(tile, f, copy);
      }
    }
  };
  placeAll(absolute, leaves, false);
  // Tiles of no features of their own where the map's roads run outside its
  // tiles; before the copies' tiles, so a margin leaves the map's regions as
  // they are.
  std::vector<MapBox> own;
  for (int t = 1; t <= m.tileCount(); ++t) own.push_back(m.tile(t));
  for (const MapBox& gap : RoadGaps(members, own, cellRect, options.tileSize)) m.AddTile(gap);
  stats->roadGapTiles += m.tileCount() - static_cast<int>(own.size());
  placeAll(absoluteCopies, copyLeaves, true);
  stats->tiles += m.tileCount();
  // The map's box is its own cell (within the data): where it is the region
  // map, not where its features reach. A feature centred in the cell may
  // reach far into the next one, and the map chosen for a point is the one
  // whose box and boundary hold it.
  m.box = coverage;
  m.boxDegrees = projection.DegreesOf(coverage);
  return m;
}

RegionMap BuildOverview(const std::vector<PlacedFeature>& features, const MapBox& data,
                        const MapProjection& projection, const BuildOptions& options,
                        BuildStats* stats) {
  RegionMap m(kOverviewMapName);
  m.overview = true;
  m.extent = kOverviewExtent;
  m.styleName = options.styleName;
  m.projection = projection.record();
  m.AddTile(data);  // the overview map has one tile; its features keep absolute positions
  const double detail = std::max(1.0, Side(data) / kOverviewDetail);
  IdCounter ids;
  AddCoverage(&m, data, &ids, &stats->overviewFeatures);
  for (const PlacedFeature& f : features) {
    if (!options.overviewLayers.count(f.layerCode)) continue;
    if (f.kind == FeatureKind::kArea && Side(f.box) < kOverviewSmallestArea * detail) continue;
    AddToMap(&m, 0, f, Simplify(f.points, detail), &ids, &stats->overviewFeatures);
  }
  m.box = data;
  m.boxDegrees = projection.DegreesOf(data);
  return m;
}

// The source node of each point of a piece of a road: points that are
// source points (whole, in order from *cursor) take their node, inserted
// points none; a piece after the first starts at the joint it shares with
// the previous one. Source points that round to the same whole point (and
// so became one point) give their nodes to `same`, as one node.
std::vector<int64_t> NodesAlong(const std::vector<MapPoint>& piece, const SourceFeature& source,
                                bool afterJoint, int64_t joint, size_t* cursor,
                                std::vector<std::pair<int64_t, int64_t>>* same) {
  std::vector<int64_t> nodes(piece.size(), 0);
  for (size_t i = 0; i < piece.size(); ++i) {
    if (i == 0 && afterJoint) {
      nodes[i] = joint;
      continue;
    }
    for (size_t j = *cursor; j < source.points.size(); ++j) {
      const MapPoint w = WholePoint(source.points[j]);
      if (w.x != piece[i].x || w.y != piece[i].y) continue;
      nodes[i] = source.nodes[j];
      *cursor = j + 1;
      while (*cursor < source.points.size()) {
        const MapPoint v = WholePoint(source.points[*cursor]);
        if (v.x != w.x || v.y != w.y) break;
        const int64_t other = source.nodes[(*cursor)++];
        if (nodes[i] == 0) {
          nodes[i] = other;
        } else if (other != 0 && other != nodes[i]) {
          same->push_back({nodes[i], other});
        }
      }
      break;
    }
  }
  return nodes;
}

// One node for each set of nodes joined by `same` (the smallest id).
std::map<int64_t, int64_t> NodeAliases(const std::vector<std::pair<int64_t, int64_t>>& same) {
  std::map<int64_t, int64_t> parent;
  std::function<int64_t(int64_t)> root = [&](int64_t n) {
    auto it = parent.find(n);
    if (it == parent.end() || it->second == n) return n;
    return it->second = root(it->second);
  };
  for (const auto& [a, b] : same) {
    const int64_t ra = root(a), rb = root(b);
    if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
  }
  std::map<int64_t, int64_t> out;
  for (const auto& [n, unused] : parent) out[n] = root(n);
  return out;
}

}  // namespace

std::map<int, int> DefaultClassSpeeds() {
  using tools::road_layer::kFerry;
  auto road = [](int layer) { return LayerCode(FeatureKind::kRoad, layer); };
  namespace rl = tools::road_layer;
  return {{road(rl::kMotorway), 100},    {road(rl::kTrunk), 80},      {road(rl::kPrimary), 60},
          {road(rl::kSecondary), 50},    {road(rl::kTertiary), 40},   {road(rl::kMotorwayLink), 40},
          {road(rl::kUnclassified), 30}, {road(rl::kResidential), 30}, {road(rl::kService), 20},
          {road(kFerry), 10}};
}

std::set<int> DefaultOverviewLayers() {
  using namespace tools;
  return {LayerCode(FeatureKind::kArea, area_layer::kBuiltUp),
          LayerCode(FeatureKind::kArea, area_layer::kForest),
          LayerCode(FeatureKind::kArea, area_layer::kGreen),
          LayerCode(FeatureKind::kArea, area_layer::kWater),
          LayerCode(FeatureKind::kRoad, road_layer::kPrimary),
          LayerCode(FeatureKind::kRoad, road_layer::kTrunk),
          LayerCode(FeatureKind::kRoad, road_layer::kMotorway),
          LayerCode(FeatureKind::kRoad, road_layer::kFerry),
          LayerCode(FeatureKind::kPoint, point_layer::kCity),
          LayerCode(FeatureKind::kPoint, point_layer::kTown)};
}

PackageBuilder::PackageBuilder(const MapProjection& projection, BuildOptions options)
    : projection_(projection), options_(std::move(options)) {
  if (!(options_.tileSize >= kSmallestTile && options_.tileSize <= kLargestTile))
    throw std::invalid_argument("the tile size must lie between 64 and 30,000 map units");
  if (!(options_.regionSize >= 0)) throw std::invalid_argument("a negative region size");
}

PackageBuilder::~PackageBuilder() = default;

bool PackageBuilder::Routed(const PlacedFeature& f) const {
  return !f.noCars && options_.classSpeeds.count(f.layerCode) != 0;
}

void PackageBuilder::Add(SourceFeature source) {
  FeatureKind kind = tools::KindOfLayer(source.layerCode);
  std::vector<MapPoint> points = WholePoints(source.points);
  const size_t index = sources_++;
  auto keep = [&](std::vector<MapPoint> p) {
    MapBox box = BoxOf(p);
    features_.push_back(
        {source.layerCode, kind, source.name, std::move(p), source.category, box, index, {}, 0, false});
  };
  if (kind == FeatureKind::kRoad && !source.name.empty() &&
      source.nodes.size() == source.points.size()) {
    for (size_t i = 0; i < source.nodes.size(); ++i)
      if (source.nodes[i] != 0) nodePoints_.push_back({source.nodes[i], index, WholePoint(source.points[i])});
    roadNames_[index] = source.name;
  }
  if (kind == FeatureKind::kPoint) {
    if (points.empty()) throw std::invalid_argument("a point feature without its position");
    points.resize(1);
    keep(std::move(points));
    return;
  }
  if (kind == FeatureKind::kArea) {
    if (!points.empty() &&
        (points.front().x != points.back().x || points.front().y != points.back().y))
      points.push_back(points.front());
    if (points.size() < 4) {
      ++stats_.collapsed;
      return;
    }
    if (points.size() > kMaxPolylinePoints) {
      points = SimplifyTo(points, kMaxPolylinePoints);
      ++stats_.ringsThinned;
    }
    stats_.stepsSplit += SplitLongSteps(&points);
    keep(std::move(points));
    return;
  }
  if (points.size() < 2) {
    ++stats_.collapsed;
    return;
  }
  stats_.stepsSplit += SplitLongSteps(&points);
  std::vector<std::vector<MapPoint>> pieces;
  if (points.size() <= kMaxPolylinePoints) {
    pieces.push_back(std::move(points));
  } else {
    ++stats_.linesCut;
    pieces = CutPolyline(points, kMaxPolylinePoints);
  }
  const bool withNodes = source.nodes.size() == source.points.size();
  size_t cursor = 0;  // the next source point a piece's point may be
  int64_t joint = 0;  // the node of the last point of the previous piece
  for (size_t k = 0; k < pieces.size(); ++k) {
    std::vector<int64_t> nodes;
    if (withNodes) nodes = NodesAlong(pieces[k], source, k > 0, joint, &cursor, &sameNodes_);
    joint = nodes.empty() ? 0 : nodes.back();
    keep(std::move(pieces[k]));
    features_.back().nodes = std::move(nodes);
    features_.back().way = source.way;
    features_.back().noCars = source.noCars;
  }
  if (source.noCars) ++stats_.routing.noCarRoads;
}

// What the network of one region map takes besides its roads: the turn
// restrictions whose ways all have pieces in it (each goes to the first
// such map), the nodes that are one, and the network's options.
struct PackageBuilder::NetworkSources {
  std::vector<const SourceRestriction*> restrictions;
  const std::map<int64_t, int64_t>* alias = nullptr;
  const tools::NetworkOptions* options = nullptr;
};

tools::MapPackage PackageBuilder::Build(BuildStats* stats) {
  if (features_.empty()) throw std::invalid_argument("no feature to write");
  MapBox data = features_.front().box;
  for (const PlacedFeature& f : features_) data = Union(data, f.box);

  // Region cells keyed by (row, column): rows from the south, cells from the west.
  const double originX = options_.gridOrigin ? options_.gridOrigin->x : std::floor(data.minX);
  const double originY = options_.gridOrigin ? options_.gridOrigin->y : std::floor(data.minY);
  const double cell = options_.regionSize > 0 ? options_.regionSize : Side(data) + 1;
  BuildStats s = stats_;
  // The overview map routes nothing: it draws its roads whole, as they are
  // before the cuts at region borders. It is placed last below.
  tools::RegionMap overview = BuildOverview(features_, data, projection_, options_, &s);
  std::map<size_t, std::pair<size_t, size_t>> cut;
  if (options_.routing && options_.regionSize > 0) cut = CutRoadsAtCells(originX, originY, cell, data, &s.routing);
  std::map<std::pair<int64_t, int64_t>, std::vector<PlacedFeature*>> cells;
  auto addToCell = [&](PlacedFeature* f) {
    const double x = std::isnan(f->cellX) ? f->anchorX() : f->cellX;
    const double y = std::isnan(f->cellY) ? f->anchorY() : f->cellY;
    auto column = static_cast<int64_t>(std::floor((x - originX) / cell));
    auto row = static_cast<int64_t>(std::floor((y - originY) / cell));
    cells[{row, column}].push_back(f);
  };
  for (size_t i = 0; i < features_.size(); ++i) {
    const auto pieces = cut.find(i);
    if (pieces == cut.end()) {
      addToCell(&features_[i]);
    } else {
      for (size_t k = pieces->second.first; k < pieces->second.second; ++k) addToCell(&cutPieces_[k]);
    }
  }

  // Each region map is built with its network before the next, and the
  // features it was made of go once it is done, so the builder's copies
  // shrink as the package grows. Without a margin no map draws another's
  // features; with one, they stay until every map is built.
  const bool release = !(options_.borderMargin > 0 && cells.size() > 1);
  std::vector<JunctionUses> candidates = JunctionCandidates();
  std::unordered_map<size_t, std::vector<NodeUse*>> usesOf;  // by source
  for (const JunctionUses& c : candidates) {
    for (NodeUse* u : {c.a, c.b}) {
      std::vector<NodeUse*>& uses = usesOf[u->source];
      if (std::find(uses.begin(), uses.end(), u) == uses.end()) uses.push_back(u);
    }
  }
  const std::map<int64_t, int64_t> alias = NodeAliases(sameNodes_);
  tools::NetworkOptions networkOptions;
  networkOptions.classSpeeds = options_.classSpeeds;
  networkOptions.modeKeys = options_.modeKeys;
  networkOptions.roadTypes = tools::RoadTypesOfPlan();
  networkOptions.metresPerUnit = projection_.record().metresPerUnit;
  networkOptions.mapBorders = cellCuts_;
  std::vector<NetworkSources> networks(cells.size());
  for (NetworkSources& n : networks) {
    n.alias = &alias;
    n.options = &networkOptions;
  }
  if (options_.routing) {
    // The maps each source way has routed pieces in: a restriction goes to
    // the first map that holds pieces of all its ways.
    std::map<int64_t, std::set<size_t>> wayMaps;
    size_t index = 0;
    for (const auto& [key, members] : cells) {
      for (const PlacedFeature* f : members)
        if (f->kind == FeatureKind::kRoad && f->way && Routed(*f)) wayMaps[f->way].insert(index);
      ++index;
    }
    for (const SourceRestriction& r : restrictions_) {
      std::vector<int64_t> ways{r.from, r.to};
      ways.insert(ways.end(), r.viaWays.begin(), r.viaWays.end());
      std::set<size_t> common;
      bool known = true;
      for (size_t k = 0; k < ways.size() && known; ++k) {
        auto it = wayMaps.find(ways[k]);
        known = it != wayMaps.end();
        if (!known) break;
        std::set<size_t> in;
        for (size_t map : it->second)
          if (k == 0 || common.count(map)) in.insert(map);
        common = std::move(in);
      }
      if (!known) {
        ++s.routing.restrictionsUnknownWays;
      } else if (common.empty()) {
        ++s.routing.restrictionsAcrossMaps;
      } else {
        networks[*common.begin()].restrictions.push_back(&r);
        ++s.routing.restrictions;
      }
    }
  }

  tools::MapPackage package;
  package.version = options_.version;
  int number = kFirstRegionNumber;
  std::vector<std::pair<std::pair<int64_t, int64_t>, MapBox>> cellRects;
  for (const auto& [key, members] : cells) {
    MapBox rect{static_cast<float>(originX + static_cast<double>(key.second) * cell),
                static_cast<float>(originY + static_cast<double>(key.first) * cell),
                static_cast<float>(originX + static_cast<double>(key.second + 1) * cell),
                static_cast<float>(originY + static_cast<double>(key.first + 1) * cell)};
    std::vector<PlacedRoad> roads;
    cellRects.push_back({key, Intersect(rect, data)});
    std::vector<PlacedFeature*> margin;
    if (options_.borderMargin > 0 && cells.size() > 1) {
      const auto g = static_cast<float>(options_.borderMargin);
      const MapBox near{rect.minX - g, rect.minY - g, rect.maxX + g, rect.maxY + g};
      for (const auto& [other, features] : cells)
        if (other != key)
          for (PlacedFeature* f : features)
            if (f->box.minX <= near.maxX && f->box.maxX >= near.minX && f->box.minY <= near.maxY &&
                f->box.maxY >= near.minY)
              margin.push_back(f);
      s.marginFeatures += static_cast<int64_t>(margin.size());
    }
    const size_t map = package.maps.size();
    package.maps.push_back(BuildRegion(MapName(number++), rect, Intersect(rect, data), members, margin,
                                       projection_, options_, &s, &roads));
    // The piece each junction's road lies on: the first placed that has
    // the node's point.
    for (const PlacedRoad& r : roads) {
      const auto uses = usesOf.find(r.feature->source);
      if (uses == usesOf.end()) continue;
      for (NodeUse* u : uses->second) {
        if (u->placed) continue;
        for (const MapPoint& q : r.feature->points)
          if (q.x == u->at.x && q.y == u->at.y) {
            u->placed = true;
            u->map = map;
            u->id = r.id;
            break;
          }
      }
    }
    if (options_.routing) AddNetwork(&package.maps.back(), roads, networks[map], release, &s.routing);
    if (release)
      for (PlacedFeature* f : members) f->Release();
  }
  junctions_.clear();
  for (const JunctionUses& c : candidates)
    if (c.a->placed && c.b->placed && c.a->map == c.b->map)
      junctions_.push_back({c.a->map, c.a->id, c.b->id, c.a->at});
  s.regionMaps = static_cast<int>(package.maps.size());
  std::vector<PlacedFeature>().swap(features_);
  std::vector<PlacedFeature>().swap(cutPieces_);
  std::vector<NodeUse>().swap(nodeUses_);
  std::vector<std::pair<int64_t, int64_t>>().swap(sameNodes_);
  // Each region map's boundary is its cell, also without roads across the
  // cells: the lookup of the map at a point reads it.
  if (cellRects.size() > 1)
    for (size_t m = 0; m < cellRects.size(); ++m) package.maps[m].boundary = {tools::BoxPolygon(cellRects[m].second)};
  if (options_.routing && !cellCuts_.empty()) {
    // One province per row of region cells.
    std::vector<std::string> provinces;
    for (const auto& [key, rect] : cellRects)
      provinces.push_back("r" + std::to_string(key.first - cells.begin()->first.first + 1));
    s.routing.mapBorderNodes = tools::AddCrossMapData(&package, provinces);
  }
  std::vector<tools::MapPoint>().swap(cellCuts_);
  package.maps.push_back(std::move(overview));
  if (stats) *stats = s;
  return package;
}

void PackageBuilder::AddAddress(SourceAddress address) { addresses_.push_back(std::move(address)); }

void PrintRouting(const RoutingStats& r, std::ostream& out) {
  const tools::NetworkStats& n = r.network;
  out << "routing: " << n.roads << " roads routed, " << n.nodes << " nodes, " << n.arcs << " arcs ("
      << n.oneWayArcs << " banned against one-way roads), " << n.junctions << " junctions, "
      << n.borders << " border nodes; " << r.restrictions << " turn restrictions taken ("
      << n.nodeRestrictions << " via a node as ban bits, " << n.turnRecords
      << " via ways as turn records); " << r.noCarRoads << " roads closed to cars drawn only\n";
  if (r.borderCuts)
    out << "  across region maps: " << r.borderCuts << " roads cut at map borders, " << r.mapBorderNodes
        << " border nodes in the province files\n";
  if (r.restrictionsUnknownWays)
    out << "  dropped: restrictions naming a way that is no routed road: " << r.restrictionsUnknownWays << "\n";
  if (r.restrictionsAcrossMaps)
    out << "  dropped: restrictions whose ways lie in different region maps: " << r.restrictionsAcrossMaps << "\n";
  for (const auto& [why, count] : n.dropped) out << "  dropped: " << why << ": " << count << "\n";
}

void PackageBuilder::AddRestriction(SourceRestriction restriction) {
  restrictions_.push_back(std::move(restriction));
}

void PackageBuilder::AddNetwork(tools::RegionMap* map, const std::vector<PlacedRoad>& placed,
                                const NetworkSources& sources, bool take, RoutingStats* stats) const {
  // Nodes that rounded to one whole point of a road are one node of the
  // network: the roads through either meet there.
  auto canonical = [&sources](int64_t n) {
    auto it = sources.alias->find(n);
    return it == sources.alias->end() ? n : it->second;
  };
  std::vector<tools::NetworkRoad> roads;
  // The road ids of each source way's pieces.
  std::map<int64_t, std::vector<uint32_t>> pieces;
  for (const PlacedRoad& p : placed) {
    PlacedFeature& f = *p.feature;
    if (!Routed(f)) continue;
    std::vector<int64_t> nodes = take ? std::move(f.nodes) : f.nodes;
    for (int64_t& n : nodes) n = canonical(n);
    roads.push_back({p.id, take ? std::move(f.points) : f.points, std::move(nodes),
                     (f.category[1] & tools::kRoadOneWay) != 0, f.category[2]});
    if (f.way) pieces[f.way].push_back(p.id);
  }
  if (roads.empty()) return;
  std::vector<tools::NetworkRestriction> restrictions;
  for (const SourceRestriction* r : sources.restrictions) {
    tools::NetworkRestriction n;
    n.only = r->only;
    n.from = pieces[r->from];
    n.to = pieces[r->to];
    for (int64_t w : r->viaWays) n.via.push_back(pieces[w]);
    n.viaNode = canonical(r->viaNode);
    restrictions.push_back(std::move(n));
  }
  tools::NetworkOptions options = *sources.options;
  options.lengthFactor = map->lengthFactor;
  tools::NetworkStats s;
  try {
    map->routing = std::make_shared<tools::RouteNetRec>(
        tools::BuildRouteNetwork(*map, roads, restrictions, options, &s));
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument("region map " + map->name + ": " + e.what());
  }
  tools::NetworkStats& t = stats->network;
  t.roads += s.roads;
  t.nodes += s.nodes;
  t.arcs += s.arcs;
  t.junctions += s.junctions;
  t.borders += s.borders;
  t.oneWayArcs += s.oneWayArcs;
  t.nodeRestrictions += s.nodeRestrictions;
  t.turnRecords += s.turnRecords;
  for (const auto& [why, n] : s.dropped) t.dropped[why] += n;
}

std::map<size_t, std::pair<size_t, size_t>> PackageBuilder::CutRoadsAtCells(
    double originX, double originY, double cell, const MapBox& data, RoutingStats* stats) {
  std::map<size_t, std::pair<size_t, size_t>> cut;
  tools::RegionGrid grid;
  grid.whole = data;
  for (double x = originX + cell; x < data.maxX; x += cell) grid.xCuts.push_back(static_cast<float>(x));
  for (double y = originY + cell; y < data.maxY; y += cell) grid.yCuts.push_back(static_cast<float>(y));
  if (grid.xCuts.empty() && grid.yCuts.empty()) return cut;
  for (size_t i = 0; i < features_.size(); ++i) {
    PlacedFeature& f = features_[i];
    if (f.kind != FeatureKind::kRoad || !Routed(f)) continue;
    tools::CutRoad road;
    road.points = f.points;
    road.keys = f.nodes.size() == f.points.size() ? f.nodes : std::vector<int64_t>(f.points.size(), 0);
    tools::CutResult result = tools::CutRoads({road}, grid);
    for (const auto& borders : result.borders) cellCuts_.insert(cellCuts_.end(), borders.begin(), borders.end());
    if (result.cuts == 0) continue;
    stats->borderCuts += result.cuts;
    const size_t first = cutPieces_.size();
    for (size_t m = 0; m < result.roads.size(); ++m)
      for (tools::CutRoad& piece : result.roads[m]) {
        PlacedFeature p;
        p.layerCode = f.layerCode;
        p.kind = f.kind;
        p.name = f.name;
        p.category = f.category;
        p.source = f.source;
        p.way = f.way;
        p.noCars = f.noCars;
        p.points = std::move(piece.points);
        p.nodes = std::move(piece.keys);
        p.box = BoxOf(p.points);
        // The piece goes to the cell the cut made it for: the middle of
        // that grid box lies inside it.
        const MapBox cellBox = grid.Box(static_cast<int>(m));
        p.cellX = (static_cast<double>(cellBox.minX) + cellBox.maxX) / 2;
        p.cellY = (static_cast<double>(cellBox.minY) + cellBox.maxY) / 2;
        cutPieces_.push_back(std::move(p));
      }
    cut.emplace(i, std::make_pair(first, cutPieces_.size()));
    // The road is its pieces now (the overview map has drawn it whole).
    f.Release();
  }
  return cut;
}

std::vector<PackageBuilder::JunctionUses> PackageBuilder::JunctionCandidates() {
  // By node, each node's points in the order they were added.
  std::stable_sort(nodePoints_.begin(), nodePoints_.end(),
                   [](const NodePoint& a, const NodePoint& b) { return a.node < b.node; });
  std::vector<std::pair<size_t, size_t>> pairs;  // in nodeUses_
  nodeUses_.clear();
  for (size_t first = 0, end = 0; first < nodePoints_.size(); first = end) {
    end = first + 1;
    while (end < nodePoints_.size() && nodePoints_[end].node == nodePoints_[first].node) ++end;
    const size_t before = pairs.size();
    const size_t at = nodeUses_.size();
    for (size_t i = first; i < end; ++i)
      for (size_t j = i + 1; j < end; ++j)
        if (roadNames_.at(nodePoints_[i].source) != roadNames_.at(nodePoints_[j].source))
          pairs.push_back({at + (i - first), at + (j - first)});
    if (pairs.size() != before)
      for (size_t i = first; i < end; ++i) nodeUses_.push_back({nodePoints_[i].source, nodePoints_[i].at});
  }
  std::vector<NodePoint>().swap(nodePoints_);
  roadNames_.clear();
  // The uses are all in: their places no longer move.
  std::vector<JunctionUses> candidates;
  candidates.reserve(pairs.size());
  for (const auto& [a, b] : pairs) candidates.push_back({&nodeUses_[a], &nodeUses_[b]});
  return candidates;
}

}  // namespace mapmake
