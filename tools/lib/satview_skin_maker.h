// The satellite window's skin "ROAVEL_SAT_VIEW_A.PKG", drawn by the skin
// maker in the panel's palette and font: the status page "GpsInfo" (the
// map picture, the values in rows with their labels, the sky circle with
// its rings and north, the signal bars and the return button) with its
// pressed picture, and the map page "GpsInfo_Map". Laid out for the screen
// size; touch targets of at least 56 pixels.
#pragma once

#include <cstdint>

#include "tools/lib/skin_maker.h"

namespace tools {

struct SatviewSkinLayout {
  int32_t width = 800;  // the screen
  int32_t height = 480;
  double centreLon = 112.30;  // the map picture's centre and extent, degrees
  double centreLat = 30.00;
  double widthDegrees = 0.40;
  double heightDegrees = 0.25;
};

// Every member of the skin; false when the face is not open.
bool MakeSatviewSkin(const SatviewSkinLayout& layout, const SkinPalette& palette,
                     const LabelFace& face, const SkinOptions& options, SkinFiles* out);

}  // namespace tools
