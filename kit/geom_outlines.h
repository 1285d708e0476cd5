// Outlines of arrows and callouts: the seven-point arrow along a segment,
// the four corners of an arrow head turned by a sine and cosine, and the
// outline of a callout balloon whose pointer reaches an anchor point.
//
// Threads: any; no state of its own: callers keep to themselves what they
// share.
#pragma once

#include <cstdint>

#include "kit/geom_point.h"
#include "platform/win_types.h"

namespace kit {

inline constexpr int kArrowOutlinePoints = 7;
inline constexpr int kArrowHeadPoints = 4;
inline constexpr int kCalloutMaxPoints = 8;

// Seven points from tip P1 to tail P2: P2 + c n, Q + c n, Q + b n, P1,
// Q - b n, Q - c n, P2 - c n, where Q lies `headSize` (b) from the tip toward
// the tail (scaled by the segment length s) and n is the unit normal with a
// positive x (0, 1 for a horizontal segment). 1, or 0 when s is 0.
int32_t Geom_ArrowOutline(float tipX, float tipY, float tailX, float tailY,
                          PointF out[kArrowOutlinePoints], float headSize, float segmentLength,
                          float shaftHalfWidth);

// The local points (0, -notch), (half, -(notch + wing)), (0, tip),
// (-half, -(notch + wing)), each (x, y) placed at
// (cx + x cosine + y sine, cy - x sine + y cosine). Returns 1.
int32_t Geom_ArrowHeadCorners(float cx, float cy, PointF out[kArrowHeadPoints], float tip,
                              float notch, float wing, float halfWidth, float sine,
                              float cosine);

// The outline of a balloon over `rect` with a pointer of width `size` to the
// anchor, in integers: the anchor first, then the rectangle's corners and the
// pointer's base. Returns the point count written: 6 when the anchor lies off
// a corner, 7 beside an edge, -1 (only the anchor written) when it lies inside.
int32_t Geom_CalloutOutline(int32_t anchorX, int32_t anchorY, const RECT& rect, int32_t size,
                            POINT out[kCalloutMaxPoints]);

}  // namespace kit
