// The search indexes of a built package's maps (search_index_writer.h):
//  - the name index of every map: each named area and point, and each
//    road name once (its first piece in the order the crossroad search
//    walks: tiles, then layers, then features), keyed by NameKeys;
//  - the crossing index of every region map: for each road name with
//    junctions, keyed by that first piece, the roads of other names that
//    share a node with it and where (one crossing per other name and
//    place);
//  - the keyed index of every region map: the house numbers of a street
//    under the piece of that street nearest to each address (within
//    kAddressReach), in the group of the piece's tile when the address
//    fits its offsets, else in group 0.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/lib/map_model.h"
#include "tools/lib/name_keys.h"
#include "tools/mapmake/package_builder.h"

namespace mapmake {

inline constexpr double kAddressReach = 300;  // map units from an address to its street

struct SearchIndexStats {
  int64_t nameEntries = 0;
  int64_t crossingRoads = 0;  // road names with crossings
  int64_t crossings = 0;      // crossings written (each junction twice, once per road)
  int64_t houseNumbers = 0;
  int64_t addressesDropped = 0;  // no street of their name near them
};

SearchIndexStats AddSearchIndexes(tools::MapPackage* package,
                                  const std::vector<MapJunction>& junctions,
                                  const std::vector<SourceAddress>& addresses,
                                  const tools::NameKeys& keys);

}  // namespace mapmake
