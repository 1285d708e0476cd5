/*
 * Adapts two of the kit's outline calculations to the arguments and results of the base API.
 */
#include "core/api/geometry_slots.h"

#include "kit/geom_outlines.h"

int32_t Geom_CalloutOutline(MapEngine*, int32_t anchorX, int32_t anchorY, const RECT* rect,
                            int32_t size, POINT** points) {
  thread_local POINT outline[kit::kCalloutMaxPoints];
  // Set before the rectangle is tested, so the caller has a buffer even when -1 is returned;
  // without a rectangle its first point is the anchor.
  if (points) *points = outline;
  if (!rect) {
    outline[0] = {anchorX, anchorY};
    return -1;
  }
  return kit::Geom_CalloutOutline(anchorX, anchorY, *rect, size, outline);
}

int32_t Geo_ArrowHeadCorners(void*, float cx, float cy, MapPointF* corners, float tip,
                             float notch, float wing, float halfWidth, float sine, float cosine) {
  kit::Geom_ArrowHeadCorners(cx, cy, corners, tip, notch, wing, halfWidth, sine, cosine);
  return 1;
}
