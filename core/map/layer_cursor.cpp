/*
 * Finds the run of features that one tile and layer code select in a layer table, walks it in
 * place and unpacks positions and polylines. First calls lay view pointers over the run's parallel
 * arrays; Next calls step them together, so a cursor must come from First before Next. At calls
 * jump to an index instead, with the caller supplying the name offset. Views and heads point into
 * the table's own memory rather than holding copies, so they are usable only while that table
 * stays where it was.
 */
#include "core/map/layer_cursor.h"

#include <cstring>

#include "core/map/fast_map.h"
#include "core/map/layer_table.h"
#include "core/map/map_context.h"
#include "kit/le_bytes.h"

namespace {

constexpr int32_t kDecodeCut = kPolylinePoints - 1;  // Feature_DecodePolyline: 5,119 points
constexpr int32_t kRecCut = kPolylinePoints;         // Feature_DecodePolylineRec: 5,120

// The run of (tile, layer code) in a table of the wanted kinds.
struct Run {
  // Kept for its `named` flag, which decides how `names` is read.
  const LayerTable* table;
  // Starts at the ids; positions follow, then, for non-point kinds, the point counts and the
  // points.
  const uint8_t* geometry;
  // In a named table, `count` length bytes come first and the name text follows without
  // separators.
  const uint8_t* names;
  int32_t count;
};

// `points` makes the point and non-point entry points refuse each other's codes, since their runs
// are laid out differently. An empty run still succeeds with count 0; callers that need a feature
// check the count.
bool FindRun(const MapContext* map, int32_t tile, int32_t layerCode, bool points, Run* run) {
  LayerKind kind;
  if (!Layer_KindOf(layerCode, &kind) || (kind == kLayerPoint) != points) return false;
  const LayerTable* t = LayerTable_Walkable(map, kind);
  // `t->tiles` itself is accepted, so the run array holds tiles + 1 rows, row 0 included.
  if (!t || tile < 0 || tile > t->tiles) return false;
  // One row per tile, one column per layer: tile 2 with code 305 gives 2 × kLayersPerKind + 5.
  size_t r = static_cast<size_t>(tile) * kLayersPerKind + layerCode % 100;
  const RunOffsets& at = t->runs[r];
  run->table = t;
  run->geometry = t->geometry + at.geometry;
  run->names = t->named ? t->names + at.names : t->names;
  // The geometry block opens with one u32 count per run, indexed by the same r as the offsets.
  run->count = static_cast<int32_t>(kit::LoadLeU32(t->geometry + 4 * r));
  return true;
}

// Tile 0 stores a position as two floats; other tiles pack it into one u32 that Tile_DecodePoint
// turns into map units.
int32_t PositionBytes(int32_t tile) { return tile == 0 ? 8 : 4; }

// Positions after the ids; the tile decides their form.
template <class View>
const uint8_t* PointAtPositions(View* v, const uint8_t* geometry, int32_t count, int32_t tile) {
  const uint8_t* positions = geometry + 4 * static_cast<size_t>(count);
  v->id = reinterpret_cast<const kit::ObjId*>(geometry);
  // Exactly one of the two position pointers is set; later code tests them for null to tell the
  // form.
  v->position = tile == 0 ? reinterpret_cast<const kit::PointF*>(positions) : nullptr;
  v->tilePosition = tile == 0 ? nullptr : reinterpret_cast<const uint32_t*>(positions);
  return positions + static_cast<size_t>(PositionBytes(tile)) * count;
}

template <class View>
void PointAtNames(View* v, const Run& run) {
  v->nameLength = run.names;
  v->name = reinterpret_cast<const char*>(run.table->named ? run.names + run.count : run.names);
}

// Advances the arrays both view types share. Names have varying lengths, so the text pointer must
// move by the current length before the length pointer steps on; swapped, it would skip by the
// next name's length.
template <class View>
void StepHead(View* v, const LayerTable* t) {
  ++v->id;
  if (v->position) ++v->position;
  if (v->tilePosition) ++v->tilePosition;
  if (!t->named) return;
  v->name += *v->nameLength;
  ++v->nameLength;
}

// Resets the cursor before the lookup, so a failed start leaves no stale pointers from an earlier
// walk. For an empty run the run fields are filled but the view pointers stay unset.
template <class Cursor>
bool StartCursor(const MapContext* map, int32_t tile, int32_t layerCode, bool points,
                 Cursor* cursor, Run* run) {
  *cursor = Cursor{};
  cursor->tile = tile;
  cursor->layerCode = layerCode;
  if (!FindRun(map, tile, layerCode, points, run)) return false;
  cursor->geometryRun = run->geometry;
  cursor->nameRun = run->names;
  cursor->count = run->count;
  cursor->feature.tile = tile;
  return run->count > 0;
}

// Moves the index on; false (index = count) after the last feature.
template <class Cursor>
bool NextIndex(Cursor* cursor) {
  if (cursor->index + 1 >= cursor->count) {
    // Parking at count keeps further calls returning false; the view still shows the last feature.
    cursor->index = cursor->count;
    return false;
  }
  ++cursor->index;
  return true;
}

// A map-unit value truncated toward zero, when it fits an i32.
bool Truncate(float v, int64_t* out) {
  // Written as a negated range test so that NaN, which fails both comparisons, is refused before
  // the cast, where it would be undefined.
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

int16_t Delta(const uint8_t* p) { return static_cast<int16_t>(kit::LoadLeU16(p)); }

}  // namespace

// Hands out the raw run without building a cursor. It succeeds for an empty run too, and leaves
// the outputs untouched on failure.
int32_t Layer_Seek(const MapContext* map, int32_t tile, int32_t layerCode,
                   const uint8_t** geometry, const uint8_t** names) {
  Run run;
  if (!FindRun(map, tile, layerCode, false, &run)) return 0;
  *geometry = run.geometry;
  *names = run.names;
  return 1;
}

int32_t PointLayer_Seek(const MapContext* map, int32_t tile, int32_t layerCode,
                        const uint8_t** geometry, const uint8_t** names) {
  Run run;
  if (!FindRun(map, tile, layerCode, true, &run)) return 0;
  *geometry = run.geometry;
  *names = run.names;
  return 1;
}

const FeatureView* Layer_First(const MapContext* map, int32_t tile, int32_t layerCode,
                               LayerCursor* cursor) {
  Run run;
  if (!StartCursor(map, tile, layerCode, false, cursor, &run)) return nullptr;
  FeatureView* v = &cursor->feature;
  const uint8_t* counts = PointAtPositions(v, run.geometry, run.count, tile);
  v->pointCount = reinterpret_cast<const int16_t*>(counts);
  // The i16 counts are padded to a multiple of 4 bytes: 3 features take 6 bytes, so the points
  // start 8 bytes on.
  v->points = counts + 4 * ((static_cast<size_t>(run.count) + 1) / 2);
  PointAtNames(v, run);
  return v;
}

const FeatureView* Layer_Next(const MapContext* map, LayerCursor* cursor) {
  LayerKind kind;
  if (!Layer_KindOf(cursor->layerCode, &kind)) return nullptr;
  const LayerTable* t = LayerTable_Walkable(map, kind);
  if (!t || !NextIndex(cursor)) return nullptr;
  FeatureView* v = &cursor->feature;
  // Skips the current feature's points, 8 bytes each as floats on an overview map, else 4 as i16
  // deltas. This must use the old count, hence before the increment.
  v->points += static_cast<size_t>(*v->pointCount) * (map->overview ? 8 : 4);
  ++v->pointCount;
  StepHead(v, t);
  return v;
}

const PointFeatureView* PointLayer_First(const MapContext* map, int32_t tile, int32_t layerCode,
                                         PointCursor* cursor) {
  Run run;
  if (!StartCursor(map, tile, layerCode, true, cursor, &run)) return nullptr;
  PointFeatureView* v = &cursor->feature;
  PointAtPositions(v, run.geometry, run.count, tile);
  PointAtNames(v, run);
  return v;
}

const PointFeatureView* PointLayer_Next(const MapContext* map, PointCursor* cursor) {
  // The kind needs no lookup: PointLayer_First accepts only codes of this kind.
  const LayerTable* t = LayerTable_Walkable(map, kLayerPoint);
  if (!t || !NextIndex(cursor)) return nullptr;
  StepHead(&cursor->feature, t);
  return &cursor->feature;
}

namespace {

// Moves a cursor's first feature on to `index`; false when it lies outside
// the run or its name outside the table.
template <class Cursor>
bool SeatAt(const MapContext* map, bool points, int32_t index, uint32_t nameOffset, Cursor* cursor) {
  // Requires a cursor still at feature 0, because `index` is added to its pointers. On failure the
  // cursor may be partly moved and must not be used.
  if (index < 0 || index >= cursor->count) return false;
  LayerKind kind;
  if (!Layer_KindOf(cursor->layerCode, &kind)) return false;
  const LayerTable* t = LayerTable_Walkable(map, kind);
  if (!t || (kind == kLayerPoint) != points) return false;
  auto* v = &cursor->feature;
  v->id += index;
  if (v->position) v->position += index;
  if (v->tilePosition) v->tilePosition += index;
  cursor->index = index;
  // An unnamed table has no text to offset into, so only offset 0 is accepted.
  if (!t->named) return nameOffset == 0;
  v->nameLength += index;
  const uint8_t* name = reinterpret_cast<const uint8_t*>(v->name);
  // `nameOffset` counts from the run's first name. With that text 40 bytes into the names, offset
  // 12 and length 5, the end is 57 and must not exceed namesSize. The 64-bit sum cannot wrap.
  const uint64_t end = static_cast<uint64_t>(name - t->names) + nameOffset + *v->nameLength;
  if (end > t->namesSize) return false;
  v->name += nameOffset;
  return true;
}

}  // namespace

namespace {

// The cursor at the first feature of `first`'s run in the table loaded now:
// `first` itself while its table stays, else found afresh (the table was
// released, or read back elsewhere, since `first` was made).
template <class Cursor, class Find>
bool FirstNow(const MapContext* map, const Cursor& first, Find find, Cursor* cursor) {
  LayerKind kind;
  const LayerTable* t = Layer_KindOf(first.layerCode, &kind) ? LayerTable_Walkable(map, kind) : nullptr;
  if (!t) return false;
  // Tests whether the old run pointer falls inside the present geometry block, which spares a new
  // lookup on repeated jumps.
  if (first.geometryRun >= t->geometry && first.geometryRun < t->geometry + t->geometrySize) {
    *cursor = first;
    return true;
  }
  return find(map, first.tile, first.layerCode, cursor) != nullptr;
}

}  // namespace

const FeatureView* Layer_AtFrom(const MapContext* map, const LayerCursor& first, int32_t index,
                                uint32_t nameOffset, LayerCursor* cursor) {
  if (!FirstNow(map, first, Layer_First, cursor) || !SeatAt(map, false, index, nameOffset, cursor))
    return nullptr;
  cursor->feature.pointCount += index;
  // Locating the points would mean summing the counts of all earlier features, so they are left
  // null. Such a view serves id, name, position and count, but not polyline decoding, and its
  // cursor is not for Layer_Next.
  cursor->feature.points = nullptr;
  return &cursor->feature;
}

const PointFeatureView* PointLayer_AtFrom(const MapContext* map, const PointCursor& first, int32_t index,
                                          uint32_t nameOffset, PointCursor* cursor) {
  if (!FirstNow(map, first, PointLayer_First, cursor) || !SeatAt(map, true, index, nameOffset, cursor))
    return nullptr;
  return &cursor->feature;
}

const FeatureView* Layer_At(const MapContext* map, int32_t tile, int32_t layerCode, int32_t index,
                            uint32_t nameOffset, LayerCursor* cursor) {
  LayerCursor first;
  if (!Layer_First(map, tile, layerCode, &first)) return nullptr;
  return Layer_AtFrom(map, first, index, nameOffset, cursor);
}

const PointFeatureView* PointLayer_At(const MapContext* map, int32_t tile, int32_t layerCode,
                                      int32_t index, uint32_t nameOffset, PointCursor* cursor) {
  PointCursor first;
  if (!PointLayer_First(map, tile, layerCode, &first)) return nullptr;
  return PointLayer_AtFrom(map, first, index, nameOffset, cursor);
}

int32_t Feature_Position(const MapContext* map, const FeatureView* feature, kit::PointF* out) {
  if (feature->position) {
    *out = *feature->position;
    return 1;
  }
  return Tile_DecodePoint(map, feature->tile, *feature->tilePosition, out);
}

int32_t PointFeature_Position(const MapContext* map, const PointFeatureView* feature,
                              kit::PointF* out) {
  if (feature->position) {
    *out = *feature->position;
    return 1;
  }
  return Tile_DecodePoint(map, feature->tile, *feature->tilePosition, out);
}

int32_t Feature_Head(const MapContext* map, const FeatureView* feature, FeatureHead* head) {
  if (!Feature_Position(map, feature, &head->position)) return 0;
  head->pointCount = feature->pointCount;
  head->points = feature->points;
  // Recorded here so that Feature_DecodePolylineRec can choose the point format without the map.
  head->floatPoints = map->overview;
  return 1;
}

// Returns the number of points written, the feature's position included, or 0 with the count left
// at 0. Deltas are summed as integers from the truncated position: from x = 100.75 with delta 10,
// point 0 keeps 100.75 and point 1 is 110.
int32_t Feature_DecodePolyline(const MapContext* map, const FeatureView* feature,
                               FeaturePolyline* polyline) {
  polyline->count = 0;
  kit::PointF first;
  if (!Feature_Position(map, feature, &first)) return 0;
  int32_t n = *feature->pointCount;
  if (n < 0) return 0;
  // `n` excludes the first point: 6,000 is cut to 5,118, giving 5,119 points in all.
  if (n >= kDecodeCut) n = kDecodeCut - 1;
  polyline->points[0] = first;
  if (map->overview) {
    std::memcpy(&polyline->points[1], feature->points, static_cast<size_t>(n) * 8);
  } else {
    int64_t x, y;
    if (!Truncate(first.x, &x) || !Truncate(first.y, &y)) return 0;
    for (int32_t i = 0; i < n; ++i) {
      x += Delta(feature->points + 4 * i);
      y += Delta(feature->points + 4 * i + 2);
      polyline->points[i + 1] = {static_cast<float>(x), static_cast<float>(y)};
    }
  }
  polyline->count = n + 1;
  return polyline->count;
}

// Works from a head alone and sums in float, so the fraction of the position carries through:
// 100.75 with delta 10 gives 110.75, where Feature_DecodePolyline gives 110.
int32_t Feature_DecodePolylineRec(const FeatureHead* head, FeaturePolyline* polyline) {
  polyline->count = 0;
  int32_t n = *head->pointCount;
  if (n < 0) return 0;
  // Leaves one slot for the head's position: at most 5,119 stored points, 5,120 in all.
  if (n >= kRecCut) n = kRecCut - 1;
  kit::PointF p = head->position;
  polyline->points[0] = p;
  if (head->floatPoints) {
    std::memcpy(&polyline->points[1], head->points, static_cast<size_t>(n) * 8);
  } else {
    for (int32_t i = 0; i < n; ++i) {
      p.x += static_cast<float>(Delta(head->points + 4 * i));
      p.y += static_cast<float>(Delta(head->points + 4 * i + 2));
      polyline->points[i + 1] = p;
    }
  }
  polyline->count = n + 1;
  return polyline->count;
}
