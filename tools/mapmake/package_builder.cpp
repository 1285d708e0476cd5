#include "tools/mapmake/package_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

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

  double anchorX() const { return (box.minX + box.maxX) / 2; }
  double anchorY() const { return (box.minY + box.maxY) / 2; }
};

}  // namespace detail

namespace {

using detail::PlacedFeature;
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

// A road placed into a region map, with the ObjId it got.
struct PlacedRoad {
  const PlacedFeature* feature;
  uint32_t id;
};

uint32_t AddToMap(RegionMap* map, int tile, const PlacedFeature& f, std::vector<MapPoint> points,
                  IdCounter* ids, std::map<int, int64_t>* counts) {
  const uint32_t id = ids->Next(f.layerCode);
  map->Add(tile, f.layerCode, {id, f.name, std::move(points), f.category});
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
  std::vector<const PlacedFeature*> features;
};

bool OverCap(const std::vector<const PlacedFeature*>& features) {
  std::map<int, size_t> perLayer;
  for (const PlacedFeature* f : features)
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
  for (const PlacedFeature* f : node.features)
    quarters[(f->anchorX() < midX ? 0 : 1) + (f->anchorY() < midY ? 0 : 2)].features.push_back(f);
  for (TileNode& q : quarters) Tile(std::move(q), tileSize, leaves);
}

MapBox BoxOfFeatures(const std::vector<const PlacedFeature*>& features) {
  MapBox b = features.front()->box;
  for (const PlacedFeature* f : features) b = Union(b, f->box);
  return b;
}

bool WithinReach(const PlacedFeature& f, const MapBox& tile) {
  return f.points[0].x - tile.minX <= kOffsetReach && f.points[0].y - tile.minY <= kOffsetReach;
}

RegionMap BuildRegion(const std::string& name, const MapBox& cellRect, const MapBox& coverage,
                      const std::vector<const PlacedFeature*>& members,
                      const MapProjection& projection, const BuildOptions& options,
                      BuildStats* stats, std::vector<PlacedRoad>* roads) {
  RegionMap m(name);
  m.extent = kRegionExtent;
  m.styleName = options.styleName;
  m.projection = projection.record();
  // Features larger than a tile keep absolute positions in tile 0.
  std::vector<const PlacedFeature*> absolute;
  TileNode root{cellRect, {}};
  for (const PlacedFeature* f : members)
    (Side(f->box) > options.tileSize ? absolute : root.features).push_back(f);
  std::vector<TileNode> leaves;
  Tile(std::move(root), options.tileSize, &leaves);

  IdCounter ids;
  AddCoverage(&m, coverage, &ids, &stats->regionFeatures);
  auto place = [&](int tile, const PlacedFeature* f) {
    const uint32_t id = AddToMap(&m, tile, *f, f->points, &ids, &stats->regionFeatures);
    if (f->kind == FeatureKind::kRoad) roads->push_back({f, id});
  };
  for (const PlacedFeature* f : absolute) place(0, f);
  stats->absolute += static_cast<int64_t>(absolute.size());
  MapBox box = coverage;
  for (const TileNode& leaf : leaves) {
    MapBox tileBox = BoxOfFeatures(leaf.features);
    int tile = m.AddTile(tileBox);
    for (const PlacedFeature* f : leaf.features) {
      if (!WithinReach(*f, tileBox)) throw std::logic_error("a feature beyond its tile's reach");
      place(tile, f);
    }
    box = Union(box, tileBox);
  }
  for (const PlacedFeature* f : absolute) box = Union(box, f->box);
  stats->tiles += m.tileCount();
  m.box = box;
  m.boxDegrees = projection.DegreesOf(box);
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

}  // namespace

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

void PackageBuilder::Add(SourceFeature source) {
  FeatureKind kind = tools::KindOfLayer(source.layerCode);
  std::vector<MapPoint> points = WholePoints(source.points);
  const size_t index = sources_++;
  auto keep = [&](std::vector<MapPoint> p) {
    MapBox box = BoxOf(p);
    features_.push_back(
        {source.layerCode, kind, source.name, std::move(p), source.category, box, index});
  };
  if (kind == FeatureKind::kRoad && !source.name.empty() &&
      source.nodes.size() == source.points.size()) {
    for (size_t i = 0; i < source.nodes.size(); ++i)
      if (source.nodes[i] != 0) nodeUses_[source.nodes[i]].push_back({index, WholePoint(source.points[i])});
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
  if (points.size() <= kMaxPolylinePoints) {
    keep(std::move(points));
    return;
  }
  ++stats_.linesCut;
  for (auto& piece : CutPolyline(points, kMaxPolylinePoints)) keep(std::move(piece));
}

tools::MapPackage PackageBuilder::Build(BuildStats* stats) {
  if (features_.empty()) throw std::invalid_argument("no feature to write");
  MapBox data = features_.front().box;
  for (const PlacedFeature& f : features_) data = Union(data, f.box);

  // Region cells keyed by (row, column): rows from the south, cells from the west.
  const double originX = options_.gridOrigin ? options_.gridOrigin->x : std::floor(data.minX);
  const double originY = options_.gridOrigin ? options_.gridOrigin->y : std::floor(data.minY);
  const double cell = options_.regionSize > 0 ? options_.regionSize : Side(data) + 1;
  std::map<std::pair<int64_t, int64_t>, std::vector<const PlacedFeature*>> cells;
  for (const PlacedFeature& f : features_) {
    auto column = static_cast<int64_t>(std::floor((f.anchorX() - originX) / cell));
    auto row = static_cast<int64_t>(std::floor((f.anchorY() - originY) / cell));
    cells[{row, column}].push_back(&f);
  }

  tools::MapPackage package;
  package.version = options_.version;
  BuildStats s = stats_;
  int number = kFirstRegionNumber;
  std::vector<Placement> placements;
  for (const auto& [key, members] : cells) {
    MapBox rect{static_cast<float>(originX + static_cast<double>(key.second) * cell),
                static_cast<float>(originY + static_cast<double>(key.first) * cell),
                static_cast<float>(originX + static_cast<double>(key.second + 1) * cell),
                static_cast<float>(originY + static_cast<double>(key.first + 1) * cell)};
    std::vector<PlacedRoad> roads;
    package.maps.push_back(BuildRegion(MapName(number++), rect, Intersect(rect, data), members,
                                       projection_, options_, &s, &roads));
    for (const PlacedRoad& r : roads)
      placements.push_back({static_cast<size_t>(r.feature - features_.data()),
                            package.maps.size() - 1, r.id});
  }
  FindJunctions(placements);
  s.regionMaps = static_cast<int>(package.maps.size());
  package.maps.push_back(BuildOverview(features_, data, projection_, options_, &s));
  if (stats) *stats = s;
  return package;
}

void PackageBuilder::AddAddress(SourceAddress address) { addresses_.push_back(std::move(address)); }

void PackageBuilder::FindJunctions(const std::vector<Placement>& placements) {
  junctions_.clear();
  std::map<size_t, std::vector<const Placement*>> pieces;  // by source
  for (const Placement& p : placements)
    if (roadNames_.count(features_[p.feature].source)) pieces[features_[p.feature].source].push_back(&p);
  // The piece of a source that has the point as a vertex.
  auto pieceAt = [&](size_t source, MapPoint at) -> const Placement* {
    for (const Placement* p : pieces[source])
      for (const MapPoint& q : features_[p->feature].points)
        if (q.x == at.x && q.y == at.y) return p;
    return nullptr;
  };
  for (const auto& [node, uses] : nodeUses_) {
    for (size_t i = 0; i < uses.size(); ++i)
      for (size_t j = i + 1; j < uses.size(); ++j) {
        if (roadNames_[uses[i].source] == roadNames_[uses[j].source]) continue;
        const Placement* a = pieceAt(uses[i].source, uses[i].at);
        const Placement* b = pieceAt(uses[j].source, uses[j].at);
        if (a && b && a->map == b->map) junctions_.push_back({a->map, a->id, b->id, uses[i].at});
      }
  }
}

}  // namespace mapmake
