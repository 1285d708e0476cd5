/*
 * Cuts a segment by narrowing the range t0 to t1 along it, one side of the square at a time, and
 * writes the ends back only when some part remains.
 */
#include "kit/clip_segment.h"

#include <algorithm>
#include <cmath>

namespace kit {

bool Gfx_ClipSegment(int64_t* x0, int64_t* y0, int64_t* x1, int64_t* y1, int64_t limit) {
  auto inside = [limit](int64_t v) { return v >= -limit && v < limit; };
  if (inside(*x0) && inside(*y0) && inside(*x1) && inside(*y1)) return true;
  const double ax = static_cast<double>(*x0), ay = static_cast<double>(*y0);
  const double dx = static_cast<double>(*x1) - ax, dy = static_cast<double>(*y1) - ay;
  const double lo = static_cast<double>(-limit), hi = static_cast<double>(limit - 1);
  // Liang-Barsky: p t <= q for the four sides.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - lo, hi - ax, ay - lo, hi - ay};
  double t0 = 0.0, t1 = 1.0;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      // Parallel to this side and beyond it, so no t can bring the segment inside.
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
  }
  if (t0 > t1) return false;
  auto at = [&](double base, double d, double t) {
    return std::clamp<int64_t>(std::llround(base + t * d), -limit, limit - 1);
  };
  // With limit 10, (0,0)-(20,0) gives t0 = 0 and t1 = 9/20 = 0.45, so the far end becomes (9,0).
  const int64_t nx0 = at(ax, dx, t0), ny0 = at(ay, dy, t0), nx1 = at(ax, dx, t1), ny1 = at(ay, dy, t1);
  *x0 = nx0;
  *y0 = ny0;
  *x1 = nx1;
  *y1 = ny1;
  return true;
}

}  // namespace kit
