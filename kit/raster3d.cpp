#include "kit/raster3d.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include "kit/clip_segment.h"
#include "kit/depth_plot.h"
#include "kit/line_depth.h"
#include "kit/saturate.h"
#include "kit/span_table.h"
#include "kit/surface_rows.h"

namespace kit {

namespace {

int64_t Sign(int64_t v) { return v < 0 ? -1 : 1; }

// The rows yFrom..yTo of a column that may be written (rows 2..height - 1),
// in walking order: first, last and step; empty when first is past last.
struct ColumnRows {
  int64_t first, last, step;
  bool Empty() const { return step > 0 ? first > last : first < last; }
};

ColumnRows VisibleColumn(const SurfaceRows& rows, int64_t yFrom, int64_t yTo) {
  const int64_t top = -2, bottom = 1 - int64_t{rows.height};
  if (yFrom <= yTo) return {std::max(yFrom, bottom), std::min(yTo, top), 1};
  return {std::min(yFrom, top), std::max(yTo, bottom), -1};
}

// Depth of row y of a column: ((y - yBase) x step) >> 12.
struct ColumnDepth {
  int64_t base, step;
  int16_t At(int64_t y) const { return ClampI16(((y - base) * step) >> 12); }
};

bool ColumnSetup(DrawSurface* surface, int32_t x, int32_t yBase, int32_t yTo, int16_t topDepth,
                 SurfaceRows* rows, ColumnDepth* depth) {
  if (yTo == yBase || !Gfx_SurfaceRows(surface, rows) || x < 0 || x >= rows->width) return false;
  *depth = {yBase, int64_t{topDepth} * 4096 / (int64_t{yTo} - yBase)};
  return true;
}

// Orientation of a polygon of screen points: the first non-zero turn.
int Orientation(const POINT* p, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const POINT& prev = p[i > 0 ? i - 1 : count - 1];
    const POINT& at = p[i];
    const POINT& next = p[i + 1 < count ? i + 1 : 0];
    const __int128 turn = static_cast<__int128>(int64_t{at.x} - prev.x) * (int64_t{at.y} - next.y) -
                          static_cast<__int128>(int64_t{prev.y} - at.y) * (int64_t{next.x} - at.x);
    if (turn != 0) return turn < 0 ? -1 : 1;
  }
  return 0;
}

}  // namespace

void Gfx3D_DepthColumn(DrawSurface* surface, int32_t x, int32_t yBase, int32_t yFrom, int32_t yTo,
                       int16_t topDepth, uint16_t pixel) {
  SurfaceRows rows;
  ColumnDepth depth;
  if (!ColumnSetup(surface, x, yBase, yTo, topDepth, &rows, &depth)) return;
  const ColumnRows walk = VisibleColumn(rows, yFrom, yTo);
  for (int64_t y = walk.first; !walk.Empty() && (y - walk.last) * walk.step <= 0; y += walk.step) {
    const int16_t d = depth.At(y);
    if (Gfx_DepthPass(rows.DepthRow(-y), x, &d)) rows.Row(-y)[x] = pixel;
  }
}

void Gfx3D_StripedColumn(DrawSurface* surface, int32_t x, int32_t yBase, int32_t yFrom, int32_t yTo,
                         int16_t topDepth, uint16_t pixel, int16_t stripe, uint16_t pixel2,
                         const PixelOps* ops, int32_t alpha) {
  SurfaceRows rows;
  ColumnDepth depth;
  if (stripe == 0 || !ColumnSetup(surface, x, yBase, yTo, topDepth, &rows, &depth)) return;
  const int64_t band = 4096 / stripe;
  const ColumnRows walk = VisibleColumn(rows, yFrom, yTo);
  bool second = false;
  for (int64_t y = walk.first; !walk.Empty() && (y - walk.last) * walk.step <= 0; y += walk.step) {
    uint16_t& at = rows.Row(-y)[x];
    if (!rows.depth) {
      at = pixel;
      continue;
    }
    const int16_t d = depth.At(y);
    if (!Gfx_DepthPass(rows.DepthRow(-y), x, &d)) continue;
    const uint16_t colour = second ? pixel2 : pixel;
    at = ops && ops->blend ? ops->blend(at, colour, alpha) : colour;
    second = ((band * d) >> 12) & 1;
  }
}

void Gfx3D_Wall(DrawSurface* surface, int32_t x0, int32_t y0, int32_t h0, int32_t x1, int32_t y1,
                int32_t h1, int16_t topDepth, uint16_t pixel, int16_t stripe, uint16_t pixel2,
                const PixelOps* ops, int32_t alpha) {
  SurfaceRows rows;
  if (x0 == x1 || !Gfx_SurfaceRows(surface, &rows)) return;
  const int64_t run = int64_t{x1} - x0;
  const int64_t r = (int64_t{y1} - y0) * 256 / run;
  const int64_t t = (int64_t{y1} + h1 - y0 - h0) * 256 / run;
  const int64_t from = std::max<int64_t>(std::min(x0, x1), 0);
  const int64_t to = std::min<int64_t>(std::max(x0, x1), rows.width - 1);
  for (int64_t x = from; x <= to; ++x) {
    const int32_t base = ClampI32(y1 + (((x - x1) * r) >> 8));
    const int32_t top = ClampI32(int64_t{y1} + h1 + (((x - x1) * t) >> 8));
    Gfx3D_StripedColumn(surface, static_cast<int32_t>(x), base, base, top, topDepth, pixel, stripe,
                        pixel2, ops, alpha);
  }
}

int32_t Gfx3D_EdgeSide(POINT start, POINT end, int32_t side) {
  const int64_t dx = int64_t{end.x} - start.x, dy = int64_t{end.y} - start.y;
  if (std::abs(dy) >= std::abs(dx)) return side == 1 ? 4 : 2;
  const bool same = (dx < 0) == (dy < 0);
  return (side == 1 && !same) || (side == 2 && same) ? 3 : 1;
}

namespace {

// How an edge's pixels meet what lies under them: written, mixed through
// RGB565's blend (inline) or through another format's.
enum class EdgeMix { kWrite, k565, kOther };

// Gfx3D_PlotNeighbour then Gfx3D_PlotMix at one edge pixel, the surface's
// rows looked up once for the polygon and the mix and the depth rule chosen
// once for the edge. Walks are clipped to kWalkLimit, so every pixel and its
// neighbour lie in 32-bit range.
//
// The depth rule runs without a branch on its outcome: the stored depth
// becomes the larger of the two and the pixel keeps its old value where the
// stored depth was larger. Whether an edge pixel lies under an earlier
// drawing follows no pattern a predictor learns (the joints of a road's
// pieces, crossings), and a wrong guess costs more than the store.
//
// kInside: the caller has found every pixel of the walk and its neighbour
// inside the surface, so none is tested.
template <EdgeMix kMix, bool kDepth, bool kInside>
struct EdgePlot {
  uint16_t* bits;
  int16_t* depthBits;  // when kDepth
  size_t rowLength;
  uint64_t width, height;
  int64_t nx, ny;
  bool neighbour;
  int32_t depth;  // held wider than the buffer, which no store to it can change
  uint32_t fillPixel, edgePixel;  // 16-bit pixels held in words
  PixelBlendFn blend;
  const uint16_t* edgeOverFill;  // the edge pixel over the fill by weight 0..256, when mixed
  size_t neighbourStep;  // Index(x + nx, -(y + ny)) - Index(x, -y), modulo 2^64

  [[gnu::always_inline]] bool Inside(int64_t x, int64_t row) const {
    if constexpr (kInside) return true;
    return static_cast<uint64_t>(x) < width && static_cast<uint64_t>(row) < height;
  }
  [[gnu::always_inline]] size_t Index(int64_t x, int64_t row) const {
    return static_cast<size_t>(row) * rowLength + static_cast<size_t>(x);
  }
  // Pixels travel in 32-bit registers: a pixel kept as a 16-bit value is
  // spilled by its half and read back whole, which the processor cannot
  // forward from the store and waits for.
  [[gnu::always_inline]] uint32_t Mixed(uint32_t p, uint32_t q, int32_t w) const {
    if constexpr (kMix == EdgeMix::k565) return Mix565(p, q, w);
    return blend(static_cast<uint16_t>(p), static_cast<uint16_t>(q), w);
  }
  // Pixel565_Blend on words: the weight (0..256 here) clamped as it does.
  [[gnu::always_inline]] static uint32_t Mix565(uint32_t p, uint32_t q, int32_t alpha) {
    if (alpha <= 0) return q;
    if (alpha >= 255) return p;
    const int32_t k = alpha >> 2;
    const auto prb = static_cast<int32_t>(p & 0xF81Fu), qrb = static_cast<int32_t>(q & 0xF81Fu);
    const auto pg = static_cast<int32_t>(p & 0x07E0u), qg = static_cast<int32_t>(q & 0x07E0u);
    return (static_cast<uint32_t>(qrb + (((prb - qrb) * k) >> 6)) & 0xF81Fu) |
           (static_cast<uint32_t>(qg + (((pg - qg) * k) >> 6)) & 0x07E0u);
  }
  // The pixel at i becomes `value` where the depth rule lets it.
  [[gnu::always_inline]] void Put(size_t i, uint32_t old, uint32_t value) const {
    if constexpr (kDepth) {
      const int32_t stored = depthBits[i];
      const uint32_t hidden = 0u - static_cast<uint32_t>(stored > depth);
      depthBits[i] = static_cast<int16_t>(std::max<int32_t>(stored, depth));
      bits[i] = static_cast<uint16_t>((old & hidden) | (value & ~hidden));
    } else {
      bits[i] = static_cast<uint16_t>(value);
    }
  }
  // The rows of a pixel some steps ahead, asked for before they are needed
  // (an edge crosses a row of both buffers at almost every step).
  // A walk found inside asks without a test: the place ahead may lie past
  // the walk's end, and a prefetch of any address never faults.
  [[gnu::always_inline]] void Prefetch(int64_t x, int64_t y) const {
    if constexpr (!kInside) {
      if (static_cast<uint64_t>(x) >= width || static_cast<uint64_t>(-y) >= height) return;
    }
    const auto i = static_cast<uintptr_t>(-y) * rowLength + static_cast<uintptr_t>(x);
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(bits) + 2 * i), 1);
    if constexpr (kDepth)
      __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(depthBits) + 2 * i), 1);
  }
  [[gnu::always_inline]] void operator()(int64_t x, int64_t y, int32_t w) const {
    if constexpr (kInside) {
      // The neighbour lies a fixed step from the pixel in both buffers.
      const size_t i = Index(x, -y);
      if (neighbour) {
        const size_t a = i + neighbourStep;
        const uint32_t at = bits[a];
        Put(a, at, kMix == EdgeMix::kWrite ? edgePixel : Mixed(at, edgePixel, w / 2));
      }
      Put(i, bits[i], kMix == EdgeMix::kWrite ? fillPixel : edgeOverFill[w / 2]);
      return;
    }
    if (neighbour) {
      const int64_t ax = x + nx, ay = y + ny;
      if (Inside(ax, -ay)) {
        const size_t i = Index(ax, -ay);
        const uint32_t at = bits[i];
        Put(i, at, kMix == EdgeMix::kWrite ? edgePixel : Mixed(at, edgePixel, w / 2));
      }
    }
    if (Inside(x, -y)) {
      const size_t i = Index(x, -y);
      Put(i, bits[i], kMix == EdgeMix::kWrite ? fillPixel : edgeOverFill[w / 2]);
    }
  }
};

// The walk of an edge from `start` to `end` (clipped, not one point): each
// pixel plotted with its weight, and the boundary one pixel inside written
// into the span table on the edge's side.
constexpr int64_t kAhead = 6;  // steps

template <bool kInside, class Plot>
void WalkEdge(const SurfaceSpans& spans, int64_t sx, int64_t sy, int64_t ex, int64_t ey, int32_t side,
              const Plot& plots) {
  SpanEnds* const first = spans.First();
  auto boundary = [&](int64_t y, int64_t x) {
    if constexpr (kInside) {
      if (side == 1) {
        first[-y].left = ClampI16(x + 1);
      } else {
        first[-y].right = ClampI16(x - 1);
      }
    } else if (side == 1) {
      spans.SetLeft(y, x + 1);
    } else {
      spans.SetRight(y, x - 1);
    }
  };
  const int64_t dx = ex - sx, dy = ey - sy;
  if (std::abs(dx) < std::abs(dy)) {
    const int64_t slope = dx * 512 / std::abs(dy), step = Sign(dy);
    int64_t position = sx * 512 + 256;
    for (int64_t row = sy;; row += step, position += slope) {
      const int64_t x = position >> 9;
      const auto f = static_cast<int32_t>(position & 511);
      plots.Prefetch((position + kAhead * slope) >> 9, row + kAhead * step);
      boundary(row, x);
      plots(x, row, slope < 0 ? f : 512 - f);
      if (row == ey) return;
    }
  }
  const int64_t slope = dy * 512 / std::abs(dx), step = Sign(dx);
  int64_t position = sy * 512 + 256;
  int64_t lastRow = 0;
  for (int64_t column = sx;; column += step, position += slope) {
    const int64_t row = position >> 9;
    const auto f = static_cast<int32_t>(position & 511);
    plots.Prefetch(column + kAhead * step, (position + kAhead * slope) >> 9);
    plots(column, row, slope < 0 ? 512 - f : f);
    if (column == sx || row != lastRow) boundary(row, column);
    lastRow = row;
    if (column == ex) return;
  }
}

// The weights an edge pixel is mixed by: half its walk's 0..512.
constexpr int32_t kEdgeWeights = 257;

// The edge pixel mixed over the fill pixel at every weight, as a table: an
// edge pixel's own colour depends on its weight alone. This thread keeps the
// tables of the last few pairs (a layer's roads share their colours).
const uint16_t* EdgeOverFill(PixelBlendFn blend, uint16_t edgePixel, uint16_t fillPixel) {
  struct Table {
    PixelBlendFn blend = nullptr;
    uint16_t edge = 0, fill = 0;
    uint16_t mixed[kEdgeWeights] = {};
  };
  constexpr size_t kTables = 4;
  thread_local Table tables[kTables];
  thread_local size_t next = 0;
  for (const Table& t : tables)
    if (t.blend == blend && t.edge == edgePixel && t.fill == fillPixel) return t.mixed;
  Table& t = tables[next];
  next = (next + 1) % kTables;
  t.blend = blend;
  t.edge = edgePixel;
  t.fill = fillPixel;
  for (int32_t w = 0; w < kEdgeWeights; ++w) t.mixed[w] = blend(edgePixel, fillPixel, w);
  return t.mixed;
}

// What the edges of one polygon share, looked up once for the polygon: the
// surface's rows, this thread's span table and the blend.
struct EdgeCanvas {
  const SurfaceRows& rows;
  const SurfaceSpans& spans;
  PixelBlendFn blend;
  const uint16_t* edgeOverFill;  // EdgeOverFill of the polygon's pixels when blend is set
};

template <EdgeMix kMix, bool kDepth, bool kInside>
void WalkEdgeWith(const EdgeCanvas& canvas, int64_t sx, int64_t sy, int64_t ex, int64_t ey, int32_t side,
                  int64_t nx, int64_t ny, int16_t depth, uint16_t fillPixel, uint16_t edgePixel) {
  const SurfaceRows& rows = canvas.rows;
  const EdgePlot<kMix, kDepth, kInside> plot{rows.bits,
                                    rows.depth,
                                    static_cast<size_t>(rows.rowLength),
                                    static_cast<uint64_t>(rows.width),
                                    static_cast<uint64_t>(rows.height),
                                    nx,
                                    ny,
                                    nx != 0 || ny != 0,
                                    depth,
                                    fillPixel,
                                    edgePixel,
                                    canvas.blend,
                                    canvas.edgeOverFill,
                                    static_cast<size_t>(nx - ny * rows.rowLength)};
  WalkEdge<kInside>(canvas.spans, sx, sy, ex, ey, side, plot);
}

// Whether every pixel of the walk from (sx, sy) to (ex, ey) and its
// neighbour (nx, ny) away lie inside the surface, and every row of the walk
// inside the span table. A walk keeps to the box of its ends (its steps are
// cut toward zero).
bool WalkInside(const EdgeCanvas& canvas, int64_t sx, int64_t sy, int64_t ex, int64_t ey, int64_t nx,
                int64_t ny) {
  const int64_t left = std::min(sx, ex) + std::min<int64_t>(nx, 0);
  const int64_t right = std::max(sx, ex) + std::max<int64_t>(nx, 0);
  // Negated rows: the top row is the largest y.
  const int64_t top = std::max(sy, ey), bottom = std::min(sy, ey);
  return left >= 0 && right < canvas.rows.width && top + std::max<int64_t>(ny, 0) <= 0 &&
         -(bottom + std::min<int64_t>(ny, 0)) < canvas.rows.height && top <= 0 &&
         -bottom < canvas.spans.rows();
}

// Gfx3D_PolyEdge on a canvas already looked up.
void PolygonEdge(const EdgeCanvas& canvas, POINT a, POINT b, const int16_t* edgeDepth, uint16_t fillPixel,
                 uint16_t edgePixel, int32_t side) {
  if (canvas.spans.rows() == 0 || (a.x == b.x && a.y == b.y)) return;
  const int32_t direction = Gfx3D_EdgeSide(a, b, side);
  const bool fromA = (side == 1 && b.x >= a.x) || (side == 2 && b.x < a.x);
  int64_t sx = fromA ? a.x : b.x, sy = fromA ? a.y : b.y, ex = fromA ? b.x : a.x, ey = fromA ? b.y : a.y;
  // Most edges lie far inside the walk's square; the clip is called for the rest.
  auto near = [](int64_t v) { return v >= -kWalkLimit && v < kWalkLimit; };
  const bool whole = near(sx) && near(sy) && near(ex) && near(ey);
  if (!whole && !Gfx_ClipSegment(&sx, &sy, &ex, &ey, kWalkLimit)) return;
  if (sx == ex && sy == ey) return;
  int64_t nx = 0, ny = 0;
  switch (direction) {
    case 1: ny = 1; break;
    case 2: nx = 1; break;
    case 3: ny = -1; break;
    case 4: nx = -1; break;
    default: break;
  }
  const bool depth = canvas.rows.depth && edgeDepth;
  const int16_t d = edgeDepth ? *edgeDepth : 0;
  const bool inside = WalkInside(canvas, sx, sy, ex, ey, nx, ny);
  auto walk = [&](auto mix) {
    constexpr EdgeMix kMix = decltype(mix)::value;
    if (depth && inside) {
      WalkEdgeWith<kMix, true, true>(canvas, sx, sy, ex, ey, side, nx, ny, d, fillPixel, edgePixel);
    } else if (depth) {
      WalkEdgeWith<kMix, true, false>(canvas, sx, sy, ex, ey, side, nx, ny, d, fillPixel, edgePixel);
    } else {
      WalkEdgeWith<kMix, false, false>(canvas, sx, sy, ex, ey, side, nx, ny, d, fillPixel, edgePixel);
    }
  };
  if (!canvas.blend) {
    walk(std::integral_constant<EdgeMix, EdgeMix::kWrite>{});
  } else if (canvas.blend == Pixel565_Blend) {
    walk(std::integral_constant<EdgeMix, EdgeMix::k565>{});
  } else {
    walk(std::integral_constant<EdgeMix, EdgeMix::kOther>{});
  }
}

// Gfx3D_Span on rows already looked up.
void RowSpan(const SurfaceRows& rows, int32_t x0, int32_t x1, int32_t y, uint16_t pixel, const int16_t* depth) {
  if (x0 >= rows.width || x1 < 0 || y > 0 || y <= -rows.height) return;
  const int32_t from = std::max(x0, 0);
  const int32_t to = std::min(x1, rows.width - 1);
  int16_t* depthRow = rows.DepthRow(-int64_t{y});
  Gfx_SpanWrite(rows.Row(-int64_t{y}) + from, pixel, to - from + 1, depthRow ? depthRow + from : nullptr,
                depth, nullptr, 0);
}

}  // namespace

void Gfx3D_PolyEdge(DrawSurface* surface, POINT a, POINT b, const int16_t* edgeDepth,
                    uint16_t fillPixel, uint16_t edgePixel, const PixelOps* ops, int32_t side) {
  const SurfaceSpans spans(surface);
  SurfaceRows rows;
  if (spans.rows() == 0 || !Gfx_SurfaceRows(surface, &rows)) return;
  const PixelBlendFn blend = ops ? ops->blend : nullptr;
  PolygonEdge({rows, spans, blend, blend ? EdgeOverFill(blend, edgePixel, fillPixel) : nullptr}, a, b,
              edgeDepth, fillPixel, edgePixel, side);
}

void Gfx3D_RoofPolygon(DrawSurface* surface, int32_t count, const POINT* points,
                       const int16_t* fillDepth, const int16_t* edgeDepth, COLORREF fillColour,
                       COLORREF edgeColour, int32_t alpha) {
  SurfaceRows rows;
  if (!points || count < 1 || count == 2 || !Gfx_SurfaceRows(surface, &rows)) return;
  PixelOps ops{};
  Gfx_PixelOps(rows.masks, &ops.fromColour, &ops.toColour, &ops.blend, alpha);
  const uint16_t fillPixel = ops.fromColour(fillColour), edgePixel = ops.fromColour(edgeColour);
  // Negated rows; a road segment's outline fits the buffer on the stack.
  constexpr int32_t kStackPoints = 16;
  POINT stackPoints[kStackPoints];
  std::unique_ptr<POINT[]> heapPoints;
  POINT* p = stackPoints;
  if (count > kStackPoints) {
    heapPoints.reset(new (std::nothrow) POINT[static_cast<size_t>(count)]);
    if (!heapPoints) return;
    p = heapPoints.get();
  }
  int64_t highest = std::numeric_limits<int64_t>::min(), lowest = std::numeric_limits<int64_t>::max();
  int64_t left = std::numeric_limits<int64_t>::max(), right = std::numeric_limits<int64_t>::min();
  for (int32_t i = 0; i < count; ++i) {
    p[i] = {points[i].x, ClampI32(-int64_t{points[i].y})};
    highest = std::max<int64_t>(highest, p[i].y);
    lowest = std::min<int64_t>(lowest, p[i].y);
    left = std::min<int64_t>(left, p[i].x);
    right = std::max<int64_t>(right, p[i].x);
  }
  if (highest <= -int64_t{rows.height} || lowest >= 1) return;
  if (highest == lowest) {
    RowSpan(rows, ClampI32(left), ClampI32(right), ClampI32(highest), fillPixel, edgeDepth);
    return;
  }
  const int orientation = Orientation(points, count);
  const SurfaceSpans spans(surface);
  spans.Empty(lowest, highest);
  const EdgeCanvas canvas{rows, spans, ops.blend,
                          ops.blend ? EdgeOverFill(ops.blend, edgePixel, fillPixel) : nullptr};
  for (int32_t i = 0; i < count; ++i) {
    const int32_t next = i + 1 < count ? i + 1 : 0;  // no division an edge
    const POINT a = p[i], b = p[next];
    if (a.y == b.y) {
      const int32_t y = ClampI32(a.y == highest ? int64_t{a.y} + 1 : int64_t{a.y} - 1);
      RowSpan(rows, std::min(a.x, b.x), std::max(a.x, b.x), y, edgePixel, edgeDepth);
      continue;
    }
    const bool upward = points[i].y > points[next].y;
    const int32_t side = upward == (orientation < 0) ? 1 : 2;
    PolygonEdge(canvas, a, b, edgeDepth, fillPixel, edgePixel, side);
  }
  // Gfx3D_SpanBlend of each row between the ends, the rows looked up once:
  // only rows of both the table and the surface.
  const int64_t from = std::max<int64_t>(lowest, 1 - int64_t{std::min(spans.rows(), rows.height)});
  const int64_t to = std::min<int64_t>(highest, 0);
  const PixelBlendFn fillBlend = alpha != 0 ? ops.blend : nullptr;
  const SpanEnds* const table = spans.First();
  for (int64_t y = from; y <= to; ++y) {
    const SpanEnds* ends = table - y;
    if (ends->left >= rows.width || ends->right < 0) continue;
    const int32_t x0 = std::max<int32_t>(ends->left, 0);
    const int32_t x1 = std::min<int32_t>(ends->right, rows.width - 1);
    int16_t* depthRow = rows.DepthRow(-y);
    Gfx_SpanWrite(rows.Row(-y) + x0, fillPixel, x1 - x0 + 1, depthRow ? depthRow + x0 : nullptr,
                  fillDepth, fillBlend, alpha);
  }
}

void Gfx3D_FillFlatPolygon(DrawSurface* surface, const DrawStyle* style, const POINT* points,
                           int32_t count) {
  if (!style || (!style->fillColour && !style->outlineColour)) return;
  const COLORREF fill = style->fillColour ? *style->fillColour : *style->outlineColour;
  const COLORREF edge = style->outlineColour ? *style->outlineColour : *style->fillColour;
  const int16_t fillDepth = ClampI16(int64_t{style->depth} + 1), edgeDepth = style->depth;
  Gfx3D_RoofPolygon(surface, count, points, &fillDepth, &edgeDepth, fill, edge,
                    static_cast<int32_t>(style->alpha));
}

void Gfx_ExtrudedPolygon(DrawSurface* surface, const Building* building, int32_t alpha) {
  SurfaceRows rows;
  if (!building || !building->points || building->count < 1 || !Gfx_SurfaceRows(surface, &rows)) return;
  PixelOps ops{};
  Gfx_PixelOps(rows.masks, &ops.fromColour, &ops.toColour, &ops.blend, alpha);
  const uint16_t wall = ops.fromColour(building->wallColour);
  const uint16_t edge = ops.fromColour(building->edgeColour);
  const BuildingPoint* pt = building->points;
  const int32_t count = building->count;
  auto neg = [](int32_t y) { return ClampI32(-int64_t{y}); };
  for (int32_t i = 0; i + 1 < count; ++i) {
    Gfx3D_Wall(surface, pt[i].x, neg(pt[i].y), pt[i].h, pt[i + 1].x, neg(pt[i + 1].y), pt[i + 1].h,
               building->roofDepth, wall, building->stripe, edge, &ops, alpha);
  }
  const int16_t ground = 0;
  for (int32_t i = 0; i + 1 < count; ++i) {
    Gfx_LineDepth(surface, pt[i].x, neg(pt[i].y), pt[i + 1].x, neg(pt[i + 1].y), &ground, edge, 0, &ops);
  }
  for (int32_t i = 0; i < count; ++i) {
    Gfx3D_DepthColumn(surface, pt[i].x, neg(pt[i].y), neg(pt[i].y), ClampI32(int64_t{pt[i].h} - pt[i].y),
                      building->roofDepth, edge);
  }
  std::unique_ptr<POINT[]> roof(new (std::nothrow) POINT[static_cast<size_t>(count)]);
  if (!roof) return;
  for (int32_t i = 0; i < count; ++i) roof[i] = {pt[i].x, ClampI32(int64_t{pt[i].y} - pt[i].h)};
  Gfx3D_RoofPolygon(surface, count, roof.get(), &building->roofDepth, &building->roofDepth,
                    building->wallColour, building->edgeColour, alpha / 2);
}

}  // namespace kit
