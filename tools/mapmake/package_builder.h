// A map package built from features in map units: the area is cut into
// region maps (the cells of a grid; a feature belongs to the cell of the
// middle of its box, whole), each region map is tiled so that positions fit
// the tables' 16-bit offsets and no tile holds more of one layer than the
// renderer draws, every feature gets its ObjId, each map gets its coverage
// (area layer 49), the overview map gets simplified copies of the major
// classes, and the catalogue records ("GisBase") are filled.
//
// Maps in catalogue order: the region maps "00000002", "00000003", ... (grid
// rows from the south, cells from the west), then the overview map
// "00000001", the system's default base map. Every map shares the one
// projection record.
//
// Memory: each region map is built with its routing network before the
// next, and the builder gives up the features it was made of as soon as
// no later map draws them, so its own copies shrink as the package grows.
#pragma once

#include <array>
#include <iosfwd>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/map_model.h"
#include "tools/lib/route_network.h"
#include "tools/mapmake/map_projection.h"

namespace mapmake {

struct SourceFeature {
  int layerCode = 0;
  std::string name;                // in the map code page
  std::vector<PlanePoint> points;  // map units; an area's ring is closed
  std::array<uint8_t, 3> category{};
  // Roads: the network node of each point (0 for none), one per point or
  // none at all. Two named roads cross where they share a node, and any two
  // routed roads join there.
  std::vector<int64_t> nodes;
  // Roads: the way it comes from, for the turn restrictions that name it
  // (0: none); and whether cars may not use it (drawn, not routed).
  int64_t way = 0;
  bool noCars = false;
};

// A turn restriction between source ways: from `from` through the via node
// (or along the via ways, in order) into `to` is banned (no_*), or is the
// only way on (only_*).
struct SourceRestriction {
  bool only = false;
  int64_t from = 0;
  int64_t to = 0;
  int64_t viaNode = 0;
  std::vector<int64_t> viaWays;
};

// Speeds of the routed road classes in km/h where no speed limit is tagged:
// motorway 100, trunk 80, primary 60, secondary 50, tertiary 40, motorway
// link 40, unclassified and residential 30, service 20, ferry 10.
// Pedestrian streets are not routed.
std::map<int, int> DefaultClassSpeeds();

// A house number on a named street.
struct SourceAddress {
  std::string street;  // in the map code page
  int32_t number = 0;
  PlanePoint at;
};

// A node shared by two named roads of different names, both in one region
// map: the pieces of the two roads through it, and where it lies.
struct MapJunction {
  size_t map = 0;  // index in the package's maps
  uint32_t road = 0;
  uint32_t other = 0;
  tools::MapPoint at{};
};

// The layer codes the overview map copies: land cover and water, motorways
// to primary roads and ferries, cities and towns.
std::set<int> DefaultOverviewLayers();

struct BuildOptions {
  std::string version = "2.0.0.2";  // "2.0.0.1": plain tables
  double regionSize = 50000;        // side of a region cell in map units; 0: one region map
  // Where the grid of region cells starts; by default the data's south-west
  // corner (rounded down to whole units).
  std::optional<PlanePoint> gridOrigin;
  double tileSize = 8000;           // largest tile side in map units (at most 30,000)
  // Each region map also draws its neighbours' features within this many
  // map units of its cell (copies for drawing and search, never routed), so
  // a view near a border shows both sides; 0: none.
  double borderMargin = 0;
  std::string styleName = "DAY";    // the maps' default style member
  std::set<int> overviewLayers = DefaultOverviewLayers();
  // The routing network of each region map (member tables 1 and 2), from
  // the roads of the classes given a speed; off: no network.
  bool routing = true;
  std::map<int, int> classSpeeds = DefaultClassSpeeds();
  // Route modes whose border matrices are written; the engine computes the
  // others when a route needs them.
  std::vector<int32_t> modeKeys = {1, 2, 3, 4, 5, 6};
};

// The routing networks of all region maps together.
struct RoutingStats {
  tools::NetworkStats network;    // summed over the region maps
  int64_t noCarRoads = 0;         // roads closed to cars, drawn only
  int64_t restrictions = 0;       // taken
  int64_t restrictionsAcrossMaps = 0;  // whose ways lie in different region maps: dropped
  int64_t restrictionsUnknownWays = 0;  // naming a way no routed road came from: dropped
  int64_t borderCuts = 0;        // roads cut at region-map borders (twin border nodes)
  int64_t mapBorderNodes = 0;    // border nodes the province files list
};

// The routing counts for people: nodes, arcs, junctions, border nodes and
// restrictions written, and what was dropped, by reason.
void PrintRouting(const RoutingStats& stats, std::ostream& out);


struct BuildStats {
  std::map<int, int64_t> regionFeatures;    // by layer code, region maps (coverage included)
  std::map<int, int64_t> overviewFeatures;  // by layer code
  int64_t collapsed = 0;        // features that rounded to too few points
  int64_t stepsSplit = 0;       // points inserted into steps too long for 16 bits
  int64_t linesCut = 0;         // roads cut into pieces of at most 5,000 points
  int64_t ringsThinned = 0;     // area rings simplified to 5,000 points
  int64_t absolute = 0;         // region features kept in tile 0 (absolute positions)
  int64_t marginFeatures = 0;   // neighbours' features copied into a region map near its border
  int regionMaps = 0;
  int tiles = 0;                // of the region maps
  int roadGapTiles = 0;         // of those, tiles holding only stretches of roads outside the others
  RoutingStats routing;
};

namespace detail {
struct PlacedFeature;
struct PlacedRoad;
}

class PackageBuilder {
 public:
  PackageBuilder(const MapProjection& projection, BuildOptions options);
  ~PackageBuilder();

  // Takes a feature; its geometry is made whole at once (see BuildStats).
  void Add(SourceFeature feature);
  // Takes an address, kept for the search indexes (search_indexes.h).
  void AddAddress(SourceAddress address);
  // Takes a turn restriction for the routing networks.
  void AddRestriction(SourceRestriction restriction);
  // The package. Throws std::invalid_argument when no feature was added.
  // A builder builds once: the package takes over its features (a second
  // Build finds none).
  tools::MapPackage Build(BuildStats* stats);

  // After Build: the junctions of named roads in the region maps (a node
  // whose roads fell into different region maps gives none), and the
  // addresses taken.
  const std::vector<MapJunction>& junctions() const { return junctions_; }
  const std::vector<SourceAddress>& addresses() const { return addresses_; }

 private:
  // A point of a named road that is a network node, as the road is added:
  // a flat list of these, sorted by node once all are in, holds the half
  // million of a large extract in a third of the room a map of lists took.
  struct NodePoint {
    int64_t node;
    size_t source;
    tools::MapPoint at;
  };
  // A node point of a junction candidate; after the build, the road piece
  // it lies on (the first placed piece of its source with the point as a
  // vertex).
  struct NodeUse {
    size_t source;
    tools::MapPoint at;
    bool placed = false;
    size_t map = 0;
    uint32_t id = 0;
  };
  // Two named roads of different names through one node.
  struct JunctionUses {
    NodeUse* a;
    NodeUse* b;
  };
  // Where the network of one region map comes from, besides its roads.
  struct NetworkSources;

  // A road of a class given a speed that cars may use.
  bool Routed(const detail::PlacedFeature& f) const;
  // The candidates for junctions, in node order; the node points go, the
  // uses of the candidates' nodes stay in nodeUses_, and the road names go.
  std::vector<JunctionUses> JunctionCandidates();
  // Routed roads cut where they cross a line of the region grid, both
  // pieces ending on the same whole point there (a twin border node): the
  // pieces go to cutPieces_, and each cut road's own geometry goes.
  // Returns the range of pieces of each cut road, by feature.
  std::map<size_t, std::pair<size_t, size_t>> CutRoadsAtCells(double originX, double originY, double cell,
                                                              const tools::MapBox& data, RoutingStats* stats);
  // The network of one region map from its placed roads, taking their
  // geometry when `take` (no later map draws them).
  void AddNetwork(tools::RegionMap* map, const std::vector<detail::PlacedRoad>& roads, const NetworkSources& sources,
                  bool take, RoutingStats* stats) const;

  const MapProjection& projection_;
  BuildOptions options_;
  std::vector<detail::PlacedFeature> features_;
  std::vector<detail::PlacedFeature> cutPieces_;  // the pieces of roads cut at region borders
  BuildStats stats_;
  size_t sources_ = 0;
  std::vector<tools::MapPoint> cellCuts_;  // where roads were cut at region borders
  std::vector<NodePoint> nodePoints_;  // in the order added
  std::vector<NodeUse> nodeUses_;      // from JunctionCandidates on, by node
  std::map<size_t, std::string> roadNames_;  // named roads with nodes, by source
  std::vector<MapJunction> junctions_;
  std::vector<SourceAddress> addresses_;
  std::vector<SourceRestriction> restrictions_;
  // Pairs of road nodes that rounded to one whole point.
  std::vector<std::pair<int64_t, int64_t>> sameNodes_;
};

inline constexpr char kOverviewMapName[] = "00000001";
// Extent values of the catalogue: they choose the road-match distance.
inline constexpr int32_t kRegionExtent = 10000;
inline constexpr int32_t kOverviewExtent = 60000;

}  // namespace mapmake
