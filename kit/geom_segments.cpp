/*
 * Finds where the lines through two segments meet and reports which of the segments hold that
 * point; parallel and collinear pairs are sorted out first, before the division that parallel
 * lines would break. Geom_PointInPolygon uses it to place an edge's crossing left or right of the
 * point, and counts the crossings on the left.
 */
#include "kit/geom_segments.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

constexpr double kVerticalLimit = 1e-10;
constexpr double kParallelLimit = 1e-10;
constexpr double kOnSegmentMargin = 1e-6;
constexpr double kSharedEndLimit = 1e-6;
constexpr float kRayLength = 10000.0f;

struct Segment {
  float x1, y1, x2, y2;
};

// A segment's line: vertical, or a single-precision slope and a
// double-precision intercept through its first point.
struct Line {
  bool vertical;
  float slope;
  double intercept;
};

Line LineOf(const Segment& s) {
  Line l{};
  float dx = s.x2 - s.x1;
  // A zero-length segment also counts as vertical, and slope and intercept then stay 0.
  l.vertical = std::fabs(dx) <= kVerticalLimit;
  if (!l.vertical) {
    l.slope = (s.y2 - s.y1) / dx;
    l.intercept = static_cast<double>(s.y1) - static_cast<double>(s.x1) * l.slope;
  }
  return l;
}

void PutPoint(float* x, float* y, double px, double py) {
  if (x) *x = static_cast<float>(px);
  if (y) *y = static_cast<float>(py);
}

bool RangesOverlap(float a1, float a2, float b1, float b2) {
  return std::max(std::min(a1, a2), std::min(b1, b2)) <= std::min(std::max(a1, a2), std::max(b1, b2));
}

bool Near(float ax, float ay, float bx, float by) {
  return std::fabs(static_cast<double>(ax) - bx) <= kSharedEndLimit &&
         std::fabs(static_cast<double>(ay) - by) <= kSharedEndLimit;
}

// Collinear segments: apart, one shared end (written), or overlapping.
int32_t Overlap(const Segment& a, const Segment& b, bool bothVertical, float* x, float* y) {
  if (!RangesOverlap(a.y1, a.y2, b.y1, b.y2)) return kCrossDisjoint;
  // Vertical pairs arrive with equal x1 and x3, so only their y ranges can part them.
  if (!bothVertical && !RangesOverlap(a.x1, a.x2, b.x1, b.x2)) return kCrossDisjoint;
  const float ends[4][4] = {{a.x1, a.y1, b.x1, b.y1},
                            {a.x1, a.y1, b.x2, b.y2},
                            {a.x2, a.y2, b.x1, b.y1},
                            {a.x2, a.y2, b.x2, b.y2}};
  // A shared end wins over an overlap: (0, 0)-(4, 0) and (0, 0)-(2, 0) give kCrossOnBoth with (0,
  // 0).
  for (const auto& e : ends) {
    if (Near(e[0], e[1], e[2], e[3])) {
      PutPoint(x, y, e[0], e[1]);
      return kCrossOnBoth;
    }
  }
  return kCrossOverlap;
}

bool InWidenedBox(const Segment& s, double x, double y) {
  return std::min(s.x1, s.x2) - kOnSegmentMargin <= x && x <= std::max(s.x1, s.x2) + kOnSegmentMargin &&
         std::min(s.y1, s.y2) - kOnSegmentMargin <= y && y <= std::max(s.y1, s.y2) + kOnSegmentMargin;
}

}  // namespace

int32_t Geom_IntersectSegments(float x1, float y1, float x2, float y2, float x3, float y3,
                               float x4, float y4, float* x, float* y) {
  const Segment a{x1, y1, x2, y2}, b{x3, y3, x4, y4};
  const Line la = LineOf(a), lb = LineOf(b);
  double cx, cy;
  if (!la.vertical && !lb.vertical) {
    if (std::fabs(static_cast<double>(la.slope) - lb.slope) <= kParallelLimit) {
      // Intercepts are compared exactly, so lines that differ by a rounding step count as
      // parallel, not collinear.
      if (la.intercept != lb.intercept) return kCrossParallel;
      return Overlap(a, b, false, x, y);
    }
    // Sets both line equations equal: for y = x and y = -x + 4, cx = (4 - 0) / (1 + 1) = 2.
    cx = (lb.intercept - la.intercept) / (static_cast<double>(la.slope) - lb.slope);
    cy = cx * la.slope + la.intercept;
    // A horizontal segment gives its own y, free of rounding in the product.
    if (la.slope == 0) cy = y1;
    if (lb.slope == 0) cy = y3;
  } else if (la.vertical) {
    if (lb.vertical) return x1 != x3 ? kCrossParallel : Overlap(a, b, true, x, y);
    cx = x1;
    cy = cx * lb.slope + lb.intercept;
  } else {
    cx = x3;
    cy = cx * la.slope + la.intercept;
  }
  PutPoint(x, y, cx, cy);
  bool onA = InWidenedBox(a, cx, cy), onB = InWidenedBox(b, cx, cy);
  if (onA && onB) return kCrossOnBoth;
  if (onA) return kCrossOnAOnly;
  if (onB) return kCrossOnBOnly;
  return kCrossOnNeither;
}

int32_t Geom_PointInPolygon(float x, float y, const PointF* points, int32_t count) {
  if (!points || count < 3) return 0;
  int32_t crossings = 0;
  for (int32_t i = 0; i < count; ++i) {
    PointF s = points[i], e = points[i + 1 < count ? i + 1 : 0];
    // Half-open on both ways round: the lower end is out, the upper end in.
    bool crosses = (s.y < y && y <= e.y) || (e.y < y && y <= s.y);
    if (!crosses) continue;
    // An edge wholly left of the point needs no intersection; its crossing is on the left for
    // certain.
    if (s.x < x && e.x < x) {
      ++crossings;
      continue;
    }
    float cx, cy;
    // The second segment runs right from the point, so a crossing on the left lies on the edge
    // only. The cx test then drops crossings beyond the far end of that segment.
    if (Geom_IntersectSegments(s.x, s.y, e.x, e.y, x, y, x + kRayLength, y, &cx, &cy) ==
            kCrossOnAOnly &&
        cx < x)
      ++crossings;
  }
  return crossings & 1;
}

}  // namespace kit
