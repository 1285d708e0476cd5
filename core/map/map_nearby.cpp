/*
 * Finds the tiles around a point and the features nearest to it. Geom_NearestLinksInBox takes its
 * tile list from Geom_CellsInBox, walks every given layer of those tiles, decodes each feature's
 * polyline and lets Geom_NearestOnPolyline find its closest foot. Accepted finds go into a sorted
 * list in the caller's buffer, and a full list narrows the box for the segments still to come.
 */
#include "core/map/map_nearby.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "core/map/layer_cursor.h"
#include "core/map/map_attr.h"
#include "core/map/map_context.h"
#include "kit/geom_polyline.h"

namespace {

bool Overlaps(const TileRecord& tile, const SquareBox& box) {
  return tile.minX <= box.maxX && tile.maxX >= box.minX && tile.minY <= box.maxY &&
         tile.maxY >= box.minY;
}

// Wholly above, below, left or right of the box.
bool SegmentOutside(kit::PointF a, kit::PointF b, const SquareBox& box) {
  // A cheap test on the segment's extent only. With a box from 0 to 10 on both axes, the segment
  // (-5, 8) to (2, 15) misses the corner yet passes here, and is left to the exact distance test.
  return std::max(a.x, b.x) < box.minX || std::min(a.x, b.x) > box.maxX ||
         std::max(a.y, b.y) < box.minY || std::min(a.y, b.y) > box.maxY;
}

LinkCandidate EmptyCandidate() {
  LinkCandidate c{kit::kNoDistance, 0, 0, 0, 0};
  kit::ObjId_SetInvalid(&c.id);
  return c;
}

// Inserts into the ascending list of `room` entries, before equal distances;
// the last entry drops out.
void InsertCandidate(LinkCandidate* list, int32_t room, const LinkCandidate& c) {
  // Example with room 3: inserting 5 into 2, 5, 9 stops at index 1 and gives 2, new 5, old 5; the
  // 9 drops out.
  int32_t at = 0;
  while (at < room && list[at].distance < c.distance) ++at;
  if (at == room) return;
  std::copy_backward(list + at, list + room - 1, list + room);
  list[at] = c;
}

}  // namespace

SquareBox SquareAround(float x, float y, float halfSize) {
  const float h = std::fabs(halfSize);
  return {x - h, y - h, x + h, y + h};
}

int32_t Geom_CellsInBox(const MapContext* map, float x, float y, float halfSize, int32_t* cells,
                        int32_t room) {
  if (!map || !cells || room <= 0) return 0;
  const int32_t limit = std::min(room, kCellListMax);
  const SquareBox box = SquareAround(x, y, halfSize);
  int32_t n = 0;
  cells[n++] = 0;
  if (!map->tiles) return n;
  // Tile numbers start at 1 while the table starts at 0, hence t - 1.
  for (int32_t t = 1; t <= map->tileCount && n < limit; ++t)
    if (Overlaps(map->tiles[t - 1], box)) cells[n++] = t;
  return n;
}

bool Geom_NearestOnPolyline(const kit::PointF* points, int32_t count, float x, float y,
                            const SquareBox& box, float tolerance, LinkCandidate* best) {
  bool replaced = false;
  for (int32_t i = 0; i + 1 < count; ++i) {
    if (SegmentOutside(points[i], points[i + 1], box)) continue;
    kit::PointF foot;
    int32_t index = 0;
    float distance = 0;
    // Each segment is passed as a polyline of two points, so index 1 means its end vertex. An
    // equal distance is not rejected, so of two equally near segments the later one stands.
    if (!kit::Geom_PointOnPolyline(points + i, 2, x, y, &foot, &index, tolerance, &distance) ||
        distance > best->distance)
      continue;
    best->distance = distance;
    best->footX = foot.x;
    best->footY = foot.y;
    best->atEnd = index == 1 ? 1 : 0;
    replaced = true;
  }
  return replaced;
}

int32_t Geom_NearestLinksInBox(const MapContext* map, int32_t codeCount, const int32_t* layerCodes,
                               float x, float y, float halfSize, int32_t wanted,
                               LinkCandidate* out, const LinkFilter* filter) {
  if (!out || wanted <= 0) return 0;
  // Filled before the remaining checks, so the caller gets empty entries even when the search
  // returns 0 early.
  std::fill(out, out + wanted, EmptyCandidate());
  if (!map || !layerCodes || codeCount <= 0) return 0;
  int32_t cells[kCellListMax];
  const int32_t cellCount = Geom_CellsInBox(map, x, y, halfSize, cells, kCellListMax);
  std::unique_ptr<FeaturePolyline> polyline(new (std::nothrow) FeaturePolyline);
  if (!polyline) return 0;
  const float tolerance = std::fabs(halfSize);
  SquareBox box = SquareAround(x, y, halfSize);
  LinkCandidate& last = out[wanted - 1];
  int32_t held = 0;
  for (int32_t k = 0; k < codeCount; ++k) {
    for (int32_t c = 0; c < cellCount; ++c) {
      const uint8_t* roads = Attr_RoadRun(map, cells[c], layerCodes[k]);
      LayerCursor cursor;
      for (const FeatureView* f = Layer_First(map, cells[c], layerCodes[k], &cursor); f;
           f = Layer_Next(map, &cursor)) {
        if (Attr_DrawnOnly(roads, cursor.index)) continue;
        const int32_t count = Feature_DecodePolyline(map, f, polyline.get());
        LinkCandidate best = EmptyCandidate();
        // `last` refers to the list's final entry, whose distance is kNoDistance until the list is
        // full. Afterwards a feature must be strictly nearer than the worst one held to get in.
        best.distance = last.distance;
        if (!Geom_NearestOnPolyline(polyline->points, count, x, y, box, tolerance, &best) ||
            !(best.distance < last.distance))
          continue;
        std::memcpy(&best.id, f->id, sizeof best.id);
        // The filter runs after the distance test, so it sees only candidates that would enter the
        // list; one it refuses leaves list and box as they were.
        if (filter && !filter->keep(filter->user, best.id, best.footX, best.footY)) continue;
        InsertCandidate(out, wanted, best);
        held = std::min(held + 1, wanted);
        // With wanted 2, half size 50 and distances 3 and 7 held, the box shrinks to 7 either way,
        // since nothing farther can enter any more.
        if (held == wanted) box = SquareAround(x, y, last.distance);
      }
    }
  }
  return held;
}
