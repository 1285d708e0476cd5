/*
 * Reduces a free point to a foot and a segment index, then measures along the polyline from that
 * pair. Geom_PointOnPolyline looks only within a tolerance; Geom_ProjectOnPolyline asks it first
 * and scans all segments when it finds nothing. The two walks and Geom_AlongDistance build on the
 * projection, Geom_AlongDistanceTolerant on the tolerance search. Geom_WalkFromVertex and
 * Geom_ArmPoint start from a vertex index instead and need no foot.
 */
#include "kit/geom_polyline.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace kit {
namespace {

constexpr double kTwoPi = 2 * 3.1415926;
// A foot must beat the best distance by more than this, so near ties stay with the earlier
// segment. The tolerance is the first best, so with tolerance 1 a foot 0.99995 away is refused:
// 0.99995 + 0.0001 is not below 1.
constexpr double kFootMargin = 0.0001;
constexpr float kProjectTolerance = 1.0f;

template <class T>
void Put(T* out, T value) {
  if (out) *out = value;
}

float Dist(PointF a, PointF b) { return Geom_Distance(a.x, a.y, b.x, b.y); }

float SegmentLength(const PointF* points, int32_t segment) {
  return Dist(points[segment], points[segment + 1]);
}

// How a sloped segment's foot that falls beyond the segment is moved to an
// end: by x when the slope is below 1 in magnitude and by y otherwise, or
// always by x.
enum class EndRule { kBySlope, kByX };

// The foot of the perpendicular from (x, y) on the segment a-b, in double
// precision, kept on the segment, rounded to float.
PointF FootOnSegment(PointF a, PointF b, float x, float y, EndRule rule) {
  const double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
  // A vertical segment would divide by zero in the slope below. A segment of zero length also ends
  // here: both clamp limits are equal and the foot is its one point.
  if (a.x == b.x) return {a.x, static_cast<float>(std::clamp<double>(y, std::min(y1, y2), std::max(y1, y2)))};
  if (a.y == b.y) return {static_cast<float>(std::clamp<double>(x, std::min(x1, x2), std::max(x1, x2))), a.y};
  const double m = (y2 - y1) / (x2 - x1);
  // Where the segment's line meets its perpendicular through the point. For (0, 0)-(4, 4) and the
  // point (4, 0), m is 1 and fx = (0 + 0 + 4) / 2 = 2, so the foot is (2, 2).
  const double fx = (m * m * x1 + m * (y - y1) + x) / (m * m + 1);
  const double fy = y1 + m * (fx - x1);
  if (rule == EndRule::kByX || std::fabs(m) < 1) {
    const PointF& lowX = a.x < b.x ? a : b;
    const PointF& highX = a.x < b.x ? b : a;
    if (fx < lowX.x) return lowX;
    if (fx > highX.x) return highX;
  } else {
    const PointF& lowY = a.y < b.y ? a : b;
    const PointF& highY = a.y < b.y ? b : a;
    if (fy < lowY.y) return lowY;
    if (fy > highY.y) return highY;
  }
  return {static_cast<float>(fx), static_cast<float>(fy)};
}

bool InWidenedBox(PointF a, PointF b, float x, float y, float t) {
  return !(x < std::min(a.x, b.x) - t || x > std::max(a.x, b.x) + t ||
           y < std::min(a.y, b.y) - t || y > std::max(a.y, b.y) + t);
}

// The point `back` before the end vertex of a segment, toward its start. A
// segment index at the last point (an end-vertex hit) gives the last point.
PointF PointBeforeEnd(const PointF* points, int32_t count, int32_t segment, float back) {
  if (segment + 1 >= count) return points[count - 1];
  PointF a = points[segment], b = points[segment + 1];
  float length = Dist(a, b);
  if (length == 0) return b;
  float t = back / length;
  return {b.x + (a.x - b.x) * t, b.y + (a.y - b.y) * t};
}

// The point `ahead` after the start vertex of a segment, toward its end.
PointF PointAfterStart(const PointF* points, int32_t count, int32_t segment, float ahead) {
  if (segment + 1 >= count) return points[segment];
  PointF a = points[segment], b = points[segment + 1];
  float length = Dist(a, b);
  if (length == 0) return a;
  float t = ahead / length;
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Signed distance along the polyline between two feet, each on the segment
// (or at the vertex) of its index.
float SignedAlong(const PointF* points, PointF foot1, int32_t i1, PointF foot2, int32_t i2) {
  float sign = 1;
  // The sum below only runs forward, so feet in reverse order are swapped and the sign is
  // remembered. On one segment the foot farther from its start is the later one.
  if (i2 < i1 || (i1 == i2 && Dist(points[i1], foot1) > Dist(points[i1], foot2))) {
    std::swap(foot1, foot2);
    std::swap(i1, i2);
    sign = -1;
  }
  if (i1 == i2) return sign * Dist(foot1, foot2);
  float along = Dist(foot1, points[i1 + 1]);
  // Adds the whole segments between the feet. On (0, 0), (10, 0), (10, 10) with feet (4, 0) and
  // (10, 3) there are none, and the result is 6 + 3 = 9, or -9 the other way round. An i2 of count
  // - 1 is fine, as segment i2 itself is not read.
  for (int32_t k = i1 + 1; k < i2; ++k) along += SegmentLength(points, k);
  along += Dist(points[i2], foot2);
  return sign * along;
}

}  // namespace

float Geom_Distance(float x1, float y1, float x2, float y2) {
  float dx = x2 - x1;
  float dy = y2 - y1;
  float squares = dx * dx + dy * dy;
  return static_cast<float>(std::sqrt(static_cast<double>(squares)));
}

int32_t Geom_PointOnPolyline(const PointF* points, int32_t count, float x, float y, PointF* foot,
                             int32_t* index, float tolerance, float* distance) {
  if (!points || count < 2) return 0;
  float best = tolerance;
  bool found = false;
  PointF bestFoot{};
  int32_t bestIndex = 0;
  for (int32_t i = 0; i + 1 < count; ++i) {
    PointF a = points[i], b = points[i + 1];
    if (!InWidenedBox(a, b, x, y, tolerance)) continue;
    // An exact vertex hit bypasses the margin test, which would refuse even distance 0 when the
    // tolerance is 0.
    if ((x == a.x && y == a.y) || (x == b.x && y == b.y)) {
      bool atStart = x == a.x && y == a.y;
      Put(foot, atStart ? a : b);
      Put(index, atStart ? i : i + 1);
      Put(distance, 0.0f);
      return 1;
    }
    PointF f = FootOnSegment(a, b, x, y, EndRule::kBySlope);
    float d = Geom_Distance(f.x, f.y, x, y);
    if (best > d + kFootMargin) {
      best = d;
      bestFoot = f;
      bestIndex = i;
      found = true;
    }
  }
  Put(distance, best);
  if (!found) return 0;
  Put(foot, bestFoot);
  Put(index, bestIndex);
  return 1;
}

float Geom_ProjectOnPolyline(const PointF* points, int32_t count, float x, float y, PointF* foot,
                             int32_t* segment) {
  if (!points || count < 2) return kNoDistance;
  PointF f;
  int32_t i;
  float d;
  // A point within 1 unit keeps the tolerant search's answer, including its vertex hits, so
  // `segment` can be count - 1 here; the scan below gives at most count - 2.
  if (Geom_PointOnPolyline(points, count, x, y, &f, &i, kProjectTolerance, &d)) {
    Put(foot, f);
    Put(segment, i);
    return d;
  }
  float best = kNoDistance;
  PointF bestFoot = points[0];
  int32_t bestSegment = 0;
  for (int32_t k = 0; k + 1 < count; ++k) {
    f = FootOnSegment(points[k], points[k + 1], x, y, EndRule::kByX);
    d = Geom_Distance(f.x, f.y, x, y);
    if (d < best) {
      best = d;
      bestFoot = f;
      bestSegment = k;
    }
  }
  Put(foot, bestFoot);
  Put(segment, bestSegment);
  return best;
}

namespace {

struct WalkStart {
  PointF foot;
  int32_t segment;
};

// Where a walk from (x, y) starts: its foot on the polyline and the foot's
// segment, also written to `foot` and `segment`. Without a polyline the foot
// and the end point are (x, y), both segments 0, and there is no walk.
std::optional<WalkStart> StartWalk(const PointF* points, int32_t count, float x, float y,
                                   PointF* foot, int32_t* segment, PointF* point,
                                   int32_t* lastSegment) {
  if (!points || count < 2) {
    Put(foot, PointF{x, y});
    Put(point, PointF{x, y});
    Put(segment, 0);
    Put(lastSegment, 0);
    return std::nullopt;
  }
  WalkStart start;
  Geom_ProjectOnPolyline(points, count, x, y, &start.foot, &start.segment);
  Put(foot, start.foot);
  Put(segment, start.segment);
  return start;
}

}  // namespace

float Geom_WalkForward(const PointF* points, int32_t count, float x, float y, float length,
                       PointF* foot, int32_t* segment, PointF* point, int32_t* lastSegment) {
  const std::optional<WalkStart> start =
      StartWalk(points, count, x, y, foot, segment, point, lastSegment);
  if (!start) return 0;
  const auto [f, i] = *start;
  float walked = i + 1 < count ? Dist(f, points[i + 1]) : 0;
  int32_t last = i;
  while (walked < length && last + 2 < count) walked += SegmentLength(points, ++last);
  Put(lastSegment, last);
  // `walked` now reaches to the end of segment `last`. On points at x = 0, 10 and 30 with the foot
  // at 4 and length 16, it goes 6, then 26 on segment 1; the point lies 10 before x = 30, at 20.
  if (walked > length) {
    Put(point, PointBeforeEnd(points, count, last, walked - length));
    return length;
  }
  Put(point, points[std::min(last + 1, count - 1)]);
  return walked;
}

float Geom_WalkBack(const PointF* points, int32_t count, float x, float y, float length,
                    PointF* foot, int32_t* segment, PointF* point, int32_t* lastSegment) {
  const std::optional<WalkStart> start =
      StartWalk(points, count, x, y, foot, segment, point, lastSegment);
  if (!start) return 0;
  const auto [f, i] = *start;
  float walked = Dist(f, points[i]);
  int32_t last = i;
  while (walked < length && last > 0) walked += SegmentLength(points, --last);
  Put(lastSegment, last);
  // Here `walked` reaches back to the start of segment `last`, so the overshoot is measured
  // forward from that vertex: 6 walked for a length of 4 gives the point 2 after it.
  if (walked > length) {
    Put(point, PointAfterStart(points, count, last, walked - length));
    return length;
  }
  Put(point, points[last]);
  return walked;
}

float Geom_AlongDistance(const PointF* points, int32_t count, float x1, float y1,
                         int32_t* segment1, float x2, float y2, int32_t* segment2) {
  if (!points || count < 2) {
    Put(segment1, 0);
    Put(segment2, 0);
    return kNoDistance;
  }
  PointF f1, f2;
  int32_t i1, i2;
  Geom_ProjectOnPolyline(points, count, x1, y1, &f1, &i1);
  Geom_ProjectOnPolyline(points, count, x2, y2, &f2, &i2);
  Put(segment1, i1);
  Put(segment2, i2);
  return SignedAlong(points, f1, i1, f2, i2);
}

int32_t Geom_AlongDistanceTolerant(float* along, const PointF* points, int32_t count, float x1,
                                   float y1, PointF* foot1, float tolerance1, float* distance1,
                                   int32_t* index1, float x2, float y2, PointF* foot2,
                                   float tolerance2, float* distance2, int32_t* index2) {
  PointF f1, f2;
  int32_t i1, i2;
  // A failure leaves the feet, `along` and the indices untouched, though the distances may already
  // be written.
  if (!Geom_PointOnPolyline(points, count, x1, y1, &f1, &i1, tolerance1, distance1)) return 0;
  if (!Geom_PointOnPolyline(points, count, x2, y2, &f2, &i2, tolerance2, distance2)) return 0;
  Put(foot1, f1);
  Put(foot2, f2);
  Put(along, SignedAlong(points, f1, i1, f2, i2));
  // Sorted, the indices no longer pair with the feet when the second point comes first; the sign
  // of `along` tells that case.
  Put(index1, std::min(i1, i2));
  Put(index2, std::max(i1, i2));
  return 1;
}

TurnAngle Geom_TurnAngle(float ax, float ay, float bx, float by, float cx, float cy) {
  TurnAngle t;
  t.toA = std::atan2(static_cast<double>(ay) - by, static_cast<double>(ax) - bx);
  t.toC = std::atan2(static_cast<double>(cy) - by, static_cast<double>(cx) - bx);
  // Both angles lie in -pi..pi, so one correction is enough. For a (0, 0), b (10, 0), c (10, 10),
  // toA is pi and toC is pi / 2; the difference -pi / 2 becomes 3 pi / 2.
  t.turn = t.toC - t.toA;
  if (t.turn < 0) t.turn += kTwoPi;
  return t;
}

PointF Geom_WalkFromVertex(const PointF* points, int32_t count, int32_t i, float units, int dir) {
  PointF p = points[i];
  float left = units;
  // `dir` is the step itself, so it must be 1 or -1; with 0 the loop would not advance. Given a
  // valid i, the condition keeps k + dir inside the array.
  for (int32_t k = i; dir < 0 ? k > 0 : k + 1 < count; k += dir) {
    const PointF& q = points[k + dir];
    const float d = Geom_Distance(p.x, p.y, q.x, q.y);
    // The d > 0 test keeps repeated vertices out of the division when nothing is left to walk.
    if (d >= left && d > 0) {
      const float f = left / d;
      return {p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f};
    }
    left -= d;
    p = q;
  }
  return p;
}

PointF Geom_ArmPoint(const PointF* points, int32_t count, int32_t from, int dir, int32_t limit,
                     float probe, float near) {
  if (!points || count < 1) return {};
  from = from < 0 ? 0 : (from >= count ? count - 1 : from);
  dir = dir < 0 ? -1 : 1;
  const PointF& j = points[from];
  double along = 0;
  for (int32_t k = from + dir; k >= 0 && k < count && (dir < 0 ? k >= limit : k <= limit);
       k += dir) {
    const PointF& q = points[k];
    // Summed before the `near` test, so skipped vertices still count toward the probe length.
    along += Geom_Distance(points[k - dir].x, points[k - dir].y, q.x, q.y);
    if (Geom_Distance(j.x, j.y, q.x, q.y) <= near) continue;
    // The first vertex beyond `near` decides alone. With near 5 and probe 20 on a straight line,
    // vertices at 3 and 12 give the one at 12; vertices at 3 and 30 give the point 20 along.
    if (static_cast<float>(along) <= probe) return q;
    break;
  }
  return Geom_WalkFromVertex(points, count, from, probe, dir);
}

}  // namespace kit
