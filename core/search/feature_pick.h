// What lies under a touched point of a map view (base API slots 109, 110
// and 111, control request 87) and which areas hold a map point (slot 51).
// The view's style decides which layers count: point layers whose point
// mode is above 0, each picked within half its text size around the point;
// area layers whose mode is above 0 and whose scale limit is above the
// view's scale. The view's scale is that of its requested parameters.
//
// Called on the host's thread; the only wait is for the map catalogue to
// be ready (30 ms polls). Tile lists and decoded outlines belong to each
// call, so picks never share scratch with the render thread or each other.
// Each function returns 0 at once for a missing view or a view without a
// map.
//
// No busy word of its own: the catalogue's ready word is only read.
#pragma once

#include <cstdint>

#include "core/search_records.h"
#include "kit/geom_point.h"
#include "kit/obj_id.h"

struct MapView;
struct MapContext;

inline constexpr double kPickReachPixels = 48.0;  // the tile square's half-size, in pixels
inline constexpr int kAreaNameBytes = 31;
inline constexpr int32_t kAreasAtPointFirst = 100;
inline constexpr int32_t kAreasAtPointLast = 105;

// Points under the point (map units): for each shown point layer (300 to
// 349) whose points lie within half their label of it, in layer, tile and
// table order, at most `maxCount` ids. Returns the number written.
int32_t Pick_PoisAt(MapView* view, kit::PointF at, int32_t maxCount, kit::ObjId* ids);
// Areas of the shown area layers (100 to 149) whose outline holds the
// point, in layer, tile and table order, at most `maxCount`.
int32_t Search_AreasAt(MapView* view, kit::PointF at, int32_t maxCount, kit::ObjId* ids);

// Slots 109 and 110: the same at a point of the view's window.
int32_t MapView_PickPois(MapView* view, int32_t x, int32_t y, int32_t maxCount, kit::ObjId* ids);
int32_t MapView_PickAreas(MapView* view, int32_t x, int32_t y, int32_t maxCount, kit::ObjId* ids);
// Slot 111: the nearest named road (nearest_road.h) at a point of the
// window; *mapX, *mapY receive the window point in map units in either
// case. 1 when a road was found.
int32_t MapView_PickRoad(MapView* view, int32_t x, int32_t y, kit::ObjId* id, float* mapX,
                         float* mapY);

// Control request 87: every point of the given point layer (0: layers 300
// to 349) within `halfSize` of (x, y) in x and in y, reported to the
// callback (when given) in a PickedPoint; a negative result ends the walk.
// Returns the number of points found.
int32_t Pick_FeaturesNear(MapView* view, float x, float y, int32_t layerCode, float halfSize,
                          PickedPointFn callback);

// Slot 51: the areas of layers 100 to 105 whose outline holds (x, y), in
// layer, tile and feature order, at most `maxCount`: each id into the next
// slot of `ids` and its name, cut to 30 bytes and terminated, into the next
// of the `maxCount` 31-byte name slots (all zero-filled first). Returns the
// count.
int32_t Search_AreasAtPoint(MapContext* map, float x, float y, int32_t maxCount, kit::ObjId* ids,
                            char (*names)[kAreaNameBytes]);
