// Rivers and canals mapped as lines become thin water areas: the line
// widened on both sides by half the water's width (GEOS's buffer, worked
// in metres on a local plane) and taken back to longitude and latitude.
#pragma once

#include <vector>

#include "tools/mapmake/map_projection.h"

namespace mapmake {

// The outer rings (closed) of the line widened by halfWidthMetres on each
// side with rounded ends; loops of the line leave no holes. Empty for a
// line of fewer than two distinct points or a width that is not positive.
std::vector<std::vector<GeoPoint>> WidenLine(const std::vector<GeoPoint>& line,
                                             double halfWidthMetres);

}  // namespace mapmake
