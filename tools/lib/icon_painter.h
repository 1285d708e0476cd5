// Small pictograms for icon strips, painted from shapes in a 20 x 20 design
// space scaled to the cell's size. Edges are sampled 4 x 4 per pixel: over
// painted pixels a shape blends in quarter steps; over the empty key colour
// a pixel is painted only when at least half covered, so no blend with the
// key colour ever appears.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/lib/style_writer.h"

namespace tools {

struct DesignPoint {
  float x;
  float y;
};

class IconCanvas {
 public:
  static constexpr float kDesignSize = 20.0f;

  explicit IconCanvas(int size);

  IconCanvas& Disc(float cx, float cy, float r, uint32_t colour);
  IconCanvas& Ring(float cx, float cy, float r, float thickness, uint32_t colour);
  IconCanvas& Rect(float x0, float y0, float x1, float y1, uint32_t colour);
  IconCanvas& RoundRect(float x0, float y0, float x1, float y1, float radius, uint32_t colour);
  IconCanvas& Line(float x0, float y0, float x1, float y1, float width, uint32_t colour);
  IconCanvas& Polygon(const std::vector<DesignPoint>& points, uint32_t colour);
  // A square badge with rounded corners over the whole cell, its edge one
  // design unit of `edge`.
  IconCanvas& Badge(uint32_t fill, uint32_t edge);

  IconCell cell() const { return cell_; }

 private:
  using Inside = std::function<bool(float x, float y)>;
  void Paint(const Inside& inside, uint32_t colour);

  IconCell cell_;
  float unit_;
};

// A colour darkened by `percent`.
uint32_t Darker(uint32_t colour, int percent);

}  // namespace tools
