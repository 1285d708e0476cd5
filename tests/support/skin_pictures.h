// Small skin members the tests of skinned windows share: a solid 8-bit
// picture of one colour (index 0 white, the key) and the ten-cell layout of
// a value window (a 120 x 40 ground, cells 10 x 20 one pixel apart, over
// 0 .. 100), written by our writers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/bmp_writer.h"
#include "tools/lib/skin_text.h"

namespace test {

// A width x height picture of one colour (0x00BBGGRR).
inline std::string SolidPicture(int32_t width, int32_t height, uint32_t colour) {
  tools::BmpPicture p;
  p.width = width;
  p.height = height;
  p.palette = {0x00FFFFFF, colour};
  p.indexes.assign(static_cast<size_t>(width) * height, 1);
  return tools::Bmp_Write8(p);
}

inline constexpr int32_t kTenCellGroundWidth = 120, kTenCellGroundHeight = 40;
inline constexpr int32_t kTenCellWidth = 10, kTenCellHeight = 20;

// The ten-cell layout with its ground at (x, y).
inline tools::LevelLayoutText TenCellLayout(const std::string& title, int32_t x, int32_t y) {
  tools::LevelLayoutText l;
  l.title = title;
  l.x = x;
  l.y = y;
  l.width = kTenCellGroundWidth;
  l.height = kTenCellGroundHeight;
  l.columns = 10;
  l.rows = 1;
  l.startX = 5;
  l.startY = 5;
  l.pitchX = kTenCellWidth + 1;
  l.cellWidth = kTenCellWidth;
  l.cellHeight = kTenCellHeight;
  l.sections = {"0", "100"};
  return l;
}

// The pictures of a ten-cell layout named `name`: its ground ".B" dark grey,
// its unlit cell "_0.B" red and its lit cell "_1.B" green.
inline std::vector<std::pair<std::string, std::string>> TenCellPictures(const std::string& name) {
  return {{name + ".B", SolidPicture(kTenCellGroundWidth, kTenCellGroundHeight, 0x00404040)},
          {name + "_0.B", SolidPicture(kTenCellWidth, kTenCellHeight, 0x000000FF)},
          {name + "_1.B", SolidPicture(kTenCellWidth, kTenCellHeight, 0x0000FF00)}};
}

}  // namespace test
