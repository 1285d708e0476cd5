// Frame setup and coordinate transforms of a map view.
//
// MapView_SetupFrame turns the caller's bound variables into the frame
// geometry of `requested` (scale, margins, rectangles, rotation origin,
// visible box) with the zoom limits applied and the variables written back.
//
// Two families of transforms map points between map units, longitude and
// latitude, and pixels:
//  - drawing transforms read `requested` and serve the frame being drawn
//    into the back buffer (pixels from the drawing rectangle's top-left);
//    while 0.001 < scale < 100 they take an integer path (rotation by the
//    fixed-point sine and cosine, whole map units, 64-bit intermediates);
//  - window transforms read `applied`, the geometry of the frame on screen,
//    and convert between window pixels and map points.
// Perspective is a switch of the view parameters; both families honour it.
// Float to integer conversions saturate to the int32 range (NaN gives 0).
//
// Threads: the drawing transforms run on the thread that draws (the render
// thread, or another thread drawing outside a frame, see map_view.h), the
// window transforms on the window thread; the cells both read are loaded and
// stored atomically (relaxed), as the window and render threads both project.
#pragma once

#include <cstdint>

#include "core/nav_records.h"
#include "core/view/map_view.h"
#include "kit/geom_point.h"
#include "platform/win_types.h"

inline constexpr double kMetresPerDegree = 111120.0;
inline constexpr double kIntegerScaleMin = 0.001;
inline constexpr double kIntegerScaleMax = 100.0;

// Fills `requested` from the variables and the client rectangle (left, top,
// right, bottom) and writes the client rectangle to *client. Returns 1 when
// the frame can be drawn; 0 (geometry beyond the rectangles unchanged) for a
// view without a map or bindings, an empty rectangle, a rotation whose sine
// or cosine is not finite, or a scale that is zero, negative or not finite.
int32_t MapView_SetupFrame(RECT* client, MapView* view, int32_t left, int32_t top, int32_t right,
                           int32_t bottom);

// Window transforms (applied geometry). 1 done; 0 for a missing view or
// map, an unusable scale, or a point the perspective cannot invert.
int32_t MapView_ScreenToMapPt(MapView* view, int32_t x, int32_t y, float* mapX,
                              float* mapY);  // slot 35
int32_t MapView_MapToScreenPt(MapView* view, int32_t* x, int32_t* y, float mapX,
                              float mapY);  // slot 36
int32_t MapView_ScreenToLonLat(MapView* view, int32_t x, int32_t y, float* lon,
                               float* lat);  // slot 37
int32_t MapView_LonLatToScreen(MapView* view, int32_t* x, int32_t* y, float lon,
                               float lat);  // slot 38
int32_t MapView_LonLatToScreen2(MapView* view, int32_t* x, int32_t* y, float lon,
                                float lat);  // slot 41
// The same without the map check.
int32_t MapView_ScreenToMap(MapView* view, int32_t x, int32_t y, float* mapX, float* mapY);
int32_t MapView_MapToScreen(MapView* view, int32_t* x, int32_t* y, float mapX, float mapY);
int32_t MapView_ScreenToGeo(MapView* view, int32_t x, int32_t y, float* lon, float* lat);
int32_t MapView_GeoToScreen(MapView* view, int32_t* x, int32_t* y, float lon, float lat);
// Rotation into and out of view space with the applied geometry.
kit::PointF MapView_RotateApplied(MapView* view, kit::PointF map);
kit::PointF MapView_UnrotatePoint(MapView* view, kit::PointF viewSpace);

// Drawing transforms (requested geometry); no checks of the view.
kit::PointF MapView_RotatePoint(const MapView* view, float mapX, float mapY);
void MapView_RotatePoints(const MapView* view, const kit::PointF* in, int32_t count,
                          kit::PointF* out);
// Inverse rotation with `requested`: view space to map units.
kit::PointF MapView_RotateRequested(const MapView* view, float x, float y);
// Its exact forward: map units to view space in floating point, without the
// integer steps of MapView_RotatePoint, so a point taken back to map units
// and rotated again lands where it was.
kit::PointF MapView_RotateRequestedForward(const MapView* view, float mapX, float mapY);
// View space to back-buffer pixels.
void MapView_ScalePoints(const MapView* view, const kit::PointF* in, POINT* out, int32_t count);
// The perspective of the drawing family, in place; reports the last factor
// in `requested.depthFactor` (an atomic store: the window thread and the
// render thread both project; no drawing reads it back).
void MapView_PerspectivePoints(MapView* view, POINT* points, int32_t count);
// Scale, then perspective when `requested.perspective` is set.
void MapView_TransformPoints(MapView* view, const kit::PointF* in, POINT* out, int32_t count);
POINT MapView_ProjectPoint(MapView* view, float x, float y);
// The perspective factor horizon / (horizon + |drawHeight - py|) of a
// back-buffer row, computed for the caller alone (1 without a horizon).
float MapView_DepthAt(const MapView* view, int32_t py);
// Rotate and project one map point (control request 83). Returns 1.
int32_t MapView_DrawTransform(MapView* view, int32_t* x, int32_t* y, float mapX, float mapY);
// The same, 0 without a view or map.
int32_t MapView_MapToScreenDraw(MapView* view, int32_t* x, int32_t* y, float mapX, float mapY);

// Conversions of a map handle (the identity in plane mode, engine mode 1).
int32_t Map_MapToLonLat(MapHandle map, float x, float y, float* lon, float* lat);  // slot 39
int32_t Map_LonLatToMap(MapHandle map, float* x, float* y, float lon, float lat);  // slot 40
// Always the forward projection; the input unchanged without a map.
MapPointF Map_LonLatToMapProjected(MapHandle map, float lon, float lat);  // slot 42

// Whether the axis-aligned map rectangle overlaps (or touches) the window
// of the requested frame, tested exactly on the rotated rectangle.
bool MapView_BoxMeetsWindow(const MapView* view, float minX, float minY, float maxX, float maxY);

// Sets the visible flag of every tile of the map from an exact overlap test
// of the tile's rotated rectangle with the view's window (frame geometry of
// `requested`).
void Render_SelectTiles(MapView* view, MapHandle map);
