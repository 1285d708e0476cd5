// Reads an OpenStreetMap extract (.osm.pbf, .osm, .osm.bz2, ...) with
// libosmium and hands every kept feature to a sink in longitude and latitude,
// counting what it keeps and drops (osm_rules.h says which is which).
//
// Roads are whole ways, their points turned round where the way is one-way
// against its direction; a road without a name goes by its `ref`. Areas
// come from closed ways and multipolygon relations assembled by libosmium;
// each outer ring becomes a feature, inner rings are left out (the tables
// hold simple rings). Points are tagged nodes, and areas of a
// point-of-interest class give one point inside their largest outer ring.
// Rivers and canals mapped as lines become water areas of their width
// (line_buffer.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/lib/map_model.h"
#include "tools/mapmake/admin_areas.h"
#include "tools/mapmake/map_projection.h"
#include "tools/mapmake/sea_areas.h"

namespace mapmake {

struct OsmFeature {
  tools::FeatureKind kind;
  int layer;
  std::string name;  // UTF-8, empty when unnamed
  std::vector<GeoPoint> points;
  std::array<uint8_t, 3> category;
  std::vector<int64_t> nodes;  // roads: the node id of each point
  int64_t way = 0;             // roads: the way's id
  bool noCars = false;         // roads: closed to cars (access tags), drawn only
  // Place nodes: the rank of their kind as they name a region map (osm_rules.h
  // PlaceRank; -1 for any other feature) and their population tag (0: none).
  int placeRank = -1;
  int64_t population = 0;
};

// A turn restriction (type=restriction, restriction=no_* or only_*) by the
// ids of its ways and via node.
struct OsmRestriction {
  bool only = false;
  int64_t from = 0;
  int64_t to = 0;
  int64_t viaNode = 0;            // 0 when via ways
  std::vector<int64_t> viaWays;   // in the relation's order
};

// A house number on a street (addr:housenumber and addr:street of a node,
// or of an area at its label point).
struct OsmAddress {
  std::string street;  // UTF-8
  std::string number;  // as tagged
  GeoPoint at;
};

struct OsmCounts {
  int64_t nodes = 0, ways = 0, relations = 0;  // read
  std::map<std::string, int64_t> kept;         // objects by class key
  std::map<std::string, int64_t> keptNamed;    // ... that have a name
  std::map<std::string, int64_t> keptRings;    // areas: outer rings by class key
  int64_t innerRings = 0;                      // left out
  int64_t pointsFromAreas = 0;                 // points of interest mapped as areas
  int64_t waterLines = 0;                      // rivers and canals widened into areas
  int64_t addresses = 0;                       // house numbers with their street
  int64_t restrictions = 0;                    // turn restrictions taken
  int64_t noCarRoads = 0;                      // roads kept but closed to cars
  int64_t roadsByRef = 0;                      // roads without a name, named by their ref
  SeaStats sea;                                // built from natural=coastline
  std::map<std::string, int64_t> dropped;      // by main tag, see DropReason
  GeoBox box;                                  // of the kept features
};

struct OsmReadOptions {
  // Tags that give a name, tried in order ("name:zh", then "name").
  std::vector<std::string> nameKeys = {"name"};
  // Largest side of a piece of sea.
  double seaPieceMetres = 8000;
  // When given, the extract's administrative areas and countries for the
  // place list are read here too, in the same passes (admin_areas.h).
  PlaceAreas* placeAreas = nullptr;
};

using OsmSink = std::function<void(OsmFeature&&)>;
using AddressSink = std::function<void(OsmAddress&&)>;
using RestrictionSink = std::function<void(OsmRestriction&&)>;

// Throws std::runtime_error when the file cannot be read. Addresses go to
// `addresses` when it is given (nodes that are nothing but an address are
// then not counted as dropped). Turn restrictions for cars go to
// `restrictions` when it is given; those that are not (another vehicle,
// conditional, a kind other than no_* and only_*, members missing) are
// counted as dropped ("restriction: ...").
void ReadOsm(const std::string& path, const OsmReadOptions& options, const OsmSink& sink,
             OsmCounts* counts, const AddressSink& addresses = {},
             const RestrictionSink& restrictions = {});

}  // namespace mapmake
