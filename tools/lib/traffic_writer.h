// Writers of the traffic overlay's files: the link index of a city (".bin"
// with longitude and latitude, ".bi1" with map units; a 16-byte header, one
// 16-byte record a link, then the points as 32-bit float pairs) and the
// traffic state file (".com": three big-endian counts, a table of 32 groups
// of 16 one-byte cells, the id bytes the cells count, then three-byte
// records). Written from the formats, for the tests, the fuzz seeds and the
// demo's traffic folder.
//
// Runs on the calling thread (a maker, a test); keeps no state between
// calls, so no busy word.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/map_model.h"

namespace tools {

struct TrafficLink {
  int32_t id = 0;
  std::vector<std::pair<float, float>> points;  // (lon, lat) or (x, y)
};

// One link's traffic: status 0 to 3 (or more in a record), direction 0 to 3.
struct TrafficState {
  int32_t link = 0;
  int32_t status = 0;
  int32_t direction = 0;
};

// The link index: header (n, record offset 16, point start, point end),
// the records (id, point count, first value in int32 units, 0) and the points.
std::string LinkIndexBytes(const std::vector<TrafficLink>& links);

// The traffic state file. States whose link lies below 8,192 with a status of
// 0 to 3 go into the cells (grouped by the link's high byte, ordered by
// status and direction); the others, and all when `recordsOnly`, become
// records (links below 65,536). `count0` fills the first, unused count.
std::string TrafficStateBytes(const std::vector<TrafficState>& states, bool recordsOnly = false,
                              uint16_t count0 = 0);

// A status for every link id below `count` (as far as the format can name
// them), cycling through 0 to 4 from `seed` so that each colour shows.
std::vector<TrafficState> CyclingStates(int32_t count, int32_t seed = 0);

// The car roads of a region map (road layers up to the motorways, ferries
// and pedestrian streets left out) as links in map units, the ".bi1" form,
// in the map's reading order (tile by tile, layer by layer): link id = the
// road's index in that order.
std::vector<TrafficLink> RoadTrafficLinks(const RegionMap& map);

// Writes bytes to a host file; false on failure.
bool WriteTrafficFile(const std::string& hostPath, const std::string& bytes);

}  // namespace tools
