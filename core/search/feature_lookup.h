// A feature found by its ObjId: its class, name, position and, for areas
// and roads, its point data; and a feature's attribute bytes. The layer is
// the id's class (ObjId byte 3 + 100); the tiles searched are all of them,
// or those whose rectangles overlap a square around a given point.
//
// Lookups fill a record of the caller's; Feature_FindById fills the map's
// own found-feature record, as base API slot 49 hands it out.
//
// Threads: the caller's (the host's thread through the base API, or a
// search); no busy word of its own: the tile walks stop when the search
// cancel word is lowered (search_run.h).
#pragma once

#include <cstdint>

#include "core/map/layer_cursor.h"
#include "core/search_records.h"
#include "kit/geom_point.h"
#include "kit/obj_id.h"

struct MapContext;

// Kinds of a found feature.
inline constexpr int32_t kFoundArea = 1;
inline constexpr int32_t kFoundRoad = 2;
inline constexpr int32_t kFoundPoint = 3;

// Finds the feature and fills *out (class, name cut to 33 bytes, position,
// point data, the id's place in the table). `near` null: every tile.
// *kind, when given, receives 1 area, 2 road or 3 point; *view, when
// given, a copy of the cursor's view of the feature (areas and roads).
// Returns 1 when found; 0 with *out cleared (class -1 for an invalid id,
// no id pointer) otherwise.
int32_t Feature_FindInTiles(const MapContext* map, const kit::ObjId* id, const kit::PointF* near,
                            float halfSize, FoundFeature* out, int32_t* kind, FeatureView* view);
// The same into the map's found-feature record; returns it when found,
// else null.
FoundFeature* Feature_FindById(MapContext* map, const kit::ObjId* id, const kit::PointF* near,
                               float halfSize);

// The feature's 3 attribute bytes and 0xFF in the fourth; 0xFF in all four
// when it is not found. Returns 1 when found or when the map has no
// attributes for its run, else 0. Walks while the cancel word is positive.
int32_t Attr_OfFeature(const MapContext* map, const kit::ObjId* id, uint8_t out[4]);
