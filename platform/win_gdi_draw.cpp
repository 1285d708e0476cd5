/*
 * Draws lines, polygons, rectangles, ellipses and filled rectangles into the bitmap behind a DC.
 * The drawing calls open a Painter, which resolves the DC and turns its pen and brush into raw
 * pixel values, then map their points by the target's origin into bitmap coordinates. From there
 * shapes are broken down into horizontal spans and single plotted pixels, sampled at pixel centres
 * except for thin lines. MoveToEx and LineTo share the current position kept in the DC, and
 * SetPolyFillMode sets the rule that later polygon fills read.
 */
#include "platform/win_gdi_draw.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/internal/gdi_object.h"
#include "platform/win_base.h"

using namespace platform::gdi;

namespace {

struct Pt {
  int64_t x, y;
};

// Division rounding down, where C++ rounds towards zero: -3 / 2 gives -2 here, not -1. The 128-bit
// operands hold ThinLine's products, which can outgrow 64 bits.
int64_t FloorDiv(__int128 num, __int128 den) {
  __int128 q = num / den;
  if ((num % den != 0) && ((num < 0) != (den < 0))) --q;
  return static_cast<int64_t>(q);
}

// The pixels of row y whose centres lie in [lo, hi] (closed) or [lo, hi).
void FillCentres(const Target& t, int64_t y, double lo, double hi, bool closed, uint32_t raw) {
  // Limiting the bounds to just outside the clip keeps the casts below in range even for infinite
  // or huge values. An empty Span (lo above hi) stays inverted and returns here.
  lo = std::max(lo, t.clip.left - 1.0);
  hi = std::min(hi, t.clip.right + 1.0);
  if (!(lo <= hi)) return;
  // Pixel x has its centre at x + 0.5, hence the shift by a half. From 2 to 4.5 the closed form
  // takes pixels 2 to 4; the half-open one stops at 3, so that spans meeting at 4.5 do not both
  // paint pixel 4.
  int64_t first = static_cast<int64_t>(std::ceil(lo - 0.5));
  int64_t end = closed ? static_cast<int64_t>(std::floor(hi - 0.5)) + 1
                       : static_cast<int64_t>(std::ceil(hi - 0.5));
  t.FillSpan(y, first, end, raw);
}

// Rows [first, end) of the target that a shape spanning [lo, hi] may touch.
std::pair<int64_t, int64_t> Rows(const Target& t, double lo, double hi) {
  // The extra row on either side is harmless because callers test the row centres themselves; the
  // clip bounds the loop however large the shape is.
  double first = std::max(std::floor(lo) - 1, static_cast<double>(t.clip.top));
  double end = std::min(std::ceil(hi) + 1, static_cast<double>(t.clip.bottom));
  if (!(first < end)) return {0, 0};
  return {static_cast<int64_t>(first), static_cast<int64_t>(end)};
}

// One-pixel line from a towards b, b itself left out.
void ThinLine(const Target& t, Pt a, Pt b, uint32_t raw) {
  int64_t dx = b.x - a.x, dy = b.y - a.y;
  bool xMajor = std::llabs(dx) >= std::llabs(dy);
  int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
  if (n == 0) return;
  int64_t major0 = xMajor ? a.x : a.y, minor0 = xMajor ? a.y : a.x;
  int64_t step = (xMajor ? dx : dy) > 0 ? 1 : -1;
  int64_t minorDelta = xMajor ? dy : dx;
  int64_t lo = xMajor ? t.clip.left : t.clip.top, hi = xMajor ? t.clip.right : t.clip.bottom;
  // Only the steps whose major coordinate lies inside the clip.
  int64_t from = step > 0 ? lo - major0 : major0 - hi + 1;
  // Going backwards, step i stands at major0 - i. From 10 with a clip of [0, 8) the steps are 3 to
  // 10, pixels 7 down to 0.
  int64_t to = step > 0 ? hi - major0 : major0 - lo + 1;
  from = std::max<int64_t>(from, 0);
  to = std::min(to, n);
  for (int64_t i = from; i < to; ++i) {
    int64_t major = major0 + i * step;
    // Rounds i * minorDelta / n to the nearest pixel, halves upwards: (0,0) to (4,2) gives y = 0,
    // 1, 1, 2. Computing from i rather than accumulating an error lets a clipped line start midway
    // on the same pixels.
    int64_t minor = minor0 + FloorDiv(static_cast<__int128>(2) * i * minorDelta + n, 2 * static_cast<__int128>(n));
    if (xMajor) {
      t.Plot(major, minor, raw);
    } else {
      t.Plot(minor, major, raw);
    }
  }
}

// Values of x for which a * x + b lies in [m, M], intersected into [lo, hi].
void Constrain(double a, double b, double m, double M, double* lo, double* hi) {
  // Without a slope x has no influence: the row is either left as it was or made empty by inverted
  // bounds, which Span::Add ignores.
  if (a == 0) {
    if (b < m || b > M) {
      *lo = INFINITY;
      *hi = -INFINITY;
    }
    return;
  }
  double x1 = (m - b) / a, x2 = (M - b) / a;
  *lo = std::max(*lo, std::min(x1, x2));
  *hi = std::min(*hi, std::max(x1, x2));
}

// One interval covering all those added; it starts inverted, meaning empty. A single interval is
// enough for Stroke because a round-ended stroke is convex, so a row cuts it in one piece.
struct Span {
  double lo = INFINITY, hi = -INFINITY;
  void Add(double a, double b) {
    if (a > b) return;
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  }
};

void AddDisc(double cx, double cy, double r, double yc, Span* s) {
  double d = yc - cy;
  if (std::fabs(d) > r) return;
  double h = std::sqrt(r * r - d * d);
  s->Add(cx - h, cx + h);
}

// A stroke of the given width from a to b with round ends: the pixels whose
// centres lie within width / 2 of the segment. Odd widths centre the stroke
// on pixel centres, even widths on pixel corners.
void Stroke(const Target& t, Pt a, Pt b, int width, uint32_t raw) {
  // At x = 10, width 3 spans 9 to 12 about 10.5 and covers pixels 9 to 11; width 2 spans 9 to 11
  // about 10 and covers 9 and 10.
  double c = (width & 1) ? 0.5 : 0.0, r = width / 2.0;
  double ax = a.x + c, ay = a.y + c, bx = b.x + c, by = b.y + c;
  double ex = bx - ax, ey = by - ay, len2 = ex * ex + ey * ey, len = std::sqrt(len2);
  auto [first, end] = Rows(t, std::min(ay, by) - r, std::max(ay, by) + r);
  for (int64_t y = first; y < end; ++y) {
    double yc = y + 0.5;
    Span span;
    AddDisc(ax, ay, r, yc, &span);
    AddDisc(bx, by, r, yc, &span);
    // A segment without length has no direction to constrain by and is left as the disc alone.
    if (len > 0) {
      double lo = -INFINITY, hi = INFINITY;
      // Dot product of the segment with the offset from a: 0 at a, len2 at b. The next line uses
      // the cross product, which is the distance from the line times len.
      Constrain(ex, (yc - ay) * ey - ax * ex, 0, len2, &lo, &hi);      // along the segment
      Constrain(ey, -(yc - ay) * ex - ax * ey, -r * len, r * len, &lo, &hi);  // across it
      span.Add(lo, hi);
    }
    FillCentres(t, y, span.lo, span.hi, true, raw);
  }
}

// Even-odd or winding fill of a closed polygon, sampled at pixel centres.
void FillPolygon(const Target& t, const std::vector<Pt>& pts, bool winding, uint32_t raw) {
  // The extremes are dereferenced at once, so `pts` must not be empty.
  auto [minIt, maxIt] = std::minmax_element(pts.begin(), pts.end(),
                                            [](const Pt& p, const Pt& q) { return p.y < q.y; });
  auto [first, end] = Rows(t, static_cast<double>(minIt->y), static_cast<double>(maxIt->y));
  std::vector<std::pair<double, int>> cross;
  for (int64_t y = first; y < end; ++y) {
    double yc = y + 0.5;
    cross.clear();
    for (size_t i = 0; i < pts.size(); ++i) {
      const Pt& a = pts[i];
      const Pt& b = pts[(i + 1) % pts.size()];
      // Vertices have whole coordinates and rows are sampled at a half, so a row never passes
      // exactly through a vertex.
      if (a.y == b.y || yc < std::min(a.y, b.y) || yc >= std::max(a.y, b.y)) continue;
      double x = a.x + (yc - a.y) * static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
      cross.emplace_back(x, b.y > a.y ? 1 : -1);
    }
    std::sort(cross.begin(), cross.end());
    int count = 0;
    for (size_t k = 0; k + 1 < cross.size(); ++k) {
      // Crossings with directions +1, +1, -1, -1 give winding counts 1, 2, 1, so the middle is
      // filled; even-odd counts 1, 2, 3 and leaves it as a hole.
      count += winding ? cross[k].second : 1;
      bool inside = winding ? count != 0 : (count & 1) != 0;
      if (inside) FillCentres(t, y, cross[k].first, cross[k + 1].first, false, raw);
    }
  }
}

// A resolved DC with its pen and brush as pixel values of its bitmap.
struct Painter {
  std::shared_ptr<Dc> dc;
  Target t;
  bool pen = false;
  int penWidth = 1;
  uint32_t penRaw = 0;
  bool brush = false;
  uint32_t brushRaw = 0;

  // The other members may be used only after this returned true; on failure the last error is
  // already set.
  bool Open(HDC hdc) {
    if (!ResolveToDraw(hdc, &dc, &t)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    pen = dc->pen->style != PS_NULL;
    penWidth = dc->pen->width;
    penRaw = t.bmp->FromColour(dc->pen->colour);
    brush = !dc->brush->hollow;
    brushRaw = t.bmp->FromColour(dc->brush->colour);
    return true;
  }
  Pt Map(int64_t x, int64_t y) const { return Pt{x + t.ox, y + t.oy}; }
  std::vector<Pt> Map(const POINT* points, int count) const {
    std::vector<Pt> out;
    for (int i = 0; i < count; ++i) out.push_back(Map(points[i].x, points[i].y));
    return out;
  }

  // A wide stroke covers both ends, while a thin line leaves out b.
  void Segment(Pt a, Pt b) const {
    if (penWidth > 1) {
      Stroke(t, a, b, penWidth, penRaw);
    } else {
      ThinLine(t, a, b, penRaw);
    }
  }
  // Since thin segments omit their end, an open thin line leaves its last point unpainted; when
  // closed, that point is the start of the closing segment.
  void Lines(const std::vector<Pt>& pts, bool closed) const {
    if (!pen) return;
    for (size_t i = 0; i + 1 < pts.size(); ++i) Segment(pts[i], pts[i + 1]);
    if (!closed) return;
    Segment(pts.back(), pts.front());
    if (penWidth == 1) {
      for (const Pt& p : pts) t.Plot(p.x, p.y, penRaw);  // vertices of empty segments
    }
  }
  void Shape(const std::vector<Pt>& pts) const {
    // The fill comes first so that the outline lies on top of it.
    if (brush) FillPolygon(t, pts, dc->polyFillMode == WINDING, brushRaw);
    Lines(pts, true);
  }
};

// The pixels whose centres lie in [c - half, c + half]: first and last column.
std::pair<int64_t, int64_t> CentreRange(double c, double half) {
  // For c = 5 and half = 2 this gives 3 to 6. A range holding no centre comes out with last below
  // first.
  return {static_cast<int64_t>(std::ceil(c - half - 0.5)),
          static_cast<int64_t>(std::floor(c + half - 0.5))};
}

// Half the width of an ellipse at height d from its centre; negative outside it.
double HalfWidth(double rx, double ry, double d) {
  // Radii of zero or below occur when the pen ring uses up the whole ellipse.
  if (rx <= 0 || ry <= 0 || std::fabs(d) > ry) return -1;
  double k = d / ry;
  return rx * std::sqrt(1 - k * k);
}

void Normalise(int* lo, int* hi) {
  if (*lo > *hi) std::swap(*lo, *hi);
}

}  // namespace

PLATFORM_API BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  auto dc = Lookup<Dc>(hdc, Kind::Dc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (previous) *previous = dc->position;
  dc->position = POINT{x, y};
  return TRUE;
}

PLATFORM_API BOOL LineTo(HDC hdc, int x, int y) {
  Painter p;
  if (!p.Open(hdc)) return FALSE;
  if (p.pen) p.Segment(p.Map(p.dc->position.x, p.dc->position.y), p.Map(x, y));
  // The position moves even with a null pen, and is stored before mapping, as the caller gave it.
  p.dc->position = POINT{x, y};
  return TRUE;
}

PLATFORM_API BOOL Polyline(HDC hdc, const POINT* points, int count) {
  Painter p;
  if (!points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!p.Open(hdc)) return FALSE;
  p.Lines(p.Map(points, count), false);
  return TRUE;
}

PLATFORM_API BOOL Polygon(HDC hdc, const POINT* points, int count) {
  Painter p;
  if (!points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!p.Open(hdc)) return FALSE;
  p.Shape(p.Map(points, count));
  return TRUE;
}

PLATFORM_API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Painter p;
  if (!p.Open(hdc)) return FALSE;
  Normalise(&left, &right);
  Normalise(&top, &bottom);
  if (right == left || bottom == top) return TRUE;
  // Right and bottom are exclusive. For (0, 0, 10, 5) the outline runs to (9, 4); the brush fills
  // columns 0 to 8 and rows 0 to 3, and the last column and row come from the pen.
  int64_t r = int64_t{right} - 1, b = int64_t{bottom} - 1;
  p.Shape({p.Map(left, top), p.Map(r, top), p.Map(r, b), p.Map(left, b)});
  return TRUE;
}

PLATFORM_API BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  Painter p;
  if (!p.Open(hdc)) return FALSE;
  Normalise(&left, &right);
  Normalise(&top, &bottom);
  Pt corner = p.Map(left, top);
  double rx = (int64_t{right} - left) / 2.0, ry = (int64_t{bottom} - top) / 2.0;
  double cx = corner.x + rx, cy = corner.y + ry;
  // With a null pen the ring is 0, so the inner ellipse equals the outer one and the brush fills
  // all of it.
  int ring = p.pen ? p.penWidth : 0;
  auto [first, end] = Rows(p.t, cy - ry, cy + ry);
  for (int64_t y = first; y < end; ++y) {
    double d = y + 0.5 - cy;
    double outer = HalfWidth(rx, ry, d);
    if (outer < 0) continue;
    double inner = HalfWidth(rx - ring, ry - ring, d);
    auto [o0, o1] = CentreRange(cx, outer);
    if (inner < 0) {  // only a pen leaves no inside
      p.t.FillSpan(y, o0, o1 + 1, p.penRaw);
      continue;
    }
    auto [i0, i1] = CentreRange(cx, inner);
    if (p.brush) p.t.FillSpan(y, i0, i1 + 1, p.brushRaw);
    if (p.pen) {
      // The pen gets what lies between the two ellipses. In a 10 by 10 box with a pen of 1, row 4
      // has the pen at columns 0 and 9 and the brush from 1 to 8.
      p.t.FillSpan(y, o0, i0, p.penRaw);
      p.t.FillSpan(y, i1 + 1, o1 + 1, p.penRaw);
    }
  }
  return TRUE;
}

PLATFORM_API int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Painter p;
  auto b = Lookup<Brush>(brush, Kind::Brush);
  if (!rect || !b) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!p.Open(hdc)) return 0;
  // A hollow brush counts as success although nothing is drawn; 0 is kept for errors.
  if (b->hollow) return 1;
  uint32_t raw = p.t.bmp->FromColour(b->colour);
  Pt a = p.Map(rect->left, rect->top), z = p.Map(rect->right, rect->bottom);
  int64_t first = std::max<int64_t>(a.y, p.t.clip.top), end = std::min<int64_t>(z.y, p.t.clip.bottom);
  for (int64_t y = first; y < end; ++y) p.t.FillSpan(y, a.x, z.x, raw);
  return 1;
}

PLATFORM_API int SetPolyFillMode(HDC hdc, int mode) {
  auto dc = Lookup<Dc>(hdc, Kind::Dc);
  if (!dc || (mode != ALTERNATE && mode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Returns the mode that was set before, so a caller can restore it.
  return std::exchange(dc->polyFillMode, mode);
}
