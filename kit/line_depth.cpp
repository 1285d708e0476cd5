/*
 * Draws thin lines, thick round-ended segments and polylines on a 16-bit surface whose y values
 * are negated rows. Screen points enter through Gfx_DrawThickPolyline, which flips y, clips each
 * segment and hands one reused record to Gfx_DrawSegment; the half width there decides between the
 * thin and the thick path. A thick segment needs a fixed order: the circles, then the quad, which
 * writes row ends to the span table, then the fill that uses them. The line walks clip their ends
 * before a loop starts and count in 64 bits.
 */
#include "kit/line_depth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "kit/clip_segment.h"
#include "kit/depth_plot.h"
#include "kit/fixed_trig.h"
#include "kit/line_blend.h"
#include "kit/saturate.h"
#include "kit/span_table.h"
#include "kit/surface_rows.h"

namespace kit {

namespace {

constexpr int64_t kRecordLimit = 16384;  // thick polyline ends, so that offsets stay in 16 bits

int64_t Sign(int64_t v) { return v < 0 ? -1 : 1; }

// Pixels of one line: rows 2..height - 1, columns 0..width - 1.
struct LinePen {
  SurfaceRows rows;
  const int16_t* depth;
  uint16_t pixel;
  PixelBlendFn blend;  // null: opaque
  int32_t alpha;

  // Takes y as a negated row, so -y is the row index: y = -2 is the first row drawn and y = 1 -
  // height the last. The bounds test must come first, because both row lookups index with these
  // values.
  void Plot(int64_t x, int64_t y) const {
    if (x < 0 || x >= rows.width || y > -2 || y <= -rows.height) return;
    if (!Gfx_DepthPass(rows.DepthRow(-y), x, depth)) return;
    uint16_t& at = rows.Row(-y)[x];
    at = blend ? blend(at, pixel, alpha) : pixel;
  }
};

// Gfx_PlotBlend for 64-bit positions (those beyond 32 bits are off the surface).
void Plot64(DrawSurface* surface, int64_t x, int64_t y, const int16_t* depth, uint16_t pixel,
            int32_t weight, const PixelOps* ops) {
  // Checked before the casts, because narrowing would wrap: x = 4294967301 would become 5 and land
  // on the surface.
  constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  if (x < lo || x > hi || y < lo || y > hi) return;
  Gfx_PlotBlend(surface, static_cast<int32_t>(x), static_cast<int32_t>(y), depth, pixel, weight, ops);
}

void Mix64(DrawSurface* surface, int64_t x, int64_t y, const int16_t* depth, uint16_t body,
           uint16_t edge, int32_t weight, const PixelOps* ops) {
  constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  if (x < lo || x > hi || y < lo || y > hi) return;
  Gfx3D_PlotMix(surface, static_cast<int32_t>(x), static_cast<int32_t>(y), depth, body, edge, weight, ops);
}

// One side of a thick quad: its neighbour code (1 y + 1, -1 y - 1, 2 x - 1,
// -2 x + 1) and its paint.
struct QuadSide {
  DrawSurface* surface;
  const int16_t* depth;
  int32_t code;
  uint16_t body, edge;
  const PixelOps* ops;

  // Halving brings the 0..512 weight down to 0..256 for the neighbour. The side's own pixel is
  // painted just when the two colours differ; with equal colours it is left to the span fill,
  // which Gfx_ThickQuad then extends to this pixel.
  void Plot(int64_t x, int64_t y, int32_t weight) const {
    const int64_t nx = code == 2 ? x - 1 : code == -2 ? x + 1 : x;
    const int64_t ny = code == 1 ? y + 1 : code == -1 ? y - 1 : y;
    Plot64(surface, nx, ny, depth, edge, weight / 2, ops);
    if (body != edge) Mix64(surface, x, y, depth, body, edge, weight, ops);
  }
};

}  // namespace

void Gfx_LineDepth(DrawSurface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   const int16_t* depth, uint16_t pixel, int32_t alpha, const PixelOps* ops) {
  LinePen pen{{}, depth, pixel, alpha != 0 && ops ? ops->blend : nullptr, alpha};
  int64_t xa = x0, ya = y0, xb = x1, yb = y1;
  if (!Gfx_SurfaceRows(surface, &pen.rows) || !Gfx_ClipSegment(&xa, &ya, &xb, &yb, kWalkLimit)) return;
  // Doubled distances keep the half step in whole numbers. From (0, 0) to (4, 2), e = 8 and f = 4,
  // so error starts at 0 and the walk plots (0, 0), (1, 1), (2, 1), (3, 2), (4, 2).
  const int64_t e = 2 * std::abs(xb - xa), f = 2 * std::abs(yb - ya);
  const int64_t sx = Sign(xb - xa), sy = Sign(yb - ya);
  int64_t x = xa, y = ya;
  if (e >= f) {
    for (int64_t error = f - e / 2;; x += sx) {
      pen.Plot(x, y);
      if (x == xb) return;
      if (error >= 0) {
        y += sy;
        error -= e;
      }
      error += f;
    }
  }
  for (int64_t error = e - f / 2;; y += sy) {
    pen.Plot(x, y);
    if (y == yb) return;
    if (error >= 0) {
      x += sx;
      error -= f;
    }
    error += e;
  }
}

void Gfx_LineAA(DrawSurface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                const int16_t* depth, uint16_t pixel, int32_t alpha, const PixelOps* ops) {
  if (x0 == x1 || y0 == y1) {
    Gfx_LineDepth(surface, x0, y0, x1, y1, depth, pixel, alpha, ops);
    return;
  }
  int64_t xa = x0, ya = y0, xb = x1, yb = y1;
  if (!Gfx_ClipSegment(&xa, &ya, &xb, &yb, kWalkLimit)) return;
  if (xa > xb) {
    std::swap(xa, xb);
    std::swap(ya, yb);
  }
  const int64_t dx = xb - xa, dy = yb - ya;
  if (dx < std::abs(dy)) {
    const int64_t slope = dx * 512 / std::abs(dy), sy = Sign(dy);
    // Nine fraction bits, starting at a half. From (0, 0) to (2, 4) the slope is 256: row 0 has x
    // = 0 and f = 256, so both pixels get weight 128; row 1 has position 512, so x = 1 gets weight
    // 0 and x = 2 gets 256.
    int64_t position = xa * 512 + 256;
    for (int64_t row = ya;; row += sy, position += slope) {
      const int32_t f = static_cast<int32_t>(position & 511);
      const int64_t x = position >> 9;
      Plot64(surface, x, row, depth, pixel, f / 2, ops);
      Plot64(surface, x + 1, row, depth, pixel, (512 - f) / 2, ops);
      if (row == yb) return;
    }
  }
  if (dx == 0) return;  // clipped to one point
  const int64_t slope = dy * 512 / dx;
  int64_t position = ya * 512 + 256;
  for (int64_t column = xa; column <= xb; ++column, position += slope) {
    const int32_t f = static_cast<int32_t>(position & 511);
    // The shift rounds down and the mask gives the matching fraction, which negative rows need:
    // position -1280 is row -3 with f = 256.
    const int64_t y = position >> 9;
    Plot64(surface, column, y, depth, pixel, f / 2, ops);
    Plot64(surface, column, y + 1, depth, pixel, (512 - f) / 2, ops);
  }
}

void Gfx_ThickQuad(DrawSurface* surface, int32_t xA, int32_t yA, int32_t xB, int32_t yB,
                   const int16_t* depth, int32_t offsetX, int32_t offsetY, uint16_t bodyPixel,
                   uint16_t edgePixel, const PixelOps* ops) {
  const SurfaceSpans spans(surface);
  int64_t ax = xA, ay = yA, bx = xB, by = yB;
  // Equal ends must leave here: past this test the longer of dx and dy is not zero, so neither
  // slope below divides by zero.
  if (spans.rows() == 0 || !Gfx_ClipSegment(&ax, &ay, &bx, &by, kWalkLimit) || (ax == bx && ay == by)) return;
  const int64_t ox = std::clamp<int64_t>(offsetX, -kWalkLimit, kWalkLimit);
  const int64_t oy = std::clamp<int64_t>(offsetY, -kWalkLimit, kWalkLimit);
  const int64_t dx = bx - ax, dy = by - ay;
  const bool steep = std::abs(dx) < std::abs(dy);
  const int32_t code = steep ? 2 : ((dx < 0) != (dy < 0) ? -1 : 1);
  const QuadSide side1{surface, depth, code, bodyPixel, edgePixel, ops};
  const QuadSide side2{surface, depth, -code, bodyPixel, edgePixel, ops};
  const bool plain = bodyPixel == edgePixel;
  // Side 2 starts at B' = B + (2h, -2k).
  const int64_t xB2 = bx + ox, yB2 = by - oy;
  // Seeds the starting row of each side. In the shallow walk with two colours and a negative
  // slope, the first left end goes to row ay - 1, so row ay has its entry from here.
  spans.SetLeft(ay, ax);
  spans.SetRight(yB2, xB2);
  if (steep) {
    const int64_t slope = dx * 512 / std::abs(dy), step = Sign(dy);
    int64_t p1 = ax * 512 + 256, p2 = xB2 * 512 + 256;
    for (int64_t row1 = ay, row2 = yB2;; row1 += step, row2 -= step, p1 += slope, p2 -= slope) {
      const int32_t f1 = static_cast<int32_t>(p1 & 511), f2 = static_cast<int32_t>(p2 & 511);
      const int64_t u = p1 >> 9, v = p2 >> 9;
      side1.Plot(u, row1, slope < 0 ? f1 : 512 - f1);
      side2.Plot(v, row2, slope < 0 ? 512 - f2 : f2);
      // With two colours the fill starts one column past the mixed side pixels, so it does not
      // paint over them: u = 10 and v = 20 with a negative slope give ends 11 and 19. With one
      // colour it reaches the sides themselves.
      const int64_t inset = plain ? 0 : (slope <= 0 ? 1 : -1);
      spans.SetLeft(row1, u + inset);
      spans.SetRight(row2, v - inset);
      if (row1 == by) return;
    }
  }
  const int64_t slope = dy * 512 / std::abs(dx), step = Sign(dx);
  int64_t p1 = ay * 512 + 256, p2 = yB2 * 512 + 256;
  for (int64_t col1 = ax, col2 = xB2;; col1 += step, col2 -= step, p1 += slope, p2 -= slope) {
    const int32_t f1 = static_cast<int32_t>(p1 & 511), f2 = static_cast<int32_t>(p2 & 511);
    const int64_t u = p1 >> 9, v = p2 >> 9;
    side1.Plot(col1, u, slope < 0 ? 512 - f1 : f1);
    side2.Plot(col2, v, slope < 0 ? f2 : 512 - f2);
    if (plain) {
      spans.SetLeft(u, col1);
      spans.SetRight(v, col2);
    } else if (slope < 0) {
      spans.SetLeft(u - 1, col1);
      // Moves the right end one row up, from -5 to -4 for example, but leaves row 0 where it is,
      // since that is the top row.
      spans.SetRight(v >= 0 ? v : v + 1, col2);
    } else {
      spans.SetLeft(u >= 0 ? u : u + 1, col1);
      spans.SetRight(v - 1, col2);
    }
    if (col1 == bx) return;
  }
}

// Orders the ends by x, so both arguments of Trig_Atan256 are zero or more, and works out (h, k),
// the step from the centre line to one side. The quad gets that side as its A and B, and twice the
// step as the offset to the other.
void Gfx_ThickSegmentRound(DrawSurface* surface, const SegmentRecord* segment) {
  if (!segment) return;
  int32_t x0 = segment->x0, y0 = segment->y0, x1 = segment->x1, y1 = segment->y1;
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (x0 == x1 && y0 == y1) return;
  const int32_t r = segment->halfWidth;
  Gfx_Circle(surface, r, x0, y0, x1, y1);
  // With the shift by 13 this makes the step r + 1/2 times a factor scaled by 4096, rounded down:
  // for r = 3 and a factor of 4096, 7 * 4096 >> 13 is 3.
  const int64_t w = 2 * int64_t{r} + 1;
  int64_t h, k;
  if (y1 < y0) {
    const int32_t g = Trig_Atan256(x1 - x0, y0 - y1);
    h = (w * Trig_Sin256(g)) >> 13;
    // Negated after the shift, which rounds down: 7 * 4096 gives -3 this way, where shifting the
    // negative product would give -4 and make the two slopes differ in width.
    k = -((w * Trig_Cos256(g)) >> 13);
  } else {
    const int32_t g = Trig_Atan256(x1 - x0, y1 - y0);
    h = (w * Trig_Sin256(g)) >> 13;
    k = (w * Trig_Cos256(g)) >> 13;
  }
  const auto body = static_cast<uint16_t>(segment->bodyPixel);
  const auto edge = static_cast<uint16_t>(segment->edgePixel);
  Gfx_ThickQuad(surface, static_cast<int32_t>(x1 - h), static_cast<int32_t>(y1 + k),
                static_cast<int32_t>(x0 - h), static_cast<int32_t>(y0 + k), segment->edgeDepth,
                static_cast<int32_t>(2 * h), static_cast<int32_t>(2 * k), body, edge, segment->ops);
  Gfx_FillSpans(surface, r, std::min(y0, y1), std::max(y0, y1), segment->bodyDepth, body);
}

void Gfx_DrawSegment(DrawSurface* surface, const SegmentRecord* segment) {
  if (!segment) return;
  if (segment->halfWidth <= 0) {
    Gfx_LineAA(surface, segment->x0, segment->y0, segment->x1, segment->y1, segment->bodyDepth,
               static_cast<uint16_t>(segment->bodyPixel), segment->alpha, segment->ops);
  } else {
    Gfx_ThickSegmentRound(surface, segment);
  }
}

// Looks up the pixel functions and converts both colours once, then changes just the four ends of
// the record per segment. The record holds ops by pointer, so ops must outlive the loop. Its alpha
// stays 0, which makes axis-parallel thin lines opaque.
void Gfx_DrawThickPolyline(DrawSurface* surface, int32_t count, const POINT* points,
                           const int16_t* bodyDepth, const int16_t* edgeDepth, COLORREF bodyColour,
                           COLORREF edgeColour, int32_t halfWidth) {
  SurfaceRows rows;
  if (!points || count < 2 || !Gfx_SurfaceRows(surface, &rows)) return;
  PixelOps ops{};
  Gfx_PixelOps(rows.masks, &ops.fromColour, &ops.toColour, &ops.blend, 0);
  SegmentRecord segment{};
  segment.halfWidth = static_cast<int16_t>(std::clamp<int32_t>(halfWidth, 0, std::numeric_limits<int16_t>::max()));
  segment.bodyDepth = bodyDepth;
  segment.edgeDepth = edgeDepth;
  segment.bodyPixel = static_cast<int16_t>(ops.fromColour(bodyColour));
  segment.edgePixel = static_cast<int16_t>(ops.fromColour(edgeColour));
  segment.ops = &ops;
  for (int32_t i = 0; i + 1 < count; ++i) {
    int64_t x0 = points[i].x, y0 = -int64_t{points[i].y};
    int64_t x1 = points[i + 1].x, y1 = -int64_t{points[i + 1].y};
    if (!Gfx_ClipSegment(&x0, &y0, &x1, &y1, kRecordLimit)) continue;
    segment.x0 = static_cast<int16_t>(x0);
    segment.y0 = static_cast<int16_t>(y0);
    segment.x1 = static_cast<int16_t>(x1);
    segment.y1 = static_cast<int16_t>(y1);
    Gfx_DrawSegment(surface, &segment);
  }
}

void Gfx_DrawStyledPolyline(DrawSurface* surface, const DrawStyle* style, const POINT* points,
                            int32_t count) {
  if (!surface || !style || (!style->fillColour && !style->outlineColour)) return;
  // Either colour stands in for the other, so a style with a single colour gets equal body and
  // edge pixels and the quad takes its plain path.
  const COLORREF body = style->fillColour ? *style->fillColour : *style->outlineColour;
  const COLORREF edge = style->outlineColour ? *style->outlineColour : *style->fillColour;
  if (style->alpha >= 11 && style->alpha <= 255) {
    Gfx_DrawPolylineBlend(&surface->section, body, style->width, static_cast<int32_t>(style->alpha),
                          points, count);
    return;
  }
  const int16_t edgeDepth = style->depth, bodyDepth = ClampI16(int64_t{style->depth} + 1);
  // Width 5 gives half width 2, that is 2 + 1 + 2 pixels; width 4 gives 2 as well, and width 1
  // gives 0, the thin line.
  Gfx_DrawThickPolyline(surface, count, points, &bodyDepth, &edgeDepth, body, edge,
                        style->width < 2 ? 0 : style->width / 2);
}

void Gfx_ThickSegmentOutline(int32_t halfWidth, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                             POINT* points, int32_t* count) {
  if (!count) return;
  *count = 0;
  if (!points || halfWidth <= 0 || (x0 == x1 && y0 == y1)) return;
  int64_t a = int64_t{y1} - y0, b = int64_t{x1} - x0;
  // Both differences are halved together, which keeps the direction, until they fit the 32-bit
  // arguments: 4294967295 needs one pass and becomes 2147483647.
  while (a < INT32_MIN || a > INT32_MAX || b < INT32_MIN || b > INT32_MAX) {
    a >>= 1;
    b >>= 1;
  }
  const int32_t g = Trig_Atan256(static_cast<int32_t>(a), static_cast<int32_t>(b));
  const int64_t s = (int64_t{halfWidth} * Trig_Sin256(g) + 2048) >> 12;
  const int64_t c = (int64_t{halfWidth} * Trig_Cos256(g) + 2048) >> 12;
  if (s == 0 && c == 0) return;
  // Runs around the segment from one side of the first end. For (0, 0) to (10, 0) with s = 2 and c
  // = 0 the points are (0, -2), (-2, 0), (0, 2), (10, 2), (12, 0), (10, -2); the caller's array
  // needs room for a seventh, the repeated first.
  const int64_t corners[6][2] = {{x0 + c, y0 - s}, {x0 - s, y0 - c}, {x0 - c, y0 + s},
                                 {x1 - c, y1 + s}, {x1 + s, y1 + c}, {x1 + c, y1 - s}};
  for (int i = 0; i < 6; ++i) points[i] = {ClampI32(corners[i][0]), ClampI32(corners[i][1])};
  points[6] = points[0];
  *count = 7;
}

}  // namespace kit
