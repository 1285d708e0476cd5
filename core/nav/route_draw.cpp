/*
 * Splits the planned legs into polylines, cut in two where the car stands, and paints them with
 * the flags and guide line or fits them into an overview rectangle. RoutePieces feeds both the
 * route drawing and the overview, so both show the same cut. Nav_MapDraw starts a frame: it takes
 * the navigation word and hands NavOverlay_Draw to the map drawer, which adds the guide line. The
 * route itself comes in through RouteDraw_Service or RouteDraw_Route. Flags need the RouteDrawer
 * in nav->routeDraw; without it only the lines appear.
 */
#include "core/nav/route_draw.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/draw/view_draw.h"
#include "core/map/view_request.h"
#include "core/nav/nav_busy.h"
#include "core/nav/nav_services.h"
#include "core/nav/simulation.h"
#include "core/route/cross_map.h"
#include "core/route/cross_map_state.h"
#include "core/view/map_style.h"
#include "core/view/render_thread.h"
#include "core/view/view_frame.h"
#include "kit/bitmap_file.h"
#include "kit/blit.h"
#include "kit/geom_polyline.h"
#include "kit/geom_segments.h"
#include "kit/line_blend.h"
#include "kit/saturate.h"
#include "kit/zeroed.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kOpaque = 2;
constexpr DWORD kDrawPollMs = 50;
constexpr float kNoBound = 1e38f;


// Only the pointer is atomic; the point behind it stays the shell's and is read at each draw, so
// it must live as long as it is set here.
std::atomic<const POINT*> g_cursor{nullptr};

// A view without a perspective word counts as flat.
bool ViewFlag(const NavContext* nav) {
  const int32_t* flag = nav->view->perspective;
  return flag && NavWord_Read(*flag) != 0;
}

// One polyline of the route as the drawing sees it.
struct RoutePiece {
  std::vector<MapPointF> points;
  bool passed;     // the part already driven
  bool carAfter;   // the car lies at the end of this piece
};

// Whether route leg i runs through the current map: the map it was planned
// in, or one its parts across region maps pass through.
bool LegInMap(const NavContext* nav, int32_t i, int32_t currentMap) {
  const RouteRecord* route = nav->route;
  if (route->legMapIndex[i] == currentMap) return true;
  const CrossMapState* s = nav->engine->crossMap;
  // The cross-map state describes a single result, so its parts say something about leg i only
  // when that result is this very leg.
  if (!s || s->result != &route->legs[i]) return false;
  for (int32_t k = 0; k < s->legCount && k < kCrossMapLegs; ++k)
    if (s->legs[k].map == currentMap) return true;
  return false;
}

// The polylines of the route in drawing order, with the car placed on the
// first detailed leg of the current map that it lies on.
std::vector<RoutePiece> RoutePieces(NavContext* nav) {
  std::vector<RoutePiece> pieces;
  const RouteRecord* route = nav->route;
  const int32_t legs = std::clamp(route->legCount, 0, kRouteLegs);
  const int32_t currentMap = nav->engine->catalog ? nav->engine->catalog->currentIndex : -1;
  const MapPointF car = nav->view->carPoint;
  // At most one leg is cut, even when the car lies near several; the legs after it are added
  // whole.
  bool carPlaced = false;
  for (int32_t i = 0; i < legs; ++i) {
    const RouteResult& leg = route->legs[i];
    const int32_t n = std::clamp(leg.pointCount, 0, kLegPoints);
    if (n < 2 || !leg.points) continue;
    const MapPointF* p = leg.points;
    kit::PointF foot{};
    int32_t k = -1;
    if (!carPlaced && LegInMap(nav, i, currentMap) &&
        kit::Geom_PointOnPolyline(p, n, car.x, car.y, &foot, &k, kCarOnRouteUnits, nullptr) &&
        k > 0) {
      // The foot ends the passed piece and starts the piece ahead, so the two lines meet at the
      // car. With n = 5 and k = 2, passed gets points 0, 1, 2 and the foot, and ahead gets the
      // foot, 3 and 4. With k = 0 nothing is cut and a later leg may still take the car.
      RoutePiece passed{{p, p + k + 1}, true, true};
      passed.points.push_back(foot);
      RoutePiece ahead{{foot}, false, false};
      ahead.points.insert(ahead.points.end(), p + k + 1, p + n);
      pieces.push_back(std::move(passed));
      pieces.push_back(std::move(ahead));
      carPlaced = true;
      continue;
    }
    pieces.push_back({{p, p + n}, false, false});
  }
  return pieces;
}

// The result points into the view's style list, so it is good only as long as that list is; null
// when the view has none.
const RouteLineStyle* LineStyle(MapView* view) {
  const LayerStyleList* styles = MapView_GetStyleList(view);
  return styles ? &styles->routeLine : nullptr;
}

// The line ahead is `width` map units wide, drawn as many pixels as that
// covers at the view's scale; the passed part is kPassedWidth pixels.
void DrawPiece(MapView* view, const RoutePiece& piece, int32_t width, const RouteLineStyle* line) {
  COLORREF colour = piece.passed ? line->fillPassed : line->fill;
  kit::DrawStyle style{};
  style.alpha = kOpaque;
  // The style keeps the address of the local colour, which therefore has to stay alive until the
  // draw call returns.
  style.fillColour = &colour;
  const double scale = view->requested.scale;
  // A width of 8 units gives 16 pixels at scale 0.5 and 4 at scale 2. A scale that is not positive
  // cannot be divided by, so the width is then taken as pixels. The passed part ignores the scale.
  style.width = piece.passed ? kPassedWidth : scale > 0 ? kit::TruncI32(width / scale) : width;
  MapView_DrawPolyline(&style, view, static_cast<int32_t>(piece.points.size()),
                       piece.points.data(), "", 0, static_cast<float>(style.width), colour, 0,
                       piece.passed ? nullptr : line);
}

// Draws one square icon of the strip centred on a route point. A missing strip, a point outside
// the array, a strip with no whole icon or a point that cannot be placed on the screen draws
// nothing.
void DrawFlag(RouteDrawer* drawer, MapView* view, HDC dc, const RouteRecord* route, int32_t point,
              int32_t icon, bool destination) {
  const kit::DibHeader* header = route->flagDib;
  HBITMAP bitmap = route->flagBitmap;
  if (!header || !bitmap || point < 0 || point >= kRoutePoints) return;
  const int32_t h = kit::Bitmap_Height(header), w = kit::Bitmap_Width(header);
  const int32_t source = RouteDraw_FlagSource(w, std::abs(h), icon, destination);
  if (source < 0) return;
  // A bitmap's height may be negative to mark its row order; the icon size needs the plain value.
  const int32_t size = std::abs(h);
  int32_t x, y;
  const MapPointF at = route->routePointsMap[point];
  if (!MapView_DrawTransform(view, &x, &y, at.x, at.y)) return;
  // The old bitmap goes back afterwards, because GDI lets a bitmap be selected into one DC at a
  // time and the strip must not stay tied up here.
  HGDIOBJ old = SelectObject(drawer->memoryDC, bitmap);
  kit::Gfx_BlitToDC(dc, x - size / 2, y - size / 2, size, size, header, bitmap, source, 0, SRCCOPY,
                    1, kFlagKey);
  SelectObject(drawer->memoryDC, old);
}

// Where a guide line's end outside the buffer meets its edge on the way to
// the anchor; false when it meets none.
bool ClipToBuffer(const ViewParams& a, POINT anchor, POINT* end) {
  const float w = static_cast<float>(a.bufferWidth), h = static_cast<float>(a.bufferHeight);
  const float ex = static_cast<float>(end->x), ey = static_cast<float>(end->y);
  const float ax = static_cast<float>(anchor.x), ay = static_cast<float>(anchor.y);
  struct Edge {
    bool tried;
    float x1, y1, x2, y2;
  };
  // Top, bottom, left, right; the device tried the right edge for any x
  // above 0, which can only pick a wrong edge: x beyond the width is meant.
  const Edge edges[4] = {{end->y < 0, 0, 0, w, 0},
                         {end->y > a.bufferHeight, 0, h, w, h},
                         {end->x < 0, 0, 0, 0, h},
                         {end->x > a.bufferWidth, w, 0, w, h}};
  for (const Edge& e : edges) {
    if (!e.tried) continue;
    float x, y;
    if (kit::Geom_IntersectSegments(ex, ey, ax, ay, e.x1, e.y1, e.x2, e.y2, &x, &y) ==
        kit::kCrossOnBoth) {
      *end = {kit::TruncI32(x), kit::TruncI32(y)};
      return true;
    }
  }
  return false;
}

}  // namespace

void RouteDraw_SetCursor(const POINT* cursor) { g_cursor.store(cursor); }

RouteDrawer* RouteDrawer_Create(NavContext* nav) {
  // The record comes zeroed from the C heap and must go back through RouteDrawer_Free, which uses
  // std::free. It borrows nav and owns only the memory DC.
  auto* drawer = kit::Zeroed<RouteDrawer>();
  if (!drawer) return nullptr;
  drawer->nav = nav;
  drawer->memoryDC = CreateCompatibleDC(nullptr);
  return drawer;
}

void RouteDrawer_Free(RouteDrawer* drawer) {
  if (!drawer) return;
  if (drawer->memoryDC) DeleteDC(drawer->memoryDC);
  std::free(drawer);
}

// The truncated value is compared, so the width jumps from 8 to 10. Flat, a factor of 1.1 gives
// 8.8 and stays 8, 1.125 gives 9 and returns 10, and 2 gives 17, which DrawPiece turns back into 8
// pixels at scale 2.
int32_t RouteDraw_LineWidth(double sizeFactor, bool perspective) {
  const double value = sizeFactor * (perspective ? kRouteWidthPerspective : kRouteWidthFlat);
  if (kit::TruncI32(value) > kRouteLineMin) return kit::TruncI32(value + 0.5) + 1;
  return kRouteLineMin;
}

// Icons are squares as wide as the strip is high. In a strip of 160 x 32 the destination starts at
// 128 and waypoint 2 at 64; waypoint 7 would start at 224 and is held at 96, the last place before
// the destination icon.
int32_t RouteDraw_FlagSource(int32_t width, int32_t height, int32_t icon, bool destination) {
  if (height <= 0 || width < height) return -1;
  if (destination) return width - height;
  if (icon <= 0) return 0;
  // A strip narrower than two icons has no room for a waypoint of its own.
  return std::max(0, std::min(icon * height, width - 2 * height));
}

int32_t RouteDraw_Route(NavContext* nav, HDC dc, double sizeFactor) {
  // Legs the cross-map stage only estimated through the map this frame has
  // open are detailed first (left for a later frame while the word is held).
  if (nav && nav->engine->catalog && nav->engine->catalog->currentMap)
    Route_ExpandLegsInMap(nav->engine->catalog->currentMap, true);
  MapView* view = nav ? nav->view->mainView : nullptr;
  const RouteLineStyle* line = view ? LineStyle(view) : nullptr;
  if (!view || !line) return 1;
  const bool flag = ViewFlag(nav);
  const int32_t width = RouteDraw_LineWidth(sizeFactor, flag);
  // The lines come first so that the flags lie on top of them.
  for (const RoutePiece& piece : RoutePieces(nav)) DrawPiece(view, piece, width, line);
  auto* drawer = static_cast<RouteDrawer*>(nav->routeDraw);
  const RouteRecord* route = nav->route;
  if (!drawer || !dc) return 1;
  const int32_t legs = std::clamp(route->legCount, 0, kRouteLegs);
  // Without a drawable first leg, the start flag is still shown at route point 0.
  if (legs == 0 || route->legs[0].pointCount < 2) {
    DrawFlag(drawer, view, dc, route, 0, 0, false);
    return 1;
  }
  for (int32_t i = 0; i < legs; ++i) {
    if (route->legs[i].pointCount <= 1) continue;
    if (i == 0) DrawFlag(drawer, view, dc, route, 0, 0, false);
    // Point i is where leg i begins. Three legs give the start at point 0, waypoints at 1 and 2
    // and the destination at 3, which is why the last leg also draws point i + 1.
    if (i > 0) DrawFlag(drawer, view, dc, route, i, i, false);
    if (i == legs - 1) DrawFlag(drawer, view, dc, route, i + 1, i + 1, true);
  }
  return 1;
}

int32_t RouteDraw_Service(const CallbackPair* pair, HDC dc, double scale) {
  auto* nav = pair ? static_cast<NavContext*>(pair->context) : nullptr;
  return nav ? RouteDraw_Route(nav, dc, scale) : 1;
}

int32_t Nav_DrawGuideLine(int32_t width, int32_t alpha, COLORREF colour, NavContext* nav,
                          POINT start, float mapX, float mapY, HDC dc) {
  MapView* view = nav->view->mainView;
  if (!view || !dc) return 0;
  POINT end{};
  if (!MapView_MapToScreenPt(view, reinterpret_cast<int32_t*>(&end.x),
                             reinterpret_cast<int32_t*>(&end.y), mapX, mapY))
    return 0;
  // The frame last committed, copied under its word: the render thread commits the next.
  const ViewParams a = MapView_AppliedCopy(view);
  // These are the same comparisons ClipToBuffer makes, so at least one edge is tried there. A
  // point exactly on the border is left as it is.
  if (end.x < 0 || end.x > a.bufferWidth || end.y < 0 || end.y > a.bufferHeight) {
    if (!ClipToBuffer(a, nav->view->anchor, &end)) return 0;
  }
  const POINT line[2] = {start, end};
  kit::Gfx_DrawPolylineDC(dc, colour, width, alpha, line, 2);
  return 1;
}

int32_t Nav_DrawDestinationLine(NavContext* nav, MapView* view, HDC dc) {
  RouteRecord* route = nav->route;
  if (!view || ViewFlag(nav) || route->guideLineSwitch < 0) return 0;
  // A width below 1 counts as not set, and the defaults then replace width, alpha and colour
  // together.
  if (route->guideLineWidth < 1) {
    route->guideLineWidth = kGuideWidth;
    route->guideLineAlpha = kGuideAlpha;
    route->guideLineColour = static_cast<int32_t>(kGuideColour);
  }
  const int32_t legs = std::clamp(route->legCount, 0, kRouteLegs);
  const COLORREF colour = static_cast<COLORREF>(route->guideLineColour);
  // While following, the line runs from the car to the last route point, and only when the car is
  // inside the client area.
  if (legs > 0 && NavWord_Read(nav->settings->followFlag)) {
    POINT car{};
    const MapPointF c = nav->view->carPoint;
    if (!MapView_MapToScreenPt(view, reinterpret_cast<int32_t*>(&car.x),
                               reinterpret_cast<int32_t*>(&car.y), c.x, c.y))
      return 0;
    const RECT client = MapView_AppliedCopy(view).clientRect;
    if (car.x < client.left || car.x >= client.right || car.y < client.top || car.y >= client.bottom)
      return 0;
    const MapPointF dest = route->routePointsMap[legs];
    return Nav_DrawGuideLine(route->guideLineWidth, route->guideLineAlpha, colour, nav, car,
                             dest.x, dest.y, dc);
  }
  // When not following, no route is needed: the line joins the cursor to the car.
  if (!NavWord_Read(nav->settings->followFlag)) {
    // The shell's cursor point, then the car's position in this map.
    const POINT* cursor = g_cursor.load();
    float x, y;
    if (!cursor || !Map_LonLatToMap(view->mapCell, &x, &y, nav->gps->carLon, nav->gps->carLat))
      return 0;
    return Nav_DrawGuideLine(route->guideLineWidth, route->guideLineAlpha, colour, nav, *cursor, x,
                             y, dc);
  }
  return 0;
}

// The callback carries no user pointer, so the navigator is found through the view's engine. It
// returns 1 whether or not a line was drawn.
intptr_t NavOverlay_Draw(MapView* view, HDC dc, double) {
  NavContext* nav = view && view->engine ? view->engine->nav : nullptr;
  if (nav) Nav_DrawDestinationLine(nav, view, dc);
  return 1;
}

int32_t Nav_MapDraw(MapView* view, FrameHookFn frameHook, PaintHookFn paintHook, void* hookUser) {
  NavContext* nav = view && view->engine ? view->engine->nav : nullptr;
  if (!nav) return 0;
  ViewRequest pending;
  if (ViewRequest_Read(nav->engine, &pending) && pending.view) {
    // While a matching request of types 4 to 9 waits for a view, this draw is dropped with 0
    // instead of being done ahead of it.
    const bool zoom = (pending.type == 4 || pending.type == 5) && pending.b == 0 && pending.c == 0;
    const bool keys = pending.type >= 6 && pending.type <= 9 && pending.a == 1;
    if (zoom || keys) return 0;
  }
  // A map draw already under way makes this call return at once instead of waiting for the word.
  if (NavBusy_Read(nav) == kNavBusyDrawMap) return 0;
  NavBusy_Enter(nav, kNavBusyDrawMap, kDrawPollMs);
  ViewRequest draw{};
  draw.view = view;
  draw.type = 0;
  draw.p = reinterpret_cast<intptr_t>(frameHook);
  draw.fn = reinterpret_cast<intptr_t>(paintHook);
  draw.d = reinterpret_cast<intptr_t>(hookUser);
  // The hooks are remembered as plain integers in p, fn and d, before anything is drawn.
  ViewRequest_RememberDraw(nav->engine, draw);
  int32_t result = 0;
  // While the simulation runs the map is not redrawn here: between steps just the car is painted
  // on the screen DC, during a step nothing is, and the result stays 0.
  if (NavWord_Read(nav->settings->simulation) != kSimRunning)
    result = MapView_RedrawNow(view, frameHook, paintHook, hookUser, NavOverlay_Draw);
  else if (!Sim_Stepping(nav))
    Sim_DrawCar(view->screenDC, nav, 0, nav->view->carPoint);
  NavBusy_Leave(nav, kNavBusyDrawMap);
  return result;
}

void RouteDraw_Overview(NavContext* nav, RouteOverviewRequest* q) {
  if (!nav || !q) return;
  // Set first, so each early return below leaves an empty picture.
  q->count = 0;
  const int32_t width = q->rect.right - q->rect.left, height = q->rect.bottom - q->rect.top;
  const RouteRecord* route = nav->route;
  if (width < kOverviewMinPixels || height < kOverviewMinPixels || route->legCount <= 0 ||
      route->legs[0].pointCount < 2)
    return;
  const std::vector<RoutePiece> pieces = RoutePieces(nav);
  float minX = kNoBound, minY = kNoBound, maxX = -kNoBound, maxY = -kNoBound;
  for (const RoutePiece& piece : pieces)
    for (const MapPointF& p : piece.points) {
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
    }
  if (pieces.empty()) return;
  // Units per pixel, taken from the tighter axis so that the whole route fits. A route of 1000 x
  // 300 units in 200 x 100 pixels needs 5 and 3, so u is 5; it covers 200 x 60 pixels, with
  // margins of 0 and 20.
  double u = std::max((static_cast<double>(maxX) - minX) / width,
                      (static_cast<double>(maxY) - minY) / height);
  // A route of one point has no extent: one unit a pixel, centred.
  if (!(u > 0) || !std::isfinite(u)) u = 1.0;
  const double scale = 1.0 / u;
  const int32_t thin = kit::TruncI32(kOverviewThinPixels * u);
  const int32_t xMargin = (width - kit::TruncI32((static_cast<double>(maxX) - minX) * scale)) / 2;
  const int32_t yMargin = (height - kit::TruncI32((static_cast<double>(maxY) - minY) * scale)) / 2;
  int32_t count = 0;
  for (const RoutePiece& piece : pieces) {
    const int32_t n = static_cast<int32_t>(piece.points.size());
    POINT last{};
    for (int32_t i = 0; i < n && count < q->capacity && q->points; ++i) {
      const MapPointF& p = piece.points[i];
      POINT at{kit::TruncI32((p.x - minX) * scale), kit::TruncI32((p.y - minY) * scale)};
      // The first and last points of a piece are kept whatever their distance, so neighbouring
      // pieces still meet; those between are measured from the last point kept.
      const bool keep = i == 0 || i == n - 1 ||
                        kit::TruncI32(static_cast<double>(at.x) - last.x) > thin ||
                        kit::TruncI32(static_cast<double>(last.x) - at.x) > thin ||
                        kit::TruncI32(static_cast<double>(at.y) - last.y) > thin ||
                        kit::TruncI32(static_cast<double>(last.y) - at.y) > thin;
      if (!keep) continue;
      last = at;
      // Map y grows upwards and picture y downwards, hence the flip.
      POINT out{at.x + q->rect.left + xMargin, height - at.y - 1 + q->rect.top - yMargin};
      q->points[count++] = out;
    }
    // This is the index of the first point after the passed piece: 7 points written give 7. It is
    // left untouched when the car is not on the route.
    if (piece.carAfter) q->carIndex = count;
  }
  q->count = count;
  q->scale = static_cast<float>(scale);
  // The map position of pixel (0, 0). In the example above, with the rectangle and the route both
  // starting at 0, that is (0, 400): 300 plus a margin of 20 pixels at 5 units.
  q->mapX = static_cast<float>(minX - (xMargin + q->rect.left) / scale);
  q->mapY = static_cast<float>(maxY + (yMargin + q->rect.top) / scale);
}
