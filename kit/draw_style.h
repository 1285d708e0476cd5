// The style record the map drawing hands to the raster routines, and the
// tiled 8-bit fill pattern it may carry.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace kit {

struct DibHeader;

// A tile of a loaded 8-bit bitmap: `tileHeight` rows of `tileWidth` pixels
// starting `tileOffset` bytes into the bitmap's pixel bits.
struct FillPattern {
  DibHeader* header;  // with the 256-entry palette after its 40-byte header
  HBITMAP bitmap;
  int32_t tileHeight;
  int32_t tileWidth;
  int32_t unused;
  int32_t tileOffset;
};

struct DrawStyle {
  uint32_t alpha;               // alpha or mode code of the drawing surface
  const COLORREF* fillColour;   // null: no fill
  const COLORREF* outlineColour;  // null: no border or outline
  const FillPattern* pattern;   // or null
  int32_t width;                // line width in pixels
  int32_t unused;
  int16_t depth;                // depth of depth-buffered drawing
};

}  // namespace kit
