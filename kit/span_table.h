// Row spans: the table of left and right ends that circles, thick segments
// and anti-aliased polygons fill before the span writer runs, the circle
// writer, the span-table fill and the span writer with its depth test.
//
// These routines use negated rows: y = 0 is the top row and y = 1 - height
// the bottom one; table row r holds the ends of surface row r = -y.
//
// Threads: any; the table a fill uses is scratch of the calling thread.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/draw_surface.h"
#include "kit/saturate.h"

namespace kit {

struct SpanEnds {
  int16_t left;
  int16_t right;
};

// One table per thread. It grows to the height of the surface a routine
// works on and keeps what the last drawing wrote; rows it gains start empty
// (left above right). Every write and read checks its row against the table
// and the surface; ends are clamped to 16 bits.
class SpanTable {
 public:
  // Grows to at least `rows` rows; false when it cannot.
  bool Reserve(int32_t rows);
  int32_t rows() const { return static_cast<int32_t>(rows_.size()); }
  // Null when the row lies outside the table.
  SpanEnds* Row(int64_t row) {
    return row >= 0 && row < rows() ? &rows_[static_cast<size_t>(row)] : nullptr;
  }
  void SetLeft(int64_t row, int64_t x) {
    if (SpanEnds* r = Row(row)) r->left = ClampI16(x);
  }
  void SetRight(int64_t row, int64_t x) {
    if (SpanEnds* r = Row(row)) r->right = ClampI16(x);
  }

 private:
  std::vector<SpanEnds> rows_;
};

// This thread's table.
SpanTable& Gfx_SpanTable();

// This thread's table grown to a surface's height, addressed by negated row:
// only the rows of that surface (all of them, or fewer when the table cannot
// grow) are read or written.
class SurfaceSpans {
 public:
  explicit SurfaceSpans(const DrawSurface* surface);
  // The number of usable rows; 0 for a surface that is not a 16-bit DIB.
  int32_t rows() const { return rows_; }
  // Null outside the usable rows.
  const SpanEnds* At(int64_t y) const { return -y < rows_ ? table_.Row(-y) : nullptr; }
  void SetLeft(int64_t y, int64_t x) const {
    if (-y < rows_) table_.SetLeft(-y, x);
  }
  void SetRight(int64_t y, int64_t x) const {
    if (-y < rows_) table_.SetRight(-y, x);
  }
  // The first usable row (surface row 0), for writers that have checked
  // their rows against rows() once; null when there is none.
  SpanEnds* First() const { return rows_ > 0 ? table_.Row(0) : nullptr; }
  // Makes the rows yFrom..yTo empty (left above right), so a row that a
  // drawing gives only one end fills nothing instead of an end left over
  // from an earlier drawing of this thread.
  void Empty(int64_t yFrom, int64_t yTo) const;

 private:
  SpanTable& table_;
  int32_t rows_ = 0;
};

// Writes the left ends of the circle of `radius` around (xA, yA) and the
// right ends of the one around (xB, yB); A equal to B describes one filled
// circle. Rows covered by only one circle take both ends from it. Only rows
// of the surface are written; a radius outside 0..32767 writes nothing.
void Gfx_Circle(const DrawSurface* surface, int32_t radius, int32_t xA, int32_t yA, int32_t xB,
                int32_t yB);

// Fills the visible rows yLow - radius .. yHigh + radius between the table's
// ends (clamped to the surface) with `pixel`, opaque, under the depth rule
// when the surface has a depth buffer and `depth` is given.
void Gfx_FillSpans(DrawSurface* surface, int32_t radius, int32_t yLow, int32_t yHigh,
                   const int16_t* depth, uint16_t pixel);

// Writes `count` pixels of a row (nothing for a count of 0 or below). With a
// blend and a non-zero alpha each becomes blend(current, pixel, alpha),
// otherwise the pixel. With a depth row and a depth value a pixel is
// written only where the stored depth <= the new one, which is then stored;
// opaque spans under that rule are written eight pixels at a time.
void Gfx_SpanWrite(uint16_t* row, uint16_t pixel, int32_t count, int16_t* depthRow,
                   const int16_t* depth, PixelBlendFn blend, int32_t alpha);

}  // namespace kit
