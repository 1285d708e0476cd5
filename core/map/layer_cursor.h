// Walking the features of one run (tile, layer) of a loaded layer table, and
// decoding their positions and polylines. Cursors are plain values owned by
// their caller; any number may walk a table at once. The feature view points
// into the table itself.
//
// Threads: any reader of a loaded table (render threads, searches,
// matching) while the map's or the engine's BusyState keeps the table
// loaded; a cursor is its caller's and needs no word.
#pragma once

#include <cstdint>

#include "core/junction_records.h"  // FeatureHead
#include "kit/geom_point.h"
#include "kit/obj_id.h"
#include "core/road_match_record.h"  // FeatureView, LayerCursor

struct MapContext;

inline constexpr int kPolylinePoints = 5120;

// A decoded polyline: the engine's shared one is its render work buffer.
struct FeaturePolyline {
  kit::PointF points[kPolylinePoints];
  int32_t count;
};
static_assert(sizeof(FeaturePolyline) == 40964);

struct PointFeatureView {
  int32_t tile;
  const kit::ObjId* id;
  const kit::PointF* position;
  const uint32_t* tilePosition;
  const uint8_t* nameLength;
  const char* name;
};

struct PointCursor {
  int32_t tile;
  int32_t layerCode;
  const uint8_t* geometryRun;
  const uint8_t* nameRun;
  int32_t count;
  int32_t index;
  PointFeatureView feature;
};


// The start of run (tile, layer code) in the geometry and the name table.
// Returns 1, or 0 when the table is not loaded or the run does not exist.
int32_t Layer_Seek(const MapContext* map, int32_t tile, int32_t layerCode,
                   const uint8_t** geometry, const uint8_t** names);
int32_t PointLayer_Seek(const MapContext* map, int32_t tile, int32_t layerCode,
                        const uint8_t** geometry, const uint8_t** names);

// First feature of an area or road run, or null (no table, no such run, an
// empty run). Layer_Next: the next one, or null after the last, when the
// index equals the count.
const FeatureView* Layer_First(const MapContext* map, int32_t tile, int32_t layerCode,
                               LayerCursor* cursor);
const FeatureView* Layer_Next(const MapContext* map, LayerCursor* cursor);
const PointFeatureView* PointLayer_First(const MapContext* map, int32_t tile, int32_t layerCode,
                                         PointCursor* cursor);
const PointFeatureView* PointLayer_Next(const MapContext* map, PointCursor* cursor);

// Feature `index` of a run straight away, its name `nameOffset` bytes after
// the run's first name (the sum of the lengths before it, as a walk found
// them): for a search that kept where its features lie. The view has no
// points (null): it gives the id, position, name and point count only.
// Null when the run does not exist, the index is past its count or the name
// would end beyond the run's names.
const FeatureView* Layer_At(const MapContext* map, int32_t tile, int32_t layerCode, int32_t index,
                            uint32_t nameOffset, LayerCursor* cursor);
const PointFeatureView* PointLayer_At(const MapContext* map, int32_t tile, int32_t layerCode,
                                      int32_t index, uint32_t nameOffset, PointCursor* cursor);
// The same from a cursor a walk's First left at the run's first feature
// (copied into *cursor first), for several features of one run: the run is
// found once.
const FeatureView* Layer_AtFrom(const MapContext* map, const LayerCursor& first, int32_t index,
                                uint32_t nameOffset, LayerCursor* cursor);
const PointFeatureView* PointLayer_AtFrom(const MapContext* map, const PointCursor& first, int32_t index,
                                          uint32_t nameOffset, PointCursor* cursor);

// The feature's position: the float pair in tile 0, decoded in tiles 1..n.
// Returns 1, or 0 when the tile is unknown.
int32_t Feature_Position(const MapContext* map, const FeatureView* feature, kit::PointF* out);
int32_t PointFeature_Position(const MapContext* map, const PointFeatureView* feature,
                              kit::PointF* out);
int32_t Feature_Head(const MapContext* map, const FeatureView* feature, FeatureHead* head);

// The polyline of a feature: its position, then its points (normal maps:
// integer running sums from the truncated position; the overview map: the
// float pairs). At most 5,119 points. Returns the count (also stored), 0
// when the position is unknown or cannot be truncated.
int32_t Feature_DecodePolyline(const MapContext* map, const FeatureView* feature,
                               FeaturePolyline* polyline);
// From a head, in float arithmetic; at most 5,120 points.
int32_t Feature_DecodePolylineRec(const FeatureHead* head, FeaturePolyline* polyline);
