/*
 * Draws a map layer by layer into the view's back buffer. Each pass looks up the map's context and
 * style, gives up early when mode or scale limit rules the layer out, and then walks tile 0 and
 * the visible tiles. Areas and roads are decoded one at a time into a buffer shared through the
 * view, tested against the frame's other maps and handed to the shape routines. Buildings and
 * landmarks share one extrusion helper. The view's draw level can stop a pass part way. The label
 * pass comes last, since it draws names already listed in the view.
 */
#include "core/draw/layer_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "core/draw/overlay_labels.h"
#include "core/map/layer_cursor.h"
#include "core/map/layer_table.h"
#include "core/map/map_context.h"
#include "core/map/map_table.h"
#include "core/view/map_view.h"
#include "core/view/render_frame.h"
#include "core/view/view_frame.h"
#include "core/view/view_labels.h"
#include "kit/bitmap_file.h"
#include "kit/raster3d.h"
#include "kit/saturate.h"

using kit::ClampI16;
using kit::DrawStyle;
using kit::PointF;

namespace {

// Costs given to Render_Throttle once a feature has reached its draw call. A refused one still
// costs something, while features dropped by the box, filter or copy tests cost nothing.
constexpr int32_t kCostAreaDrawn = 6;
constexpr int32_t kCostAreaSkipped = 4;
constexpr int32_t kCostRoadDrawn = 8;
constexpr int32_t kCostRoadSkipped = 4;
constexpr int32_t kCostPointDrawn = 3;
constexpr int32_t kCostPointSkipped = 2;
constexpr int32_t kRoadLevelTile = -10;
constexpr int32_t kRoadLevelFeature = -8;
constexpr double kBuildingScale = 6.0;
constexpr int32_t kBuildingMaxPoints = 24;
constexpr double kLandmarkScale = 3.0;
constexpr int32_t kRoofDepth = 25;
constexpr int32_t kBuildingStripe = 5;
constexpr int32_t kLandmarkStripe = 3;
constexpr int32_t kDepthAlpha = 128;
constexpr int32_t kRoadWidthMax = 10;
constexpr int32_t kWideRoadMetres = 4;
constexpr float kPerspectiveRoadLimit = 1.5f;

bool IsBuildingLayer(int32_t layer) { return layer >= 20 && layer <= 22; }
bool IsLandmarkLayer(int32_t layer) {
  return layer == 10 || layer == 14 || layer == 16 || layer == 22 || layer == 29 || layer == 45;
}
// Landmark layers that get a 3D box (45 does not).
bool HasLandmarkBox(int32_t layer) { return IsLandmarkLayer(layer) && layer != 45; }

bool Odd(int32_t v) { return (v & 1) != 0; }

// The view has one work buffer, so each decode overwrites the points of the feature before. Finish
// with a feature, or copy its points, before decoding the next.
FeaturePolyline* WorkPolyline(MapView* view) {
  return reinterpret_cast<FeaturePolyline*>(view->workBuffer);
}

// Tile t of the map is to be drawn: tile 0 always, tiles 1..n when visible.
bool TileShown(const MapContext* map, int32_t t) {
  return t == 0 || (map->tiles && map->tiles[t - 1].visible);
}

int32_t LastTile(const MapContext* map) { return std::max(map->tileCount, 0); }

// Tile 0 features carry boxes; a feature whose box misses the visible box
// (touching counts as meeting) is skipped. Without boxes nothing is skipped.
bool BoxMeetsView(const MapView* view, const LayerTable* table, int32_t layer,
                  const LayerCursor& cursor) {
  if (!table->boxes || table->boxCount <= 0 || cursor.tile != 0) return true;
  // Boxes of all runs lie in one array: with 40 features before this run, index 3 has box 43. An
  // index outside the array means the feature is drawn, not skipped.
  const int64_t i = static_cast<int64_t>(table->runs[layer].featuresBefore) + cursor.index;
  if (i < 0 || i >= table->boxCount) return true;
  const FeatureBox& b = table->boxes[i];
  const float* v = view->requested.visibleBox;
  return b.minX <= v[2] && b.maxX >= v[0] && b.minY <= v[3] && b.maxY >= v[1];
}

// Whether the frame leaves a feature of `map` to another of its maps: one
// the map copied from a neighbour the frame draws too (its points' box
// centred in that neighbour's cell).
bool CopyDrawnElsewhere(const MapView* view, const MapContext* map, const PointF* points,
                        int32_t count) {
  if (view->frameMaps.count < 2 || count < 1) return false;
  float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
  for (int32_t i = 1; i < count; ++i) {
    minX = std::min(minX, points[i].x);
    maxX = std::max(maxX, points[i].x);
    minY = std::min(minY, points[i].y);
    maxY = std::max(maxY, points[i].y);
  }
  return Render_DrawnByAnother(view, map, (minX + maxX) / 2, (minY + maxY) / 2);
}

// The area layer's draw style: outline colour, fill colour or pattern tile.
struct AreaPen {
  // The style holds pointers to the other members, so a pen is filled in place and must not be
  // copied. A copy's style would still point into the first pen and dangle once that is gone.
  COLORREF fill;
  COLORREF outline;
  kit::FillPattern pattern;
  DrawStyle style;
};

void MakeAreaPen(const MapView* view, const StyleBlock* s, int32_t layer, int32_t mode,
                 AreaPen* pen) {
  *pen = AreaPen{};
  pen->outline = Style_AreaOutline(s, layer);
  pen->style.outlineColour = &pen->outline;
  // The ones digit 2 asks for a filled area, so 2 and 12 both fill. Other modes keep the outline
  // alone, with no fill pointer set.
  if (mode % 10 != 2) return;
  const AreaFill fill = Style_AreaFill(s, layer);
  pen->fill = fill.colour;
  pen->style.fillColour = &pen->fill;
  const IconSet* m1 = view->iconSets ? &view->iconSets->sets[kIconsM1] : nullptr;
  if (fill.kind == kFillPattern && m1 && m1->bitmap && m1->header && fill.tile >= 0) {
    // Pattern cells lie side by side in one bitmap: with 32 pixel cells, tile 3 starts at 96 and
    // needs a width of at least 128. A tile past the edge leaves the plain fill colour in place.
    const int64_t offset = static_cast<int64_t>(m1->cellSize) * fill.tile;
    if (offset + m1->cellSize > m1->width) return;
    pen->pattern = {m1->header, m1->bitmap, m1->height, m1->cellSize, 0,
                    static_cast<int32_t>(offset)};
    pen->style.pattern = &pen->pattern;
  }
}

// Small buildings rise in perspective; outside it they are drawn flat like
// any area (the extrusion draws nothing there).
bool Drawable3DArea(const MapView* view, int32_t count, int32_t layer) {
  return view->show3D && view->requested.perspective && view->requested.scale < kBuildingScale &&
         count < kBuildingMaxPoints && IsBuildingLayer(layer);
}

void DrawAreaTile(MapView* view, MapContext* map, int32_t tile, int32_t layer, int32_t mode,
                  const DrawStyle* pen) {
  const LayerTable* table = LayerTable_Walkable(map, kLayerArea);
  if (!table) return;
  LayerCursor cursor;
  int32_t drawn = 0;
  // Run keys are 100 plus the layer for areas, 200 for roads and 300 for points, so area layer 21
  // is run 121. The limit starts afresh for each tile.
  for (const FeatureView* f = Layer_First(map, tile, 100 + layer, &cursor);
       f && drawn < kAreasPerRun; f = Layer_Next(map, &cursor)) {
    if (!BoxMeetsView(view, table, layer, cursor)) continue;
    FeaturePolyline* outline = WorkPolyline(view);
    const int32_t n = Feature_DecodePolyline(map, f, outline);
    if (CopyDrawnElsewhere(view, map, outline->points, n)) continue;
    // A building takes the place of the flat polygon, even if Render_Building3D then draws
    // nothing, and doesn't count towards kAreasPerRun.
    if (Drawable3DArea(view, n, layer)) {
      Render_Building3D(view, n, outline->points, cursor.index);
      Render_Throttle(view, kCostAreaDrawn);
      continue;
    }
    if (Render_Polygon(view, pen, n, outline->points, mode)) {
      ++drawn;
      Render_Throttle(view, kCostAreaDrawn);
    } else {
      Render_Throttle(view, kCostAreaSkipped);
    }
  }
}

// The road layer's pixel width, its width in map units and its pen.
struct RoadPen {
  COLORREF fill;
  COLORREF outline;
  DrawStyle style;
  float widthUnits;
};

// Turns the style's width in metres into map units and then into a whole, even number of pixels,
// at most 10. The width in map units is worked out again from those pixels, so it matches the line
// as drawn.
void MakeRoadPen(const MapView* view, const MapContext* map, const StyleBlock* s, int32_t layer,
                 int32_t depth, RoadPen* pen) {
  const double scale = view->requested.scale;
  const bool perspective = view->requested.perspective != 0;
  const RoadLine line = Style_RoadLine(s, layer);
  *pen = RoadPen{};
  pen->fill = line.colour;
  pen->outline = Style_RoadColour(s, layer);
  const float metres = 3.0f * static_cast<float>(line.widthMetres);
  double e = std::trunc(static_cast<double>(kit::Geo_MetresToUnits(map->projection, metres)) + 0.5);
  // Keeps roads of 4 metres and more from getting too thin in a flat view. At scale 2 anything
  // under 6 units is raised to 7, and 7 / 2 + 0.5 gives 4 pixels.
  if (line.widthMetres >= kWideRoadMetres && !perspective && e < std::trunc(scale * 3.0))
    e = std::trunc(scale * 3.0 + 1.0);
  double wd = std::trunc(e / scale + 0.5);
  // Only NaN differs from itself, as after 0 / 0. It would pass through the clamp, and turning it
  // into an integer is undefined.
  if (!(wd == wd)) wd = 0;
  int32_t w = static_cast<int32_t>(std::clamp(wd, -1000.0, 1000.0));
  pen->style.fillColour = &pen->fill;
  pen->style.outlineColour = &pen->outline;
  // A width still below zero after rounding asks for a line without an outline. The sign has
  // served its purpose here and is dropped next.
  if (w < 0) {
    pen->style.outlineColour = nullptr;
    if (!perspective) pen->outline = pen->fill;
  }
  w = std::min(std::abs(w), kRoadWidthMax);
  // Odd widths go up by one, so 7 becomes 8. The cap of 10 is even and can't be exceeded.
  w += w & 1;
  pen->style.width = w;
  pen->style.depth = ClampI16(depth);
  pen->widthUnits = static_cast<float>(std::trunc(w * scale));
}

RoadPieceArgs RoadArgs(const StyleBlock* s, int32_t layer, const LayerStyle* labelStyle,
                       const RoadPen& pen) {
  // The label value packs three settings: 1614 means text size 16, anchor switch 1 and mode 4. The
  // whole value is passed on as well, so the mode stays readable.
  const int32_t value = Style_RoadLabel(s, layer);
  const int32_t size = value / 100;
  RoadPieceArgs a{};
  a.textSize = size > 0 ? std::min(size, kRoadTextMax) : kRoadTextDefault;
  a.lineWidth = pen.widthUnits;
  a.colour = pen.fill;
  a.labelValue = value;
  a.anchor = (value % 100) / 10;
  a.arrows = 1;
  a.labelStyle = labelStyle;
  if (labelStyle) a.arrow = Style_Arrow(*labelStyle);
  return a;
}

bool InRoadFilter(const MapView* view, kit::ObjId id) {
  const ViewParams& r = view->requested;
  if (r.roadFilterCount <= 0 || !r.roadFilter) return true;
  return std::find(r.roadFilter, r.roadFilter + r.roadFilterCount, id) != r.roadFilter + r.roadFilterCount;
}

void DrawRoadTile(MapView* view, MapContext* map, int32_t tile, int32_t layer, const RoadPen& pen,
                  const RoadPieceArgs& args) {
  const LayerTable* table = LayerTable_Walkable(map, kLayerRoad);
  if (!table) return;
  LayerCursor cursor;
  int32_t drawn = 0;
  for (const FeatureView* f = Layer_First(map, tile, 200 + layer, &cursor);
       f && drawn <= kRoadsPerRun && MapView_DrawLevel(view) >= kRoadLevelFeature;
       f = Layer_Next(map, &cursor)) {
    const int32_t nameLength = *f->nameLength;
    // This leaves out the whole road, line included, before it is decoded.
    if (nameLength >= kRoadNameMax) continue;
    if (!BoxMeetsView(view, table, layer, cursor) || !InRoadFilter(view, *f->id)) continue;
    FeaturePolyline* line = WorkPolyline(view);
    const int32_t n = Feature_DecodePolyline(map, f, line);
    if (CopyDrawnElsewhere(view, map, line->points, n)) continue;
    if (Render_Polyline(view, &pen.style, n, line->points, f->name, nameLength, &args)) {
      ++drawn;
      Render_Throttle(view, kCostRoadDrawn);
    } else {
      Render_Throttle(view, kCostRoadSkipped);
    }
  }
}

bool PoiLayerShown(const MapView* view, const StyleBlock* s, int32_t layer) {
  const bool perspective = view->requested.perspective != 0;
  if (perspective) return IsLandmarkLayer(layer);
  return view->requested.scale < Style_PointScale(s, layer);
}

// Heights and colours of a landmark box.
struct LandmarkLook {
  int16_t height;
  COLORREF wall;
  COLORREF edge;
};

// The point's index and the style number choose the colours by being odd or even. COLORREF has
// blue in the high byte and red in the low one, so 0x4040FF is a red edge.
LandmarkLook LandmarkOf(int32_t layer, int32_t index, int32_t styleNumber) {
  const bool oddPoint = Odd(index), oddStyle = Odd(styleNumber);
  auto tower = [&](int16_t h) -> LandmarkLook {
    if (oddPoint) return {h, 0xA0A0FF, 0x4040FF};
    return oddStyle ? LandmarkLook{h, 0x80FFFF, 0x40FFFF} : LandmarkLook{h, 0xC0C0C0, 0xC0C0FF};
  };
  switch (layer) {
    case 10: return tower(20);
    case 16: return tower(45);
    case 14: return oddPoint ? LandmarkLook{30, 0xA0FF80, 0x60FF00} : LandmarkLook{30, 0xFFA080, 0xFF6000};
    case 22: return {10, 0xE0E0FF, 0x4040FF};
    case 29: return oddStyle ? LandmarkLook{20, 0x80FFFF, 0x40FFFF} : LandmarkLook{20, 0xA0FF80, 0x60FF00};
    case 45: return {30, 0xA0A0FF, 0x4040FF};
    default: return {120, 0xC0C0C0, 0xC0C0FF};
  }
}

// A map point's place on the back buffer and its height factor there,
// computed for this point alone.
kit::BuildingPoint ExtrudedPoint(MapView* view, PointF map, double height) {
  const PointF r = MapView_RotatePoint(view, map.x, map.y);
  POINT px;
  MapView_ScalePoints(view, &r, &px, 1);
  // The depth is read at the flat screen position, so it must come before
  // MapView_PerspectivePoints changes px.
  const float depth = MapView_DepthAt(view, px.y);
  MapView_PerspectivePoints(view, &px, 1);
  const ViewParams& p = view->requested;
  // A height of 20 at depth 1, scale 2 and spreadY2 1 gives 10. The clamp keeps a huge result from
  // a tiny scale inside the integer range.
  const double h = height * depth / p.scale * p.spreadY2;
  return {px.x, px.y, static_cast<int32_t>(std::clamp(h, -1.0e9, 1.0e9))};
}

// A thread's scratch of a polyline's points and one more, from the heap at
// its first use (null when memory ran out): an array of the thread's own
// would be zeroed at the start of every thread, the program's first among
// them, whether it draws buildings or not.
template <class Point>
Point* PolylineScratch() {
  // Each point type gets its own buffer per thread, so DrawBuilding can read a ring from one while
  // filling the other. After a failed allocation the next call tries again.
  thread_local std::unique_ptr<Point[]> scratch;
  if (!scratch) scratch.reset(new (std::nothrow) Point[kPolylinePoints + 1]);
  return scratch.get();
}

// Projects the outline point by point and extrudes it. The scratch holds kPolylinePoints + 1
// points and count isn't tested here, so callers must keep within that. Without memory the
// building is left out.
void DrawBuilding(MapView* view, const PointF* points, int32_t count, int16_t roofDepth,
                  int16_t stripe, double height, COLORREF wall, COLORREF edge) {
  kit::BuildingPoint* screen = PolylineScratch<kit::BuildingPoint>();
  if (!screen) return;
  for (int32_t i = 0; i < count; ++i) screen[i] = ExtrudedPoint(view, points[i], height);
  const kit::Building b{screen, static_cast<int16_t>(count), roofDepth, stripe, wall, edge};
  kit::Gfx_ExtrudedPolygon(&view->back, &b, kDepthAlpha);
}

void DrawPointTile(MapView* view, MapContext* map, const StyleBlock* s, int32_t tile,
                   int32_t layer, int32_t* drawnCount) {
  if (!LayerTable_Walkable(map, kLayerPoint)) return;
  const std::string_view icon = Style_PointIcon(s, layer);
  char code[style_at::kIconCode] = {};
  std::copy(icon.begin(), icon.end(), code);
  const int32_t size = Style_PointTextSize(s, layer);
  const COLORREF colour = Style_PointTextColour(s, layer);
  const int32_t mode = Style_PointMode(s, layer);
  PointCursor cursor;
  // Points stop as soon as the level is 0 or less, while areas go on at 0 and roads down to -8.
  for (const PointFeatureView* f = PointLayer_First(map, tile, 300 + layer, &cursor);
       f && MapView_DrawLevel(view) > 0; f = PointLayer_Next(map, &cursor)) {
    PointF at;
    if (!PointFeature_Position(map, f, &at) || CopyDrawnElsewhere(view, map, &at, 1)) continue;
    const int32_t drawn = Render_IconLabel(view, 0, at.x, at.y, code, f->name, *f->nameLength,
                                           size, colour, mode);
    if (drawn && view->show3D && view->requested.scale < kLandmarkScale &&
        HasLandmarkBox(layer) && view->requested.perspective)
      Render_Landmark3D(view, layer, cursor.index, at.x, at.y);
    if (drawn) {
      ++*drawnCount;
      Render_Throttle(view, kCostPointDrawn);
    } else {
      Render_Throttle(view, kCostPointSkipped);
    }
  }
}

}  // namespace

const StyleBlock* Render_StyleFor(const MapView* view, MapHandle map) {
  MapContext* m = MapHandle_Context(map);
  // Contexts are compared, not handles, so two handles of one map count as equal. A handle without
  // a context gets the view's style.
  if (m && m == MapHandle_Context(view->dataMapCell)) return &m->defaultStyle;
  return view->styleBlock;
}

void Render_AreaLayer(MapView* view, MapHandle handle, int32_t layer, const StyleBlock* style) {
  MapContext* map = MapHandle_Context(handle);
  if (!map || layer < 0 || layer >= kStyleLayers) return;
  const StyleBlock* s = style ? style : Render_StyleFor(view, handle);
  const int32_t mode = Style_AreaMode(s, layer);
  // A mode ending in 0 hides the layer. Because the scale test is negated, a NaN scale also
  // returns here.
  if (mode % 10 < 1 || !(view->requested.scale < Style_AreaScale(s, layer))) return;
  AreaPen pen;
  MakeAreaPen(view, s, layer, mode, &pen);
  for (int32_t t = 0; t <= LastTile(map) && MapView_DrawLevel(view) >= 0; ++t)
    if (TileShown(map, t)) DrawAreaTile(view, map, t, layer, mode, &pen.style);
}

void Render_Building3D(MapView* view, int32_t count, const PointF* points, int32_t index) {
  if (!view->requested.perspective || count >= kPolylinePoints || count < 1) return;
  PointF* ring = PolylineScratch<PointF>();
  if (!ring) return;
  int32_t n = 0;
  const int32_t q = view->scaleQuarter;
  // Distances are cut to whole units and tested per axis. With q at 5, a point 4 across and 5.9
  // down is dropped, and one 6 across is kept.
  auto far = [q](const PointF& a, const PointF& b) {
    return std::fabs(std::trunc(static_cast<double>(a.x) - b.x)) > q ||
           std::fabs(std::trunc(static_cast<double>(a.y) - b.y)) > q;
  };
  if (q >= 3) {
    ring[n++] = points[0];
    for (int32_t i = 1; i < count; ++i)
      if (far(points[i], ring[n - 1])) ring[n++] = points[i];
    // Thinning may have dropped the end of the ring, so the first point is added again to close
    // it. The count test at the top leaves room for it.
    ring[n++] = points[0];
  } else {
    std::copy(points, points + count, ring);
    n = count;
  }
  if (n <= 2) return;
  const float* v = view->requested.visibleBox;
  // One corner outside the visible box leaves out the whole building; it is not clipped.
  for (int32_t i = 0; i < n; ++i)
    if (ring[i].x < v[0] || ring[i].x > v[2] || ring[i].y < v[1] || ring[i].y > v[3]) return;
  const bool oddStyle = Odd(view->styleNumber), oddArea = Odd(index);
  const COLORREF wall = oddStyle ? (oddArea ? 0xA0FF80 : 0x80FFFF) : (oddArea ? 0xFFC0C0 : 0xC0C0C0);
  const COLORREF edge = oddStyle ? (oddArea ? 0x60C000 : 0x00C0C0) : (oddArea ? 0xFF8080 : 0xC08080);
  DrawBuilding(view, ring, n, kRoofDepth, kBuildingStripe, kRoofDepth, wall, edge);
}

void Render_AreaSecondPass(MapView*, MapHandle, int32_t) {}

void Render_RoadLayer(MapView* view, MapHandle handle, int32_t layer, int32_t pass,
                      const LayerStyle* labelStyle, int32_t depth) {
  MapContext* map = MapHandle_Context(handle);
  if (!map || pass == 0 || layer < 0 || layer >= kStyleLayers) return;
  const StyleBlock* s = Render_StyleFor(view, handle);
  float limit = Style_RoadScale(s, layer);
  if (view->requested.perspective) limit *= kPerspectiveRoadLimit;
  if (Style_RoadMode(s, layer) <= 0 || !(view->requested.scale < limit)) return;
  RoadPen pen;
  MakeRoadPen(view, map, s, layer, depth, &pen);
  const RoadPieceArgs args = RoadArgs(s, layer, labelStyle, pen);
  for (int32_t t = 0; t <= LastTile(map); ++t) {
    if (MapView_DrawLevel(view) < kRoadLevelTile) return;
    if (TileShown(map, t)) DrawRoadTile(view, map, t, layer, pen, args);
  }
}

void Render_PoiLayer(MapView* view, MapHandle handle, int32_t layer, int32_t* drawn) {
  MapContext* map = MapHandle_Context(handle);
  if (!map || layer < 0 || layer >= kStyleLayers) return;
  const StyleBlock* s = Render_StyleFor(view, handle);
  if (!PoiLayerShown(view, s, layer)) return;
  const HDC dc = view->backDC;
  // The DC's text colour is borrowed for the layer and put back below, so don't return between the
  // two calls.
  const COLORREF old = SetTextColor(dc, Style_PointTextColour(s, layer));
  int32_t count = 0;
  if (Style_PointMode(s, layer) > 0)
    for (int32_t t = 0; t <= LastTile(map) && MapView_DrawLevel(view) > 0; ++t)
      if (TileShown(map, t)) DrawPointTile(view, map, s, t, layer, &count);
  SetTextColor(dc, old);
  if (drawn) *drawn += count;
}

void Render_Landmark3D(MapView* view, int32_t layer, int32_t index, float x, float y) {
  // A square of 15 map units around the point, closed by repeating its first corner: x 100 spans
  // 93 to 108. The look's height serves as both roof depth and height.
  const PointF square[5] = {{x - 7, y - 7}, {x + 8, y - 7}, {x + 8, y + 8}, {x - 7, y + 8},
                            {x - 7, y - 7}};
  const LandmarkLook look = LandmarkOf(layer, index, view->styleNumber);
  DrawBuilding(view, square, 5, look.height, kLandmarkStripe, look.height, look.wall, look.edge);
}

void Render_Overlays(MapView* view) {
  // What is reserved so far belongs to the points drawn before the road
  // names; the road names give way to it.
  if (view->labels) view->labels->pointRects = view->labels->reservedCount;
  const int32_t width = view->requested.viewWidth;
  void* bits = nullptr;
  HBITMAP scratch = kit::Gfx_CreateDib565(width > 0 ? width : 1, kOverlayScratchHeight, &bits);
  if (!scratch) return;
  DIBSECTION section{};
  GetObjectW(scratch, sizeof section, &section);
  // The order sets the priority: each pass reserves its boxes, so callouts give way to rotated
  // names, and marks to both.
  Label_DrawRotated(view, bits, scratch, &section);
  Label_DrawCallouts(view, bits, scratch, &section);
  Label_DrawMarks(view, bits, scratch, &section);
  DeleteObject(scratch);
}
