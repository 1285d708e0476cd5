/*
 * Turns road angles into turn classes and a schematic junction picture, and distances into a
 * number with its unit. Nothing is kept between calls: each function works from its arguments
 * alone. Angles are in degrees counter-clockwise and go through Wrap360 before they are compared,
 * so callers may pass sums or negative values. Junction_DrawArms first settles the screen angle of
 * each arm, then paints in layers, where a later layer covers an earlier one; At turns those
 * angles into pixels.
 */
#include "plugins/junc/junction_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "kit/draw_style.h"
#include "kit/draw_surface.h"
#include "kit/line_blend.h"
#include "kit/polygon_fill.h"

namespace {

constexpr double kStraightFrom = 125.0;
constexpr double kLeftFrom = 235.0;
constexpr double kMilesPerKm = 0.621371;
constexpr double kFeetPerMile = 5280.0;
constexpr double kMilesShown = 0.189;  // below: feet
constexpr int32_t kBorderMin = 5;
constexpr int32_t kArrowHalf = 3;  // arrow head half-width in border widths / 2

double Wrap360(double a) {
  // fmod keeps the sign of its input: -30 stays -30 and needs the added turn to become 330.
  double r = std::fmod(a, 360.0);
  if (r < 0) r += 360.0;
  return r;
}

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Signed difference b - a in (-180, 180].
double Difference(double a, double b) {
  // Wrapping first gives the short way round across north of zero: from 350 to 10 is 20, and from
  // 10 to 350 is 340, returned as -20.
  double d = Wrap360(b - a);
  return d > 180.0 ? d - 360.0 : d;
}

// The sine is subtracted because screen rows grow downwards, so 90 points up and 270 down.
POINT At(POINT c, double angle, double length) {
  return POINT{static_cast<LONG>(std::lround(c.x + length * std::cos(Radians(angle)))),
               static_cast<LONG>(std::lround(c.y - length * std::sin(Radians(angle))))};
}

}  // namespace

// Carrying straight on gives 180: in 90, out 90. Leaving at 0 instead gives 90, a right turn.
double Junction_TurnAngle(double incoming, double outgoing) { return Wrap360(outgoing - incoming + 180.0); }

int32_t Junction_Class(double turnAngle, bool nameChanges) {
  if (!std::isfinite(turnAngle)) return kTurnStraight;
  const double t = Wrap360(turnAngle);
  const double v = nameChanges ? kTurnLimitRenamed : kTurnLimitSame;
  // The limit v is exclusive here and at the left end, so t equal to v or to 360 - v counts as
  // turning back. An angle of 20 is a right turn when the name changes (v 15), but a turn back
  // when it does not (v 30).
  if (t > v && t < kStraightFrom) return kTurnRight;
  if (t >= kStraightFrom && t < kLeftFrom) return kTurnStraight;
  if (t >= kLeftFrom && t < 360.0 - v) return kTurnLeft;
  return kTurnBack;
}

void Dist_Format(int32_t units, double km, std::string* number, std::string* unit) {
  char text[32];
  if (!std::isfinite(km) || km < 0) km = 0;
  if (units == 1) {
    const double miles = km * kMilesPerKm;
    if (miles > 9.0) {
      // The cap keeps llround in range and the digits within the text buffer.
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::llround(std::min(miles, 1e15))));
    } else if (miles > kMilesShown) {
      const int64_t hundredths = static_cast<int64_t>(miles * 100.0);
      std::snprintf(text, sizeof text, "%lld.%lld%lld", static_cast<long long>(hundredths / 100),
                    static_cast<long long>(hundredths / 10 % 10), static_cast<long long>(hundredths % 10));
    } else if (miles > 0.01) {
      // The count is in tens of feet and the format adds the last zero: 0.1 miles is 528 feet,
      // rounded to 53 and shown as 530.
      std::snprintf(text, sizeof text, "%lld0", static_cast<long long>(std::llround(miles * kFeetPerMile / 10.0)));
    } else {
      std::snprintf(text, sizeof text, "0");
    }
    *unit = miles > kMilesShown ? "mi" : "ft";
  } else {
    if (km > 9.0) {
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::llround(std::min(km, 1e15))));
    } else if (km > 1.0) {
      const int64_t tenths = static_cast<int64_t>(km * 10.0);
      std::snprintf(text, sizeof text, "%lld.%lld", static_cast<long long>(tenths / 10),
                    static_cast<long long>(tenths % 10));
    } else if (km > 0.01) {
      // Tens of metres, cut rather than rounded: 0.347 km gives 34, shown as 340. Exactly 1 km
      // still lands here and reads 1000 m.
      std::snprintf(text, sizeof text, "%lld0", static_cast<long long>(km * 100.0));
    } else {
      std::snprintf(text, sizeof text, "0");
    }
    *unit = km > 1.0 ? "km" : "m";
  }
  *number = text;
}

double Junction_MinimumGap(int32_t width) {
  if (width > 199) return 10.0;
  if (width > 100) return 12.0;
  if (width >= 76) return 15.0;
  return 20.0;
}

POINT Junction_DrawArms(const DIBSECTION& section, const std::vector<JunctionArm>& arms, int32_t incoming,
                        int32_t outgoing, double incomingAngle, bool lowCentre, const JunctionColours& colours) {
  const int32_t w = section.dsBm.bmWidth, h = std::abs(section.dsBm.bmHeight);
  const POINT centre{w / 2, lowCentre ? h * 3 / 4 : h / 2};
  if (w <= 0 || h <= 0 || !section.dsBm.bmBits || section.dsBm.bmBitsPixel != 16) return centre;
  const double r = std::min(w, h) / 2.0;
  const int32_t border = std::max(kBorderMin, static_cast<int32_t>(r / 12));
  const double gap = Junction_MinimumGap(w);
  // Screen angles: the incoming arm points down.
  std::vector<double> drawn(arms.size());
  // An arm lying opposite the arrival direction comes out pointing down: arrival 90, arm 270 gives
  // 270 + 180 - 90 - 90 = 270.
  for (size_t i = 0; i < arms.size(); ++i) drawn[i] = Wrap360(arms[i].angle + 180.0 - incomingAngle - 90.0);
  const bool haveOut = outgoing >= 0 && static_cast<size_t>(outgoing) < arms.size();
  if (haveOut)
    for (size_t i = 0; i < arms.size(); ++i) {
      if (static_cast<int32_t>(i) == outgoing || static_cast<int32_t>(i) == incoming) continue;
      const double d = Difference(drawn[outgoing], drawn[i]);
      // With a gap of 12 and the outgoing arm at 90, an arm at 95 moves to 102; one at the very
      // same angle also moves to the positive side. Only the distance to the outgoing arm is
      // checked, and the incoming arm stays put.
      if (std::fabs(d) < gap) drawn[i] = Wrap360(drawn[outgoing] + (d < 0 ? -gap : gap));
    }
  auto line = [&](POINT a, POINT b, COLORREF colour, int32_t width) {
    const POINT points[2] = {a, b};
    kit::Gfx_DrawPolylineBlend(&section, colour, std::max(width, 1), 0, points, 2);
  };
  // Borders first, then fills and dashes over them.
  for (double a : drawn) line(centre, At(centre, a, 2 * r), colours.roadBorder, border);
  const double dash = std::max(r / 4, 1.0);
  for (double a : drawn) {
    line(centre, At(centre, a, 2 * r), colours.roadFill, border - 2);
    for (double from = 0; from < 2 * r; from += 2 * dash)
      line(At(centre, a, from), At(centre, a, std::min(from + dash, 2 * r)), colours.dashes, 1);
  }
  // Each layer is narrower than the one below: a border of 10 gives a fill of 8 and a route of 6.
  const int32_t routeWidth = std::max(border - 4, 1);
  if (incoming >= 0 && static_cast<size_t>(incoming) < arms.size())
    line(centre, At(centre, drawn[incoming], 2 * r / 3), colours.route, routeWidth);
  if (haveOut) {
    const double a = drawn[outgoing];
    const POINT tip = At(centre, a, 2 * r / 3);
    const double back = border * 2.0, half = border * kArrowHalf / 2.0;
    // The shaft stops at the base of the head, so its end does not blunt the tip.
    const POINT base = At(centre, a, 2 * r / 3 - back);
    line(centre, base, colours.route, routeWidth);
    const POINT head[3] = {tip, At(base, a + 90, half), At(base, a - 90, half)};
    kit::DrawSurface surface{nullptr, section, nullptr, nullptr};
    const kit::DrawStyle style{0, &colours.route, nullptr, nullptr, 1, 0, 0};
    kit::Gfx_FillPolygon(&surface, &style, head, 3);
  }
  return centre;
}
