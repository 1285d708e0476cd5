// A flat, edge-based Dijkstra with a binary heap over a whole routing
// network model (route_net_writer.h): states are a node slot and the arc it
// was reached by, and a border node crosses to its twin at no cost. It
// applies the format's rules as a router of the format must: arc bans per
// arrival arc, complex junctions entered and left by their arms, turn
// records matched along the path found so far (within a region), a start
// node left by any arc not banned after every arrival, costs by route type
// (route type 1 distance, the others time with the format's 8-unit allowance
// per arc).
//
// The map compiler computes the border cost matrices with it; tests and
// benchmarks use it as the reference the system's hierarchical search is
// held against.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/lib/route_net_writer.h"

namespace tools {

struct FlatCosts {
  int type = 2;              // 1 shortest, 2 fastest, 3-6 as the format's route types
  float lengthFactor = 1.0f;  // the map's arc length factor
  std::array<int, 50> roadTypes;  // road type of each class 200-249 (1 ordinary)
  FlatCosts() { roadTypes.fill(1); }
};

struct FlatNode {
  int region;
  int slot;
};

struct FlatRoute {
  float cost;                   // link-level units (map units, or map units per km/h)
  std::vector<FlatNode> nodes;  // start to target, border crossings twice
  int64_t settled = 0;          // states settled by the search
};

class FlatRouter {
 public:
  FlatRouter(const RouteNetRec& net, const FlatCosts& costs);

  // Within region r, from each of its border nodes left without an arrival:
  // the cheapest cost at each of its border slots (1e38 when not reached).
  // Searches of a router share nothing, so threads may call this at once.
  std::vector<std::vector<float>> BorderMatrix(int r, bool turns) const;
  // The cheapest route from node (r, s) to node (r2, t) over the whole
  // network, or none.
  std::optional<FlatRoute> Between(FlatNode start, FlatNode target, bool turns) const;
  // From one start to each target: element i is the route Between(start,
  // targets[i], turns) gives, read off one search instead of one a target
  // (the search settles states in the same order and stops once every
  // target is reached).
  std::vector<std::optional<FlatRoute>> ToEach(FlatNode start, const std::vector<FlatNode>& targets,
                                               bool turns) const;

  // The cost of leaving `node` of region r by `arc` (the arc's length x 10,
  // the length factor when `withFactor`, then the route type's cost); none
  // when the arc is excluded.
  std::optional<float> ArcCost(const RouteNodeRec& node, int arc, bool withFactor) const;

  const RouteNodeRec& Node(int r, int slot) const;
  int Slots(int r) const { return net_.regions[r].slots(); }

 private:
  struct Search;
  const RouteNetRec& net_;
  FlatCosts costs_;
  std::vector<int64_t> base_;  // first state of each region
};

}  // namespace tools
