/*
 * Formats satellite readings as text and draws the signal bars, the sky plot and the shapes they
 * need into 16-bit pixel rows. It keeps no state: each function works from the layout and GPS
 * record it is given and writes to the caller's buffer or surface. Satview_DrawBars lets
 * Satview_BarEntries pick the satellites, and both plots take colours from
 * Satview_SatelliteColour. Satellite numbers go out through a callback, because no text is drawn
 * here.
 */
#include "windows/satview/satview_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/gps_tail.h"
#include "kit/draw_surface.h"
#include "kit/fixed_trig.h"

namespace {

constexpr double kIntLimit = 2147483647.0;
constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kMinCircle = 2;
constexpr int32_t kBarShare = 4, kBarWhole = 5;  // a bar is 4/5 of its column
constexpr int32_t kNumberRowMin = 11;
constexpr int32_t kSkyNumberDot = 5;
constexpr double kDopLimit = 1000.0;  // receivers send at most 99.99

// trunc(v) as an i32, 0 for a value that is not a number or does not fit.
int32_t Trunc(double v) {
  // Tested before the cast, since converting a double that does not fit an int32 is undefined.
  if (!std::isfinite(v) || v >= kIntLimit || v <= -kIntLimit) return 0;
  return static_cast<int32_t>(v);
}

// The conversion depends on the surface's channel masks, so it is looked up once for a shape and
// not for each pixel.
uint16_t PixelOf(const kit::SurfaceRows& rows, COLORREF colour) {
  kit::PixelFromColourFn from = nullptr;
  kit::Gfx_PixelOps(rows.masks, &from, nullptr, nullptr, 0);
  return from(colour);
}

void Put(const kit::SurfaceRows& rows, int64_t x, int64_t y, uint16_t pixel) {
  if (rows.Inside(x, y)) rows.Row(y)[x] = pixel;
}

// A signal strength a bar can show.
bool Usable(float snr) { return snr > 0 && snr <= kSatviewMaxSnr; }
// The strength a satellite is ranked by: none below every heard one.
float Strength(float snr) { return Usable(snr) ? snr : -1.0f; }

}  // namespace

void Satview_SplitDegrees(double value, int32_t* degrees, int32_t* minutes, double* seconds) {
  // Only the degrees carry a sign; minutes and seconds come from the absolute remainder. So -12.5
  // gives -12, 30 and 0.
  if (!std::isfinite(value) || std::fabs(value) >= kIntLimit) value = 0;
  *degrees = Trunc(value);
  const double product = std::fabs(value - *degrees) * 60.0;
  *minutes = Trunc(product);
  *seconds = (product - *minutes) * 60.0;
}

void Satview_FormatDms(double value, char* out) {
  int32_t d = 0, m = 0;
  double s = 0;
  Satview_SplitDegrees(value, &d, &m, &s);
  // Seconds are cut, not rounded, so 59.9 prints as 59 and never as 60.
  std::snprintf(out, kSatviewTextSize, "%d%c%02d'%02d\"", d, kSatviewDegreeMark, m, Trunc(s));
}

void Satview_FormatAltitude(float metres, bool stripFont, char* out) {
  // Unusable or huge heights become 0, which also bounds the length of the text.
  const double v = std::isfinite(metres) && std::fabs(metres) < 1e7 ? metres : 0.0;
  if (!stripFont) {
    std::snprintf(out, kSatviewTextSize, "%+.2f m", v);
    return;
  }
  // The sign is printed apart from the digits, since a whole part of 0 could not carry it: -0.5
  // gives "-0.50 m". This form has no plus sign, so 3.25 is "3.25 m" here and "+3.25 m" above.
  const double a = std::fabs(v);
  const int32_t whole = Trunc(a), hundredths = Trunc((a - whole) * 100.0);
  std::snprintf(out, kSatviewTextSize, "%s%d.%02d m", v < 0 ? "-" : "", whole, hundredths);
}

void Satview_FormatDop(double value, char* out) {
  if (!std::isfinite(value) || value <= 0 || value >= kDopLimit) {
    std::snprintf(out, kSatviewTextSize, "--");
    return;
  }
  std::snprintf(out, kSatviewTextSize, "%.1f", value);
}

void Satview_FormatTime(const SYSTEMTIME& t, int32_t hour12, char* out) {
  const int32_t h = t.wHour;
  if (!hour12)
    std::snprintf(out, kSatviewTextSize, "%02d:%02d:%02d", h, t.wMinute, t.wSecond);
  else if (h <= 12)
    std::snprintf(out, kSatviewTextSize, "%02d:%02d:%02d am", h, t.wMinute, t.wSecond);
  else
    std::snprintf(out, kSatviewTextSize, "%02d:%02d:%02d pm", h - 12, t.wMinute, t.wSecond);
}

bool Satview_DotPoint(const SatviewLayout& l, float lon, float lat, POINT* point) {
  const int32_t hw = (l.mapRect.right - l.mapRect.left) / 2, hh = (l.mapRect.bottom - l.mapRect.top) / 2;
  // Half the picture's degrees map to half its pixels. With 360 degrees over 200 pixels and centre
  // 0, longitude 90 lies 50 pixels right of the middle.
  const double dx = (double{lon} - l.centreLon) / (l.widthDegrees * 0.5) * hw;
  const double dy = (double{lat} - l.centreLat) / (l.heightDegrees * 0.5) * hh;
  // Far beyond the picture (or not a number): no dot.
  const double limit = 4.0 * (std::max(hw, hh) + 1);
  // A zero extent in degrees also ends here, as the division gives infinity or no number. Points
  // moderately outside the picture still pass, so true does not mean inside it.
  if (!std::isfinite(dx) || !std::isfinite(dy) || std::fabs(dx) > limit || std::fabs(dy) > limit)
    return false;
  // Latitude grows upwards and rows grow downwards, hence the minus. The sum is made in 64 bits
  // and checked before it is narrowed.
  const int64_t x = int64_t{l.mapRect.left} + hw + Trunc(dx), y = int64_t{l.mapRect.top} + hh - Trunc(dy);
  if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return false;
  point->x = static_cast<LONG>(x);
  point->y = static_cast<LONG>(y);
  return true;
}

void Satview_FillCircle(const kit::SurfaceRows& rows, int32_t cx, int32_t cy, int32_t radius,
                        const COLORREF* fill, const COLORREF* outline) {
  if (radius < kMinCircle) return;
  const uint16_t fillPixel = fill ? PixelOf(rows, *fill) : 0;
  const uint16_t linePixel = outline ? PixelOf(rows, *outline) : 0;
  // Rows are clipped to the surface before the loop, and row 0 is never drawn.
  const int64_t first = std::max<int64_t>(1, int64_t{cy} - radius);
  const int64_t last = std::min<int64_t>(rows.height - 1, int64_t{cy} + radius);
  int64_t prevLeft = cx, prevRight = cx;
  for (int64_t y = first; y <= last; ++y) {
    const int64_t d = y - cy;
    // Half the circle's width on this row: with radius 5, three rows from the centre, the root of
    // 25 - 9 is 4.
    const int64_t s = kit::Gfx_ISqrt(int64_t{radius} * radius - d * d);
    const int64_t left = std::max<int64_t>(0, cx - s), right = std::min<int64_t>(rows.width - 1, cx + s);
    if (outline) {
      // Runs from the previous row's edge to this one, so the outline has no gaps near top and
      // bottom, where the edge moves several pixels a row.
      for (int64_t x = std::min(prevLeft, left); x <= std::max(prevLeft, left); ++x) Put(rows, x, y, linePixel);
      for (int64_t x = std::min(prevRight, right); x <= std::max(prevRight, right); ++x)
        Put(rows, x, y, linePixel);
    }
    if (fill) {
      // The fill stays strictly inside the narrower of this row and the one before, which keeps it
      // off the outline just drawn.
      const int64_t from = std::max(left, prevLeft) + 1, to = std::min(right, prevRight) - 1;
      for (int64_t x = from; x <= to; ++x) Put(rows, x, y, fillPixel);
    }
    prevLeft = left;
    prevRight = right;
  }
}

void Satview_FillRect(const kit::SurfaceRows& rows, int64_t left, int64_t top, int64_t right,
                      int64_t bottom, COLORREF colour) {
  const uint16_t pixel = PixelOf(rows, colour);
  // Right and bottom are exclusive. Clipping to the surface first means no pixel needs its own
  // test, and an empty or reversed rectangle draws nothing.
  for (int64_t y = std::max<int64_t>(top, 0); y < std::min<int64_t>(bottom, rows.height); ++y)
    for (int64_t x = std::max<int64_t>(left, 0); x < std::min<int64_t>(right, rows.width); ++x)
      rows.Row(y)[x] = pixel;
}

COLORREF Satview_SatelliteColour(const SatviewLayout& l, const GpsRecord& gps, int32_t entry) {
  // 'A' is the NMEA status of a valid fix; without it no satellite gets the fix colour.
  if (gps.status != 'A') return l.barNoFix;
  // A receiver that sends no GSA says nothing of which satellites it uses.
  const bool told = gps.label[kGpsTailFixMode] != 0;
  return !told || GpsRecord_SatelliteUsed(gps, entry) ? l.barFix : l.barNoFix;
}

int32_t Satview_BarEntries(const GpsRecord& gps, int32_t columns, uint32_t turn, int32_t* entries,
                           int32_t* pages) {
  if (pages) *pages = 1;
  if (columns <= 0) return 0;
  // Table indexes of the entries in use, in table order. The caller's array must hold the smaller
  // of columns and the table size.
  int32_t all[kSatviewTableSize], count = 0;
  for (int32_t i = 0; i < kSatviewTableSize; ++i)
    if (gps.satellites[i].prn > 0) all[count++] = i;
  if (count <= columns) {
    std::copy_n(all, count, entries);
    return count;
  }
  // More satellites than columns: those of the fix first.
  const bool told = gps.label[kGpsTailFixMode] != 0;
  int32_t used[kSatviewTableSize], others[kSatviewTableSize], usedCount = 0, otherCount = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t i = all[k];
    // Without a list of used satellites, those with a usable signal stand in for them.
    const bool inFix = told ? GpsRecord_SatelliteUsed(gps, i) : Usable(gps.satellites[i].snr);
    (inFix ? used[usedCount++] : others[otherCount++]) = i;
  }
  if (usedCount > columns) {
    // The page count is rounded up, and turn picks the page cyclically. 14 satellites in 6 columns
    // make 3 pages; turn 5 shows page 2, which starts at 12 and holds 2.
    const int32_t pageCount = (usedCount + columns - 1) / columns;
    if (pages) *pages = pageCount;
    const int32_t first = static_cast<int32_t>(turn % static_cast<uint32_t>(pageCount)) * columns;
    const int32_t n = std::min(columns, usedCount - first);
    std::copy_n(used + first, n, entries);
    return n;
  }
  // The columns left go to the others heard best.
  std::stable_sort(others, others + otherCount, [&](int32_t a, int32_t b) {
    // Unheard satellites rank as -1 and sink to the end; the stable sort keeps table order among
    // equals.
    return Strength(gps.satellites[a].snr) > Strength(gps.satellites[b].snr);
  });
  const int32_t n = std::min(columns, usedCount + otherCount);
  std::copy_n(used, usedCount, entries);
  std::copy_n(others, n - usedCount, entries + usedCount);
  // Back to table order, so a change in signal strength alone does not reorder the satellites
  // shown.
  std::sort(entries, entries + n);
  return n;
}

void Satview_DrawBars(const kit::SurfaceRows& rows, const SatviewLayout& l, const GpsRecord& gps,
                      int32_t* signalSeen, void (*number)(void*, const char*, const RECT&),
                      void* user, uint32_t turn) {
  const int32_t n = std::clamp(l.barCount, 0, kSatviewMaxBars);
  if (n <= 0) return;
  const RECT& r = l.barRect;
  // Integer division at both steps: 120 pixels in 10 columns give columns of 12 and bars of 9.
  const int32_t cw = (r.right - r.left) / n, bw = cw * kBarShare / kBarWhole;
  // Every column gets its empty slot first; the bars are then drawn over them.
  for (int32_t k = 0; k < n; ++k)
    Satview_FillRect(rows, r.left + int64_t{k} * cw, r.top, r.left + int64_t{k} * cw + bw, r.bottom, l.barSlot);
  const int32_t rowHeight = l.numberRect.bottom - l.numberRect.top;
  int64_t x = r.left, label = l.numberRect.left;
  int32_t shown[kSatviewTableSize];
  const int32_t count = Satview_BarEntries(gps, n, turn, shown, nullptr);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t i = shown[k];
    const SatelliteInfo& s = gps.satellites[i];
    // The signalSeen flag is only ever raised here, so clearing it is up to the caller.
    if (Usable(s.snr)) {
      *signalSeen = 1;
      // The height is the signal's share of the largest one, growing from the bottom: half the
      // maximum in a 50 pixel slot gives 25.
      const int32_t h = Trunc(static_cast<double>(r.bottom - r.top) * s.snr / kSatviewMaxSnr);
      Satview_FillRect(rows, x, r.bottom - h, x + bw, r.bottom, Satview_SatelliteColour(l, gps, i));
      if (rowHeight > kNumberRowMin && number) {
        char text[kSatviewTextSize];
        std::snprintf(text, sizeof text, "%02d", s.prn);
        const RECT box{static_cast<LONG>(label), l.numberRect.top, static_cast<LONG>(label + bw),
                       l.numberRect.bottom};
        number(user, text, box);
      }
      label += cw;
      x += cw;
    } else {
      label += cw;  // a satellite not heard: an empty column
      x += cw;
    }
  }
}

void Satview_DrawSky(const kit::SurfaceRows& rows, const SatviewLayout& l, const GpsRecord& gps,
                     void (*number)(void*, const char*, const RECT&), void* user) {
  // In 64 bits: a sky rectangle from a corrupt layout may span the whole
  // int32 range, and a dot that lands outside it is not drawn.
  const int64_t radius = (int64_t{l.skyRect.right} - l.skyRect.left) / 2;
  const int64_t cx = l.skyRect.left + radius, cy = l.skyRect.top + radius;
  const int64_t d = l.skyDotRadius;
  for (int32_t i = 0; i < kSatviewTableSize; ++i) {
    const SatelliteInfo& s = gps.satellites[i];
    // Readings outside the valid angles are skipped, not clamped, so they cannot pile up on the
    // rim.
    if (s.prn <= 0 || s.elevation < 0 || s.elevation > 90 || s.azimuth < 0 || s.azimuth > 360) continue;
    // Overhead is the centre and the horizon the rim: with radius 90, an elevation of 30 lies 60
    // pixels out.
    const int64_t r = (90 - s.elevation) * radius / 90;
    const double a = s.azimuth * kPi / 180.0;
    // Azimuth 0 points up and grows clockwise, so sine gives x and cosine is taken from y.
    const int64_t x = cx + Trunc(static_cast<double>(r) * std::sin(a)),
                  y = cy - Trunc(static_cast<double>(r) * std::cos(a));
    if (x - d < INT32_MIN || x + d > INT32_MAX || y - d < INT32_MIN || y + d > INT32_MAX) continue;
    const int32_t px = static_cast<int32_t>(x), py = static_cast<int32_t>(y), pd = static_cast<int32_t>(d);
    const COLORREF colour = Satview_SatelliteColour(l, gps, i);
    Satview_FillCircle(rows, px, py, pd, &colour, nullptr);
    // Smaller dots leave no room for a number.
    if (pd > kSkyNumberDot && number) {
      char text[kSatviewTextSize];
      std::snprintf(text, sizeof text, "%02d", s.prn);
      number(user, text, RECT{px - pd, py - pd, px + pd, py + pd});
    }
  }
}
