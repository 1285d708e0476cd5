// Feature drawing of a map view: road polylines thinned, tested against the
// visible box, rotated into view space, clipped against the window and cut
// into visible pieces for the road drawing; area polygons thinned, tested,
// rotated, clipped and filled (or drawn by the system); point features as
// icons of the view's strips with their names beside them, reserved against
// the other labels of the frame.
//
// View space: map points rotated about the view's origin; the window is the
// rectangle of `frameCorners` (0, 0), (w, 0), (w, -h), (0, -h). Its edges, in
// order: 0 top (inside: y < 0), 1 right (x < w), 2 bottom (y > -h), 3 left
// (x > 0).
//
// Threads: the view's render thread during a frame, under the engine's and
// the map's BusyState 1 (render_thread.h); the label reservations are the
// frame's own (view_labels.h).
#pragma once

#include <cstdint>

#include "core/view/map_style.h"
#include "kit/draw_style.h"
#include "kit/geom_point.h"

struct MapView;

inline constexpr int32_t kPolylineMaxPoints = 5120;  // a single run: fewer points
inline constexpr int32_t kPolylineRun = 4001;        // longer polylines go in runs this long
inline constexpr int32_t kPolygonMaxPoints = 5119;
inline constexpr int32_t kScreenPolygonMax = 1024;   // clipped polygons of this many are not drawn
inline constexpr int32_t kIconMinPixels = 10;
inline constexpr int32_t kRoadPieceInterior = 1022;
inline constexpr int32_t kLabelModeNone = 2;

// Label kinds of point features.
inline constexpr int32_t kLabelIcon = 37;
inline constexpr int32_t kLabelNameRight = 292;  // 0x124: vertical centring
inline constexpr int32_t kLabelNameLeft = 294;   // 0x126: right alignment, vertical centring

// What the road drawing needs besides a piece's points: handed from the
// caller of Render_Polyline to every piece unchanged.
struct RoadPieceArgs {
  int32_t textSize;     // pixel height of the name
  float lineWidth;      // the drawn line's width argument (map units)
  COLORREF colour;      // carried for the caller
  int32_t labelValue;   // label mode = value % 100 % 10 (2: no name)
  int32_t anchor;       // positive: keep the name where it was last frame
  int32_t arrows;       // non-zero: direction arrows asked for
  const LayerStyle* labelStyle;  // label colours, or null
  ArrowLook arrow;      // style 0: no arrows
};

// One visible piece of a clipped polyline (view space): its two ends and
// the input points between them.
struct RoadPiece {
  kit::PointF start;
  kit::PointF end;
  int32_t interiorCount;
  const kit::PointF* interior;
};

typedef void (*RoadPieceFn)(void* context, const RoadPiece& piece);

// A watcher of the areas and roads the frame draws, in back-buffer pixels:
// each filled area polygon with its style, and each road piece's screen
// points with its style and half width (0: a styled thin line). Comparisons
// with other renderers draw the same shapes from it. Process-wide, like the
// frame drawing; null (the default) watches nothing.
struct ShapeSink {
  void (*area)(void* context, const kit::DrawStyle* style, const POINT* points, int32_t count);
  void (*road)(void* context, const kit::DrawStyle* style, int32_t halfWidth, const POINT* points,
               int32_t count);
  void* context;
};
void Render_SetShapeSink(const ShapeSink* sink);

// Thins, tests, rotates and clips a polyline of fewer than 5,120 points and
// hands every visible piece to `sink`. Returns 1 when at least one piece was
// handed on, 0 when the polyline was rejected or nothing of it is visible.
int32_t Render_SplitPolyline(MapView* view, int32_t count, const kit::PointF* points,
                             RoadPieceFn sink, void* context);

// Render_SplitPolyline with each piece drawn by Render_RoadName. A polyline
// of 5,120 points or more is drawn in runs of 4,001 points that share their
// end points. Returns 1 when a piece was drawn.
int32_t Render_Polyline(MapView* view, const kit::DrawStyle* style, int32_t count,
                        const kit::PointF* points, const char* name, int32_t nameLength,
                        const RoadPieceArgs* args);
// One clipped road piece (view space): its name along it, the line and its
// arrows. Nothing for 1,022 interior points or more.
void Render_RoadName(MapView* view, const kit::DrawStyle* style, const RoadPiece& piece,
                     const char* name, int32_t nameLength, const RoadPieceArgs* args);

// Fills (mode 0) or draws with the system Polygon on the back-buffer DC
// (perspective mode / 10 = 1) a polygon of map points; any other mode in
// perspective is skipped. 1 when drawn or skipped by its mode, 0 when
// rejected.
int32_t Render_Polygon(MapView* view, const kit::DrawStyle* style, int32_t count,
                       const kit::PointF* points, int32_t mode);

// Sutherland-Hodgman clipping of a closed polygon (last point = first) in
// view space against the window of `corners` (5 points, closed). The work
// is done in buffers sized for the result; it is copied back into `points`
// only when it fits `capacity`. 1 with *count set to the clipped count
// (0 when nothing is left), 0 when the result does not fit (points and
// count unchanged).
int32_t Render_ClipPolygon(const kit::PointF* corners, int32_t* count, kit::PointF* points,
                           int32_t capacity);
// 1 when the point lies strictly inside edge 0-3 of the window.
int32_t Render_EdgeInside(const kit::PointF* corners, int32_t edge, kit::PointF point);

// A point feature: icon `iconCode` (two digits for cell k of "M3", "I" and
// a digit or letter for "M3I") centred on the point and the name (up to its
// first "(") beside it. 0 when the point is rejected or the size is below 10
// pixels; otherwise 1 when the name part ran, else 1 when the icon box was
// placed and 0 when its reservation was refused.
int32_t Render_IconLabel(MapView* view, intptr_t unused, float x, float y, const char* iconCode,
                         const char* name, int32_t nameLength, int32_t size, COLORREF colour,
                         int32_t kind);
// The cell of an icon code in the view's strips: *set receives kIconsM3 or
// kIconsM3I. -1 for a code that names no cell.
int32_t Render_IconCell(const char* iconCode, int32_t* set);
