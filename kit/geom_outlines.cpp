/*
 * Computes the corner points of arrows, arrow heads and callout balloons into arrays the caller
 * supplies, and draws nothing itself. The three functions are independent of one another, and each
 * writes its points in order around the shape, ready to be joined into a closed polygon.
 */
#include "kit/geom_outlines.h"

#include <cmath>

namespace kit {

int32_t Geom_ArrowOutline(float tipX, float tipY, float tailX, float tailY,
                          PointF out[kArrowOutlinePoints], float headSize, float segmentLength,
                          float shaftHalfWidth) {
  if (segmentLength == 0) return 0;
  const float dx = tailX - tipX, dy = tailY - tipY;
  const PointF q{tipX + dx * headSize / segmentLength, tipY + dy * headSize / segmentLength};
  PointF n{0, 1};
  // The normal does not depend on the segment's direction: (dx, dy) of (3, 4) and of (-3, -4) both
  // give (0.8, -0.6). Its length is measured here, not taken from segmentLength, so n is a unit
  // vector whatever the caller passed.
  if (dy != 0) {
    float length = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    n = dy > 0 ? PointF{dy / length, -dx / length} : PointF{-dy / length, dx / length};
  }
  auto along = [&n](PointF p, float k) { return PointF{p.x + k * n.x, p.y + k * n.y}; };
  const PointF tail{tailX, tailY};
  // For tip (0, 0), tail (10, 0), head 2, length 10 and half width 1, Q is (2, 0) and the points
  // run (10, 1), (2, 1), (2, 2), (0, 0), (2, -2), (2, -1), (10, -1).
  out[0] = along(tail, shaftHalfWidth);
  out[1] = along(q, shaftHalfWidth);
  out[2] = along(q, headSize);
  out[3] = {tipX, tipY};
  out[4] = along(q, -headSize);
  out[5] = along(q, -shaftHalfWidth);
  out[6] = along(tail, -shaftHalfWidth);
  return 1;
}

int32_t Geom_ArrowHeadCorners(float cx, float cy, PointF out[kArrowHeadPoints], float tip,
                              float notch, float wing, float halfWidth, float sine,
                              float cosine) {
  const PointF local[kArrowHeadPoints] = {
      {0, -notch}, {halfWidth, -(notch + wing)}, {0, tip}, {-halfWidth, -(notch + wing)}};
  for (int i = 0; i < kArrowHeadPoints; ++i) {
    const PointF& p = local[i];
    // Sine 0 and cosine 1 leave the head unturned; sine 1 and cosine 0 put its tip at (cx + tip,
    // cy).
    out[i] = {cx + p.x * cosine + p.y * sine, cy - p.x * sine + p.y * cosine};
  }
  return 1;
}

int32_t Geom_CalloutOutline(int32_t anchorX, int32_t anchorY, const RECT& rect, int32_t size,
                            POINT out[kCalloutMaxPoints]) {
  // Sums are formed wide so that no input overflows; points keep 32 bits.
  const int64_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom, c = size;
  const int64_t mx = (l + r) / 2, my = (t + b) / 2;
  int32_t n = 0;
  auto put = [&](int64_t x, int64_t y) {
    out[n++] = {static_cast<LONG>(x), static_cast<LONG>(y)};
  };
  put(anchorX, anchorY);
  // The comparisons are strict, so an anchor exactly on the rectangle's border counts as inside
  // and gives -1.
  const bool above = anchorY < t, below = anchorY > b;
  // Each case starts at one end of the pointer's base and goes clockwise, with y down, to the
  // other. Off a corner, that corner is left out: rect 0, 0, 100, 40 with size 10 and anchor (-20,
  // 60) gives (0, 30), (0, 0), (100, 0), (100, 40), (10, 40) after the anchor. Beside an edge all
  // four corners stay and the base reaches `size` to each side of the middle.
  if (anchorX < l) {
    if (above) {
      put(l + c, t), put(r, t), put(r, b), put(l, b), put(l, t + c);
    } else if (below) {
      put(l, b - c), put(l, t), put(r, t), put(r, b), put(l + c, b);
    } else {
      put(l, my - c), put(l, t), put(r, t), put(r, b), put(l, b), put(l, my + c);
    }
  } else if (anchorX <= r) {
    if (above) {
      put(mx + c, t), put(r, t), put(r, b), put(l, b), put(l, t), put(mx - c, t);
    } else if (below) {
      put(mx - c, b), put(l, b), put(l, t), put(r, t), put(r, b), put(mx + c, b);
    } else {
      return -1;
    }
  } else {
    if (above) {
      put(r, t + c), put(r, b), put(l, b), put(l, t), put(r - c, t);
    } else if (below) {
      put(r - c, b), put(l, b), put(l, t), put(r, t), put(r, b - c);
    } else {
      put(r, my + c), put(r, b), put(l, b), put(l, t), put(r, t), put(r, my - c);
    }
  }
  return n;
}

}  // namespace kit
