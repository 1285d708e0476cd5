// The junction view's pictures and words that need no engine: the turn
// class of a junction from its turn angle, the distance text before the
// maneuver, and the schematic arms of a junction drawn into a 16-bit
// picture (the incoming arm down, the outgoing one in the route colour
// with an arrow head).
//
// Threads: whichever thread calls (the host's window thread); nothing here
// is shared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_gdi_types.h"
#include "platform/win_types.h"

// Turn classes of a junction.
inline constexpr int32_t kTurnRight = 1;     // v < t < 125
inline constexpr int32_t kTurnStraight = 2;  // 125 <= t < 235
inline constexpr int32_t kTurnLeft = 3;      // 235 <= t < 360 - v
inline constexpr int32_t kTurnBack = 4;
inline constexpr double kTurnLimitRenamed = 15.0;  // degrees, when the road name changes
inline constexpr double kTurnLimitSame = 30.0;

// The class of turn angle `t` (degrees, brought into 0 to 360 first).
int32_t Junction_Class(double turnAngle, bool nameChanges);
// The turn angle of an incoming and an outgoing arm angle: out - in + 180,
// brought into 0 to 360.
double Junction_TurnAngle(double incoming, double outgoing);

// "Dist_Format": the number and the unit of a distance in kilometres, metric
// (units 0) or in miles and feet (units 1).
void Dist_Format(int32_t units, double km, std::string* number, std::string* unit);

struct JunctionColours {
  COLORREF roadFill = 0x808080;
  COLORREF roadBorder = 0x00FFFF;
  COLORREF dashes = 0xFFFFFF;
  COLORREF route = 0x0000FF;
};

// One arm leaving the junction: its road angle (degrees, counter-clockwise
// from east, as the engine gives them).
struct JunctionArm {
  double angle;
};

// Draws the schematic arms into `section` (16 bits a pixel), the picture's
// centre at the middle (at three quarters of its height when `lowCentre`):
// each arm turned so that the incoming arm (`incoming`, an index of
// `arms`) points down; an arm nearer the outgoing one than the picture's
// minimum gap is turned away to it. Returns the centre point drawn about.
POINT Junction_DrawArms(const DIBSECTION& section, const std::vector<JunctionArm>& arms, int32_t incoming,
                        int32_t outgoing, double incomingAngle, bool lowCentre, const JunctionColours& colours);
// The smallest angle between two drawn arms next to the outgoing one, for a
// picture `width` pixels wide.
double Junction_MinimumGap(int32_t width);
