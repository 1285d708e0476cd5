#include "kit/span_table.h"

#include <algorithm>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kit/saturate.h"
#include "kit/surface_rows.h"

namespace kit {

namespace {

constexpr SpanEnds kEmptyRow{std::numeric_limits<int16_t>::max(), std::numeric_limits<int16_t>::min()};

// The ends of octant point (u, v) of the circle around (cx, cy).
void LeftEnds(const SurfaceSpans& t, int64_t cx, int64_t cy, int64_t u, int64_t v) {
  t.SetLeft(cy + u, cx - v);
  t.SetLeft(cy - u, cx - v);
  t.SetLeft(cy + v, cx - u);
  t.SetLeft(cy - v, cx - u);
}

void RightEnds(const SurfaceSpans& t, int64_t cx, int64_t cy, int64_t u, int64_t v) {
  t.SetRight(cy + u, cx + v);
  t.SetRight(cy - u, cx + v);
  t.SetRight(cy + v, cx + u);
  t.SetRight(cy - v, cx + u);
}

// One pass of the midpoint walk: right ends of the circle around r, left
// ends of the one around l.
void CirclePass(const SurfaceSpans& t, int64_t radius, int64_t rx, int64_t ry, int64_t lx, int64_t ly) {
  int64_t u = 0, v = radius, d = 3 - 2 * radius;
  RightEnds(t, rx, ry, u, v);
  LeftEnds(t, lx, ly, u, v);
  while (u < v) {
    const int64_t next = d >= 0 ? v - 1 : v;
    RightEnds(t, rx, ry, u + 1, next);
    LeftEnds(t, lx, ly, u + 1, next);
    d += d < 0 ? 4 * u + 6 : 4 * u + 10 - 4 * v;
    ++u;
    v = next;
  }
}

// The opaque depth-tested span eight pixels at a time: a pixel passes where
// its stored depth <= the new one, so the stored depth becomes the larger of
// the two and the pixel is kept only where the stored one was larger.
// Returns how many pixels it wrote; the caller does the rest one by one.
//
// Writing a pixel twice gives what writing it once gives (the second time
// its stored depth is already the larger), so a span of eight or more ends
// with the eight pixels up to its last, over some already written, and one
// of four to seven is written as its first four and its last four.
//
// An overlapping block is read before the block it overlaps is stored: a
// load that covers part of a store still in flight cannot take its bytes
// from it and waits until the store reaches the cache. Read first, both
// blocks see the stored values as they were, and the pixels they share come
// out the same from either.
int32_t OpaqueDepthRun([[maybe_unused]] uint16_t* row, [[maybe_unused]] uint16_t pixel,
                       [[maybe_unused]] int32_t count, [[maybe_unused]] int16_t* depthRow,
                       [[maybe_unused]] int16_t depth) {
  int32_t i = 0;
#if defined(__SSE2__)
  constexpr int32_t kLanes = 8, kHalf = 4;
  if (count < kHalf) return 0;
  const __m128i newDepth = _mm_set1_epi16(depth);
  const __m128i newPixel = _mm_set1_epi16(static_cast<int16_t>(pixel));
  // The stored depths and pixels of a block, and what the block becomes.
  struct Block {
    __m128i depths, pixels;
  };
  auto result = [&](Block b) {
    const __m128i hidden = _mm_cmpgt_epi16(b.depths, newDepth);
    return Block{_mm_max_epi16(b.depths, newDepth),
                 _mm_or_si128(_mm_and_si128(hidden, b.pixels), _mm_andnot_si128(hidden, newPixel))};
  };
  if (count < kLanes) {
    // Four and four from the end, in the low halves of the registers.
    auto load = [&](int32_t at) {
      const void* depths = depthRow + at;
      const void* pixels = row + at;
      return Block{_mm_loadl_epi64(static_cast<const __m128i*>(depths)),
                   _mm_loadl_epi64(static_cast<const __m128i*>(pixels))};
    };
    auto store = [&](int32_t at, Block b) {
      void* depths = depthRow + at;
      void* pixels = row + at;
      _mm_storel_epi64(static_cast<__m128i*>(depths), b.depths);
      _mm_storel_epi64(static_cast<__m128i*>(pixels), b.pixels);
    };
    const Block head = result(load(0)), tail = result(load(count - kHalf));
    store(0, head);
    store(count - kHalf, tail);
    return count;
  }
  auto load = [&](int32_t at) {
    return Block{_mm_loadu_si128(reinterpret_cast<const __m128i*>(depthRow + at)),
                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at))};
  };
  auto store = [&](int32_t at, Block b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(depthRow + at), b.depths);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + at), b.pixels);
  };
  // The last eight, read before any block is stored.
  const bool tailed = count % kLanes != 0;
  const Block tail = tailed ? result(load(count - kLanes)) : Block{};
  for (; i + kLanes <= count; i += kLanes) store(i, result(load(i)));
  if (tailed) store(count - kLanes, tail);
  i = count;
#endif
  return i;
}

}  // namespace

bool SpanTable::Reserve(int32_t rows) {
  if (rows <= this->rows()) return true;
  try {
    rows_.resize(static_cast<size_t>(rows), kEmptyRow);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

SpanTable& Gfx_SpanTable() {
  thread_local SpanTable table;
  return table;
}

SurfaceSpans::SurfaceSpans(const DrawSurface* surface) : table_(Gfx_SpanTable()) {
  SurfaceRows rows;
  if (!Gfx_SurfaceRows(surface, &rows)) return;
  table_.Reserve(rows.height);
  rows_ = std::min(rows.height, table_.rows());
}

void SurfaceSpans::Empty(int64_t yFrom, int64_t yTo) const {
  SpanEnds* const first = First();
  for (int64_t y = std::max<int64_t>(yFrom, 1 - int64_t{rows_}); y <= std::min<int64_t>(yTo, 0); ++y)
    first[-y] = kEmptyRow;
}

void Gfx_Circle(const DrawSurface* surface, int32_t radius, int32_t xA, int32_t yA, int32_t xB,
                int32_t yB) {
  if (radius < 0 || radius > std::numeric_limits<int16_t>::max()) return;
  const SurfaceSpans rows(surface);
  if (rows.rows() == 0) return;
  CirclePass(rows, radius, xA, yA, xB, yB);
  CirclePass(rows, radius, xB, yB, xA, yA);
}

void Gfx_FillSpans(DrawSurface* surface, int32_t radius, int32_t yLow, int32_t yHigh,
                   const int16_t* depth, uint16_t pixel) {
  SurfaceRows rows;
  const SurfaceSpans spans(surface);
  if (spans.rows() == 0 || !Gfx_SurfaceRows(surface, &rows)) return;
  const int64_t from = std::max<int64_t>(1 - int64_t{spans.rows()}, int64_t{yLow} - radius);
  const int64_t to = std::min<int64_t>(int64_t{yHigh} + radius, 0);
  for (int64_t y = from; y <= to; ++y) {
    const SpanEnds* ends = spans.At(y);
    const int32_t left = std::max<int32_t>(ends->left, 0);
    const int32_t right = std::min<int32_t>(ends->right, rows.width - 1);
    if (right < left) continue;
    int16_t* depthRow = rows.DepthRow(-y);
    Gfx_SpanWrite(rows.Row(-y) + left, pixel, right - left + 1, depthRow ? depthRow + left : nullptr,
                  depth, nullptr, 0);
  }
}

void Gfx_SpanWrite(uint16_t* row, uint16_t pixel, int32_t count, int16_t* depthRow,
                   const int16_t* depth, PixelBlendFn blend, int32_t alpha) {
  if (count <= 0) return;
  const bool mix = blend && alpha != 0;
  if (!depthRow || !depth) {
    if (!mix) {
      Gfx_Fill16(row, static_cast<size_t>(count), pixel);
      return;
    }
    for (int32_t i = 0; i < count; ++i) row[i] = blend(row[i], pixel, alpha);
    return;
  }
  int32_t i = 0;
  if (!mix) i = OpaqueDepthRun(row, pixel, count, depthRow, *depth);
  for (; i < count; ++i) {
    if (!Gfx_DepthPass(depthRow, i, depth)) continue;
    row[i] = mix ? blend(row[i], pixel, alpha) : pixel;
  }
}

}  // namespace kit
