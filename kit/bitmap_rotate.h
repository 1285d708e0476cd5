// Rotated copies of loaded 8-bit bitmaps, for symbols drawn at a heading.
// The caller prepares the target (its DIB section and its DibHeader); every
// target pixel (x, y) in stored row order within `radius` of the target
// centre takes the source pixel at the rotated point, truncated to whole
// pixels; points outside the source leave the target pixel as it is.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "kit/bitmap_file.h"

namespace kit {

// An 8-bit source into a 16-bit target: the source point is
// (sx + dx c + dy s, sy + dx s - dy c) with (dx, dy) from the target centre;
// the 8-bit source is stored bottom-up and the 16-bit target top-down, so
// the picture turns by the angle of (c, s). The pixel is the RGB565 form of
// the source's palette colour. When both headers carry an alpha plane (the
// target's right after its 40-byte header, rows of the width rounded up to 4,
// top-down) the four source pixels around the point are mixed bilinearly in
// 1/256 steps, colour and alpha alike, and the alpha goes to the target's
// plane. An 8-bit target runs Bitmap_BlitRotated8. Returns 1 when drawn, 0
// when refused (a missing or mismatched header or DIB section, other depths).
// `spare` is not used.
int32_t Bitmap_BlitRotated(DibHeader* targetHeader, HBITMAP target, int32_t targetX,
                           int32_t targetY, int32_t radius, const DibHeader* sourceHeader,
                           HBITMAP source, int32_t sourceX, int32_t sourceY, float s, float c,
                           int32_t spare);

// 8-bit source into an 8-bit target, both stored bottom-up: the source point
// is (sx + dx c - dy s, sy + dx s + dy c); the palette index is copied, and
// the alpha byte too when both headers carry an alpha plane.
int32_t Bitmap_BlitRotated8(DibHeader* targetHeader, HBITMAP target, int32_t targetX,
                            int32_t targetY, int32_t radius, const DibHeader* sourceHeader,
                            HBITMAP source, int32_t sourceX, int32_t sourceY, float s, float c);

}  // namespace kit
