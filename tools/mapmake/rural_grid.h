// A synthetic rural area for route planning tests: farm roads on a grid of
// `spacing` map units over `width` x `height` units, each stretch between
// two crossings a road of its own that winds a little, villages (a place
// and a short dead-end street) at some crossings, a motorway running
// diagonally over the grid on bridges (it meets the grid only at its two
// interchanges), and a divided trunk road across the middle whose two
// one-way carriageways lie 30 units apart, joined to each farm road it
// crosses, a lane closed to cars into one block, and a wood 14 km long across the south (centred in the west
// half, reaching far into the east: cut into region maps, its map is a
// western one). Built through the map compiler's package builder (its tiling:
// tiles of at most `tileSize` units, the routing regions), so roads pass
// through corners of tiles that hold no crossing of their own, as they do
// on real extracts. The maps carry the search indexes (names, crossroads).
//
// Map units are metres, anchored at a point of the real world so that the
// route command can plan in longitude and latitude as well.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/map_model.h"
#include "tools/mapmake/map_projection.h"
#include "tools/mapmake/package_builder.h"

namespace mapmake {

struct RuralGridOptions {
  double width = 20000;
  double height = 16000;
  double spacing = 2000;    // between farm roads
  double tileSize = 2500;   // the compiler's largest tile
  double regionSize = 0;    // 0: one region map
  double borderMargin = 0;  // each region map also draws its neighbours' features this near
  std::string version = "2.0.0.2";
  int32_t codePage = 936;  // of the names and class labels: GBK, or a single-byte page (1252)
  // Roads that no route may leave or reach, as real extracts hold them: a
  // pocket of streets joined to the grid only by a footpath, a one-way road
  // from a crossing into a block that ends nowhere, and an island street
  // 3 km east of the grid.
  bool dividedParts = false;
};

struct RuralGrid {
  tools::MapPackage package;
  BuildStats stats;
  RuralGridOptions options;
  // The crossings of farm roads (every one joins four stretches, three at
  // the edges), in map units.
  std::vector<tools::MapPoint> crossings;
  // A point midway along a stretch of each carriageway of the divided road
  // (the eastbound one south of the westbound one), and the direction each
  // may be driven (+1 east, -1 west).
  struct Carriageway {
    tools::MapPoint middle;
    int direction;
  };
  std::vector<Carriageway> carriageways;
  tools::MapBox longWood{};  // the long wood's box
  // Each village: its crossing and its place point.
  struct Village {
    tools::MapPoint crossing;
    tools::MapPoint place;
  };
  std::vector<Village> villages;
  // A lane closed to cars (drawn, not routed) into the block north-east of
  // a crossing: its middle, and the crossing it leaves from.
  tools::MapPoint privateLane{}, privateLaneCrossing{};
  // With dividedParts: the pocket (a ring of streets and a street off it,
  // in the block north-east of a crossing; the footpath to the farm road
  // south of it is closed to cars), a point on its street off the ring and
  // its ring's box; the one-way stub (from crossing (5, 2) north-west, cut
  // by the region-map line near that crossing when the grid is cut into
  // maps of 10 km): the crossing and its dead end; the one-way lane (from
  // a dead end south-east of crossing (8, 6) into that crossing, in the
  // north-east map when the grid is cut): its crossing and its dead end; a
  // point on the island's street.
  tools::MapPoint pocketStreet{};
  tools::MapBox pocketRing{};
  tools::MapPoint stubCrossing{}, stubEnd{};
  tools::MapPoint laneCrossing{}, laneEnd{};
  tools::MapPoint island{};
};

// Where the area's south-west corner lies, in degrees and in map units.
inline constexpr double kRuralLon = 116.20;
inline constexpr double kRuralLat = 39.60;
inline constexpr double kRuralOrigin = 1000;

RuralGrid MakeRuralGrid(const RuralGridOptions& options = {});

// The projection of the rural grid's package.
MapProjection RuralGridProjection();

}  // namespace mapmake
