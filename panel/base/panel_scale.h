// The scale object: the table of scale classes the zoom steps move between
// and the scale-grade buttons show, the bar length they are measured on and
// the scale of the last paint. Filled by indicators/scale_zoom.h; the
// settings set its two switches.
//
// Threads: the host's window thread, like the rest of the panel
// (panel/base/panel.h); no busy word of its own.
#pragma once

#include <cstdint>

struct OprtHandle;

constexpr int32_t kScaleClasses = 12;

struct PanelScale {
  OprtHandle* owner;
  int32_t classZoom;   // key Use_ClassZoom (0)
  int32_t glide;       // key Use_MoveToCenter_Zoom (1)
  int32_t classCount;  // 12
  int32_t barLength;   // pixels
  int32_t classMetres[kScaleClasses];
  double scale;        // the paint's map units per pixel
};
