/*
 * Works out the geometry of a view's frame and converts points between map units, pixels and
 * longitude/latitude. MapView_SetupFrame has to run first: it copies the caller's variables into
 * view->requested, derives rectangles, centre, scale and origin from them, and writes results
 * back. The drawing transforms and the tile selection then read view->requested, whereas the
 * window transforms work on a copy from MapView_AppliedCopy. Both rotate map points around the
 * origin, the map point at the top-left corner of the draw rectangle, and turn y downward only
 * when going to pixels.
 */
#include "core/view/view_frame.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "core/map/map_context.h"
#include "core/map/map_geo.h"
#include "core/map/map_table.h"
#include "core/view/render_passes.h"
#include "kit/geodesy.h"
#include "kit/saturate.h"
#include "platform/platform.h"

namespace {

using kit::ClampI32;
using kit::PointF;
using kit::TruncI32;

// Bounds the rereads in Snapshot: if the variables keep changing, the last read is used and the
// frame goes on.
constexpr int kSnapshotTries = 8;

// (int)(v + 0.5) in float.
int32_t Near(float v) { return TruncI32(v + 0.5f); }

// The scale is a divisor in the pixel conversions, so zero, negative, infinite and NaN values are
// all refused.
bool UsableScale(double s) { return std::isfinite(s) && s > 0; }

// A null cell reads as zero. The relaxed atomic load keeps one value from being torn but says
// nothing about its neighbours, which is why Snapshot compares whole sets. The const_cast is there
// because the atomic_ref is formed on a non-const type.
template <class T>
T Load(const T* cell) {
  return cell ? std::atomic_ref<T>(*const_cast<T*>(cell)).load(std::memory_order_relaxed) : T{};
}
template <class T>
void Store(T* cell, T value) {
  if (cell) std::atomic_ref<T>(*cell).store(value, std::memory_order_relaxed);
}

bool Bound(const ViewParams& r) {
  return r.centreLonVar && r.centreLatVar && r.heightOutVar && r.widthDegreesVar &&
         r.centreXVar && r.centreYVar && r.heightMetresVar && r.widthUnitsVar && r.coordModeVar &&
         r.anchorXVar && r.anchorYVar && r.redrawVar && r.sinRotVar && r.cosRotVar &&
         r.rotationAngleVar && r.rotationBaseVar;
}

// The sixteen values as one record, for comparing two reads.
struct Vars {
  float lon, lat, heightOut, widthDegrees, cx, cy, heightMetres, widthUnits;
  int32_t coordMode, anchorX, anchorY, redraw;
  float sinRot, cosRot, angle, base;
};

// The initialisers are matched to the fields of Vars by position. Two floats in the wrong order
// would still compile, so keep both lists in step.
Vars ReadVars(const ViewParams& r) {
  return {Load(r.centreLonVar),   Load(r.centreLatVar),  Load(r.heightOutVar),
          Load(r.widthDegreesVar), Load(r.centreXVar),    Load(r.centreYVar),
          Load(r.heightMetresVar), Load(r.widthUnitsVar), Load(r.coordModeVar),
          Load(r.anchorXVar),      Load(r.anchorYVar),    Load(r.redrawVar),
          Load(r.sinRotVar),       Load(r.cosRotVar),     Load(r.rotationAngleVar),
          Load(r.rotationBaseVar)};
}

// Reads the variables until two reads agree, so that a caller changing
// several of them between frames is seen either before or after the change.
void Snapshot(ViewParams& r) {
  Vars v = ReadVars(r);
  for (int i = 0; i < kSnapshotTries; ++i) {
    Vars again = ReadVars(r);
    // A byte comparison lets a NaN equal itself, where a float comparison would use up every try.
    // It relies on Vars having no padding, which holds while its fields are all four bytes wide.
    if (std::memcmp(&v, &again, sizeof v) == 0) break;
    v = again;
  }
  r.centreLon = v.lon;
  r.centreLat = v.lat;
  r.heightOut = v.heightOut;
  r.widthDegrees = v.widthDegrees;
  r.centreX = v.cx;
  r.centreY = v.cy;
  r.heightMetres = v.heightMetres;
  r.widthUnits = v.widthUnits;
  r.coordMode = v.coordMode;
  r.anchorX = v.anchorX;
  r.anchorY = v.anchorY;
  r.redraw = v.redraw;
  r.sinRot = v.sinRot;
  r.cosRot = v.cosRot;
  r.rotationAngle = v.angle;
  r.rotationBase = v.base;
}

// The box is ordered minimum x, minimum y, maximum x, maximum y.
float DataWidth(const MapContext* m) { return m->base.box[2] - m->base.box[0]; }
float DataHeight(const MapContext* m) { return m->base.box[3] - m->base.box[1]; }
float LonSpan(const MapContext* m) { return m->base.boxDegrees[2] - m->base.boxDegrees[0]; }

MapHandle FindOverview(MapEngine* engine) {
  if (!engine->maps) return nullptr;
  for (int i = 0; i < kMapSlots; ++i) {
    MapContext* m = MapHandle_Context(&engine->maps[i]);
    if (m && m->overview) return &engine->maps[i];
  }
  return nullptr;
}

// The centre is read from the caller's variables, not from the record, so WriteOutputs must have
// run: in geographic mode it is what puts the centre in map units there. A width of zero counts as
// beyond the map.
int32_t BeyondMap(const ViewParams& r, const MapContext* map) {
  const float* box = map->base.box;
  float cx = Load(r.centreXVar), cy = Load(r.centreYVar);
  bool inside = r.widthUnits != 0 && r.widthUnits <= DataWidth(map) &&
                r.heightMetres <= DataHeight(map) && cx >= box[0] && cx <= box[2] &&
                cy >= box[1] && cy <= box[3];
  return inside ? 0 : 1;
}

// A flat view draws into a buffer larger than the window, with equal margins on opposite sides. A
// 1000x800 buffer and an 800x600 window at (0, 0) give margins of 100 and a draw rectangle from
// (-100, -100) to (900, 700). An odd difference is halved downward, so a buffer 1001 wide still
// draws 1000 pixels. With perspective the draw rectangle is the window itself and the margins are
// 0.
void SetRectangles(MapView* view, ViewParams& r, int32_t left, int32_t top, int32_t right,
                   int32_t bottom) {
  r.viewWidth = right - left;
  r.viewHeight = bottom - top;
  r.clientRect = {left, top, right, bottom};
  r.presentDest = {0, 0};
  if (!r.perspective) {
    int32_t mx = (r.bufferWidth - r.viewWidth) / 2;
    int32_t my = (r.bufferHeight - r.viewHeight) / 2;
    r.presentSource = {mx, my};
    r.marginLeft = r.marginRight = mx;
    r.marginTop = r.marginBottom = my;
    r.bufferRect = {left - mx, top - my, right + mx, bottom + my};
    r.drawRect = r.bufferRect;
  } else {
    r.presentSource = {0, 0};
    r.marginLeft = r.marginRight = r.marginTop = r.marginBottom = 0;
    r.bufferRect = r.clientRect;
    r.drawRect = r.clientRect;
  }
  r.drawWidth = r.drawRect.right - r.drawRect.left;
  r.drawHeight = r.drawRect.bottom - r.drawRect.top;
  r.horizon = static_cast<float>(r.drawHeight) * r.horizonFraction;
  (void)view;
}

// A map point at a pixel offset (ox, oy) from the anchor (y down).
PointF AtOffset(const ViewParams& r, double ox, double oy) {
  // The offset is scaled, y is flipped, and the result is rotated about the centre. At scale 2
  // without rotation, offset (10, 5) from centre (100, 100) gives (120, 90).
  const double c = r.cosRot, s = r.sinRot;
  const double u = ox * r.scale, v = -oy * r.scale;
  return {static_cast<float>(r.centreX + c * u - s * v),
          static_cast<float>(r.centreY + s * u + c * v)};
}

// Finds the map point under the draw rectangle's top-left pixel, using the scale, centre and
// rectangles set before. With centre (1000, 1000), anchor (400, 300), margins of 100, scale 2 and
// no rotation, C is -1000 and D is 800, so the origin is (0, 1800).
void SetOrigin(ViewParams& r) {
  const double c = r.cosRot, s = r.sinRot;
  double C, D;
  if (!r.perspective) {
    C = -static_cast<double>(r.anchorX + r.marginLeft) * r.scale;
    D = static_cast<double>(r.anchorY + r.marginTop) * r.scale;
  } else {
    C = -static_cast<double>(r.clientRect.left + r.anchorX - r.drawRect.left) * r.scale;
    D = static_cast<double>(r.clientRect.top + r.anchorY - r.drawRect.top) * r.scale;
  }
  r.origin = {static_cast<float>(r.centreX + c * C - s * D),
              static_cast<float>(r.centreY + s * C + c * D)};
  const double left = -static_cast<double>(r.anchorX + r.marginLeft);
  const double top = -static_cast<double>(r.anchorY + r.marginTop);
  const double right = static_cast<double>(r.marginRight + r.viewWidth - r.anchorX);
  const double bottom = static_cast<double>(r.marginBottom + r.viewHeight - r.anchorY);
  const PointF corners[4] = {r.origin, AtOffset(r, right, top), AtOffset(r, right, bottom),
                             AtOffset(r, left, bottom)};
  // The visible box is the upright box around the four corners, margins included. Under rotation
  // it therefore covers ground that lies outside the frame.
  float* box = r.visibleBox;
  box[0] = box[2] = corners[0].x;
  box[1] = box[3] = corners[0].y;
  for (const PointF& p : corners) {
    box[0] = std::min(box[0], p.x);
    box[1] = std::min(box[1], p.y);
    box[2] = std::max(box[2], p.x);
    box[3] = std::max(box[3], p.y);
  }
}

// Width limits of the view's own map when it is the overview map.
void LimitOverviewWidth(ViewParams& r, const MapContext* map, bool plane) {
  if (plane)
    r.widthDegrees = std::min(r.widthDegrees, DataWidth(map));
  else if (r.coordMode == kCoordMapUnits) {
    // With data 5000 units wide, a request for 6000 becomes 4900, while one for 4950 is left
    // alone.
    if (r.widthUnits > DataWidth(map)) r.widthUnits = DataWidth(map) - 100;
  } else
    r.widthDegrees = std::min(r.widthDegrees, LonSpan(map));
}

// Applies a new full width: the width in degrees in proportion (geographic
// mode) and the width in map units, both written back.
void Rewidth(ViewParams& r, double oldFull, double newFull) {
  // A full width going from 1000 to 1500 units turns 2 degrees into 3. The test for zero avoids
  // dividing by an empty old width.
  if (r.coordMode == kCoordGeographic && oldFull != 0) {
    r.widthDegrees = static_cast<float>(r.widthDegrees * (newFull / oldFull));
    Store(r.widthDegreesVar, r.widthDegrees);
  }
  r.widthUnits = static_cast<float>(newFull);
  Store(r.widthUnitsVar, r.widthUnits);
}

// The frame's centre in map units and the x of its left edge before rotation. The full width is
// twice the distance between them: x 500 and left 400 give 200.
struct Centre {
  double x, y, left;
};

bool FindCentre(ViewParams& r, const MapEngine* engine, const MapContext* map, bool plane,
                Centre* out) {
  if (r.coordMode == kCoordGeographic) {
    // The left edge may not pass 180 degrees west of the central meridian. With the meridian at 0,
    // centre -170 and width 30 the edge would be at -185, so the width becomes 20.
    const double west = map->projection.centralMeridian - 180.0;
    if (!plane && r.centreLon - r.widthDegrees / 2 < west)
      r.widthDegrees = static_cast<float>(2.0 * (r.centreLon - west));
    PointF c;
    // Plane mode goes on without geodesy; otherwise its absence ends the frame here.
    if (!plane && !engine->geodesy) return false;
    if (!kit::Geo_ToMapUnits(&c, engine->geodesy, map->projection, plane ? 1 : 0, r.centreLon,
                             r.centreLat))
      return false;
    const float half = kit::Geo_MetresToUnits(
        map->projection, static_cast<float>(r.widthDegrees * kMetresPerDegree));
    *out = {c.x, c.y, static_cast<double>(c.x) - half};
  } else {
    *out = {r.centreX, r.centreY, static_cast<double>(r.centreX) - r.widthUnits / 2.0};
  }
  return std::isfinite(out->x) && std::isfinite(out->y) && std::isfinite(out->left);
}

// Steps 9 to 11: the zoom-in limit, the overview map's bounds or the
// zoom-out limit. Returns the full width.
double ApplyZoomLimits(MapView* view, ViewParams& r, const MapContext* map, bool plane,
                       double full) {
  const MapCatalog* catalog = view->engine->catalog;
  const float limit = catalog ? catalog->scaleLimit : 0.0f;
  const MapContext* overview = MapHandle_Context(view->dataMapCell);
  // Keeps 64 pixels from covering less ground than the catalog's limit. A limit of 32 metres stops
  // the zoom at half a metre a pixel. A limit of 0 turns the check off, and when it applies the
  // later limits are skipped.
  if (limit > 0 &&
      kit::Geo_UnitsToMetres(map->projection, static_cast<float>(r.scale * 64)) < limit) {
    r.scale = kit::Geo_MetresToUnits(map->projection, limit) / 64.0;
    const double newFull = r.drawWidth * r.scale;
    Rewidth(r, full, newFull);
    return newFull;
  }
  if (overview) {
    if (plane)
      r.widthDegrees = std::min(r.widthDegrees, DataWidth(overview));
    else if (r.coordMode == kCoordMapUnits) {
      // Data 5000 units wide allows at most 10000. Over a draw width of 1000 pixels, that cut
      // gives a scale of 10.
      const float most = 2 * DataWidth(overview);
      if (r.widthUnits > most) {
        r.widthUnits = most;
        Store(r.widthUnitsVar, most);
        r.scale = static_cast<double>(most) / r.drawWidth;
        return most;
      }
    } else
      r.widthDegrees = std::min(r.widthDegrees, LonSpan(overview));
    return full;
  }
  const double w = DataWidth(map), h = DataHeight(map);
  // Both directions must exceed twice the data before the scale is cut. For a 1000x1000 map in an
  // 800x400 window, scale 10 shows 8000x4000 units and is replaced by the smaller of 3.75 and 7.5.
  if (r.viewWidth * r.scale > 2 * w && r.viewHeight * r.scale > 2 * h) {
    r.scale = std::min(3 * w / r.viewWidth, 3 * h / r.viewHeight);
    const double newFull = r.drawWidth * r.scale;
    Rewidth(r, full, newFull);
    return newFull;
  }
  return full;
}

// Step 13: the output variables.
void WriteOutputs(ViewParams& r, const MapContext* map, bool plane, const Centre& c,
                  double full) {
  // Derived from the scale after the limits, so the caller reads the height that is really shown.
  const double fullHeight = r.drawHeight * r.scale;
  const float metres = kit::Geo_UnitsToMetres(map->projection, static_cast<float>(fullHeight));
  r.heightMetres = metres;
  Store(r.heightMetresVar, metres);
  // In map-unit mode the centre and width are already in the units reported, so only the height is
  // written.
  if (r.coordMode != kCoordGeographic) return;
  r.heightOut = plane ? metres : static_cast<float>(metres / kMetresPerDegree);
  Store(r.heightOutVar, r.heightOut);
  r.centreX = static_cast<float>(c.x);
  r.centreY = static_cast<float>(c.y);
  Store(r.centreXVar, r.centreX);
  Store(r.centreYVar, r.centreY);
  r.widthUnits = static_cast<float>(full);
  Store(r.widthUnitsVar, r.widthUnits);
  // Record and variable both switch to map units. The next frame then starts from the centre and
  // width just stored, unless the caller sets the geographic mode again.
  r.coordMode = kCoordMapUnits;
  Store(r.coordModeVar, kCoordMapUnits);
}

bool PerspectiveOn(const ViewParams& p) { return p.perspective != 0; }

// View space to window pixels of the applied frame. Fractions are kept until
// the final conversion, so that a window pixel converted to a map point and
// back lands on itself also where perspective spreads the pixels apart.
int32_t ToScreen(const ViewParams& a, double rx, double ry, int32_t* x, int32_t* y) {
  if (!UsableScale(a.scale)) return 0;
  const double k = 1.0 / a.scale;
  const double px = rx * k, py = -(ry * k);
  // Input pixels count from the draw rectangle's corner. With margins of 100 and the window at 0,
  // the offsets add up to -100, so buffer column 500 is window column 400.
  if (!PerspectiveOn(a)) {
    *x = TruncI32(std::trunc(px) + a.marginLeft + a.drawRect.left - a.clientRect.left -
                  a.presentSource.x);
    *y = TruncI32(std::trunc(py) + a.marginTop + a.drawRect.top - a.clientRect.top -
                  a.presentSource.y);
    return 1;
  }
  // Here e is the height above the bottom edge of the draw area, and t shrinks from 1 at that edge
  // toward 0 far above it. With horizon 300, spreadY 1 and a height of 600, row 300 has t = 0.5
  // and lands on window row 450.
  const double e = a.drawHeight - py, d = std::fabs(e);
  const double den = a.horizon + d;
  const double t = den > 0 ? a.horizon / den : 1.0;
  *x = TruncI32(t * (a.spreadX * (px - a.anchorX)) + a.anchorX);
  *y = TruncI32(static_cast<double>(a.clientRect.bottom) - t * (a.spreadY * e) - a.clientRect.top);
  return 1;
}

// Window pixel to (fractional) buffer pixel of the applied frame; false
// where the perspective has no map point (at or above the horizon).
bool ToBufferPixel(const ViewParams& a, int32_t x, int32_t y, double* px, double* py) {
  if (!PerspectiveOn(a)) {
    *px = static_cast<double>(x) + a.clientRect.left + a.presentSource.x - a.marginLeft -
          a.drawRect.left;
    *py = static_cast<double>(y) + a.clientRect.top + a.presentSource.y - a.marginTop -
          a.drawRect.top;
    return true;
  }
  // Solves the row formula of ToScreen for the height above the bottom edge. With horizon 300,
  // spreadY 1 and a window 600 high, y = 450 gives c = -150, den = 150 and u = 300, which is
  // buffer row 300 again. At y = 300 den reaches 0, and from there upward no row exists.
  const double h = a.horizon;
  const double c = static_cast<double>(y) - (a.clientRect.bottom - a.clientRect.top);
  const double den = a.spreadY * h + c;
  if (!(den > 1e-9) || !(h > 0)) return false;
  const double u = -(h * c / den);
  const double row = a.drawHeight - u;
  const double t = h / ((a.drawHeight - row) + h);
  const double div = t * a.spreadX;
  if (!(std::fabs(div) > 1e-12) || !std::isfinite(t)) return false;
  *px = (x - a.anchorX) / div + a.anchorX;
  *py = row;
  return std::isfinite(*px) && std::isfinite(*py);
}

// Undoes RotateFloat: rotate back, then add the origin. The two are inverses only while sinRot and
// cosRot belong to one angle, that is, while their squares add up to 1.
PointF Unrotate(const ViewParams& p, double vx, double vy) {
  const double c = p.cosRot, s = p.sinRot;
  return {static_cast<float>(c * vx - s * vy + p.origin.x),
          static_cast<float>(s * vx + c * vy + p.origin.y)};
}
PointF RotateFloat(const ViewParams& p, double x, double y) {
  const double dx = x - p.origin.x, dy = y - p.origin.y;
  const double c = p.cosRot, s = p.sinRot;
  return {static_cast<float>(dx * c + dy * s), static_cast<float>(dy * c - dx * s)};
}

bool MapOk(const MapView* view) { return view && MapHandle_Context(view->mapCell); }

}  // namespace

// Each step feeds the next: the rectangles give the draw width, the width gives the scale, and the
// scale and centre give the origin. A return of 0 can come after part of view->requested has
// changed, so the record is complete only after a return of 1.
int32_t MapView_SetupFrame(RECT* client, MapView* view, int32_t left, int32_t top, int32_t right,
                           int32_t bottom) {
  // Set before the checks, so the caller gets its rectangle even when the frame is refused.
  if (client) *client = {left, top, right, bottom};
  if (!view) return 0;
  MapContext* map = MapHandle_Context(view->mapCell);
  ViewParams& r = view->requested;
  if (!map || !Bound(r) || right <= left || bottom <= top) return 0;
  MapEngine* engine = view->engine;
  const bool plane = engine->mode == 1;

  // A cell that still leads to a map is kept; otherwise the engine's slots are searched again, and
  // the result may be null.
  if (!MapHandle_Context(view->dataMapCell)) view->dataMapCell = FindOverview(engine);
  Snapshot(r);
  // A rotation that is not a number leaves nothing to draw.
  if (!std::isfinite(r.sinRot) || !std::isfinite(r.cosRot)) return 0;
  SetRectangles(view, r, left, top, right, bottom);
  if (!plane && r.widthDegrees >= 360.0f) {
    r.widthDegrees = 360.0f;
    Store(r.widthDegreesVar, r.widthDegrees);
  }
  if (map->overview) LimitOverviewWidth(r, map, plane);

  Centre c;
  if (!FindCentre(r, engine, map, plane, &c)) return 0;
  // Scale means map units per pixel of the draw width: 2000 units over 1000 pixels give 2.
  double full = std::fabs(2.0 * (c.x - c.left));
  r.scale = r.drawWidth > 0 ? full / r.drawWidth : 0.0;
  if (!UsableScale(r.scale)) return 0;
  full = ApplyZoomLimits(view, r, map, plane, full);
  // Checked again because the limits may have replaced the scale. A map box of zero width and
  // height, for one, brings it down to 0.
  if (!UsableScale(r.scale)) return 0;

  // Within the range, scale and rotation are also kept as integers with ten fraction bits, so 2.5
  // is stored as 2560. Outside it scaleFixed is 0, which sends MapView_RotatePoint and
  // MapView_ScalePoints to floating point.
  const bool fixed = r.scale > kIntegerScaleMin && r.scale < kIntegerScaleMax;
  view->scaleFixed = fixed ? TruncI32(r.scale * 1024) : 0;
  view->sinFixed = TruncI32(r.sinRot * 1024.0f);
  view->cosFixed = TruncI32(r.cosRot * 1024.0f);
  WriteOutputs(r, map, plane, c, full);
  // The surroundings are drawn for the window this frame shows, never for
  // the one the frame before showed: a first frame (no window before it) or
  // a frame that has just crossed the map's edge would otherwise look
  // different from the next frame of the same view.
  view->beyondMap = BeyondMap(r, map);
  r.centreX = static_cast<float>(c.x);
  r.centreY = static_cast<float>(c.y);
  view->scaleQuarter = TruncI32(r.scale * 4);
  SetOrigin(r);
  const float w = static_cast<float>(full), h = static_cast<float>(r.drawHeight * r.scale);
  // The outline in view space, closed by repeating the first corner. It hangs below the origin
  // because y points up: 1000x800 pixels at scale 2 reach (2000, -1600).
  r.frameCorners[0] = {0, 0};
  r.frameCorners[1] = {w, 0};
  r.frameCorners[2] = {w, -h};
  r.frameCorners[3] = {0, -h};
  r.frameCorners[4] = {0, 0};
  if (view->backDC) SetBkMode(view->backDC, TRANSPARENT);
  return 1;
}

// ---- Window transforms ----

PointF MapView_RotateApplied(MapView* view, PointF map) {
  // One copy serves the whole conversion, so its terms come from a single record even if
  // view->requested is already being prepared for another frame.
  ViewParams a = MapView_AppliedCopy(view);
  return RotateFloat(a, map.x, map.y);
}

PointF MapView_UnrotatePoint(MapView* view, PointF p) {
  ViewParams a = MapView_AppliedCopy(view);
  return Unrotate(a, p.x, p.y);
}

int32_t MapView_ScreenToMap(MapView* view, int32_t x, int32_t y, float* mapX, float* mapY) {
  ViewParams a = MapView_AppliedCopy(view);
  double px, py;
  if (!ToBufferPixel(a, x, y, &px, &py)) return 0;
  // Buffer rows grow downward and view space grows upward, hence the minus sign.
  const float vx = static_cast<float>(px * a.scale), vy = static_cast<float>(-py * a.scale);
  PointF m = Unrotate(a, vx, vy);
  *mapX = m.x;
  *mapY = m.y;
  return 1;
}

int32_t MapView_MapToScreen(MapView* view, int32_t* x, int32_t* y, float mapX, float mapY) {
  ViewParams a = MapView_AppliedCopy(view);
  PointF r = RotateFloat(a, mapX, mapY);
  return ToScreen(a, r.x, r.y, x, y);
}

// Two stages, window to map and then map to degrees; a failure in either returns 0. The view is
// used without a check, so it must exist.
int32_t MapView_ScreenToGeo(MapView* view, int32_t x, int32_t y, float* lon, float* lat) {
  float mx, my;
  if (!MapView_ScreenToMap(view, x, y, &mx, &my)) return 0;
  return Map_MapToLonLat(view->mapCell, mx, my, lon, lat);
}

int32_t MapView_GeoToScreen(MapView* view, int32_t* x, int32_t* y, float lon, float lat) {
  float mx, my;
  if (!Map_LonLatToMap(view->mapCell, &mx, &my, lon, lat)) return 0;
  return MapView_MapToScreen(view, x, y, mx, my);
}

// This and the following entry points test the view and its map first and return 0 when either is
// missing.
int32_t MapView_ScreenToMapPt(MapView* view, int32_t x, int32_t y, float* mapX, float* mapY) {
  return MapOk(view) ? MapView_ScreenToMap(view, x, y, mapX, mapY) : 0;
}
int32_t MapView_MapToScreenPt(MapView* view, int32_t* x, int32_t* y, float mapX, float mapY) {
  return MapOk(view) ? MapView_MapToScreen(view, x, y, mapX, mapY) : 0;
}
int32_t MapView_ScreenToLonLat(MapView* view, int32_t x, int32_t y, float* lon, float* lat) {
  return MapOk(view) ? MapView_ScreenToGeo(view, x, y, lon, lat) : 0;
}
int32_t MapView_LonLatToScreen(MapView* view, int32_t* x, int32_t* y, float lon, float lat) {
  return MapOk(view) ? MapView_GeoToScreen(view, x, y, lon, lat) : 0;
}
int32_t MapView_LonLatToScreen2(MapView* view, int32_t* x, int32_t* y, float lon, float lat) {
  return MapView_LonLatToScreen(view, x, y, lon, lat);
}

// ---- Drawing transforms ----

PointF MapView_RotatePoint(const MapView* view, float mapX, float mapY) {
  const ViewParams& r = view->requested;
  if (!view->scaleFixed) return RotateFloat(r, mapX, mapY);
  // Offsets are cut to whole map units, and 64-bit products keep a large offset times 1024 from
  // overflowing. The shift rounds downward: dx = 100, dy = 0 with sine and cosine 724 gives 70 and
  // -71.
  const int64_t dx = TruncI32(static_cast<double>(mapX) - r.origin.x);
  const int64_t dy = TruncI32(static_cast<double>(mapY) - r.origin.y);
  const int64_t c = view->cosFixed, s = view->sinFixed;
  return {static_cast<float>((c * dx + s * dy) >> 10), static_cast<float>((c * dy - s * dx) >> 10)};
}

void MapView_RotatePoints(const MapView* view, const PointF* in, int32_t count, PointF* out) {
  for (int32_t i = 0; i < count; ++i) out[i] = MapView_RotatePoint(view, in[i].x, in[i].y);
}

PointF MapView_RotateRequested(const MapView* view, float x, float y) {
  return Unrotate(view->requested, x, y);
}

PointF MapView_RotateRequestedForward(const MapView* view, float mapX, float mapY) {
  return RotateFloat(view->requested, mapX, mapY);
}

// Expects points already rotated. With scaleFixed 2560, x = 1000 becomes 1000 * 1024 / 2560 = 400.
// A small scale can push the quotient past 32 bits, so it is clamped. Without a fixed scale the
// points are divided by the requested scale, which needs a successful set-up.
void MapView_ScalePoints(const MapView* view, const PointF* in, POINT* out, int32_t count) {
  const int64_t fixed = view->scaleFixed;
  if (fixed) {
    for (int32_t i = 0; i < count; ++i) {
      out[i].x = ClampI32(int64_t{TruncI32(in[i].x)} * 1024 / fixed);
      out[i].y = ClampI32(int64_t{TruncI32(-in[i].y)} * 1024 / fixed);
    }
    return;
  }
  const double scale = view->requested.scale;
  for (int32_t i = 0; i < count; ++i) {
    out[i].x = TruncI32(in[i].x / scale);
    out[i].y = TruncI32(-(in[i].y / scale));
  }
}

// The same factor as t in ToScreen, in float. Taking the absolute distance means rows below the
// draw area shrink as well. When horizon and distance are both 0 the factor is 1.
float MapView_DepthAt(const MapView* view, int32_t py) {
  const ViewParams& r = view->requested;
  const float d = std::fabs(static_cast<float>(r.drawHeight) - static_cast<float>(py));
  const float den = r.horizon + d;
  return den > 0 ? r.horizon / den : 1.0f;
}

void MapView_PerspectivePoints(MapView* view, POINT* points, int32_t count) {
  ViewParams& r = view->requested;
  const int32_t height = r.clientRect.bottom - r.clientRect.top;
  // The factor is the call's own; the view's word only reports the last
  // one, written atomically as the window and render threads both project.
  float t = 1.0f;
  for (int32_t i = 0; i < count; ++i) {
    const float e = static_cast<float>(r.drawHeight) - static_cast<float>(points[i].y);
    // Offsets are rounded here and again after the depth factor, so a result can differ from
    // ToScreen by a pixel or so. Near adds a half and truncates, which turns -2.7 into -2.
    const int32_t c = Near(r.spreadX * (static_cast<float>(points[i].x) - r.anchorX));
    // The depth depends on the unprojected row, so it must be read before points[i].y is
    // overwritten below.
    t = MapView_DepthAt(view, points[i].y);
    const int32_t f = Near(r.spreadY * e);
    const int32_t g = Near(t * static_cast<float>(int64_t{f} + Near(r.spreadY2 * 0.0f)));
    points[i].x = ClampI32(int64_t{r.anchorX} + Near(t * static_cast<float>(c)));
    points[i].y = ClampI32(int64_t{height} - g);
  }
  if (count > 0) std::atomic_ref<float>(r.depthFactor).store(t, std::memory_order_relaxed);
}

// Perspective works on pixels, so scaling has to come first. The input is view space; map points
// go through MapView_RotatePoint before this, as MapView_DrawTransform does.
void MapView_TransformPoints(MapView* view, const PointF* in, POINT* out, int32_t count) {
  MapView_ScalePoints(view, in, out, count);
  if (view->requested.perspective) MapView_PerspectivePoints(view, out, count);
}

POINT MapView_ProjectPoint(MapView* view, float x, float y) {
  const PointF p{x, y};
  POINT out;
  MapView_TransformPoints(view, &p, &out, 1);
  return out;
}

int32_t MapView_DrawTransform(MapView* view, int32_t* x, int32_t* y, float mapX, float mapY) {
  const PointF r = MapView_RotatePoint(view, mapX, mapY);
  const POINT p = MapView_ProjectPoint(view, r.x, r.y);
  *x = p.x;
  *y = p.y;
  return 1;
}

int32_t MapView_MapToScreenDraw(MapView* view, int32_t* x, int32_t* y, float mapX, float mapY) {
  return MapOk(view) ? MapView_DrawTransform(view, x, y, mapX, mapY) : 0;
}

// ---- Map conversions ----

int32_t Map_MapToLonLat(MapHandle cell, float x, float y, float* lon, float* lat) {
  PointF out;
  // The outputs are written only on success, so on 0 the caller's values stay as they were.
  if (!Geo_MapToLonLat(&out, MapHandle_Context(cell), x, y)) return 0;
  *lon = out.x;
  *lat = out.y;
  return 1;
}

int32_t Map_LonLatToMap(MapHandle cell, float* x, float* y, float lon, float lat) {
  PointF out;
  if (!Geo_ToMapUnits(&out, MapHandle_Context(cell), lon, lat)) return 0;
  *x = out.x;
  *y = out.y;
  return 1;
}

MapPointF Map_LonLatToMapProjected(MapHandle cell, float lon, float lat) {
  PointF out;
  // When the conversion fails, the degrees passed in are returned as the point.
  return Geo_LonLatToMap(&out, MapHandle_Context(cell), lon, lat) ? out : PointF{lon, lat};
}

// ---- Tile visibility ----

namespace {

// Whether the projections of two convex outlines on the normal of edge
// (a, b) are apart.
bool Separated(const PointF* p, int np, const PointF* q, int nq, PointF a, PointF b) {
  // If a and b coincide the normal is zero, both ranges collapse to 0, and the edge separates
  // nothing.
  const double nx = -(static_cast<double>(b.y) - a.y), ny = static_cast<double>(b.x) - a.x;
  double pMin = 1e300, pMax = -1e300, qMin = 1e300, qMax = -1e300;
  for (int i = 0; i < np; ++i) {
    const double v = p[i].x * nx + p[i].y * ny;
    pMin = std::min(pMin, v);
    pMax = std::max(pMax, v);
  }
  for (int i = 0; i < nq; ++i) {
    const double v = q[i].x * nx + q[i].y * ny;
    qMin = std::min(qMin, v);
    qMax = std::max(qMax, v);
  }
  // Strict comparisons make touching outlines count as meeting: ranges 0 to 10 and 10 to 20 are
  // not apart.
  return pMax < qMin || qMax < pMin;
}

// Two convex outlines are disjoint exactly when an edge normal of one of them separates their
// projections, so the first such edge settles it and finding none means they meet.
bool ConvexMeet(const PointF* p, int np, const PointF* q, int nq) {
  for (int i = 0; i < np; ++i)
    if (Separated(p, np, q, nq, p[i], p[(i + 1) % np])) return false;
  for (int i = 0; i < nq; ++i)
    if (Separated(p, np, q, nq, q[i], q[(i + 1) % nq])) return false;
  return true;
}

}  // namespace

bool MapView_BoxMeetsWindow(const MapView* view, float minX, float minY, float maxX,
                            float maxY) {
  // The tile is rotated into view space, where the frame is an upright rectangle at the origin.
  // The corners go round the tile in order, since ConvexMeet takes neighbours as edges. The frame
  // must have been set up.
  const ViewParams& r = view->requested;
  const PointF tile[4] = {RotateFloat(r, minX, minY), RotateFloat(r, maxX, minY),
                          RotateFloat(r, maxX, maxY), RotateFloat(r, minX, maxY)};
  const PointF* w = r.frameCorners;
  // A tile rectangle of zero extent still has a direction to test along.
  return ConvexMeet(w, 4, tile, 4);
}

// The flags are kept in the map's own tile records, so they describe the view that selected last.
// An early return leaves them unchanged.
void Render_SelectTiles(MapView* view, MapHandle cell) {
  MapContext* map = MapHandle_Context(cell);
  if (!view || !map || !map->tiles || map->tileCount <= 0) return;
  for (int32_t t = 0; t < map->tileCount; ++t) {
    TileRecord& tile = map->tiles[t];
    tile.visible = MapView_BoxMeetsWindow(view, tile.minX, tile.minY, tile.maxX, tile.maxY) ? 1 : 0;
  }
}
