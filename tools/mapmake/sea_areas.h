// The sea of a coastal extract, built from its "natural=coastline" ways.
// OpenStreetMap draws the coastline with the land on its left; the ways
// rarely close within an extract, so they are closed against the extract's
// bounds: where the coast leaves the data (an open end of it that the
// extract cut, or one near the bounds' edge) a straight line joins it to
// the nearest point of the edge, as other map compilers close theirs; the
// coastline clipped to the bounds, those lines and the bounds' edge are
// noded and polygonized (GEOS) into faces, and a face is sea when the
// coastline runs along it with the face on its right. Sea faces are cut
// into squares of at most a given side (so that each piece lands in the
// region map and tile around it, and long coasts stay within the tables'
// point limits) and split further until no piece has a hole (an island),
// since the area tables hold simple rings.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/mapmake/map_projection.h"

namespace mapmake {

struct SeaStats {
  int64_t coastlineWays = 0;  // ways with at least two located nodes
  int64_t closedEnds = 0;     // ends where the coast leaves the data, closed against the bounds
  int64_t openEnds = 0;       // coastline pieces that end inside the bounds, far from their edge
  int64_t areas = 0;          // sea rings made
  // The coastline ends inside bounds that are only the box of the data:
  // no sea was written.
  bool unclosed = false;
};

// The sea rings (closed, anticlockwise) within `bounds`, each square of
// at most `pieceMetres`. No coastline, or only pieces that neither reach
// the bounds' edge nor leave the data, give no sea. A face is sea by the
// coastline along its outer ring; islands inside it decide alone only when
// the coast closes wholly against known bounds. `boundsKnown`: the bounds
// are the extract's own (its header's), not the box of its nodes; when
// they are not and the coast ends inside them, far from their edge, no sea
// is made (stats->unclosed). `leaving`: the last points of coastline ways
// before nodes the extract lacks, where the coast leaves the data however
// far they lie from the bounds' edge.
std::vector<std::vector<GeoPoint>> BuildSea(const std::vector<std::vector<GeoPoint>>& coastlines,
                                            const GeoBox& bounds, double pieceMetres,
                                            SeaStats* stats, bool boundsKnown = true,
                                            const std::vector<GeoPoint>& leaving = {});

}  // namespace mapmake
