/*
 * Draws repeatable pairs of road junctions from an extract. JunctionHandler counts how often
 * drivable ways use each node, and RoutePairs keeps the nodes used at least twice, then draws from
 * them until it has enough pairs that lie far enough apart. Every failure surfaces as an
 * exception, never as a shorter list.
 */
#include "tools/mapmake/route_pairs.h"

#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/visitor.hpp>

#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <stdexcept>

#include "tools/lib/map_layer_plan.h"
#include "tools/mapmake/node_location_index.h"
#include "tools/mapmake/osm_input.h"
#include "tools/mapmake/osm_rules.h"

namespace mapmake {

namespace {

constexpr double kEarthRadius = 6371000;
constexpr int kDrawsPerPair = 1000;

// Treats the small patch between the points as flat, shrinking longitude by the cosine of the mean
// latitude: a degree of latitude is about 111 km, a degree of longitude at 60 degrees half that.
double Metres(const tools::PeerPoint& a, const tools::PeerPoint& b) {
  const double rad = std::numbers::pi / 180;
  const double x = (b.lon - a.lon) * rad * std::cos((a.lat + b.lat) / 2 * rad);
  const double y = (b.lat - a.lat) * rad;
  return kEarthRadius * std::hypot(x, y);
}

class JunctionHandler : public osmium::handler::Handler {
 public:
  void way(const osmium::Way& way) {
    auto road = ClassifyRoad(way.tags());
    if (!road || road->layer == tools::road_layer::kPedestrian || road->layer == tools::road_layer::kFerry ||
        ClosedToCars(way.tags()))
      return;
    for (const osmium::NodeRef& n : way.nodes()) {
      // Nodes without a known location are passed over, since ignore_errors lets the reading
      // continue past them.
      if (!n.location().valid()) continue;
      Use& u = uses[n.ref()];
      ++u.count;
      u.at = {n.location().lon(), n.location().lat()};
    }
  }
  struct Use {
    int count = 0;
    tools::PeerPoint at;
  };
  // Ordered by node id, which fixes the order of the list the draws index into.
  std::map<int64_t, Use> uses;
};

}  // namespace

std::vector<RoutePair> RoutePairs(const std::string& extract, const RoutePairOptions& options) {
  using Index = NodeLocationIndex;
  JunctionHandler junctions;
  try {
    OsmInputOptions input;
    input.entities = osmium::osm_entity_bits::node | osmium::osm_entity_bits::way;
    Index index;
    osmium::handler::NodeLocationsForWays<Index> locations{index};
    locations.ignore_errors();
    // The location handler comes first, so that way nodes have their coordinates when junctions
    // sees them.
    ApplyOsm(extract, input, locations, junctions);
  } catch (const std::exception& e) {
    throw std::runtime_error(extract + ": " + e.what());
  }
  std::vector<std::pair<int64_t, tools::PeerPoint>> nodes;
  for (const auto& [id, use] : junctions.uses)
    if (use.count >= 2) nodes.push_back({id, use.at});
  if (nodes.size() < 2) throw std::runtime_error(extract + ": fewer than two road junctions");
  std::mt19937 draw(options.seed);
  std::vector<RoutePair> pairs;
  while (pairs.size() < options.count) {
    for (int tries = 0;; ++tries) {
      if (tries == kDrawsPerPair) throw std::runtime_error(extract + ": no two junctions far enough apart");
      // Two separate statements fix which draw becomes the start; rejected tries use up draws too.
      const auto& a = nodes[draw() % nodes.size()];
      const auto& b = nodes[draw() % nodes.size()];
      if (a.first == b.first || Metres(a.second, b.second) < options.minMetres) continue;
      pairs.push_back({a.second, b.second, a.first, b.first});
      break;
    }
  }
  return pairs;
}

}  // namespace mapmake
