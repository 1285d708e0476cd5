// What lies near a point of an open map: the tiles whose rectangles overlap
// a square around it, and the features of given layers nearest to it (road
// links for map matching and route ends). Results go to the caller's own
// buffers, so render threads, the navigation worker and the window thread
// never share them. The layer tables walked must stay loaded during a call.
#pragma once

#include <cstdint>

#include "kit/geom_point.h"
#include "kit/obj_id.h"

struct MapContext;

// Tile lists hold tile 0 (features with absolute positions) first, then at
// most 1,023 tile numbers.
inline constexpr int32_t kCellListMax = 1024;

// One candidate of Geom_NearestLinksInBox.
struct LinkCandidate {
  float distance;  // kit::kNoDistance while empty
  float footX;
  float footY;
  kit::ObjId id;  // invalid while empty
  int32_t atEnd;  // 1 when the point is the end vertex of the matched segment
};
static_assert(sizeof(LinkCandidate) == 20);

// The box x +- h, y +- h (h taken as |h|).
struct SquareBox {
  float minX, minY, maxX, maxY;
};
SquareBox SquareAround(float x, float y, float halfSize);

// Writes 0, then the numbers (1..n, in table order) of the tiles whose
// rectangles overlap the box x +- h, y +- h, edges included, into `cells`,
// at most `room` entries and at most kCellListMax. With h = 0 the tiles that
// hold the point. A map without a tile table gives 0 alone. Returns the
// number of entries written (0 when there is no room or no map).
int32_t Geom_CellsInBox(const MapContext* map, float x, float y, float halfSize, int32_t* cells,
                        int32_t room);

// A caller's test of a candidate (its id and foot): only those it keeps
// are candidates.
struct LinkFilter {
  bool (*keep)(void* user, kit::ObjId id, float footX, float footY);
  void* user;
};

// The features of the layer codes nearest to (x, y) within h: up to `wanted`
// candidates in `out`, ascending by distance (a later find goes before an
// equal distance). Roads marked drawn only (while the map's attributes are
// loaded) are passed, and so are those `filter` (when given) does not keep.
// Every entry of `out` is set, the unfilled ones empty. Returns the number
// filled; 0 for no room, no codes or no map.
int32_t Geom_NearestLinksInBox(const MapContext* map, int32_t codeCount, const int32_t* layerCodes,
                               float x, float y, float halfSize, int32_t wanted,
                               LinkCandidate* out, const LinkFilter* filter = nullptr);

// One polyline's part of the search: over the segments that meet `box`, the
// hit of kit::Geom_PointOnPolyline within `tolerance` nearest to (x, y) and
// at most best->distance away replaces *best (distance, foot, end flag; the
// id is the caller's). True when *best was replaced. Reads points[0 ..
// count - 1] only.
bool Geom_NearestOnPolyline(const kit::PointF* points, int32_t count, float x, float y,
                            const SquareBox& box, float tolerance, LinkCandidate* best);
