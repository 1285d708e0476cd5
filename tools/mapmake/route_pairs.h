// Start and destination pairs for comparing routes over a real extract: the
// junction nodes of the roads a car may use (nodes shared by two such ways
// or more, as the map compiler's rules classify the ways), so that every
// router puts the ends on the same roads, drawn in pairs by a fixed seed
// (std::mt19937, whose sequence is the same everywhere) at least a given
// distance apart. The same seed and extract give the same pairs, in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/routino_peer.h"

namespace mapmake {

struct RoutePair {
  tools::PeerPoint from, to;
  int64_t fromNode = 0, toNode = 0;  // the extract's node ids
};

struct RoutePairOptions {
  uint32_t seed = 19;
  size_t count = 500;
  double minMetres = 300;  // straight-line distance between the ends at least
};

// Throws std::runtime_error when the extract cannot be read or has fewer
// than two junctions.
std::vector<RoutePair> RoutePairs(const std::string& extract, const RoutePairOptions& options = {});

}  // namespace mapmake
