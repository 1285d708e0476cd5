// Where a point of interest mapped as an area goes: a point well inside the
// area's ring, so that its icon and name sit on the area even when the ring
// is L-shaped or hollow-looking and its centroid lies outside.
#pragma once

#include <vector>

#include "tools/mapmake/map_projection.h"

namespace mapmake {

// The middle of the widest inside stretch along a few parallels across the
// ring (closed or not). A ring without a stretch (fewer than three points,
// or no width) gives the middle of its box.
GeoPoint LabelPoint(const std::vector<GeoPoint>& ring);

// Twice the signed area of a ring in degree units (positive anticlockwise).
double RingArea2(const std::vector<GeoPoint>& ring);

}  // namespace mapmake
