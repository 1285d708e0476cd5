// The route list's skin "ROAVEL_ROUTE_LIST_A.PKG", drawn by the skin maker
// in the panel's palette and font: the layout "RouteList_A" (the list on
// the right half of the screen, rows of 60 pixels, the map's centre mark in
// the middle of the left half), its background with the title and the row
// lines, the paging, re-plan, clear and OK buttons under the rows, the zoom
// buttons on the map, the avoid marks, two turn-icon strips (cells 1 right,
// 2 straight, 3 left, 4 back, 5 keep right, 6 keep left, 7 keep middle) and
// the start, stop and end strip. Keyed pictures (marks, icons) are 24 bits
// with white as their transparent colour.
//
// Runs on the calling thread (a maker, a test); keeps no state between
// calls, so no busy word.
#pragma once

#include <cstdint>

#include "tools/lib/skin_maker.h"

namespace tools {

struct RouteListSkinLayout {
  int32_t width = 800;  // the screen
  int32_t height = 480;
};

// The rows a page of the layout holds.
int32_t RouteListSkinRows(const RouteListSkinLayout& layout);

// Every member of the skin; false when the face is not open.
bool MakeRouteListSkin(const RouteListSkinLayout& layout, const SkinPalette& palette,
                       const LabelFace& face, const SkinOptions& options, SkinFiles* out);

}  // namespace tools
