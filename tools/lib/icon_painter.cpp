/*
 * Paints shapes into a square cell of pixels. Each shape method wraps a test for "is this design
 * point inside" and hands it to Paint, which samples it over the whole cell. Shapes cover each
 * other in call order, and each call returns the canvas for chaining. A pixel that still holds the
 * key colour counts as empty.
 */
#include "tools/lib/icon_painter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tools {

namespace {

constexpr int kSamples = 4;

uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// a moved towards b by quarters/4.
uint32_t Mix(uint32_t a, uint32_t b, int quarters) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    // The + 2 rounds to nearest: 0 towards 255 by one quarter gives 257 / 4 = 64. Four quarters
    // give b exactly.
    uint32_t v = (Channel(a, shift) * (4 - quarters) + Channel(b, shift) * quarters + 2) / 4;
    out |= v << shift;
  }
  return out;
}

float SegmentDistance(float px, float py, float x0, float y0, float x1, float y1) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float len2 = dx * dx + dy * dy;
  // A segment of no length is treated as its start point.
  float t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

// Rounds down: 255 darkened by 10 gives 229. `percent` must be 0 to 100.
uint32_t Darker(uint32_t colour, int percent) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= (Channel(colour, shift) * static_cast<uint32_t>(100 - percent) / 100) << shift;
  return out;
}

IconCanvas::IconCanvas(int size) : unit_(static_cast<float>(size) / kDesignSize) {
  if (size <= 0) throw std::invalid_argument("icon size");
  cell_.size = size;
  cell_.pixels.assign(static_cast<size_t>(size) * size, kIconKeyColour);
}

void IconCanvas::Paint(const Inside& inside, uint32_t colour) {
  const int size = cell_.size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int covered = 0;
      // Samples lie in the middle of each sub-square and are divided by unit_ to get design units.
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          if (inside((x + (sx + 0.5f) / kSamples) / unit_, (y + (sy + 0.5f) / kSamples) / unit_))
            ++covered;
      if (covered == 0) continue;
      uint32_t& p = cell_.pixels[static_cast<size_t>(y) * size + x];
      // Rounded to the nearest quarter: 6 of 16 samples give 2, a single one gives 0 and leaves
      // the pixel alone.
      const int quarters = (covered * 4 + kSamples * kSamples / 2) / (kSamples * kSamples);
      if (p == kIconKeyColour) {
        if (2 * covered >= kSamples * kSamples) p = colour;
      } else if (quarters > 0) {
        p = Mix(p, colour, quarters);
      }
    }
  }
}

IconCanvas& IconCanvas::Disc(float cx, float cy, float r, uint32_t colour) {
  Paint([=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; },
        colour);
  return *this;
}

IconCanvas& IconCanvas::Ring(float cx, float cy, float r, float thickness, uint32_t colour) {
  Paint(
      [=](float x, float y) {
        const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        return std::fabs(d - r) <= thickness / 2;
      },
      colour);
  return *this;
}

IconCanvas& IconCanvas::Rect(float x0, float y0, float x1, float y1, uint32_t colour) {
  Paint([=](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }, colour);
  return *this;
}

IconCanvas& IconCanvas::RoundRect(float x0, float y0, float x1, float y1, float radius,
                                  uint32_t colour) {
  Paint(
      [=](float x, float y) {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        // Distance to the rectangle shrunk by the radius. The radius must not exceed half of
        // either side, or clamp's bounds cross.
        const float cx = std::clamp(x, x0 + radius, x1 - radius);
        const float cy = std::clamp(y, y0 + radius, y1 - radius);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
      },
      colour);
  return *this;
}

IconCanvas& IconCanvas::Line(float x0, float y0, float x1, float y1, float width,
                             uint32_t colour) {
  Paint([=](float x, float y) { return SegmentDistance(x, y, x0, y0, x1, y1) <= width / 2; },
        colour);
  return *this;
}

IconCanvas& IconCanvas::Polygon(const std::vector<DesignPoint>& points, uint32_t colour) {
  // Even-odd rule; j starts at the last point, which closes the outline.
  Paint(
      [&points](float x, float y) {
        bool in = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
          const DesignPoint& a = points[i];
          const DesignPoint& b = points[j];
          // The first test skips level edges, so the division is never by zero.
          if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
        return in;
      },
      colour);
  return *this;
}

// The edge goes first and the fill covers its middle. Radii 4.5 and 3.5 share their corner
// centres.
IconCanvas& IconCanvas::Badge(uint32_t fill, uint32_t edge) {
  RoundRect(0.5f, 0.5f, 19.5f, 19.5f, 4.5f, edge);
  return RoundRect(1.5f, 1.5f, 18.5f, 18.5f, 3.5f, fill);
}

}  // namespace tools
