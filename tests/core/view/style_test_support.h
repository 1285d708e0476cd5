// A small style set for the style and drawing tests, built by the writers:
// a few layers in the block and the list, and icon strips of plain discs.
#pragma once

#include <string>

#include "tools/lib/icon_painter.h"
#include "tools/lib/style_writer.h"

namespace styletest {

// Cells of `count` discs of distinct colours on the key colour.
inline std::vector<tools::IconCell> Discs(int count, int size) {
  std::vector<tools::IconCell> cells;
  for (int k = 0; k < count; ++k)
    cells.push_back(tools::IconCanvas(size)
                        .Disc(10, 10, 8, tools::Rgb(40 + 10 * k, 200 - 5 * k, 90))
                        .cell());
  return cells;
}

inline tools::MapStyleSet TestStyle() {
  tools::MapStyleSet s;
  tools::StyleBlockBuilder b;
  b.MaskFill(0, tools::Rgb(240, 240, 230), 0).ClearSwitch(1);
  b.AreaFill(3, 0, tools::Rgb(160, 200, 240), 0).AreaMode(3, 2).AreaScale(3, 1000.0f);
  b.RoadLine(4, 3, tools::Rgb(255, 255, 255)).RoadColour(4, tools::Rgb(150, 150, 150));
  b.RoadMode(4, 1).RoadScale(4, 100.0f).RoadLabel(4, 1314);
  b.PointMode(6, 1).PointIcon(6, "02").PointScale(6, 10.0f).PointTextSize(6, 14);
  s.styleBlock = b.bytes();
  tools::ShwLayer area, road, point;
  area.code = 103;
  road.code = 204;
  road.textColour = tools::Rgb(20, 20, 20);
  point.code = 306;
  s.shw = tools::ShwWriter().Layer(area).Stop().Layer(road).Layer(point).text();
  s.icons = {tools::IconStripBmp(Discs(2, 8)), tools::IconStripBmp(Discs(3, 12)),
             tools::IconStripBmp(Discs(20, 16)), tools::IconStripBmp(Discs(4, 12))};
  return s;
}

}  // namespace styletest
