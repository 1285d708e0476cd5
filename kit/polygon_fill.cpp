#include "kit/polygon_fill.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "kit/bitmap_file.h"
#include "kit/surface_rows.h"

namespace kit {

namespace {

int64_t FloorDiv(__int128 a, int64_t b) {
  __int128 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int64_t>(q);
}

// Moves the edge `rows` scanlines on: x = x0 + floor((dx/2 + k dx) / dy)
// after k scanlines.
void Advance(PolygonEdge* e, int64_t rows);

// One scanline on. Coordinates come from 32-bit points, so the error term
// and dx stay far inside 64 bits; the division is left out while the error
// stays within 0..dy.
void AdvanceOne(PolygonEdge* e) {
  int64_t error = e->error + e->dx;
  if (error >= 0 && error < e->dy) {
    e->error = error;
    return;
  }
  int64_t step = error / e->dy;
  if (error % e->dy != 0 && error < 0) --step;  // dy > 0
  e->x += step;
  e->error = error - step * e->dy;
}

void Advance(PolygonEdge* e, int64_t rows) {
  const __int128 error = e->error + static_cast<__int128>(rows) * e->dx;
  const int64_t step = FloorDiv(error, e->dy);
  e->x += step;
  e->error = static_cast<int64_t>(error - static_cast<__int128>(step) * e->dy);
}

// The tile of a fill pattern with its palette in pixels, when it is usable.
// Spans shorter than this are looked up pixel by pixel.
constexpr int64_t kShortSpan = 32;

struct Tile {
  const uint8_t* bits = nullptr;  // the pattern's first byte: bitmap bits + offset
  int64_t rowBytes = 0;
  int32_t height = 0;
  int32_t width = 0;
  uint16_t palette[256] = {};
  // Each tile row's pixels, made when a span first needs them: the row
  // repeated to `run` + width pixels, so that `run` pixels from any column
  // of the pattern lie in one piece and a span is copied in runs.
  int64_t run = 0;
  std::vector<uint16_t>* lines = nullptr;  // height x (run + width) pixels
  std::vector<bool>* made = nullptr;        // per tile row

  // Pixels from..to - 1 of row y (from >= 0): the tile repeats across the
  // surface, its bottom row (the first stored) under the rows height - 1,
  // 2 height - 1, ...
  void Span(uint16_t* row, int64_t from, int64_t to, int64_t y) const {
    const int64_t tileRow = height - (y % height) - 1;
    const uint8_t* line = bits + tileRow * rowBytes;
    if (!lines || to - from < kShortSpan) {
      int64_t column = from % width;
      for (int64_t x = from; x < to; ++x) {
        row[x] = palette[line[column]];
        if (++column == width) column = 0;
      }
      return;
    }
    const int64_t length = run + width;
    uint16_t* pixels = lines->data() + tileRow * length;
    if (!(*made)[static_cast<size_t>(tileRow)]) {
      for (int64_t i = 0; i < length; ++i) pixels[i] = palette[line[i % width]];
      (*made)[static_cast<size_t>(tileRow)] = true;
    }
    for (int64_t x = from; x < to;) {
      const int64_t n = std::min(run, to - x);
      std::memcpy(row + x, pixels + x % width, static_cast<size_t>(n) * sizeof(uint16_t));
      x += n;
    }
  }
};

// Tiles of up to this many pixels a row are copied in runs of up to
// kTileRun pixels; wider ones are looked up pixel by pixel.
constexpr int32_t kTileRunWidth = 256;
constexpr int64_t kTileRun = 256;

// Prepares a loaded tile's runs in this thread's scratch, for spans of at
// most `widest` pixels (a tile row made costs no more than the widest span
// and two tile widths); leaves the tile looked up pixel by pixel when the
// scratch cannot grow.
void PrepareRuns(Tile* tile, int64_t widest) {
  thread_local std::vector<uint16_t> lines;
  thread_local std::vector<bool> made;
  if (tile->width > kTileRunWidth || widest <= 0) return;
  const int64_t run = (std::min(kTileRun, widest) + tile->width - 1) / tile->width * tile->width;
  try {
    lines.resize(static_cast<size_t>(tile->height) * static_cast<size_t>(run + tile->width));
    made.assign(static_cast<size_t>(tile->height), false);
  } catch (const std::bad_alloc&) {
    return;
  }
  tile->run = run;
  tile->lines = &lines;
  tile->made = &made;
}

bool LoadTile(const FillPattern* pattern, PixelFromColourFn fromColour, Tile* tile) {
  if (!pattern || !pattern->header || !pattern->bitmap) return false;
  if (pattern->header->info.biBitCount != 8) return false;  // no palette room otherwise
  DIBSECTION ds{};
  if (GetObject(pattern->bitmap, sizeof ds, &ds) != static_cast<int>(sizeof ds)) return false;
  const BITMAP& bm = ds.dsBm;
  if (bm.bmBitsPixel != 8 || !bm.bmBits || bm.bmWidthBytes <= 0 || bm.bmHeight <= 0) return false;
  const int64_t size = int64_t{bm.bmWidthBytes} * bm.bmHeight;
  if (pattern->tileHeight <= 0 || pattern->tileWidth <= 0 || pattern->tileOffset < 0) return false;
  const int64_t last = int64_t{pattern->tileOffset} +
                       (int64_t{pattern->tileHeight} - 1) * bm.bmWidthBytes + pattern->tileWidth - 1;
  if (last >= size) return false;
  tile->bits = static_cast<const uint8_t*>(bm.bmBits) + pattern->tileOffset;
  tile->rowBytes = bm.bmWidthBytes;
  tile->height = pattern->tileHeight;
  tile->width = pattern->tileWidth;
  const RGBQUAD* entries = Dib_Palette(pattern->header);
  for (int i = 0; i < 256; ++i) {
    tile->palette[i] = fromColour(RGB(entries[i].rgbRed, entries[i].rgbGreen, entries[i].rgbBlue));
  }
  return true;
}

struct Paint {
  const Tile* tile = nullptr;  // or null
  bool fill = false;
  uint16_t fillPixel = 0;
  bool border = false;
  uint16_t borderPixel = 0;
};

// One even-odd pair of edges on row y (0 <= y < height).
void FillSpan(const SurfaceRows& rows, const Paint& paint, int64_t y, int64_t xl, int64_t xr) {
  uint16_t* row = rows.Row(y);
  int64_t start = xl;
  if (xl < 1) {
    start = 1;
  } else if (xl < rows.width && paint.border) {
    row[xl] = paint.borderPixel;
    start = xl + 1;
  }
  int64_t end = xr;
  if (xr > rows.width - 1) {
    end = rows.width - 1;
  } else if (xr > 0 && paint.border) {
    row[xr] = paint.borderPixel;
  }
  if (start >= end) return;
  if (paint.tile) {
    paint.tile->Span(row, start, end, y);
  } else if (paint.fill) {
    Gfx_Fill16(row + start, static_cast<size_t>(end - start), paint.fillPixel);
  }
}

// The active edges (all at y0 0) in Gfx_EdgeCompare's order, as the stable
// bubble sort leaves them: a stable insertion sort by x.
void SortByX(PolygonEdge* edges, int32_t count) {
  for (int32_t i = 1; i < count; ++i) {
    if (edges[i - 1].x <= edges[i].x) continue;
    const PolygonEdge moving = edges[i];
    int32_t j = i;
    for (; j > 0 && edges[j - 1].x > moving.x; --j) edges[j] = edges[j - 1];
    edges[j] = moving;
  }
}

// The scanline walk over the sorted edges. Scanlines above the surface are
// stepped over in one move per edge and the walk ends at the last row, since
// nothing outside the rows is written.
void Scan(const SurfaceRows& rows, const Paint& paint, PolygonEdge* sorted, int32_t count,
          PolygonEdge* active) {
  int32_t next = 0, live = 0;
  int64_t y = sorted[0].y0;
  if (y < 0) {
    y = 0;
    for (; next < count && sorted[next].y0 < 0; ++next) {
      if (sorted[next].y1 <= 0) continue;
      active[live] = sorted[next];
      Advance(&active[live], -sorted[next].y0);
      active[live++].y0 = 0;
    }
  }
  while ((live > 0 || next < count) && y < rows.height) {
    if (live == 0 && sorted[next].y0 > y) y = sorted[next].y0;
    for (; next < count && sorted[next].y0 == y; ++next) {
      active[live] = sorted[next];
      active[live++].y0 = 0;
    }
    SortByX(active, live);
    if (y >= 0 && y < rows.height) {
      for (int32_t i = 0; i + 1 < live; i += 2) {
        if (active[i + 1].x >= active[i].x) FillSpan(rows, paint, y, active[i].x, active[i + 1].x);
      }
    }
    ++y;
    for (int32_t i = 0; i < live;) {
      if (active[i].y1 == y) {
        active[i] = active[--live];
      } else {
        AdvanceOne(&active[i++]);
      }
    }
  }
}

}  // namespace

int32_t Gfx_EdgeCompare(const void* a, const void* b) {
  const auto* p = static_cast<const PolygonEdge*>(a);
  const auto* q = static_cast<const PolygonEdge*>(b);
  if (p->y0 != q->y0) return p->y0 < q->y0 ? -1 : 1;
  if (p->x != q->x) return p->x < q->x ? -1 : 1;
  return 0;
}

void Gfx_BubbleSort(void* records, int32_t count, int32_t size, void* scratch, RecordCompareFn compare) {
  if (!records || !scratch || !compare || size <= 0) return;
  auto* bytes = static_cast<uint8_t*>(records);
  const auto stride = static_cast<size_t>(size);
  for (int32_t pass = count - 1; pass > 0; --pass) {
    bool swapped = false;
    for (int32_t i = 0; i < pass; ++i) {
      uint8_t* a = bytes + static_cast<size_t>(i) * stride;
      uint8_t* b = a + stride;
      if (compare(a, b) <= 0) continue;
      std::memcpy(scratch, a, stride);
      std::memcpy(a, b, stride);
      std::memcpy(b, scratch, stride);
      swapped = true;
    }
    if (!swapped) return;
  }
}

void Gfx_FillPolygon(DrawSurface* surface, const DrawStyle* style, const POINT* points, int32_t count) {
  SurfaceRows rows;
  if (!style || !points || count < 3 || !Gfx_SurfaceRows(surface, &rows)) return;
  PixelFromColourFn fromColour;
  Gfx_PixelOps(rows.masks, &fromColour, nullptr, nullptr, kAlphaOpaque);
  Paint paint;
  if (style->fillColour) {
    paint.fill = true;
    paint.fillPixel = fromColour(*style->fillColour);
  }
  if (style->outlineColour) {
    paint.border = true;
    paint.borderPixel = fromColour(*style->outlineColour);
  }
  // Work arrays of the thread, kept between polygons.
  thread_local std::vector<PolygonEdge> sortedEdges, activeEdges;
  try {
    if (sortedEdges.size() < static_cast<size_t>(count)) {
      sortedEdges.resize(static_cast<size_t>(count));
      activeEdges.resize(static_cast<size_t>(count));
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  PolygonEdge* sorted = sortedEdges.data();
  int32_t edges = 0;
  for (int32_t i = 0; i < count; ++i) {
    POINT a = points[i], b = points[(i + 1) % count];
    if (a.y == b.y) continue;
    if (a.y > b.y) std::swap(a, b);
    PolygonEdge& e = sorted[static_cast<size_t>(edges++)];
    e = {a.x, a.y, b.x, b.y, a.x, 0, int64_t{b.x} - a.x, int64_t{b.y} - a.y};
    e.error = e.dx / 2;
  }
  if (edges == 0) return;
  // Gfx_BubbleSort's order: a stable sort by Gfx_EdgeCompare.
  std::stable_sort(sorted, sorted + edges, [](const PolygonEdge& a, const PolygonEdge& b) {
    return Gfx_EdgeCompare(&a, &b) < 0;
  });
  Tile tile;
  if (style->pattern && LoadTile(style->pattern, fromColour, &tile)) {
    int64_t left = rows.width, right = -1;
    for (int32_t i = 0; i < count; ++i) {
      left = std::min<int64_t>(left, points[i].x);
      right = std::max<int64_t>(right, points[i].x);
    }
    PrepareRuns(&tile, std::min<int64_t>(right, rows.width) - std::max<int64_t>(left, 0) + 1);
    paint.tile = &tile;
  }
  Scan(rows, paint, sorted, edges, activeEdges.data());
}

}  // namespace kit
