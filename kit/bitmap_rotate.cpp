/*
 * Copies a turned picture into a circle of a target bitmap. It walks the target pixels and
 * computes for each the source point it comes from, so the turned picture has no holes; points
 * outside the source leave the target as it was. An 8-bit source goes to a 16-bit target through
 * its palette, or to an 8-bit target as bare indices. When both headers carry alpha planes, alpha
 * is written beside the pixels. Pixels are replaced, not blended, and coordinates count rows in
 * stored order.
 */
#include "kit/bitmap_rotate.h"

#include <algorithm>
#include <cstdlib>

#include "kit/draw_surface.h"

namespace kit {

namespace {

constexpr size_t kInfoSize = 40;

// A DIB section's pixels, rows in stored order.
struct Dib {
  int32_t width;
  int32_t height;
  int32_t stride;
  int32_t bitCount;
  uint8_t* bits;
};

// Fails for a bitmap that is not a DIB section, since GetObject then fills less than a DIBSECTION.
bool Describe(HBITMAP bitmap, Dib* d) {
  DIBSECTION ds;
  if (!bitmap || GetObject(bitmap, sizeof ds, &ds) != sizeof ds || !ds.dsBm.bmBits) return false;
  *d = {ds.dsBm.bmWidth, ds.dsBm.bmHeight, ds.dsBm.bmWidthBytes, ds.dsBm.bmBitsPixel,
        static_cast<uint8_t*>(ds.dsBm.bmBits)};
  return true;
}

// The header describes the same picture as the DIB section.
bool Matches(const DibHeader* h, const Dib& d) {
  // A header may give a negative height for top-down rows, so its size alone is compared.
  return h && h->info.biWidth == d.width && std::llabs(h->info.biHeight) == d.height;
}

// A point of the source: its whole pixel (truncated) when that lies inside.
struct SourcePoint {
  float x, y;
  int32_t col, row;
};

// Truncation goes towards zero, so a coordinate between -1 and 0 falls on pixel 0, and the
// accepted range yields columns and rows inside the source. The negated test also rejects NaN,
// which fails all comparisons.
bool Locate(float x, float y, const Dib& source, SourcePoint* p) {
  if (!(x > -1.0f && x < static_cast<float>(source.width) && y > -1.0f &&
        y < static_cast<float>(source.height)))
    return false;
  *p = {x, y, static_cast<int32_t>(x), static_cast<int32_t>(y)};
  return true;
}

// Calls visit(x, y, dx, dy) for every target pixel within the radius.
template <typename Visit>
void ForEachInCircle(const Dib& target, int32_t cx, int32_t cy, int32_t radius, Visit visit) {
  // Radius 0 leaves the centre pixel alone. With radius 2, the offset (1, 1) passes as 1 <= 4 - 1,
  // and (2, 1) fails as 4 > 3.
  const int64_t r2 = static_cast<int64_t>(radius) * radius;
  for (int32_t y = 0; y < target.height; ++y) {
    const int64_t dy = static_cast<int64_t>(y) - cy;
    for (int32_t x = 0; x < target.width; ++x) {
      const int64_t dx = static_cast<int64_t>(x) - cx;
      // Subtracting on the right avoids adding two large squares, which could overflow.
      if (dx * dx <= r2 - dy * dy)  // each square stays below 2^63
        visit(x, y, static_cast<float>(dx), static_cast<float>(dy));
    }
  }
}

COLORREF PaletteColour(const DibHeader* h, uint8_t index) {
  const RGBQUAD& q = Dib_Palette(h)[index];
  return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// The fraction of a coordinate past its whole pixel, in 1/256 steps.
int32_t Fraction256(float v, int32_t whole) {
  // For 3.25 the result is 64. A coordinate such as -0.5 lies on pixel 0 and would give -128, so
  // it is held at 0.
  return std::clamp(static_cast<int32_t>((v - static_cast<float>(whole)) * 256.0f), 0, 255);
}

// The weights add up to 256 x 256, which the shift by 16 divides out. With 0 on the left, 100 on
// the right and fx 64, the result is 25 for any fy. Byte inputs keep the sum well within int32_t.
int32_t Bilinear(int32_t p00, int32_t p10, int32_t p01, int32_t p11, int32_t fx, int32_t fy) {
  return ((p00 * (256 - fx) + p10 * fx) * (256 - fy) + (p01 * (256 - fx) + p11 * fx) * fy) >> 16;
}

// The four source pixels around a point, mixed: colour and alpha.
void MixAround(const Dib& source, const DibHeader* header, const SourcePoint& p, COLORREF* colour,
               uint8_t* alpha) {
  const int32_t fx = Fraction256(p.x, p.col), fy = Fraction256(p.y, p.row);
  // At the right and last-row edges the pixel stands in for its missing neighbour.
  const int32_t col1 = p.col + 1 < source.width ? p.col + 1 : p.col;
  const int32_t row1 = p.row + 1 < source.height ? p.row + 1 : p.row;
  // One offset serves both pixels and alpha because the plane's rows have the pixel rows' size.
  const size_t at[4] = {static_cast<size_t>(p.row) * source.stride + p.col,
                        static_cast<size_t>(p.row) * source.stride + col1,
                        static_cast<size_t>(row1) * source.stride + p.col,
                        static_cast<size_t>(row1) * source.stride + col1};
  COLORREF c[4];
  int32_t a[4];
  const uint8_t* plane = Dib_Alpha(header);
  for (int i = 0; i < 4; ++i) {
    c[i] = PaletteColour(header, source.bits[at[i]]);
    a[i] = plane[at[i]];
  }
  int32_t channel[3];
  for (int k = 0; k < 3; ++k) {
    auto ch = [&](int i) { return static_cast<int32_t>((c[i] >> (8 * k)) & 0xFF); };
    channel[k] = Bilinear(ch(0), ch(1), ch(2), ch(3), fx, fy);
  }
  *colour = RGB(channel[0], channel[1], channel[2]);
  *alpha = static_cast<uint8_t>(Bilinear(a[0], a[1], a[2], a[3], fx, fy));
}

}  // namespace

int32_t Bitmap_BlitRotated(DibHeader* targetHeader, HBITMAP target, int32_t targetX,
                           int32_t targetY, int32_t radius, const DibHeader* sourceHeader,
                           HBITMAP source, int32_t sourceX, int32_t sourceY, float s, float c,
                           int32_t) {
  Dib dst, src;
  if (!Describe(target, &dst) || !Describe(source, &src)) return 0;
  if (dst.bitCount == 8)
    return Bitmap_BlitRotated8(targetHeader, target, targetX, targetY, radius, sourceHeader,
                               source, sourceX, sourceY, s, c);
  if (dst.bitCount != 16 || src.bitCount != 8 || !Matches(sourceHeader, src) ||
      sourceHeader->info.biBitCount != 8)
    return 0;
  // Without both planes the drawing still goes ahead, taking the single truncated source pixel
  // instead of a mix.
  const bool planes = Dib_HasAlpha(sourceHeader) && Matches(targetHeader, dst) &&
                      Dib_HasAlpha(targetHeader);
  // The 16-bit target has no palette room, so its plane starts right after the 40-byte header, not
  // at kDibAlphaAt. The caller's block must hold planeRow bytes for each target row.
  uint8_t* targetPlane = planes ? reinterpret_cast<uint8_t*>(targetHeader) + kInfoSize : nullptr;
  // One byte per pixel, rounded up to 4: a width of 5 gives rows of 8 bytes, unlike the stride of
  // the 16-bit pixels.
  const size_t planeRow = (static_cast<size_t>(dst.width) + 3) / 4 * 4;

  ForEachInCircle(dst, targetX, targetY, radius, [&](int32_t x, int32_t y, float dx, float dy) {
    SourcePoint p;
    // Here dy counts against the source rows: with s = 0 and c = 1, the next target row reads the
    // previous stored source row. That keeps a bottom-up source upright on a top-down target.
    if (!Locate(static_cast<float>(sourceX) + dx * c + dy * s,
                static_cast<float>(sourceY) + dx * s - dy * c, src, &p))
      return;
    auto* pixel = reinterpret_cast<uint16_t*>(dst.bits + static_cast<size_t>(y) * dst.stride) + x;
    if (!targetPlane) {
      *pixel = Pixel565_FromRgb(
          PaletteColour(sourceHeader, src.bits[static_cast<size_t>(p.row) * src.stride + p.col]));
      return;
    }
    COLORREF colour;
    MixAround(src, sourceHeader, p, &colour, &targetPlane[static_cast<size_t>(y) * planeRow + x]);
    *pixel = Pixel565_FromRgb(colour);
  });
  return 1;
}

// Copies palette indices unchanged, so the target shows the right colours only if its palette
// agrees with the source's. Missing planes or headers that do not match do not stop the copy; the
// alpha is then left alone.
int32_t Bitmap_BlitRotated8(DibHeader* targetHeader, HBITMAP target, int32_t targetX,
                            int32_t targetY, int32_t radius, const DibHeader* sourceHeader,
                            HBITMAP source, int32_t sourceX, int32_t sourceY, float s, float c) {
  Dib dst, src;
  if (!Describe(target, &dst) || !Describe(source, &src) || dst.bitCount != 8 ||
      src.bitCount != 8)
    return 0;
  uint8_t* targetPlane = nullptr;
  const uint8_t* sourcePlane = nullptr;
  if (Matches(targetHeader, dst) && Matches(sourceHeader, src) && Dib_HasAlpha(targetHeader) &&
      Dib_HasAlpha(sourceHeader)) {
    targetPlane = reinterpret_cast<uint8_t*>(targetHeader) + kDibAlphaAt;
    sourcePlane = Dib_Alpha(sourceHeader);
  }

  ForEachInCircle(dst, targetX, targetY, radius, [&](int32_t x, int32_t y, float dx, float dy) {
    SourcePoint p;
    // Both pictures are taken in the same row order, so dy is not turned round: with s = 0 and c =
    // 1, the next target row reads the next source row.
    if (!Locate(static_cast<float>(sourceX) + dx * c - dy * s,
                static_cast<float>(sourceY) + dx * s + dy * c, src, &p))
      return;
    const size_t from = static_cast<size_t>(p.row) * src.stride + p.col;
    // Serves the target's plane too, whose rows are laid out like its 8-bit pixel rows.
    const size_t to = static_cast<size_t>(y) * dst.stride + x;
    dst.bits[to] = src.bits[from];
    if (targetPlane) targetPlane[to] = sourcePlane[from];
  });
  return 1;
}

}  // namespace kit
