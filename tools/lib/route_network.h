// The routing network of a region map built from its roads: routing nodes
// where roads meet (a network node shared by two road passes or more),
// where roads end, where a road crosses from one region (tile) into another
// (a border node on each side, twins of each other) and wherever an arc
// would pass its 16-bit length; junction records where more than two road
// passes meet (a node holds two); arc speeds from the road or its class;
// one-way roads as arcs banned after every arrival; U-turns banned except at
// nodes with one arc; turn restrictions (via a node: ban bits; via ways:
// turn records); and the border cost matrices of each route mode, computed
// with the flat search (route_flat.h).
//
// Everything runs on the caller's thread but the matrices: their searches,
// a region at a time, share out among a thread per processor the process
// may run on (the caller's among them), all ended when the call returns.
//
// A point lies in the region of the first tile whose box holds it (edges
// included), as the system looks its regions up. Two arcs never join the
// same two nodes (one of them gets a node in its middle), and border nodes
// have one arc in their region, so a search never passes through one.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/lib/map_model.h"
#include "tools/lib/route_net_writer.h"

namespace tools {

struct NetworkRoad {
  uint32_t id = 0;                // ObjId of the road feature; its class is its layer code
  std::vector<MapPoint> points;   // whole map units, as the feature keeps them
  std::vector<int64_t> nodes;     // per point the network node it is (0: a shape point)
  bool oneWay = false;            // open only in the direction of its points
  int speedKmh = 0;               // 0: the class speed
};

struct NetworkRestriction {
  bool only = false;                       // only_*: every other way on is banned
  std::vector<uint32_t> from;              // road ids of the from way (its pieces)
  std::vector<uint32_t> to;                // road ids of the to way
  std::vector<std::vector<uint32_t>> via;  // via ways in order (their pieces); empty: via node
  int64_t viaNode = 0;
};

struct NetworkOptions {
  std::map<int, int> classSpeeds;  // the routable road layer codes and their speeds in km/h
  std::map<int, int> roadTypes;    // road type of a layer code for route types 3-6 (1 if absent)
  std::vector<int32_t> modeKeys = {1, 2, 3, 4, 5, 6};  // route modes given matrices
  float timeDivisor = 3.6f;
  float distanceScale = 10.0f;
  double metresPerUnit = 1.0;  // of the map's projection, for the matrices
  float lengthFactor = 1.0f;   // the map's arc length factor
  // Points on the map's own border where the compiler cut roads that go on
  // in a neighbouring map: a road ending exactly at one gets a border node
  // there that leads to no region of this map (a map-border entry).
  std::vector<MapPoint> mapBorders;
};

struct NetworkStats {
  int64_t roads = 0;          // roads of routable classes taken
  int64_t nodes = 0;          // ordinary nodes (junction members included)
  int64_t arcs = 0;           // links between two nodes (two directed arcs each)
  int64_t junctions = 0;      // junction records
  int64_t borders = 0;        // border nodes (both sides counted)
  int64_t oneWayArcs = 0;     // arcs banned against a one-way road
  int64_t nodeRestrictions = 0;  // restrictions via a node, as ban bits
  int64_t turnRecords = 0;       // restrictions via ways, as turn records
  std::map<std::string, int64_t> dropped;  // what could not be kept, by reason
};

// The network of `map`'s roads over its tiles. Throws std::invalid_argument
// when a region would pass what a search can hold.
RouteNetRec BuildRouteNetwork(const RegionMap& map, const std::vector<NetworkRoad>& roads,
                              const std::vector<NetworkRestriction>& restrictions,
                              const NetworkOptions& options, NetworkStats* stats);

// The region of a point: the first tile (1..n) whose box holds it, -1 none.
int RegionOfPoint(const RegionMap& map, MapPoint p);

// The border cost matrices of the network's mode keys (replacing any held).
void ComputeBorderMatrices(RouteNetRec* net, const NetworkOptions& options);

}  // namespace tools
