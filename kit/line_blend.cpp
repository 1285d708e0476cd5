/*
 * Draws lines pixel by pixel into a 16-bit section, blended or plain. The line functions build a
 * Pen, and Walk steps it from end to end; a thick line is a run of such walks across its
 * direction, one for each step along the centre. The polyline functions settle colour and blend
 * once, then draw segment by segment.
 */
#include "kit/line_blend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kit/clip_segment.h"
#include "kit/fixed_trig.h"
#include "kit/surface_rows.h"

namespace kit {

namespace {

// Widths beyond the largest surface side are drawn at that side.
constexpr int32_t kMaxThickWidth = 8192;

// A line's pixels: the section's rows and the pixel's paint.
struct Pen {
  SurfaceRows rows;
  PixelBlendFn blend;
  int32_t alpha;
  uint16_t pixel;

  void Plot(int64_t x, int64_t y) const {
    if (x < 0 || x >= rows.rowLength || y < 0 || y >= rows.height) return;
    uint16_t& at = rows.Row(y)[x];
    // Blending reads back what is there, so a pixel plotted twice is blended twice.
    at = blend ? blend(at, pixel, alpha) : pixel;
  }
};

bool MakePen(PixelBlendFn blend, int32_t alpha, const DIBSECTION* section, uint16_t pixel, Pen* pen) {
  pen->blend = blend;
  pen->alpha = alpha;
  pen->pixel = pixel;
  return Gfx_SectionRows(section, &pen->rows);
}

// Bresenham from (x0, y0) to (x1, y1), both ends included; with `connect`
// the corner pixel of every minor step too.
void Walk(const Pen& pen, int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool connect) {
  if (!Gfx_ClipSegment(&x0, &y0, &x1, &y1, kWalkLimit)) return;
  const int64_t e = std::abs(x1 - x0), f = std::abs(y1 - y0);
  const int64_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  // A diagonal step has two corner pixels; this picks the one on the same side of the direction of
  // travel in every octant.
  const bool cornerAtOldX = sx * sy < 0;
  int64_t x = x0, y = y0;
  if (e < f) {
    // `o` decides when the minor axis moves. From (0, 0) to (2, 5) it starts at 4 - 5 = -1, then
    // runs 3, -3, 1, -5; x moves when it is 0 or more, giving x = 0, 0, 1, 1, 2, 2.
    int64_t o = 2 * e - f;
    for (;;) {
      pen.Plot(x, y);
      if (y == y1) return;
      y += sy;
      if (o >= 0) {
        if (connect) cornerAtOldX ? pen.Plot(x, y) : pen.Plot(x + sx, y - sy);
        x += sx;
        o += 2 * e - 2 * f;
      } else {
        o += 2 * e;
      }
    }
  }
  // Equal extents come here too; a single point is plotted once and the loop ends.
  int64_t o = 2 * f - e;
  for (;;) {
    pen.Plot(x, y);
    if (x == x1) return;
    if (o >= 0) {
      if (connect) cornerAtOldX ? pen.Plot(x, y + sy) : pen.Plot(x + sx, y);
      y += sy;
      o += 2 * f - 2 * e;
    } else {
      o += 2 * f;
    }
    x += sx;
  }
}

}  // namespace

void Gfx_PlotPixel(PixelBlendFn blend, int32_t alpha, const DIBSECTION* section, uint16_t pixel,
                   int32_t x, int32_t y) {
  Pen pen;
  if (MakePen(blend, alpha, section, pixel, &pen)) pen.Plot(x, y);
}

void Gfx_LineBresenham(PixelBlendFn blend, int32_t alpha, const DIBSECTION* section, uint16_t pixel,
                       int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Pen pen;
  if (MakePen(blend, alpha, section, pixel, &pen)) Walk(pen, x0, y0, x1, y1, false);
}

void Gfx_LineConnected(PixelBlendFn blend, int32_t alpha, const DIBSECTION* section, uint16_t pixel,
                       int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Pen pen;
  if (MakePen(blend, alpha, section, pixel, &pen)) Walk(pen, x0, y0, x1, y1, true);
}

void Gfx_LineThick(PixelBlendFn blend, int32_t alpha, const DIBSECTION* section, uint16_t pixel,
                   int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width) {
  Pen pen;
  int64_t xa = x0, ya = y0, xb = x1, yb = y1;
  if (!MakePen(blend, alpha, section, pixel, &pen)) return;
  if (!Gfx_ClipSegment(&xa, &ya, &xb, &yb, kWalkLimit)) return;
  width = std::clamp(width, -kMaxThickWidth, kMaxThickWidth);
  const int64_t dx = xb - xa, dy = yb - ya;
  // Half the width over the line's length scales (-dy, dx) to the half cross-section. For (0,
  // 0)-(10, 0) and width 5 it is about 0.25, so o is about 2.5, cut to 2, and each cross-section
  // covers 5 pixels.
  const float length = static_cast<float>(width) * 0.5f * Gfx_InvSqrt(dx * dx + dy * dy);
  // Half cross-section (m, o), perpendicular to the line: (0, 0) for width
  // 0, where each cross-section is its centre pixel; mirrored for a
  // negative width.
  const auto m = static_cast<int64_t>(std::trunc(static_cast<float>(-dy) * length));
  const auto o = static_cast<int64_t>(std::trunc(static_cast<float>(dx) * length));
  const int64_t e = std::abs(dx), f = std::abs(dy);
  const int64_t sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
  int64_t x = xa, y = ya;
  const bool steep = e < f;
  int64_t err = steep ? 2 * e - f : 2 * f - e;
  // Stops before the end position, so a line with equal ends draws nothing.
  while (steep ? y != yb : x != xb) {
    const bool diagonal = err >= 0;
    // Cross-sections shifted diagonally against each other would leave holes; filling the corners
    // of this one closes them.
    Walk(pen, x - m, y - o, x + m, y + o, diagonal);
    if (steep) {
      y += sy;
      if (diagonal) x += sx;
      err += diagonal ? 2 * e - 2 * f : 2 * e;
    } else {
      x += sx;
      if (diagonal) y += sy;
      err += diagonal ? 2 * f - 2 * e : 2 * f;
    }
  }
}

void Gfx_DrawPolylineBlend(const DIBSECTION* section, COLORREF colour, int32_t width, int32_t alpha,
                           const POINT* points, int32_t count) {
  SurfaceRows rows;
  if (!points || count < 2 || !Gfx_SectionRows(section, &rows)) return;
  PixelFromColourFn fromColour;
  PixelBlendFn blend;
  Gfx_PixelOps(rows.masks, &fromColour, nullptr, &blend, alpha);
  // Without a blend the pixel is stored as it is, so alpha 0 draws opaque, not invisible.
  if (alpha < 1 || alpha > 255) blend = nullptr;
  const uint16_t pixel = fromColour(colour);
  for (int32_t i = 0; i + 1 < count; ++i) {
    const POINT a = points[i], b = points[i + 1];
    if (width == 1) {
      Gfx_LineBresenham(blend, alpha, section, pixel, a.x, a.y, b.x, b.y);
    } else {
      Gfx_LineThick(blend, alpha, section, pixel, a.x, a.y, b.x, b.y, width);
    }
  }
}

void Gfx_DrawPolylineDC(HDC dc, COLORREF colour, int32_t width, int32_t alpha, const POINT* points,
                        int32_t count) {
  if (!dc || !points || count < 2) return;
  DIBSECTION ds{};
  HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  // GetObject fills a whole DIBSECTION only for a DIB section; other bitmaps return a smaller size
  // and fall through to Polyline, which draws with the DC's own pen and ignores colour, width and
  // alpha.
  if (bitmap && GetObject(bitmap, sizeof ds, &ds) == static_cast<int>(sizeof ds) &&
      ds.dsBm.bmBitsPixel == 16) {
    Gfx_DrawPolylineBlend(&ds, colour, width < 1 ? 1 : width, alpha, points, count);
    return;
  }
  Polyline(dc, points, count);
}

}  // namespace kit
